/*
 * Holds the shared base behaviour of the database object classes: run-time type queries, class
 * ids, weak tokens and neutral defaults for derived classes to replace. A type is identified by
 * the address of an interned name; QueryObject compares that address with its own class and then
 * hands the question to its base, ending in null. Copying an object does not carry over what
 * belongs to the individual instance, such as its weak token, change notice route or completeness
 * flag.
 */
#include "IDbObject.h"
#include "IObject.h"
#include "NdbObject.h"
#include "NdbStreamReader.h"
#include "NdbObjectContainer.h"
#include "UniqueString.h"

namespace varo
{
    namespace
    {
        // QueryObject compares names by address, not by text, so each class name has to be
        // interned here; a plain literal with the same text might not match.
        const char* Intern(const char* text) { return UniqueString::Find(text, true); }
    }

    // ---- WeakReferenceable ----
    WeakReferenceable::WeakReferenceable(const WeakReferenceable&) noexcept {}
    // The token stands for this object's address, not its value, so an assignment leaves the
    // target's own token in place and existing weak references to it stay valid.
    WeakReferenceable& WeakReferenceable::operator=(const WeakReferenceable&) noexcept { return *this; }
    // Destroying m_token expires the weak tokens handed out. As a base class is destroyed last,
    // they can still be locked while a derived destructor runs.
    WeakReferenceable::~WeakReferenceable() = default;

    std::weak_ptr<const WeakReferenceable*> WeakReferenceable::GetWeakToken() const
    {
        // Made on the first request, so an object nobody watches costs no allocation; later calls
        // share the same token.
        if (!m_token)
            m_token = std::make_shared<const WeakReferenceable*>(this);
        return m_token;
    }

    // ---- IObject / IDbObject ----
    const char* IObject::ClassType()
    {
        static const char* const s_classType = Intern("varo::IObject");
        return s_classType;
    }

    const char* IDbObject::ClassType()
    {
        static const char* const s_classType = Intern("varo::IDbObject");
        return s_classType;
    }

    const void* IDbObject::QueryObject(const char* classType) const
    {
        if (!classType)
            return nullptr;
        // The cast comes before the conversion to void because a base part may lie at another
        // address than the object. The caller must cast the result back to exactly the type it
        // asked for.
        if (classType == IDbObject::ClassType())
            return static_cast<const IDbObject*>(this);
        if (classType == IObject::ClassType())
            return static_cast<const IObject*>(this);
        return nullptr;
    }

    // ---- NdbObject ----
    NdbObject::NdbObject(const NdbObject&) noexcept : m_pChangeNoticeRoute(nullptr), m_incomplete(false) {}
    // The target keeps its own change notice route and completeness flag; a copy-constructed
    // object starts with no route and counts as complete.
    NdbObject& NdbObject::operator=(const NdbObject&) noexcept { return *this; }

    const char* NdbObject::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObject");
        return s_classType;
    }

    const ClassId& NdbObject::GetClassId()
    {
        static const ClassId s_classId(L"0F3B7C2E - 5A41 - 4C8D - 8E19 - 6B2D4F7A9C01");
        return s_classId;
    }

    // ClassType is this class's static function, so a derived class reports this name until it
    // supplies its own ObjectKind.
    const char* NdbObject::ObjectKind() const { return ClassType(); }

    const void* NdbObject::QueryObject(const char* classType) const
    {
        // The end of the chain for the classes below: an unknown or null type gives null.
        return classType && classType == NdbObject::ClassType() ? this : nullptr;
    }

    NdbObject* NdbObject::GetTopOwnerObject() const { return nullptr; }
    const NdbClassSchema* NdbObject::GetClassSchema() const { return nullptr; }
    bool NdbObject::CheckClassInheritanceRelationship() const { return false; }
    // The flag is kept inverted, so its false state means a complete object.
    bool NdbObject::IsComplete() const { return !m_incomplete; }
    void NdbObject::SetIsComplete(bool complete) { m_incomplete = !complete; }
    const void* NdbObject::GetContaineeData() const { return nullptr; }

    // ---- NdbObjectSchematic ----

    const char* NdbObjectSchematic::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectSchematic");
        return s_classType;
    }

    const ClassId& NdbObjectSchematic::GetClassId()
    {
        static const ClassId s_classId(L"9D4E21A7 - 0C6B - 4F35 - B2E8 - 71A5C3D90F46");
        return s_classId;
    }

    const char* NdbObjectSchematic::ObjectKind() const { return ClassType(); }

    const void* NdbObjectSchematic::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectSchematic::ClassType())
            return this;
        // A schematic object asked for NdbObject's type fails the test above and is matched by the
        // base.
        return NdbObject::QueryObject(classType);
    }

    void NdbObjectSchematic::OnCloned() {}
    // Called by GetSchematicObjectFromMemoryModel after the properties were read, even when some
    // of them were refused, so an override cannot rely on every member having been loaded.
    void NdbObjectSchematic::OnUnserialized() {}

    // ---- NdbObjectContainer / NdbObjectCloneable ----

    bool NdbObjectContainer::NdbReadFromStream(NdbStreamReader& reader, uint64_t)
    {
        // A container that does not override this has no direct stream reading and declines
        // through the reader.
        return reader.GiveUp();
    }

    const char* NdbObjectContainer::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectContainer");
        return s_classType;
    }
    const char* NdbObjectContainer::ObjectKind() const { return ClassType(); }
    const void* NdbObjectContainer::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectContainer::ClassType())
            return this;
        return NdbObject::QueryObject(classType);
    }

    const char* NdbObjectCloneable::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectCloneable");
        return s_classType;
    }
    const char* NdbObjectCloneable::ObjectKind() const { return ClassType(); }
    const void* NdbObjectCloneable::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectCloneable::ClassType())
            return this;
        // Goes straight to NdbObject, so a cloneable that is asked for the schematic type answers
        // null.
        return NdbObject::QueryObject(classType);
    }
}
