// Store and load of a large record against a memcpy of the same bytes, in one run: a vector of
// 10,000 owned records, each with a few ids, a text and an owned object holding 100 doubles.
// Bytes per second are those of the stored stream in every benchmark, so the rates compare
// directly (store/memcpy and load/memcpy are the ratios to watch).

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbVector.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace varo::bench
{
    // The name lives in a function-local static, so it is built on the first call and is ready
    // even when that call comes from a namespace-scope initialiser that runs before main.
    const std::wstring& BenchModuleName()
    {
        static const std::wstring s_name = L"StorageBench";
        return s_name;
    }
    const GUID& BenchModuleGroup()
    {
        static const GUID s_group = {0xBE4C0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
        return s_group;
    }

    // A separate owned object rather than a vector inside Item, so that storing and loading an
    // Item also has to follow an owner to a second object.
    class Samples : public NdbObjectSchematic
    {
        VARO_DECLARE_DB_CLASS(varo::bench::Samples, varo::NdbObjectSchematic,
                              "BE4C0000 - 0000 - 4000 - 8000 - 000000000001")
        VARO_DB_VECTOR_PROPERTY(double, Values)
        VARO_END_DB_PROPERTIES()

    public:
        std::vector<double>& Values() { return m_Values.GetFW(); }
    };

    class Item : public NdbObjectSchematic
    {
        VARO_DECLARE_DB_CLASS(varo::bench::Item, varo::NdbObjectSchematic,
                              "BE4C0000 - 0000 - 4000 - 8000 - 000000000002")
        VARO_DB_PROPERTY(ElementId, Element)
        VARO_DB_PROPERTY(ElementId, Style)
        VARO_DB_PROPERTY(ElementId, Material)
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(OwnerPtr<Samples>, Data)
        VARO_END_DB_PROPERTIES()

    public:
        Item() = default;
        // The values depend on i alone, so each run stores the same data. For i = 73 the ids are
        // 1073, 2023 (73 % 50 is 23) and 3013 (73 % 20 is 13), the name is "element 73" and the
        // samples run from 36.5 to 135.5.
        explicit Item(int i)
        {
            m_Element = ElementId(1000 + i);
            m_Style = ElementId(2000 + i % 50);
            m_Material = ElementId(3000 + i % 20);
            m_Name = L"element " + std::to_wstring(i);
            OwnerPtr<Samples> samples(new Samples);
            for (int k = 0; k < 100; ++k)
                samples->Values().push_back(i * 0.5 + k);
            m_Data = std::move(samples);
        }
    };

    // The root of the stored stream. It is an IDbObject as well because StoreDbObject and
    // LoadDbObject work on that interface; the items and samples below it are reached through
    // their owners and need only the schematic base.
    class Payload : public NdbObjectSchematic, public IDbObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::bench::Payload, varo::NdbObjectSchematic,
                                       "BE4C0000 - 0000 - 4000 - 8000 - 000000000003")
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<Item>, Items)
        VARO_END_DB_PROPERTIES()

    public:
        explicit Payload(int count = 0)
        {
            for (int i = 0; i < count; ++i)
                m_Items.GetFW().push_back(OwnerPtr<Item>(new Item(i)));
        }
        size_t Count() const { return m_Items.Get().size(); }
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
    };

    VARO_DEFINE_DB_CLASS(Samples, BenchModuleName(), BenchModuleGroup())
    VARO_DEFINE_DB_CLASS(Item, BenchModuleName(), BenchModuleGroup())
    VARO_DEFINE_DB_CLASS(Payload, BenchModuleName(), BenchModuleGroup())

    const struct Registration
    {
        // Runs during static initialisation, so the three schemas are in place before main starts
        // the first benchmark.
        Registration()
        {
            Samples::AddNdbSchema();
            Item::AddNdbSchema();
            Payload::AddNdbSchema();
        }
    } s_registration;

    // With 100 doubles an item, the sample values alone come to 10,000 * 100 * 8 = 8,000,000
    // bytes. BM_Load also checks the loaded count against this.
    constexpr int kItems = 10000;

    const Payload& ThePayload()
    {
        static const Payload s_payload(kItems);
        return s_payload;
    }

    // Stored once, on the first call, and shared by the benchmarks. A failed store aborts, since
    // without the stream there is neither input for the load and the copy nor a size for the
    // rates.
    const std::vector<char>& TheBytes()
    {
        static const std::vector<char> s_bytes = []
        {
            std::vector<char> bytes;
            std::wstring error;
            if (!IDbObjectArchiveUtils::StoreDbObject(&ThePayload(), bytes, error))
                std::abort();
            return bytes;
        }();
        return s_bytes;
    }

    void BM_Store(benchmark::State& state)
    {
        // Fetched before the loop so that building the records is not timed.
        const Payload& payload = ThePayload();
        // Declared outside the loop, so each iteration hands the same vector back to
        // StoreDbObject.
        std::vector<char> bytes;
        std::wstring error;
        for (auto _ : state)
        {
            if (!IDbObjectArchiveUtils::StoreDbObject(&payload, bytes, error))
                state.SkipWithError("store failed");
            benchmark::DoNotOptimize(bytes.data());
        }
        // TheBytes may have to store the payload itself if no benchmark has asked for it yet;
        // here, after the loop, that is not timed.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TheBytes().size()));
    }

    void BM_Load(benchmark::State& state)
    {
        const std::vector<char>& bytes = TheBytes();
        for (auto _ : state)
        {
            bool ok = false;
            std::wstring error;
            // The object is local to the iteration, so the time includes destroying the whole tree
            // of items and samples as well as loading it.
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
            // The test of ok comes first, so a failed load is never dereferenced. The cast goes
            // through NdbObjectSchematic because that is the base Payload shares with its stored
            // class.
            if (!ok || static_cast<const Payload*>(QueryObjectAs<NdbObjectSchematic>(object.get()))->Count() != kItems)
                state.SkipWithError("load failed");
            benchmark::DoNotOptimize(object.get());
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    }

    void BM_Memcpy(benchmark::State& state)
    {
        const std::vector<char>& bytes = TheBytes();
        // Sized before the loop, so only the copy is timed and not the allocation.
        std::vector<char> copy(bytes.size());
        for (auto _ : state)
        {
            std::memcpy(copy.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(copy.data());
            // Makes the compiler treat the copied bytes as observed; otherwise it could drop a
            // memcpy whose result is not read.
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    }

    BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_Store)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
} // namespace varo::bench

BENCHMARK_MAIN();
