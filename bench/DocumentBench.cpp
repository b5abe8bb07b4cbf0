// The document model at scale: a family document of N generic elements, each with a shape of a
// root and 4 child nodes of 32 points (128 points, as in the payload benchmark), and one model
// view. For N = 1,000 / 10,000 / 100,000: create the document, look up every id, draw the model
// view, save it to bytes and open it from them. Each reports its time per element
// ("per_element"), which should stay flat across N: every operation is one linear pass.
//
//   taskset -c 2 build/release/bench/DocumentBench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true        (one command line)

#include "IDocument.h"
#include "IElement.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace
{
    using namespace varo;

    constexpr int kChildNodes = 4;
    constexpr int kPointsPerNode = 32;

    OwnerPtr<IGraphicsElementShape> MakeShape(int64_t seed)
    {
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        for (int i = 0; i < kChildNodes; ++i)
        {
            OwnerPtr<IGraphicsNode> node = IGraphicsNode::Create();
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
}

BENCHMARK(BM_Create)->Apply(Sizes);
BENCHMARK(BM_LookUpEveryId)->Apply(Sizes);
BENCHMARK(BM_DrawModelView)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_Open)->Apply(Sizes);

BENCHMARK_MAIN();
