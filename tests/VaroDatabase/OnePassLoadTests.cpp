// The two ways a load reads blocks give the same result: a stream read straight into objects
// (one pass) is the object the memory model gives, and a stream the one-pass read gives up on
// loads, or fails, exactly as through the memory model, with the same error and warnings. Each
// case is loaded three ways: through the memory model, one pass only, and the default (fastest)
// way.

#include "ContainerTestClasses.h"
#include "IDbObjectArchiveUtils.h"
#include "LoadPathComparison.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varo::test
{
    // Room that puts the shape interface of OffsetElementShape further from the object's start.
    struct ShapePadding
    {
        int64_t padding[3] = {};
    };

    // A second declared shape class, whose shape interface lies at another offset from its
    // NdbObject part than TestElementShape's: a container of both casts each as its own.
    class OffsetElementShape : public NdbObjectSchematic, public ShapePadding, public IGraphicsElementShape
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::OffsetElementShape, varo::NdbObjectSchematic,
                                       "7C1D9E42 - 3B5A - 4F68 - A1D7 - 5E9C0B2F4A63")
        VARO_DB_PROPERTY(ElementId, ShapeId)
        VARO_END_DB_PROPERTIES()

    public:
        OffsetElementShape() = default;
        explicit OffsetElementShape(int64_t id) { m_ShapeId = ElementId(id); }

        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()

        ElementId GetShapeElementId() const override { return m_ShapeId; }
    };

    VARO_DEFINE_DB_CLASS(OffsetElementShape, ContainerTestModuleName(), ContainerTestModuleGroup())

    namespace
    {
        const struct OffsetShapeRegistration
        {
            OffsetShapeRegistration() { OffsetElementShape::AddNdbSchema(); }
        } s_offsetShapeRegistration;

        const GUID kUid = {0xA1B2C3D4, 0xE5F6, 0x0718, {0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90}};
        constexpr int64_t kFirstKey = 0x1122334455667788;
        constexpr int64_t kSecondKey = 0x1122334455667799;

        void Fill(ContainerHolder& holder)
        {
            holder.SetBefore(-17);
            holder.SetAfter(0x7FFFFFFF);
            holder.NamesFW() = {{L"C:\\项目\\办公楼.rvt", L"办公楼"}, {L"", L""}, {L"\U0001F3E0", L"house"}};
            holder.IdsFW() = {{kFirstKey, ElementId(1)}, {kSecondKey, ElementId(2)}, {-1, ElementId::InvalidID}};
            holder.ShapesFW()[L"平面"] = OwnerPtr<IGraphicsElementShape>(new TestElementShape(100, L"plan"));
            holder.ShapesFW()[L"empty"] = OwnerPtr<IGraphicsElementShape>();
            OwnerPtr<ViewRecord> plan(new ViewRecord(L"Level 1", 501));
            plan->SetCamera(OwnerPtr<TaggedRecord>(new TaggedRecord(L"camera", 601)));
            plan->GetCategoriesFW() = {CategoryRecord(kUid, L"墙", 0x11223344), CategoryRecord(GUID{}, L"", 0)};
            holder.ViewsFW().push_back(std::move(plan));
            holder.ViewsFW().emplace_back();
            holder.CategoriesFW() = {CategoryRecord(kUid, L"门", -5)};
            holder.TagsFW() = {TaggedRecord(L"a", 1), TaggedRecord(L"", -1)};
        }

        std::vector<char> FilledHolderBytes()
        {
            ContainerHolder holder;
            Fill(holder);
            return Stored(holder);
        }

        // Replaces the first occurrence of the eight little-endian bytes of from by those of to.
        bool ReplaceInt64(std::vector<char>& bytes, int64_t from, int64_t to)
        {
            char a[8];
            char b[8];
            for (int i = 0; i < 8; ++i)
            {
                a[i] = static_cast<char>(static_cast<uint64_t>(from) >> (8 * i));
                b[i] = static_cast<char>(static_cast<uint64_t>(to) >> (8 * i));
            }
            for (size_t at = 0; at + 8 <= bytes.size(); ++at)
            {
                if (std::memcmp(bytes.data() + at, a, 8) == 0)
                {
                    std::memcpy(bytes.data() + at, b, 8);
                    return true;
                }
            }
            return false;
        }
    } // namespace

    TEST(OnePassLoadTest, ACurrentStreamIsReadInOnePassToTheSameObject)
    {
        ContainerHolder empty;
        EXPECT_TRUE(ExpectSameOnBothPaths(Stored(empty)));
        EXPECT_TRUE(ExpectSameOnBothPaths(FilledHolderBytes()));
        ViewRecord view(L"标高 1", 7);
        EXPECT_TRUE(ExpectSameOnBothPaths(Stored(view)));
    }

    TEST(OnePassLoadTest, OwnersOfTwoClassesInOneContainerAreEachCastAsTheirOwnClass)
    {
        // The shape interface lies at another offset in each class; the load remembers the cast
        // of one class and must not apply it to the other.
        ContainerHolder holder;
        for (int64_t i = 0; i < 6; ++i)
        {
            OwnerPtr<IGraphicsElementShape> shape =
                i % 3 == 1 ? OwnerPtr<IGraphicsElementShape>(new TestElementShape(100 + i, L"t"))
                           : OwnerPtr<IGraphicsElementShape>(new OffsetElementShape(100 + i));
            holder.ShapesFW()[std::wstring(1, wchar_t(L'a' + i))] = std::move(shape);
        }
        const std::vector<char> bytes = Stored(holder);
        EXPECT_TRUE(ExpectSameOnBothPaths(bytes));
        bool ok = false;
        std::wstring error;
        NdbLoadOptions options;
        options.path = NdbLoadPath::OnePassOnly;
        OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, options);
        const auto* pHolder = dynamic_cast<const ContainerHolder*>(loaded.get());
        ASSERT_TRUE(ok && pHolder) << error;
        ASSERT_EQ(pHolder->Shapes().size(), 6u);
        int64_t i = 0;
        for (const auto& entry : pHolder->Shapes())
        {
            const IGraphicsElementShape* pShape = entry.second.get();
            ASSERT_NE(pShape, nullptr);
            EXPECT_EQ(pShape->GetShapeElementId(), ElementId(100 + i)) << i;
            EXPECT_EQ(dynamic_cast<const TestElementShape*>(pShape) != nullptr, i % 3 == 1) << i;
            EXPECT_EQ(dynamic_cast<const OffsetElementShape*>(pShape) != nullptr, i % 3 != 1) << i;
            ++i;
        }
    }

    TEST(OnePassLoadTest, StreamsItDoesNotTakeLoadThroughTheMemoryModel)
    {
        // A key stored twice (the memory model warns once), a class stored without one of its
        // properties, a record stored under the id of a class that lacks some of its properties.
        std::vector<char> repeatedKey = FilledHolderBytes();
        ASSERT_TRUE(ReplaceInt64(repeatedKey, kSecondKey, kFirstKey));
        Reseal(repeatedKey);
        EXPECT_FALSE(ExpectSameOnBothPaths(repeatedKey));
        EXPECT_EQ(LoadWith(repeatedKey, NdbLoadPath::Fastest, NdbLoadLimits()).warnings,
                  std::vector<std::wstring>{L"NdbMap: 存储的map中有重复的键，保留后一个值"});

        NdbStoreOptions omitting;
        omitting.classOverrides.push_back(NdbStoredClassOverride{ViewRecord::GetClassId(), ClassId(), 0, {L"ViewId"}});
        ViewRecord view(L"v", 3);
        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&view, bytes, error, omitting)) << error;
        EXPECT_FALSE(ExpectSameOnBothPaths(bytes));

        NdbStoreOptions asAnotherClass;
        asAnotherClass.classOverrides.push_back(
            NdbStoredClassOverride{CategoryRecord::GetClassId(), TaggedRecord::GetClassId(), 0, {}});
        ViewRecord holderOfCategories(L"v", 4);
        holderOfCategories.GetCategoriesFW() = {CategoryRecord(kUid, L"墙", 1)};
        ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&holderOfCategories, bytes, error, asAnotherClass)) << error;
        EXPECT_FALSE(ExpectSameOnBothPaths(bytes));
    }

    TEST(OnePassLoadTest, EveryCutAndDamagedByteGivesTheSameResultOnBothPaths)
    {
        const std::vector<char> stored = FilledHolderBytes();
        for (size_t length = 0; length < stored.size(); ++length)
        {
            std::vector<char> cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(length));
            Reseal(cut);
            ExpectSameOnBothPaths(cut);
        }
        // Damage every byte after the header (a few values each), resealed so that the
        // structure, not the checksum, is what is read.
        const unsigned char values[] = {0x00, 0x01, 0x02, 0x07, 0x0C, 0x7F, 0x80, 0xFF};
        for (size_t at = 24; at < stored.size(); ++at)
        {
            for (unsigned char value : values)
            {
                std::vector<char> damaged = stored;
                if (damaged[at] == static_cast<char>(value))
                    continue;
                damaged[at] = static_cast<char>(value);
                Reseal(damaged);
                ExpectSameOnBothPaths(damaged);
            }
        }
        // Unsealed, a damaged byte anywhere fails the checksum, which the one-pass read checks
        // as it goes: the memory model's load reports it.
        for (size_t at = 24; at < stored.size(); ++at)
        {
            std::vector<char> damaged = stored;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
            ExpectSameOnBothPaths(damaged);
            bool ok = true;
            std::wstring error;
            IDbObjectArchiveUtils::LoadDbObject(damaged, ok, error);
            EXPECT_EQ(error, L"byte 16: checksum mismatch: the bytes after the stream header were damaged or cut short");
        }
    }

    TEST(OnePassLoadTest, LimitsRefuseTheSameStreamsOnBothPaths)
    {
        const std::vector<char> stored = FilledHolderBytes();
        // Budgets from far too small to enough: one pass never takes a stream beyond what the
        // memory model's load may use.
        for (uint32_t perByte : {0u, 1u, 2u, 4u, 8u, 16u})
        {
            for (uint64_t allowance : {uint64_t(0), uint64_t(16) << 10, uint64_t(40) << 10, uint64_t(1) << 20})
            {
                NdbLoadLimits limits;
                limits.maxObjectBytesPerInputByte = perByte;
                limits.objectBytesAllowance = allowance;
                ExpectSameOnBothPaths(stored, limits);
            }
        }
        for (uint32_t depth : {1u, 2u, 3u, 4u, 64u})
        {
            NdbLoadLimits limits;
            limits.maxNestingDepth = depth;
            ExpectSameOnBothPaths(stored, limits);
        }
        for (uint64_t nodes : {1u, 10u, 60u, 100u, 1000u})
        {
            NdbLoadLimits limits;
            limits.maxNodeCount = nodes;
            ExpectSameOnBothPaths(stored, limits);
        }
    }
}
