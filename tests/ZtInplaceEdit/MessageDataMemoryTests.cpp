// Message data from the other process: reading a record back allocates at most 16 bytes per
// payload byte plus 1 MiB (counted at its peak), and running out of memory at any allocation of
// a write or a read is a failure that keeps the earlier payload.

#include "HeapCounter.h"
#include "ICommunicationProtocolData.h"
#include "InplaceEditPayloadFixtures.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ProtocolTestSupport.h"
#include "ReportSink.h"
#include "StreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace varo::test
{
    namespace
    {
        // The format the engine stores, which hand-made streams follow.
        uint32_t FormatVersion()
        {
            // The version comes from a content stored by the library itself and is worked out
            // once, on the first call. Hand-made streams therefore carry whatever version the
            // library writes now.
            static const uint32_t s_version = StoredFormatVersion(StoredBytes(InplaceEditSharedJournalContent()));
            return s_version;
        }

        // A payload of type 2 whose stored object is an in-place edit content with no stored
        // properties, and a dictionary of extra classes.
        std::vector<char> ContentWithDictionary(uint32_t classes, uint32_t properties, const std::string& name)
        {
            StreamBuilder b(FormatVersion());
            // The 0 matches the place of this class in the dictionary below, where it is the first
            // entry.
            b.End(b.BeginObject(0, 1));
            b.BeginDictionary();
            // The count covers the root's own class as well as the extra ones, so 700 extra
            // classes are announced as 701 entries.
            b.U32(1 + classes);
            b.Guid(InplaceEditSharedContent::GetClassId().GetGuid());
            b.U32(1);
            b.Text("InplaceEditSharedContent");
            b.U32(0);
            for (uint32_t c = 0; c < classes; ++c)
            {
                GUID guid = InplaceEditSharedContent::GetClassId().GetGuid();
                // Only Data1 changes from class to class, giving 0x7E000000, 0x7E000001 and so on.
                // The classes share one name, so the GUID is what tells them apart.
                guid.Data1 = 0x7E000000u + c;
                b.Guid(guid);
                b.U32(1);
                b.Text(name);
                b.U32(properties);
                for (uint32_t p = 0; p < properties; ++p)
                {
                    b.U8(1);
                    // The property names are the decimal numbers from 0, so 1024 properties get
                    // names of one to four characters. A few payload bytes then ask the reader for
                    // a whole entry.
                    b.Text(std::to_string(p));
                }
            }
            // The type code takes four bytes, lowest first, and the stream follows it directly.
            std::vector<char> payload{2, 0, 0, 0};
            const std::vector<char> stream = b.Finish();
            payload.insert(payload.end(), stream.begin(), stream.end());
            return payload;
        }

        uint32_t VersionOf(const ClassId& id)
        {
            return NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(id)->GetCurrentVersion();
        }

        // A view content holding count style infos stored at version 1 with their two smart
        // flags and a line type name of nameBytes only: every one is upgraded (added properties, the customised
        // upgraders) on the way in.
        std::vector<char> OldStyleInfos(uint64_t count, size_t nameBytes)
        {
            StreamBuilder b(FormatVersion());
            // The root is stored at its current version, which leaves the nested style infos as
            // the old objects in the stream.
            const size_t root = b.BeginObject(0, VersionOf(InplaceEditSharedViewContent::GetClassId()));
            // The 10 here and the U8(10) before "StyleInfo" in the dictionary must agree. The
            // count is written before the items, so the loop has to write exactly that many.
            const size_t list = b.BeginContainer(10, count);
            for (uint64_t i = 0; i < count; ++i)
            {
                const size_t owner = b.Begin(8);
                // Index 1 is the second dictionary entry, the style info class, and the version
                // given here repeats the one in that entry. The three values that follow keep the
                // order of the properties listed there.
                const size_t object = b.BeginObject(1, 1);
                b.Value("\1", 3, 1);
                // A one-byte string has to be built with its length: the literal "\0" turned into
                // a std::string would be empty, and the flag's byte would be missing.
                b.Value(std::string(1, '\0'), 3, 1);
                // With nameBytes 0 the stored record is at its smallest, so whatever the upgrade
                // adds weighs most against the payload's size.
                b.WString(std::string(nameBytes, 'L'));
                b.End(object);
                b.End(owner);
            }
            b.End(list);
            b.End(root);
            b.BeginDictionary();
            b.U32(2);
            b.Guid(InplaceEditSharedViewContent::GetClassId().GetGuid());
            b.U32(VersionOf(InplaceEditSharedViewContent::GetClassId()));
            b.Text("InplaceEditSharedViewContent");
            b.U32(1);
            b.U8(10);
            b.Text("StyleInfo");
            b.Guid(InplaceEditSharedGraphicsStyleInfo::GetClassId().GetGuid());
            b.U32(1);
            b.Text("InplaceEditSharedGraphicsStyleInfo");
            b.U32(3);
            b.U8(1);
            b.Text("IsProjectionLineColorSmart");
            b.U8(1);
            b.Text("IsSectionLineColorSmart");
            b.U8(3);
            b.Text("ProjectionLineTypeName");
            std::vector<char> payload{2, 0, 0, 0};
            const std::vector<char> stream = b.Finish();
            payload.insert(payload.end(), stream.begin(), stream.end());
            return payload;
        }

        // Stores the record through a data object of its own and returns a copy of the payload,
        // which outlives that object. If no data object can be made, the result is empty and the
        // test is marked as failed.
        std::vector<char> Sent(const NdbObject& record)
        {
            OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!sent)
            {
                // ASSERT_TRUE returns without a value and so cannot be used in a function that
                // returns a vector.
                ADD_FAILURE() << "no data object";
                return {};
            }
            EXPECT_TRUE(sent->SetData(&record));
            return PayloadOf(*sent);
        }

        // Counts assertions and drops warnings, since a refused load may well warn. Its callbacks
        // allocate nothing, so they neither add to a measured peak nor use up a counted
        // allocation.
        class SilentSink final : public IReportSink
        {
        public:
            void OnAssert(const std::wstring&, const std::wstring&, int) override { ++assertions; }
            void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override
            {
                ++assertions;
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                             const std::wstring&) override
            {
            }
            int assertions = 0;
        };

        TEST(MessageDataMemoryTest, ReadingBackStaysWithinTheBudget)
        {
            // If the library's allocations went uncounted, the peak would stay near zero and the
            // test would pass without showing anything.
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            struct Case
            {
                const char* name;
                // Payloads are built by a function so that each one is made only when its case
                // runs.
                std::function<std::vector<char>()> make;
            };
            const Case cases[] = {
                {"a large view content", [] { return Sent(*MakeViewContent(400, 4, 200, 20, 20)); }},
                {"many classes of many short names", [] { return ContentWithDictionary(700, 1024, "C"); }},
                {"a 4 MB class name", [] { return ContentWithDictionary(1, 0, std::string(4u << 20, 'n')); }},
                {"style infos of version 1 to upgrade", [] { return OldStyleInfos(10000, 400); }},
                {"style infos of version 1, upgrade refused", [] { return OldStyleInfos(100000, 0); }},
            };
            SilentSink silent;
            IReportSink* const pPrevious = SetReportSink(&silent);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                const std::vector<char> payload = c.make();
                OwnerPtr<ICommunicationProtocolData> arrived =
                    ICommunicationProtocolData::Create(CommunicationIOMode::Load);
                ASSERT_TRUE(arrived);
                ASSERT_TRUE(arrived->SetRawData(payload.data(), static_cast<int32_t>(payload.size())));
                // Measuring starts after the payload is built and handed over, so the peak covers
                // the read alone.
                HeapCounter::StartPeak();
                // The loaded object is destroyed at the end of this statement, but the peak keeps
                // the highest level reached while it lived. A refused load is held to the same
                // bound as a successful one.
                const bool loaded = static_cast<bool>(arrived->GetDataAsNdbObject());
                const uint64_t peak = HeapCounter::Peak();
                std::printf("  %-40s %9zu bytes  %-8s peak %6.2f x payload\n", c.name, payload.size(),
                            loaded ? "loaded" : "refused", double(peak) / double(payload.size()));
                // At 16 bytes per payload byte, a payload of 1,000,000 bytes may reach 16,000,000
                // + 1,048,576 = 17,048,576 bytes. For small payloads the fixed 1 MiB is most of
                // the allowance.
                EXPECT_LE(peak, NdbLoadLimits().maxObjectBytesPerInputByte * payload.size() + (uint64_t(1) << 20));
            }
            SetReportSink(pPrevious);
            EXPECT_EQ(silent.assertions, 0);
        }

        TEST(MessageDataMemoryTest, EveryAllocationFailureKeepsTheEarlierPayload)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            OwnerPtr<InplaceEditSharedContent> record = MakeContent();
            const std::vector<char> payload = Sent(*record);
            SilentSink silent;
            IReportSink* const pPrevious = SetReportSink(&silent);
            const std::wstring text(300, L'文');
            // Each write over an earlier payload, each read of a received one.
            const std::function<bool(ICommunicationProtocolData&)> writes[] = {
                [&](ICommunicationProtocolData& d) { return d.SetData(record.get()); },
                [&](ICommunicationProtocolData& d) { return d.SetData(text); },
                [&](ICommunicationProtocolData& d)
                { return d.SetRawData(payload.data(), static_cast<int32_t>(payload.size())); },
                [&](ICommunicationProtocolData& d) { return static_cast<bool>(d.GetDataAsNdbObject()); },
            };
            // The order of the operations matters: indexes 0 to 2 write and index 3 reads, and the
            // checks below choose by index.
            for (size_t w = 0; w < std::size(writes); ++w)
            {
                SCOPED_TRACE(w);
                bool done = false;
                // Each round lets a later allocation fail, from the first onwards, until the
                // operation gets through. The cap of 100000 ends the loop if it never does.
                for (uint64_t n = 1; !done && n < 100000; ++n)
                {
                    // A new data object in each round gives the operation the same starting point,
                    // so allocation n is the same one as in the round before, only one step
                    // further on.
                    OwnerPtr<ICommunicationProtocolData> data =
                        ICommunicationProtocolData::Create(CommunicationIOMode::Load);
                    ASSERT_TRUE(data);
                    ASSERT_TRUE(data->SetData(L"earlier"));
                    const std::vector<char> earlier = PayloadOf(*data);
                    HeapCounter::FailAt(n);
                    const bool ok = writes[w](*data);
                    // The outcome is noted first and the counter then switched off, because the
                    // checks below allocate memory themselves.
                    const bool failed = HeapCounter::Failed();
                    HeapCounter::FailAt(0);
                    if (failed)
                    {
                        EXPECT_FALSE(ok) << n;
                    }
                    // The read is left out here: it runs on the text "earlier", which holds no
                    // object, so it returns false even when memory suffices.
                    if (!ok && w < 3)
                    {
                        EXPECT_EQ(PayloadOf(*data), earlier) << n;
                        EXPECT_EQ(data->GetDataAsString(), L"earlier") << n;
                    }
                    done = ok;
                    // The read proper happens here, on an object payload put in place while no
                    // failure is armed. Its result replaces the one taken above from the text.
                    if (w == 3)
                    {
                        // Reads: the received payload stays; the read succeeds once memory allows.
                        data->SetRawData(payload.data(), static_cast<int32_t>(payload.size()));
                        HeapCounter::FailAt(n);
                        done = static_cast<bool>(data->GetDataAsNdbObject());
                        const bool readFailed = HeapCounter::Failed();
                        HeapCounter::FailAt(0);
                        if (readFailed)
                        {
                            EXPECT_FALSE(done) << n;
                        }
                        EXPECT_EQ(PayloadOf(*data), payload) << n;
                    }
                }
                // False here means the cap was reached without one success.
                EXPECT_TRUE(done);
            }
            SetReportSink(pPrevious);
            EXPECT_EQ(silent.assertions, 0);
        }
    } // namespace
} // namespace varo::test
