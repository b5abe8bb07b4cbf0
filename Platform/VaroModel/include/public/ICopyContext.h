#pragma once

#include "ElementId.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

namespace varo
{
    class IDocument;

    /// What an object learns about a copy of elements it takes part in: the source and target
    /// documents and which element became which.
    class VARO_MODEL_API ICopyContext
    {
    public:
        /// Either document may be null (a copy into or out of no document). Empty, with a debug
        /// warning, when the memory runs out.
        static OwnerPtr<ICopyContext> Create(const IDocument* pSourceDocument, const IDocument* pTargetDocument);
        virtual ~ICopyContext();

        /// The source document.
        virtual const IDocument* GetSourceDocument() const = 0;
        /// The target document.
        virtual const IDocument* GetTargetDocument() const = 0;
        /// Records that sourceId was copied to copiedId; false, and nothing changed, when either id is
        /// invalid or sourceId is recorded already.
        virtual bool AddCopiedElement(const ElementId& sourceId, const ElementId& copiedId) = 0;
        /// The copy of sourceId, or ElementId::InvalidID when it was not copied.
        virtual ElementId GetCopiedElementId(const ElementId& sourceId) const = 0;

    protected:
        ICopyContext() = default;
        /// A copy of the other object.
        ICopyContext(const ICopyContext&) = default;
        /// Copies the content of the other object.
        ICopyContext& operator=(const ICopyContext&) = default;
    };
}
