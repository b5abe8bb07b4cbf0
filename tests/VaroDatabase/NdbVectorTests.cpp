// The vector container: accessors and their notices, element-id reporting and replacement, clone,
// move, reading from memory-model nodes, writing and module groups, for vectors of owned records
// and of records held by value.

#include "ChangeRecorder.h"
#include "ContainerTestClasses.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbVector.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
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

            using ViewVector = NdbVector<OwnerPtr<ViewRecord>>;
            using CategoryVector = NdbVector<CategoryRecord>;
            using TagVector = NdbVector<TaggedRecord>;
            // Not used by the library; the simplest elements for the index and resize rules.
            using IdVector = NdbVector<ElementId>;

            // Shared by the category records of this suite. ReadingRecordsByValue also copies its
            // 16 bytes as they lie in memory into a node, so the value must stay a plain GUID
            // struct.
            const GUID kUid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

            // The view gets one category, named after it: "plan" yields "plan-category". A camera
            // is attached when cameraTarget is zero or above, so with the default of -1
            // GetCamera() stays null, and a camera whose target is negative cannot be built
            // through this helper.
            OwnerPtr<ViewRecord> View(const std::wstring& name, int64_t viewId, int64_t cameraTarget = -1)
            {
                OwnerPtr<ViewRecord> view(new ViewRecord(name, viewId));
                if (cameraTarget >= 0)
                    view->SetCamera(OwnerPtr<TaggedRecord>(new TaggedRecord(L"camera", cameraTarget)));
                view->GetCategoriesFW().push_back(CategoryRecord(kUid, name + L"-category", 3));
                return view;
            }

            // Flattens the owners to numbers so that one comparison checks size, order and
            // emptiness together. An empty owner becomes -2, so no test here may use -2 as a real
            // view id: {view 10, empty, view 20} reads as {10, -2, 20}.
            std::vector<int64_t> ViewIds(const std::vector<OwnerPtr<ViewRecord>>& views)
            {
                std::vector<int64_t> ids;
                for (const auto& view : views)
                    ids.push_back(view ? view->GetViewId().AsInt64() : -2);
                return ids;
            }

            // An NdbObject that is not a container. Its live count lets a test see whether a
            // MoveFrom that cannot use its argument still destroyed it.
            class Probe : public NdbObject, public LiveCount<Probe>
            {
            };
        }

        class NdbVectorTest : public ::testing::Test
        {
        protected:
            // A member, so every test starts with a new recorder. The tests mostly compare the
            // whole list of warnings, which means an extra warning fails them just as a missing
            // one does.
            ReportRecorder reports;
        };

        // ---- Accessors of a vector property ----

        TEST_F(NdbVectorTest, SetOfAnOwnerVectorWarnsLeavesItAndStillAnnounces)
        {
            ContainerHolder holder;
            holder.ViewsFW().push_back(View(L"plan", 1));
            // Made after the push_back, because ViewsFW announces notices of its own and they
            // would be counted along with those of the set.
            ChangeRecorder changes;
            // The argument is an empty vector on purpose: a set that took effect would remove view
            // 1, so finding id 1 afterwards shows that the contents were left alone.
            holder.SetViews(std::vector<OwnerPtr<ViewRecord>>());
            EXPECT_EQ(ViewIds(holder.Views()), std::vector<int64_t>{1});
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"包含varo::OwnerPtr的vector不支持直接赋值"});
            // Listeners are told of one complete write even though the stored vector did not
            // change, so a notice is no proof of a new value.
            EXPECT_EQ(changes.Notices(&holder), ChangeRecorder::Writes(1));
        }

        TEST_F(NdbVectorTest, SetOfARecordVectorCopies)
        {
            ContainerHolder holder;
            ChangeRecorder changes;
            const std::vector<CategoryRecord> categories{CategoryRecord(kUid, L"墙", 1), CategoryRecord(kUid, L"门", 2)};
            holder.SetCategories(categories);
            EXPECT_EQ(holder.Categories(), categories);
            // Equal values at another address: the holder keeps elements of its own, and the
            // caller's vector may change or go away afterwards.
            EXPECT_NE(&holder.Categories()[0], &categories[0]);
            // The container's Get() and the property accessor must hand out the same vector, not
            // two copies that could drift apart.
            EXPECT_EQ(&holder.CategoriesContainer().Get(), &holder.Categories());
            EXPECT_EQ(changes.Notices(&holder), ChangeRecorder::Writes(1));

            // Drops the notices of the set, so that the next comparison sees just those of the
            // writable access.
            changes.Clear();
            holder.CategoriesFW().pop_back();
            // Asking for the writable vector is what announces the change, ahead of the pop_back.
            // The container cannot know what the caller does with the vector afterwards, so the
            // two notices come from the access alone.
            EXPECT_EQ(changes.Notices(&holder), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
            EXPECT_EQ(holder.Categories().size(), 1u);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbVectorTest, SchemaTypeCopyAndMove)
        {
            // Checked at compile time. A copy constructor declared for every element type would
            // make the trait true for owners as well and break only when used, so the container
            // has to withdraw copying from the declaration itself.
            static_assert(std::is_copy_constructible<CategoryVector>::value, "records by value copy");
            static_assert(!std::is_copy_constructible<ViewVector>::value, "owners do not copy");
            static_assert(!std::is_copy_assignable<ViewVector>::value, "owners do not copy");

            const ViewVector views;
            // Compares the bare number rather than an enumerator, so that renumbering the schema
            // types is noticed here.
            EXPECT_EQ(static_cast<int>(views.GetSchemaType()), 10);
            // Asking by the common container class must lead back to this very object, whatever
            // its element type.
            EXPECT_EQ(views.QueryObject(NdbObjectContainer::ClassType()), &views);

            CategoryVector categories;
            categories.GetFW().push_back(CategoryRecord(kUid, L"a", 1));
            CategoryVector copy(categories);
            // Replaces the element in the copy; the original still reads "a" because the two
            // vectors share no storage.
            copy.GetFW()[0] = CategoryRecord(kUid, L"b", 2);
            EXPECT_EQ(categories.Get()[0].GetName(), L"a");

            ViewVector source;
            source.GetFW().push_back(View(L"v", 1));
            ViewVector target(std::move(source));
            // A moved-from container has to be empty, not merely valid. The same is asked of move
            // assignment below.
            EXPECT_TRUE(source.Get().empty());
            ViewVector other;
            other.GetFW().push_back(View(L"w", 2));
            other = std::move(target);
            EXPECT_TRUE(target.Get().empty());
            EXPECT_EQ(ViewIds(other.Get()), std::vector<int64_t>{1});
            // Three containers are still in scope, yet one record is alive: view 2 was destroyed
            // when the assignment replaced it, and view 1 changed hands twice without being
            // duplicated. The count is kept per class, so records leaked elsewhere would show up
            // here too.
            EXPECT_EQ(LiveCount<ViewRecord>::Count(), 1);
        }

        // ---- Element ids ----

        TEST_F(NdbVectorTest, NullIdSetIsReported)
        {
            TagVector tags;
            tags.GetFW().push_back(TaggedRecord(L"t", 5));
            // All three arguments are null, but the one expected warning concerns the id set. The
            // paths and the current path are not complained about.
            tags.ReportElementIds(nullptr, nullptr, nullptr);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pModelIds不应该为空"});
        }

        TEST_F(NdbVectorTest, DetectElementIdByElementKind)
        {
            ViewVector views;
            // With no elements the answer is false for each kind of vector tried here, even for
            // kinds that would otherwise hold ids.
            EXPECT_FALSE(views.DetectElementId());
            // Adds an empty owner, not a default ViewRecord.
            views.GetFW().emplace_back();
            EXPECT_TRUE(views.DetectElementId()); // an owner is taken to hold ids, even when empty

            CategoryVector categories;
            EXPECT_FALSE(categories.DetectElementId());
            categories.GetFW().push_back(CategoryRecord(kUid, L"a", 1));
            EXPECT_FALSE(categories.DetectElementId()); // the record has no id property

            TagVector tags;
            EXPECT_FALSE(tags.DetectElementId());
            tags.GetFW().push_back(TaggedRecord(L"t", 1));
            EXPECT_TRUE(tags.DetectElementId());
        }

        TEST_F(NdbVectorTest, OwnedRecordsReportTheirIdsWithPaths)
        {
            ViewVector views;
            views.GetFW().push_back(View(L"a", 10, 11));
            views.GetFW().emplace_back();
            views.GetFW().push_back(View(L"b", 20));
            NdbElementIdSet found;
            NdbElementIdPaths paths;
            // The caller supplies the start of the path, here the property name. The walk appends
            // the name of each property it enters, which gives ViewInfos, Camera, Target for id
            // 11; the position in the vector is not part of the path.
            std::vector<std::wstring> path{L"ViewInfos"};
            views.ReportElementIds(&found, &paths, &path);
            // The empty owner in the middle adds nothing and stops nothing: id 20, which comes
            // after it, is still found.
            EXPECT_EQ(found, (NdbElementIdSet{ElementId(10), ElementId(11), ElementId(20)}));
            EXPECT_EQ(paths.at(ElementId(10)), (std::vector<std::wstring>{L"ViewInfos", L"ViewId"}));
            EXPECT_EQ(paths.at(ElementId(11)), (std::vector<std::wstring>{L"ViewInfos", L"Camera", L"Target"}));
            // The path is a working stack shared by the whole walk. Whatever is appended on the
            // way down must be taken off again, or the next element would report under a path that
            // is too long.
            EXPECT_EQ(path, std::vector<std::wstring>{L"ViewInfos"});
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbVectorTest, ReplacementRewritesEveryElementInPlace)
        {
            ViewVector views;
            views.GetFW().push_back(View(L"a", 10, 11));
            views.GetFW().emplace_back();
            views.GetFW().push_back(View(L"b", 20));
            // Kept to show that the replacement edits the existing record. Code holding a pointer
            // to a view must still be able to use it afterwards.
            const ViewRecord* pFirst = views.Get()[0].get();
            // Ids 20 and 12 are left out of the map on purpose; an id without an entry has to stay
            // as it is. Id 11 sits in the camera, so it is reached only if the replacement goes
            // down into nested owners.
            const NdbElementIdReplacements replacements{{ElementId(10), ElementId(100)}, {ElementId(11), ElementId(110)}};
            views.ReplaceElementIds(replacements);
            EXPECT_EQ(views.Get()[0].get(), pFirst);
            EXPECT_EQ(ViewIds(views.Get()), (std::vector<int64_t>{100, -2, 20}));
            EXPECT_EQ(views.Get()[0]->GetCamera()->GetTarget(), ElementId(110));

            TagVector tags;
            tags.GetFW() = {TaggedRecord(L"x", 10), TaggedRecord(L"y", 11), TaggedRecord(L"z", 12)};
            tags.ReplaceElementIds(replacements);
            EXPECT_EQ(tags.Get()[0].GetTarget(), ElementId(100));
            EXPECT_EQ(tags.Get()[1].GetTarget(), ElementId(110));
            EXPECT_EQ(tags.Get()[2].GetTarget(), ElementId(12));
            EXPECT_EQ(tags.Get()[1].GetTag(), L"y");
        }

        // ---- Clone and move ----

        TEST_F(NdbVectorTest, CloneOfOwnedRecordsIsDeepAndInOrder)
        {
            ViewVector views;
            views.GetFW().push_back(View(L"a", 10, 11));
            views.GetFW().emplace_back();
            views.GetFW().push_back(View(L"b", 20));
            {
                // The clone lives in a scope of its own so that its destruction can be counted:
                // two originals and two copies make 4 inside, and 2 remain after the closing
                // brace. The empty owner adds no record.
                OwnerPtr<NdbObject> clone = views.Clone();
                ViewVector* pClone = dynamic_cast<ViewVector*>(clone.get());
                ASSERT_NE(pClone, nullptr);
                const auto& copied = pClone->Get();
                ASSERT_EQ(ViewIds(copied), (std::vector<int64_t>{10, -2, 20}));
                EXPECT_NE(copied[0].get(), views.Get()[0].get());
                // An empty owner must be cloned as a truly empty one, with the null deleter, and
                // not as a null pointer that carries the deleter of a real record.
                EXPECT_EQ(copied[1].GetDeleter(), GetNullOwnerPtrDeleter());
                ASSERT_NE(copied[0]->GetCamera(), nullptr);
                // Depth is checked one level down: the camera is another object with the same
                // target, so the clone does not share nested owners with its source.
                EXPECT_NE(copied[0]->GetCamera(), views.Get()[0]->GetCamera());
                EXPECT_EQ(copied[0]->GetCamera()->GetTarget(), ElementId(11));
                EXPECT_EQ(copied[2]->GetCategories(), views.Get()[2]->GetCategories());
                EXPECT_EQ(LiveCount<ViewRecord>::Count(), 4);

                // Changes the clone just before it is destroyed. The original is read after that,
                // which covers both the rename and the destruction.
                pClone->GetFW()[0]->SetName(L"changed");
            }
            EXPECT_EQ(LiveCount<ViewRecord>::Count(), 2);
            EXPECT_EQ(views.Get()[0]->GetName(), L"a");
        }

        TEST_F(NdbVectorTest, CloneOfRecordsByValue)
        {
            CategoryVector categories;
            categories.GetFW() = {CategoryRecord(kUid, L"a", 1), CategoryRecord(GuidUtils::GetInvalid(), L"", 0)};
            OwnerPtr<NdbObject> clone = categories.Clone();
            const CategoryVector* pClone = dynamic_cast<const CategoryVector*>(clone.get());
            ASSERT_NE(pClone, nullptr);
            EXPECT_EQ(pClone->Get(), categories.Get());

            TagVector tags;
            tags.GetFW() = {TaggedRecord(L"t", 5)};
            OwnerPtr<NdbObject> tagClone = tags.Clone();
            ASSERT_NE(dynamic_cast<const TagVector*>(tagClone.get()), nullptr);
            EXPECT_EQ(dynamic_cast<const TagVector*>(tagClone.get())->Get()[0].GetTarget(), ElementId(5));
        }

        TEST_F(NdbVectorTest, MoveFromTakesOverOrDeletesTheArgument)
        {
            ViewVector views;
            views.GetFW().push_back(View(L"old", 1));
            OwnerPtr<ViewVector> source(new ViewVector());
            source->GetFW().push_back(View(L"new", 2));
            // The argument is given away whatever the outcome. When the types match, its records
            // replace the old ones: view 1 is destroyed, view 2 moves in, and one record is alive.
            views.MoveFrom(OwnerPtr<NdbObject>(std::move(source)));
            EXPECT_EQ(ViewIds(views.Get()), std::vector<int64_t>{2});
            EXPECT_EQ(LiveCount<ViewRecord>::Count(), 1);

            // An object of an unrelated class cannot be taken over. It is still destroyed, since
            // the caller has already given up ownership, and the vector keeps its contents.
            views.MoveFrom(OwnerPtr<NdbObject>(new Probe()));
            EXPECT_EQ(LiveCount<Probe>::Count(), 0);
            // Being a container is not enough: the element type must match as well, so a vector of
            // categories leaves view 2 in place.
            OwnerPtr<CategoryVector> otherType(new CategoryVector());
            otherType->GetFW().push_back(CategoryRecord(kUid, L"c", 1));
            views.MoveFrom(OwnerPtr<NdbObject>(std::move(otherType)));
            EXPECT_EQ(ViewIds(views.Get()), std::vector<int64_t>{2});
        }

        // ---- Reading from memory-model nodes ----

        TEST_F(NdbVectorTest, ReadingANodeThatIsNoGroupIsRefused)
        {
            NodeBuilder b;
            IdVector ids;
            // Filled beforehand so that a refused read can be told from one that cleared the
            // vector.
            ids.GetFW() = {ElementId(1)};
            ids.NdbExtractObjectFromMemory(nullptr, 0);
            ids.NdbExtractObjectFromMemory(b.Id(5), 0);
            // Parentheses, not braces, around the arguments: this is two copies of the same text,
            // one for the null node and one for the id node, which is not a group.
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>(2, L"pMemGroupNode为空？"));
            EXPECT_EQ(ids.Get(), std::vector<ElementId>{ElementId(1)});
        }

        TEST_F(NdbVectorTest, ReadingResizesToTheChildCount)
        {
            NodeBuilder b;
            IdVector ids;
            // Starts longer than the group, so the read has to shrink from five elements to three,
            // and then to none for a group without children. An empty group is valid input and
            // gives no warning.
            ids.GetFW() = {ElementId(1), ElementId(2), ElementId(3), ElementId(4), ElementId(5)};
            ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Vector, {b.Id(7), b.Id(8), b.Id(9)}), 0);
            EXPECT_EQ(ids.Get(), (std::vector<ElementId>{ElementId(7), ElementId(8), ElementId(9)}));

            ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Vector, {}), 0);
            EXPECT_TRUE(ids.Get().empty());
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        // A missing child leaves its element as it is: a default element when the vector grew, the
        // element already there otherwise.
        TEST_F(NdbVectorTest, MissingChildLeavesItsElement)
        {
            NodeBuilder b;
            ViewVector views;
            views.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Vector,
                        {b.Owner(NdbPropertySchemaType::OwnerPtr, b.NullMarker()), nullptr,
                         b.Owner(NdbPropertySchemaType::OwnerPtr,
                                 b.Object(ViewRecord::GetClassId(), {{L"Name", b.Text(L"立面")}, {L"ViewId", b.Id(30)}}))}),
                0);
            // The two -2 entries have different causes: the first child is an owner around the
            // null marker, the second child is missing. The third shows that reading goes on after
            // the gap.
            ASSERT_EQ(ViewIds(views.Get()), (std::vector<int64_t>{-2, -2, 30}));
            EXPECT_EQ(views.Get()[2]->GetName(), L"立面");

            IdVector ids;
            // Already as long as the group, so resizing changes nothing and the missing second
            // child leaves the old id 2 between the newly read 7 and 9.
            ids.GetFW() = {ElementId(1), ElementId(2), ElementId(3)};
            ids.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Vector, {b.Id(7), nullptr, b.Id(9)}), 0);
            EXPECT_EQ(ids.Get(), (std::vector<ElementId>{ElementId(7), ElementId(2), ElementId(9)}));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        TEST_F(NdbVectorTest, UnsupportedKindIsReportedByNameAndLeavesTheElement)
        {
            NodeBuilder b;
            // Filler for the two fixed-size nodes; the test turns on the kind of each node.
            const char eight[8] = {};
            ViewVector views;
            views.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Vector,
                        {b.Group(NdbPropertySchemaType::Vector, {}), b.Group(NdbPropertySchemaType::Map, {}),
                         b.Fixed(NdbPropertySchemaType::Reserved11, eight, 8), b.Fixed(NdbPropertySchemaType::Invalid, eight, 8)}),
                0);
            // The vector takes its size from the child count, refused children included, so the
            // positions of the others do not shift. The warnings below come in child order, one
            // for each child.
            ASSERT_EQ(views.Get().size(), 4u);
            for (const auto& view : views.Get())
                EXPECT_TRUE(view.IsEmpty());
            EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"NdbVector: 不支持存放的类型Vector", L"NdbVector: 不支持存放的类型Map",
                                                                     L"NdbVector: 不支持存放的类型Reserved11",
                                                                     L"NdbVector: 不支持存放的类型Invalid"}));
        }

        // Records held by value, with a record nested in each (the category's identity).
        TEST_F(NdbVectorTest, ReadingRecordsByValue)
        {
            NodeBuilder b;
            const int32_t color = 0x01020304;
            char colorBytes[4];
            // Lays the colour out with its lowest byte first, using shifts so that the result does
            // not depend on the host: 0x01020304 becomes 04 03 02 01.
            for (int i = 0; i < 4; ++i)
                colorBytes[i] = static_cast<char>((color >> (8 * i)) & 0xFF);
            const std::string guidBytes(reinterpret_cast<const char*>(&kUid), sizeof(kUid));
            CategoryVector categories;
            categories.NdbExtractObjectFromMemory(
                b.Group(NdbPropertySchemaType::Vector,
                        {b.Object(CategoryRecord::GetClassId(),
                                  {{L"Uid", b.Object(UniIdentity::GetClassId(),
                                                     {{L"Guid", b.Fixed(NdbPropertySchemaType::Value, guidBytes.data(), 16, 0, 4)}})},
                                   {L"Name", b.Text(L"墙")},
                                   {L"Color", b.Fixed(NdbPropertySchemaType::Value, colorBytes, 4, 9, 1)}}),
                         b.Object(CategoryRecord::GetClassId(), {{L"Name", b.Text(L"门")}})}),
                0);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
            // The second record was stored with a name alone. Its missing properties keep their
            // defaults, the invalid GUID and colour 0, and cause no warning.
            EXPECT_EQ(categories.Get(), (std::vector<CategoryRecord>{CategoryRecord(kUid, L"墙", color),
                                                                      CategoryRecord(GuidUtils::GetInvalid(), L"门", 0)}));
        }

        // Hostile element nodes: each is refused by its reader with a warning, and the element
        // stays a default element; nothing is read past a node's data.
        TEST_F(NdbVectorTest, ElementNodesThatDoNotFitLeaveDefaults)
        {
            NodeBuilder b;
            // Real data for the wrong-sized colours: a colour takes 4 bytes, and the cases offer 2
            // and 16 of these.
            const char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            const struct
            {
                const char* what;
                NdbObjectMemoryModelNode* node;
            } cases[] = {
                {"record of another class", b.Object(TaggedRecord::GetClassId(), {{L"Tag", b.Text(L"t")}})},
                {"unregistered class", b.Object(ClassId(L"01234567 - 89AB - 4CDE - 8F01 - 23456789ABCD"), {})},
                {"owner where a record belongs", b.Owner(NdbPropertySchemaType::OwnerPtr, b.NullMarker())},
                {"text where a record belongs", b.Text(L"x")},
                {"short colour", b.Object(CategoryRecord::GetClassId(),
                                          {{L"Color", b.Fixed(NdbPropertySchemaType::Value, bytes, 2, 9, 1)}})},
                {"long colour", b.Object(CategoryRecord::GetClassId(),
                                         {{L"Color", b.Fixed(NdbPropertySchemaType::Value, bytes, 16, 9, 1)}})},
                {"name of id kind", b.Object(CategoryRecord::GetClassId(), {{L"Name", b.Id(3)}})},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.what);
                // Without this, a warning left over from an earlier case would satisfy the check
                // for the current one.
                reports.Clear();
                CategoryVector categories;
                categories.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Vector, {c.node}), 0);
                ASSERT_EQ(categories.Get().size(), 1u);
                EXPECT_EQ(categories.Get()[0], CategoryRecord());
                // The wording of the warning is left open, since it differs by reader. What is
                // fixed is that the refusal is a warning and not an assertion.
                EXPECT_FALSE(reports.Warnings().empty());
                EXPECT_TRUE(reports.Assertions().empty());
            }

            // The same check for a vector of owners, where a refused node must leave an empty
            // owner rather than one holding a half-read or default record.
            const struct
            {
                const char* what;
                NdbObjectMemoryModelNode* node;
            } ownerCases[] = {
                {"owner with two children", b.Group(NdbPropertySchemaType::OwnerPtr, {b.NullMarker(), b.NullMarker()})},
                {"owner without a child", b.Group(NdbPropertySchemaType::OwnerPtr, {})},
                {"owner around a missing node", b.Group(NdbPropertySchemaType::OwnerPtr, {nullptr})},
                {"raw pointer that is no null marker", b.Fixed(NdbPropertySchemaType::RawPointer, bytes, 8)},
                {"owner of another class", b.Owner(NdbPropertySchemaType::OwnerPtr,
                                                   b.Object(CategoryRecord::GetClassId(), {{L"Name", b.Text(L"n")}}))},
                {"record by value where an owner belongs", b.Object(ViewRecord::GetClassId(), {})},
            };
            for (const auto& c : ownerCases)
            {
                SCOPED_TRACE(c.what);
                reports.Clear();
                ViewVector views;
                views.NdbExtractObjectFromMemory(b.Group(NdbPropertySchemaType::Vector, {c.node}), 0);
                ASSERT_EQ(views.Get().size(), 1u);
                EXPECT_TRUE(views.Get()[0].IsEmpty());
                EXPECT_FALSE(reports.Warnings().empty());
                EXPECT_TRUE(reports.Assertions().empty());
            }
            // Records created while a node was being read and then refused must have been
            // destroyed; the vectors of the loop are gone by now.
            EXPECT_EQ(LiveCount<ViewRecord>::Count(), 0);
        }

        // ---- Writing ----

        TEST_F(NdbVectorTest, EmptyVectorIsTheContainerHeaderAlone)
        {
            TestArchive archive;
            const ViewVector views;
            EXPECT_EQ(views.Serialize(archive, {}), kEmptyContainerHeaderSize);
            EXPECT_EQ(archive.GetSize(), kEmptyContainerHeaderSize);
        }

        // Each empty owner is a block of its own around the null marker; the count returned is
        // every byte written.
        TEST_F(NdbVectorTest, SerializeReturnsEveryByteWritten)
        {
            ViewVector views;
            // Three empty owners. They still count as elements and have to be written, or a reader
            // would get a shorter vector back.
            views.GetFW().resize(3);
            TestArchive archive;
            const uint64_t written = views.Serialize(archive, {});
            EXPECT_TRUE(archive.IsOk()) << archive.GetError();
            EXPECT_EQ(written, archive.GetSize());
            // Takes the bytes apart again without the vector's own reader, so that a mistake made
            // alike in writing and reading cannot cancel out.
            const WrittenContainer split = SplitContainer(archive.GetData(), archive.GetSize());
            ASSERT_TRUE(split.ok);
            EXPECT_EQ(split.count, 3u);
            ASSERT_EQ(split.blocks.size(), 3u);
            for (const WrittenBlock& block : split.blocks)
            {
                EXPECT_EQ(block.kind, NdbPropertySchemaType::OwnerPtr);
                std::vector<WrittenBlock> inner;
                ASSERT_TRUE(SplitBlocks(block.body, inner));
                ASSERT_EQ(inner.size(), 1u);
                EXPECT_EQ(inner[0].kind, NdbPropertySchemaType::RawPointer);
                // The null marker is eight bytes with all bits set, which read as a signed number
                // give -1.
                EXPECT_EQ(static_cast<int64_t>(ReadLE(inner[0].body.data(), 8)), -1);
            }

            IdVector ids;
            ids.GetFW() = {ElementId(1), ElementId(2)};
            // A new archive, so that its size counts the bytes of the ids alone and can be
            // compared with the returned count.
            TestArchive idArchive;
            const uint64_t idBytes = ids.Serialize(idArchive, {});
            EXPECT_EQ(idBytes, idArchive.GetSize());
        }

        // ---- Module groups ----

        TEST_F(NdbVectorTest, ModuleGroupsOfEveryRecord)
        {
            NdbModuleGroupSet groups;
            ViewVector views;
            // Empty owners name no class, so they add no group, and neither does a vector without
            // elements.
            views.GetFW().resize(2);
            views.CollectModuleGroups(groups);
            CategoryVector().CollectModuleGroups(groups);
            EXPECT_TRUE(groups.empty());

            // The view's own class, and the identity of the category held in it (a class of the
            // database itself).
            const NdbModuleGroupSet expected{ContainerTestModuleGroup(),
                                             UniIdentity::GetStaticClassSchema()->GetModuleGroupGuid()};
            // Added behind the two empty owners, which must not end the collection early.
            views.GetFW().push_back(View(L"v", 1));
            views.CollectModuleGroups(groups);
            EXPECT_EQ(groups, expected);

            // A separate set, because collecting adds to what is there and the groups found for
            // the views would hide a gap.
            NdbModuleGroupSet byValue;
            CategoryVector categories;
            // A default record is enough: the groups follow from the classes of the record and of
            // the identity nested in it, not from the values they hold.
            categories.GetFW().push_back(CategoryRecord());
            categories.CollectModuleGroups(byValue);
            EXPECT_EQ(byValue, expected);
        }
    }
}
