#pragma once

#include "GuidUtils.h"
#include "IObject.h"
#include "VaroDatabaseExport.h"

namespace varo
{
    class IDbObjectSerializationBehavior;
    class IDbObjectCloneBehavior;

    /// An object the database can identify by class, store and clone.
    class VARO_DATABASE_API IDbObject : public IObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IDbObject;

        /// Answers for IDbObject, IObject; null otherwise (and for a null name).
        const void* QueryObject(const char* classType) const override;

        /// The GUID that identifies the object's class in stored bytes.
        virtual GUID GetClassGuid() const = 0;
        /// How the database stores the object: its built-in behaviour.
        virtual const IDbObjectSerializationBehavior* GetSerializationBehavior() const = 0;
        /// How the database clones the object: its built-in behaviour.
        virtual const IDbObjectCloneBehavior* GetCloneBehavior() const = 0;
    };
}
