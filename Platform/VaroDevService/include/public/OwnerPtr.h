#pragma once
/// \file
/// OwnerPtr<T>: the one owning pointer. Two words, the object and a deleter object. Every owner
/// that holds an object has its own heap deleter of the object's type; every empty owner shares
/// one static null deleter, which is never freed.

#include "VaroDevServiceExport.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace varo
{
    /// How an OwnerPtr gives up its object: every owner pointer has a deleter, which knows how the object was made.
    class DeleterBase
    {
    public:
        virtual void Release() = 0;                  ///< forget the held object without deleting it
        virtual void DeleteObject() = 0;             ///< delete the held object, then hold nothing
        virtual void Destroy() = 0;                  ///< free the deleter itself when it is on the heap
        virtual DeleterBase* CloneEmpty() const = 0; ///< a new heap deleter of the same kind, empty
        /// Whether the deleter itself lives on the heap (and Destroy frees it).
        virtual bool IsHeapAllocated() const = 0;

    protected:
        DeleterBase() = default;
        /// A copy of the other object.
        DeleterBase(const DeleterBase&) = default;
        /// Copies the content of the other object.
        DeleterBase& operator=(const DeleterBase&) = default;
        ~DeleterBase() = default;
    };

    /// The deleter of an object made by new.
    template <class T, class B>
    class OwnerPtrDeleter final : public DeleterBase
    {
    public:
        /// Deletes p (null allowed) when asked.
        explicit OwnerPtrDeleter(T* p = nullptr) : m_p(p) {}
        void Release() override { m_p = nullptr; }
        void DeleteObject() override
        {
            T* p = m_p;
            m_p = nullptr;
            delete p;
        }
        void Destroy() override
        {
            if (IsHeapAllocated())
                delete this;
        }
        DeleterBase* CloneEmpty() const override { return new OwnerPtrDeleter<T, std::integral_constant<bool, false>>(); }
        /// Whether the deleter itself lives on the heap (and Destroy frees it).
        bool IsHeapAllocated() const override { return !B::value; }

    private:
        T* m_p;
    };

    /// The static null deleter: holds nothing, is never freed, clones into a heap deleter.
    template <class B>
    class OwnerPtrDeleter<std::nullptr_t, B> final : public DeleterBase
    {
    public:
        void Release() override {}
        void DeleteObject() override {}
        void Destroy() override
        {
            if (IsHeapAllocated())
                delete this;
        }
        DeleterBase* CloneEmpty() const override { return new OwnerPtrDeleter<std::nullptr_t, std::integral_constant<bool, false>>(); }
        bool IsHeapAllocated() const override { return !B::value; }
    };

    /// The null owner ptr deleter.
    using NullOwnerPtrDeleter = OwnerPtrDeleter<std::nullptr_t, std::integral_constant<bool, true>>;

    /// A heap deleter that shares one allocation with its object: the block holds the object of
    /// type T at its start and this deleter behind it (MakeBlockOwnedObject), so an owned object
    /// costs one allocation, not two. When the owner deletes the object the block goes with it.
    /// When the owner releases the object, the block stays and belongs to the object: deleting
    /// the object frees it, which is why T must free through an unsized operator delete (a sized
    /// one would be told the object's size, not the block's).
    template <class T>
    class OwnerPtrBlockDeleter final : public DeleterBase
    {
    public:
        /// The deleter that lives in the same allocation as the object p.
        explicit OwnerPtrBlockDeleter(T* p) noexcept : m_p(p), m_pBlock(p) {}
        void Release() override
        {
            m_p = nullptr;
            m_pBlock = nullptr;
        }
        void DeleteObject() override
        {
            T* p = m_p;
            m_p = nullptr;
            if (p)
                p->~T();
        }
        /// Frees the block, and this deleter with it, once the object is gone.
        void Destroy() override
        {
            if (m_pBlock && !m_p)
                ::operator delete(m_pBlock);
        }
        DeleterBase* CloneEmpty() const override { return new OwnerPtrDeleter<T, std::integral_constant<bool, false>>(); }
        /// Whether the deleter itself lives on the heap (and Destroy frees it).
        bool IsHeapAllocated() const override { return true; }


    private:
        T* m_p;
        void* m_pBlock;
    };

    /// Passed to the OwnerPtr constructor that takes a deleter made by the caller.
    struct OwnerPtrAdoptDeleter
    {
    };

    /// The one process-wide null deleter object; reach it through GetNullOwnerPtrDeleter.
    extern VARO_DEVSERVICE_API NullOwnerPtrDeleter g_nullOwnerPtrDeleter;
    /// The one process-wide null deleter shared by every empty owner. Inline: every empty or
    /// moved-from owner takes it, so it must cost no call into the library.
    inline DeleterBase* GetNullOwnerPtrDeleter() noexcept
    {
        return &g_nullOwnerPtrDeleter;
    }

    /// The one owning pointer: owns its object and deletes it through its deleter; moved, never copied. A raw pointer
    /// never owns.
    template <class T>
    class OwnerPtr
    {
    public:
        /// The type of the owned object.
        using element_type = T;

        OwnerPtr() noexcept : m_p(nullptr), m_pDeleter(GetNullOwnerPtrDeleter()) {}
        /// Owns nothing.
        OwnerPtr(std::nullptr_t) noexcept : OwnerPtr() {}
        /// Owns p (made by new; null allowed).
        explicit OwnerPtr(T* p) : m_p(p), m_pDeleter(GetNullOwnerPtrDeleter())
        {
            if (!p)
                return;
            // Taking ownership cannot leak: when the deleter cannot be made, the object goes.
            try
            {
                m_pDeleter = new OwnerPtrDeleter<T, std::integral_constant<bool, false>>(p);
            }
            catch (...)
            {
                delete p;
                throw;
            }
        }
        /// Owns p through pDeleter, which must hold p (and outlive it, as a heap deleter does).
        OwnerPtr(T* p, DeleterBase* pDeleter, OwnerPtrAdoptDeleter) noexcept
            : m_p(p), m_pDeleter(p ? pDeleter : GetNullOwnerPtrDeleter())
        {
        }
        /// Takes over the content of the other object.
        OwnerPtr(OwnerPtr&& other) noexcept : m_p(other.m_p), m_pDeleter(other.m_pDeleter) { other.Reset_(); }
        /// An owner of a derived class becomes an owner of its base; the deleter, which deletes
        /// the whole object, moves along.
        template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
        OwnerPtr(OwnerPtr<U>&& other) noexcept : m_p(other.m_p), m_pDeleter(other.m_pDeleter)
        {
            other.Reset_();
        }
        OwnerPtr(const OwnerPtr&) = delete;
        OwnerPtr& operator=(const OwnerPtr&) = delete;

        /// Takes over the content of the other object.
        OwnerPtr& operator=(OwnerPtr&& other) noexcept
        {
            if (this != &other)
                MoveAssign_(other.m_p, other.m_pDeleter, other);
            return *this;
        }
        template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
        /// Takes over the content of the other object.
        OwnerPtr& operator=(OwnerPtr<U>&& other) noexcept
        {
            MoveAssign_(other.m_p, other.m_pDeleter, other);
            return *this;
        }
        /// Copies the content of the other object.
        OwnerPtr& operator=(std::nullptr_t) noexcept
        {
            Free_();
            Reset_();
            return *this;
        }
        ~OwnerPtr() { Free_(); }

        /// The object, or null; still owned by this pointer.
        T* get() const noexcept { return m_p; }
        /// The object; must not be null.
        T* operator->() const noexcept { return m_p; }
        /// The object; must not be null.
        T& operator*() const noexcept { return *m_p; }
        /// Whether an object is owned.
        explicit operator bool() const noexcept { return m_p != nullptr; }
        /// Whether no object is owned.
        bool IsEmpty() const noexcept { return m_p == nullptr; }
        /// The deleter.
        const DeleterBase* GetDeleter() const noexcept { return m_pDeleter; }

        /// Gives up ownership without deleting; the caller owns the result.
        T* ReleaseOwnership() noexcept
        {
            T* p = m_p;
            m_pDeleter->Release();
            m_pDeleter->Destroy();
            Reset_();
            return p;
        }

    private:
        template <class U>
        friend class OwnerPtr;
        template <class D, class S>
        friend OwnerPtr<D> TransferOwnershipCast(OwnerPtr<S>& source);
        template <class D, class S>
        friend OwnerPtr<D> TransferOwnershipAs(OwnerPtr<S>& source, D* p) noexcept;

        void Reset_() noexcept
        {
            m_p = nullptr;
            m_pDeleter = GetNullOwnerPtrDeleter();
        }
        void Free_() noexcept
        {
            if (m_p)
            {
                m_pDeleter->DeleteObject();
                m_pDeleter->Destroy();
            }
        }
        template <class U>
        void MoveAssign_(U* p, DeleterBase* pDeleter, OwnerPtr<U>& source) noexcept
        {
            // An empty owner holds the null deleter, which has nothing to delete (as in Free_).
            const bool held = m_p != nullptr;
            DeleterBase* pOld = m_pDeleter;
            m_p = p;
            m_pDeleter = pDeleter;
            source.Reset_();
            if (held)
            {
                pOld->DeleteObject();
                pOld->Destroy();
            }
        }

        T* m_p;
        DeleterBase* m_pDeleter;
    };

    /// A new T made from args, owned.
    template <class T, class... Args>
    OwnerPtr<T> NEW_AS_OWNER_PTR(Args&&... args)
    {
        return OwnerPtr<T>(new T(std::forward<Args>(args)...));
    }

    // Casts to a derived type with transfer of ownership. On success the result owns the object
    // and source is empty; on failure the result is empty and source still owns (and later
    // deletes) the object. The deleter moves along with the object (it deletes the object as
    // the type it was made as), so a cast allocates nothing.
    namespace detail
    {
        /// What dynamic_cast gave for one cast: from a pointer sourceOffset bytes into a complete
        /// object of type dynamicType to target, delta bytes from the complete object's start, or
        /// no result (found false). The answer depends on nothing else, so it is remembered; a
        /// thread's casts look it up in a small table of their own.
        struct CastCacheKey
        {
            /// The p dynamic type.
            const std::type_info* pDynamicType;
            /// The p target.
            const std::type_info* pTarget;
            /// The source offset.
            std::ptrdiff_t sourceOffset;
        };
        VARO_DEVSERVICE_API bool LookUpCast(const CastCacheKey& key, std::ptrdiff_t& delta, bool& found);
        VARO_DEVSERVICE_API void RememberCast(const CastCacheKey& key, std::ptrdiff_t delta, bool found);

        /// dynamic_cast<D*>(p), answered from the table after the first cast of a type pair.
        /// dynamic_cast across shared libraries compares type names; a load casts every object it
        /// makes.
        template <class D, class S>
        D* CachedDynamicCast(S* p)
        {
            if constexpr (std::is_polymorphic<S>::value && std::is_polymorphic<D>::value)
            {
                const char* pComplete = static_cast<const char*>(dynamic_cast<const void*>(p));
                const CastCacheKey key{&typeid(*p), &typeid(D),
                                       reinterpret_cast<const char*>(p) - pComplete};
                std::ptrdiff_t delta = 0;
                bool found = false;
                if (LookUpCast(key, delta, found))
                    return found ? reinterpret_cast<D*>(const_cast<char*>(pComplete) + delta) : nullptr;
                D* pResult = dynamic_cast<D*>(p);
                RememberCast(key, pResult ? reinterpret_cast<const char*>(pResult) - pComplete : 0, pResult != nullptr);
                return pResult;
            }
            else
                return dynamic_cast<D*>(p);
        }
    }

    /// The object of source as a D, owned by the result, where the caller has already cast it: p
    /// must be source's object as a D (what dynamic_cast<D*>(source.get()) gives). source is then
    /// empty; its deleter moves along, so nothing is allocated. A null p gives an empty result
    /// and source keeps its object.
    template <class D, class S>
    OwnerPtr<D> TransferOwnershipAs(OwnerPtr<S>& source, D* p) noexcept
    {
        if (!source.m_p || !p)
            return OwnerPtr<D>();
        OwnerPtr<D> result;
        result.m_p = p;
        result.m_pDeleter = source.m_pDeleter;
        source.Reset_();
        return result;
    }

    /// The object of source as a D, owned by the result; source is then empty. When the object is not a D, an empty
    /// result and source keeps it.
    template <class D, class S>
    OwnerPtr<D> TransferOwnershipCast(OwnerPtr<S>& source)
    {
        if (!source.m_p)
            return OwnerPtr<D>();
        return TransferOwnershipAs<D>(source, detail::CachedDynamicCast<D>(source.m_p));
    }

    /// \overload
    template <class D, class S>
    OwnerPtr<D> TransferOwnershipCast(OwnerPtr<S>&& source)
    {
        return TransferOwnershipCast<D>(source);
    }
}
