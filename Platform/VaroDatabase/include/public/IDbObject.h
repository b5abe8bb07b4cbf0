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
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IDbObject;

        /// Answers for IDbObject, IObject; null otherwise (and for a null name).
        const void* QueryObject(const char* classType) const override;

        virtual GUID GetClassGuid() const = 0;
        virtual const IDbObjectSerializationBehavior* GetSerializationBehavior() const = 0;
        virtual const IDbObjectCloneBehavior* GetCloneBehavior() const = 0;
    };
}
