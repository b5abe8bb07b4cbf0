/*
 * Checks the records EditFamilySharedContent and LoadFamilyToProjectSharedContent from
 * registration through construction, writing and copying to a round trip through message data. A
 * ChangeRecorder collects the notices that records send while they are written, and it is asked
 * for them by record address, so its place in a test decides which writes are counted. Scalar
 * setters and the protected map setter are expected as full writes, while adding to the path map
 * or clearing it gives a shorter sequence. The later tests compare values after a copy, a move or
 * a trip through Travel with those of the source record.
 */
#include "ChangeRecorder.h"
#include "EditFamilySharedContent.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ProtocolTestSupport.h"
#include "RecordSchemaExpectations.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace varo::test
{
    namespace
    {
        using PathToName = std::map<std::wstring, std::wstring>;

        // The using declarations turn the two inherited protected map accessors into public ones,
        // so a test can call them on the record itself. The class adds no state and overrides
        // nothing.
        class OpenLoadFamily : public LoadFamilyToProjectSharedContent
        {
        public:
            using LoadFamilyToProjectSharedContent::GetMainDocumentPathToNameMapAsNdbMap__;
            using LoadFamilyToProjectSharedContent::SetMainDocumentPathToNameMap__;
        };

        // Returns the keys in the map's own iteration order without sorting them, so a comparison
        // with a literal list also checks the ordering the map uses.
        std::vector<std::wstring> KeysOf(const PathToName& map)
        {
            std::vector<std::wstring> keys;
            for (const auto& entry : map)
                keys.push_back(entry.first);
            return keys;
        }

        // The notices of one add or one clear on the path map. A test that expects two such
        // operations has to list the pair twice.
        const std::vector<Notice> kForWrite = {Notice::Validate, Notice::PreChange};
    }

    TEST(FamilyEditingContentTest, BothRecordsAreRegisteredWithTheirPropertyTables)
    {
        // The expected size is taken from the type because sizeof(std::wstring) differs between
        // standard libraries and build modes, so a literal would hold for one build only.
        const uint32_t text = sizeof(std::wstring);
        ExpectRecordSchema(EditFamilySharedContent::GetStaticClassSchema(),
                           ClassId(L"A49A6F25 - 9E68 - 48C2 - B4F0 - D7DFAC91FEB3"), L"EditFamilySharedContent", 1,
                           {
                               {L"MainServiceGuid", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                               {L"MainDocumentPath", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                               {L"EditFamilyFilePath", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                               {L"FamilyName", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                           });
        // RequestPort is the one row here with a literal size, 2 bytes for uint16_t. The map row
        // takes its size from the NdbMap instantiation, so it follows the container if that
        // changes.
        ExpectRecordSchema(LoadFamilyToProjectSharedContent::GetStaticClassSchema(),
                           ClassId(L"DDB63CEE - 12FA - 4FB3 - A317 - 0B7F8E4E6FA7"),
                           L"LoadFamilyToProjectSharedContent", 1,
                           {
                               {L"MainServiceGuid", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                               {L"FamilyServiceGuid", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, text},
                               {L"RequestPort", L"uint16_t", NdbPropertySchemaType::Value, 4, 1, 2},
                               {L"MainDocumentPathToNameMap", L"varo::NdbMap<std::wstring,std::wstring>",
                                NdbPropertySchemaType::Map, 0, 0,
                                static_cast<uint32_t>(sizeof(NdbMap<std::wstring, std::wstring>))},
                           });
        // The class type text is narrow and carries the namespace, unlike the wide unqualified
        // class name in the schema, so renaming a class means changing both expectations.
        EXPECT_STREQ(EditFamilySharedContent::ClassType(), "varo::EditFamilySharedContent");
        EXPECT_STREQ(LoadFamilyToProjectSharedContent::ClassType(), "varo::LoadFamilyToProjectSharedContent");
    }

    TEST(FamilyEditingContentTest, NewRecordsAreEmptyAndMadeWithoutNotices)
    {
        // Created before the first record, so a notice sent from a constructor or from the
        // library's factory would still be caught by the final check.
        ChangeRecorder changes;
        for (const ClassId& id : {EditFamilySharedContent::GetClassId(), LoadFamilyToProjectSharedContent::GetClassId()})
        {
            // Creation goes through the library by class id alone, so this also proves that each
            // id leads to a factory for the right class.
            OwnerPtr<NdbObject> object = NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(id);
            ASSERT_TRUE(object);
            // The loop handles both ids with one body: the cast picks the record class, and an
            // object that is neither of the two fails at the ASSERT_NE below.
            if (auto* edit = dynamic_cast<const EditFamilySharedContent*>(object.get()))
            {
                EXPECT_EQ(edit->GetMainServiceGuid(), L"");
                EXPECT_EQ(edit->GetMainDocumentPath(), L"");
                EXPECT_EQ(edit->GetEditFamilyFilePath(), L"");
                EXPECT_EQ(edit->GetFamilyName(), L"");
                continue;
            }
            auto* load = dynamic_cast<const LoadFamilyToProjectSharedContent*>(object.get());
            ASSERT_NE(load, nullptr);
            EXPECT_EQ(load->GetMainServiceGuid(), L"");
            EXPECT_EQ(load->GetFamilyServiceGuid(), L"");
            EXPECT_EQ(load->GetRequestPort(), 0);
            EXPECT_TRUE(load->GetMainDocumentPathToNameMap().empty());
        }
        // A record made directly must start out like one from the factory. Being const, it can be
        // inspected only through the const getters.
        const LoadFamilyToProjectSharedContent constructed;
        EXPECT_EQ(constructed.GetRequestPort(), 0);
        EXPECT_TRUE(constructed.GetMainDocumentPathToNameMap().empty());
        EXPECT_TRUE(changes.Entries().empty());
    }

    TEST(FamilyEditingContentTest, SettersStoreThroughOneAnnouncedWriteEach)
    {
        EditFamilySharedContent edit;
        LoadFamilyToProjectSharedContent load;
        ChangeRecorder changes;
        EXPECT_TRUE(edit.SetMainServiceGuid(L"{guid}"));
        EXPECT_TRUE(edit.SetMainDocumentPath(L"D:/项目/办公楼.rvt"));
        EXPECT_TRUE(edit.SetEditFamilyFilePath(L"D:/族/门.rfa"));
        EXPECT_TRUE(edit.SetFamilyName(L"门"));
        // Four setter calls must give exactly four writes, so a setter that announced twice or
        // stayed silent would fail here.
        EXPECT_EQ(changes.Notices(&edit), ChangeRecorder::Writes(4));
        EXPECT_EQ(edit.GetMainServiceGuid(), L"{guid}");
        EXPECT_EQ(edit.GetMainDocumentPath(), L"D:/项目/办公楼.rvt");
        EXPECT_EQ(edit.GetEditFamilyFilePath(), L"D:/族/门.rfa");
        EXPECT_EQ(edit.GetFamilyName(), L"门");

        EXPECT_TRUE(load.SetMainServiceGuid(L"main"));
        EXPECT_TRUE(load.SetFamilyServiceGuid(L"family"));
        // 65535 is the largest uint16_t value, so passing the port through a signed 16-bit type
        // would show up as a different number.
        EXPECT_TRUE(load.SetRequestPort(65535));
        // The recorder already holds the four writes of the other record. Asking by address leaves
        // the three that belong to this one.
        EXPECT_EQ(changes.Notices(&load), ChangeRecorder::Writes(3));
        EXPECT_EQ(load.GetMainServiceGuid(), L"main");
        EXPECT_EQ(load.GetFamilyServiceGuid(), L"family");
        EXPECT_EQ(load.GetRequestPort(), 65535);
    }

    TEST(FamilyEditingContentTest, AddingAPathKeepsItsFirstNameAndAnnouncesWithoutPostChange)
    {
        LoadFamilyToProjectSharedContent load;
        ChangeRecorder changes;
        EXPECT_TRUE(load.AddMainDocumentPathToNameMap(L"D:/a.rvt", L"A"));
        // The second add returns true although its name is dropped: the path keeps \"A\". The
        // result therefore does not tell a caller whether an entry was inserted.
        EXPECT_TRUE(load.AddMainDocumentPathToNameMap(L"D:/a.rvt", L"B"));
        EXPECT_EQ(load.GetMainDocumentPathToNameMap(), (PathToName{{L"D:/a.rvt", L"A"}}));
        // Two pairs for two calls, so the add that changes nothing is announced as well. Code that
        // listens for these notices cannot take one as proof of a change.
        EXPECT_EQ(changes.Notices(&load), (std::vector<Notice>{Notice::Validate, Notice::PreChange, Notice::Validate,
                                                               Notice::PreChange}));
    }

    TEST(FamilyEditingContentTest, PathsAreOrderedCodeUnitByCodeUnit)
    {
        LoadFamilyToProjectSharedContent load;
        // The paths go in unsorted and include an empty one, which is accepted as a key like the
        // others.
        for (const wchar_t* path : {L"b", L"a", L"D:/Project.rvt", L"D:/project.rvt", L"项目", L""})
            EXPECT_TRUE(load.AddMainDocumentPathToNameMap(path, std::wstring(L"name of ") + path));
        // The empty path comes first, then 'D' (0x44) before 'a' (0x61), with the Chinese path
        // last. The two project paths differ at 'P' (0x50) and 'p' (0x70); a comparison that
        // ignored case would merge them and leave five keys.
        EXPECT_EQ(KeysOf(load.GetMainDocumentPathToNameMap()),
                  (std::vector<std::wstring>{L"", L"D:/Project.rvt", L"D:/project.rvt", L"a", L"b", L"项目"}));
        EXPECT_EQ(load.GetMainDocumentPathToNameMap().at(L"D:/project.rvt"), L"name of D:/project.rvt");
    }

    TEST(FamilyEditingContentTest, ClearingAnnouncesEvenAnEmptyMap)
    {
        LoadFamilyToProjectSharedContent load;
        ChangeRecorder changes;
        load.ClearMainDocumentPathToNameMap();
        // Clearing does not look at the size first: an empty map gives the same pair as a filled
        // one.
        EXPECT_EQ(changes.Notices(&load), kForWrite);
        load.AddMainDocumentPathToNameMap(L"x", L"y");
        // Drops the notices of the first clear and of the add, so the last check sees the second
        // clear alone.
        changes.Clear();
        load.ClearMainDocumentPathToNameMap();
        EXPECT_TRUE(load.GetMainDocumentPathToNameMap().empty());
        EXPECT_EQ(changes.Notices(&load), kForWrite);
    }

    TEST(FamilyEditingContentTest, ProtectedMapSetterReplacesTheEntries)
    {
        OpenLoadFamily load;
        load.AddMainDocumentPathToNameMap(L"old", L"1");
        ChangeRecorder changes;
        // The old entry must disappear, which shows that the setter replaces the map and does not
        // merge into it.
        load.SetMainDocumentPathToNameMap__(PathToName{{L"new", L"2"}, {L"newer", L"3"}});
        EXPECT_EQ(load.GetMainDocumentPathToNameMap(), (PathToName{{L"new", L"2"}, {L"newer", L"3"}}));
        // The getter returns a reference to the stored map, so source and target are the same
        // object here. Emptying the target before reading the source would leave 0 entries where 2
        // are expected.
        load.SetMainDocumentPathToNameMap__(load.GetMainDocumentPathToNameMap());
        EXPECT_EQ(load.GetMainDocumentPathToNameMap().size(), 2u);
        // Equal addresses show that both accessors expose the same storage. A getter that returned
        // a copy of the map could not pass.
        EXPECT_EQ(&load.GetMainDocumentPathToNameMapAsNdbMap__().Get(), &load.GetMainDocumentPathToNameMap());
        EXPECT_EQ(changes.Notices(&load), ChangeRecorder::Writes(2));
    }

    TEST(FamilyEditingContentTest, CopiesAndMovesAreMemberwiseWithoutNotices)
    {
        LoadFamilyToProjectSharedContent load;
        load.SetMainServiceGuid(L"main");
        load.SetRequestPort(8080);
        load.AddMainDocumentPathToNameMap(L"p", L"n");
        EditFamilySharedContent edit;
        edit.SetFamilyName(L"窗");

        // Placed after the sources are filled, so any entry it holds would have to come from the
        // copies, moves and assignments that follow.
        ChangeRecorder changes;
        LoadFamilyToProjectSharedContent copy(load);
        LoadFamilyToProjectSharedContent moved(std::move(copy));
        LoadFamilyToProjectSharedContent assigned;
        assigned = load;
        // The values reach this record through a copy, a move construction and a move assignment,
        // so a member forgotten in any of these would be missing below. It already held entries
        // from the copy assignment, which must be replaced.
        assigned = std::move(moved);
        EditFamilySharedContent editCopy(edit);
        EditFamilySharedContent editAssigned;
        editAssigned = std::move(editCopy);
        EXPECT_TRUE(changes.Entries().empty());

        EXPECT_EQ(assigned.GetMainServiceGuid(), L"main");
        EXPECT_EQ(assigned.GetRequestPort(), 8080);
        EXPECT_EQ(assigned.GetMainDocumentPathToNameMap(), (PathToName{{L"p", L"n"}}));
        EXPECT_EQ(editAssigned.GetFamilyName(), L"窗");
        // The copy is independent of the record it was made from.
        load.AddMainDocumentPathToNameMap(L"q", L"m");
        // The source now has the paths p and q while the assigned record still has p alone, so the
        // two do not share map storage.
        EXPECT_EQ(assigned.GetMainDocumentPathToNameMap().size(), 1u);
    }

    TEST(FamilyEditingContentTest, EditFamilyRecordTravelsThroughMessageData)
    {
        EditFamilySharedContent edit;
        edit.SetMainServiceGuid(L"6F9619FF-8B86-D011-B42D-00C04FC964FF");
        edit.SetMainDocumentPath(L"D:/项目/办公楼.rvt");
        // The door character lies outside the Basic Multilingual Plane. It takes two code units
        // where wchar_t has 16 bits and one where it has 32, so a text conversion that handles
        // single 16-bit units would damage this path.
        edit.SetEditFamilyFilePath(L"C:/Temp/门 \U0001F6AA.rfa");
        edit.SetFamilyName(L"单扇门");
        OwnerPtr<EditFamilySharedContent> back = Travel<EditFamilySharedContent>(edit);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetMainServiceGuid(), edit.GetMainServiceGuid());
        EXPECT_EQ(back->GetMainDocumentPath(), edit.GetMainDocumentPath());
        EXPECT_EQ(back->GetEditFamilyFilePath(), edit.GetEditFamilyFilePath());
        EXPECT_EQ(back->GetFamilyName(), edit.GetFamilyName());
    }

    TEST(FamilyEditingContentTest, LoadFamilyRecordTravelsWithItsMap)
    {
        // Covers an empty map, a single entry and many entries, since an empty container is a
        // separate case for reading and writing.
        for (size_t documents : {size_t{0}, size_t{1}, size_t{40}})
        {
            SCOPED_TRACE(documents);
            LoadFamilyToProjectSharedContent load;
            load.SetMainServiceGuid(L"main-service");
            load.SetFamilyServiceGuid(L"family-service");
            load.SetRequestPort(52101);
            // Even indexes get an empty name and odd ones a real name, so an entry without a name
            // has to survive too. With one document the only entry is index 0, whose name is
            // empty; with 40 there are 20 of each.
            for (size_t i = 0; i < documents; ++i)
                load.AddMainDocumentPathToNameMap(L"D:/项目/" + std::to_wstring(i) + L".rvt",
                                                  i % 2 ? L"项目" + std::to_wstring(i) : std::wstring());
            OwnerPtr<LoadFamilyToProjectSharedContent> back = Travel<LoadFamilyToProjectSharedContent>(load);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->GetMainServiceGuid(), L"main-service");
            EXPECT_EQ(back->GetFamilyServiceGuid(), L"family-service");
            EXPECT_EQ(back->GetRequestPort(), 52101);
            EXPECT_EQ(back->GetMainDocumentPathToNameMap(), load.GetMainDocumentPathToNameMap());
        }
    }
}
