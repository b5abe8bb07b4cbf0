// The two ways a load reads blocks, fed the same bytes: what the one-pass read takes is the
// object the memory model gives (stored again, the same bytes), and the default load gives
// exactly what the memory model gives (the same object, or the same error, and the same
// warnings). Any difference aborts. Each input is tried as it is and resealed with a matching
// checksum, under the default limits and under a tight memory budget, so that the limits are
// compared too.

#include "IDbObjectArchiveUtils.h"
#include "LoadFuzzClasses.h"
#include "ReportSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    class FuzzSink final : public varo::IReportSink
    {
    public:
        void OnAssert(const std::wstring&, const std::wstring&, int) override { std::abort(); }
        void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override { std::abort(); }
        void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring& message, const std::wstring&,
                         const std::wstring&) override
        {
            warnings.push_back(message);
        }
        std::vector<std::wstring> warnings;
    };

    FuzzSink& Sink()
    {
        static FuzzSink s_sink;
        static varo::IReportSink* const s_previous = varo::SetReportSink(&s_sink);
        (void)s_previous;
        return s_sink;
    }

    struct Outcome
    {
        bool ok = false;
        std::wstring error;
        std::vector<char> bytes;
        std::vector<std::wstring> warnings;
    };

    Outcome Load(const char* data, size_t size, varo::NdbLoadPath path, const varo::NdbLoadLimits& limits)
    {
        Sink().warnings.clear();
        varo::NdbLoadOptions options;
        options.path = path;
        options.limits = limits;
        Outcome outcome;
        varo::OwnerPtr<varo::IDbObject> object =
            varo::IDbObjectArchiveUtils::LoadDbObject(data, size, outcome.ok, outcome.error, options);
        if (outcome.ok != static_cast<bool>(object) || (!outcome.ok && outcome.error.empty()))
            std::abort();
        outcome.warnings = Sink().warnings;
        std::wstring error;
        if (object && !varo::IDbObjectArchiveUtils::StoreDbObject(object.get(), outcome.bytes, error))
            std::abort();
        return outcome;
    }

    void Compare(const char* data, size_t size, const varo::NdbLoadLimits& limits)
    {
        const Outcome model = Load(data, size, varo::NdbLoadPath::MemoryModel, limits);
        const Outcome onePass = Load(data, size, varo::NdbLoadPath::OnePassOnly, limits);
        const Outcome fastest = Load(data, size, varo::NdbLoadPath::Fastest, limits);
        if (onePass.ok && (!model.ok || onePass.bytes != model.bytes || !onePass.warnings.empty()))
            std::abort();
        if (fastest.ok != model.ok || fastest.error != model.error || fastest.bytes != model.bytes ||
            fastest.warnings != model.warnings)
            std::abort();
    }

    void CompareUnderLimits(const char* data, size_t size)
    {
        Compare(data, size, varo::NdbLoadLimits());
        varo::NdbLoadLimits tight;
        tight.maxObjectBytesPerInputByte = 4;
        tight.objectBytesAllowance = 40 * 1024;
        tight.maxNestingDepth = 8;
        Compare(data, size, tight);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* data = reinterpret_cast<const char*>(bytes);
    CompareUnderLimits(data, size);
    std::vector<char> sealed(data, data + size);
    if (varo::IDbObjectArchiveUtils::SealStoredBytes(sealed.data(), sealed.size()))
        CompareUnderLimits(sealed.data(), sealed.size());
    return 0;
}
