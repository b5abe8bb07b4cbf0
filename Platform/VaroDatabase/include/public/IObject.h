#pragma once

#include "VaroDatabaseExport.h"

#include <memory>

namespace varo
{
    /// Base of everything that can be referenced weakly: a WeakPtr to it becomes null when it is
    /// destroyed. Copies are new objects and are not referenced by the original's weak pointers.
    class VARO_DATABASE_API WeakReferenceable
    {
    public:
        WeakReferenceable() noexcept = default;
        /// A copy of the other object.
        WeakReferenceable(const WeakReferenceable&) noexcept;
        /// Copies the content of the other object.
        WeakReferenceable& operator=(const WeakReferenceable&) noexcept;
        virtual ~WeakReferenceable();

        /// Token that lives exactly as long as this object; WeakPtr observes it.
        std::weak_ptr<const WeakReferenceable*> GetWeakToken() const;

    private:
        mutable std::shared_ptr<const WeakReferenceable*> m_token;
    };

    /// A pointer that becomes null when the object it points to (a WeakReferenceable) is destroyed. It does not own the
    /// object.
    template <class T>
    class WeakPtr
    {
    public:
        WeakPtr() = default;
        /// Points to p (null allowed).
        explicit WeakPtr(T* p) : m_p(p), m_token(p ? p->GetWeakToken() : std::weak_ptr<const WeakReferenceable*>()) {}
        /// The object, or null when it was destroyed or none was given.
        T* Get() const { return m_token.expired() ? nullptr : m_p; }

    private:
        T* m_p = nullptr;
        std::weak_ptr<const WeakReferenceable*> m_token;
    };

    /// Base of every object the database and the document model hand out: it names its class (ObjectKind) and can be
    /// seen as any of its classes and interfaces (QueryObject, QueryObjectAs).
    class VARO_DATABASE_API IObject : public WeakReferenceable
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// The class type text of the object's own class.
        virtual const char* ObjectKind() const = 0;
        /// The object seen as the class whose (interned) class type text is given, or null.
        /// Texts are compared by address.
        virtual const void* QueryObject(const char* classType) const = 0;
    };

    /// Typed wrappers over QueryObject.
    template <class T, class O>
    const T* QueryObjectAs(const O* pObject)
    {
        return pObject ? static_cast<const T*>(pObject->QueryObject(T::ClassType())) : nullptr;
    }
    template <class T, class O>
    T* QueryObjectAs(O* pObject)
    {
        return pObject ? const_cast<T*>(static_cast<const T*>(pObject->QueryObject(T::ClassType()))) : nullptr;
    }
}
