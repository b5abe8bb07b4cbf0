// Storing and loading the in-place edit payload that dominates real traffic: a view content of
// N element infos, each a shape of 4 child nodes with a style id, a material id and a polyline of
// 32 points, plus 50 style infos and 50 material infos. Store, load and a memcpy of the same
// bytes run side by side for each N, so their rates compare within one run.

#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "BenchPayload.h"
#include "InplaceEditSharedContent.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace varo;

    using namespace varo::bench;

    OwnerPtr<InplaceEditSharedViewContent> MakePayload(int elements)
    {
        return MakePayloadContent(elements);
    }

    struct Payload
    {
        OwnerPtr<InplaceEditSharedViewContent> content;
        std::vector<char> bytes;
    };

    // Built once per size and kept for every benchmark of that size.
    const Payload& PayloadOf(int elements)
    {
        static std::map<int, std::unique_ptr<Payload>> s_payloads;
        std::unique_ptr<Payload>& payload = s_payloads[elements];
        if (!payload)
        {
            payload.reset(new Payload());
            payload->content = MakePayload(elements);
            std::wstring error;
            if (!IDbObjectArchiveUtils::StoreDbObject(payload->content.get(), payload->bytes, error))
                payload->bytes.clear();
        }
        return *payload;
    }

    void Report(benchmark::State& state, size_t bytes)
    {
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
        state.counters["bytes"] = static_cast<double>(bytes);
    }

    void BM_PayloadStore(benchmark::State& state)
    {
        const Payload& payload = PayloadOf(static_cast<int>(state.range(0)));
        if (payload.bytes.empty())
        {
            state.SkipWithError("the payload could not be stored");
            return;
        }
        std::vector<char> bytes;
        std::wstring error;
        for (auto _ : state)
        {
            if (!IDbObjectArchiveUtils::StoreDbObject(payload.content.get(), bytes, error))
            {
                state.SkipWithError("store failed");
                break;
            }
            benchmark::DoNotOptimize(bytes.data());
        }
        Report(state, payload.bytes.size());
    }

    void BM_PayloadLoad(benchmark::State& state)
    {
        const Payload& payload = PayloadOf(static_cast<int>(state.range(0)));
        if (payload.bytes.empty())
        {
            state.SkipWithError("the payload could not be stored");
            return;
        }
        std::wstring error;
        for (auto _ : state)
        {
            bool ok = false;
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(payload.bytes, ok, error);
            if (!ok)
            {
                state.SkipWithError("load failed");
                break;
            }
            benchmark::DoNotOptimize(object.get());
        }
        Report(state, payload.bytes.size());
    }

    void BM_PayloadMemcpy(benchmark::State& state)
    {
        const Payload& payload = PayloadOf(static_cast<int>(state.range(0)));
        std::vector<char> copy(payload.bytes.size());
        for (auto _ : state)
        {
            std::memcpy(copy.data(), payload.bytes.data(), payload.bytes.size());
            benchmark::ClobberMemory();
        }
        Report(state, payload.bytes.size());
    }

}

// Store, load and memcpy of one size run one after another, then the next size.
int main(int argc, char** argv)
{
    for (int elements : {1000, 10000, 100000})
    {
        for (const auto& bench : {std::make_pair("PayloadStore", &BM_PayloadStore),
                                  std::make_pair("PayloadLoad", &BM_PayloadLoad),
                                  std::make_pair("PayloadMemcpy", &BM_PayloadMemcpy)})
            benchmark::RegisterBenchmark(bench.first, bench.second)
                ->Arg(elements)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
