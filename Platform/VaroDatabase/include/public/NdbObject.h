#pragma once

#include "ClassId.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <new>

namespace varo
{
    class NdbClassSchema;

    /// Base of every object of the object database.
    class VARO_DATABASE_API NdbObject
    {
    public:
        NdbObject() noexcept : m_pChangeNoticeRoute(nullptr), m_incomplete(false) {}
        /// A copy of the other object.
        NdbObject(const NdbObject&) noexcept;
        /// Copies the content of the other object.
        NdbObject& operator=(const NdbObject&) noexcept;

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The class id.
        static const ClassId& GetClassId();

        /// The class type text of the object's own class.
        virtual const char* ObjectKind() const;
        /// This object for NdbObject's class type text; null otherwise.
        virtual const void* QueryObject(const char* classType) const;
        /// The object that owns this one in a document (an element), or null.
        virtual NdbObject* GetTopOwnerObject() const;
        /// The class schema.
        virtual const NdbClassSchema* GetClassSchema() const;
        /// Whether the object's class is declared (true for every declared class).
        virtual bool CheckClassInheritanceRelationship() const;
        /// Whether the object has been loaded completely (false while a load fills it).
        virtual bool IsComplete() const;
        /// Sets the is complete.
        virtual void SetIsComplete(bool complete);
        /// Data an outer container keeps for this object; none by default.
        virtual const void* GetContaineeData() const;
        virtual ~NdbObject() = default;
        /// The global allocation functions, with an unsized delete: deleting an object that was
        /// made with its owner's deleter in the same block (the factory's objects, once taken
        /// out of their owner) frees the whole block, whose size is not the object's.
        static void* operator new(std::size_t size) { return ::operator new(size); }
        /// \overload
        static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
        {
            return ::operator new(size, tag);
        }
        /// \overload
        static void* operator new(std::size_t, void* p) noexcept { return p; }
        /// Frees an object made by the operator new of this class.
        static void operator delete(void* p) noexcept { ::operator delete(p); }
        /// \overload
        static void operator delete(void* p, const std::nothrow_t& tag) noexcept { ::operator delete(p, tag); }
        /// \overload
        static void operator delete(void*, void*) noexcept {}

        /// Where this object's change notices go while a document holds it: set by the document
        /// model when a document takes the object, cleared when it lets go; null for an object in
        /// no document. Not owned, never copied (a copy starts in no document), never stored.
        const void* GetChangeNoticeRoute() const { return m_pChangeNoticeRoute; }
        /// Sets the change notice route.
        void SetChangeNoticeRoute(const void* pRoute) { m_pChangeNoticeRoute = pRoute; }

    private:
        const void* m_pChangeNoticeRoute;
        bool m_incomplete;
    };

    /// Base of objects whose properties are described by a registered class schema.
    class VARO_DATABASE_API NdbObjectSchematic : public NdbObject
    {
    public:
        NdbObjectSchematic() noexcept = default;
        /// A copy of the other object.
        NdbObjectSchematic(const NdbObjectSchematic&) noexcept = default;
        /// Copies the content of the other object.
        NdbObjectSchematic& operator=(const NdbObjectSchematic&) noexcept = default;

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The class id.
        static const ClassId& GetClassId();

        /// The class type text of the object's own class.
        const char* ObjectKind() const override;
        const void* QueryObject(const char* classType) const override;
        ~NdbObjectSchematic() override = default;

        /// Called on a copy made by the database (NdbObjectCopyUtils) once every property is copied.
        virtual void OnCloned();
        /// Called on an object the database has just filled from stored bytes.
        virtual void OnUnserialized();
    };
}
