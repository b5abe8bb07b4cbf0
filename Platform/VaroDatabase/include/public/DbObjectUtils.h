#pragma once

#include "GuidUtils.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

namespace varo
{
    class IObject;
    class IDbObject;

    /// How the database clones an object; declared classes use the built-in behaviour
    /// (DbObjectUtils::GetBuiltInCloneBehavior).
    class VARO_DATABASE_API IDbObjectCloneBehavior
    {
    public:
        virtual ~IDbObjectCloneBehavior();
        /// A deep copy of object; empty when it cannot be copied.
        virtual OwnerPtr<IDbObject> Clone(const IDbObject& object) const = 0;
    };

    /// How the database stores an object; declared classes use the built-in behaviour
    /// (DbObjectUtils::GetBuiltInSerializationBehavior).
    class VARO_DATABASE_API IDbObjectSerializationBehavior
    {
    public:
        virtual ~IDbObjectSerializationBehavior();
        /// Whether the object is stored through its class schema.
        virtual bool IsSchematic() const = 0;
    };

    /// The database's built-in clone and serialisation behaviours, handed out by records through
    /// IDbObject::GetCloneBehavior / GetSerializationBehavior.
    class VARO_DATABASE_API DbObjectUtils
    {
    public:
        /// Null object: null behaviour / invalid GUID.
        static const IDbObjectCloneBehavior* GetBuiltInCloneBehavior(const IObject* pObject);
        /// The built in serialization behavior.
        static const IDbObjectSerializationBehavior* GetBuiltInSerializationBehavior(const IObject* pObject);
        /// The GUID of the object's class id, through its class schema; invalid when it has none.
        static GUID GetClassGuidThroughBuiltInMethod(const IObject* pObject);
    };
}
