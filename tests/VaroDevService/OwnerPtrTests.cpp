/*
 * These tests follow one object through the life of an OwnerPtr: creation, conversion to a base,
 * move assignment, cast and release. Derived counts its destructions in an int of the test, so
 * each step can check that the object died exactly when expected and only once. The deleter is
 * checked alongside, because an owner that gave its object away must fall back to the shared null
 * deleter.
 */
#include "OwnerPtr.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        struct Base
        {
            virtual ~Base() = default;
        };
        struct Derived : Base
        {
            explicit Derived(int* deaths) : m_deaths(deaths) {}
            // The counter belongs to the test and must outlive the object, which only holds its
            // address.
            ~Derived() override { ++*m_deaths; }
            int* m_deaths;
        };
        // A sibling of Derived, so casting a Derived object to it has to fail.
        struct Other : Base
        {
        };
    }

    TEST(OwnerPtrTest, EmptyOwnersShareTheStaticNullDeleter)
    {
        OwnerPtr<Base> a;
        OwnerPtr<Derived> b(nullptr);
        // The cast gives the null a static type, so this goes in as a Base pointer and not as a
        // nullptr literal.
        OwnerPtr<Base> c(static_cast<Base*>(nullptr));
        EXPECT_EQ(a.GetDeleter(), GetNullOwnerPtrDeleter());
        EXPECT_EQ(b.GetDeleter(), GetNullOwnerPtrDeleter());
        EXPECT_EQ(c.GetDeleter(), GetNullOwnerPtrDeleter());
        EXPECT_FALSE(GetNullOwnerPtrDeleter()->IsHeapAllocated());
        // Destroy on the null deleter must not free it; it stays usable.
        GetNullOwnerPtrDeleter()->Destroy();
        EXPECT_FALSE(GetNullOwnerPtrDeleter()->IsHeapAllocated());
        // Even the static deleter yields a heap-allocated clone, which the test must end itself
        // with Destroy.
        DeleterBase* clone = GetNullOwnerPtrDeleter()->CloneEmpty();
        EXPECT_TRUE(clone->IsHeapAllocated());
        clone->Destroy();
    }

    TEST(OwnerPtrTest, OwnerConvertedToItsBaseDeletesTheWholeObject)
    {
        int deaths = 0;
        {
            OwnerPtr<Derived> derived(new Derived(&deaths));
            EXPECT_TRUE(derived.GetDeleter()->IsHeapAllocated());
            // Both owners leave scope below, yet the count reaches only 1 because derived is
            // already empty.
            OwnerPtr<Base> base(std::move(derived));
            EXPECT_TRUE(derived.IsEmpty());
            EXPECT_EQ(derived.GetDeleter(), GetNullOwnerPtrDeleter());
            EXPECT_FALSE(base.IsEmpty());
        }
        EXPECT_EQ(deaths, 1);
    }

    TEST(OwnerPtrTest, MoveAssignmentDeletesWhatTheTargetHeld)
    {
        int deaths = 0;
        OwnerPtr<Base> target(new Derived(&deaths));
        OwnerPtr<Derived> source(new Derived(&deaths));
        // Taken before the move, since source no longer knows the address afterwards.
        Derived* raw = source.get();
        target = std::move(source);
        // The one death is the object target held first; the moved one is still alive.
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(target.get(), raw);
        EXPECT_TRUE(source.IsEmpty());
        target = nullptr;
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(target.GetDeleter(), GetNullOwnerPtrDeleter());
    }

    TEST(OwnerPtrTest, TransferCastMovesOwnershipOnlyOnSuccess)
    {
        int deaths = 0;
        OwnerPtr<Base> source(new Derived(&deaths));
        Base* raw = source.get();

        // The source is passed as an lvalue and is emptied only if the cast succeeds.
        OwnerPtr<Other> wrong = TransferOwnershipCast<Other>(source);
        EXPECT_TRUE(wrong.IsEmpty());
        EXPECT_EQ(source.get(), raw); // still owned by the source

        // The deleter goes along with the object: a cast allocates no deleter of its own.
        const DeleterBase* pDeleter = source.GetDeleter();
        OwnerPtr<Derived> right = TransferOwnershipCast<Derived>(source);
        EXPECT_EQ(right.get(), raw);
        EXPECT_EQ(right.GetDeleter(), pDeleter);
        EXPECT_TRUE(source.IsEmpty());
        EXPECT_EQ(source.GetDeleter(), GetNullOwnerPtrDeleter());
        EXPECT_EQ(deaths, 0);
        right = nullptr;
        EXPECT_EQ(deaths, 1);

        OwnerPtr<Base> stillOwned(new Derived(&deaths));
        { OwnerPtr<Other> failed = TransferOwnershipCast<Other>(stillOwned); }
        // The failed owner has already gone out of scope empty, so the object dies here and the
        // count goes from 1 to 2.
        stillOwned = nullptr;
        EXPECT_EQ(deaths, 2); // the source deleted it, once
    }

    TEST(OwnerPtrTest, ReleaseOwnershipHandsTheObjectOver)
    {
        int deaths = 0;
        OwnerPtr<Derived> owner(new Derived(&deaths));
        Derived* raw = owner.ReleaseOwnership();
        EXPECT_TRUE(owner.IsEmpty());
        EXPECT_EQ(deaths, 0);
        // After the release no owner will delete the object, so the caller has to.
        delete raw;
        EXPECT_EQ(deaths, 1);
    }
}
