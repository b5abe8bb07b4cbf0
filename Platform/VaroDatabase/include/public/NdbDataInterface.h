#pragma once

#include "ElementId.h"
#include "NdbObjectContainer.h"
#include "VaroDatabaseExport.h"

#include <string>
#include <vector>

namespace varo
{
    class NdbObject;
    class NdbPropertySchema;

    /// Element ids and module groups held by objects, found through their class schemas: every
    /// ElementId property, and those inside owned objects, objects held by value and containers.
    class VARO_DATABASE_API NdbDataInterface
    {
    public:
        /// The member of property in pObject. Offsets count from the start of the object's
        /// most-derived class, so every declared class must have its declared parent as its first
        /// base. Null, with a debug warning, for a null object, an object without a class schema
        /// or a member that would lie outside the size of the object's class.
        static void* GetPropertyMember(NdbObject* pObject, const NdbPropertySchema& property);
        /// The property member.
        static const void* GetPropertyMember(const NdbObject* pObject, const NdbPropertySchema& property);

        /// Adds the ids pObject holds to ids. With paths and path, records for each id the first
        /// property path that leads to it (path, then property names from the object down).
        static void GetReferencedElementIds(const NdbObject* pObject, NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                            std::vector<std::wstring>* path);
        /// Rewrites every id of pObject that is a key of replacements.
        static void ReplaceElementIds(NdbObject* pObject, const NdbElementIdReplacements& replacements);
        /// Whether pObject may hold ids: it has an id property, or an owned object, object by value
        /// or container property that may.
        static bool DetectElementId(const NdbObject* pObject);
        /// The module group of pObject's class and of every object it owns or holds.
        static void CollectModuleGroupsOfNdbObject(const NdbObject* pObject, NdbModuleGroupSet& groups);
    };
}
