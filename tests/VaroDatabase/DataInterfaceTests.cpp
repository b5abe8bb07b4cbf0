// Element ids and module groups found through class schemas (NdbDataInterface), and the member
// lookup by property that every schema walk uses.

#include "ModelTestClasses.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        using Path = std::vector<std::wstring>;

        // Only the target is set, so it is the one id that a leaf made here adds to what a walk
        // finds.
        OwnerPtr<Leaf> MakeLeaf(int64_t target)
        {
            OwnerPtr<Leaf> leaf(new Leaf);
            leaf->Target() = ElementId(target);
            return leaf;
        }
    } // namespace

    class DataInterfaceHolderTest : public ::testing::Test
    {
    protected:
        // Plants ids 1 to 8, each in another kind of place: an id property, an inline record, an
        // owner, an owner inside an owner, an owner of a base type, a struct, a vector and a map.
        // The tests count on these exact numbers.
        void SetUp() override
        {
            holder.Id() = ElementId(1);
            holder.Inline().Target() = ElementId(2);
            holder.Child() = MakeLeaf(3);
            holder.Child()->Next() = MakeLeaf(4);
            // The id is set while the concrete type is at hand. Ownership then passes to the
            // holder as a TestShapeBase, and the walks have to reach the Id through that base
            // pointer.
            auto* pShape = new TestShape;
            pShape->Id() = ElementId(5);
            holder.Shape() = OwnerPtr<TestShapeBase>(pShape);
            holder.Extra().id = ElementId(6);
            // Id 1 is already the holder's own Id. The repeat lets the path test show which of two
            // places wins.
            holder.Ids() = {ElementId(7), ElementId(1)};
            holder.Leaves()[1] = MakeLeaf(8);
            // A key with an empty owner has to be stepped over: it adds no id, and the replacement
            // test expects it to be still null afterwards.
            holder.Leaves()[2] = OwnerPtr<Leaf>();
        }

        Holder holder;
    };

    TEST_F(DataInterfaceHolderTest, IdsAreFoundInEveryKindWithTheFirstPathToEach)
    {
        NdbElementIdSet ids;
        NdbElementIdPaths paths;
        Path path{L"root"};
        ReportRecorder reports;
        NdbDataInterface::GetReferencedElementIds(&holder, &ids, &paths, &path);
        EXPECT_TRUE(reports.Reports().empty());

        EXPECT_EQ(ids, (NdbElementIdSet{ElementId(1), ElementId(2), ElementId(3), ElementId(4), ElementId(5),
                                        ElementId(6), ElementId(7), ElementId(8)}));
        EXPECT_EQ(path, Path{L"root"}) << "the caller's path is back as it was";
        // Elements add no step for their index or key: 7 ends at Ids, and 8 goes from Leaves
        // straight to Target. The id inside Extra likewise ends at the property that holds the
        // struct.
        const std::pair<int64_t, Path> expected[] = {
            {1, {L"root", L"Id"}}, // not {root, Ids}: the first path stays
            {2, {L"root", L"Inline", L"Target"}},
            {3, {L"root", L"Child", L"Target"}},
            {4, {L"root", L"Child", L"Next", L"Target"}},
            {5, {L"root", L"Shape", L"Id"}},
            {6, {L"root", L"Extra"}},
            {7, {L"root", L"Ids"}},
            {8, {L"root", L"Leaves", L"Target"}},
        };
        // Compared before the loop, because subscripting a standard map adds an empty entry for a
        // missing key and would change the count.
        EXPECT_EQ(paths.size(), std::size(expected));
        for (const auto& [id, expectedPath] : expected)
            EXPECT_EQ(paths[ElementId(id)], expectedPath) << id;
    }

    TEST_F(DataInterfaceHolderTest, WithoutAPathOnlyIdsAreReported)
    {
        // 100 occurs nowhere in the holder, so the 9 below is this one plus the eight planted ids.
        NdbElementIdSet ids{ElementId(100)};
        NdbElementIdPaths paths;
        NdbDataInterface::GetReferencedElementIds(&holder, &ids, &paths, nullptr);
        EXPECT_EQ(ids.size(), 9u) << "added to what the set held";
        EXPECT_TRUE(paths.empty());
    }

    TEST_F(DataInterfaceHolderTest, NullArgumentsAndInvalidIdsReportNothing)
    {
        ReportRecorder reports;
        NdbDataInterface::GetReferencedElementIds(&holder, nullptr, nullptr, nullptr);
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pElementIds不应该为空"});

        NdbElementIdSet ids;
        // A null object and an object whose only id is invalid share one set, so the single check
        // at the end covers both calls.
        NdbDataInterface::GetReferencedElementIds(nullptr, &ids, nullptr, nullptr);
        Leaf leaf; // its target is the invalid id
        NdbDataInterface::GetReferencedElementIds(&leaf, &ids, nullptr, nullptr);
        EXPECT_TRUE(ids.empty());
    }

    TEST_F(DataInterfaceHolderTest, ReplacementReachesEveryKindAndLeavesOtherIds)
    {
        // 3 and 7 have no entry and must come through unchanged; 1 has one and occurs in two
        // places, so both must change.
        const NdbElementIdReplacements replacements = {
            {ElementId(1), ElementId(11)}, {ElementId(2), ElementId(12)}, {ElementId(4), ElementId(14)},
            {ElementId(5), ElementId(15)}, {ElementId(6), ElementId(16)}, {ElementId(8), ElementId(18)},
        };
        NdbDataInterface::ReplaceElementIds(&holder, replacements);
        EXPECT_EQ(holder.Id(), ElementId(11));
        EXPECT_EQ(holder.Inline().Target(), ElementId(12));
        EXPECT_EQ(holder.Child()->Target(), ElementId(3)) << "not in the map";
        EXPECT_EQ(holder.Child()->Next()->Target(), ElementId(14));
        EXPECT_EQ(holder.Shape()->GetShapeId(), ElementId(15));
        EXPECT_EQ(holder.Extra().id, ElementId(16));
        // {7, 1} becomes {7, 11}: the element is replaced in its place and the order stays.
        EXPECT_EQ(holder.Ids(), (std::vector<ElementId>{ElementId(7), ElementId(11)}));
        EXPECT_EQ(holder.Leaves()[1]->Target(), ElementId(18));
        EXPECT_EQ(holder.Leaves()[2].get(), nullptr);

        // Replacing with ids that map onward happens once, not repeatedly.
        NdbDataInterface::ReplaceElementIds(&holder, {{ElementId(11), ElementId(21)}, {ElementId(21), ElementId(31)}});
        // The Id was 11 after the first call. One lookup gives 21; looking the result up again
        // would give 31.
        EXPECT_EQ(holder.Id(), ElementId(21));
        NdbDataInterface::ReplaceElementIds(nullptr, replacements);
    }

    TEST(DataInterfaceDetectTest, AnObjectMayHoldIdsThroughAnyOfItsKinds)
    {
        // The leaf's target is still invalid, yet the answer is true: the question is whether the
        // object can hold an id, not whether it holds a valid one. The temporary owner lives until
        // the end of the full expression, so the raw pointer holds during the call.
        EXPECT_TRUE(NdbDataInterface::DetectElementId(OwnerPtr<Leaf>(new Leaf).get())) << "an id property";
        EXPECT_FALSE(NdbDataInterface::DetectElementId(nullptr));

        Stranger stranger; // one int property
        EXPECT_FALSE(NdbDataInterface::DetectElementId(&stranger));

        NoCopy noCopy; // a text and an owning pointer
        EXPECT_FALSE(NdbDataInterface::DetectElementId(&noCopy));
        // The same object gives false before this line and true after it, so the answer depends on
        // what the owner holds at the time and not only on the class declaration.
        noCopy.Owned() = OwnerPtr<Leaf>(new Leaf);
        EXPECT_TRUE(NdbDataInterface::DetectElementId(&noCopy)) << "a non-empty owner counts";
    }

    TEST_F(DataInterfaceHolderTest, ModuleGroupsOfTheObjectAndEverythingItHolds)
    {
        NdbModuleGroupSet groups;
        NdbDataInterface::CollectModuleGroupsOfNdbObject(&holder, groups);
        // Read from a schema rather than written out, so the expectation follows the group that
        // UniIdentity is registered under.
        const GUID databaseGroup = UniIdentity::GetStaticClassSchema()->GetModuleGroupGuid();
        EXPECT_EQ(groups, (NdbModuleGroupSet{ModelTestGroup(), ShapeTestGroup(), databaseGroup}));

        // Only what is held counts: a holder without the shape has no shape group.
        holder.Shape() = OwnerPtr<TestShapeBase>(new PlainShape(ElementId(1)));
        // Emptied first, so that the absence of the shape group is the result of this walk alone.
        groups.clear();
        NdbDataInterface::CollectModuleGroupsOfNdbObject(&holder, groups);
        EXPECT_EQ(groups, (NdbModuleGroupSet{ModelTestGroup(), databaseGroup}));

        groups.clear();
        NdbDataInterface::CollectModuleGroupsOfNdbObject(nullptr, groups);
        EXPECT_TRUE(groups.empty());
    }

    TEST(DataInterfaceMemberTest, MembersOutsideTheClassAreRefused)
    {
        Leaf leaf;
        const NdbClassSchema* pSchema = Leaf::GetStaticClassSchema();
        ASSERT_NE(pSchema, nullptr);
        const NdbPropertySchema* pCount = pSchema->FindPropertySchema(L"Count");
        ASSERT_NE(pCount, nullptr);
        // Addresses are compared, so the lookup must give the member itself and not a copy.
        EXPECT_EQ(NdbDataInterface::GetPropertyMember(&leaf, *pCount), &leaf.Count());

        ReportRecorder reports;
        // An 8-byte value that starts 4 bytes before the end of the object. For a 64-byte object
        // it would cover bytes 60 to 67, so a check of the start alone would let it through.
        const NdbPropertySchema outside(NdbPropertySchemaType::Value, 9, 1, 8, L"Outside", L"Int64",
                                        pSchema->GetObjectSize() - 4, kNdbPropertyAttributes);
        EXPECT_EQ(NdbDataInterface::GetPropertyMember(&leaf, outside), nullptr);
        NdbObject bare;
        // Here the property is a genuine one and the object is wrong: a plain NdbObject has no
        // Count member to point at.
        EXPECT_EQ(NdbDataInterface::GetPropertyMember(&bare, *pCount), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }
} // namespace varo::test
