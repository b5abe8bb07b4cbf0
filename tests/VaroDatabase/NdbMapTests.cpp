// The map container: accessors and their notices, element-id reporting and replacement, clone,
// move, reading from memory-model nodes (including hostile ones), writing and module groups, for
// the three instances the library uses.

#include "ChangeRecorder.h"
#include "ContainerTestClasses.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbMap.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>

namespace varo
{
    namespace test
    {
        namespace
        {
            // A one-byte count.
            constexpr uint64_t kEmptyContainerHeaderSize = 1;

            using IdMap = NdbMap<int64_t, ElementId>;
            using TextMap = NdbMap<std::wstring, std::wstring>;
            using ShapeMap = NdbMap<std::wstring, OwnerPtr<IGraphicsElementShape>>;

            // Gives the shape back already typed as an owner of the interface, which is the value
            // type of ShapeMap, so a test can assign the result straight into an entry. The object
            // made is a TestElementShape, the class whose live count the ownership tests check.
            OwnerPtr<IGraphicsElementShape> Shape(int64_t id, const std::wstring& label = L"")
            {
                return OwnerPtr<IGraphicsElementShape>(new TestElementShape(id, label));
            }

            // Reads the id through the owner without assuming that it holds anything. An empty
            // owner gives -2, an id that no test here gives a shape, so a lost shape shows up as a
            // failed comparison rather than a null dereference.
            int64_t ShapeIdOf(const OwnerPtr<IGraphicsElementShape>& shape)
            {
                return shape ? shape->GetShapeElementId().AsInt64() : -2;
            }

            // An object the database owns that is no container of any kind; counts its deletion.
            class Probe : public NdbObject, public LiveCount<Probe>
            {
            };
        }

        class NdbMapTest : public ::testing::Test
        {
        protected:
            // GoogleTest builds a new fixture for each test, so the recorder lives for one test
            // only. Tests compare the whole list of warnings, so one extra warning fails them; a
            // test with several phases calls Clear between them.
            ReportRecorder reports;
        };

        // ---- Accessors of a map property ----

        TEST_F(NdbMapTest, SetCopiesAndAnnouncesTheWrite)
        {
            ContainerHolder holder;
            ChangeRecorder changes;
            // The entries are given out of key order on purpose: std::map sorts them, so the
            // expected value lists 1 before 5.
            holder.SetIds(std::map<int64_t, ElementId>{{5, ElementId(50)}, {1, ElementId(10)}});
            EXPECT_EQ(holder.Ids(), (std::map<int64_t, ElementId>{{1, ElementId(10)}, {5, ElementId(50)}}));
            EXPECT_EQ(changes.Notices(&holder), ChangeRecorder::Writes(1));
            // Compares addresses, not contents: the property accessor and the container must
            // expose the same map object, not a copy of it.
            EXPECT_EQ(&holder.IdsContainer().Get(), &holder.Ids());

            // Assigning the map its own value keeps it and still announces the write.
            changes.Clear();
            // Ids() refers to the stored map itself, so the setter's argument and its target are
            // one object here. A setter that emptied the target before copying would lose both
            // entries.
            holder.SetIds(holder.Ids());
            EXPECT_EQ(holder.Ids().size(), 2u);
            EXPECT_EQ(changes.Notices(&holder), ChangeRecorder::Writes(1));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbMapTest, ForWriteAccessSendsValidationAndPreChangeOnly)
        {
            ContainerHolder holder;
            ChangeRecorder changes;
            // The accessor hands out a reference and returns before the caller stores anything
            // through it, so it can announce only what comes before a change. The assignment of
            // L"b" happens afterwards, and the notices expected below contain none that follows a
            // write.
            holder.NamesFW()[L"a"] = L"b";
            EXPECT_EQ(changes.Notices(&holder), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
            EXPECT_EQ(holder.Names().at(L"a"), L"b");
        }

        TEST_F(NdbMapTest, SetOfAnOwnerMapWarnsLeavesItAndStillAnnounces)
        {
            ContainerHolder holder;
            holder.ShapesFW()[L"plan"] = Shape(7);
            // Created after the shape is stored, so the notices of that ShapesFW call are not in
            // the list and only those of SetShapes are compared.
            ChangeRecorder changes;
            // An empty map makes the check decisive: had the set gone through, the size would be 0
            // instead of 1 and shape 7 would be gone.
            const std::map<std::wstring, OwnerPtr<IGraphicsElementShape>> other;
            holder.SetShapes(other);
            ASSERT_EQ(holder.Shapes().size(), 1u);
            EXPECT_EQ(ShapeIdOf(holder.Shapes().at(L"plan")), 7);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"包含值为varo::OwnerPtr的map不支持直接赋值"});
            // The full set of write notices is expected even though the map did not change, so
            // observers cannot take a notice as proof of a new value.
            EXPECT_EQ(changes.Notices(&holder), ChangeRecorder::Writes(1));
        }

        TEST_F(NdbMapTest, SchemaTypeAndInheritedIdentity)
        {
            const IdMap ids;
            const TextMap texts;
            const ShapeMap shapes;
            // Goes through base pointers, so what is tested is what generic code sees when it
            // knows only NdbObjectContainer.
            for (const NdbObjectContainer* p : std::initializer_list<const NdbObjectContainer*>{&ids, &texts, &shapes})
            {
                EXPECT_EQ(p->GetSchemaType(), NdbPropertySchemaType::Map);
                // Pins the number behind the enumerator. Inserting an enumerator ahead of Map
                // would shift it and fail here, while the comparison by name above would still
                // pass.
                EXPECT_EQ(static_cast<int>(p->GetSchemaType()), 12);
                // All three instances answer with the class type of the base container, so this
                // value cannot tell one kind of map from another; code that needs the exact type
                // has to look further, as MoveFrom must.
                EXPECT_EQ(p->ObjectKind(), NdbObjectContainer::ClassType());
                EXPECT_EQ(p->QueryObject(NdbObjectContainer::ClassType()), p);
                EXPECT_EQ(p->GetClassSchema(), nullptr);
            }
        }

        // Copy of a value map: an independent map; move: the source is left empty.
        TEST_F(NdbMapTest, CopyAndMoveOfTheContainer)
        {
            // Checked while compiling, so a violation stops the build instead of failing one test.
            // std::map answers the copy traits with true whatever its value type is, so the
            // refusal for ShapeMap does not follow from the map's own traits.
            static_assert(std::is_copy_constructible<IdMap>::value, "a map of ids copies");
            static_assert(!std::is_copy_constructible<ShapeMap>::value, "a map of owners does not copy");
            static_assert(!std::is_copy_assignable<ShapeMap>::value, "a map of owners does not copy");

            IdMap source;
            source.GetFW() = {{1, ElementId(10)}};
            IdMap copy(source);
            // Changes the copy after it was made; the source still has one entry, which shows that
            // the two do not share storage.
            copy.GetFW()[2] = ElementId(20);
            EXPECT_EQ(source.Get().size(), 1u);
            // A second name for the same object turns the next line into a self-assignment, which
            // has to keep both entries.
            const IdMap& alias = copy;
            copy = alias;
            EXPECT_EQ(copy.Get().size(), 2u);

            ShapeMap shapes;
            shapes.GetFW()[L"a"] = Shape(1);
            ShapeMap moved(std::move(shapes));
            // Looking into the moved-from container is intended: the library promises an empty map
            // here, not merely some valid state.
            EXPECT_TRUE(shapes.Get().empty());
            ShapeMap target;
            target.GetFW()[L"old"] = Shape(2);
            // Move assignment replaces and does not merge. Shape 2 under L"old" has to be deleted
            // on the way, which leaves shape 1 as the only live object in the count below.
            target = std::move(moved);
            EXPECT_TRUE(moved.Get().empty());
            ASSERT_EQ(target.Get().size(), 1u);
            EXPECT_EQ(ShapeIdOf(target.Get().at(L"a")), 1);
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 1);
        }

        // ---- Element ids ----

        TEST_F(NdbMapTest, NullIdSetIsReportedAndNothingElseHappens)
        {
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}};
            NdbElementIdPaths paths;
            std::vector<std::wstring> path{L"P"};
            // Paths and path are both usable, so only the null set is at fault. The empty path map
            // afterwards shows that the set is checked before anything is recorded.
            ids.ReportElementIds(nullptr, &paths, &path);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pModelIds不应该为空"});
            EXPECT_TRUE(paths.empty());
        }

        TEST_F(NdbMapTest, EachKindsReporterRefusesANullIdSet)
        {
            // Calls the per-kind helpers directly, past the container's own check, whose message
            // names another parameter. The kinds that hold no ids, int64_t and std::wstring, have
            // to refuse a null set too, which makes four equal warnings.
            ReportElementIdHelper<int64_t>::ReportElementId(1, nullptr, nullptr, nullptr);
            ReportElementIdHelper<ElementId>::ReportElementId(ElementId(1), nullptr, nullptr, nullptr);
            ReportElementIdHelper<std::wstring>::ReportElementId(L"x", nullptr, nullptr, nullptr);
            ReportElementIdHelper<OwnerPtr<IGraphicsElementShape>>::ReportElementId(Shape(1), nullptr, nullptr, nullptr);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>(4, L"pElementIds不应该为空"));
        }

        TEST_F(NdbMapTest, IdMapReportsEveryValueOnceAndKeepsTheFirstPath)
        {
            IdMap ids;
            // An empty map reports no ids although its value type could hold them; for this kind
            // the answer depends on the entries. Owner maps differ, as the shape test further down
            // shows.
            EXPECT_FALSE(ids.DetectElementId());
            // Keys 3 and 1 share the id 30, so three entries give two distinct ids. Key 1 is not
            // an id, which the last count in this test relies on.
            ids.GetFW() = {{3, ElementId(30)}, {1, ElementId(30)}, {2, ElementId(20)}};
            EXPECT_TRUE(ids.DetectElementId());

            NdbElementIdSet found;
            NdbElementIdPaths paths;
            std::vector<std::wstring> first{L"First"};
            std::vector<std::wstring> second{L"Second"};
            ids.ReportElementIds(&found, &paths, &first);
            // Reports the same ids again under another path. The entries for 20 and 30 exist by
            // then and must not be overwritten, so the path found first stays.
            ids.ReportElementIds(&found, &paths, &second);
            EXPECT_EQ(found, (NdbElementIdSet{ElementId(20), ElementId(30)}));
            ASSERT_EQ(paths.size(), 2u);
            EXPECT_EQ(paths.at(ElementId(30)), first);

            // Without a path, or without a path map, only the set is filled.
            NdbElementIdSet alone;
            NdbElementIdPaths untouched;
            ids.ReportElementIds(&alone, &untouched, nullptr);
            ids.ReportElementIds(&alone, nullptr, &first);
            EXPECT_EQ(alone.size(), 2u);
            EXPECT_TRUE(untouched.empty());
            // Keys are never reported.
            EXPECT_EQ(alone.count(ElementId(1)), 0u);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbMapTest, TextMapNeverHoldsIds)
        {
            TextMap texts;
            // The texts look like numbers on purpose. Neither the report nor the replacement of 1
            // by 2 may read an id out of a text, so the map has to come back unchanged.
            texts.GetFW() = {{L"1", L"2"}, {L"3", L"4"}};
            EXPECT_FALSE(texts.DetectElementId());
            NdbElementIdSet found;
            texts.ReportElementIds(&found, nullptr, nullptr);
            EXPECT_TRUE(found.empty());
            texts.ReplaceElementIds({{ElementId(1), ElementId(2)}});
            EXPECT_EQ(texts.Get(), (std::map<std::wstring, std::wstring>{{L"1", L"2"}, {L"3", L"4"}}));
        }

        TEST_F(NdbMapTest, ReplacementRewritesValuesOnlyAndKeepsOrder)
        {
            IdMap ids;
            ids.GetFW() = {{-5, ElementId(1)}, {0, ElementId(2)}, {9, ElementId(3)}};
            // Follow the table: value 1 becomes 100, value 2 has no entry and stays, value 3
            // becomes 300. The entry for 9 matches a key only; it would show up as 900 if keys
            // were rewritten.
            ids.ReplaceElementIds({{ElementId(1), ElementId(100)}, {ElementId(3), ElementId(300)}, {ElementId(9), ElementId(900)}});
            // Copied into a vector so that the comparison covers the order of iteration as well as
            // the contents.
            const std::vector<std::pair<const int64_t, ElementId>> entries(ids.Get().begin(), ids.Get().end());
            EXPECT_EQ(entries, (std::vector<std::pair<const int64_t, ElementId>>{
                                   {-5, ElementId(100)}, {0, ElementId(2)}, {9, ElementId(300)}}));
        }

        // Owned shapes: a schematic shape through its schema, a cloneable through its own
        // operations (without paths), anything else and empty owners not at all.
        TEST_F(NdbMapTest, ShapeMapReportsAndReplacesThroughEachObjectsKind)
        {
            ShapeMap shapes;
            shapes.GetFW()[L"empty"] = OwnerPtr<IGraphicsElementShape>();
            EXPECT_TRUE(shapes.DetectElementId()); // an owner is taken to hold ids, even when empty
            shapes.GetFW()[L"schematic"] = Shape(11);
            shapes.GetFW()[L"cloneable"] = OwnerPtr<IGraphicsElementShape>(new CloneableShape(22));
            // Carries the id 33 but belongs to neither kind that can report, so 33 must be missing
            // from the set below and must survive the replacement.
            shapes.GetFW()[L"plain"] = OwnerPtr<IGraphicsElementShape>(new PlainShape(33, PlainShape::CloneMode::Copies));

            NdbElementIdSet found;
            NdbElementIdPaths paths;
            std::vector<std::wstring> path{L"ViewGreps"};
            shapes.ReportElementIds(&found, &paths, &path);
            EXPECT_EQ(found, (NdbElementIdSet{ElementId(11), ElementId(22)}));
            // The id of the cloneable is in the set but has no path, while the schematic shape has
            // one. Code that reads the path map must therefore expect ids without an entry.
            EXPECT_EQ(paths.count(ElementId(22)), 0u);
            EXPECT_EQ(paths.count(ElementId(11)), 1u);
            EXPECT_FALSE(dynamic_cast<const CloneableShape&>(*shapes.Get().at(L"cloneable")).ReportedWithPaths());

            // The table also offers a replacement for 33. That the plain shape keeps 33 shows it
            // is left out because of its kind and not for want of a matching entry.
            shapes.ReplaceElementIds({{ElementId(11), ElementId(111)}, {ElementId(22), ElementId(222)}, {ElementId(33), ElementId(333)}});
            EXPECT_EQ(ShapeIdOf(shapes.Get().at(L"schematic")), 111);
            EXPECT_EQ(ShapeIdOf(shapes.Get().at(L"cloneable")), 222);
            EXPECT_EQ(ShapeIdOf(shapes.Get().at(L"plain")), 33);
            EXPECT_TRUE(shapes.Get().at(L"empty").IsEmpty());
        }

        // ---- Clone and move ----

        TEST_F(NdbMapTest, CloneOfValueMapsIsEqualAndIndependent)
        {
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}, {2, ElementId(20)}};
            OwnerPtr<NdbObject> clone = ids.Clone();
            // Clone returns an owner of the base type, so the cast checks that the clone is the
            // same instance of the template. The ASSERT stops the test before a null result is
            // dereferenced.
            IdMap* pIds = dynamic_cast<IdMap*>(clone.get());
            ASSERT_NE(pIds, nullptr);
            EXPECT_EQ(pIds->Get(), ids.Get());
            // Adds to the clone only; the original staying at two entries shows that the maps are
            // separate.
            pIds->GetFW()[3] = ElementId(30);
            EXPECT_EQ(ids.Get().size(), 2u);

            TextMap texts;
            texts.GetFW() = {{L"路径", L"名称"}};
            OwnerPtr<NdbObject> textClone = texts.Clone();
            ASSERT_NE(dynamic_cast<TextMap*>(textClone.get()), nullptr);
            EXPECT_EQ(dynamic_cast<TextMap*>(textClone.get())->Get(), texts.Get());
        }

        // Each owned value copied by its kind; a copy of another type, an object without a
        // clone behaviour and a non-schematic database object give empty values, and nothing
        // leaks or is freed twice (the sanitizer build checks).
        TEST_F(NdbMapTest, CloneCopiesOwnedShapesDeeply)
        {
            {
                // The inner block ends the life of the map and the clone before the final counts,
                // so those counts see what the destructors left behind.
                ShapeMap shapes;
                shapes.GetFW()[L"a-schematic"] = Shape(1, L"plan");
                shapes.GetFW()[L"b-plain"] = OwnerPtr<IGraphicsElementShape>(new PlainShape(2, PlainShape::CloneMode::Copies));
                shapes.GetFW()[L"c-other-type"] =
                    OwnerPtr<IGraphicsElementShape>(new PlainShape(3, PlainShape::CloneMode::GivesOtherType));
                shapes.GetFW()[L"d-no-behavior"] =
                    OwnerPtr<IGraphicsElementShape>(new PlainShape(4, PlainShape::CloneMode::NoBehavior));
                shapes.GetFW()[L"e-cloneable"] = OwnerPtr<IGraphicsElementShape>(new CloneableShape(5));
                shapes.GetFW()[L"f-empty"] = OwnerPtr<IGraphicsElementShape>();

                OwnerPtr<NdbObject> clone = shapes.Clone();
                const ShapeMap* pClone = dynamic_cast<const ShapeMap*>(clone.get());
                ASSERT_NE(pClone, nullptr);
                const auto& copied = pClone->Get();
                // Values that could not be copied keep their keys with an empty owner, so the
                // clone has all six entries. A caller cannot judge from the size whether every
                // object was copied.
                ASSERT_EQ(copied.size(), 6u);
                ASSERT_FALSE(copied.at(L"a-schematic").IsEmpty());
                EXPECT_NE(copied.at(L"a-schematic").get(), shapes.Get().at(L"a-schematic").get());
                EXPECT_EQ(ShapeIdOf(copied.at(L"a-schematic")), 1);
                EXPECT_EQ(dynamic_cast<const TestElementShape&>(*copied.at(L"a-schematic")).GetLabel(), L"plan");
                EXPECT_EQ(ShapeIdOf(copied.at(L"b-plain")), 2);
                EXPECT_NE(copied.at(L"b-plain").get(), shapes.Get().at(L"b-plain").get());
                EXPECT_TRUE(copied.at(L"c-other-type").IsEmpty());
                EXPECT_TRUE(copied.at(L"d-no-behavior").IsEmpty());
                // The cloneable is a database object without a schema, so it ends up empty here
                // even though it takes part in reporting and replacing ids.
                EXPECT_TRUE(copied.at(L"e-cloneable").IsEmpty());
                EXPECT_TRUE(copied.at(L"f-empty").IsEmpty());
                // Every empty owner shares the one null deleter.
                EXPECT_EQ(copied.at(L"f-empty").GetDeleter(), GetNullOwnerPtrDeleter());
                EXPECT_EQ(copied.at(L"c-other-type").GetDeleter(), GetNullOwnerPtrDeleter());

                // Two means the original and its copy. For PlainShape the four are the three
                // originals under b, c and d plus the single copy made of b.
                EXPECT_EQ(LiveCount<TestElementShape>::Count(), 2);
                EXPECT_EQ(LiveCount<PlainShape>::Count(), 4);
                // The copy of another type was refused and deleted; its source is still owned.
                EXPECT_EQ(LiveCount<TaggedRecord>::Count(), 0);
                EXPECT_NE(shapes.Get().at(L"c-other-type").get(), nullptr);
                // Deleting the clone leaves the originals alive and unchanged.
                clone = nullptr;
                // Dropping the clone takes away exactly one object of each class: 2 becomes 1 for
                // the schematic shape and 4 becomes 3 for the plain ones.
                EXPECT_EQ(LiveCount<TestElementShape>::Count(), 1);
                EXPECT_EQ(LiveCount<PlainShape>::Count(), 3);
                EXPECT_EQ(ShapeIdOf(shapes.Get().at(L"a-schematic")), 1);
            }
            // Destroying the map deletes every owned object, each as its whole type.
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 0);
            EXPECT_EQ(LiveCount<PlainShape>::Count(), 0);
            EXPECT_EQ(LiveCount<CloneableShape>::Count(), 0);
        }

        TEST_F(NdbMapTest, MoveFromTakesOverEntriesOfTheSameType)
        {
            ShapeMap target;
            target.GetFW()[L"old"] = Shape(1);
            OwnerPtr<ShapeMap> source(new ShapeMap());
            source->GetFW()[L"new"] = Shape(2);
            // The argument owns the source container, so its entries are taken over and the
            // container itself goes away. The single entry afterwards shows replacement rather
            // than merging: shape 1 is deleted and only shape 2 is still alive.
            target.MoveFrom(OwnerPtr<NdbObject>(std::move(source)));
            ASSERT_EQ(target.Get().size(), 1u);
            EXPECT_EQ(ShapeIdOf(target.Get().at(L"new")), 2);
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 1);
        }

        TEST_F(NdbMapTest, MoveFromAnotherTypeChangesNothingAndDeletesTheArgument)
        {
            IdMap target;
            target.GetFW() = {{1, ElementId(10)}};
            // Ownership passes to MoveFrom even when it can do nothing with the object, so the
            // probe must be gone once the statement ends.
            target.MoveFrom(OwnerPtr<NdbObject>(new Probe()));
            EXPECT_EQ(LiveCount<Probe>::Count(), 0);

            // The harder case: this is also a map and has the same ObjectKind and schema type as
            // the target. Only the key and value types differ, so a check on the kind alone would
            // let the wrong container through.
            OwnerPtr<ShapeMap> otherMap(new ShapeMap());
            otherMap->GetFW()[L"x"] = Shape(5);
            target.MoveFrom(OwnerPtr<NdbObject>(std::move(otherMap)));
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 0);
            EXPECT_EQ(target.Get(), (std::map<int64_t, ElementId>{{1, ElementId(10)}}));

            // An empty owner is the third argument that changes nothing; it must not be
            // dereferenced.
            target.MoveFrom(OwnerPtr<NdbObject>());
            EXPECT_EQ(target.Get().size(), 1u);
        }

        // ---- Reading from memory-model nodes ----

        TEST_F(NdbMapTest, ReadingANodeThatIsNoGroupIsRefused)
        {
            NodeBuilder b;
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}};
            ids.NdbExtractObjectFromMemory(nullptr, 0);
            // A leaf is not a group and is refused with the same message as a null pointer, hence
            // two equal warnings. The entry stored beforehand must survive both calls.
            ids.NdbExtractObjectFromMemory(b.Int64(5), 0);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>(2, L"pMemGroupNode为空？"));
            EXPECT_EQ(ids.Get(), (std::map<int64_t, ElementId>{{1, ElementId(10)}}));
        }

        TEST_F(NdbMapTest, ReadingAddsPairsAndALaterKeyWins)
        {
            NodeBuilder b;
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}, {2, ElementId(20)}};
            // Reading adds to what is there. Key 1 is not in the group and keeps 10, -7 is new,
            // and key 2 goes from 20 to 21 and then to 22, because the last pair wins.
            ids.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map, {b.Int64(2), b.Id(21), b.Int64(-7), b.Id(70), b.Int64(2), b.Id(22)}), 0);
            EXPECT_EQ(ids.Get(), (std::map<int64_t, ElementId>{{-7, ElementId(70)}, {1, ElementId(10)}, {2, ElementId(22)}}));
            // The stored map holds key 2 twice: the loss of the first pair is reported.
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"NdbMap: 存储的map中有重复的键，保留后一个值"});
            reports.Clear();
            // A stored key that the map already held is no repeat.
            ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Map, {b.Int64(1), b.Id(11)}), 0);
            EXPECT_EQ(ids.Get().at(1), ElementId(11));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbMapTest, ReadingTextsAndEmptyOwners)
        {
            NodeBuilder b;
            TextMap texts;
            // The texts cover a backslash, Chinese characters and a character beyond U+FFFF, which
            // takes two units where wchar_t has 16 bits. The empty text is a valid key and a valid
            // value.
            texts.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map, {b.Text(L"C:\\项目\\a.rvt"), b.Text(L"项目 \U0001F600"), b.Text(L""), b.Text(L"")}), 0);
            EXPECT_EQ(texts.Get(), (std::map<std::wstring, std::wstring>{{L"", L""}, {L"C:\\项目\\a.rvt", L"项目 \U0001F600"}}));

            // An empty shape is stored as the bare null marker, or as an owner around it.
            ShapeMap shapes;
            // Gives the key a live shape first. Reading an empty value over it has to delete that
            // shape, which the live count of 0 below confirms.
            shapes.GetFW()[L"a"] = Shape(1);
            shapes.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map,
                        {b.Text(L"a"), b.NullMarker(), b.Text(L"b"), b.Owner(NdbPropertySchemaType::OwnerPtrToIDbObject, b.NullMarker())}),
                0);
            ASSERT_EQ(shapes.Get().size(), 2u);
            EXPECT_TRUE(shapes.Get().at(L"a").IsEmpty());
            EXPECT_TRUE(shapes.Get().at(L"b").IsEmpty());
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 0);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbMapTest, ReadingAnOwnedShapeObject)
        {
            NodeBuilder b;
            ShapeMap shapes;
            // The nesting is the stored form of an owned object: the owner node wraps an object
            // node, which carries the class id and the properties by name. The class id decides
            // what is created and the names decide where the values go.
            shapes.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map,
                        {b.Text(L"plan"),
                         b.Owner(NdbPropertySchemaType::OwnerPtrToIDbObject,
                                 b.Object(TestElementShape::GetClassId(), {{L"ShapeId", b.Id(42)}, {L"Label", b.Text(L"平面")}}))}),
                0);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
            ASSERT_EQ(shapes.Get().size(), 1u);
            ASSERT_FALSE(shapes.Get().at(L"plan").IsEmpty());
            EXPECT_EQ(ShapeIdOf(shapes.Get().at(L"plan")), 42);
            EXPECT_EQ(dynamic_cast<const TestElementShape&>(*shapes.Get().at(L"plan")).GetLabel(), L"平面");
        }

        // Missing nodes skip their pair silently; so does a last key without a value node.
        TEST_F(NdbMapTest, MissingNodesAndAnOddChildCountSkipPairs)
        {
            NodeBuilder b;
            IdMap ids;
            // Children are paired by position: (missing, 10) and (2, missing) are skipped, (3, 30)
            // is kept, and 4 has no partner. A missing node still takes up its place, so the pairs
            // after it do not shift.
            ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Map,
                                                   {nullptr, b.Id(10), b.Int64(2), nullptr, b.Int64(3), b.Id(30), b.Int64(4)}),
                                           0);
            EXPECT_EQ(ids.Get(), (std::map<int64_t, ElementId>{{3, ElementId(30)}}));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        // Unsupported kinds: named in the warning; a key falls back to the value-initialised key
        // (0, the empty text), a value to its default.
        TEST_F(NdbMapTest, UnsupportedKindsAreReportedByName)
        {
            NodeBuilder b;
            // Read as a little-endian number these bytes give 1. The value must still end up as
            // InvalidID, which shows that data of an unsupported kind is not used.
            const char eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
            IdMap ids;
            // Three pairs: key 1 with an unsupported value, a vector as key with the good id 5,
            // and key 2 with an owner as value. The second lands under key 0, so a bad key does
            // not cost the map its value.
            ids.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map,
                        {b.Int64(1), b.Fixed(NdbPropertySchemaType::Reserved6, eight, 8),
                         b.Group(NdbPropertySchemaType::Vector, {}), b.Id(5),
                         b.Int64(2), b.Owner(NdbPropertySchemaType::OwnerPtr, b.NullMarker())}),
                0);
            EXPECT_EQ(ids.Get().at(1), ElementId::InvalidID);
            EXPECT_EQ(ids.Get().at(0), ElementId(5));
            const std::vector<std::wstring> warnings = reports.Warnings();
            // An ASSERT, because the next lines index the list. Only the first two messages are
            // compared word for word; the refusal of the owner node is merely counted.
            ASSERT_GE(warnings.size(), 2u);
            EXPECT_EQ(warnings[0], L"NdbMap Value: 不支持存放的类型Reserved6");
            EXPECT_EQ(warnings[1], L"NdbMap Key: 不支持存放的类型Vector");
            // An owner node where an id belongs: the id reader refuses it.
            EXPECT_GE(warnings.size(), 3u);
            EXPECT_EQ(ids.Get().at(2), ElementId::InvalidID);

            reports.Clear();
            TextMap texts;
            // The same fallback for text keys: the value L"v" is kept under the empty text. The
            // warning names the kind of the key, even though this owner holds nothing but a null
            // marker.
            texts.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map, {b.Owner(NdbPropertySchemaType::OwnerPtr, b.NullMarker()), b.Text(L"v")}), 0);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"NdbMap Key: 不支持存放的类型OwnerPtr"});
            EXPECT_EQ(texts.Get(), (std::map<std::wstring, std::wstring>{{L"", L"v"}}));
        }

        // Nodes from hostile bytes: the wrong kind, short or long data. Each is refused by its
        // reader with a warning and the element keeps its default; nothing is read past the data.
        TEST_F(NdbMapTest, NodesThatDoNotFitTheirElementLeaveDefaults)
        {
            NodeBuilder b;
            const char bytes[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
            // One pair per row. Each row after the control spoils one half only, so it also shows
            // that a refused key leaves its value alone and the reverse. For example, "short key"
            // gives 4 bytes where int64_t needs 8: the key falls back to 0 and the id 90 is kept.
            const struct
            {
                const char* what;
                NdbObjectMemoryModelNode* key;
                NdbObjectMemoryModelNode* value;
                int64_t expectedKey;
                ElementId expectedValue;
            } cases[] = {
                {"control", b.Int64(9), b.Id(90), 9, ElementId(90)},
                {"short key", b.Fixed(NdbPropertySchemaType::Value, bytes, 4, 10, 1), b.Id(90), 0, ElementId(90)},
                {"long key", b.Fixed(NdbPropertySchemaType::Value, bytes, 16, 10, 1), b.Id(90), 0, ElementId(90)},
                {"key of id kind", b.Id(9), b.Id(90), 0, ElementId(90)},
                {"text key", b.Text(L"9"), b.Id(90), 0, ElementId(90)},
                {"short id", b.Int64(9), b.Fixed(NdbPropertySchemaType::ElementId, bytes, 3), 9, ElementId::InvalidID},
                {"empty id", b.Int64(9), b.Fixed(NdbPropertySchemaType::ElementId, bytes, 0), 9, ElementId::InvalidID},
                {"id of value kind", b.Int64(9), b.Int64(90), 9, ElementId::InvalidID},
                {"id as group", b.Int64(9), b.Group(NdbPropertySchemaType::ElementId, {b.Id(90)}), 9, ElementId::InvalidID},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.what);
                reports.Clear();
                IdMap ids;
                ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Map, {c.key, c.value}), 0);
                // Exactly one entry, also for the spoiled rows: a node that does not fit gives a
                // default and the pair stays, unlike a missing node, which drops its pair.
                ASSERT_EQ(ids.Get().size(), 1u);
                EXPECT_EQ(ids.Get().begin()->first, c.expectedKey);
                EXPECT_EQ(ids.Get().begin()->second, c.expectedValue);
                // Works both ways: the sound pair must give no warning and every other row must
                // give at least one.
                EXPECT_EQ(reports.Warnings().empty(), std::string(c.what) == "control");
                // Bad stored data has to be handled by warnings alone; it must not trip an
                // assertion.
                EXPECT_TRUE(reports.Assertions().empty());
            }

            // A text that is not UTF-8 is refused as well.
            reports.Clear();
            // 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it;
            // 0x28 is outside that range. The array has no terminator, so its length 2 is passed
            // on explicitly.
            const char bad[2] = {'\xC3', '\x28'};
            TextMap texts;
            texts.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map,
                        {b.Text(L"k"), b.Model().CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, bad, 2)}),
                0);
            EXPECT_EQ(texts.Get(), (std::map<std::wstring, std::wstring>{{L"k", L""}}));
            EXPECT_FALSE(reports.Warnings().empty());
        }

        TEST_F(NdbMapTest, OwnedObjectsOfTheWrongClassAreRefused)
        {
            NodeBuilder b;
            ShapeMap shapes;
            // The first object is a known class that is not a shape, the second has a class id
            // that cannot be resolved. Both keys stay in the map with empty owners, so one bad
            // object does not stop the reading of the rest.
            shapes.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Map,
                        {b.Text(L"record"),
                         b.Owner(NdbPropertySchemaType::OwnerPtrToIDbObject,
                                 b.Object(CategoryRecord::GetClassId(), {{L"Name", b.Text(L"n")}})),
                         b.Text(L"unknown"),
                         b.Owner(NdbPropertySchemaType::OwnerPtrToIDbObject,
                                 b.Object(ClassId(L"01234567 - 89AB - 4CDE - 8F01 - 23456789ABCD"), {}))}),
                0);
            ASSERT_EQ(shapes.Get().size(), 2u);
            EXPECT_TRUE(shapes.Get().at(L"record").IsEmpty());
            EXPECT_TRUE(shapes.Get().at(L"unknown").IsEmpty());
            EXPECT_GE(reports.Warnings().size(), 2u);
            EXPECT_EQ(LiveCount<TestElementShape>::Count(), 0);
        }

        // ---- Writing ----

        TEST_F(NdbMapTest, EmptyMapIsTheContainerHeaderAlone)
        {
            TestArchive archive;
            const IdMap ids;
            // Even an empty map writes its count, so the result is 1 and not 0. This keeps it
            // apart from the 0 that an element which could not be written returns.
            EXPECT_EQ(ids.Serialize(archive, {}), kEmptyContainerHeaderSize);
            EXPECT_EQ(archive.GetSize(), kEmptyContainerHeaderSize);
            EXPECT_TRUE(archive.IsOk());
        }

        // The count returned is every byte written: header plus each key and value block.
        TEST_F(NdbMapTest, SerializeReturnsEveryByteWritten)
        {
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}, {2, ElementId(20)}, {3, ElementId(30)}};
            TextMap texts;
            texts.GetFW() = {{L"a", L"项目"}, {L"", L"\U0001F600"}};
            ShapeMap shapes; // owned objects are written by the round-trip tests
            shapes.GetFW()[L"a"] = OwnerPtr<IGraphicsElementShape>();
            shapes.GetFW()[L"b"] = OwnerPtr<IGraphicsElementShape>();
            for (const NdbObjectContainer* p : std::initializer_list<const NdbObjectContainer*>{&ids, &texts, &shapes})
            {
                TestArchive archive;
                // Compares two independent measures: the sum that Serialize adds up and the size
                // the archive reached. A block left out of the sum would make them differ.
                const uint64_t written = p->Serialize(archive, {});
                EXPECT_TRUE(archive.IsOk()) << archive.GetError();
                EXPECT_EQ(written, archive.GetSize());
                EXPECT_GT(written, kEmptyContainerHeaderSize);
            }
            // n id pairs take n times what one pair takes.
            TestArchive one;
            IdMap single;
            single.GetFW() = {{1, ElementId(10)}};
            // Taking the header off leaves the size of one pair. This scales because the keys and
            // ids have bodies of 8 bytes whatever their value, and the count 3 still fits a
            // one-byte header.
            const uint64_t pair = single.Serialize(one, {}) - kEmptyContainerHeaderSize;
            TestArchive three;
            EXPECT_EQ(ids.Serialize(three, {}), kEmptyContainerHeaderSize + 3 * pair);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        // Header (the count n), then key and value of each entry in key order: the keys plain
        // values with the codes of int64_t, the values id blocks.
        TEST_F(NdbMapTest, EntriesAreWrittenAsKeyAndValueBlocksOfTheirKinds)
        {
            IdMap ids;
            // Inserted with 5 first, but the map iterates in key order, so -2 and its id 7 must
            // come first in the archive.
            ids.GetFW() = {{5, ElementId(9)}, {-2, ElementId(7)}};
            TestArchive archive;
            const uint64_t bytes = ids.Serialize(archive, {});
            ASSERT_EQ(bytes, archive.GetSize());
            // Takes the written bytes apart again into the count and the blocks, so the layout is
            // checked without the library's own reader.
            const WrittenContainer written = SplitContainer(archive.GetData(), archive.GetSize());
            ASSERT_TRUE(written.ok);
            EXPECT_EQ(written.count, 2u);
            ASSERT_EQ(written.blocks.size(), 4u);
            const struct
            {
                NdbPropertySchemaType kind;
                int64_t value;
            } expected[] = {{NdbPropertySchemaType::Value, -2},
                            {NdbPropertySchemaType::ElementId, 7},
                            {NdbPropertySchemaType::Value, 5},
                            {NdbPropertySchemaType::ElementId, 9}};
            // The bound is covered by the ASSERT on four blocks above: two entries with a key
            // block and a value block each.
            for (size_t i = 0; i < 4; ++i)
            {
                const WrittenBlock& block = written.blocks[i];
                EXPECT_EQ(block.kind, expected[i].kind) << i;
                // Only plain value blocks are checked for the two type codes. The 10 and 1 are the
                // codes with which the reading tests build their int64_t keys.
                if (block.kind == NdbPropertySchemaType::Value)
                {
                    EXPECT_EQ(block.intOrFloatType, 10) << i;
                    EXPECT_EQ(block.intBaseType, 1) << i;
                }
                // Must come before ReadLE, which is asked for 8 bytes of the body.
                ASSERT_EQ(block.body.size(), 8u) << i;
                EXPECT_EQ(static_cast<int64_t>(ReadLE(block.body.data(), 8)), expected[i].value) << i;
            }

            // Texts as UTF-8; an empty owner of kind 9 as the bare null marker.
            TextMap texts;
            texts.GetFW() = {{L"项", L"\U0001F600"}};
            TestArchive textArchive;
            texts.Serialize(textArchive, {});
            const WrittenContainer writtenTexts = SplitContainer(textArchive.GetData(), textArchive.GetSize());
            ASSERT_TRUE(writtenTexts.ok);
            ASSERT_EQ(writtenTexts.blocks.size(), 2u);
            EXPECT_EQ(writtenTexts.blocks[0].kind, NdbPropertySchemaType::WString);
            // The three bytes are the UTF-8 form of U+9879; the value after it, U+1F600, takes
            // four. Comparing the whole body also rules out a terminator or padding.
            EXPECT_EQ(writtenTexts.blocks[0].body, "\xE9\xA1\xB9");
            EXPECT_EQ(writtenTexts.blocks[1].body, "\xF0\x9F\x98\x80");

            ShapeMap shapes;
            shapes.GetFW()[L"a"] = OwnerPtr<IGraphicsElementShape>();
            TestArchive shapeArchive;
            shapes.Serialize(shapeArchive, {});
            const WrittenContainer writtenShapes = SplitContainer(shapeArchive.GetData(), shapeArchive.GetSize());
            ASSERT_TRUE(writtenShapes.ok);
            ASSERT_EQ(writtenShapes.blocks.size(), 2u);
            EXPECT_EQ(writtenShapes.blocks[1].kind, NdbPropertySchemaType::RawPointer);
            // The null marker is a pointer block whose body reads as -1, not as 0.
            EXPECT_EQ(static_cast<int64_t>(ReadLE(writtenShapes.blocks[1].body.data(), 8)), -1);
        }

        // A database object without a class schema cannot be written: the element gives 0 and a
        // warning, and the archive fails so that no stored bytes leave with a value missing.
        TEST_F(NdbMapTest, NonSchematicOwnedObjectIsNotWritten)
        {
            TestArchive archive;
            ShapeMap shapes;
            shapes.GetFW()[L"a"] = OwnerPtr<IGraphicsElementShape>(new CloneableShape(1));
            // Calls the writer of a single element directly, so the 0 is the element's own result
            // with no container header in it.
            EXPECT_EQ(NdbPropertySerializeWithoutHeader<OwnerPtr<IGraphicsElementShape>>::Serialize(shapes.Get().at(L"a"), archive, {}),
                      0u);
            EXPECT_EQ(reports.Warnings(),
                      std::vector<std::wstring>{L"OwnerPtr<IDbObject>指向的对象是NdbObject，但不是NdbObjectSchematic?"});
            // The failed archive is what a caller has to check: a warning alone would let the
            // incomplete bytes be stored.
            EXPECT_FALSE(archive.IsOk());
        }

        // ---- Module groups ----

        TEST_F(NdbMapTest, ModuleGroupsComeFromOwnedSchematicObjectsOnly)
        {
            // One set is used for all the calls, because collecting adds to it. It has to stay
            // empty until a schematic shape is in the map.
            NdbModuleGroupSet groups;
            IdMap ids;
            ids.GetFW() = {{1, ElementId(10)}};
            TextMap texts;
            texts.GetFW() = {{L"a", L"b"}};
            ids.CollectModuleGroups(groups);
            texts.CollectModuleGroups(groups);
            EXPECT_TRUE(groups.empty());

            ShapeMap shapes;
            shapes.GetFW()[L"empty"] = OwnerPtr<IGraphicsElementShape>();
            shapes.GetFW()[L"plain"] = OwnerPtr<IGraphicsElementShape>(new PlainShape(1, PlainShape::CloneMode::Copies));
            // An empty owner and a shape that is no database object are passed over without a
            // warning; neither counts as an error here.
            shapes.CollectModuleGroups(groups);
            EXPECT_TRUE(groups.empty());
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());

            shapes.GetFW()[L"cloneable"] = OwnerPtr<IGraphicsElementShape>(new CloneableShape(2));
            // A database object without a schema has no module group to give either, but unlike
            // the plain shape it is reported.
            shapes.CollectModuleGroups(groups);
            EXPECT_TRUE(groups.empty());
            EXPECT_EQ(reports.Warnings(),
                      std::vector<std::wstring>{L"OwnerPtr<IDbObject>指向的对象是NdbObject，但不是NdbObjectSchematic?"});

            shapes.GetFW()[L"schematic"] = Shape(3);
            // The cloneable is still in the map and its key sorts before L"schematic". The group
            // is found all the same, so an object that gives none does not end the walk.
            shapes.CollectModuleGroups(groups);
            EXPECT_EQ(groups, (NdbModuleGroupSet{ContainerTestModuleGroup()}));
        }
    }
}
