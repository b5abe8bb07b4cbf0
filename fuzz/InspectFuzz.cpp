// The payload inspector's decoding (the function zt_inspect runs), given arbitrary bytes: no
// crash, no read outside them, no unbounded allocation, no assertion. A refusal names an offset
// inside the input and a one-line reason; what is shown can always be written out as JSON and
// read back; the cloud texture library token of the seeds never shows; and the inspector never
// refuses message data that the receiving side loads, nor a document that the document model
// opens.
//
// Each input is inspected with the checksum off (so that mutations reach the parser, the upgrade
// and the rendering), in both views, and as the receiving side and the document model read it.

#include "CorpusPayloads.h"
#include "ICommunicationProtocolData.h"
#include "IDocument.h"
#include "NdbObject.h"
#include "PayloadInspector.h"
#include "ReportSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    using varo::inspect::InspectOptions;
    using varo::inspect::InspectResult;
    using varo::inspect::InspectStatus;

    // Warnings are expected for odd but well-formed input; they stay off stderr. The inspector
    // counts assertions itself while it runs; any other is a fault.
    class FuzzSink final : public varo::IReportSink
    {
    public:
        void OnAssert(const std::wstring&, const std::wstring&, int) override { std::abort(); }
        void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override { std::abort(); }
        void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                         const std::wstring&) override
        {
        }
    };

    // Every property of that name, at any depth, shows the redacted value.
    bool TokenRedacted(const varo::inspect::Json& json)
    {
        if (json.is_array())
        {
            for (const auto& element : json)
                if (!TokenRedacted(element))
                    return false;
        }
        else if (json.is_object())
        {
            for (const auto& item : json.items())
            {
                if (item.key() == "properties" && item.value().contains("CloudTextureLibToken") &&
                    item.value().at("CloudTextureLibToken") != varo::inspect::kRedacted)
                    return false;
                if (!TokenRedacted(item.value()))
                    return false;
            }
        }
        return true;
    }

    size_t CountOf(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    // The seeds' token shows nowhere, whatever the stream calls its property. (A mutation that
    // copied it into another text makes it that text's value, which may show.)
    void Check(const InspectResult& result, const char* data, size_t size)
    {
        const bool tokenOnce = CountOf(std::string(data, size), corpus::kSeedTokenUtf8) == 1;
        if (tokenOnce && result.error.find(corpus::kSeedTokenUtf8) != std::string::npos)
            std::abort();
        if (result.assertionCount != 0)
            std::abort();
        switch (result.status)
        {
        case InspectStatus::Ok:
        {
            const std::string text = result.json.dump(-1, ' ', false, varo::inspect::Json::error_handler_t::replace);
            if (varo::inspect::Json::parse(text, nullptr, false).is_discarded())
                std::abort();
            if (!TokenRedacted(result.json))
                std::abort();
            if (tokenOnce && text.find(corpus::kSeedTokenUtf8) != std::string::npos)
                std::abort();
            break;
        }
        case InspectStatus::BadInput:
            if (result.error.empty() || result.error.find('\n') != std::string::npos || result.errorOffset > size)
                std::abort();
            break;
        }
    }

    // What the document model opens, the inspector shows.
    void CheckAgainstDocument(const char* data, size_t size)
    {
        std::wstring error;
        if (!varo::IDocument::OpenFromBytes(data, size, error))
            return;
        InspectOptions options;
        options.as = varo::inspect::InputKind::FamilyDocument;
        options.upgraded = true;
        if (varo::inspect::Inspect(data, size, options).status != InspectStatus::Ok)
            std::abort();
    }

    // What the receiving side loads, the inspector shows.
    void CheckAgainstReceiver(const char* data, size_t size)
    {
        if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return;
        varo::OwnerPtr<varo::ICommunicationProtocolData> received =
            varo::ICommunicationProtocolData::Create(varo::CommunicationIOMode::Load);
        if (!received || !received->SetRawData(data, static_cast<int32_t>(size)))
            return;
        const bool loaded = static_cast<bool>(received->GetDataAsNdbObject());
        const bool text = received->GetDataType() == varo::ICommunicationProtocolData::kTextDataType &&
                          !received->GetDataAsString().empty();
        if (!loaded && !text)
            return;
        InspectOptions options;
        options.as = varo::inspect::InputKind::MessageData;
        options.upgraded = true;
        const InspectResult result = varo::inspect::Inspect(data, size, options);
        if (result.status != InspectStatus::Ok)
            std::abort();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static FuzzSink s_sink;
    static varo::IReportSink* const s_previous = varo::SetReportSink(&s_sink);
    (void)s_previous;

    const char* data = reinterpret_cast<const char*>(bytes);
    for (const bool upgraded : {false, true})
    {
        InspectOptions options;
        options.verifyChecksum = false;
        options.upgraded = upgraded;
        options.full = upgraded;
        Check(varo::inspect::Inspect(data, size, options), data, size);
    }
    CheckAgainstReceiver(data, size);
    CheckAgainstDocument(data, size);
    return 0;
}
