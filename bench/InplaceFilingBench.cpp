// Filing a received view content into a family document and drawing it: the family editor's
// work per view during in-place editing. The content is the payload benchmark's: N element infos,
// each a shape of 4 child nodes with a style id, a material id and a polyline of 32 points, plus
// 50 style infos and 50 material infos. The per-element counter (seconds per element) should stay
// flat across N.
//
//   taskset -c 2 build/release/bench/InplaceFilingBench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (one command line)

#include "BenchPayload.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace varo;

    using namespace varo::bench;

    OwnerPtr<InplaceEditSharedViewContent> MakePayload(int elements)
    {
        return MakePayloadContent(elements, true);
    }

    // Counts what a view draws without keeping it.
    class CountingSink final : public IModelViewDrawSink
    {
    public:
        void DrawShape(const IElement&, const IGraphicsElementShape& shape) override
        {
            ++shapes;
            nodes += shape.GetChildCount();
        }
        size_t shapes = 0;
        size_t nodes = 0;
    };

    // A family document ready for in-place editing, with the view marked.
    struct Family
    {
        Family()
        {
            document = IDocument::CreateFamilyDocument(L"族");
            view = IModelView::Create(document.get(), kViewName, BuiltInViewType::FloorPlan);
            if (!view)
                Fail("the model view");
            view->GetExternalDataComponentFw()->SetExternalData(
                InplaceEditModelViewProjectData::GetClassId().AsWString(),
                OwnerPtr<IExternalData>(new InplaceEditModelViewProjectData()));
            if (!InplaceEditProjectStyleMaterialMap::Create(document.get()))
                Fail("the material map");
            IEditMode* pMode = InplaceEditModeBehavior::Create(document.get());
            if (!pMode)
                Fail("the edit mode");
            document->ActivateEditMode(pMode);
        }
        // A benchmark cannot go on without its family: it ends the program with a message.
        [[noreturn]] static void Fail(const char* what)
        {
            std::fprintf(stderr, "InplaceFilingBench: cannot make %s\n", what);
            std::exit(1);
        }
        OwnerPtr<IDocument> document;
        IModelView* view = nullptr;
    };

    void SetPerElement(benchmark::State& state, int elements)
    {
        state.counters["per_element"] = benchmark::Counter(static_cast<double>(elements),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    }

    // One untimed filing and drawing of each N first, so that every N is timed on a warm heap and
    // warm code: without it the first N run (1,000) alone would pay the process's first touches.
    void WarmUp(int elements)
    {
        static std::set<int> s_warm;
        if (!s_warm.insert(elements).second)
            return;
        Family family;
        OwnerPtr<InplaceEditSharedViewContent> content = MakePayload(elements);
        InplaceEditProjectReference::AddSharedViewContent(family.document.get(), content.get());
        CountingSink sink;
        family.document->DrawModelView(family.view, sink);
    }

    // Filing the content, then drawing the view once.
    void BM_FileAndDraw(benchmark::State& state)
    {
        const int elements = static_cast<int>(state.range(0));
        WarmUp(elements);
        for (auto _ : state)
        {
            state.PauseTiming();
            OwnerPtr<Family> family(new Family());
            OwnerPtr<InplaceEditSharedViewContent> content = MakePayload(elements);
            state.ResumeTiming();

            const bool filed = InplaceEditProjectReference::AddSharedViewContent(family->document.get(), content.get());
            CountingSink sink;
            family->document->DrawModelView(family->view, sink);
            benchmark::DoNotOptimize(filed);
            if (sink.shapes != static_cast<size_t>(elements))
                state.SkipWithError("the view did not draw every filed shape");

            state.PauseTiming();
            content = OwnerPtr<InplaceEditSharedViewContent>();
            family = OwnerPtr<Family>();
            state.ResumeTiming();
        }
        SetPerElement(state, elements);
    }

    // Drawing a view of N filed shapes.
    void BM_Draw(benchmark::State& state)
    {
        const int elements = static_cast<int>(state.range(0));
        Family family;
        OwnerPtr<InplaceEditSharedViewContent> content = MakePayload(elements);
        InplaceEditProjectReference::AddSharedViewContent(family.document.get(), content.get());
        for (auto _ : state)
        {
            CountingSink sink;
            family.document->DrawModelView(family.view, sink);
            benchmark::DoNotOptimize(sink.nodes);
        }
        SetPerElement(state, elements);
    }

    // BM_FileAndDraw of 1,000 elements while another family of 100,000 filed elements is open:
    // what the per-element time owes to the size of state shared by all documents rather than
    // to the size of the filed document.
    void BM_FileAndDrawBesideLargeFamily(benchmark::State& state)
    {
        Family large;
        OwnerPtr<InplaceEditSharedViewContent> content = MakePayload(100000);
        InplaceEditProjectReference::AddSharedViewContent(large.document.get(), content.get());
        content = OwnerPtr<InplaceEditSharedViewContent>();
        BM_FileAndDraw(state);
    }
}

BENCHMARK(BM_FileAndDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Draw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FileAndDrawBesideLargeFamily)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
