// The document model at scale: a family document of N generic elements, each with a shape of a
// root and 4 child nodes of 32 points (128 points, as in the payload benchmark), and one model
// view. For N = 1,000 / 10,000 / 100,000: create the document, look up every id, draw the model
// view, save it to bytes and open it from them. Each reports its time per element
// ("per_element"), which should stay flat across N: every operation is one linear pass.
//
// Then the family document as in-place editing leaves it: the payload benchmark's view content
// of N element infos filed into a family document (one reference element per element info, its
// shapes in a view-specific shape component), saved and opened in each format version
// (FamilySave/N/version, FamilyOpen/N/version, and from a file, FamilyOpenFromFile/N/version),
// beside storing and loading the view content it holds (ViewContentStore/N, ViewContentLoad/N).
// Opening and loading include destroying what they made, and each starts with one untimed run of
// its own (the memory the last one gave back is touched again there, not in the timed runs).
// Counters: "bytes" (the file's or the payload's), "peak_heap" (the most memory one opening took,
// as the growth of the process's resident peak, Linux only).
//
//   taskset -c 2 build/release/bench/DocumentBench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//       --benchmark_filter='Family|ViewContent'        (one command line)

#include "BenchPayload.h"
#include "IDbObjectArchiveUtils.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IElement.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"
#include "SafeFileWriter.h"
#include "Utf8.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <malloc.h>
#endif

namespace
{
    using namespace varo;

    constexpr int kChildNodes = 4;
    constexpr int kPointsPerNode = 32;

    OwnerPtr<IGraphicsElementShape> MakeShape(int64_t seed)
    {
        OwnerPtr<IGraphicsElementShape> shape = bench::Made(IGraphicsElementShape::Create(), "a shape");
        for (int i = 0; i < kChildNodes; ++i)
        {
            OwnerPtr<IGraphicsNode> node = bench::Made(IGraphicsNode::Create(), "a node");
            node->SetGraphicsStyleId(ElementId(1 + (seed + i) % 50));
            std::vector<Vector3d> points;
            points.reserve(kPointsPerNode);
            for (int p = 0; p < kPointsPerNode; ++p)
                points.emplace_back(seed * 0.5 + p, i * 1.25 - p, 0.001 * p);
            node->SetPolylinePoints(std::move(points));
            shape->AddChild(std::move(node));
        }
        return shape;
    }

    // A benchmark cannot go on without its document: it ends the program with a message.
    void Require(bool made, const char* what)
    {
        if (made)
            return;
        std::fprintf(stderr, "DocumentBench: cannot make %s\n", what);
        std::exit(1);
    }

    OwnerPtr<IDocument> MakeDocument(int elements)
    {
        OwnerPtr<IDocument> doc = IDocument::CreateFamilyDocument(L"Bench");
        Require(doc && IModelView::Create(doc.get(), L"Plan", BuiltInViewType::FloorPlan), "the document");
        for (int e = 0; e < elements; ++e)
        {
            IGenericElement* p = IGenericElement::Create(doc.get(), {}, GuidUtils::GetInvalid(),
                                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
            Require(p, "an element");
            p->GetElementShapeComponentFw()->SetShape(MakeShape(e));
        }
        return doc;
    }

    // One document and its bytes per N, made once and shared by the benchmarks of that N.
    struct Fixture
    {
        OwnerPtr<IDocument> doc;
        std::vector<ElementId> ids;
        std::vector<char> bytes;
    };

    Fixture& Get(int elements)
    {
        static std::map<int, std::unique_ptr<Fixture>> s_fixtures;
        std::unique_ptr<Fixture>& fixture = s_fixtures[elements];
        if (!fixture)
        {
            fixture.reset(new Fixture());
            fixture->doc = MakeDocument(elements);
            fixture->ids = fixture->doc->GetAllElementIds();
            std::wstring error;
            fixture->doc->SaveToBytes(fixture->bytes, error);
        }
        return *fixture;
    }

    void PerElement(benchmark::State& state)
    {
        state.counters["per_element"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // Takes what the document hands out without looking into it: the figure is the document's
    // pass, not a renderer's.
    class CountingSink final : public IModelViewDrawSink
    {
    public:
        void DrawShape(const IElement&, const IGraphicsElementShape& shape) override
        {
            ++shapes;
            benchmark::DoNotOptimize(&shape);
        }
        size_t shapes = 0;
    };

    // Creation and opening take fresh memory; one untimed round first lets the heap hold it, so
    // the figures are the document model's and not the first touch of new pages.
    void WarmHeap(int elements)
    {
        static std::map<int, bool> s_warm;
        if (!s_warm[elements])
        {
            MakeDocument(elements);
            s_warm[elements] = true;
        }
    }

    void BM_Create(benchmark::State& state)
    {
        WarmHeap(int(state.range(0)));
        for (auto _ : state)
        {
            OwnerPtr<IDocument> doc = MakeDocument(int(state.range(0)));
            benchmark::DoNotOptimize(doc.get());
            state.PauseTiming();
            doc = nullptr; // destruction is not creation
            state.ResumeTiming();
        }
        PerElement(state);
    }

    void BM_LookUpEveryId(benchmark::State& state)
    {
        // The ids are dense (the view is the first): made on the fly, so the loop reads only
        // the document's memory.
        Fixture& fixture = Get(int(state.range(0)));
        const int64_t first = fixture.ids.front().AsInt64();
        const int64_t last = fixture.ids.back().AsInt64();
        for (auto _ : state)
        {
            for (int64_t id = first; id <= last; ++id)
                benchmark::DoNotOptimize(fixture.doc->GetElement(ElementId(id)));
        }
        PerElement(state);
    }

    void BM_DrawModelView(benchmark::State& state)
    {
        Fixture& fixture = Get(int(state.range(0)));
        const IModelView* pView = fixture.doc->GetModelViews().front();
        for (auto _ : state)
        {
            CountingSink sink;
            benchmark::DoNotOptimize(fixture.doc->DrawModelView(pView, sink));
        }
        PerElement(state);
    }

    void BM_Save(benchmark::State& state)
    {
        Fixture& fixture = Get(int(state.range(0)));
        // The output buffer is grown once, untimed, as a host that saves again reuses its buffer.
        std::vector<char> bytes;
        std::wstring error;
        fixture.doc->SaveToBytes(bytes, error);
        for (auto _ : state)
        {
            if (!fixture.doc->SaveToBytes(bytes, error))
                state.SkipWithError("save failed");
            benchmark::DoNotOptimize(bytes.data());
        }
        state.counters["bytes_per_element"] = double(bytes.size()) / double(state.range(0));
        PerElement(state);
    }

    void BM_Open(benchmark::State& state)
    {
        Fixture& fixture = Get(int(state.range(0)));
        WarmHeap(int(state.range(0)));
        std::wstring error;
        for (auto _ : state)
        {
            OwnerPtr<IDocument> doc = IDocument::OpenFromBytes(fixture.bytes.data(), fixture.bytes.size(), error);
            if (!doc)
                state.SkipWithError("open failed");
            benchmark::DoNotOptimize(doc.get());
            state.PauseTiming();
            doc = nullptr;
            state.ResumeTiming();
        }
        PerElement(state);
    }

    void Sizes(benchmark::internal::Benchmark* b)
    {
        b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    }

    // The family document of an in-place edit holding one filed view content, its saved bytes
    // in each format version, and the view content's own stored bytes.
    struct FamilyFixture
    {
        OwnerPtr<InplaceEditSharedViewContent> content;
        std::vector<char> contentBytes;
        OwnerPtr<IDocument> doc;
        std::map<int, std::vector<char>> saved; // by format version
    };

    OwnerPtr<IDocument> MakeFamily(InplaceEditSharedViewContent& content)
    {
        OwnerPtr<IDocument> doc = bench::Made(IDocument::CreateFamilyDocument(L"族"), "the family");
        IModelView* pView =
            bench::Made(IModelView::Create(doc.get(), bench::kViewName, BuiltInViewType::FloorPlan), "the view");
        pView->GetExternalDataComponentFw()->SetExternalData(
            InplaceEditModelViewProjectData::GetClassId().AsWString(),
            OwnerPtr<IExternalData>(new InplaceEditModelViewProjectData()));
        InplaceEditProjectStyleMaterialMap::Create(doc.get());
        doc->ActivateEditMode(InplaceEditModeBehavior::Create(doc.get()));
        if (!InplaceEditProjectReference::AddSharedViewContent(doc.get(), &content))
            return {};
        return doc;
    }

    DocumentFileOptions Version(int version)
    {
        DocumentFileOptions options;
        options.formatVersion = static_cast<uint32_t>(version);
        return options;
    }

    FamilyFixture& GetFamily(int elements)
    {
        static std::map<int, std::unique_ptr<FamilyFixture>> s_fixtures;
        std::unique_ptr<FamilyFixture>& fixture = s_fixtures[elements];
        if (!fixture)
        {
            fixture.reset(new FamilyFixture());
            fixture->content = bench::MakePayloadContent(elements, true);
            std::wstring error;
            IDbObjectArchiveUtils::StoreDbObject(fixture->content.get(), fixture->contentBytes, error);
            // Filing moves the element infos out: the document files a content of its own.
            OwnerPtr<InplaceEditSharedViewContent> filed = bench::MakePayloadContent(elements, true);
            fixture->doc = MakeFamily(*filed);
            for (int version : {1, 2})
            {
                if (fixture->doc)
                    fixture->doc->SaveToBytes(fixture->saved[version], error, Version(version));
            }
        }
        return *fixture;
    }

    // The growth of the process's resident peak while work runs: the peak is reset first
    // (Linux's clear_refs), and memory the allocator holds free is given back before, so that
    // the work's memory shows as growth. Zero where it cannot be read.
    template <class F>
    double ResidentPeakGrowth(F&& work)
    {
#if defined(__linux__)
        const auto read = [](const char* field) -> double
        {
            std::FILE* file = std::fopen("/proc/self/status", "r");
            if (!file)
                return 0;
            char line[256];
            double kib = 0;
            while (std::fgets(line, sizeof(line), file))
            {
                if (std::strncmp(line, field, std::strlen(field)) == 0)
                    kib = std::atof(line + std::strlen(field));
            }
            std::fclose(file);
            return kib * 1024;
        };
        malloc_trim(0);
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w"))
        {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const double before = read("VmRSS:");
        work();
        const double peak = read("VmHWM:");
        return peak > before ? peak - before : 0;
#else
        work();
        return 0;
#endif
    }

    void BM_ViewContentStore(benchmark::State& state)
    {
        FamilyFixture& fixture = GetFamily(int(state.range(0)));
        std::vector<char> bytes = fixture.contentBytes; // reused, as a host that sends again does
        std::wstring error;
        for (auto _ : state)
        {
            if (!IDbObjectArchiveUtils::StoreDbObject(fixture.content.get(), bytes, error))
                state.SkipWithError("store failed");
            benchmark::DoNotOptimize(bytes.data());
        }
        state.counters["bytes"] = double(bytes.size());
        PerElement(state);
    }

    void BM_ViewContentLoad(benchmark::State& state)
    {
        FamilyFixture& fixture = GetFamily(int(state.range(0)));
        std::wstring error;
        {
            bool ok = false; // untimed, as the family's open
            benchmark::DoNotOptimize(IDbObjectArchiveUtils::LoadDbObject(fixture.contentBytes, ok, error).get());
        }
        for (auto _ : state)
        {
            bool ok = false;
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(fixture.contentBytes, ok, error);
            if (!ok)
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(object.get());
        }
        state.counters["bytes"] = double(fixture.contentBytes.size());
        state.counters["peak_heap"] = ResidentPeakGrowth(
            [&]
            {
                bool ok = false;
                benchmark::DoNotOptimize(IDbObjectArchiveUtils::LoadDbObject(fixture.contentBytes, ok, error).get());
            });
        PerElement(state);
    }

    void BM_FamilySave(benchmark::State& state)
    {
        FamilyFixture& fixture = GetFamily(int(state.range(0)));
        const int version = int(state.range(1));
        if (!fixture.doc)
        {
            state.SkipWithError("the view content was not filed");
            return;
        }
        std::vector<char> bytes = fixture.saved[version];
        std::wstring error;
        for (auto _ : state)
        {
            if (!fixture.doc->SaveToBytes(bytes, error, Version(version)))
                state.SkipWithError("save failed");
            benchmark::DoNotOptimize(bytes.data());
        }
        state.counters["bytes"] = double(bytes.size());
        PerElement(state);
    }

    void BM_FamilyOpen(benchmark::State& state)
    {
        FamilyFixture& fixture = GetFamily(int(state.range(0)));
        const std::vector<char>& bytes = fixture.saved[int(state.range(1))];
        std::wstring error;
        // One untimed open first, as a host that opens one document after another: the process
        // gave the last one's memory back, and its first touch is not the document model's.
        benchmark::DoNotOptimize(IDocument::OpenFromBytes(bytes.data(), bytes.size(), error).get());
        for (auto _ : state)
        {
            OwnerPtr<IDocument> doc = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
            if (!doc)
                state.SkipWithError("open failed");
            benchmark::DoNotOptimize(doc.get());
        }
        state.counters["bytes"] = double(bytes.size());
        state.counters["peak_heap"] = ResidentPeakGrowth(
            [&] { benchmark::DoNotOptimize(IDocument::OpenFromBytes(bytes.data(), bytes.size(), error).get()); });
        PerElement(state);
    }

    // A folder of this run's own under the system's temporary folder, removed with what it holds:
    // the name is random and the folder is made only where none was, so two runs at once (or a
    // test run beside) never write over or remove each other's files.
    class BenchFolder
    {
    public:
        BenchFolder()
        {
            std::random_device random;
            std::error_code ec;
            const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
            for (int attempt = 0; !ec && attempt < 100 && m_path.empty(); ++attempt)
            {
                const std::filesystem::path path =
                    temp / ("zt-document-bench-" + std::to_string(random()) + "-" + std::to_string(random()));
                if (std::filesystem::create_directory(path, ec))
                    m_path = path;
                ec.clear();
            }
        }
        BenchFolder(const BenchFolder&) = delete;
        BenchFolder& operator=(const BenchFolder&) = delete;
        ~BenchFolder()
        {
            std::error_code ec;
            if (!m_path.empty())
                std::filesystem::remove_all(m_path, ec);
        }
        // Empty when no folder could be made.
        const std::filesystem::path& Path() const { return m_path; }

    private:
        std::filesystem::path m_path;
    };

    // Opening the saved family from its file, a record at a time (IDocument::OpenFromFile): the
    // file's bytes are never in memory whole, so its peak is the opened document's and one record.
    void BM_FamilyOpenFromFile(benchmark::State& state)
    {
        FamilyFixture& fixture = GetFamily(int(state.range(0)));
        const std::vector<char>& bytes = fixture.saved[int(state.range(1))];
        const BenchFolder folder;
        if (folder.Path().empty())
        {
            state.SkipWithError("no temporary folder could be made");
            return;
        }
        const std::string path = (folder.Path() / "family.zfam").string();
        std::wstring error;
        if (!SafeFileWriter::Write(Utf8::Widen(path), bytes.data(), bytes.size(), error))
        {
            state.SkipWithError("the file could not be written");
            return;
        }
        const std::wstring file = Utf8::Widen(path);
        benchmark::DoNotOptimize(IDocument::OpenFromFile(file, error).get()); // untimed, as above
        for (auto _ : state)
        {
            OwnerPtr<IDocument> doc = IDocument::OpenFromFile(file, error);
            if (!doc)
                state.SkipWithError("open failed");
            benchmark::DoNotOptimize(doc.get());
        }
        state.counters["bytes"] = double(bytes.size());
        state.counters["peak_heap"] =
            ResidentPeakGrowth([&] { benchmark::DoNotOptimize(IDocument::OpenFromFile(file, error).get()); });
        PerElement(state);
    }

    void FamilySizes(benchmark::internal::Benchmark* b)
    {
        for (int elements : {1000, 10000, 100000})
            b->Args({elements, 1})->Args({elements, 2});
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    void ContentSizes(benchmark::internal::Benchmark* b)
    {
        b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

BENCHMARK(BM_Create)->Apply(Sizes);
BENCHMARK(BM_LookUpEveryId)->Apply(Sizes);
BENCHMARK(BM_DrawModelView)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_Open)->Apply(Sizes);
BENCHMARK(BM_ViewContentStore)->Apply(ContentSizes);
BENCHMARK(BM_ViewContentLoad)->Apply(ContentSizes);
BENCHMARK(BM_FamilySave)->Apply(FamilySizes);
BENCHMARK(BM_FamilyOpen)->Apply(FamilySizes);
BENCHMARK(BM_FamilyOpenFromFile)->Apply(FamilySizes);

BENCHMARK_MAIN();
