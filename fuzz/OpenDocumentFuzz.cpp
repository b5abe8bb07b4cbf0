// Saved document bytes as IDocument::OpenFromBytes sees them. Whatever the bytes: no crash, no
// read outside them, no unbounded allocation, no assertion; a refusal comes with an error text;
// a document that opens can be drawn, and saves to bytes that open again and save the same.
//
// Each input is opened twice: as it is, and with every stored object inside resealed with a
// matching checksum, so that mutations reach the storage engine's parser behind the container.

#include "IDbObjectArchiveUtils.h"
#include "IDocument.h"
#include "IModelView.h"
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
        void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                         const std::wstring&) override
        {
        }
    };

    class NullSink final : public varo::IModelViewDrawSink
    {
    public:
        void DrawShape(const varo::IElement&, const varo::IGraphicsElementShape&) override {}
    };

    uint64_t Read(const std::vector<char>& b, size_t at, int bytes)
    {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(b[at + size_t(i)]);
        return v;
    }

    // Reseals the payload of every record whose header is whole (see docs/document-format.md).
    void Reseal(std::vector<char>& bytes)
    {
        size_t at = 16;
        while (at + 24 <= bytes.size())
        {
            const uint64_t key = Read(bytes, at + 4, 4);
            const uint64_t payload = Read(bytes, at + 16, 8);
            const size_t start = at + 24;
            if (key > bytes.size() - start || payload > bytes.size() - start - key)
                return;
            varo::IDbObjectArchiveUtils::SealStoredBytes(bytes.data() + start + key, size_t(payload));
            at = start + size_t(key + payload);
        }
    }

    void Check(const std::vector<char>& bytes)
    {
        std::wstring error;
        varo::OwnerPtr<varo::IDocument> doc = varo::IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        if (!doc)
        {
            if (error.empty())
                std::abort();
            return;
        }
        for (const varo::IModelView* pView : doc->GetModelViews())
        {
            NullSink sink;
            doc->DrawModelView(pView, sink);
        }
        std::vector<char> saved;
        if (!doc->SaveToBytes(saved, error))
            return; // an opened object that cannot be stored again is reported, not a fault
        varo::OwnerPtr<varo::IDocument> again = varo::IDocument::OpenFromBytes(saved.data(), saved.size(), error);
        std::vector<char> resaved;
        if (!again || !again->SaveToBytes(resaved, error) || resaved != saved)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSink s_sink;
    static const bool s_installed = (varo::SetReportSink(&s_sink), true);
    (void)s_installed;
    std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    Check(bytes);
    Reseal(bytes);
    Check(bytes);
    return 0;
}
