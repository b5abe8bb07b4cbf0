#pragma once

#include "UniIdentity.h"
#include "VaroModelExport.h"

namespace varo
{
    class IElement;

    /// Element helpers that work on any element of a document.
    class VARO_MODEL_API ElementUtils
    {
    public:
        /// Registers pElement as its document's unique element under uid, found again through
        /// IDocument::GetUniqueElementByUid. False, with a debug warning, for a null element, an
        /// element in no document, an invalid uid, or a uid under which another element is
        /// registered already (that one stays). Registering the same element again is true.
        /// Deleting the element ends the registration.
        static bool MakeElementUnique(IElement* pElement, const UniIdentity& uid);
    };
}
