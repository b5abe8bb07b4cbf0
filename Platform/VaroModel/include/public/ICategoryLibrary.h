#pragma once

#include "OwnerPtr.h"
#include "UniIdentity.h"
#include "VaroModelExport.h"

#include <cstddef>
#include <vector>

namespace varo
{
    class ICategory;
    class IDocument;

    /// The categories of a document, by uid. The library owns its categories; they are stored with
    /// the document. An element's category must be in the library: add it with AddCategory, or
    /// with AddCategoryIfAbsent when it may be there already.
    class VARO_MODEL_API ICategoryLibrary
    {
    public:
        /// The document's library; null, with a debug warning, for a null document.
        static ICategoryLibrary* Get(IDocument* pDocument);
        /// \overload
        static const ICategoryLibrary* Get(const IDocument* pDocument);
        virtual ~ICategoryLibrary();

        /// Null when no category has the uid.
        virtual const ICategory* GetCategory(const UniIdentity& uid) const = 0;
        /// Takes the category. False, with a debug warning, for an empty owner or a uid that is
        /// taken (the category in the library stays; the new one is destroyed).
        virtual bool AddCategory(OwnerPtr<ICategory> category) = 0;
        /// Takes the category when its uid is free and returns it; when the uid is taken, returns
        /// the category already in the library (no warning) and destroys the new one. Null, with a
        /// debug warning, only for an empty owner.
        virtual const ICategory* AddCategoryIfAbsent(OwnerPtr<ICategory> category) = 0;
        /// The category count.
        virtual size_t GetCategoryCount() const = 0;
        /// In ascending order of uid.
        virtual std::vector<const ICategory*> GetAllCategories() const = 0;

    protected:
        ICategoryLibrary() = default;
        /// A copy of the other object.
        ICategoryLibrary(const ICategoryLibrary&) = default;
        /// Copies the content of the other object.
        ICategoryLibrary& operator=(const ICategoryLibrary&) = default;
    };
}
