#pragma once

#include "GuidUtils.h"
#include "IElement.h"
#include "ModelEnums.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

namespace varo
{
    class IExternalObject;

    /// An element that carries a module's object (IExternalObject) and draws the shape held by its
    /// shape component.
    class VARO_MODEL_API IGenericElement : public IElement
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A new element of pDocument that takes externalObject (which may be empty) and calls its
        /// SetOwnerElement. classGuid names the kind of the external object (kept, and stored with
        /// the document); categoryGuid is the element's category (the invalid GUID: none);
        /// canBeSelected is the element's first status. A transient element lives only while the
        /// document is open and is not saved. Null, with a debug warning, for a null document or when
        /// the memory runs out (the document is then unchanged); the external object is then
        /// destroyed.
        static IGenericElement* Create(IDocument* pDocument, OwnerPtr<IExternalObject> externalObject,
                                       const GUID& classGuid, ElementCreationOptions options, const GUID& categoryGuid,
                                       bool canBeSelected);
        ~IGenericElement() override;

        /// This interface for its class type text, then IElement's answers.
        const void* QueryObject(const char* classType) const override;

        /// The class GUID given to Create, which says what kind of element this is.
        virtual GUID GetExternalObjectClassGuid() const = 0;
        /// Null when the element carries none.
        virtual const IExternalObject* GetExternalObject() const = 0;
        /// As GetExternalObject, for changing it.
        virtual IExternalObject* GetExternalObjectFw() = 0;

    protected:
        IGenericElement() noexcept = default;
        /// A copy of the other object.
        IGenericElement(const IGenericElement&) noexcept = default;
        /// Copies the content of the other object.
        IGenericElement& operator=(const IGenericElement&) noexcept = default;
    };
}
