#pragma once

#include "ElementId.h"
#include "UniIdentity.h"
#include "VaroModelExport.h"

namespace varo
{
    class IGraphicsStyleData;

    /// The graphics styles of a document's categories: at most one style per category uid.
    class VARO_MODEL_API IGraphicsStyleManager
    {
    public:
        virtual ~IGraphicsStyleManager();

        /// The id of the category's style, or ElementId::InvalidID when it has none.
        virtual ElementId GetGraphicsStyleIdByCategoryUid(const UniIdentity& categoryUid) const = 0;
        /// Makes a new graphics style (an element of the document) with a copy of the data and
        /// makes it the category's style; returns its id. ElementId::InvalidID, with a debug
        /// warning and nothing made, for an invalid uid, null data or a category that has a style
        /// already. Deleting the style element ends the category's style.
        virtual ElementId CreateGraphicsStyleForCategory(const UniIdentity& categoryUid,
                                                         const IGraphicsStyleData* pStyleData) = 0;

    protected:
        IGraphicsStyleManager() = default;
        /// A copy of the other object.
        IGraphicsStyleManager(const IGraphicsStyleManager&) = default;
        /// Copies the content of the other object.
        IGraphicsStyleManager& operator=(const IGraphicsStyleManager&) = default;
    };
}
