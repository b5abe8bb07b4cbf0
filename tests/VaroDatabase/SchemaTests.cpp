// Class ids, the schema library and the upgrade manager's registrations.

#include "ClassId.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbObject.h"
#include "NdbUpgradeManager.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

namespace varo::test
{
    // One GUID is built from several spellings, and each must compare equal to the first. Letter
    // case and the spaces around the dashes therefore don't count towards identity.
    TEST(ClassIdTest, MadeFromGuidTextsInEitherCaseAndForm)
    {
        const ClassId upper(L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026278");
        EXPECT_FALSE(upper.IsEmpty());
        EXPECT_EQ(ClassId(L"20dba2ff - 0668 - 4cb6 - a533 - c73d42026278"), upper);
        EXPECT_EQ(ClassId(L"20dba2ff-0668-4cb6-a533-c73d42026278"), upper);
        // Text output has one fixed form, upper case with spaced dashes, whichever spelling was
        // read.
        EXPECT_EQ(upper.AsWString(), L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026278");
        EXPECT_EQ(ClassId(upper.GetGuid()), upper);
        EXPECT_TRUE(ClassId().IsEmpty());
        // Checked both ways, because an ordering that held in both directions would break sorted
        // containers keyed by id.
        EXPECT_TRUE(ClassId() < upper);
        EXPECT_FALSE(upper < ClassId());
        // Differs from the first id only in the last digit, 9 against 8, so the comparison must
        // reach the final byte.
        EXPECT_NE(ClassId(L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026279"), upper);
    }

    TEST(ClassIdTest, MalformedTextAssertsAndGivesTheEmptyId)
    {
        // Besides the empty text: a missing last group, a final Z that is not a hex digit, and a
        // complete GUID with an extra group after it.
        for (const wchar_t* text : {L"", L"20DBA2FF - 0668 - 4CB6 - A533", L"20DBA2FF - 0668 - 4CB6 - A533 - C73D4202627Z",
                                    L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026278 - 00"})
        {
            // Created anew for each text, so the count of one below belongs to that text alone.
            ReportRecorder reports;
            EXPECT_TRUE(ClassId(text).IsEmpty()) << text;
            // ASSERT rather than EXPECT, since the next line indexes the first entry.
            ASSERT_EQ(reports.Assertions().size(), 1u) << text;
            EXPECT_NE(reports.Assertions()[0].find(text), std::wstring::npos);
        }
        ReportRecorder reports;
        // The cast selects the text constructor, as a bare nullptr has no character type of its
        // own.
        EXPECT_TRUE(ClassId(static_cast<const wchar_t*>(nullptr)).IsEmpty());
        EXPECT_EQ(reports.Assertions().size(), 1u);
    }

    namespace
    {
        const GUID kGroup = {0x99999999, 0x8888, 0x7777, {0x66, 0x66, 0x55, 0x55, 0x44, 0x44, 0x33, 0x33}};

        // Registers in the single library instance that these tests share, so each test needs
        // class ids of its own; a repeated id returns null. The parent is found by its id: the
        // parent name passed here is the same fixed text for every class.
        NdbClassSchema* Register(const wchar_t* parentId, const wchar_t* classId, const wchar_t* name)
        {
            return NdbClassSchemaLibraryOfCode::GetInstance()->CreateClassSchema(
                ClassId(parentId), ClassId(classId), L"parent", name, nullptr, kGroup, L"SchemaTests", 64);
        }
    }

    TEST(SchemaLibraryTest, ChildMayComeBeforeItsParent)
    {
        const wchar_t* parentId = L"A0000000 - 0000 - 0000 - 0000 - 000000000001";
        const wchar_t* childId = L"A0000000 - 0000 - 0000 - 0000 - 000000000002";
        NdbClassSchema* child = Register(parentId, childId, L"LateChild");
        ASSERT_NE(child, nullptr);
        NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::Value, 9, 1, 4, child, L"Own", L"int32_t", 16, 273);
        // With the parent id still unknown to the library, the link reads as null and the property
        // list holds only the child's own entry.
        EXPECT_EQ(child->GetParentSchema(), nullptr);
        ASSERT_EQ(child->GetAllPropertySchemas().size(), 1u);

        NdbClassSchema* parent = Register(NdbObjectSchematic::GetClassId().AsWString().c_str(), parentId, L"LateParent");
        ASSERT_NE(parent, nullptr);
        NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::WString, 0, 0, 32, parent, L"Inherited",
                                          L"std::wstring", 8, 273);
        // Nothing was called on the child in between: registering the parent is enough to complete
        // the link.
        EXPECT_EQ(child->GetParentSchema(), parent);
        // Fetched again after the parent arrived. The list had 1 entry before and has 2 now, so
        // the first answer must not be kept as final.
        const auto& all = child->GetAllPropertySchemas();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0]->GetName(), L"Inherited"); // parents first
        EXPECT_EQ(all[1]->GetName(), L"Own");
        EXPECT_NE(child->FindPropertySchema(L"Inherited"), nullptr);
        EXPECT_TRUE(child->IsKindOf(ClassId(parentId)));
        EXPECT_FALSE(parent->IsKindOf(ClassId(childId)));
        EXPECT_EQ(NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchemaByName(L"LateChild"), child);
    }

    TEST(SchemaLibraryTest, AddPropertySchemaRecordsEveryArgument)
    {
        NdbClassSchema* schema = Register(L"", L"A0000000 - 0000 - 0000 - 0000 - 000000000003", L"Recorded");
        ASSERT_NE(schema, nullptr);
        // On success the call returns the kind it was given; a refusal returns Invalid instead.
        EXPECT_EQ(NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::ElementId, 10, 1, 8, schema, L"Id",
                                                    L"ElementId", 24, 273),
                  NdbPropertySchemaType::ElementId);
        NdbPropertySchema p;
        ASSERT_TRUE(schema->GetPropertySchema(L"Id", p));
        EXPECT_EQ(p.GetSchemaType(), NdbPropertySchemaType::ElementId);
        EXPECT_EQ(p.GetIntOrFloatType(), 10);
        EXPECT_EQ(p.GetIntBaseType(), 1);
        EXPECT_EQ(p.GetValueSize(), 8u);
        EXPECT_EQ(p.GetTypeName(), L"ElementId");
        EXPECT_EQ(p.GetOffset(), 24u);
        EXPECT_EQ(p.GetAttributes(), 273u);
        EXPECT_FALSE(schema->GetPropertySchema(L"Missing", p));
    }

    TEST(SchemaLibraryTest, RefusesWhatCannotBeRegistered)
    {
        // Set up before the first registration, so the total of four warnings at the end covers
        // the whole test.
        ReportRecorder reports;
        const wchar_t* id = L"A0000000 - 0000 - 0000 - 0000 - 000000000004";
        NdbClassSchema* first = Register(L"", id, L"Once");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Register(L"", id, L"Twice"), nullptr);
        EXPECT_EQ(NdbClassSchemaLibraryOfCode::GetInstance()->CreateClassSchema(ClassId(), ClassId(), L"", L"NoId",
                                                                                nullptr, kGroup, L"", 0),
                  nullptr);
        NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::Value, 2, 0, 8, first, L"P", L"double", 8, 273);
        // Same name but offset 16 instead of 8: a property is identified within its class by name,
        // and the second one is dropped.
        EXPECT_EQ(NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::Value, 2, 0, 8, first, L"P", L"double", 16, 273),
                  NdbPropertySchemaType::Invalid);
        EXPECT_EQ(NdbClassSchema::AddPropertySchema(NdbPropertySchemaType::Value, 2, 0, 8, nullptr, L"Q", L"double", 16, 273),
                  NdbPropertySchemaType::Invalid);
        EXPECT_EQ(first->GetOwnPropertySchemas().size(), 1u);
        // One warning per refusal: repeated class id, empty class id, repeated property name, null
        // schema. The last has index 3.
        EXPECT_EQ(reports.Warnings().size(), 4u);
        EXPECT_EQ(reports.Warnings()[3], L"pClassSchema是空？");
    }

    TEST(UpgradeManagerTest, ChangesAreKeptAsCopiesInVersionOrderBeforeTheirClassExists)
    {
        const ClassId id(L"B0000000 - 0000 - 0000 - 0000 - 000000000001");
        NdbUpgradeManager* manager = NdbUpgradeManager::GetInstance();
        // A class with no recorded changes counts as version 1.
        EXPECT_EQ(manager->GetCurrentVersion(id), 1u);

        int upgraderCalls = 0;
        // Inserted out of order, so that the sorted result below can't come from insertion order.
        for (uint32_t version : {4u, 2u, 3u})
        {
            // The change and the property changes passed to it are gone after each pass, so the
            // manager must hold its own copies for the checks after the loop.
            NdbClassSchemaChange change(version);
            change.AddPropertyChange(NdbAddPropertyChange(L"Added" + std::to_wstring(version), ClassId(), id,
                                                          NdbPropertySchemaType::Value, 8, 2, 0));
            // All three upgraders count into the same local by reference, so it has to outlive
            // every call to them.
            change.AddCustomizedUpgrader([&](const NdbObjectMemoryModelGroupNode*, NdbObjectMemoryModelGroupNode*) {
                ++upgraderCalls;
                return true;
            });
            change.AddPropertyChange(NdbDeletePropertyChange(L"Gone"));
            EXPECT_TRUE(manager->InsertClassSchemaChange(id, change));
        }
        // The current version is the highest one inserted, not the last, which was 3.
        EXPECT_EQ(manager->GetCurrentVersion(id), 4u);
        const auto changes = manager->GetClassSchemaChanges(id);
        ASSERT_EQ(changes.size(), 3u);
        for (size_t i = 0; i < changes.size(); ++i)
        {
            // Versions 2, 3 and 4 sit at indexes 0, 1 and 2.
            EXPECT_EQ(changes[i]->GetVersion(), i + 2);
            const auto& steps = changes[i]->GetSteps();
            ASSERT_EQ(steps.size(), 3u);
            // QueryObject yields null when the object is not of the requested class, which makes
            // the static_cast valid only for a matching type.
            const auto* added = static_cast<const NdbAddPropertyChange*>(
                steps[0].propertyChange->QueryObject(NdbAddPropertyChange::ClassType()));
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->GetPropertyName(), L"Added" + std::to_wstring(i + 2));
            EXPECT_EQ(added->GetClassId(), id);
            EXPECT_EQ(added->GetKind(), NdbPropertyChangeKind::Add);
            EXPECT_NE(added->QueryObject(NdbPropertyChangeBase::ClassType()), nullptr);
            // A step carries either a property change or an upgrader, and steps keep the order in
            // which they were added: add, upgrader, delete.
            EXPECT_EQ(steps[1].propertyChange, nullptr);
            ASSERT_TRUE(steps[1].upgrader);
            // Null nodes are fine here because the lambda ignores its arguments.
            EXPECT_TRUE(steps[1].upgrader(nullptr, nullptr));
            EXPECT_EQ(steps[2].propertyChange->GetKind(), NdbPropertyChangeKind::Delete);
            EXPECT_EQ(steps[2].propertyChange->QueryObject(NdbAddPropertyChange::ClassType()), nullptr);
        }
        // One call per change, all made in the loop above, so inserting and copying ran no
        // upgrader.
        EXPECT_EQ(upgraderCalls, 3);
    }

    // Since an unchanged class is already at version 1, the first change must lead to at least 2.
    TEST(UpgradeManagerTest, RefusesARepeatedVersionOrOneBelowTwo)
    {
        ReportRecorder reports;
        const ClassId id(L"B0000000 - 0000 - 0000 - 0000 - 000000000002");
        NdbUpgradeManager* manager = NdbUpgradeManager::GetInstance();
        EXPECT_TRUE(manager->InsertClassSchemaChange(id, NdbClassSchemaChange(2)));
        EXPECT_FALSE(manager->InsertClassSchemaChange(id, NdbClassSchemaChange(2)));
        EXPECT_FALSE(manager->InsertClassSchemaChange(id, NdbClassSchemaChange(1)));
        // Refused changes leave the stored one in place, and each refusal gives one warning.
        EXPECT_EQ(manager->GetClassSchemaChanges(id).size(), 1u);
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }
}
