// Message data received from another process: a Load-mode data object is given arbitrary bytes
// with SetRawData and read back through every getter. Whatever the bytes, nothing may crash,
// read outside them or allocate without bound; what does read back must survive being sent
// again. Each input is read twice: as it is, and with the stored object after the type code
// resealed with a matching checksum, so that mutations reach the parser and extraction.

#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbObject.h"
#include "ReportSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Warnings are expected for hostile bytes and stay off stderr so the fuzzer stays fast; an
    // assertion is a programming error that bytes must never reach, so it stops the run.
    class SilentSink final : public varo::IReportSink
    {
    public:
        void OnAssert(const std::wstring&, const std::wstring&, int) override { std::abort(); }
        void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override { std::abort(); }
        void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                         const std::wstring&) override
        {
        }
    };
}

namespace
{
    void ReadBack(const char* bytes, size_t size)
    {
        using varo::ICommunicationProtocolData;
        varo::OwnerPtr<ICommunicationProtocolData> received =
            ICommunicationProtocolData::Create(varo::CommunicationIOMode::Load);
        if (!received || !received->SetRawData(bytes, static_cast<int32_t>(size)))
            std::abort();
        if (received->GetDataSize() != size)
            std::abort();

        const int32_t type = received->GetDataType();
        const std::wstring text = received->GetDataAsString();
        const varo::OwnerPtr<varo::NdbObject> object = received->GetDataAsNdbObject();
        if (type != ICommunicationProtocolData::kTextDataType && !text.empty())
            std::abort();
        if (type != ICommunicationProtocolData::kObjectDataType && object)
            std::abort();

        // Whatever was read back is sent again and must read back the same way.
        varo::OwnerPtr<ICommunicationProtocolData> resent =
            ICommunicationProtocolData::Create(varo::CommunicationIOMode::Store);
        if (!resent)
            std::abort();
        if (!text.empty() && (!resent->SetData(text) || resent->GetDataAsString() != text))
            std::abort();
        if (object && resent->SetData(object.get()) && !resent->GetDataAsNdbObject())
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static SilentSink s_sink;
    static varo::IReportSink* const s_previous = varo::SetReportSink(&s_sink);
    (void)s_previous;

    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    ReadBack(reinterpret_cast<const char*>(bytes), size);
    std::vector<char> sealed(bytes, bytes + size);
    if (size > 4 && varo::IDbObjectArchiveUtils::SealStoredBytes(sealed.data() + 4, sealed.size() - 4))
        ReadBack(sealed.data(), sealed.size());
    return 0;
}
