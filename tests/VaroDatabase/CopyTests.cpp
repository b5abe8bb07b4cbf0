// Deep copies through the class schema (NdbObjectCopyUtils::CopyObject) and the built-in clone
// behaviour that hands them out as IDbObject.

#include "ModelTestClasses.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        // Only the address of this byte is used. It gives the tests a stable, non-null element
        // pointer, and nothing may call through it because no element object lives there.
        char g_elementStorage[1];
        IElement* FakeElement()
        {
            return reinterpret_cast<IElement*>(&g_elementStorage[0]);
        }

        const GUID kGuid = {0xCAFE0001, 0x0203, 0x0405, {0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D}};

        // The fields derive from the two arguments so that a test can predict them: count 1 gives
        // a ratio of 1 / 4.0 = 0.25 and a label ending in "1". Quarters are exact in binary
        // floating point, so tests can compare the ratio with plain equality. Next is not assigned
        // here; callers that want a chain attach it themselves.
        OwnerPtr<Leaf> MakeLeaf(int32_t count, int64_t target)
        {
            OwnerPtr<Leaf> leaf(new Leaf);
            leaf->Count() = count;
            leaf->Ratio() = count / 4.0;
            leaf->Label() = L"leaf \u4E2D" + std::to_wstring(count);
            leaf->Target() = ElementId(target);
            leaf->Guid() = kGuid;
            leaf->Flag() = true;
            return leaf;
        }

        // CopyObject returns its result as an NdbObject owner, and the cast hands that ownership
        // to a pointer of the type the test expects. The tests check the result for null before
        // they read through it.
        template <class T> OwnerPtr<T> CopyAs(const NdbObject* pObject)
        {
            OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(pObject);
            return TransferOwnershipCast<T>(copy);
        }
    } // namespace

    // The test framework builds a new fixture for each test, so a test may replace or clear parts
    // of the source without affecting the others.
    class CopyHolderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            source.Count() = 41;
            source.Name() = L"holder";
            source.Id() = ElementId(9);
            source.Uid() = UniIdentity(kGuid);
            source.Inline().Count() = 3;
            source.Inline().Target() = ElementId(33);
            source.Inline().Uid() = UniIdentity(kGuid);
            source.Child() = MakeLeaf(1, 100);
            // The child has to be in place first, as the second leaf is reached through it. The
            // chain gives the copy two levels of ownership to follow.
            source.Child()->Next() = MakeLeaf(2, 200);
            source.Shape() = OwnerPtr<TestShapeBase>(new TestShape);
            // The static cast is valid only because the line above stored a TestShape. If that
            // type changes, this line has to change with it.
            static_cast<TestShape*>(source.Shape().get())->Id() = ElementId(77);
            source.Extra().id = ElementId(55);
            source.Extra().text = L"extra";
            source.Element() = FakeElement();
            source.Ids() = {ElementId(1), ElementId(2)};
            source.Leaves()[5] = MakeLeaf(5, 500);
            // A key with a null owner is a case of its own: the copy has to keep the entry and
            // leave it empty.
            source.Leaves()[6] = OwnerPtr<Leaf>();
        }

        Holder source;
    };

    TEST_F(CopyHolderTest, EveryKindIsCopiedDeeplyAndIndependently)
    {
        // The recorder is created before the copy so that it sees whatever the copy reports; a
        // complete copy is expected to report nothing.
        ReportRecorder reports;
        OwnerPtr<Holder> copy = CopyAs<Holder>(&source);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_TRUE(reports.Reports().empty());

        EXPECT_EQ(copy->Count(), 41);
        EXPECT_EQ(copy->Name(), L"holder");
        EXPECT_EQ(copy->Id(), ElementId(9));
        EXPECT_EQ(copy->Uid(), UniIdentity(kGuid));
        EXPECT_EQ(copy->Inline().Count(), 3);
        EXPECT_EQ(copy->Inline().Target(), ElementId(33));
        EXPECT_EQ(copy->Inline().Uid(), UniIdentity(kGuid));
        // The inline object is a member of the holder, not a separately owned one, yet it too must
        // be notified once that it is a clone.
        EXPECT_EQ(copy->Inline().clonedCalls, 1);
        EXPECT_EQ(copy->Extra().id, ElementId(55));
        EXPECT_EQ(copy->Extra().text, L"extra");
        EXPECT_EQ(copy->Element(), FakeElement()) << "element pointers are copied as they are";
        EXPECT_EQ(copy->Ids(), source.Ids());

        // Owned objects: equal, but objects of their own.
        ASSERT_NE(copy->Child().get(), nullptr);
        EXPECT_NE(copy->Child().get(), source.Child().get());
        EXPECT_EQ(copy->Child()->Count(), 1);
        EXPECT_EQ(copy->Child()->Ratio(), 0.25);
        EXPECT_EQ(copy->Child()->Label(), source.Child()->Label());
        EXPECT_EQ(copy->Child()->Target(), ElementId(100));
        EXPECT_EQ(copy->Child()->Guid(), kGuid);
        EXPECT_TRUE(copy->Child()->Flag());
        EXPECT_EQ(copy->Child()->clonedCalls, 1);
        ASSERT_NE(copy->Child()->Next().get(), nullptr);
        // Comparing addresses at the second level shows that the copy recurses. A shallow copy of
        // the child would hold equal values here but share the same leaf.
        EXPECT_NE(copy->Child()->Next().get(), source.Child()->Next().get());
        EXPECT_EQ(copy->Child()->Next()->Target(), ElementId(200));
        ASSERT_NE(copy->Shape().get(), nullptr);
        EXPECT_NE(copy->Shape().get(), source.Shape().get());
        EXPECT_EQ(copy->Shape()->GetShapeId(), ElementId(77));
        // The size is checked before any lookup because indexing with a missing key adds it, as
        // the fixture does to fill the container. Checked afterwards, a dropped null entry could
        // go unnoticed.
        ASSERT_EQ(copy->Leaves().size(), 2u);
        ASSERT_NE(copy->Leaves()[5].get(), nullptr);
        EXPECT_NE(copy->Leaves()[5].get(), source.Leaves()[5].get());
        EXPECT_EQ(copy->Leaves()[5]->Target(), ElementId(500));
        EXPECT_EQ(copy->Leaves()[6].get(), nullptr);

        // Changing the copy leaves the source as it was.
        copy->Name() = L"changed";
        copy->Child()->Label() = L"changed";
        copy->Ids().push_back(ElementId(3));
        copy->Leaves()[5]->Count() = 0;
        // Releasing the copy destroys what it owns, so the checks below also show that the
        // source's child, next leaf and map entries did not belong to the copy.
        copy = OwnerPtr<Holder>();
        EXPECT_EQ(source.Name(), L"holder");
        // The escape takes exactly four hex digits, so the final 1 is a separate character: the
        // count that MakeLeaf appended.
        EXPECT_EQ(source.Child()->Label(), L"leaf \u4E2D1");
        EXPECT_EQ(source.Ids().size(), 2u);
        EXPECT_EQ(source.Leaves()[5]->Count(), 5);
        EXPECT_EQ(source.Child()->Next()->Target(), ElementId(200));
    }

    TEST_F(CopyHolderTest, EmptyOwnersReplaceTheDefaultsOfTheNewObject)
    {
        // A new holder owns a default child; the copy of a holder without one must not.
        source.Child() = OwnerPtr<Leaf>();
        OwnerPtr<Holder> copy = CopyAs<Holder>(&source);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy->Child().get(), nullptr);
    }

    TEST_F(CopyHolderTest, OwnedObjectsThatAreNotDatabaseObjectsCopyThroughTheirCloneBehaviour)
    {
        // This replaces the fixture's TestShape with an object that the schema copy cannot handle
        // as an NdbObject, so its own clone behaviour has to produce the duplicate.
        source.Shape() = OwnerPtr<TestShapeBase>(new PlainShape(ElementId(12)));
        OwnerPtr<Holder> copy = CopyAs<Holder>(&source);
        ASSERT_NE(copy.get(), nullptr);
        ASSERT_NE(copy->Shape().get(), nullptr);
        EXPECT_NE(copy->Shape().get(), source.Shape().get());
        EXPECT_NE(dynamic_cast<PlainShape*>(copy->Shape().get()), nullptr);
        EXPECT_EQ(copy->Shape()->GetShapeId(), ElementId(12));

        // Without a clone behaviour the copy holds nothing, and says so.
        source.Shape() = OwnerPtr<TestShapeBase>(new PlainShape(ElementId(13), false));
        // Created after the first copy, the recorder counts only the reports of the second one,
        // where the shape cannot be cloned.
        ReportRecorder reports;
        copy = CopyAs<Holder>(&source);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy->Shape().get(), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 1u);
        EXPECT_EQ(copy->Child()->Target(), ElementId(100)) << "the other properties are still copied";
    }

    TEST(CopyObjectTest, ClassesWithoutACopyConstructorAreCopied)
    {
        NoCopy source;
        source.Text() = L"no copy";
        source.Owned() = MakeLeaf(8, 800);
        OwnerPtr<NoCopy> copy = CopyAs<NoCopy>(&source);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy->Text(), L"no copy");
        ASSERT_NE(copy->Owned().get(), nullptr);
        EXPECT_NE(copy->Owned().get(), source.Owned().get());
        EXPECT_EQ(copy->Owned()->Target(), ElementId(800));
    }

    TEST(CopyObjectTest, ACopyIsOfTheSourcesDynamicClass)
    {
        DerivedLeaf source;
        source.Count() = 4;
        source.Extra() = L"derived";
        const Leaf& asBase = source;
        // The argument has the static type Leaf, so the derived part, Extra, survives only if the
        // class is looked up from the object itself.
        OwnerPtr<DerivedLeaf> copy = CopyAs<DerivedLeaf>(&asBase);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy->Count(), 4);
        EXPECT_EQ(copy->Extra(), L"derived");
        // One call is expected for the whole object, not one for each class in its hierarchy, and
        // the source is not notified at all.
        EXPECT_EQ(copy->clonedCalls, 1);
        EXPECT_EQ(source.clonedCalls, 0);
    }

    TEST(CopyObjectTest, ContainersCopyThroughTheirOwnClone)
    {
        TestIdList list;
        list.GetFW() = {ElementId(4), ElementId(5)};
        OwnerPtr<TestIdList> copy = CopyAs<TestIdList>(&list);
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_EQ(copy->Get(), list.Get());
    }

    TEST(CopyObjectTest, NullAndUnregisteredObjectsGiveNothing)
    {
        EXPECT_EQ(NdbObjectCopyUtils::CopyObject(nullptr).get(), nullptr);
        NdbObject bare; // no class schema
        // The null call above comes before the recorder, so the single warning counted below
        // belongs to the object without a schema. That case is a warning, not an assertion.
        ReportRecorder reports;
        EXPECT_EQ(NdbObjectCopyUtils::CopyObject(&bare).get(), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 1u);
        EXPECT_TRUE(reports.Assertions().empty());
    }

    TEST(BuiltInCloneBehaviorTest, ClonesDatabaseObjectsAsIDbObject)
    {
        TestShape shape;
        shape.Id() = ElementId(21);
        const IDbObjectCloneBehavior* pBehavior = shape.GetCloneBehavior();
        ASSERT_NE(pBehavior, nullptr);
        // The behaviour receives the object to clone as an argument, so it is not tied to the
        // shape it came from. The last check relies on this when it passes in a different object.
        OwnerPtr<IDbObject> copy = pBehavior->Clone(shape);
        ASSERT_NE(copy.get(), nullptr);
        // The clone arrives as an IDbObject, and the dynamic cast confirms that the object behind
        // it is a full TestShape.
        auto* pCopy = dynamic_cast<TestShape*>(copy.get());
        ASSERT_NE(pCopy, nullptr);
        EXPECT_NE(pCopy, &shape);
        EXPECT_EQ(pCopy->Id(), ElementId(21));

        const IDbObjectSerializationBehavior* pSerialization = shape.GetSerializationBehavior();
        ASSERT_NE(pSerialization, nullptr);
        EXPECT_TRUE(pSerialization->IsSchematic());

        // Objects that are not database objects get no built-in behaviour; cloning one through
        // another object's behaviour gives nothing.
        PlainShape plain(ElementId(1));
        EXPECT_EQ(DbObjectUtils::GetBuiltInCloneBehavior(&plain), nullptr);
        EXPECT_EQ(DbObjectUtils::GetBuiltInSerializationBehavior(&plain), nullptr);
        EXPECT_EQ(DbObjectUtils::GetBuiltInCloneBehavior(nullptr), nullptr);
        ReportRecorder reports;
        EXPECT_EQ(pBehavior->Clone(plain).get(), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 1u);
    }
} // namespace varo::test
