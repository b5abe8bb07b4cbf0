// Container properties in a record: how they are declared to the class schema, and how a record
// holding every container instance stores to bytes and loads back equal through the storage
// engine, including empty containers, empty owners and records nested in vector elements.

#include "ContainerTestClasses.h"
#include "IDbObjectArchiveUtils.h"
#include "Made.h"
#include "NdbCustomUpgraderPropertyUtils.h"
#include "NdbDataInterface.h"
#include "NdbPropertySerializeUtils.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace varo
{
    namespace test
    {
        namespace
        {
            // A non-zero identity shared by the nested and the top-level category; their
            // neighbours use GUID{}, so a filled and an all-zero identity both go through the
            // store.
            const GUID kUid = {0xA1B2C3D4, 0xE5F6, 0x0718, {0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90}};

            // Gives all six containers content at the edges of their types. The tests look values
            // up by key, index and id, so changing one here can break assertions further down.
            void Fill(ContainerHolder& holder)
            {
                // The first and last properties bracket the containers. A container that reads too
                // few or too many bytes is likely to disturb the value after it, here the largest
                // int32_t.
                holder.SetBefore(-17);
                holder.SetAfter(0x7FFFFFFF);
                // An empty key with an empty text, Chinese text, and a character beyond the 16-bit
                // range, which takes four bytes in UTF-8 and two units where wchar_t has 16 bits.
                holder.NamesFW() = {{L"C:\\项目\\办公楼.rvt", L"办公楼"}, {L"", L""}, {L"\U0001F3E0", L"house \U0001F3E0"}};
                // Both ends of int64_t occur, the lowest as a key and the highest as an id. The
                // ids 0 and INT64_MAX are looked for again by LoadedIdsCanBeReportedAndReplaced.
                holder.IdsFW() = {{INT64_MIN, ElementId(0)}, {-1, ElementId::InvalidID}, {42, ElementId(INT64_MAX)}};
                holder.ShapesFW()[L"平面"] = OwnerPtr<IGraphicsElementShape>(new TestElementShape(100, L"plan"));
                // The key exists but its owner holds nothing, so the entry itself has to survive
                // the round trip and not be dropped as missing.
                holder.ShapesFW()[L"empty"] = OwnerPtr<IGraphicsElementShape>();
                holder.ShapesFW()[L"3D"] = OwnerPtr<IGraphicsElementShape>(new TestElementShape(-1, L""));

                // The plan gets its camera and categories before it is moved into the vector;
                // after the move this local owner no longer holds the view.
                OwnerPtr<ViewRecord> plan(new ViewRecord(L"Level 1", 501));
                plan->SetCamera(OwnerPtr<TaggedRecord>(new TaggedRecord(L"camera", 601)));
                plan->GetCategoriesFW() = {CategoryRecord(kUid, L"墙", 0x11223344), CategoryRecord(GUID{}, L"", 0)};
                holder.ViewsFW().push_back(std::move(plan));
                // An empty owner between two full ones: a load that skipped it would shift the
                // last view from index 2 to index 1.
                holder.ViewsFW().emplace_back();
                // The counterpart of the plan: no camera, no categories and an empty name, so a
                // view's own optional parts are also stored empty.
                holder.ViewsFW().push_back(OwnerPtr<ViewRecord>(new ViewRecord(L"", -1)));

                holder.CategoriesFW() = {CategoryRecord(kUid, L"门", -5), CategoryRecord(GUID{}, L"窗", 7)};
                // Two tags share the target 1, so the list must keep duplicates, while the set of
                // reported ids holds 1 just once.
                holder.TagsFW() = {TaggedRecord(L"a", 1), TaggedRecord(L"b", 1), TaggedRecord(L"", -1)};
            }

            // Compares by content, because a loaded shape is a different object from the stored
            // one. Shapes of a type other than TestElementShape count as unequal, since the casts
            // then give null.
            bool SameShape(const OwnerPtr<IGraphicsElementShape>& a, const OwnerPtr<IGraphicsElementShape>& b)
            {
                // Reached with at least one owner empty, so the result is true just when both are;
                // the dereferences below need both to be full.
                if (!a || !b)
                    return !a && !b;
                const TestElementShape* pa = dynamic_cast<const TestElementShape*>(a.get());
                const TestElementShape* pb = dynamic_cast<const TestElementShape*>(b.get());
                return pa && pb && pa->GetShapeElementId() == pb->GetShapeElementId() && pa->GetLabel() == pb->GetLabel();
            }

            // Equal means both owners empty, or the same name, id, categories and camera content.
            bool SameView(const OwnerPtr<ViewRecord>& a, const OwnerPtr<ViewRecord>& b)
            {
                if (!a || !b)
                    return !a && !b;
                const TaggedRecord* ca = a->GetCamera();
                const TaggedRecord* cb = b->GetCamera();
                // The camera is optional in itself: two missing ones match, one missing does not,
                // and the fields are read only after both pointers are known to be set.
                const bool sameCamera =
                    (!ca && !cb) || (ca && cb && ca->GetTag() == cb->GetTag() && ca->GetTarget() == cb->GetTarget());
                return a->GetName() == b->GetName() && a->GetViewId() == b->GetViewId() && sameCamera &&
                       a->GetCategories() == b->GetCategories();
            }

            // An ASSERT in here leaves this helper but not the calling test, which carries on with
            // its own checks after the failure is recorded.
            void ExpectEqual(const ContainerHolder& expected, const ContainerHolder& actual)
            {
                EXPECT_EQ(actual.GetBefore(), expected.GetBefore());
                EXPECT_EQ(actual.GetAfter(), expected.GetAfter());
                EXPECT_EQ(actual.Names(), expected.Names());
                EXPECT_EQ(actual.Ids(), expected.Ids());
                ASSERT_EQ(actual.Shapes().size(), expected.Shapes().size());
                // The loop tests the end of the expected map alone; the size assertion above is
                // what keeps the second iterator from running past its own end.
                for (auto e = expected.Shapes().begin(), a = actual.Shapes().begin(); e != expected.Shapes().end(); ++e, ++a)
                {
                    EXPECT_EQ(a->first, e->first);
                    EXPECT_TRUE(SameShape(a->second, e->second)) << "shape " << Utf8::Narrow(e->first);
                }
                ASSERT_EQ(actual.Views().size(), expected.Views().size());
                for (size_t i = 0; i < expected.Views().size(); ++i)
                    EXPECT_TRUE(SameView(actual.Views()[i], expected.Views()[i])) << "view " << i;
                EXPECT_EQ(actual.Categories(), expected.Categories());
                ASSERT_EQ(actual.Tags().size(), expected.Tags().size());
                // Compared field by field, as TaggedRecord defines no equality operator, unlike
                // CategoryRecord, whose vectors are compared whole.
                for (size_t i = 0; i < expected.Tags().size(); ++i)
                {
                    EXPECT_EQ(actual.Tags()[i].GetTag(), expected.Tags()[i].GetTag());
                    EXPECT_EQ(actual.Tags()[i].GetTarget(), expected.Tags()[i].GetTarget());
                }
            }

            // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a
            // failed store the caller still receives whatever the bytes hold.
            std::vector<char> Store(const ContainerHolder& holder)
            {
                std::vector<char> bytes;
                std::wstring error;
                EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&holder, bytes, error)) << Utf8::Narrow(error);
                return bytes;
            }

            // A failed load is recorded here but does not stop the test, so callers assert that
            // the returned owner is filled before they dereference it.
            OwnerPtr<ContainerHolder> Load(const std::vector<char>& bytes)
            {
                bool ok = false;
                std::wstring error;
                OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
                EXPECT_TRUE(ok) << Utf8::Narrow(error);
                return TransferOwnershipCast<ContainerHolder>(loaded);
            }
        }

        class ContainerRoundTripTest : public ::testing::Test
        {
        protected:
            // Runs after the test body's locals are destroyed, so a shape or view still counted
            // here was leaked. The counters are static and are not reset, so one leak also fails
            // the later tests of this fixture.
            void TearDown() override
            {
                EXPECT_EQ(LiveCount<TestElementShape>::Count(), 0);
                EXPECT_EQ(LiveCount<ViewRecord>::Count(), 0);
            }
            // gtest builds a new fixture object for each test, so every test starts with its own
            // recorder.
            ReportRecorder reports;
        };

        // Kind 12 or 10, codes 0 and 0, the container's size and offset, attribute 273, and the
        // type name built from the element type names.
        TEST_F(ContainerRoundTripTest, ContainerPropertiesAreDeclaredWithTheirTypeNames)
        {
            const NdbClassSchema* schema = ContainerHolder::GetStaticClassSchema();
            ASSERT_NE(schema, nullptr);
            // Listed in the order the holder declares its properties, since the loop pairs them by
            // index. An int64_t key is named Int64, and the shape interface has no namespace
            // because its NdbTypeNameOf specialisation says so.
            const struct
            {
                const wchar_t* name;
                const wchar_t* typeName;
                NdbPropertySchemaType kind;
                size_t size;
            } expected[] = {
                {L"Before", L"int32_t", NdbPropertySchemaType::Value, sizeof(int32_t)},
                {L"Names", L"varo::NdbMap<std::wstring,std::wstring>", NdbPropertySchemaType::Map,
                 sizeof(NdbMap<std::wstring, std::wstring>)},
                {L"Ids", L"varo::NdbMap<Int64,ElementId>", NdbPropertySchemaType::Map, sizeof(NdbMap<int64_t, ElementId>)},
                {L"Shapes", L"varo::NdbMap<std::wstring,OwnerPtr<IGraphicsElementShape>>", NdbPropertySchemaType::Map,
                 sizeof(NdbMap<std::wstring, OwnerPtr<IGraphicsElementShape>>)},
                {L"Views", L"varo::NdbVector<OwnerPtr<ViewRecord>>", NdbPropertySchemaType::Vector,
                 sizeof(NdbVector<OwnerPtr<ViewRecord>>)},
                {L"Categories", L"varo::NdbVector<CategoryRecord>", NdbPropertySchemaType::Vector,
                 sizeof(NdbVector<CategoryRecord>)},
                {L"Tags", L"varo::NdbVector<TaggedRecord>", NdbPropertySchemaType::Vector, sizeof(NdbVector<TaggedRecord>)},
                {L"After", L"int32_t", NdbPropertySchemaType::Value, sizeof(int32_t)},
            };
            const auto& properties = schema->GetOwnPropertySchemas();
            // Stops the test on a mismatch, because the loop below indexes the expected table with
            // the schema's count.
            ASSERT_EQ(properties.size(), std::size(expected));
            ContainerHolder holder;
            // The containers must have content here; otherwise the emptiness checked after the
            // loop would not show that reset did anything.
            Fill(holder);
            // Starting from 0 with a strict comparison requires a first offset above 0 and rising
            // offsets after it, so no two properties can name the same member.
            uint32_t lastOffset = 0;
            for (size_t i = 0; i < properties.size(); ++i)
            {
                SCOPED_TRACE(Utf8::Narrow(expected[i].name));
                const NdbPropertySchema& p = properties[i];
                EXPECT_EQ(p.GetName(), expected[i].name);
                EXPECT_EQ(p.GetTypeName(), expected[i].typeName);
                EXPECT_EQ(p.GetSchemaType(), expected[i].kind);
                EXPECT_EQ(p.GetValueSize(), expected[i].size);
                EXPECT_EQ(p.GetAttributes(), 273u);
                EXPECT_GT(p.GetOffset(), lastOffset);
                lastOffset = p.GetOffset();
                // Before and After end here: they are plain values and have no container behind
                // them to query or reset.
                if (expected[i].kind == NdbPropertySchemaType::Value)
                    continue;
                EXPECT_EQ(p.GetIntOrFloatType(), 0);
                EXPECT_EQ(p.GetIntBaseType(), 0);
                // The member access the engine uses: the container itself, and a reset that clears it.
                const NdbPropertyTypeOps* pOps = p.GetTypeOps();
                ASSERT_NE(pOps, nullptr);
                // Goes the engine's way from schema to member: the address inside this holder,
                // then the object at that address, then its container interface.
                void* pMember = NdbDataInterface::GetPropertyMember(&holder, p);
                ASSERT_NE(pMember, nullptr);
                const NdbObjectContainer* pContainer = QueryObjectAs<NdbObjectContainer>(pOps->getObject(pMember));
                ASSERT_NE(pContainer, nullptr);
                EXPECT_EQ(pContainer->GetSchemaType(), expected[i].kind);
                pOps->reset(pMember);
            }
            EXPECT_TRUE(holder.Names().empty());
            EXPECT_TRUE(holder.Shapes().empty());
            EXPECT_TRUE(holder.Views().empty());
            EXPECT_TRUE(holder.Tags().empty());

            // A vector declared inside an owned record gets the same type name as the one declared
            // directly in the holder.
            const NdbPropertySchema* pNested = ViewRecord::GetStaticClassSchema()->FindPropertySchema(L"Categories");
            ASSERT_NE(pNested, nullptr);
            EXPECT_EQ(pNested->GetTypeName(), L"varo::NdbVector<CategoryRecord>");
        }

        TEST_F(ContainerRoundTripTest, EveryContainerLoadsBackEqual)
        {
            ContainerHolder holder;
            Fill(holder);
            const std::vector<char> bytes = Store(holder);
            OwnerPtr<ContainerHolder> loaded = Load(bytes);
            ASSERT_TRUE(loaded);
            // Compares content only, so the identity of the loaded objects and the state of an
            // empty owner are checked separately below.
            ExpectEqual(holder, *loaded);
            // Loaded owners are new objects, not the stored ones.
            EXPECT_NE(loaded->Shapes().at(L"平面").get(), holder.Shapes().at(L"平面").get());
            // An owner loaded as empty must also carry the null deleter, not one left over from a
            // type it never held.
            EXPECT_EQ(loaded->Shapes().at(L"empty").GetDeleter(), GetNullOwnerPtrDeleter());
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
            EXPECT_TRUE(reports.Assertions().empty());

            // Storing what was loaded gives the same bytes again.
            EXPECT_EQ(Store(*loaded), bytes);
        }

        TEST_F(ContainerRoundTripTest, EmptyContainersLoadBackEmpty)
        {
            ContainerHolder holder;
            // Two different values, so that mixing up the properties on either side of the empty
            // containers would be noticed.
            holder.SetBefore(1);
            holder.SetAfter(2);
            OwnerPtr<ContainerHolder> loaded = Load(Store(holder));
            ASSERT_TRUE(loaded);
            ExpectEqual(holder, *loaded);
            EXPECT_TRUE(loaded->Names().empty());
            EXPECT_TRUE(loaded->Views().empty());
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        // The store writes an empty container's block itself; it is the block that the
        // container's own Serialize gives inside a filled-in header.
        TEST_F(ContainerRoundTripTest, AnEmptyContainerStoresAsItsSerializeWritesIt)
        {
            ContainerHolder holder;
            const std::vector<char> stored = Store(holder);
            // Builds the reference block by hand in an archive of its own: header, body, then the
            // header filled in.
            const auto serialized = [](const NdbObjectContainer& container, NdbPropertySchemaType kind)
            {
                OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                // The header comes before the body but contains its length, which is known only
                // once Serialize returns. So room is reserved first and filled in afterwards.
                const NdbPropertySerializeUtils::BlockHandle handle =
                    NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
                const uint64_t body = container.Serialize(*archive, NdbSerializeCallback());
                NdbPropertySerializeUtils::FillBackBlockHeader(handle, kind, body, *archive);
                IIODevice* pDevice = archive->GetIOStream().GetDevice();
                std::vector<char> written(static_cast<size_t>(pDevice->GetSize()));
                // Writing leaves the device positioned behind the block, so it has to go back to
                // the start before the bytes can be read.
                EXPECT_TRUE(pDevice->Seek(0) && pDevice->Read(written.data(), written.size()));
                return written;
            };
            // Counts matches anywhere in the stored record, moving on one byte after each, so
            // overlapping matches are counted too.
            const auto count = [&](const std::vector<char>& block)
            {
                int found = 0;
                for (auto at = stored.begin();
                     (at = std::search(at, stored.end(), block.begin(), block.end())) != stored.end(); ++at)
                    ++found;
                return found;
            };
            // Three maps and three vectors, all empty.
            const std::vector<char> map = serialized(holder.NamesContainer(), NdbPropertySchemaType::Map);
            // One map and one vector stand for all six: the counts of three below hold only if an
            // empty block does not depend on the element types.
            const std::vector<char> vector = serialized(holder.ViewsContainer(), NdbPropertySchemaType::Vector);
            // Kind 12, a body of one byte: the count 0.
            EXPECT_EQ(map, std::vector<char>({12, 1, 0, 0, 0, 0}));
            // Exactly three also means that this six-byte pattern turns up nowhere else in the
            // record, so new properties in the holder can change the count.
            EXPECT_EQ(count(map), 3);
            EXPECT_EQ(count(vector), 3);
        }

        // Owners that hold nothing, and vectors of nothing but empty owners.
        TEST_F(ContainerRoundTripTest, EmptyOwnedValuesLoadBackEmpty)
        {
            ContainerHolder holder;
            holder.ShapesFW()[L"a"] = OwnerPtr<IGraphicsElementShape>();
            holder.ShapesFW()[L"b"] = OwnerPtr<IGraphicsElementShape>();
            // Resizing creates three owners that hold nothing; the vector must come back with
            // three elements, not as an empty one.
            holder.ViewsFW().resize(3);
            OwnerPtr<ContainerHolder> loaded = Load(Store(holder));
            ASSERT_TRUE(loaded);
            ExpectEqual(holder, *loaded);
            EXPECT_EQ(loaded->Views().size(), 3u);
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        }

        // Ids held in loaded containers are found and replaced through the record's schema.
        TEST_F(ContainerRoundTripTest, LoadedIdsCanBeReportedAndReplaced)
        {
            ContainerHolder holder;
            Fill(holder);
            OwnerPtr<ContainerHolder> loaded = Load(Store(holder));
            ASSERT_TRUE(loaded);
            NdbElementIdSet ids;
            NdbDataInterface::GetReferencedElementIds(loaded.get(), &ids, nullptr, nullptr);
            // 0 and INT64_MAX are values in the Ids map, 100 is a shape's, 501 a view's, 601 the
            // target of that view's camera, and 1 the target of two tags.
            for (int64_t id : std::initializer_list<int64_t>{0, INT64_MAX, 100, 501, 601, 1})
                EXPECT_EQ(ids.count(ElementId(id)), 1u) << id;

            // One id sits in a shape owned by a map, the other in a camera owned by a view that a
            // vector owns, so the replacement has to pass through two owners to reach it.
            NdbDataInterface::ReplaceElementIds(loaded.get(), {{ElementId(100), ElementId(1100)}, {ElementId(601), ElementId(1601)}});
            ASSERT_FALSE(loaded->Shapes().at(L"平面").IsEmpty());
            EXPECT_EQ(loaded->Shapes().at(L"平面")->GetShapeElementId(), ElementId(1100));
            ASSERT_FALSE(loaded->Views()[0].IsEmpty());
            ASSERT_NE(loaded->Views()[0]->GetCamera(), nullptr);
            EXPECT_EQ(loaded->Views()[0]->GetCamera()->GetTarget(), ElementId(1601));
        }

        // A database object without a class schema cannot be stored: the store fails with the
        // reason instead of handing out bytes with the value missing.
        TEST_F(ContainerRoundTripTest, NonSchematicOwnedShapeFailsTheStore)
        {
            ContainerHolder holder;
            // CloneableShape derives from NdbObjectCloneable and declares no schema, which is the
            // case the store has to refuse.
            holder.ShapesFW()[L"a"] = OwnerPtr<IGraphicsElementShape>(new CloneableShape(3));
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&holder, bytes, error));
            EXPECT_TRUE(bytes.empty());
            // The error may have other text around the reason, so it is searched for; the recorded
            // warning further down must equal it in full.
            EXPECT_NE(error.find(L"OwnerPtr<IDbObject>指向的对象是NdbObject，但不是NdbObjectSchematic?"), std::wstring::npos)
                << Utf8::Narrow(error);
            const std::vector<std::wstring> warnings = reports.Warnings();
            EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                                L"OwnerPtr<IDbObject>指向的对象是NdbObject，但不是NdbObjectSchematic?"),
                      warnings.end());
            // An unsupported object is reported as a warning and a failed store, not as a broken
            // assumption in the program.
            EXPECT_TRUE(reports.Assertions().empty());
        }

        // Bytes from another process: every truncation and every flipped byte of a stored record
        // with containers loads without crashing, leaking or raising an assertion.
        TEST_F(ContainerRoundTripTest, DamagedBytesNeverCrashTheLoad)
        {
            ContainerHolder holder;
            Fill(holder);
            const std::vector<char> bytes = Store(holder);
            ASSERT_FALSE(bytes.empty());
            NdbLoadOptions options;
            // With the checksum verified, damage could be refused before the parsing code sees it;
            // switching that off lets the damaged bytes reach the parser.
            options.verifyChecksum = false;
            // Runs from no bytes at all up to one byte short; the full length is left out because
            // it would load.
            for (size_t size = 0; size < bytes.size(); ++size)
            {
                // Starts as true, so a load that returns without setting it fails the check below.
                bool ok = true;
                std::wstring error;
                OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(bytes.data(), size, ok, error, options);
                EXPECT_FALSE(ok) << size;
            }
            for (size_t i = 0; i < bytes.size(); ++i)
            {
                std::vector<char> damaged = bytes;
                // XOR with 0x5A flips four bits, so the byte always changes: a kind byte of 12
                // becomes 86. Each pass damages a fresh copy, so just one byte differs at a time.
                damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
                bool ok = false;
                std::wstring error;
                OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(damaged.data(), damaged.size(), ok, error, options);
                // A changed byte can still give a valid record, for instance inside a number, so
                // success is not ruled out; the flag and the returned object just have to agree.
                EXPECT_EQ(ok, static_cast<bool>(loaded));
            }
            // Warnings are acceptable for damaged input and are not checked. Objects left over
            // from partial loads would show in the live counts at TearDown.
            EXPECT_TRUE(reports.Assertions().empty());
        }
    }
}
