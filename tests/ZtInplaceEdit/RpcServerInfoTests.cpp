/*
 * Covers the server info record from registration to use: its schema, creation by class id,
 * copying, change notices and run-time type queries. The record comes either from the schema
 * library, which knows only the class id, or from the value constructor. A ChangeRecorder placed
 * before the calls under test collects the notices they send, and those are compared per object.
 * OpenServerInfo opens the accessors that ordinary callers cannot reach.
 */
#include "ChangeRecorder.h"
#include "DbObjectUtils.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportRecorder.h"
#include "RpcSharedObject.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        const GUID kServerGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

        // The using-declarations republish the accessors as public and pass on the value
        // constructor. Copying and moving are generated by the language and run those of
        // RpcServerInfo, so the tests still exercise the record's own code.
        class OpenServerInfo : public RpcServerInfo
        {
        public:
            using RpcServerInfo::RpcServerInfo;
            using RpcServerInfo::GetAppNameFW__;
            using RpcServerInfo::GetAppName__;
            using RpcServerInfo::SetAppName__;
            using RpcServerInfo::SetPort__;
        };
    }

    // Nothing here registers the class, so finding it by id shows that registration took place
    // before the test ran. The library must hand out the very schema that the class itself
    // returns, not an equal one.
    TEST(RpcServerInfoTest, RegisteredAtLoadWithItsPropertyTable)
    {
        const NdbClassSchema* schema = RpcServerInfo::GetStaticClassSchema();
        ASSERT_NE(schema, nullptr);
        EXPECT_EQ(NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(
                      ClassId(L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C7")),
                  schema);
        EXPECT_EQ(schema->GetClassName(), L"RpcServerInfo");
        EXPECT_EQ(schema->GetParentName(), L"varo::RpcSharedObject");
        EXPECT_EQ(schema->GetParentClassId(), RpcSharedObject::GetClassId());
        EXPECT_EQ(schema->GetModuleName(), L"ZtInplaceEdit");
        EXPECT_EQ(GuidUtils::ToString(schema->GetModuleGroupGuid()), L"BE79D79E - DA4C - 44E4 - 973D - EC3BDD127AE2");
        EXPECT_EQ(schema->GetObjectSize(), sizeof(RpcServerInfo));
        EXPECT_EQ(schema->GetCurrentVersion(), 1u);

        const NdbClassSchema* base = RpcSharedObject::GetStaticClassSchema();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetClassId(), ClassId(L"4A4CB856 - 226C - 4765 - B858 - 8BFA12CF0C0B"));
        EXPECT_EQ(base->GetParentName(), L"varo::NdbObjectSchematic");
        EXPECT_EQ(base->GetParentClassId(), NdbObjectSchematic::GetClassId());
        // The base adds no properties, so the three rows below are all that a server info declares
        // on top of NdbObjectSchematic.
        EXPECT_TRUE(base->GetOwnPropertySchemas().empty());

        const struct
        {
            const wchar_t* name;
            const wchar_t* typeName;
            NdbPropertySchemaType type;
            int intOrFloat;
            int intBase;
            // Size of the value in memory. A Guid takes 16 bytes and a uint16_t 2, while
            // std::wstring differs between standard libraries and is therefore given through
            // sizeof.
            uint32_t size;
        } expected[] = {
            {L"ServerGuid", L"Guid", NdbPropertySchemaType::Value, 0, 4, 16},
            {L"Port", L"uint16_t", NdbPropertySchemaType::Value, 4, 1, 2},
            {L"AppName", L"std::wstring", NdbPropertySchemaType::WString, 0, 0, sizeof(std::wstring)},
        };
        const auto& properties = schema->GetOwnPropertySchemas();
        // Guards the loop, which pairs property i with row i and so also fixes the order of
        // declaration.
        ASSERT_EQ(properties.size(), std::size(expected));
        for (size_t i = 0; i < properties.size(); ++i)
        {
            EXPECT_EQ(properties[i].GetName(), expected[i].name);
            EXPECT_EQ(properties[i].GetTypeName(), expected[i].typeName);
            EXPECT_EQ(properties[i].GetSchemaType(), expected[i].type);
            EXPECT_EQ(properties[i].GetIntOrFloatType(), expected[i].intOrFloat);
            EXPECT_EQ(properties[i].GetIntBaseType(), expected[i].intBase);
            EXPECT_EQ(properties[i].GetValueSize(), expected[i].size);
            EXPECT_EQ(properties[i].GetAttributes(), 273u);
        }
    }

    TEST(RpcServerInfoTest, CreatedByClassIdWithDefaultsThroughOneAnnouncedWrite)
    {
        // Has to exist before the object does, or the notices sent during creation would be
        // missed. Three properties receive defaults, yet the notices must be those of a single
        // write.
        ChangeRecorder changes;
        OwnerPtr<NdbObject> object = NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(RpcServerInfo::GetClassId());
        // Borrowed from object, which stays the owner; the cast also shows that the library built
        // the right class from the id alone.
        const auto* info = dynamic_cast<const RpcServerInfo*>(object.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetServerGuid(), GuidUtils::GetInvalid());
        EXPECT_EQ(info->GetPort(), 0);
        EXPECT_EQ(info->GetAppName(), L"");
        EXPECT_EQ(changes.Notices(info), ChangeRecorder::Writes(1));
    }

    TEST(RpcServerInfoTest, ValueConstructorCopiesAndMovesSendNoNotices)
    {
        ChangeRecorder changes;
        OpenServerInfo info(kServerGuid, 52100, L"族编辑器");
        OpenServerInfo copy(info);
        OpenServerInfo moved(std::move(copy));
        // Starts with port 1 and name x, so the final 52100 and the longer name can only have
        // arrived by assignment.
        OpenServerInfo assigned(kServerGuid, 1, L"x");
        assigned = info;
        assigned = std::move(moved);
        // Looks at the whole record of notices instead of asking for one address, which covers all
        // four objects at once.
        EXPECT_TRUE(changes.Entries().empty());
        EXPECT_EQ(assigned.GetServerGuid(), kServerGuid);
        EXPECT_EQ(assigned.GetPort(), 52100);
        EXPECT_EQ(assigned.GetAppName(), L"族编辑器");
    }

    TEST(RpcServerInfoTest, GetAppNameReturnsACopy)
    {
        const RpcServerInfo info(kServerGuid, 1, L"a");
        std::wstring name = info.GetAppName();
        name += L"b";
        EXPECT_EQ(info.GetAppName(), L"a");
    }

    TEST(RpcServerInfoTest, ProtectedAccessorsAnnounceWrites)
    {
        OpenServerInfo info(kServerGuid, 1, L"a");
        // Created after info, although construction by value sends nothing anyway. Clear between
        // the steps keeps each comparison to the notices of one call.
        ChangeRecorder changes;
        // Writing back the value already held still counts as a write; equal values are not
        // skipped.
        info.SetAppName__(info.GetAppName__());
        EXPECT_EQ(changes.Notices(&info), ChangeRecorder::Writes(1));
        changes.Clear();
        // The call alone, with its result dropped, already announces Validate and then PreChange.
        info.GetAppNameFW__();
        EXPECT_EQ(changes.Notices(&info), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
        changes.Clear();
        info.SetPort__(9);
        EXPECT_EQ(changes.Notices(&info), ChangeRecorder::Writes(1));
        EXPECT_EQ(info.GetPort(), 9);
    }

    TEST(RpcServerInfoTest, QueryObjectWalksBothBases)
    {
        const RpcServerInfo info(kServerGuid, 1, L"a");
        // Same characters at another address. The query must fail for it, which shows that class
        // types are compared as pointers; callers have to pass ClassType() and not a text of their
        // own.
        const std::string sameText = "varo::RpcServerInfo";
        EXPECT_EQ(info.QueryObject(nullptr), nullptr);
        EXPECT_EQ(info.QueryObject(RpcServerInfo::ClassType()), &info);
        EXPECT_EQ(info.QueryObject(sameText.c_str()), nullptr);
        EXPECT_EQ(info.QueryObject(RpcSharedObject::ClassType()), static_cast<const RpcSharedObject*>(&info));
        EXPECT_EQ(info.QueryObject(NdbObjectSchematic::ClassType()), static_cast<const NdbObjectSchematic*>(&info));
        EXPECT_EQ(info.QueryObject(NdbObject::ClassType()), static_cast<const NdbObject*>(&info));
        // With two bases, a base part need not start where the whole object does. The static_cast
        // applies the offset, and QueryObject has to return that same adjusted address.
        EXPECT_EQ(info.QueryObject(IDbObject::ClassType()), static_cast<const IDbObject*>(&info));
        EXPECT_EQ(info.QueryObject(IObject::ClassType()), static_cast<const IObject*>(&info));
        // Through the second base the same answers come back.
        const IDbObject& asDb = info;
        EXPECT_EQ(asDb.QueryObject(RpcServerInfo::ClassType()), &info);
        EXPECT_EQ(asDb.ObjectKind(), RpcServerInfo::ClassType());
        EXPECT_STREQ(info.ObjectKind(), "varo::RpcServerInfo");
    }

    TEST(RpcServerInfoTest, ClassGuidAndBehavioursComeFromTheDatabase)
    {
        const RpcServerInfo info(kServerGuid, 1, L"a");
        EXPECT_EQ(info.GetClassGuid(), RpcServerInfo::GetClassId().GetGuid());
        EXPECT_NE(info.GetCloneBehavior(), nullptr);
        EXPECT_NE(info.GetSerializationBehavior(), nullptr);
        // A null object is a permitted argument here: the answer is the invalid GUID, or no
        // behaviour in the next line.
        EXPECT_EQ(DbObjectUtils::GetClassGuidThroughBuiltInMethod(nullptr), GuidUtils::GetInvalid());
        EXPECT_EQ(DbObjectUtils::GetBuiltInCloneBehavior(nullptr), nullptr);
        EXPECT_TRUE(info.CheckClassInheritanceRelationship());
        EXPECT_EQ(info.GetClassSchema(), RpcServerInfo::GetStaticClassSchema());
    }
}
