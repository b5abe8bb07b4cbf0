// Stored bytes from another process, as LoadDbObject sees them. Whatever the bytes: no crash, no
// read outside them, no unbounded allocation, no assertion (a malformed stream is bad input);
// a refusal comes with an error text; what loads stores again and loads back to the same bytes.
//
// Each input is loaded twice: as it is (the checksum is checked first), and resealed with a
// matching checksum, so that mutations reach the parser, the upgrader and extraction.

#include "IDbObjectArchiveUtils.h"
#include "LoadFuzzClasses.h"
#include "ReportSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
    class FuzzSink final : public varo::IReportSink
    {
    public:
        void OnAssert(const std::wstring&, const std::wstring&, int) override { std::abort(); }
        void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override { std::abort(); }
        // Warnings are expected for odd but well-formed input; they stay off stderr.
        void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                         const std::wstring&) override
        {
        }
    };

    void Check(const char* data, size_t size, bool verifyChecksum)
    {
        varo::NdbLoadOptions options;
        options.verifyChecksum = verifyChecksum;
        bool ok = false;
        std::wstring error;
        varo::OwnerPtr<varo::IDbObject> object =
            varo::IDbObjectArchiveUtils::LoadDbObject(data, size, ok, error, options);
        if (ok != static_cast<bool>(object) || (!ok && error.empty()))
            std::abort();
        if (!object)
            return;
        std::vector<char> again;
        if (!varo::IDbObjectArchiveUtils::StoreDbObject(object.get(), again, error))
            std::abort();
        varo::OwnerPtr<varo::IDbObject> reloaded = varo::IDbObjectArchiveUtils::LoadDbObject(again, ok, error);
        std::vector<char> third;
        if (!ok || !reloaded || !varo::IDbObjectArchiveUtils::StoreDbObject(reloaded.get(), third, error) ||
            third != again)
            std::abort();
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static FuzzSink s_sink;
    static varo::IReportSink* const s_previous = varo::SetReportSink(&s_sink);
    (void)s_previous;

    const char* data = reinterpret_cast<const char*>(bytes);
    Check(data, size, true);
    std::vector<char> sealed(data, data + size);
    if (varo::IDbObjectArchiveUtils::SealStoredBytes(sealed.data(), sealed.size()))
        Check(sealed.data(), sealed.size(), true);
    return 0;
}
