/*
 * Checks the payload a data object holds: a four-byte type code, 1 for a text and 2 for a stored
 * object, followed by the content. A test fills one data object through SetData or SetRawData,
 * copies the bytes out, and often gives them to a second one that reads them back, as a message
 * between two processes would travel. Refused writes are checked for their report and for what
 * remains of the earlier payload. Other tests follow the buffer itself: when it is reused, and
 * when a loaded object keeps it alive. A ReportRecorder is created just before the steps whose
 * reports matter, so earlier ones do not count.
 */
#include "../../Db/ZtInplaceEdit/ZtCommunicationProtocolData.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "Made.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"
#include "RpcSharedObject.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        const GUID kServerGuid = {0x0BADF00D, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};

        // The two defined modes; a value outside them has a test of its own below.
        const CommunicationIOMode kModes[] = {CommunicationIOMode::Load, CommunicationIOMode::Store};

        // Gives the stored form without the type code, as a reference for what a payload should
        // hold after its first four bytes. A failed store marks the test as failed and shows the
        // error text.
        std::vector<char> StoredBytesOf(const RpcServerInfo& info)
        {
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&info, bytes, error)) << Utf8::Narrow(error);
            return bytes;
        }

        int32_t TypeCodeOf(const std::vector<char>& payload)
        {
            uint32_t code = 0;
            // Going from byte 3 down to byte 0 leaves byte 0 lowest, so {2, 0, 0, 0} gives 2. The
            // cast to unsigned char keeps a byte such as 0xFF from being sign-extended over the
            // higher bytes, and at() throws if the payload has fewer than four bytes.
            for (int i = 3; i >= 0; --i)
                code = (code << 8) | static_cast<unsigned char>(payload.at(static_cast<size_t>(i)));
            return static_cast<int32_t>(code);
        }

        // The widest character of this platform's wchar_t: 4 UTF-8 bytes where it is 32 bits,
        // 3 where it is 16 bits.
        const wchar_t kWidestCharacter = static_cast<wchar_t>(std::min<uint32_t>(0x10FFFF, WCHAR_MAX));
    }

    TEST(ProtocolDataTest, NewDataObjectIsEmptyInEitherMode)
    {
        ReportRecorder reports;
        for (CommunicationIOMode mode : kModes)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(mode);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetData(), nullptr);
            EXPECT_EQ(data->GetDataSize(), 0u);
            EXPECT_EQ(data->GetDataType(), 0);
            EXPECT_EQ(data->GetDataAsString(), L"");
            EXPECT_FALSE(data->GetDataAsNdbObject());
        }
        // Reading from a data object that holds nothing is an ordinary case, so it must not be
        // reported.
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolDataTest, TextsTravelAsTypeOnePayloads)
    {
        // The explicit length 10 keeps the text with the embedded NUL whole: 3 characters, the NUL
        // and 6 more. The emoji is one wchar_t or a surrogate pair depending on the platform, and
        // the lone surrogate is not valid Unicode text but must still come back unchanged.
        const std::wstring texts[] = {
            L"",
            L"abc",
            L"族编辑器：项目材质",
            std::wstring(L"nul\0inside", 10),
            L"\U0001F600 outside the BMP",
            std::wstring(1, static_cast<wchar_t>(0xD800)) + L"lone surrogate",
            std::wstring(300, kWidestCharacter),
        };
        ReportRecorder reports;
        for (const std::wstring& text : texts)
        {
            // Only the first 20 characters go into the trace, since the last text has 300.
            SCOPED_TRACE(Utf8::Narrow(text.substr(0, 20)));
            OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            ASSERT_TRUE(sent);
            ASSERT_TRUE(sent->SetData(text));
            const std::vector<char> payload = PayloadOf(*sent);
            // Even the empty text needs its type code, and TypeCodeOf would throw on anything
            // shorter.
            ASSERT_GE(payload.size(), 4u);
            EXPECT_EQ(TypeCodeOf(payload), 1);
            EXPECT_EQ(sent->GetDataType(), 1);
            EXPECT_EQ(sent->GetDataAsString(), text);
            // Asking a text payload for an object gives nothing, and the check after the loop
            // shows that it is not reported either.
            EXPECT_FALSE(sent->GetDataAsNdbObject());

            uint32_t bound = 0;
            ASSERT_TRUE(ComputeTextPayloadBound(text.size(), bound));
            // The bound is worked out from the character count before encoding. For "abc" with a
            // 32-bit wchar_t it is (3 + 4) x 4 = 28 bytes, and the stored payload must not exceed
            // it.
            EXPECT_LE(sent->GetDataSize(), bound);

            OwnerPtr<ICommunicationProtocolData> arrived = Received(payload);
            EXPECT_EQ(arrived->GetDataType(), 1);
            EXPECT_EQ(arrived->GetDataAsString(), text);
        }
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolDataTest, TextBoundAllowsTheWidestCharacterOfThePlatformAndNeverWraps)
    {
        // A 16-bit unit needs at most 3 UTF-8 bytes, because the 4 bytes of a surrogate pair are
        // shared by two units. A 32-bit character can need 4.
        const uint64_t perCharacter = sizeof(wchar_t) == 2 ? 3 : 4;
        EXPECT_EQ(Utf8::MaxBytesPerUnit(), perCharacter);
        const uint64_t limit = std::numeric_limits<uint32_t>::max();
        // With 4 bytes per character this is 1073741823 - 4 = 1073741819, whose bound (1073741819
        // + 4) x 4 = 4294967292 still fits in 32 bits. One character more gives 4294967296, which
        // does not.
        const uint64_t largestFitting = limit / perCharacter - 4;
        const struct
        {
            uint64_t characters;
            bool fits;
        } cases[] = {
            {0, true},
            {3, true},
            {largestFitting, true},
            {largestFitting + 1, false},
            // (characters + 4) x perCharacter wraps to a small number in 32-bit arithmetic.
            {(limit + 1) / perCharacter, false},
            {limit, false},
            {limit + 1, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.characters);
            // Where size_t has 32 bits, the largest case would be cut to 0 by the cast below and
            // wrongly seem to fit.
            if (c.characters > std::numeric_limits<size_t>::max())
                continue;
            // The 7 is a marker: a refused computation has to leave the output as it was.
            uint32_t bound = 7;
            EXPECT_EQ(ComputeTextPayloadBound(static_cast<size_t>(c.characters), bound), c.fits);
            EXPECT_EQ(bound, c.fits ? (c.characters + 4) * perCharacter : 7u);
        }
        // In 64-bit arithmetic the largest size_t plus 4 wraps to 3, so a check made only after
        // the addition would accept this count.
        EXPECT_FALSE([] {
            uint32_t bound = 0;
            return ComputeTextPayloadBound(std::numeric_limits<size_t>::max(), bound);
        }());
    }

    TEST(ProtocolDataTest, ObjectPayloadIsTypeCodeTwoThenTheStoredBytesUnchanged)
    {
        const RpcServerInfo info(kServerGuid, 52100, L"项目应用");
        const std::vector<char> stored = StoredBytesOf(info);
        ASSERT_FALSE(stored.empty());

        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(sent->SetData(&info));
        EXPECT_EQ(sent->GetDataType(), 2);
        // The four extra bytes are the type code; nothing else is added around the stored object.
        EXPECT_EQ(sent->GetDataSize(), stored.size() + 4);
        const std::vector<char> payload = PayloadOf(*sent);
        EXPECT_EQ(TypeCodeOf(payload), 2);
        EXPECT_EQ(std::vector<char>(payload.begin() + 4, payload.end()), stored);
        EXPECT_EQ(sent->GetDataAsString(), L"");
        EXPECT_TRUE(reports.Reports().empty());

        OwnerPtr<RpcServerInfo> back = Travel<RpcServerInfo>(info);
        ASSERT_TRUE(back);
        // The record that comes back is a new object rebuilt from bytes, not the sender's own.
        EXPECT_NE(back.get(), &info);
        EXPECT_EQ(back->GetServerGuid(), kServerGuid);
        EXPECT_EQ(back->GetPort(), 52100);
        EXPECT_EQ(back->GetAppName(), L"项目应用");
    }

    TEST(ProtocolDataTest, RawBytesPassUnchanged)
    {
        // The first four bytes read as type code 2, and the rest is no stored object. Taking raw
        // bytes succeeds all the same, because the content is judged only when an object is asked
        // for.
        const std::vector<char> bytes = {'\x02', '\0', '\0', '\0', '\xFF', '\x00', '\x7F', '\x80'};
        for (CommunicationIOMode mode : kModes)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(mode);
            ASSERT_TRUE(data);
            ASSERT_TRUE(data->SetRawData(bytes.data(), static_cast<int32_t>(bytes.size())));
            EXPECT_EQ(PayloadOf(*data), bytes);
            EXPECT_EQ(data->GetDataType(), 2);
        }
    }

    TEST(ProtocolDataTest, BufferNeverShrinksAndBytesBeyondDataSizeAreIgnored)
    {
        const RpcServerInfo shortRecord(kServerGuid, 1, L"a");
        const RpcServerInfo longRecord(kServerGuid, 2, std::wstring(500, L'长'));
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(sent->SetData(&shortRecord));
        const std::vector<char> shortPayload = PayloadOf(*sent);
        ASSERT_TRUE(sent->SetData(&longRecord));
        const std::vector<char> longPayload = PayloadOf(*sent);
        // The later steps need a buffer that has held more than the short payload, otherwise
        // nothing would be left over beyond DataSize.
        ASSERT_GT(longPayload.size(), shortPayload.size());

        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolData> arrived = Received(longPayload);
        const char* buffer = arrived->GetData();
        ASSERT_TRUE(arrived->SetRawData(shortPayload.data(), static_cast<int32_t>(shortPayload.size())));
        // The same address shows that the shorter payload went into the existing buffer, while the
        // size reported is the new one.
        EXPECT_EQ(arrived->GetData(), buffer);
        EXPECT_EQ(arrived->GetDataSize(), shortPayload.size());
        OwnerPtr<NdbObject> object = arrived->GetDataAsNdbObject();
        auto* info = dynamic_cast<RpcServerInfo*>(object.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetAppName(), L"a");

        // A text payload in a buffer that still holds a longer one: a text cut short must not
        // be completed from the bytes left over beyond DataSize.
        ASSERT_TRUE(sent->SetData(std::wstring(400, L'x')));
        const std::vector<char> textPayload = PayloadOf(*sent);
        ASSERT_TRUE(arrived->SetRawData(textPayload.data(), static_cast<int32_t>(textPayload.size())));
        ASSERT_EQ(arrived->GetDataAsString(), std::wstring(400, L'x'));
        // The byte cut off is still in the buffer from the write before, so a read that ignored
        // DataSize would return all 400 characters.
        ASSERT_TRUE(arrived->SetRawData(textPayload.data(), static_cast<int32_t>(textPayload.size() - 1)));
        EXPECT_EQ(arrived->GetDataAsString(), L"");
        EXPECT_TRUE(reports.Reports().empty());
    }

    // One sending data object reused for objects of every length, after a text and after bytes
    // received into it (whose loaded object keeps them): every payload is what a new data object
    // stores, the buffer never shrinks, and the object loaded earlier is left intact.
    TEST(ProtocolDataTest, ReusedDataObjectStoresWhatANewOneStores)
    {
        const RpcServerInfo shortRecord(kServerGuid, 1, L"a");
        const RpcServerInfo longRecord(kServerGuid, 2, std::wstring(500, L'长'));
        const RpcServerInfo hugeRecord(kServerGuid, 3, std::wstring(400000, L'大'));
        // Gives the reference payload: what a data object that has never held anything stores for
        // the same record.
        const auto payloadOfNew = [](const RpcServerInfo& record)
        {
            OwnerPtr<ICommunicationProtocolData> fresh = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            EXPECT_TRUE(fresh->SetData(&record));
            return PayloadOf(*fresh);
        };
        // The order has the length both falling and rising, and returns to each record after a
        // payload of another size, so leftovers from longer and shorter ones are both met.
        const RpcServerInfo* const sequence[] = {&longRecord,  &shortRecord, &longRecord, &hugeRecord,
                                                 &shortRecord, &hugeRecord,  &longRecord};

        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        const std::vector<char> received = payloadOfNew(longRecord);
        ASSERT_TRUE(sent->SetRawData(received.data(), static_cast<int32_t>(received.size())));
        // This object was loaded from the received bytes and stays alive through all later writes,
        // which must therefore not change anything it still uses.
        OwnerPtr<NdbObject> earlier = sent->GetDataAsNdbObject();
        ASSERT_TRUE(earlier);
        ASSERT_TRUE(sent->SetData(std::wstring(700, L'x')));
        // Starts from the text's size, so the range read in the loop already reaches past the
        // payload when a shorter record follows.
        size_t longest = sent->GetDataSize();
        for (const RpcServerInfo* pRecord : sequence)
        {
            SCOPED_TRACE(pRecord->GetPort());
            ASSERT_TRUE(sent->SetData(pRecord));
            EXPECT_EQ(PayloadOf(*sent), payloadOfNew(*pRecord));
            longest = std::max<size_t>(longest, sent->GetDataSize());
            // Every byte up to the longest payload so far is still the data object's to read.
            const std::vector<char> whole(sent->GetData(), sent->GetData() + longest);
            // The bytes beyond DataSize may hold anything; only the first part has to match the
            // payload.
            EXPECT_EQ(std::vector<char>(whole.begin(), whole.begin() + sent->GetDataSize()), PayloadOf(*sent));
            OwnerPtr<NdbObject> back = sent->GetDataAsNdbObject();
            auto* info = dynamic_cast<RpcServerInfo*>(back.get());
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->GetAppName(), pRecord->GetAppName());
        }
        // Checked after the last write, so a buffer overwritten in any round would show here.
        auto* info = dynamic_cast<RpcServerInfo*>(earlier.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetAppName(), longRecord.GetAppName());
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolDataTest, UnknownModeRefusesEveryWriteThatNeedsRoom)
    {
        const RpcServerInfo info(kServerGuid, 1, L"a");
        const std::vector<char> bytes(16, 'z');
        // Neither defined mode has this value. Create still gives a data object, and the mode is
        // first refused when a write needs room.
        const auto mode = static_cast<CommunicationIOMode>(5);
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(mode);
        ASSERT_TRUE(data);
        {
            ReportRecorder reports;
            EXPECT_TRUE(data->SetRawData(bytes.data(), 0)); // nothing to store
            EXPECT_TRUE(reports.Reports().empty());
        }
        // The writes ask for more and more room: 16 raw bytes, then a text with a bound of 28
        // bytes (21 where wchar_t has 16 bits), then a whole stored record. Each one therefore
        // meets the refusal anew.
        const struct
        {
            const char* name;
            std::function<bool()> write;
        } writes[] = {
            {"SetRawData", [&] { return data->SetRawData(bytes.data(), static_cast<int32_t>(bytes.size())); }},
            {"SetData(text)", [&] { return data->SetData(std::wstring(L"abc")); }},
            {"SetData(object)", [&] { return data->SetData(&info); }},
        };
        for (const auto& w : writes)
        {
            SCOPED_TRACE(w.name);
            ReportRecorder reports;
            EXPECT_FALSE(w.write());
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"未知类型5"});
            // The three kinds of write share one place that makes room, so the report names that
            // function rather than the write that was called.
            EXPECT_EQ(reports.Reports().at(0).function, "varo::CommunicationProtocolData::ReAllocate");
            EXPECT_EQ(data->GetDataSize(), 0u);
            EXPECT_EQ(data->GetDataType(), 0);
        }
        // A write that fits the buffer grown so far needs no new room: no second warning, and
        // still nothing is stored.
        ReportRecorder reports;
        EXPECT_FALSE(data->SetRawData(bytes.data(), 3));
        EXPECT_FALSE(data->SetData(std::wstring(L"a")));
        EXPECT_TRUE(reports.Reports().empty());
        // A write that returned false must not leave a size behind, even though it raised no
        // warning this time.
        EXPECT_EQ(data->GetDataSize(), 0u);
    }

    TEST(ProtocolDataTest, RawDataWithBadArgumentsKeepsTheEarlierPayload)
    {
        // Type code 1 followed by four zero bytes, which reads back as an empty text.
        const std::vector<char> earlier = {'\x01', '\0', '\0', '\0', '\0', '\0', '\0', '\0'};
        const char bytes[] = "abcd";
        // The most negative count is a case of its own because it has no positive counterpart in
        // 32 bits, so negating it would overflow.
        const struct
        {
            const char* name;
            const char* pBytes;
            int32_t count;
        } cases[] = {
            {"negative count", bytes, -1},
            {"most negative count", bytes, std::numeric_limits<int32_t>::min()},
            {"null bytes, positive count", nullptr, 4},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A new data object for each case, so that one refused call cannot affect the next.
            OwnerPtr<ICommunicationProtocolData> data = Received(earlier);
            ReportRecorder reports;
            EXPECT_FALSE(data->SetRawData(c.pBytes, c.count));
            EXPECT_EQ(PayloadOf(*data), earlier);
            EXPECT_EQ(data->GetDataAsString(), L"");
            EXPECT_EQ(data->GetDataType(), 1);
            ASSERT_EQ(reports.Reports().size(), 1u);
            EXPECT_EQ(reports.Reports()[0].message, L"invalid parameter");
            EXPECT_EQ(reports.Reports()[0].function, "varo::CommunicationProtocolData::SetRawData");
        }
        // Control: no bytes at all is a valid, empty payload.
        OwnerPtr<ICommunicationProtocolData> data = Received(earlier);
        ReportRecorder reports;
        // A null pointer is refused only together with a positive count. With count 0 the call
        // succeeds and replaces the earlier payload with an empty one, whose type is 0.
        EXPECT_TRUE(data->SetRawData(nullptr, 0));
        EXPECT_EQ(data->GetDataSize(), 0u);
        EXPECT_EQ(data->GetDataType(), 0);
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolDataTest, RawDataMayComeFromTheDataObjectsOwnBuffer)
    {
        const std::vector<char> bytes = {'\x01', '\0', '\0', '\0', 'a', 'b', 'c', 'd', 'e'};
        OwnerPtr<ICommunicationProtocolData> data = Received(bytes);
        ReportRecorder reports;
        // Source and destination are the same address here, so a write that first emptied or
        // released the buffer would lose the bytes it is about to copy.
        EXPECT_TRUE(data->SetRawData(data->GetData(), static_cast<int32_t>(data->GetDataSize())));
        EXPECT_EQ(PayloadOf(*data), bytes);
        // The five bytes from offset 4 move to offset 0. The two ranges share the byte at offset
        // 4, which calls for a copy that allows overlap.
        EXPECT_TRUE(data->SetRawData(data->GetData() + 4, 5));
        EXPECT_EQ(PayloadOf(*data), (std::vector<char>{'a', 'b', 'c', 'd', 'e'}));
        EXPECT_TRUE(reports.Reports().empty());

        // A count that runs past the end of the buffer the bytes come from is refused.
        EXPECT_FALSE(data->SetRawData(data->GetData() + 1, static_cast<int32_t>(bytes.size())));
        // Nine bytes from offset 1 would end at offset 10, past the nine bytes the buffer was
        // filled with. The refusal leaves the five-byte payload as it was.
        EXPECT_EQ(PayloadOf(*data), (std::vector<char>{'a', 'b', 'c', 'd', 'e'}));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"invalid parameter"});
    }

    TEST(ProtocolDataTest, ObjectsThatCannotBeStoredKeepTheEarlierPayload)
    {
        // A plain NdbObject has the right static type for SetData but is not an IDbObject, so it
        // can be refused only at run time.
        const NdbObject notADbObject;
        const struct
        {
            const char* name;
            // The null case is held in a typed pointer, which selects the object overload of
            // SetData rather than the text one.
            const NdbObject* pObject;
            const wchar_t* warning;
        } cases[] = {
            {"null", nullptr, L"pObject为空。"},
            {"not an IDbObject", &notADbObject, L"只有IDbObject类型的对象才支持流化。"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            ASSERT_TRUE(data);
            ASSERT_TRUE(data->SetData(std::wstring(L"earlier")));
            const std::vector<char> earlier = PayloadOf(*data);
            ReportRecorder reports;
            EXPECT_FALSE(data->SetData(c.pObject));
            EXPECT_EQ(PayloadOf(*data), earlier);
            EXPECT_EQ(data->GetDataAsString(), L"earlier");
            // Exactly one report is expected, and its message tells the two causes apart.
            ASSERT_EQ(reports.Reports().size(), 1u);
            EXPECT_EQ(reports.Reports()[0].message, c.warning);
            EXPECT_EQ(reports.Reports()[0].function, "varo::CommunicationProtocolData::SetData");
        }
    }

    TEST(ProtocolDataTest, TextThatCannotBeEncodedKeepsTheEarlierPayload)
    {
        if (sizeof(wchar_t) == 2)
            GTEST_SKIP() << "every 16-bit text can be encoded";
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->SetData(std::wstring(L"earlier")));
        const std::vector<char> earlier = PayloadOf(*data);
        ReportRecorder reports;
        // The valid letters come first, so encoding fails only after part of the text has been
        // handled. Nothing of that part may show in the payload.
        EXPECT_FALSE(data->SetData(L"abc" + std::wstring(1, BeyondUnicode())));
        EXPECT_EQ(PayloadOf(*data), earlier);
        EXPECT_EQ(data->GetDataAsString(), L"earlier");
        ASSERT_EQ(reports.Warnings().size(), 1u);
        // rfind with position 0 looks only at the start, so this tests for the prefix and leaves
        // the cause that follows it open.
        EXPECT_EQ(reports.Warnings()[0].rfind(L"写文本到缓存中出错：", 0), 0u) << Utf8::Narrow(reports.Warnings()[0]);
    }

    TEST(ProtocolDataTest, TruncatedObjectPayloadsGiveNoObject)
    {
        const RpcServerInfo info(kServerGuid, 52100, L"项目应用");
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(sent->SetData(&info));
        const std::vector<char> payload = PayloadOf(*sent);

        // One receiving data object for every cut, so the bytes after each cut are still in its
        // buffer and a read past DataSize would find them.
        OwnerPtr<ICommunicationProtocolData> arrived = Received(payload);
        // The whole payload has to load first; otherwise the failures below would not show that
        // the cut caused them.
        ASSERT_TRUE(arrived->GetDataAsNdbObject());
        for (size_t cut = 0; cut < payload.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            ASSERT_TRUE(arrived->SetRawData(payload.data(), static_cast<int32_t>(cut)));
            ReportRecorder reports;
            EXPECT_FALSE(arrived->GetDataAsNdbObject());
            EXPECT_EQ(arrived->GetDataAsString(), L"");
            // With fewer than four bytes there is no complete type code, so the type is 0 and
            // reading stays silent. At a cut of exactly 4 the code 2 is there but no stored bytes
            // are, and that already counts as a failed load with one warning.
            EXPECT_EQ(arrived->GetDataType(), cut < 4 ? 0 : 2);
            if (cut < 4)
            {
                EXPECT_TRUE(reports.Reports().empty());
                continue;
            }
            ASSERT_EQ(reports.Reports().size(), 1u);
            const Report& report = reports.Reports()[0];
            EXPECT_EQ(report.kind, Report::Kind::Warning);
            EXPECT_EQ(report.message.rfind(L"DbObject反序列化失败：", 0), 0u) << Utf8::Narrow(report.message);
            // Something must follow the prefix, so a warning that gives no cause fails here.
            EXPECT_GT(report.message.size(), std::wstring(L"DbObject反序列化失败：").size());
            EXPECT_EQ(report.function, "varo::CommunicationProtocolData::GetDataAsNdbObject");
        }
    }

    // Stored bytes are copied and their checksum checked in one pass; the copy is exact
    // whatever the check finds.
    TEST(ProtocolDataTest, StoredBytesAreCopiedAndCheckedInOnePass)
    {
        const std::vector<char> stored = StoredBytesOf(RpcServerInfo(kServerGuid, 52100, L"项目应用"));
        // Ensures that the cut at 20 bytes below really shortens the data and that the last byte
        // lies beyond the 24-byte header.
        ASSERT_GT(stored.size(), 30u);
        std::vector<char> damaged = stored;
        // Flipping one bit always changes the byte, which setting a fixed value might not.
        damaged.back() ^= 0x01;
        std::vector<char> otherMagic = stored;
        otherMagic[0] = 'X';
        const struct
        {
            const char* name;
            std::vector<char> bytes;
            bool holds;
        } cases[] = {
            {"sealed", stored, true},
            {"a byte after the header changed", damaged, false},
            {"shorter than a header", std::vector<char>(stored.begin(), stored.begin() + 20), false},
            {"another magic", otherMagic, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The filler makes bytes that were not copied show up in the comparison below.
            std::vector<char> copy(c.bytes.size(), '\x55');
            EXPECT_EQ(IDbObjectArchiveUtils::CopyStoredBytes(copy.data(), c.bytes.data(), c.bytes.size()), c.holds);
            // The copy is compared in the failing cases too: the returned value tells only whether
            // the check held, not whether the bytes were copied.
            EXPECT_EQ(copy, c.bytes);
        }
    }

    // A data object that found an object payload's checksum holding as it took the bytes loads
    // it without hashing it again; every other payload it takes is checked as before, so any
    // damaged byte is still found, also after an intact payload of the same length.
    TEST(ProtocolDataTest, DamagedObjectPayloadsAreFoundAfterIntactOnes)
    {
        const RpcServerInfo info(kServerGuid, 52100, L"项目应用");
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(sent->SetData(&info));
        const std::vector<char> payload = PayloadOf(*sent);
        OwnerPtr<ICommunicationProtocolData> arrived = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        ASSERT_TRUE(arrived);
        // The start skips the 4 bytes of type code and the 24 bytes of header, so each flipped
        // byte belongs to the data the checksum covers.
        for (size_t at = 4 + 24; at < payload.size(); ++at)
        {
            SCOPED_TRACE(at);
            // Every round first takes and loads the intact payload, so the data object has just
            // found a checksum holding when the damaged bytes of the same length arrive. A result
            // carried over from the first to the second would let the damage through.
            ASSERT_TRUE(arrived->SetRawData(payload.data(), static_cast<int32_t>(payload.size())));
            ASSERT_TRUE(arrived->GetDataAsNdbObject());
            std::vector<char> damaged = payload;
            damaged[at] ^= 0x01;
            ASSERT_TRUE(arrived->SetRawData(damaged.data(), static_cast<int32_t>(damaged.size())));
            ReportRecorder reports;
            EXPECT_FALSE(arrived->GetDataAsNdbObject());
            ASSERT_EQ(reports.Reports().size(), 1u);
            EXPECT_NE(reports.Reports()[0].message.find(L"checksum mismatch"), std::wstring::npos)
                << Utf8::Narrow(reports.Reports()[0].message);
        }
        // A text over an intact object payload is no object.
        ASSERT_TRUE(arrived->SetRawData(payload.data(), static_cast<int32_t>(payload.size())));
        ASSERT_TRUE(arrived->SetData(std::wstring(L"文本")));
        // The text lies in a data object whose last payload was a valid object, so this fails if
        // anything about that object is still remembered.
        EXPECT_FALSE(arrived->GetDataAsNdbObject());
    }

    // The points of an object loaded from a received payload stay where they lie in the data
    // object's buffer, which they keep: they outlive the data object, and the data object's next
    // payload, whatever it is, goes to a buffer of its own while they live.
    TEST(ProtocolDataTest, LoadedPointsStayInTheReceivedBufferAndOutliveIt)
    {
        // Makes points that differ along the line and between seeds: seed 1 gives (1, 0, 0.25),
        // (2, -1, 0.25) and so on, while seed 2 starts at (2, 0, 0.5).
        const auto polyline = [](size_t count, double seed)
        {
            std::vector<Vector3d> points;
            for (size_t i = 0; i < count; ++i)
                points.emplace_back(seed + double(i), -double(i), 0.25 * seed);
            return points;
        };
        const auto shapeOf = [&](double seed)
        {
            OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
            // One, three and 32 points give children of quite different sizes, and each child must
            // find its points in the buffer.
            for (size_t points : {1, 3, 32})
            {
                OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
                node->SetGraphicsStyleId(ElementId(int64_t(points) * 1000));
                node->SetPolylinePoints(polyline(points, seed));
                shape->AddChild(std::move(node));
            }
            return shape;
        };
        const auto sentBytes = [](const NdbObject& object)
        {
            OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            // The lambda returns a vector, so a missing data object is reported with ADD_FAILURE
            // and an empty result instead of an ASSERT.
            if (!sent)
            {
                ADD_FAILURE() << "no data object";
                return std::vector<char>();
            }
            EXPECT_TRUE(sent->SetData(&object));
            return PayloadOf(*sent);
        };
        // The loaded shape belongs to the caller, so each use below decides how long the buffer is
        // kept.
        const auto loadShape = [](const ICommunicationProtocolData& data)
        { return TransferOwnershipCast<IGraphicsElementShape>(data.GetDataAsNdbObject()); };
        OwnerPtr<IGraphicsElementShape> first = shapeOf(1);
        OwnerPtr<IGraphicsElementShape> second = shapeOf(2);
        const std::vector<char> firstPayload = sentBytes(*QueryObjectAs<NdbObject>(first.get()));
        const std::vector<char> secondPayload = sentBytes(*QueryObjectAs<NdbObject>(second.get()));

        const struct
        {
            const char* name;
            std::function<bool(ICommunicationProtocolData&)> next;
            // True where the new payload holds the second shape, which is then loaded and
            // compared. The other cases check only that the first shape survives.
            bool nextIsSecond;
        } nextWrites[] = {
            {"the next payload",
             [&](ICommunicationProtocolData& d)
             { return d.SetRawData(secondPayload.data(), static_cast<int32_t>(secondPayload.size())); },
             true},
            {"the same payload again",
             [&](ICommunicationProtocolData& d)
             { return d.SetRawData(firstPayload.data(), static_cast<int32_t>(firstPayload.size())); },
             false},
            {"a text", [](ICommunicationProtocolData& d) { return d.SetData(std::wstring(L"文本")); }, false},
            {"an object",
             [&](ICommunicationProtocolData& d) { return d.SetData(QueryObjectAs<NdbObject>(second.get())); }, true},
        };
        for (const auto& w : nextWrites)
        {
            SCOPED_TRACE(w.name);
            OwnerPtr<ICommunicationProtocolData> arrived =
                ICommunicationProtocolData::Create(CommunicationIOMode::Load);
            ASSERT_TRUE(arrived);
            ASSERT_TRUE(arrived->SetRawData(firstPayload.data(), static_cast<int32_t>(firstPayload.size())));
            OwnerPtr<IGraphicsElementShape> loaded = loadShape(*arrived);
            ASSERT_TRUE(loaded);
            // The address is noted before the next write, both to place the points and to see
            // afterwards whether the buffer changed.
            const char* pBegin = arrived->GetData();
            for (size_t i = 0; i < loaded->GetChildCount(); ++i)
            {
                const char* pAt = reinterpret_cast<const char*>(loaded->GetChild(i)->GetPolylinePoints().data());
                // Points whose address falls within the payload are read where they arrived; a
                // copy would have storage elsewhere.
                EXPECT_TRUE(pAt > pBegin && pAt < pBegin + arrived->GetDataSize()) << "child " << i << " was copied";
            }
            ASSERT_TRUE(w.next(*arrived));
            // The loaded shape still holds the old buffer, so the new payload must lie at another
            // address. Writing in place would change the shape's points under it.
            EXPECT_NE(arrived->GetData(), pBegin);
            if (w.nextIsSecond)
            {
                OwnerPtr<IGraphicsElementShape> next = loadShape(*arrived);
                ASSERT_TRUE(next);
                EXPECT_TRUE(next->IsEqual(*second));
            }
            // The data object goes before the comparison, so the shape can match only if it keeps
            // the buffer alive by itself.
            arrived = nullptr;
            EXPECT_TRUE(loaded->IsEqual(*first));
        }

        // Nothing loaded keeps the buffer: the next payload is written where it lies.
        OwnerPtr<ICommunicationProtocolData> arrived = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        ASSERT_TRUE(arrived);
        ASSERT_TRUE(arrived->SetRawData(firstPayload.data(), static_cast<int32_t>(firstPayload.size())));
        // The loaded shape is a temporary that is destroyed at the end of this statement, and its
        // hold on the buffer ends with it.
        ASSERT_TRUE(loadShape(*arrived));
        const char* pBuffer = arrived->GetData();
        ASSERT_TRUE(arrived->SetRawData(secondPayload.data(), static_cast<int32_t>(secondPayload.size())));
        // The address stays the same because no loaded shape holds the buffer any more, unlike in
        // the loop above.
        EXPECT_EQ(arrived->GetData(), pBuffer);
        OwnerPtr<IGraphicsElementShape> next = loadShape(*arrived);
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->IsEqual(*second));
    }

    TEST(ProtocolDataTest, PayloadsOfAnotherTypeGiveEmptyResultsWithoutWarnings)
    {
        const RpcServerInfo info(kServerGuid, 1, L"a");
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        ASSERT_TRUE(sent);
        ASSERT_TRUE(sent->SetData(&info));
        std::vector<char> objectPayload = PayloadOf(*sent);
        ASSERT_TRUE(sent->SetData(std::wstring(L"text")));
        std::vector<char> textPayload = PayloadOf(*sent);

        ReportRecorder reports;
        // The type code decides: a text payload relabelled 2 is not an object, and object bytes
        // under any code but 2 are not loaded.
        for (char code : {'\0', '\x03', '\x7F', '\xFF'})
        {
            SCOPED_TRACE(static_cast<int>(code));
            std::vector<char> relabelled = objectPayload;
            // Only the lowest byte of the code changes and the other three stay 0, so the types
            // are 0, 3, 127 and 255.
            relabelled[0] = code;
            OwnerPtr<ICommunicationProtocolData> arrived = Received(relabelled);
            EXPECT_FALSE(arrived->GetDataAsNdbObject());
            EXPECT_EQ(arrived->GetDataAsString(), L"");
        }
        EXPECT_TRUE(reports.Reports().empty());

        // Here the label claims an object, so loading is attempted and fails on the text's bytes
        // with a warning, whereas the codes above were passed over in silence.
        textPayload[0] = '\x02';
        OwnerPtr<ICommunicationProtocolData> arrived = Received(textPayload);
        EXPECT_FALSE(arrived->GetDataAsNdbObject());
        EXPECT_EQ(arrived->GetDataAsString(), L"");
        // One warning in total: the failed load raises it, and asking for the text of a payload
        // labelled 2 adds none.
        ASSERT_EQ(reports.Warnings().size(), 1u);
        EXPECT_EQ(reports.Warnings()[0].rfind(L"DbObject反序列化失败：", 0), 0u);
    }
}
