#pragma once

#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

namespace varo
{
    class NdbObject;

    /// Deep copies of declared objects, through their class schemas.
    class VARO_DATABASE_API NdbObjectCopyUtils
    {
    public:
        /// A deep, independent copy through the class schema: a new object from the class's
        /// creator, then property by property (owned objects copied, containers cloned). Works for
        /// classes without a copy constructor. Empty for null or for an object whose class is not
        /// registered.
        static OwnerPtr<NdbObject> CopyObject(const NdbObject* pObject);
    };
}
