// The payload inspector's decoding (the function zt_inspect runs), given arbitrary bytes: no
// crash, no read outside them, no unbounded allocation, no assertion. A refusal names an offset
// inside the input and a one-line reason; what is shown can always be written out as JSON and
// read back; the cloud texture library token of the seeds never shows; the decoding holds no more
// memory than a load may; and the inspector never refuses message data that the receiving side
// loads (except for its own tighter memory budget), nor a document that the document model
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
#include <ostream>
#include <streambuf>
#include <string>

// Peak memory is measured where the sanitizer's allocator tells each allocation (the libFuzzer
// build); elsewhere that check is left out.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define ZT_FUZZ_COUNTS_HEAP 1
#endif
#endif
#if !defined(ZT_FUZZ_COUNTS_HEAP)
#define ZT_FUZZ_COUNTS_HEAP 0
#endif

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

    // Whether a property value, at any depth, holds the text. An object shows its property values
    // as a map named "properties"; a class dictionary lists its property names as an array of
    // that name, and an object held in a value names its class: neither is a value.
    bool ValueHolds(const varo::inspect::Json& json, const std::string& text, bool isValue)
    {
        if (json.is_string())
            return isValue && json.get_ref<const std::string&>().find(text) != std::string::npos;
        if (json.is_array())
        {
            for (const auto& element : json)
                if (ValueHolds(element, text, isValue))
                    return true;
        }
        else if (json.is_object())
        {
            for (const auto& item : json.items())
            {
                if (item.key() == "properties" && item.value().is_object())
                {
                    for (const auto& property : item.value().items())
                        if (ValueHolds(property.value(), text, true))
                            return true;
                    continue;
                }
                const bool names = item.key() == "className" || item.key() == "classId";
                if (ValueHolds(item.value(), text, isValue && !names))
                    return true;
            }
        }
        return false;
    }

    // The seeds' token is the value of no property shown, whatever the stream calls the
    // property. (Names are the stream's own texts: bytes a mutation moved into a class name show
    // as that name. And a mutation that copied the token into another text makes it that text's
    // value, which may show: then the token is in the input twice.)
    void Check(const InspectResult& result, const char* data, size_t size)
    {
        const bool tokenOnce = CountOf(std::string(data, size), corpus::kSeedTokenUtf8) == 1;
        if (result.assertionCount != 0)
            std::abort();
        switch (result.status)
        {
        case InspectStatus::Ok:
        {
            // What was written is JSON that reads back.
            if (result.json.is_discarded())
                std::abort();
            const std::string text = result.json.dump(-1, ' ', false, varo::inspect::Json::error_handler_t::replace);
            if (varo::inspect::Json::parse(text, nullptr, false).is_discarded())
                std::abort();
            if (!TokenRedacted(result.json))
                std::abort();
            if (tokenOnce && ValueHolds(result.json, corpus::kSeedTokenUtf8, false))
                std::abort();
            break;
        }
        case InspectStatus::BadInput:
            if (result.error.empty() || result.error.find('\n') != std::string::npos || result.errorOffset > size)
                std::abort();
            break;
        }
    }

    // Input that the library reads as kind is shown. The inspector's own budget may still refuse
    // it: that budget is tighter than a load's (it holds a copy of the bytes too).
    void ExpectShown(const char* data, size_t size, varo::inspect::InputKind kind)
    {
        InspectOptions options;
        options.as = kind;
        options.upgraded = true;
        const InspectResult result = varo::inspect::Inspect(data, size, options);
        if (result.status != InspectStatus::Ok && result.error.find("would take more than") == std::string::npos)
            std::abort();
    }

    // What the document model opens, the inspector shows.
    void CheckAgainstDocument(const char* data, size_t size)
    {
        std::wstring error;
        if (varo::IDocument::OpenFromBytes(data, size, error))
            ExpectShown(data, size, varo::inspect::InputKind::FamilyDocument);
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
        if (loaded || text)
            ExpectShown(data, size, varo::inspect::InputKind::MessageData);
    }

    // Output that is dropped, so that only the decoding's own memory counts.
    class NullBuffer final : public std::streambuf
    {
    protected:
        std::streamsize xsputn(const char*, std::streamsize size) override { return size; }
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    };

#if ZT_FUZZ_COUNTS_HEAP
    // The heap held at the peak since StartPeak, through the sanitizer's allocation hooks.
    int64_t g_heapNow = 0;
    int64_t g_heapPeak = 0;

    void OnAllocate(const volatile void*, size_t size)
    {
        g_heapNow += static_cast<int64_t>(size);
        if (g_heapNow > g_heapPeak)
            g_heapPeak = g_heapNow;
    }

    void OnFree(const volatile void* p)
    {
        g_heapNow -= static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
    }

    // The decoding, as the command line runs it, holds no more than a load may: 16 bytes per
    // input byte and 1 MiB.
    void CheckPeak(const char* data, size_t size)
    {
        static const bool s_installed = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
        if (!s_installed)
            return;
        NullBuffer buffer;
        std::ostream out(&buffer);
        InspectOptions options;
        options.verifyChecksum = false;
        options.upgraded = true;
        options.full = true;
        const int64_t start = g_heapNow;
        g_heapPeak = start;
        varo::inspect::InspectTo(data, size, options, out);
        if (static_cast<uint64_t>(g_heapPeak - start) > 16 * uint64_t(size) + (uint64_t(1) << 20))
            std::abort();
    }
#else
    void CheckPeak(const char*, size_t) {}
#endif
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
    CheckPeak(data, size);
    CheckAgainstReceiver(data, size);
    CheckAgainstDocument(data, size);
    return 0;
}
