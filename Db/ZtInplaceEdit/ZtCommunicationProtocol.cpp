/*
 * Implements a message made of two separately owned parts, a header and a data part, and hands it
 * out through its interface. A new message has neither part; the setters take ownership of one
 * each, and the getters lend plain pointers to them. The debug text is built in the interface
 * itself from those getters, so it works for any implementation.
 */
#include "DevServiceMacros.h"
#include "ICommunicationProtocol.h"
#include "IProcessServerEventHandle.h"

#include <string>

namespace varo
{
    // The one implementation of the message: owns its two parts.
    class CommunicationProtocol final : public ICommunicationProtocol
    {
    public:
        ~CommunicationProtocol() override
        {
            m_pData = nullptr;
            m_pHeader = nullptr;
        }

        // Null until a header has been set. The message keeps ownership, so the pointer must not
        // be deleted or used after the header is replaced or the message destroyed.
        ICommunicationProtocolHeader* GetProtocolHeader() const override { return m_pHeader.get(); }
        bool SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader> pHeader) override;
        ICommunicationProtocolData* GetProtocolData() const override { return m_pData.get(); }
        bool SetProtocolData(OwnerPtr<ICommunicationProtocolData> pData) override;

    private:
        OwnerPtr<ICommunicationProtocolHeader> m_pHeader;
        OwnerPtr<ICommunicationProtocolData> m_pData;
    };

    // A null header is refused and the earlier one stays, so a part can be replaced but never
    // taken out again.
    bool CommunicationProtocol::SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader> pHeader)
    {
        if (!pHeader)
        {
            VARO_DEBUG_WARN(L"invalid parameter");
            return false;
        }
        // Destroys the earlier header, which ends the life of pointers GetProtocolHeader gave out
        // before.
        m_pHeader = std::move(pHeader);
        return true;
    }

    bool CommunicationProtocol::SetProtocolData(OwnerPtr<ICommunicationProtocolData> pData)
    {
        if (!pData)
        {
            VARO_DEBUG_WARN(L"invalid parameter");
            return false;
        }
        m_pData = std::move(pData);
        return true;
    }

    ICommunicationProtocol::~ICommunicationProtocol() = default;

    OwnerPtr<ICommunicationProtocol> ICommunicationProtocol::Create()
    {
        return OwnerPtr<ICommunicationProtocol>(new CommunicationProtocol());
    }

    // A missing part is left out, and with neither the text is empty. Function type 3, operation
    // type 1 and a 12-byte payload of type 2 give "FunctionType 3, OperationType 1, DataSize 12,
    // DataType 2".
    std::wstring ICommunicationProtocol::GetDebugString() const
    {
        std::wstring text;
        if (const ICommunicationProtocolHeader* pHeader = GetProtocolHeader())
        {
            text += L"FunctionType " + std::to_wstring(pHeader->GetFunctionType());
            text += L", OperationType " + std::to_wstring(pHeader->GetOperationType());
        }
        const ICommunicationProtocolData* pData = GetProtocolData();
        if (!pData)
            return text;
        text += L", DataSize " + std::to_wstring(pData->GetDataSize());
        text += L", DataType " + std::to_wstring(pData->GetDataType());
        return text;
    }

    IProcessServerEventHandle::~IProcessServerEventHandle() = default;
}
