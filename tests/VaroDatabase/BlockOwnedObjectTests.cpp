// Objects made by a class's factory share one allocation with their owner's deleter: one block
// per object, freed once whichever way the object leaves its owner (deleted, moved over, cast,
// released and deleted by hand, also through a second base class).

#include "DataSchemaPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

namespace
{
    std::atomic<long> g_allocations{0};
    std::atomic<long> g_frees{0};
} // namespace

// Counting replacements: every form the library and the tests use pairs with a free here.
// GCC, once it inlines a delete into a function that also news, takes the free below for a
// mismatch with the new it sees; both are these replacements.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
    {
        ++g_allocations;
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p)
        ++g_allocations;
    return p;
}
namespace
{
    void CountedFree(void* p) noexcept
    {
        if (p)
            ++g_frees;
        std::free(p);
    }
} // namespace
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace varo
{
    namespace test
    {
        namespace
        {
            const std::wstring& BlockModuleName()
            {
                static const std::wstring s_name = L"BlockOwnedObjectTests";
                return s_name;
            }
            const GUID& BlockModuleGroup()
            {
                static const GUID s_group = {0x5a5a5a5a, 0x1234, 0x4321, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}};
                return s_group;
            }
            int g_destroyed = 0;
        }

        // A second base class, so that an owner of it points into the middle of the object.
        class ITracked
        {
        public:
            virtual ~ITracked() = default;
            virtual int Mark() const = 0;
        };

        class Tracked : public NdbObjectSchematic, public ITracked
        {
            VARO_DECLARE_DB_CLASS(varo::test::Tracked, varo::NdbObjectSchematic, "6A1B2C3D - 4E5F - 4061 - 8273 - 94A5B6C7D8E9")
            VARO_DB_PROPERTY(int32_t, Value)
            VARO_DB_PROPERTY(std::wstring, Text)
            VARO_END_DB_PROPERTIES()

        public:
            ~Tracked() override { ++g_destroyed; }
            int Mark() const override { return 7; }
            int m_zeroFilled; // no constructor sets it
        };

        VARO_DEFINE_DB_CLASS(Tracked, BlockModuleName(), BlockModuleGroup())

        namespace
        {
            // What happens to a factory-made object after it is made; each way must destroy the
            // object once and give back every allocation it took.
            struct Fate
            {
                const char* name;
                int destroyed; // objects destroyed, the factory-made one included
                std::function<void(OwnerPtr<NdbObject>&&)> apply;
            };

            const Fate kFates[] = {
                {"owner goes out of scope", 1, [](OwnerPtr<NdbObject>&& owner) { OwnerPtr<NdbObject> gone(std::move(owner)); }},
                {"owner set to null", 1, [](OwnerPtr<NdbObject>&& owner) { owner = nullptr; }},
                {"another object moved over it", 2,
                 [](OwnerPtr<NdbObject>&& owner) {
                     owner = Tracked::CreateNdbObject();
                     owner = nullptr;
                 }},
                {"moved over another object", 2,
                 [](OwnerPtr<NdbObject>&& owner) {
                     OwnerPtr<NdbObject> other = Tracked::CreateNdbObject();
                     other = std::move(owner);
                 }},
                {"cast to its class, then dropped", 1,
                 [](OwnerPtr<NdbObject>&& owner) {
                     OwnerPtr<Tracked> typed = TransferOwnershipCast<Tracked>(owner);
                     ASSERT_TRUE(typed);
                     ASSERT_FALSE(owner);
                 }},
                {"cast to its second base, then dropped", 1,
                 [](OwnerPtr<NdbObject>&& owner) {
                     OwnerPtr<ITracked> typed = TransferOwnershipCast<ITracked>(owner);
                     ASSERT_TRUE(typed);
                     EXPECT_EQ(typed->Mark(), 7);
                 }},
                {"released, then deleted as NdbObject", 1,
                 [](OwnerPtr<NdbObject>&& owner) { delete owner.ReleaseOwnership(); }},
                {"cast to its second base, released, then deleted through it", 1,
                 [](OwnerPtr<NdbObject>&& owner) {
                     OwnerPtr<ITracked> typed = TransferOwnershipCast<ITracked>(owner);
                     ITracked* p = typed.ReleaseOwnership();
                     ASSERT_NE(p, nullptr);
                     delete p;
                 }},
            };
        }

        TEST(BlockOwnedObjectTest, EveryWayOutDestroysOnceAndFreesEverything)
        {
            for (const Fate& fate : kFates)
            {
                SCOPED_TRACE(fate.name);
                const long allocationsBefore = g_allocations;
                const long freesBefore = g_frees;
                const int destroyedBefore = g_destroyed;
                OwnerPtr<NdbObject> owner = Tracked::CreateNdbObject();
                ASSERT_TRUE(owner);
                fate.apply(std::move(owner));
                EXPECT_FALSE(owner);
                EXPECT_EQ(g_destroyed - destroyedBefore, fate.destroyed);
                EXPECT_EQ(g_allocations - allocationsBefore, g_frees - freesBefore);
            }
        }

        TEST(BlockOwnedObjectTest, FactoryObjectTakesOneAllocationAndStartsZeroFilled)
        {
            const long before = g_allocations;
            OwnerPtr<NdbObject> owner = Tracked::CreateNdbObject();
            EXPECT_EQ(g_allocations - before, 1);
            ASSERT_TRUE(owner);
            EXPECT_TRUE(owner.GetDeleter()->IsHeapAllocated());
            EXPECT_EQ(static_cast<Tracked*>(owner.get())->m_zeroFilled, 0);

            // An empty deleter of the same kind is a deleter of its own.
            DeleterBase* pClone = owner.GetDeleter()->CloneEmpty();
            ASSERT_NE(pClone, nullptr);
            EXPECT_NE(pClone, owner.GetDeleter());
            EXPECT_TRUE(pClone->IsHeapAllocated());
            pClone->DeleteObject();
            pClone->Destroy();
        }

        TEST(BlockOwnedObjectTest, ObjectsMadeWithNewStillOwnAndDeleteAsBefore)
        {
            const long freesBefore = g_frees;
            const int destroyedBefore = g_destroyed;
            {
                OwnerPtr<Tracked> owner(new Tracked());
                OwnerPtr<NdbObject> base(std::move(owner));
                EXPECT_TRUE(base.GetDeleter()->IsHeapAllocated());
            }
            EXPECT_EQ(g_destroyed - destroyedBefore, 1);
            EXPECT_EQ(g_frees - freesBefore, 2); // the object and its own deleter
            Tracked* pPlain = new Tracked();
            delete pPlain;
            EXPECT_EQ(g_destroyed - destroyedBefore, 2);
        }
    }
}
