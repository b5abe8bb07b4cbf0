// The payload inspector: stored samples of every record kind, an old style info and texts shown
// as JSON; the cloud texture library token never shown; bad input refused with exit code 2 and
// the byte offset, whatever the damage; the command line's options and usage errors.

#include "EditFamilySharedContent.h"
#include "ICommunicationProtocolData.h"
#include "IDocument.h"
#include "IGenericElement.h"
#include "IIOStream.h"
#include "IModelView.h"
#include "InplaceEditPayloadFixtures.h"
#include "Made.h"
#include "NdbDecodedStream.h"
#include "PayloadInspector.h"
#include "StreamBuilder.h"
#include "StyleInfoHistory.h"
#include "UserDataSharedContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace varo::test
{
    namespace
    {
        using inspect::InspectOptions;
        using inspect::InspectResult;
        using inspect::InspectStatus;
        using inspect::Json;
        using Bytes = std::vector<char>;

        // The same text in two widths: the wide one goes into records, the narrow one is searched
        // for in what the inspector writes. Both have to change together, or the searches would
        // look for a text that no record holds.
        const wchar_t kToken[] = L"tok-7f3a9c-SECRET";
        const char kTokenUtf8[] = "tok-7f3a9c-SECRET";

        // Stores the record the way a message carries it and copies the bytes out, since the data
        // object is gone on return. Without a data object it records a failure and returns no
        // bytes, and the test goes on.
        Bytes PayloadOf(const NdbObject& record)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data)
            {
                ADD_FAILURE() << "no data object";
                return Bytes();
            }
            EXPECT_TRUE(data->SetData(&record));
            return Bytes(data->GetData(), data->GetData() + data->GetDataSize());
        }

        // Like PayloadOf, but the wide string makes SetData write a text, which the samples expect
        // under type code 1 where an object has 2.
        Bytes TextPayload(const std::wstring& text)
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
            if (!data)
            {
                ADD_FAILURE() << "no data object";
                return Bytes();
            }
            EXPECT_TRUE(data->SetData(text));
            return Bytes(data->GetData(), data->GetData() + data->GetDataSize());
        }

        // Message data of stored bytes, with the type code the platform's stream writes.
        Bytes AsMessageData(const Bytes& stored)
        {
            // The device writes straight into these four bytes. The stored bytes are appended
            // after the write, because growing the vector can move its memory away from the
            // address the device was given.
            Bytes payload(4);
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(payload.data(), payload.size());
            EXPECT_TRUE(
                IIOStream::CreateIOStream(device.get())->WriteInt32(ICommunicationProtocolData::kObjectDataType));
            payload.insert(payload.end(), stored.begin(), stored.end());
            return payload;
        }

        // Gives the bare stored stream, without a type code. The options let a test change the
        // class id, the version or the set of properties that the bytes claim.
        Bytes StoredWith(const IDbObject& object, const NdbStoreOptions& options)
        {
            Bytes bytes;
            std::wstring error;
            EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error, options)) << Narrow(error);
            return bytes;
        }

        // A saved family document: a model view and a generic element whose shape has one node
        // of a polyline of four points; in the format version given (1: a record per object).
        Bytes SavedDocument(uint32_t version = DocumentFileOptions().formatVersion)
        {
            // The view is made before the element, and the document tests rely on that order when
            // they read records or batch objects by index.
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L"门族"));
            IModelView* pView = IModelView::Create(document.get(), L"标高 1", BuiltInViewType::FloorPlan);
            IGenericElement* pElement = Made(IGenericElement::Create(
                document.get(), OwnerPtr<IExternalObject>(), GUID{}, ElementCreationOptions::Normal, GUID{}, true));
            if (!pView || !pElement)
            {
                ADD_FAILURE() << "the document cannot be made";
                return Bytes();
            }
            OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            // The samples expect the box of these points: x from 0 to 2, y from 0 to 3 and z from
            // 0 to 1.
            node->SetPolylinePoints({Vector3d(0, 0, 0), Vector3d(2, 0, 0), Vector3d(2, 3, 0), Vector3d(0, 3, 1)});
            shape->AddChild(std::move(node));
            pElement->GetElementShapeComponentFw()->SetShape(std::move(shape));
            DocumentFileOptions options;
            options.formatVersion = version;
            Bytes bytes;
            std::wstring error;
            EXPECT_TRUE(document->SaveToBytes(bytes, error, options)) << Narrow(error);
            return bytes;
        }

        // Builds equal values on each call, so a check can call it again for the expected id. Port
        // 52100 and the name are also written out in the checks.
        RpcServerInfo MakeServer()
        {
            return RpcServerInfo(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, 52100, L"族编辑器");
        }

        // Fills the six texts with different values, so a value that lands under the wrong
        // property is noticed.
        UserDataSharedContent MakeUser()
        {
            UserDataSharedContent user;
            user.SetGlobalId(L"global");
            user.SetUserId(L"用户");
            user.SetDeviceId(L"device");
            user.SetCloudTextureLibToken(kToken);
            user.SetCloudTextureLibId(L"library");
            user.SetCloudTextureLibProductCode(L"code");
            return user;
        }

        // The user data as a build before schema version 2 stored it.
        Bytes UserVersion1()
        {
            NdbStoreOptions options;
            // The listed properties are left out of the bytes and the version is given as 1; the
            // empty id in second place leaves the class id as it was.
            options.classOverrides.push_back(
                {UserDataSharedContent::GetClassId(),
                 ClassId(),
                 1,
                 {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"}});
            return StoredWith(MakeUser(), options);
        }

        // A record stored under a class id no build registers.
        const ClassId& ForeignClassId()
        {
            // Built once and kept for the program, so the reference returned stays valid for the
            // callers.
            static const ClassId s_id(L"0BADC0DE - 1111 - 4222 - 8333 - 444455556666");
            return s_id;
        }

        // Writes another class id in place of the record's own but leaves its properties in. The
        // stream's own dictionary still names them, which is what lets the inspector show a class
        // it has no schema for.
        Bytes Foreign(const IDbObject& object, const ClassId& classId)
        {
            NdbStoreOptions options;
            options.classOverrides.push_back({classId, ForeignClassId(), 0, {}});
            return StoredWith(object, options);
        }

        std::string GuidOf(const GUID& guid)
        {
            return Narrow(GuidUtils::ToString(guid));
        }

        Json PointOf(const Vector3d& p)
        {
            return Json::array({p.GetX(), p.GetY(), p.GetZ()});
        }

        // With the default options the checksum is verified, points are summarised and nothing is
        // upgraded; tests change just the option they are about.
        InspectResult InspectBytes(const Bytes& bytes, const InspectOptions& options = InspectOptions())
        {
            return inspect::Inspect(bytes.data(), bytes.size(), options);
        }

        InspectOptions Upgraded()
        {
            InspectOptions options;
            options.upgraded = true;
            return options;
        }

        // One expectation about the JSON output. For Absent the expected value is not looked at.
        struct Check
        {
            enum class Is
            {
                Equal,
                Absent,
            };
            std::string pointer;
            Json expected;
            // Has a default so that a plain pair of pointer and value means equal.
            Is is = Is::Equal;
        };

        // An absent field is not the same as a null one: the second view's WorkPlane is expected
        // to be present with the value null.
        Check Absent(const std::string& pointer)
        {
            return Check{pointer, Json(), Check::Is::Absent};
        }

        // make is a function so that the bytes are built inside the test that uses them. Samples
        // itself runs earlier, when the test framework collects the parameters.
        struct Sample
        {
            const char* name;
            std::function<Bytes()> make;
            InspectOptions options;
            std::vector<Check> checks;
        };

        const std::string kViewShape = "/object/properties/SharedElementInfos/0/properties/GRep/properties";
        // Built from kViewShape, which has to stand above it in the file to be ready first.
        const std::string kFirstNode = kViewShape + "/Children/0/properties";
        const std::string kUser = "/object/properties";

        // A sample passes when each pointer it lists has the value given or is absent as stated;
        // fields it does not list are not checked.
        std::vector<Sample> Samples()
        {
            // The first node of the first element of MakeViewContent: element 1000, node 0.
            const std::vector<Vector3d> firstPolyline = Polyline(5, 10000.0);
            // Each corner takes the smallest or largest value per axis on its own, so a corner
            // need not be a point of the line.
            const Vector3d low(10000, 4996, 3.25);
            const Vector3d high(10004, 5000, 3.25);
            return {
                {"server info",
                 [] { return PayloadOf(MakeServer()); },
                 {},
                 {{"/input", "message data"},
                  {"/typeCode", 2},
                  {"/object/classId", Narrow(RpcServerInfo::GetClassId().AsWString())},
                  {"/object/className", "RpcServerInfo"},
                  {"/object/storedVersion", 1},
                  {"/object/properties/ServerGuid", GuidOf(MakeServer().GetServerGuid())},
                  {"/object/properties/Port", 52100},
                  {"/object/properties/AppName", "族编辑器"},
                  {"/classes/0/className", "RpcServerInfo"},
                  {"/classes/0/registered", true},
                  {"/warnings", Json::array()}}},
                {"edit family",
                 []
                 {
                     // MainServiceGuid is left unset, so its check shows that an empty text is
                     // written out and not dropped.
                     EditFamilySharedContent edit;
                     edit.SetMainDocumentPath(L"D:/项目/办公楼.rvt");
                     edit.SetFamilyName(L"门");
                     return PayloadOf(edit);
                 },
                 {},
                 {{"/object/className", "EditFamilySharedContent"},
                  {"/object/properties/MainDocumentPath", "D:/项目/办公楼.rvt"},
                  {"/object/properties/FamilyName", "门"},
                  {"/object/properties/MainServiceGuid", ""}}},
                {"load family, a map",
                 []
                 {
                     // The entries are added with b.rvt first and expected with a.rvt first: a map
                     // is shown ordered by its keys, as an array of key and value pairs.
                     LoadFamilyToProjectSharedContent load;
                     load.SetRequestPort(52101);
                     load.AddMainDocumentPathToNameMap(L"D:/b.rvt", L"项目 B");
                     load.AddMainDocumentPathToNameMap(L"D:/a.rvt", L"A");
                     return PayloadOf(load);
                 },
                 {},
                 {{"/object/className", "LoadFamilyToProjectSharedContent"},
                  {"/object/properties/RequestPort", 52101},
                  {"/object/properties/MainDocumentPathToNameMap",
                   Json::array(
                       {Json{{"key", "D:/a.rvt"}, {"value", "A"}}, Json{{"key", "D:/b.rvt"}, {"value", "项目 B"}}})}}},
                {"user data",
                 [] { return PayloadOf(MakeUser()); },
                 {},
                 {{"/object/storedVersion", 2},
                  {kUser + "/UserId", "用户"},
                  {kUser + "/CloudTextureLibToken", inspect::kRedacted},
                  {kUser + "/CloudTextureLibId", "library"}}},
                {"user data stored at version 1",
                 [] { return AsMessageData(UserVersion1()); },
                 {},
                 {{"/object/storedVersion", 1},
                  {"/classes/0/version", 1},
                  {"/classes/0/currentVersion", 2},
                  {kUser + "/DeviceId", "device"},
                  Absent(kUser + "/CloudTextureLibToken"),
                  Absent(kUser + "/CloudTextureLibId"),
                  Absent("/object/version")}},
                {"user data stored at version 1, upgraded",
                 [] { return AsMessageData(UserVersion1()); },
                 Upgraded(),
                 {{"/upgraded", true},
                  {"/object/storedVersion", 1},
                  {"/object/version", 2},
                  {kUser + "/DeviceId", "device"},
                  {kUser + "/CloudTextureLibToken", inspect::kRedacted},
                  {kUser + "/CloudTextureLibId", ""}}},
                {"in-place edit content",
                 [] { return PayloadOf(*MakeContent()); },
                 {},
                 {{"/object/className", "InplaceEditSharedContent"},
                  {"/object/properties/ViewInfos/0/className", "InplaceEditSharedModelViewInfo"},
                  {"/object/properties/ViewInfos/0/properties/ViewName", "标高 1"},
                  {"/object/properties/ViewInfos/0/properties/BuiltInViewType",
                   static_cast<int>(BuiltInViewType::FloorPlan)},
                  {"/object/properties/ViewInfos/0/properties/WorkPlane/properties/Origin",
                   Json::array({0.0, 0.0, 3.5})},
                  {"/object/properties/ViewInfos/1/properties/WorkPlane", nullptr},
                  {"/object/properties/CategoryInfos/2/className", "InplaceEditSharedCategoryInfo"},
                  {"/object/properties/CategoryInfos/2/properties/StyleId", 102},
                  {"/object/properties/CategoryInfos/2/properties/CategoryUid/properties/Guid",
                   GuidOf(Uid(3).GetGuid())},
                  {"/object/properties/InsertionPoint", Json::array({1500.0, -250.5, 0.0})},
                  {"/object/properties/EditingElementId", 4711},
                  {"/object/properties/ProjectAppPort", 65535}}},
                {"view content, geometry summarised",
                 [] { return PayloadOf(*MakeViewContent(2, 2, 5, 2, 2)); },
                 {},
                 {{"/object/className", "InplaceEditSharedViewContent"},
                  {"/object/properties/ViewName", "标高 1 - 平面"},
                  {kViewShape + "/ElementId", 1000},
                  {kViewShape + "/PolylinePoints", Json{{"pointCount", 0}}},
                  {kFirstNode + "/GraphicsStyleId", 100},
                  {kFirstNode + "/PolylinePoints/pointCount", 5},
                  {kFirstNode + "/PolylinePoints/bounds/min", PointOf(low)},
                  {kFirstNode + "/PolylinePoints/bounds/max", PointOf(high)},
                  Absent(kFirstNode + "/PolylinePoints/points"),
                  {"/object/properties/CameraInfo/properties/FieldOfView", 0.75},
                  {"/object/properties/CameraInfo/properties/Position", Json::array({10.0, 20.0, 30.0})},
                  {"/object/properties/StyleInfo/1/properties/StyleId", 101},
                  {"/object/properties/StyleInfo/1/properties/Color", "#01010203"},
                  {"/object/properties/StyleInfo/1/properties/HiddenLineTypeName", "HIDDEN2"},
                  {"/object/properties/MaterialInfo/0/properties/DiffuseTextureFilePath", "D:\\材质\\0.png"},
                  {"/object/properties/MaterialInfo/1/properties/DiffuseTexureScale", Json::array({3.0, 4.0})},
                  {"/object/properties/MaterialInfo/1/properties/IsDiffuseTextureEnabled", true}}},
                {"view content, every point",
                 [] { return PayloadOf(*MakeViewContent(1, 1, 5, 0, 0)); },
                 []
                 {
                     // The lambda is called on the spot to give an options value with one member
                     // changed. With full set, the points are listed from 0 to 4 and point 5 must
                     // be absent, which fixes the number at five.
                     InspectOptions options;
                     options.full = true;
                     return options;
                 }(),
                 {{kFirstNode + "/PolylinePoints/pointCount", 5},
                  {kFirstNode + "/PolylinePoints/points/0", PointOf(firstPolyline[0])},
                  {kFirstNode + "/PolylinePoints/points/4", PointOf(firstPolyline[4])},
                  Absent(kFirstNode + "/PolylinePoints/points/5")}},
                {"journal",
                 []
                 {
                     // A single entry still appears as an array of key and value pairs, like the
                     // larger map above.
                     InplaceEditSharedJournalContent journal;
                     journal.SetJournalMessage({{L"a", L"一"}});
                     return PayloadOf(journal);
                 },
                 {},
                 {{"/object/className", "InplaceEditSharedJournalContent"},
                  {"/object/properties/JournalMessage", Json::array({Json{{"key", "a"}, {"value", "一"}}})}}},
                {"style info stored at version 1, a bare stream",
                 [] {
                     // The first of the three flags is set and is expected as
                     // IsProjectionLineColorSmart. Without the upgrade the property keeps its
                     // stored name, and the names that the upgraded form has are absent.
                     return StoreOldStyleInfo<StyleInfoVersion1>(SmartFlags{true, false, false});
                 },
                 {},
                 {{"/input", "stored stream"},
                  Absent("/typeCode"),
                  {"/object/classId", Narrow(InplaceEditSharedGraphicsStyleInfo::GetClassId().AsWString())},
                  // The name the older build's dictionary gave it.
                  {"/object/className", "StyleInfoVersion1"},
                  {"/classes/0/currentVersion", 4},
                  {"/object/storedVersion", 1},
                  {"/object/properties/ProjectionLineTypeName", "DOT"},
                  {"/object/properties/IsProjectionLineColorSmart", true},
                  Absent("/object/properties/HiddenLineTypeName"),
                  Absent("/object/properties/ProjectionLineColorSmart")}},
                {"style info stored at version 1, upgraded",
                 [] {
                     // The same bytes as in the sample before, now upgraded from version 1 to 4.
                     // The flag turns into the mode Smart under a new name, the old name
                     // disappears, and the missing hidden line type is filled in with DASHED.
                     return StoreOldStyleInfo<StyleInfoVersion1>(SmartFlags{true, false, false});
                 },
                 Upgraded(),
                 {{"/object/storedVersion", 1},
                  {"/object/version", 4},
                  {"/object/properties/ProjectionLineTypeName", "DOT"},
                  {"/object/properties/ProjectionLineColorSmart", static_cast<int>(SmartColorMode::Smart)},
                  {"/object/properties/HiddenLineTypeName", "DASHED"},
                  Absent("/object/properties/IsProjectionLineColorSmart")}},
                {"a class this code does not know",
                 [] { return AsMessageData(Foreign(MakeServer(), RpcServerInfo::GetClassId())); },
                 {},
                 {{"/object/classId", Narrow(ForeignClassId().AsWString())},
                  {"/object/className", "RpcServerInfo"},
                  {"/classes/0/registered", false},
                  Absent("/classes/0/currentVersion"),
                  {"/object/properties/ServerGuid", GuidOf(MakeServer().GetServerGuid())},
                  {"/object/properties/Port", 52100},
                  {"/object/properties/AppName", "族编辑器"}}},
                {"saved family document",
                 [] { return SavedDocument(1); },
                 {},
                 {{"/input", "saved document"},
                  Absent("/typeCode"),
                  {"/records/0/record", "document name"},
                  {"/records/0/key", "门族"},
                  {"/records/1/record", "element"},
                  {"/records/1/object/className", "ModelViewRecord"},
                  {"/records/1/object/properties/Name", "标高 1"},
                  {"/records/1/object/properties/ViewType", static_cast<int>(BuiltInViewType::FloorPlan)},
                  {"/records/2/object/className", "GenericElementRecord"},
                  {"/records/2/object/properties/Shape/properties/Children/0/properties/PolylinePoints",
                   Json{
                       {"pointCount", 4},
                       {"bounds", Json{{"min", Json::array({0.0, 0.0, 0.0})}, {"max", Json::array({2.0, 3.0, 1.0})}}}}},
                  Absent("/records/3")}},
                {"saved family document in batches",
                 [] { return SavedDocument(2); },
                 {},
                 {{"/input", "saved document"},
                  {"/records/0/record", "document name"},
                  {"/records/1/record", "element records"},
                  {"/records/1/object/className", "DocumentObjectBatch"},
                  {"/records/1/object/properties/Owners", Json::array()}, // the records carry their ids
                  {"/records/1/object/properties/Objects/0/className", "ModelViewRecord"},
                  {"/records/1/object/properties/Objects/0/properties/Name", "标高 1"},
                  {"/records/1/object/properties/Objects/1/className", "GenericElementRecord"},
                  {"/records/1/object/properties/Objects/1/properties/Shape/properties/Children/0/properties/"
                   "PolylinePoints/pointCount",
                   4},
                  Absent("/records/2")}},
                {"text",
                 [] { return TextPayload(L"族编辑器 text \U0001F600"); },
                 {},
                 {{"/typeCode", 1}, {"/text", "族编辑器 text \xF0\x9F\x98\x80"}, Absent("/object")}},
                {"empty text", [] { return TextPayload(L""); }, {}, {{"/typeCode", 1}, {"/text", ""}}},
                {"text with bytes after it",
                 []
                 {
                     // The text ends before x, y and z, so they are counted as 3 bytes after it
                     // and the input is still accepted.
                     Bytes bytes = TextPayload(L"ab");
                     bytes.insert(bytes.end(), {'x', 'y', 'z'});
                     return bytes;
                 },
                 {},
                 {{"/text", "ab"}, {"/bytesAfterText", 3}}},
            };
        }

        // The test framework calls this to print a parameter. Without it a failing test would show
        // the raw bytes of the struct.
        void PrintTo(const Sample& sample, std::ostream* os)
        {
            *os << sample.name;
        }

        class StoredSamples : public ::testing::TestWithParam<Sample>
        {
        };

        TEST_P(StoredSamples, ShowTheirFields)
        {
            const Sample& sample = GetParam();
            const Bytes bytes = sample.make();
            const InspectResult result = InspectBytes(bytes, sample.options);
            ASSERT_EQ(result.status, InspectStatus::Ok) << result.error;
            // An input can be shown and still have raised an assertion on the way, so this is
            // checked apart from the status.
            EXPECT_EQ(result.assertionCount, 0u);
            EXPECT_EQ(result.json.at("byteCount"), bytes.size());
            for (const Check& check : sample.checks)
            {
                const Json::json_pointer pointer(check.pointer);
                if (check.is == Check::Is::Absent)
                {
                    // The message calls at, which throws for a missing pointer, but it is
                    // evaluated just when the expectation fails, and then the pointer exists.
                    EXPECT_FALSE(result.json.contains(pointer))
                        << check.pointer << " is " << result.json.at(pointer).dump();
                    continue;
                }
                // Ends the test for a missing pointer, because at in the next expectation would
                // throw.
                ASSERT_TRUE(result.json.contains(pointer)) << check.pointer << " is missing";
                EXPECT_EQ(result.json.at(pointer), check.expected) << check.pointer;
            }
        }

        // A stream of format version 3 shows the same objects as today's version-4 bytes of the
        // same record; only its format version and byte count differ.
        TEST(InspectorFormatVersions, Version3And4ShowTheSameObjects)
        {
            // The fixtures are found from the path of this source file:
            // tests/inspect/InspectorTests.cpp gives tests/inspect/ and then the neighbouring
            // folder. Either slash counts as a separator. With no separator at all, npos plus one
            // is 0 and the folder part is empty.
            std::string folder = __FILE__;
            folder.erase(folder.find_last_of("/\\") + 1);
            folder += "../ZtInplaceEdit/fixtures/bytes/";
            for (const char* name : {"InplaceEditSharedViewContent", "InplaceEditSharedElementInfo", "RpcServerInfo"})
            {
                SCOPED_TRACE(name);
                Json shown[2];
                // Round 0 reads the version 3 file from the v3 folder, round 1 the version 4 file
                // of the same name.
                for (int v = 0; v < 2; ++v)
                {
                    std::ifstream file(folder + (v == 0 ? "v3/" : "") + name + ".bin", std::ios::binary);
                    ASSERT_TRUE(file.good());
                    // The extra parentheses keep this from being read as a function declaration.
                    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                    const InspectResult result = InspectBytes(bytes);
                    ASSERT_EQ(result.status, InspectStatus::Ok) << result.error;
                    EXPECT_EQ(result.json.at("formatVersion"), v == 0 ? 3 : 4);
                    shown[v] = result.json;
                }
                EXPECT_EQ(shown[0].at("object"), shown[1].at("object"));
                EXPECT_EQ(shown[0].at("classes"), shown[1].at("classes"));
            }
        }

        INSTANTIATE_TEST_SUITE_P(Inspector, StoredSamples, ::testing::ValuesIn(Samples()),
                                 [](const ::testing::TestParamInfo<Sample>& info)
                                 {
                                     // Test names may hold letters, digits and underscores, so
                                     // other characters become underscores: "load family, a map"
                                     // turns into load_family__a_map. Names must stay distinct
                                     // after that, or the framework refuses them.
                                     std::string name;
                                     // isalnum needs a value in the range of unsigned char, which
                                     // a plain char may not be for bytes above 127.
                                     for (const char c : std::string(info.param.name))
                                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                                     return name;
                                 });

        TEST(Inspector, NewerVersionIsShownWithAWarning)
        {
            NdbStoreOptions options;
            // Makes the stream claim version 9 of a class that is stored at version 1 elsewhere in
            // these tests.
            options.classOverrides.push_back({RpcServerInfo::GetClassId(), ClassId(), 9, {}});
            const InspectResult result = InspectBytes(StoredWith(MakeServer(), options), Upgraded());
            ASSERT_EQ(result.status, InspectStatus::Ok) << result.error;
            EXPECT_EQ(result.json.at("object").at("storedVersion"), 9);
            // The upgrade has no step that leads back from a newer version, so the object keeps 9
            // and its properties are still shown.
            EXPECT_EQ(result.json.at("object").at("version"), 9);
            EXPECT_EQ(result.json.at("object").at("properties").at("Port"), 52100);
            ASSERT_EQ(result.json.at("warnings").size(), 1u);
            // The warning has to name the version found, but its wording is left open.
            EXPECT_NE(result.json.at("warnings").at(0).get<std::string>().find("9"), std::string::npos);
        }

        // What was parsed lives on its own copy of the bytes: the caller's buffer may go.
        TEST(Inspector, ParsedStreamKeepsItsOwnBytes)
        {
            NdbDecodedStream stream;
            {
                Bytes bytes = StoredWith(MakeServer(), NdbStoreOptions());
                ASSERT_TRUE(stream.Parse(bytes.data(), bytes.size(), NdbDecodeOptions()));
                // The bytes are overwritten before they are freed, so that old text left in freed
                // memory cannot make the test pass.
                std::fill(bytes.begin(), bytes.end(), '\0');
            }
            const auto* pApp = QueryObjectAs<NdbObjectMemoryModelLeafNode>(stream.GetRoot()->FindChild(L"AppName"));
            ASSERT_NE(pApp, nullptr);
            // The leaf gives the stored UTF-8 bytes with a length of their own, so the string is
            // built from both and not up to a terminator.
            EXPECT_EQ(std::string(pApp->GetData(), static_cast<size_t>(pApp->GetLength())), "族编辑器");
        }

        // The token's value appears nowhere in what the inspector writes, whatever the record's
        // version or class id, and with or without the upgrade.
        TEST(Inspector, NeverShowsTheCloudTextureLibraryToken)
        {
            // The same user data in three wrappings: with a type code, bare, and under an id the
            // code has no class for.
            const std::vector<std::pair<const char*, Bytes>> inputs = {
                {"message data", PayloadOf(MakeUser())},
                {"bare stream", StoredWith(MakeUser(), NdbStoreOptions())},
                {"foreign class id", Foreign(MakeUser(), UserDataSharedContent::GetClassId())},
            };
            for (const auto& input : inputs)
            {
                for (const char* option : {"--full", "--upgraded"})
                {
                    std::istringstream in(std::string(input.second.begin(), input.second.end()));
                    std::ostringstream out;
                    std::ostringstream err;
                    EXPECT_EQ(inspect::RunInspector({option}, in, out, err), inspect::kExitOk) << input.first;
                    // Looks for the redacted field itself, so a token that was merely dropped from
                    // the output would fail here. The search text includes the space after the
                    // colon and so depends on how the JSON is written.
                    EXPECT_NE(out.str().find("\"CloudTextureLibToken\": \"<redacted>\""), std::string::npos)
                        << input.first;
                    EXPECT_EQ(out.str().find(kTokenUtf8), std::string::npos) << input.first << " shows the token";
                    EXPECT_EQ(err.str(), "");
                }
            }
            // Refused bytes that carry the token do not show it in the error either.
            Bytes damaged = PayloadOf(MakeUser());
            // One byte is missing at the end, so the token is still whole in the bytes that are
            // refused.
            damaged.resize(damaged.size() - 1);
            std::istringstream in(std::string(damaged.begin(), damaged.end()));
            std::ostringstream out;
            std::ostringstream err;
            EXPECT_EQ(inspect::RunInspector({"--no-checksum"}, in, out, err), inspect::kExitBadInput);
            EXPECT_EQ(err.str().find(kTokenUtf8), std::string::npos);
        }

        // A user data record as a stream may spell it: its texts under the names given, in that
        // order, in the stream's dictionary (the class given by its id).
        Bytes UserRecordNamed(const ClassId& classId, const std::vector<std::pair<std::string, std::string>>& texts)
        {
            // Takes the format version from a record stored just now, so the handmade stream
            // matches what the library writes.
            StreamBuilder b(StoredFormatVersion(StoredWith(MakeServer(), NdbStoreOptions())));
            const size_t root = b.BeginObject(0, 2);
            // Values are written here and their names below, both in the order of texts: the first
            // value belongs to the first name.
            for (const auto& text : texts)
                b.WString(text.second);
            b.End(root);
            b.BeginDictionary();
            b.U32(1);
            b.Guid(classId.GetGuid());
            b.U32(2);
            b.Text("UserDataSharedContent");
            // The number of names announced has to match the loop below, or the reader would take
            // the next bytes for something else.
            b.U32(static_cast<uint32_t>(texts.size()));
            for (const auto& text : texts)
            {
                b.U8(3);
                b.Text(text.first);
            }
            return AsMessageData(b.Finish());
        }

        // The token is known by what it is, not by how the stream spells it: renamed, re-cased or
        // moved, it is never shown; the properties the class declares keep showing.
        TEST(Inspector, TokenIsRedactedWhateverTheStreamCallsIt)
        {
            const ClassId user = UserDataSharedContent::GetClassId();
            const std::string token = kTokenUtf8;
            // One spelling of the record. A list of visible properties goes with it, because a
            // test that just looked for the token would also pass if everything were hidden.
            struct Case
            {
                const char* name;
                ClassId classId;
                std::vector<std::pair<std::string, std::string>> texts;
                std::vector<std::string> shown; // property names whose value is shown
            };
            // The cases change the token's name, its letter case, its position and its class id.
            // In the last one a single character of the name differs and the class id is unknown,
            // so neither the exact name nor the id points to the token.
            const std::vector<Case> cases = {
                {"as declared",
                 user,
                 {{"GlobalId", "global"}, {"UserId", "u"}, {"CloudTextureLibToken", token}},
                 {"GlobalId", "UserId"}},
                {"re-cased", user, {{"GlobalId", "global"}, {"cloudTEXTURElibtoken", token}}, {"GlobalId"}},
                {"renamed", user, {{"AccessToken", token}, {"DeviceId", "device"}}, {"DeviceId"}},
                {"moved first", user, {{"CloudTextureLibToken", token}, {"GlobalId", "global"}}, {"GlobalId"}},
                {"in a class this build does not know, re-cased",
                 ForeignClassId(),
                 {{"GlobalId", "global"}, {"CLOUDTEXTURELIBTOKEN", token}},
                 {"GlobalId"}},
                {"in a class this build does not know, renamed",
                 ForeignClassId(),
                 {{"CloudTe8tureLibToken", token}, {"UserId", "u"}},
                 {"UserId"}},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                const Bytes bytes = UserRecordNamed(c.classId, c.texts);
                for (const char* option : {"--full", "--upgraded"})
                {
                    std::istringstream in(std::string(bytes.begin(), bytes.end()));
                    std::ostringstream out;
                    std::ostringstream err;
                    ASSERT_EQ(inspect::RunInspector({option, "--no-checksum"}, in, out, err), inspect::kExitOk)
                        << err.str();
                    // Searches the whole output, not just the properties, so the token may not
                    // turn up in a name, a warning or elsewhere either.
                    EXPECT_EQ(out.str().find(token), std::string::npos) << option << " shows the token:\n" << out.str();
                    const Json json = Json::parse(out.str());
                    const Json& properties = json.at("object").at("properties");
                    for (const std::string& name : c.shown)
                    {
                        ASSERT_TRUE(properties.contains(name)) << name;
                        EXPECT_NE(properties.at(name), inspect::kRedacted) << name;
                    }
                }
            }
        }

        // A document's records mostly share their class dictionaries: each distinct one is
        // written once, and every record names the one it has.
        TEST(Inspector, DocumentWritesEachDictionaryOnce)
        {
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L"门族"));
            ASSERT_TRUE(IModelView::Create(document.get(), L"标高 1", BuiltInViewType::FloorPlan));
            // Six elements of the same make give six records with equal dictionaries, while e in
            // the z coordinate keeps the records themselves different.
            for (int e = 0; e < 6; ++e)
            {
                IGenericElement* pElement = IGenericElement::Create(document.get(), OwnerPtr<IExternalObject>(), GUID{},
                                                                    ElementCreationOptions::Normal, GUID{}, true);
                ASSERT_TRUE(pElement);
                OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
                OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
                node->SetPolylinePoints({Vector3d(0, 0, e), Vector3d(1, 0, e)});
                shape->AddChild(std::move(node));
                pElement->GetElementShapeComponentFw()->SetShape(std::move(shape));
            }
            // Format version 1 stores each element in a record of its own, each with the same
            // dictionary: the case where printing it once matters most.
            Bytes bytes;
            std::wstring error;
            DocumentFileOptions options;
            options.formatVersion = 1;
            ASSERT_TRUE(document->SaveToBytes(bytes, error, options)) << Narrow(error);
            const InspectResult result = InspectBytes(bytes);
            ASSERT_EQ(result.status, InspectStatus::Ok) << result.error;
            const Json& dictionaries = result.json.at("dictionaries");
            // Collects the dictionary number of each element record, to check below that the six
            // are the same.
            std::vector<size_t> elementDictionaries;
            size_t objects = 0;
            for (const Json& record : result.json.at("records"))
            {
                // A record without an object, such as the document name, has no class to describe
                // and so no dictionary number.
                if (!record.contains("object"))
                {
                    EXPECT_FALSE(record.contains("classes"));
                    continue;
                }
                ++objects;
                // For a document, classes holds an index into the shared list and not the list
                // itself. The range is checked before the index is used.
                const size_t which = record.at("classes").get<size_t>();
                ASSERT_LT(which, dictionaries.size());
                // The dictionary names the record's own class.
                bool named = false;
                // An index can be in range and still wrong, so the dictionary it leads to is
                // searched for the class of the record's object.
                for (const Json& entry : dictionaries.at(which))
                    named = named || entry.at("className") == record.at("object").at("className");
                EXPECT_TRUE(named) << record.dump();
                if (record.at("object").at("className") == "GenericElementRecord")
                    elementDictionaries.push_back(which);
            }
            ASSERT_EQ(elementDictionaries.size(), 6u);
            EXPECT_EQ(std::count(elementDictionaries.begin(), elementDictionaries.end(), elementDictionaries[0]), 6);
            // The view and the six elements make at least seven objects, and the six share one
            // dictionary, so there must be fewer dictionaries than objects.
            EXPECT_LT(dictionaries.size(), objects);
            // Dictionaries are not repeated.
            for (size_t i = 0; i < dictionaries.size(); ++i)
                for (size_t j = i + 1; j < dictionaries.size(); ++j)
                    EXPECT_NE(dictionaries[i], dictionaries[j]) << i << " and " << j;
        }

        // Reading on past the checksum says so in the output; a checked read does not.
        TEST(Inspector, UncheckedChecksumIsNoted)
        {
            Bytes damaged = PayloadOf(MakeServer());
            // Flips the lowest bit of the third byte from the end. The input is still shown when
            // the checksum is not compared, so the flip leaves the content readable.
            damaged[damaged.size() - 3] ^= 0x01;
            // The second value says whether a read that compares the checksum must refuse the
            // bytes.
            for (const auto& input : {std::make_pair(PayloadOf(MakeServer()), false), std::make_pair(damaged, true)})
            {
                InspectOptions options;
                options.verifyChecksum = false;
                const InspectResult unchecked = InspectBytes(input.first, options);
                ASSERT_EQ(unchecked.status, InspectStatus::Ok) << unchecked.error;
                ASSERT_TRUE(unchecked.json.contains("checksum"));
                // rfind with position 0 tests for a prefix; the words after it are left open.
                EXPECT_EQ(unchecked.json.at("checksum").get<std::string>().rfind("not checked", 0), 0u);
                const InspectResult checked = InspectBytes(input.first);
                EXPECT_EQ(checked.status, input.second ? InspectStatus::BadInput : InspectStatus::Ok);
                // The note depends on the option and not on the damage: the intact input carries
                // it too when unchecked, and neither does when checked.
                EXPECT_FALSE(checked.json.contains("checksum"));
            }
        }

        // ---- Bad input ----

        struct BadCase
        {
            // One input to refuse, with the options to read it and a text the error must contain.
            // As in Sample, the bytes are made inside the test.
            const char* name;
            std::function<Bytes()> make;
            std::vector<std::string> args;
            // A part of the one-line error; offsets are named only where the message data's own
            // layout fixes them (the 4-byte type code), never inside a stored stream.
            std::string expected;
        };

        // Takes a copy, so the caller's bytes stay whole. The callers pass sizes below the length;
        // a larger one would add zero bytes at the end.
        Bytes Cut(Bytes bytes, size_t size)
        {
            bytes.resize(size);
            return bytes;
        }

        // Changing the first byte is enough, because the code is stored with its lowest byte first
        // and the others are zero for small codes. The bytes must not be empty.
        Bytes WithTypeCode(Bytes bytes, char code)
        {
            bytes[0] = code;
            return bytes;
        }

        // The generator gives the same numbers for a seed on each platform, so the cases repeat
        // exactly. The low eight bits are taken directly, as the standard distributions may differ
        // between libraries.
        Bytes RandomBytes(size_t size, uint32_t seed)
        {
            std::mt19937 random(seed);
            Bytes bytes(size);
            for (char& b : bytes)
                b = static_cast<char>(random() & 0xFF);
            return bytes;
        }

        std::vector<BadCase> BadCases()
        {
            // Made once here and captured by value in the lambdas that use them, which run after
            // this function has returned.
            const Bytes user = PayloadOf(MakeUser());
            const Bytes text = TextPayload(L"族编辑器");
            return {
                {"empty",
                 [] { return Bytes(); },
                 {},
                 "byte 0: message data of 0 bytes is shorter than its 4-byte type code"},
                {"shorter than the type code", [=] { return Cut(user, 3); }, {}, "byte 0: "},
                {"type code only", [=] { return Cut(user, 4); }, {}, "byte 4: "},
                {"unknown type code", [=] { return WithTypeCode(user, 3); }, {}, "byte 0: unknown type code 3"},
                {"object cut short", [=] { return Cut(user, user.size() / 2); }, {}, "byte "},
                {"object cut short, checksum not verified",
                 [=] { return Cut(user, user.size() - 1); },
                 {"--no-checksum"},
                 "byte "},
                {"a byte of the object damaged",
                 [=]
                 {
                     Bytes damaged = user;
                     // With the checksum compared, this one changed byte is enough for a refusal.
                     damaged[damaged.size() - 3] ^= 0x5A;
                     return damaged;
                 },
                 {},
                 "byte "},
                {"text cut short", [=] { return Cut(text, text.size() - 1); }, {}, "byte 4: "},
                {"a text under type code 2", [=] { return WithTypeCode(text, 2); }, {}, "byte 4: "},
                {"an object under type code 1", [=] { return WithTypeCode(user, 1); }, {}, "byte 4: "},
                {"a stream read as message data",
                 [=] { return Bytes(user.begin() + 4, user.end()); },
                 {"--as=message"},
                 "byte 0: unknown type code"},
                {"message data read as a stream", [=] { return user; }, {"--as=stream"}, "byte 0: "},
                {"random bytes", [] { return RandomBytes(300, 1); }, {}, "byte "},
                {"random bytes after a valid type code",
                 [=]
                 {
                     // The first four random bytes are replaced by a valid type code, which leaves
                     // 296 of noise. The type code passes, so the error is named at byte 4.
                     Bytes bytes = RandomBytes(300, 2);
                     std::copy(user.begin(), user.begin() + 4, bytes.begin());
                     return bytes;
                 },
                 {},
                 "byte 4: "},
                {"saved document cut short",
                 [] { return Cut(SavedDocument(), SavedDocument().size() - 30); },
                 {},
                 "not a saved document"},
                {"nested deeper than allowed",
                 [] { return PayloadOf(*MakeViewContent(1, 1, 2, 0, 0)); },
                 {"--max-depth=3"},
                 "deeper than 3"},
            };
        }

        void PrintTo(const BadCase& bad, std::ostream* os)
        {
            *os << bad.name;
        }

        class BadInputs : public ::testing::TestWithParam<BadCase>
        {
        };

        TEST_P(BadInputs, ExitWithCodeTwoAndOneLineNamingTheOffset)
        {
            const BadCase& bad = GetParam();
            const Bytes bytes = bad.make();
            std::istringstream in(std::string(bytes.begin(), bytes.end()));
            std::ostringstream out;
            std::ostringstream err;
            EXPECT_EQ(inspect::RunInspector(bad.args, in, out, err), inspect::kExitBadInput);
            // A refused input must leave standard output empty, so nobody takes half a JSON text
            // for a result.
            EXPECT_EQ(out.str(), "");
            const std::string line = err.str();
            // The prefix with an offset is required in each case, also where the expected text
            // names none, as for the cut document.
            EXPECT_EQ(line.rfind("zt_inspect: bad input: byte ", 0), 0u) << line;
            EXPECT_NE(line.find(bad.expected), std::string::npos) << line;
            // For an empty line size() - 1 would wrap around to npos and match a failed find, so
            // that is ruled out first.
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.find('\n'), line.size() - 1) << "more than one line: " << line;
        }

        INSTANTIATE_TEST_SUITE_P(Inspector, BadInputs, ::testing::ValuesIn(BadCases()),
                                 [](const ::testing::TestParamInfo<BadCase>& info)
                                 {
                                     // The same naming as for the samples: "type code only"
                                     // becomes type_code_only.
                                     std::string name;
                                     for (const char c : std::string(info.param.name))
                                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                                     return name;
                                 });

        // The stored object in message data starts after the 4-byte type code: a fault is named
        // at its place in the whole input, 4 bytes after its place in the bare stream.
        TEST(Inspector, OffsetsCountFromTheStartOfTheInput)
        {
            const Bytes stored = StoredWith(MakeUser(), NdbStoreOptions());
            InspectOptions options;
            options.verifyChecksum = false;
            // The kind is set for the bare stream, since a cut one may be too short to be
            // recognised. The message needs no such help, as its type code is intact at each size.
            InspectOptions asStream = options;
            asStream.as = inspect::InputKind::StoredStream;
            int refused = 0;
            // Steps of seven bytes keep the number of runs down: the sizes tried are 0, 7, 14 and
            // so on.
            for (size_t size = 0; size < stored.size(); size += 7)
            {
                const InspectResult bare = InspectBytes(Cut(stored, size), asStream);
                const InspectResult message = InspectBytes(AsMessageData(Cut(stored, size)), options);
                ASSERT_EQ(bare.status, InspectStatus::BadInput) << "cut at " << size;
                ASSERT_EQ(message.status, InspectStatus::BadInput) << "cut at " << size;
                EXPECT_EQ(message.errorOffset, bare.errorOffset + 4) << "cut at " << size;
                // The offset is kept apart from the error text, so the two texts can be equal
                // although the places differ by four.
                EXPECT_EQ(message.error, bare.error);
                ++refused;
            }
            // More than ten refusals need a stored stream longer than 70 bytes, so a stream that
            // came out nearly empty cannot pass unnoticed.
            EXPECT_GT(refused, 10);
        }

        // A fault inside a stored object of a document is named at its place in the document:
        // past the start of its record, before the next one.
        TEST(Inspector, DocumentFaultsAreNamedInsideTheirRecord)
        {
            const Bytes document = SavedDocument();
            // The intact document is read first, because its output tells where the last record
            // starts.
            const InspectResult intact = InspectBytes(document);
            ASSERT_EQ(intact.status, InspectStatus::Ok) << intact.error;
            // The last record holds the generic element's record (with the view's, in a batch).
            const Json& records = intact.json.at("records");
            ASSERT_GE(records.size(), 2u);
            const uint64_t start = records.back().at("offset");
            const uint64_t end = document.size() - 24; // the end record
            Bytes damaged = document;
            // The middle of the range lies well away from both ends: with a record from 100 to
            // 500, byte 300 is changed. The checksum is compared here, as the default options are
            // used.
            damaged[static_cast<size_t>((start + end) / 2)] ^= 0x41;
            const InspectResult result = InspectBytes(damaged);
            ASSERT_EQ(result.status, InspectStatus::BadInput);
            // Both limits are strict, so an error named at the start of the record or at the end
            // record would fail.
            EXPECT_GT(result.errorOffset, start);
            EXPECT_LT(result.errorOffset, end);
            // The document model refuses the same bytes.
            std::wstring error;
            EXPECT_FALSE(IDocument::OpenFromBytes(damaged.data(), damaged.size(), error));
        }

        // Every cut and every damaged byte of real payloads, with the checksum off so that the
        // damage reaches the parser: shown or refused with an offset inside the input, never a
        // crash or an assertion.
        TEST(Inspector, EveryCutAndDamagedByteIsShownOrRefused)
        {
            // A plain record, a view with geometry, a whole document and an old style info, so
            // that the upgrade from version 1 meets damage too. Keep them small: the payload is
            // read again for each cut and each changed byte, so the work grows with the square of
            // its length.
            const std::vector<Bytes> payloads = {
                PayloadOf(MakeUser()), PayloadOf(*MakeViewContent(1, 1, 3, 1, 1)), SavedDocument(),
                AsMessageData(StoreOldStyleInfo<StyleInfoVersion1>(SmartFlags{true, true, false}))};
            for (const bool upgraded : {false, true})
            {
                InspectOptions options;
                options.verifyChecksum = false;
                options.upgraded = upgraded;
                for (const Bytes& payload : payloads)
                {
                    // A shortened input is refused at each length, even with the checksum off, as
                    // its end is missing.
                    for (size_t size = 0; size < payload.size(); ++size)
                    {
                        const InspectResult result = InspectBytes(Cut(payload, size), options);
                        ASSERT_EQ(result.status, InspectStatus::BadInput) << "cut at " << size;
                        // The offset may equal the size, which names the place where the next byte
                        // was expected.
                        EXPECT_LE(result.errorOffset, size);
                        EXPECT_EQ(result.assertionCount, 0u);
                        EXPECT_FALSE(result.error.empty());
                    }
                    for (size_t at = 0; at < payload.size(); ++at)
                    {
                        Bytes damaged = payload;
                        // Inverting all eight bits changes the byte whatever its value was: 0x00
                        // becomes 0xFF, and 0x0F becomes 0xF0.
                        damaged[at] = static_cast<char>(~damaged[at]);
                        const InspectResult result = InspectBytes(damaged, options);
                        EXPECT_EQ(result.assertionCount, 0u) << "byte " << at;
                        // Both results are allowed here. A changed byte in a number or a text can
                        // leave a well-formed input with another value.
                        if (result.status == InspectStatus::BadInput)
                        {
                            EXPECT_LE(result.errorOffset, damaged.size()) << "byte " << at;
                            EXPECT_EQ(result.error.find('\n'), std::string::npos);
                        }
                        else
                        {
                            // Damaged text may hold invalid UTF-8, on which dump throws by
                            // default. The replace handler writes a substitute character, so the
                            // output is made whatever the bytes are.
                            EXPECT_EQ(result.status, InspectStatus::Ok) << "byte " << at;
                            // What is shown can be written out whatever the damage.
                            EXPECT_FALSE(result.json.dump(-1, ' ', false, Json::error_handler_t::replace).empty());
                        }
                    }
                }
            }
        }

        // ---- The command line ----

        struct UsageCase
        {
            const char* name;
            std::vector<std::string> args;
            int exitCode;
            // For runs that end well this is not used, and the error stream must be empty.
            std::string inErr;
        };

        TEST(Inspector, CommandLine)
        {
            const Bytes user = PayloadOf(MakeUser());
            // The control cases show that the input itself is good, so the failures of the others
            // come from their arguments.
            const std::vector<UsageCase> cases = {
                {"control: standard input", {}, inspect::kExitOk, ""},
                {"control: \"-\"", {"-"}, inspect::kExitOk, ""},
                {"help", {"--help"}, inspect::kExitOk, ""},
                {"unknown option", {"--fast"}, inspect::kExitUsage, "unknown option --fast"},
                {"unknown input kind", {"--as=xml"}, inspect::kExitUsage, "unknown input kind"},
                {"depth 0", {"--max-depth=0"}, inspect::kExitUsage, "--max-depth"},
                {"depth past the engine's limit", {"--max-depth=65"}, inspect::kExitUsage, "--max-depth"},
                {"depth not a number", {"--max-depth=x"}, inspect::kExitUsage, "--max-depth"},
                {"two inputs", {"a", "b"}, inspect::kExitUsage, "one input"},
                {"missing file", {"/nonexistent/payload.bin"}, inspect::kExitUsage, "cannot open"},
                {"message data read as a document", {"--as=document"}, inspect::kExitBadInput, "not a saved document"},
            };
            for (const UsageCase& c : cases)
            {
                // Each case gets a new stream over the same bytes, since a run may leave the old
                // one read to its end.
                std::istringstream in(std::string(user.begin(), user.end()));
                std::ostringstream out;
                std::ostringstream err;
                EXPECT_EQ(inspect::RunInspector(c.args, in, out, err), c.exitCode) << c.name;
                if (c.exitCode == inspect::kExitOk)
                    EXPECT_EQ(err.str(), "") << c.name;
                else
                    EXPECT_NE(err.str().find(c.inErr), std::string::npos) << c.name << ": " << err.str();
            }
            // Runs the help again with empty input and looks for a piece of its text, which the
            // table above does not check.
            std::istringstream in;
            std::ostringstream out;
            std::ostringstream err;
            inspect::RunInspector({"--help"}, in, out, err);
            EXPECT_NE(out.str().find("exit codes"), std::string::npos);
        }

        // The path depends on the name alone within one temporary folder, so tests that may run at
        // the same time need different names.
        std::string TempPath(const char* name)
        {
            return (::testing::TempDir() + "zt_inspect_") + name;
        }

        void WriteFile(const std::string& path, const Bytes& bytes)
        {
            // Binary mode keeps line-break bytes unchanged, and an older file of the same name is
            // replaced. The file is closed on return, so the bytes are written out before another
            // reader opens it.
            std::ofstream file(path, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }

        TEST(Inspector, FileAndStandardInputShowTheSame)
        {
            const Bytes bytes = PayloadOf(*MakeViewContent(1, 1, 3, 1, 1));
            const std::string path = TempPath("view.bin");
            WriteFile(path, bytes);
            // Empty on purpose: if the path were ignored, the run would read this stream and fail.
            std::istringstream none;
            std::istringstream in(std::string(bytes.begin(), bytes.end()));
            std::ostringstream fromFile;
            std::ostringstream fromInput;
            std::ostringstream err;
            EXPECT_EQ(inspect::RunInspector({path}, none, fromFile, err), inspect::kExitOk);
            EXPECT_EQ(inspect::RunInspector({}, in, fromInput, err), inspect::kExitOk);
            EXPECT_EQ(fromFile.str(), fromInput.str());
            // Two equal but wrong outputs would pass the comparison above, so the class name is
            // checked too.
            EXPECT_EQ(Json::parse(fromFile.str()).at("object").at("className"), "InplaceEditSharedViewContent");
            std::remove(path.c_str());
        }

#if !defined(_WIN32)
        // The program itself, as a developer runs it: its exit status and its streams.
        TEST(Inspector, ProgramExitStatus)
        {
            const Bytes good = PayloadOf(MakeServer());
            // A whole payload, one with five bytes missing, and a single byte, which is shorter
            // than the type code.
            const std::vector<std::pair<Bytes, int>> runs = {
                {good, inspect::kExitOk},
                {Cut(good, good.size() - 5), inspect::kExitBadInput},
                {Bytes{'x'}, inspect::kExitBadInput},
            };
            const std::string input = TempPath("program.bin");
            const std::string out = TempPath("program.out");
            const std::string err = TempPath("program.err");
            for (const auto& run : runs)
            {
                // The three files are used again in each round; writing and the shell's
                // redirection both start them from empty.
                WriteFile(input, run.first);
                // The single quotes let paths hold spaces. A path with a single quote in it would
                // end the quoting early.
                const std::string command =
                    std::string("'") + ZT_INSPECT_PROGRAM + "' < '" + input + "' > '" + out + "' 2> '" + err + "'";
                const int status = std::system(command.c_str());
                // system returns a wait status and not the exit code, which can be read from it
                // just when the program ended by itself.
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), run.second);
                std::ifstream errFile(err);
                const std::string errText((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
                // On success the error file stays empty and the output is parsed; on a refusal the
                // line has the same prefix as in the BadInputs tests.
                if (run.second == inspect::kExitOk)
                {
                    EXPECT_EQ(errText, "");
                    std::ifstream outFile(out);
                    EXPECT_EQ(Json::parse(outFile).at("object").at("properties").at("Port"), 52100);
                }
                else
                {
                    EXPECT_EQ(errText.rfind("zt_inspect: bad input: byte ", 0), 0u) << errText;
                }
            }
            std::remove(input.c_str());
            std::remove(out.c_str());
            std::remove(err.c_str());
        }
#endif
    } // namespace
} // namespace varo::test
