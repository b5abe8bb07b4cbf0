// The same stored bytes on Windows (16-bit wchar_t) and Linux (32-bit wchar_t). One sample of
// every record kind, and both kinds of message payload, is stored and compared byte for byte
// with the expected files in fixtures/bytes/; the expected files, written by whichever build,
// are then loaded and must give back the same values and, stored again, the same bytes.
//
// The samples' texts hold Chinese, characters outside the Basic Multilingual Plane (a
// surrogate pair where wchar_t is 16 bits, one unit where it is 32) and lone surrogates; the
// maps hold keys whose order differs between UTF-16 and code points.
//
// When the stored format changes on purpose, rewrite the expected files from the current code
// and review the difference before committing it:
//
//     ZT_REWRITE_EXPECTED_BYTES=1 build/dev/tests/CrossPlatformBytesTests
//
// (any build: the bytes are the same on both systems; a Windows build run under Wine writes
// them too). The files are written before the tests run, which then check the new files.
//
// fixtures/bytes/v3/ keeps the same samples as the previous stream format (version 3) stored
// them; they are never rewritten. Each must still load, on both load paths, into the object
// that stores the current expected file.

#include "EditFamilySharedContent.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditSharedContent.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"
#include "RpcSharedObject.h"
#include "UserDataSharedContent.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace varo::test
{
    namespace
    {
        // A text in the forms that differ between the two widths of wchar_t: Chinese, two
        // characters above U+FFFF, a lone low surrogate in the middle and a lone high surrogate
        // at the end.
        std::wstring Tricky(const std::wstring& prefix)
        {
            return prefix + L"：族\U00020BB7\U0001F600" + std::wstring(1, static_cast<wchar_t>(0xDC00)) + L"x" +
                   std::wstring(1, static_cast<wchar_t>(0xD800));
        }

        // Keys that std::map orders differently on the two systems: U+FF01 sorts before U+1F600
        // by code point, after it by UTF-16 unit (0xD83D).
        const std::map<std::wstring, std::wstring> kMapOfTrickyKeys = {
            {L"\U0001F600 笑脸", L"表情"},
            {L"\uFF01 感叹号", Tricky(L"全角")},
            {L"A", L"ascii"},
            {L"\U00020BB7", L"吉"},
            {L"\uE000 私用区", L""},
        };

        std::string FixturePath(const std::string& name)
        {
            std::string path = __FILE__;
            path.erase(path.find_last_of("/\\") + 1);
            return path + "fixtures/bytes/" + name + ".bin";
        }
        // The sample as format version 3 stored it.
        std::string Version3Path(const std::string& name)
        {
            return FixturePath("v3/" + name);
        }

        bool Rewriting()
        {
            const char* flag = std::getenv("ZT_REWRITE_EXPECTED_BYTES");
            return flag && *flag && std::string(flag) != "0";
        }

        std::vector<char> ReadFile(const std::string& path)
        {
            std::ifstream file(path, std::ios::binary);
            EXPECT_TRUE(file.good()) << "missing expected file " << path << " (ZT_REWRITE_EXPECTED_BYTES=1 writes it)";
            return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        void WriteFile(const std::string& path, const std::vector<char>& bytes)
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            EXPECT_TRUE(file.good()) << "cannot write " << path;
        }

        // The offset of the first difference, for a readable failure. The header's checksum
        // (bytes 16 to 23) differs whenever anything after it does, so the search skips it.
        std::string FirstDifference(const std::vector<char>& actual, const std::vector<char>& expected)
        {
            size_t i = 0;
            while (i < actual.size() && i < expected.size() && (actual[i] == expected[i] || (i >= 16 && i < 24)))
                ++i;
            return "first difference at byte " + std::to_string(i) + " of " + std::to_string(actual.size()) +
                   " (expected " + std::to_string(expected.size()) + ")";
        }

        OwnerPtr<IDbObject> Load(const std::vector<char>& bytes)
        {
            bool ok = false;
            std::wstring error;
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
            EXPECT_TRUE(ok) << Utf8::Narrow(error);
            return object;
        }

        // ---- the samples -------------------------------------------------------------------

        OwnerPtr<IDbObject> ServerInfo()
        {
            const GUID guid = {0x5178971A, 0xE613, 0x4D2F, {0xA3, 0xBA, 0x07, 0x87, 0xBB, 0x82, 0x30, 0xC7}};
            return OwnerPtr<IDbObject>(new RpcServerInfo(guid, 52100, Tricky(L"项目应用")));
        }

        OwnerPtr<IDbObject> EditFamily()
        {
            OwnerPtr<EditFamilySharedContent> content(new EditFamilySharedContent());
            content->SetMainServiceGuid(L"{0BADF00D-1234-5678-9876-543210FEDCBA}");
            content->SetMainDocumentPath(L"D:\\项目\\办公楼\U0001F3E2.gap");
            content->SetEditFamilyFilePath(L"C:\\族\\门.gac");
            content->SetFamilyName(Tricky(L"单扇门"));
            return OwnerPtr<IDbObject>(std::move(content));
        }

        OwnerPtr<IDbObject> LoadFamily()
        {
            OwnerPtr<LoadFamilyToProjectSharedContent> content(new LoadFamilyToProjectSharedContent());
            content->SetMainServiceGuid(L"main-服务");
            content->SetFamilyServiceGuid(Tricky(L"族服务"));
            content->SetRequestPort(65535);
            for (const auto& entry : kMapOfTrickyKeys)
                content->AddMainDocumentPathToNameMap(entry.first, entry.second);
            return OwnerPtr<IDbObject>(std::move(content));
        }

        OwnerPtr<IDbObject> UserData()
        {
            OwnerPtr<UserDataSharedContent> content(new UserDataSharedContent());
            content->SetGlobalId(L"全局-\U0001F511");
            content->SetUserId(L"用户42");
            content->SetDeviceId(Tricky(L"设备"));
            content->SetCloudTextureLibToken(L"token-示例-not-a-secret");
            content->SetCloudTextureLibId(L"云材质库");
            content->SetCloudTextureLibProductCode(L"PC-\U00020BB7");
            return OwnerPtr<IDbObject>(std::move(content));
        }

        OwnerPtr<IDbObject> Content()
        {
            OwnerPtr<InplaceEditSharedContent> content = MakeContent();
            content->SetFamilyName(Tricky(L"单扇门"));
            return OwnerPtr<IDbObject>(std::move(content));
        }

        OwnerPtr<IDbObject> ModelViewInfo()
        {
            return OwnerPtr<IDbObject>(MakeModelView(Tricky(L"标高 1"), BuiltInViewType::FloorPlan, true));
        }

        OwnerPtr<IDbObject> CameraInfo()
        {
            return OwnerPtr<IDbObject>(MakeCamera());
        }

        OwnerPtr<IDbObject> StyleInfo()
        {
            OwnerPtr<IGraphicsStyleData> data = MakeStyleData(3);
            OwnerPtr<InplaceEditSharedGraphicsStyleInfo> info(new InplaceEditSharedGraphicsStyleInfo(data.get()));
            info->SetStyleId(ElementId(103));
            return OwnerPtr<IDbObject>(std::move(info));
        }

        OwnerPtr<IDbObject> MaterialInfo()
        {
            OwnerPtr<IGraphicsMaterialData> data = MakeMaterialData(4);
            return OwnerPtr<IDbObject>(new InplaceEditSharedGraphicsMaterialInfo(data.get()));
        }

        OwnerPtr<IDbObject> CategoryInfo()
        {
            OwnerPtr<InplaceEditSharedCategoryInfo> info(new InplaceEditSharedCategoryInfo());
            info->SetCategoryUid(Uid(7));
            info->SetStyleId(ElementId(107));
            info->SetMaterialId(ElementId::InvalidID);
            return OwnerPtr<IDbObject>(std::move(info));
        }

        OwnerPtr<IDbObject> ElementInfo()
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(Uid(2));
            info->SetGRep(MakeShape(1001, 2, 3));
            return OwnerPtr<IDbObject>(std::move(info));
        }

        OwnerPtr<IDbObject> ViewContent()
        {
            OwnerPtr<InplaceEditSharedViewContent> content = MakeViewContent(2, 2, 3, 2, 2);
            content->SetViewName(Tricky(L"标高 1 - 平面"));
            return OwnerPtr<IDbObject>(std::move(content));
        }

        OwnerPtr<IDbObject> JournalContent()
        {
            OwnerPtr<InplaceEditSharedJournalContent> content(new InplaceEditSharedJournalContent());
            content->SetJournalMessage(kMapOfTrickyKeys);
            return OwnerPtr<IDbObject>(std::move(content));
        }

        // The document objects are stored inside saved family documents, which travel too.
        OwnerPtr<IDbObject> EditModeBehavior()
        {
            auto* pBehavior = new InplaceEditModeBehavior();
            OwnerPtr<NdbObject> owner(pBehavior);
            pBehavior->AddReferenceElement(ElementId(12), 9000000001);
            pBehavior->AddReferenceElement(ElementId(13), -5);
            pBehavior->SetProjectAppPort(52101);
            return TransferOwnershipCast<IDbObject>(owner);
        }

        OwnerPtr<IDbObject> ModelViewMarker()
        {
            auto* pMarker = new InplaceEditModelViewProjectData();
            OwnerPtr<NdbObject> owner(pMarker);
            pMarker->SetIsRequestingData(true);
            return TransferOwnershipCast<IDbObject>(owner);
        }

        struct RecordSample
        {
            const char* name;
            std::function<OwnerPtr<IDbObject>()> make;
        };

        void PrintTo(const RecordSample& sample, std::ostream* os)
        {
            *os << sample.name;
        }

        const std::vector<RecordSample>& RecordSamples()
        {
            static const std::vector<RecordSample> s_samples = {
                {"RpcServerInfo", ServerInfo},
                {"EditFamilySharedContent", EditFamily},
                {"LoadFamilyToProjectSharedContent", LoadFamily},
                {"UserDataSharedContent", UserData},
                {"InplaceEditSharedContent", Content},
                {"InplaceEditSharedModelViewInfo", ModelViewInfo},
                {"InplaceEditSharedCameraInfo", CameraInfo},
                {"InplaceEditSharedGraphicsStyleInfo", StyleInfo},
                {"InplaceEditSharedGraphicsMaterialInfo", MaterialInfo},
                {"InplaceEditSharedCategoryInfo", CategoryInfo},
                {"InplaceEditSharedElementInfo", ElementInfo},
                {"InplaceEditSharedViewContent", ViewContent},
                {"InplaceEditSharedJournalContent", JournalContent},
                {"InplaceEditModeBehavior", EditModeBehavior},
                {"InplaceEditModelViewProjectData", ModelViewMarker},
            };
            return s_samples;
        }

        std::vector<char> StoredBytesOf(const IDbObject& object)
        {
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error)) << Utf8::Narrow(error);
            return bytes;
        }

        const std::wstring kPayloadText = Tricky(L"消息");

        // Both kinds of message payload as the host carries them: the type code and the text or
        // the stored record.
        std::vector<char> TextPayload()
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data)
            {
                ADD_FAILURE() << "no data object";
                return {};
            }
            EXPECT_TRUE(data->SetData(kPayloadText));
            return PayloadOf(*data);
        }

        std::vector<char> RecordPayload()
        {
            OwnerPtr<IDbObject> record = ServerInfo();
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data)
            {
                ADD_FAILURE() << "no data object";
                return {};
            }
            EXPECT_TRUE(data->SetData(dynamic_cast<const NdbObject*>(record.get())));
            return PayloadOf(*data);
        }

        // Every expected file with the bytes the current code makes for it.
        std::vector<std::pair<std::string, std::vector<char>>> CurrentBytes()
        {
            std::vector<std::pair<std::string, std::vector<char>>> files;
            for (const RecordSample& sample : RecordSamples())
                files.emplace_back(sample.name, StoredBytesOf(*sample.make()));
            files.emplace_back("PayloadText", TextPayload());
            files.emplace_back("PayloadRpcServerInfo", RecordPayload());
            return files;
        }

        // In the rewriting mode the expected files are written before any test runs, so the
        // loading tests read the new ones.
        class RewriteExpectedFiles : public ::testing::Environment
        {
        public:
            void SetUp() override
            {
                if (!Rewriting())
                    return;
                for (const auto& file : CurrentBytes())
                    WriteFile(FixturePath(file.first), file.second);
                std::printf("rewrote the expected files beside %s\n", FixturePath("RpcServerInfo").c_str());
            }
        };

        [[maybe_unused]] ::testing::Environment* const s_rewrite =
            ::testing::AddGlobalTestEnvironment(new RewriteExpectedFiles());

        void ExpectSameAsFile(const std::string& name, const std::vector<char>& bytes)
        {
            const std::vector<char> expected = ReadFile(FixturePath(name));
            EXPECT_TRUE(bytes == expected) << name << ": " << FirstDifference(bytes, expected);
        }

        std::string SampleName(const ::testing::TestParamInfo<RecordSample>& info)
        {
            return info.param.name;
        }
    } // namespace

    class CrossPlatformRecordBytesTest : public ::testing::TestWithParam<RecordSample>
    {
    };

    TEST_P(CrossPlatformRecordBytesTest, StoresTheExpectedBytes)
    {
        ReportRecorder reports;
        OwnerPtr<IDbObject> sample = GetParam().make();
        ASSERT_TRUE(sample);
        ExpectSameAsFile(GetParam().name, StoredBytesOf(*sample));
        EXPECT_TRUE(reports.Reports().empty());
    }

    // The expected file loads into an object of the sample's class that stores the same bytes
    // again: every property came back, whichever system wrote the file.
    TEST_P(CrossPlatformRecordBytesTest, LoadsTheExpectedBytesBackUnchanged)
    {
        ReportRecorder reports;
        const std::vector<char> expected = ReadFile(FixturePath(GetParam().name));
        ASSERT_FALSE(expected.empty());
        OwnerPtr<IDbObject> loaded = Load(expected);
        ASSERT_TRUE(loaded);
        OwnerPtr<IDbObject> sample = GetParam().make();
        EXPECT_TRUE(loaded->GetClassGuid() == sample->GetClassGuid());
        const std::vector<char> again = StoredBytesOf(*loaded);
        EXPECT_TRUE(again == expected) << FirstDifference(again, expected);
        EXPECT_TRUE(reports.Reports().empty());
    }

    // A version-3 stream of the sample loads, through the memory model and in one pass alike,
    // into the object that stores today's expected bytes.
    TEST_P(CrossPlatformRecordBytesTest, LoadsItsVersion3BytesIntoTheSameObject)
    {
        ReportRecorder reports;
        const std::vector<char> old = ReadFile(Version3Path(GetParam().name));
        ASSERT_GE(old.size(), 8u);
        EXPECT_EQ(old[4], 3) << "the kept stream is of format version 3";
        const std::vector<char> expected = ReadFile(FixturePath(GetParam().name));
        for (const NdbLoadPath path : {NdbLoadPath::MemoryModel, NdbLoadPath::OnePassOnly})
        {
            NdbLoadOptions options;
            options.path = path;
            bool ok = false;
            std::wstring error;
            OwnerPtr<IDbObject> loaded =
                IDbObjectArchiveUtils::LoadDbObject(old.data(), old.size(), ok, error, options);
            ASSERT_TRUE(ok && loaded) << Utf8::Narrow(error);
            const std::vector<char> again = StoredBytesOf(*loaded);
            EXPECT_TRUE(again == expected) << (path == NdbLoadPath::MemoryModel ? "memory model: " : "one pass: ")
                                           << FirstDifference(again, expected);
        }
        EXPECT_TRUE(reports.Reports().empty());
    }

    INSTANTIATE_TEST_SUITE_P(EveryRecordKind, CrossPlatformRecordBytesTest, ::testing::ValuesIn(RecordSamples()),
                             SampleName);

    // The texts come back in this system's own form: a character above U+FFFF is a surrogate
    // pair where wchar_t is 16 bits and one unit where it is 32; lone surrogates stay as they were.
    TEST(CrossPlatformBytesTest, LoadedTextsAreThisSystemsFormOfTheSameCharacters)
    {
        const std::wstring expected = Tricky(L"项目应用");
        ASSERT_EQ(expected.size(), sizeof(wchar_t) == 2 ? 13u : 11u);

        OwnerPtr<RpcServerInfo> info = LoadedAs<RpcServerInfo>(ReadFile(FixturePath("RpcServerInfo")));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetAppName(), expected);
        EXPECT_EQ(info->GetPort(), 52100);

        OwnerPtr<InplaceEditSharedJournalContent> journal =
            LoadedAs<InplaceEditSharedJournalContent>(ReadFile(FixturePath("InplaceEditSharedJournalContent")));
        ASSERT_TRUE(journal);
        EXPECT_EQ(journal->GetJournalMessage(), kMapOfTrickyKeys);

        OwnerPtr<LoadFamilyToProjectSharedContent> load =
            LoadedAs<LoadFamilyToProjectSharedContent>(ReadFile(FixturePath("LoadFamilyToProjectSharedContent")));
        ASSERT_TRUE(load);
        EXPECT_EQ(load->GetMainDocumentPathToNameMap(), kMapOfTrickyKeys);
        EXPECT_EQ(load->GetFamilyServiceGuid(), Tricky(L"族服务"));
    }

    // Message data as the host carries it: the type code and the stored record or the text.
    TEST(CrossPlatformBytesTest, MessagePayloadsAreTheSameBytesAndReadBack)
    {
        ReportRecorder reports;
        ExpectSameAsFile("PayloadText", TextPayload());
        ExpectSameAsFile("PayloadRpcServerInfo", RecordPayload());

        OwnerPtr<ICommunicationProtocolData> textArrived = Received(ReadFile(FixturePath("PayloadText")));
        EXPECT_EQ(textArrived->GetDataType(), ICommunicationProtocolData::kTextDataType);
        EXPECT_EQ(textArrived->GetDataAsString(), kPayloadText);

        OwnerPtr<ICommunicationProtocolData> objectArrived = Received(ReadFile(FixturePath("PayloadRpcServerInfo")));
        EXPECT_EQ(objectArrived->GetDataType(), ICommunicationProtocolData::kObjectDataType);
        OwnerPtr<RpcServerInfo> info = TransferOwnershipCast<RpcServerInfo>(objectArrived->GetDataAsNdbObject());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetAppName(), Tricky(L"项目应用"));

        // A record payload sent by a peer that stores format version 3 is read as well.
        OwnerPtr<ICommunicationProtocolData> oldArrived = Received(ReadFile(Version3Path("PayloadRpcServerInfo")));
        OwnerPtr<RpcServerInfo> oldInfo = TransferOwnershipCast<RpcServerInfo>(oldArrived->GetDataAsNdbObject());
        ASSERT_TRUE(oldInfo);
        EXPECT_EQ(oldInfo->GetAppName(), Tricky(L"项目应用"));
        EXPECT_EQ(oldInfo->GetPort(), 52100);
        EXPECT_TRUE(reports.Reports().empty());
    }
} // namespace varo::test
