#pragma once

#include "IDbObject.h"
#include "VaroModelExport.h"

namespace varo
{
    /// A database object that is not itself an element and carries no element id of its own (element
    /// components). It adds no operations to IDbObject.
    class VARO_MODEL_API INoElementIdDbObject : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = INoElementIdDbObject;
        ~INoElementIdDbObject() override;

        /// This interface for its class type text, then IDbObject's answers.
        const void* QueryObject(const char* classType) const override;

    protected:
        INoElementIdDbObject() noexcept = default;
        /// A copy of the other object.
        INoElementIdDbObject(const INoElementIdDbObject&) noexcept = default;
        /// Copies the content of the other object.
        INoElementIdDbObject& operator=(const INoElementIdDbObject&) noexcept = default;
    };
}
