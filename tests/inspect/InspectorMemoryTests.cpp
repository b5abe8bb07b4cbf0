// What the payload inspector's command line holds while it shows an input: at most what a load
// may (16 bytes per input byte and 1 MiB), its own copy of the input included, on large and
// hostile inputs, counted at its peak by a counting operator new; and when any of its first
// allocations fails, one error line and exit code 2, nothing held afterwards, never a crash.

#include "HeapCounter.h"
#include "ICommunicationProtocolData.h"
#include "IDocument.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"
#include "Made.h"
#include "PayloadInspector.h"
#include "RpcSharedObject.h"
#include "StreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        using Bytes = std::vector<char>;

        // The limit is read from the loader's own defaults, so the test follows it when it
        // changes.
        constexpr uint64_t kBytesPerInputByte = NdbLoadLimits().maxObjectBytesPerInputByte;
        constexpr uint64_t kAllowance = uint64_t(1) << 20;

        // Output that is counted and dropped, and errors kept in a fixed buffer: neither
        // allocates, so what is measured is the inspector's own.
        class CountingBuffer final : public std::streambuf
        {
        public:
            uint64_t count = 0;
            char kept[512] = {};
            size_t keptSize = 0;
            std::string Kept() const { return std::string(kept, keptSize); }

        protected:
            // Keeps at most 511 characters but counts the whole write: a first write of 600 adds
            // 600 to count and fills keptSize to 511. Returning the full size keeps the stream
            // from entering a failed state.
            std::streamsize xsputn(const char* text, std::streamsize size) override
            {
                for (std::streamsize i = 0; i < size && keptSize + 1 < sizeof kept; ++i)
                    kept[keptSize++] = text[i];
                count += static_cast<uint64_t>(size);
                return size;
            }
            // No put area is set, so single characters arrive here and go the same way as longer
            // writes. For end of file not_eof returns another value, which the stream reads as
            // success.
            int_type overflow(int_type c) override
            {
                if (c != traits_type::eof())
                {
                    const char one = traits_type::to_char_type(c);
                    xsputn(&one, 1);
                }
                return traits_type::not_eof(c);
            }
        };

        // Message data of the record. The bytes are copied out because data is destroyed on
        // return. A record that cannot be stored gives a failure and an empty result.
        Bytes Payload(const NdbObject& record)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data || !data->SetData(&record))
            {
                ADD_FAILURE() << "the record cannot be stored";
                return Bytes();
            }
            return Bytes(data->GetData(), data->GetData() + data->GetDataSize());
        }

        // A saved family document of a model view and count elements, each a polyline of points.
        Bytes Document(int count, int points)
        {
            // A missing document, view or element gives empty bytes, which the peak test refuses
            // before it measures. The coordinates depend on both p and e, so no two elements hold
            // the same line.
            OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"门族");
            if (!document || !IModelView::Create(document.get(), L"标高 1", BuiltInViewType::FloorPlan))
                return Bytes();
            for (int e = 0; e < count; ++e)
            {
                IGenericElement* pElement = IGenericElement::Create(document.get(), OwnerPtr<IExternalObject>(), GUID{},
                                                                    ElementCreationOptions::Normal, GUID{}, true);
                if (!pElement)
                    return Bytes();
                OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
                OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
                std::vector<Vector3d> line;
                for (int p = 0; p < points; ++p)
                    line.emplace_back(p, e, 0.5 * p);
                node->SetPolylinePoints(line);
                shape->AddChild(std::move(node));
                pElement->GetElementShapeComponentFw()->SetShape(std::move(shape));
            }
            Bytes bytes;
            std::wstring error;
            EXPECT_TRUE(document->SaveToBytes(bytes, error));
            return bytes;
        }

        // Stores a small record and reads the version back from its bytes, so the streams built by
        // hand below follow the version the library writes.
        uint32_t FormatVersion()
        {
            const RpcServerInfo server(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, 1, L"x");
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&server, bytes, error));
            return StoredFormatVersion(bytes);
        }

        // Adding n to the first field gives a different id for each n. Unknown uses 0 for its root
        // class and 1 upwards for the extra entries.
        ClassId NumberedId(uint32_t n)
        {
            GUID guid{0x7E000000u + n, 0x1234, 0x4567, {0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4}};
            return ClassId(guid);
        }

        // A root object of a class no build registers, whose one vector property holds count
        // elements written by element, and extra dictionary entries without properties.
        Bytes Unknown(uint64_t count, const std::function<void(StreamBuilder&)>& element, uint32_t extraClasses = 0)
        {
            // The count is written ahead of the elements, so element has to add exactly one value
            // per call. The vector is ended before the root that holds it, and the dictionary
            // follows the objects.
            StreamBuilder b(FormatVersion());
            const size_t root = b.BeginObject(0, 1);
            const size_t vector = b.BeginContainer(10, count);
            for (uint64_t i = 0; i < count; ++i)
                element(b);
            b.End(vector);
            b.End(root);
            b.BeginDictionary();
            // With 4095 extra classes the dictionary announces 4096 entries, the root's own
            // included. The code below has to write as many as are announced here.
            b.U32(1 + extraClasses);
            b.Guid(NumberedId(0).GetGuid());
            b.U32(1);
            b.Text("Unknown");
            b.U32(1);
            b.U8(10);
            b.Text("Items");
            for (uint32_t c = 1; c <= extraClasses; ++c)
            {
                b.Guid(NumberedId(c).GetGuid());
                b.U32(1);
                b.Text("C");
                b.U32(0);
            }
            return b.Finish();
        }

        int RunOn(const Bytes& input, const std::vector<std::string>& args, CountingBuffer& out, CountingBuffer& err)
        {
            std::istringstream in(std::string(input.begin(), input.end()));
            std::ostream outStream(&out);
            std::ostream errStream(&err);
            return inspect::RunInspector(args, in, outStream, errStream);
        }

        // The bytes are made when make is called, so the peak test holds one large input at a
        // time.
        struct Input
        {
            const char* name;
            std::function<Bytes()> make;
        };

        std::vector<Input> LargeInputs()
        {
            // Two MiB, or 2097152, divided by a size per element to set how many are written:
            // 262144 empty vectors, 419430 one-character values or 699050 empty texts.
            constexpr uint64_t kTarget = uint64_t(2) << 20;
            return {
                {"a saved document of 1500 polylines", [] { return Document(1500, 60); }},
                {"a saved document of 8000 small elements", [] { return Document(8000, 1); }},
                {"empty vectors in a class no build knows",
                 [] { return Unknown(kTarget / 8, [](StreamBuilder& b) { b.End(b.BeginContainer(10, 0)); }); }},
                {"one-byte values in a class no build knows",
                 [] { return Unknown(kTarget / 5, [](StreamBuilder& b) { b.Value("x"); }); }},
                {"empty texts in a class no build knows",
                 [] { return Unknown(kTarget / 3, [](StreamBuilder& b) { b.WString(""); }); }},
                {"a dictionary of 4095 empty entries",
                 []
                 {
                     return Unknown(
                         0, [](StreamBuilder&) {}, 4095);
                 }},
            };
        }

        TEST(InspectorMemory, PeakHeapStaysWithinTheBoundOfALoad)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            for (const Input& input : LargeInputs())
            {
                SCOPED_TRACE(input.name);
                const Bytes bytes = input.make();
                ASSERT_FALSE(bytes.empty());
                for (const char* option : {"--full", "--upgraded"})
                {
                    // The streams and their copy of the input exist before StartPeak, so they are
                    // not allocations of the measured run. Peak is read straight after it, before
                    // the printing and the checks.
                    CountingBuffer out;
                    CountingBuffer err;
                    std::istringstream in(std::string(bytes.begin(), bytes.end()));
                    std::ostream outStream(&out);
                    std::ostream errStream(&err);
                    HeapCounter::StartPeak();
                    const int code = inspect::RunInspector({option, "--no-checksum"}, in, outStream, errStream);
                    const uint64_t peak = HeapCounter::Peak();
                    std::printf("  %-45s %-10s %9zu bytes  exit %d  %10llu bytes out  peak %6.2f x input\n", input.name,
                                option, bytes.size(), code, static_cast<unsigned long long>(out.count),
                                double(peak) / double(bytes.size()));
                    // Shown, or refused for the memory it would take: never more than the bound.
                    EXPECT_TRUE(code == inspect::kExitOk || code == inspect::kExitBadInput) << err.Kept();
                    // With 16 bytes per input byte, an input of 2 MiB may take 32 MiB plus the
                    // allowance of 1 MiB. A refusal has to stay within the bound as well.
                    EXPECT_LE(peak, kBytesPerInputByte * bytes.size() + kAllowance) << option;
                }
            }
        }

        // Every one of the first allocations fails in turn (and every one after it): each run
        // ends with exit code 2 and one error line, holds nothing afterwards, and once nothing
        // fails the input is shown.
        TEST(InspectorMemory, EveryAllocationFailureEndsWithOneErrorAndExitTwo)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            const RpcServerInfo server(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, 52100, L"族编辑器");
            const std::vector<std::pair<const char*, Bytes>> inputs = {
                {"message data", Payload(server)},
                {"saved document", Document(2, 3)},
            };
            for (const auto& input : inputs)
            {
                SCOPED_TRACE(input.first);
                {
                    // First uses make what lives for the program (interned texts, known names).
                    CountingBuffer out;
                    CountingBuffer err;
                    // Without this run, what stays allocated for the program would count as held
                    // in the comparison with before.
                    ASSERT_EQ(RunOn(input.second, {"--full"}, out, err), inspect::kExitOk) << err.Kept();
                }
                bool shown = false;
                uint64_t n = 1;
                // Run n lets n - 1 allocations through before the failures start. The loop ends
                // with the first run that needs fewer than n, or after 400 runs.
                for (; !shown && n <= 400; ++n)
                {
                    CountingBuffer out;
                    CountingBuffer err;
                    std::istringstream in(std::string(input.second.begin(), input.second.end()));
                    std::ostream outStream(&out);
                    std::ostream errStream(&err);
                    const std::vector<std::string> args{"--full"};
                    // args and the streams are made first, so the two counts differ just by what
                    // the inspector leaves behind.
                    const int64_t before = HeapCounter::Current();
                    HeapCounter::FailAt(n);
                    const int code = inspect::RunInspector(args, in, outStream, errStream);
                    // The result is read and the failing switched off before the first
                    // expectation, because the expectations may allocate memory themselves.
                    const bool failed = HeapCounter::Failed();
                    HeapCounter::FailAt(0);
                    EXPECT_EQ(HeapCounter::Current(), before) << "held after allocation " << n << " failed";
                    if (!failed)
                    {
                        EXPECT_EQ(code, inspect::kExitOk) << n << ": " << err.Kept();
                        shown = true;
                        // The loop still adds one to n before it ends, which the count printed
                        // below allows for.
                        continue;
                    }
                    EXPECT_EQ(code, inspect::kExitBadInput) << n;
                    const std::string error = err.Kept();
                    EXPECT_EQ(error.rfind("zt_inspect: ", 0), 0u) << n << ": " << error;
                    // The first line break must be the last character, so there is exactly one
                    // line. An empty text would pass this, as both sides are then npos, but the
                    // prefix check above fails on it.
                    EXPECT_EQ(error.find('\n'), error.size() - 1) << n << ": " << error;
                }
                // If run 120 is the first without a failure, the loop leaves n at 121 and 119 runs
                // failed, hence n - 2. After 400 failed runs n is 401, hence n - 1.
                std::printf("  %s: %llu allocation failures, then %s\n", input.first,
                            static_cast<unsigned long long>(shown ? n - 2 : n - 1), shown ? "shown" : "stopped");
            }
        }
    } // namespace
} // namespace varo::test
