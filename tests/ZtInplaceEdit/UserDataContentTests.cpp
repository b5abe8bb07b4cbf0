/*
 * Checks one shared record of six texts, from its class registration to its way through message
 * data. A filled record is stored behind a four-byte type code, loaded again and compared text by
 * text, both at the current version and as version 1 bytes that lack three of the texts.
 * ChangeRecorder and ReportRecorder note what happens while they exist, so where a test creates
 * them decides which setters and loads they see. The last test damages payloads on purpose and
 * then searches the collected reports for the secret part of the token.
 */
#include "ChangeRecorder.h"
#include "ICommunicationProtocol.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbUpgradeManager.h"
#include "ProtocolTestSupport.h"
#include "RecordSchemaExpectations.h"
#include "ReportRecorder.h"
#include "UserDataSharedContent.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace varo::test
{
    namespace
    {
        // The part of the token that must never show in a report.
        const std::wstring kSecret = L"7f8b998d168757c6";
        // The secret is plain ASCII, so its UTF-8 form has the same sixteen characters and can be
        // searched for in stored bytes. The last character takes three bytes in UTF-8, which puts
        // multi-byte text in the token as well. kSecret has to be defined first, since both are
        // built at start-up in the order they stand.
        const std::wstring kToken = L"tok-" + kSecret + L"-云";

        struct Texts
        {
            std::wstring globalId, userId, deviceId, token, libraryId, productCode;
        };

        // The braces fill Texts in the order of its members. All six are wide strings, so two
        // getters in the wrong order would still compile and then compare the wrong texts.
        Texts TextsOf(const UserDataSharedContent& record)
        {
            return {record.GetGlobalId(),
                    record.GetUserId(),
                    record.GetDeviceId(),
                    record.GetCloudTextureLibToken(),
                    record.GetCloudTextureLibId(),
                    record.GetCloudTextureLibProductCode()};
        }

        void ExpectTexts(const UserDataSharedContent& record, const Texts& expected)
        {
            const Texts actual = TextsOf(record);
            EXPECT_EQ(actual.globalId, expected.globalId);
            EXPECT_EQ(actual.userId, expected.userId);
            EXPECT_EQ(actual.deviceId, expected.deviceId);
            EXPECT_EQ(actual.token, expected.token);
            EXPECT_EQ(actual.libraryId, expected.libraryId);
            EXPECT_EQ(actual.productCode, expected.productCode);
        }

        // The six texts differ from one another, so a value stored under the wrong property shows
        // up in ExpectTexts. The device text holds U+1F4BB, which takes two units where wchar_t
        // has 16 bits and one where it has 32, and four bytes in UTF-8.
        UserDataSharedContent MakeRecord(const std::wstring& token)
        {
            UserDataSharedContent record;
            record.SetGlobalId(L"global-1");
            record.SetUserId(L"用户-42");
            record.SetDeviceId(L"device-\U0001F4BB");
            record.SetCloudTextureLibToken(token);
            record.SetCloudTextureLibId(L"library-9");
            record.SetCloudTextureLibProductCode(L"PC-2024");
            return record;
        }

        // Puts bytes made by the store utilities behind a type code, so they can be loaded as
        // message data. If no data object can be made, it records a failure and returns an empty
        // payload.
        std::vector<char> PayloadWith(const std::vector<char>& storedBytes)
        {
            // The type code of a real object payload, then the stored bytes.
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data)
            {
                ADD_FAILURE() << "no data object";
                return {};
            }
            const UserDataSharedContent sample = MakeRecord(L"t");
            EXPECT_TRUE(data->SetData(&sample));
            std::vector<char> payload = PayloadOf(*data);
            payload.resize(4);
            payload.insert(payload.end(), storedBytes.begin(), storedBytes.end());
            return payload;
        }

        // Looks at the message, the file and the function of each report. The last two are narrow
        // strings, so the secret is converted first.
        void ExpectNoReportMentionsTheSecret(const ReportRecorder& reports)
        {
            for (const Report& report : reports.Reports())
            {
                EXPECT_EQ(report.message.find(kSecret), std::wstring::npos) << Utf8::Narrow(report.message);
                EXPECT_EQ(report.file.find(Utf8::Narrow(kSecret)), std::string::npos);
                EXPECT_EQ(report.function.find(Utf8::Narrow(kSecret)), std::string::npos);
            }
        }
    }

    TEST(UserDataContentTest, RegisteredAtVersionTwoWithItsPropertyTable)
    {
        const uint32_t text = sizeof(std::wstring);
        std::vector<ExpectedProperty> properties;
        for (const wchar_t* name : {L"GlobalId", L"UserId", L"DeviceId", L"CloudTextureLibToken", L"CloudTextureLibId",
                                    L"CloudTextureLibProductCode"})
            properties.push_back({name, L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text});
        ExpectRecordSchema(UserDataSharedContent::GetStaticClassSchema(),
                           ClassId(L"1EA29080 - FC5D - 4F89 - 9113 - AF7B13C8505E"), L"UserDataSharedContent", 2,
                           properties);
        EXPECT_STREQ(UserDataSharedContent::ClassType(), "varo::UserDataSharedContent");
    }

    TEST(UserDataContentTest, VersionTwoAddsTheThreeCloudTextureLibraryTexts)
    {
        const std::vector<const NdbClassSchemaChange*> changes =
            NdbUpgradeManager::GetInstance()->GetClassSchemaChanges(UserDataSharedContent::GetClassId());
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]->GetVersion(), 2u);
        const auto& steps = changes[0]->GetSteps();
        const wchar_t* expected[] = {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"};
        // Has to stop the test on a mismatch, as the loop below indexes expected with the step
        // number.
        ASSERT_EQ(steps.size(), std::size(expected));
        for (size_t i = 0; i < steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_TRUE(steps[i].propertyChange);
            // No step carries code of its own: a text added to an old record just starts empty, as
            // the version 1 test below shows.
            EXPECT_FALSE(steps[i].upgrader);
            // The cast relies on QueryObject having been asked for this very class name, and the
            // null check below has to come before the first use.
            const auto* add = static_cast<const NdbAddPropertyChange*>(
                steps[i].propertyChange->QueryObject(NdbAddPropertyChange::ClassType()));
            ASSERT_NE(add, nullptr);
            EXPECT_EQ(add->GetKind(), NdbPropertyChangeKind::Add);
            EXPECT_EQ(add->GetPropertyName(), expected[i]);
            EXPECT_TRUE(add->GetValueClassId().IsEmpty());
            EXPECT_EQ(add->GetClassId(), UserDataSharedContent::GetClassId());
            EXPECT_EQ(add->GetSchemaType(), NdbPropertySchemaType::WString);
            EXPECT_EQ(add->GetSize(), sizeof(std::wstring));
            EXPECT_EQ(add->GetIntOrFloatType(), 0);
            EXPECT_EQ(add->GetIntBaseType(), 0);
        }
    }

    TEST(UserDataContentTest, NewRecordIsEmptyAndEverySetterAnnouncesOneWrite)
    {
        // Created before the object, so that a notice sent during construction would be recorded
        // too.
        ChangeRecorder changes;
        OwnerPtr<NdbObject> object =
            NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(UserDataSharedContent::GetClassId());
        auto* created = dynamic_cast<UserDataSharedContent*>(object.get());
        ASSERT_NE(created, nullptr);
        ExpectTexts(*created, Texts{});
        EXPECT_TRUE(changes.Entries().empty());

        UserDataSharedContent record;
        EXPECT_TRUE(record.SetGlobalId(L"g"));
        EXPECT_TRUE(record.SetUserId(L"u"));
        EXPECT_TRUE(record.SetDeviceId(L"d"));
        EXPECT_TRUE(record.SetCloudTextureLibToken(L"t"));
        EXPECT_TRUE(record.SetCloudTextureLibId(L"i"));
        EXPECT_TRUE(record.SetCloudTextureLibProductCode(L"p"));
        EXPECT_EQ(changes.Notices(&record), ChangeRecorder::Writes(6));
        ExpectTexts(record, {L"g", L"u", L"d", L"t", L"i", L"p"});
    }

    TEST(UserDataContentTest, CopiesAndMovesAreMemberwiseWithoutNotices)
    {
        // The record is filled before the recorder exists, since its setters announce writes of
        // their own and would spoil the check for no entries.
        const UserDataSharedContent record = MakeRecord(kToken);
        ChangeRecorder changes;
        // The value passes from record to copy, moved and assigned, through the copy constructor,
        // the move constructor and the move assignment; the copy assignment between them must stay
        // silent as well.
        UserDataSharedContent copy(record);
        UserDataSharedContent moved(std::move(copy));
        UserDataSharedContent assigned;
        assigned = record;
        assigned = std::move(moved);
        EXPECT_TRUE(changes.Entries().empty());
        ExpectTexts(assigned, TextsOf(record));
    }

    TEST(UserDataContentTest, RecordTravelsThroughMessageData)
    {
        const UserDataSharedContent record = MakeRecord(kToken);
        OwnerPtr<UserDataSharedContent> back = Travel<UserDataSharedContent>(record);
        ASSERT_TRUE(back);
        ExpectTexts(*back, TextsOf(record));
    }

    TEST(UserDataContentTest, RecordStoredAtVersionOneLoadsWithEmptyCloudTextureLibraryTexts)
    {
        // Stored as a build before version 2 stored it: at version 1, without the three texts.
        const UserDataSharedContent record = MakeRecord(kToken);
        NdbStoreOptions options;
        // The empty class id keeps the record's own id, the 1 replaces its version, and the listed
        // properties are left out of the stream.
        options.classOverrides.push_back(
            {UserDataSharedContent::GetClassId(), ClassId(), 1,
             {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"}});
        std::vector<char> stored;
        std::wstring error;
        ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&record, stored, error, options)) << Utf8::Narrow(error);

        // Created after the storing, so it holds just what the load reports. An old version is a
        // normal input and must load without a report.
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolData> arrived = Received(PayloadWith(stored));
        OwnerPtr<NdbObject> object = arrived->GetDataAsNdbObject();
        auto* loaded = dynamic_cast<UserDataSharedContent*>(object.get());
        ASSERT_NE(loaded, nullptr);
        ExpectTexts(*loaded, {L"global-1", L"用户-42", L"device-\U0001F4BB", L"", L"", L""});
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(UserDataContentTest, TokenNeverAppearsInReportsOrDebugTexts)
    {
        const UserDataSharedContent record = MakeRecord(kToken);
        ReportRecorder reports;

        OwnerPtr<ICommunicationProtocol> message = ICommunicationProtocol::Create();
        message->SetProtocolHeader(ICommunicationProtocolHeader::Create());
        message->SetProtocolData(ICommunicationProtocolData::Create(CommunicationIOMode::Store));
        ASSERT_TRUE(message->GetProtocolData());
        ICommunicationProtocolData& sent = *message->GetProtocolData();
        ASSERT_TRUE(sent.SetData(&record));
        EXPECT_EQ(message->GetDebugString().find(kSecret), std::wstring::npos);
        const std::vector<char> payload = PayloadOf(sent);

        // Payloads cut short anywhere, the token's own bytes among them.
        OwnerPtr<ICommunicationProtocolData> arrived = Received(payload);
        // Cuts run from 0 bytes to one less than the full length, so the complete payload is not
        // among them.
        for (size_t cut = 0; cut < payload.size(); ++cut)
        {
            arrived->SetRawData(payload.data(), static_cast<int32_t>(cut));
            EXPECT_FALSE(arrived->GetDataAsNdbObject());
        }

        // The token's bytes made invalid UTF-8 in an otherwise well-formed stream.
        const std::string secretBytes = Utf8::Narrow(kSecret);
        std::vector<char> stored(payload.begin() + 4, payload.end());
        const auto at = std::search(stored.begin(), stored.end(), secretBytes.begin(), secretBytes.end());
        ASSERT_NE(at, stored.end());
        *(at + 3) = '\xFF';
        // The byte 0xFF cannot occur in UTF-8. The changed stream is sealed again so that its own
        // check passes and the load gets as far as the text.
        ASSERT_TRUE(IDbObjectArchiveUtils::SealStoredBytes(stored.data(), stored.size()));
        arrived = Received(PayloadWith(stored));
        EXPECT_FALSE(arrived->GetDataAsNdbObject());

        // A token that cannot be stored at all (only a 32-bit wchar_t holds such a value).
        if (sizeof(wchar_t) == 4)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            ASSERT_TRUE(data);
            const UserDataSharedContent unstorable =
                MakeRecord(kToken + std::wstring(1, BeyondUnicode()));
            EXPECT_FALSE(data->SetData(&unstorable));
        }

        // Without at least one warning the search below would have nothing to look through and
        // would pass for no reason.
        EXPECT_FALSE(reports.Warnings().empty());
        ExpectNoReportMentionsTheSecret(reports);
    }
}
