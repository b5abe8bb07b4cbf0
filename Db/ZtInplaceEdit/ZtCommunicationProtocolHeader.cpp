/*
 * Implements the message header as a plain value holder, created through the interface's Create. A
 * new header has an empty version and zeros elsewhere. Only the version setter can refuse a value;
 * the number setters store whatever they get and return true.
 */
#include "ICommunicationProtocolHeader.h"

#include "DevServiceMacros.h"

namespace varo
{
    // The one implementation of the header: four plain values, none interpreted.
    class CommunicationProtocolHeader final : public ICommunicationProtocolHeader
    {
    public:
        // Returns a reference to the member, not a copy: a later SetVersion shows through it, and
        // it must not outlive the header.
        const std::wstring& GetVersion() const override { return m_version; }
        bool SetVersion(const std::wstring& version) override;
        int32_t GetFunctionType() const override { return m_functionType; }
        bool SetFunctionType(int32_t functionType) override
        {
            m_functionType = functionType;
            return true;
        }
        int32_t GetOperationType() const override { return m_operationType; }
        bool SetOperationType(int32_t operationType) override
        {
            m_operationType = operationType;
            return true;
        }
        uint8_t GetHeaderFlag() const override { return m_headerFlag; }
        bool SetHeaderFlag(uint8_t headerFlag) override
        {
            m_headerFlag = headerFlag;
            return true;
        }

    private:
        std::wstring m_version;
        int32_t m_functionType = 0;
        int32_t m_operationType = 0;
        uint8_t m_headerFlag = 0;
    };

    // Empty text is refused and the earlier version kept, so an empty version means that none was
    // ever set.
    bool CommunicationProtocolHeader::SetVersion(const std::wstring& version)
    {
        if (version.empty())
        {
            VARO_DEBUG_WARN(L"invalid parameter");
            return false;
        }
        // A caller may pass back the reference from GetVersion; the text is then already in place
        // and the copy is skipped.
        if (&version != &m_version)
            m_version = version;
        return true;
    }

    ICommunicationProtocolHeader::~ICommunicationProtocolHeader() = default;

    OwnerPtr<ICommunicationProtocolHeader> ICommunicationProtocolHeader::Create()
    {
        return OwnerPtr<ICommunicationProtocolHeader>(new CommunicationProtocolHeader());
    }
}
