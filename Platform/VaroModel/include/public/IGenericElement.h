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
        static const char* ClassType();

        /// A new element of pDocument that takes externalObject (which may be empty) and calls its
        /// SetOwnerElement. classGuid names the kind of the external object (kept, and stored with
        /// the document); categoryGuid is the element's category (the invalid GUID: none);
        /// canBeSelected is the element's first status. A transient element lives only while the
        /// document is open and is not saved. Null, with a debug warning, for a null document; the
        /// external object is then destroyed.
        static IGenericElement* Create(IDocument* pDocument, OwnerPtr<IExternalObject> externalObject,
                                       const GUID& classGuid, ElementCreationOptions options, const GUID& categoryGuid,
                                       bool canBeSelected);
        ~IGenericElement() override;

        /// This interface for its class type text, then IElement's answers.
        const void* QueryObject(const char* classType) const override;

        virtual GUID GetExternalObjectClassGuid() const = 0;
        /// Null when the element carries none.
        virtual const IExternalObject* GetExternalObject() const = 0;
        virtual IExternalObject* GetExternalObjectFw() = 0;

    protected:
        IGenericElement() noexcept = default;
        IGenericElement(const IGenericElement&) noexcept = default;
        IGenericElement& operator=(const IGenericElement&) noexcept = default;
    };
}
