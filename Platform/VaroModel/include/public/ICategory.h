#pragma once

#include "IDbObject.h"
#include "OwnerPtr.h"
#include "UniIdentity.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// A category of elements: a unique identity, the identity of its parent category (invalid for a
    /// top category), a name and a display name. A document keeps its categories in its category
    /// library (ICategoryLibrary); they are stored with it.
    class VARO_MODEL_API ICategory : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = ICategory;

        /// Empty, with a debug warning, for an invalid uid or when the memory runs out.
        static OwnerPtr<ICategory> Create(const UniIdentity& uid, const UniIdentity& parentUid, const std::wstring& name,
                                          const std::wstring& displayName);
        ~ICategory() override;

        /// This interface for its class type text, then IDbObject's answers.
        const void* QueryObject(const char* classType) const override;

        /// The category's identity, unique in its library.
        virtual const UniIdentity& GetUniIdentity() const = 0;
        /// The identity of the parent category; invalid for a top category.
        virtual const UniIdentity& GetParentUniIdentity() const = 0;
        /// The category's name.
        virtual const std::wstring& GetName() const = 0;
        /// The name shown to users.
        virtual const std::wstring& GetDisplayName() const = 0;

    protected:
        ICategory() noexcept = default;
        /// A copy of the other object.
        ICategory(const ICategory&) noexcept = default;
        /// Copies the content of the other object.
        ICategory& operator=(const ICategory&) noexcept = default;
    };
}
