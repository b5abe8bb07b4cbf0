#pragma once

#include "ElementId.h"
#include "IObject.h"
#include "OwnerPtr.h"
#include "UniIdentity.h"
#include "VaroModelExport.h"

namespace varo
{
    class IDocument;
    class IElementViewSpecificShapeComponent;
    class IGraphicsElementShape;

    /// The component that holds an element's own graphics element shape.
    class VARO_MODEL_API IElementShapeComponent
    {
    public:
        virtual ~IElementShapeComponent();
        /// Null when the element has no shape.
        virtual const IGraphicsElementShape* GetShape() const = 0;
        /// As GetShape, for changing it.
        virtual IGraphicsElementShape* GetShapeFw() = 0;
        /// Replaces (and destroys) the shape; an empty owner leaves the element without one. The
        /// element's view-specific shape component, if any, is told (InvalidateCache).
        virtual void SetShape(OwnerPtr<IGraphicsElementShape> shape) = 0;

    protected:
        IElementShapeComponent() = default;
        /// A copy of the other object.
        IElementShapeComponent(const IElementShapeComponent&) = default;
        /// Copies the content of the other object.
        IElementShapeComponent& operator=(const IElementShapeComponent&) = default;
    };

    /// The component that holds an element's category.
    class VARO_MODEL_API IElementBasicInformation
    {
    public:
        virtual ~IElementBasicInformation();
        /// UniIdentity::InvalidUid when the element has no category.
        virtual UniIdentity GetCategoryUid() const = 0;
        /// Any uid is taken, the invalid one included (no category); the category need not be in
        /// the document's library.
        virtual void SetCategoryUid(const UniIdentity& categoryUid) = 0;

    protected:
        IElementBasicInformation() = default;
        /// A copy of the other object.
        IElementBasicInformation(const IElementBasicInformation&) = default;
        /// Copies the content of the other object.
        IElementBasicInformation& operator=(const IElementBasicInformation&) = default;
    };

    /// The component that holds an element's status flags.
    class VARO_MODEL_API IElementStatus
    {
    public:
        virtual ~IElementStatus();
        /// An element that cannot be selected is left out of the document's selection and of
        /// pick queries. True for a new element unless its creation said otherwise.
        virtual bool CanBeSelected() const = 0;
        /// Sets whether the element can be selected.
        virtual void SetCanBeSelected(bool canBeSelected) = 0;

    protected:
        IElementStatus() = default;
        /// A copy of the other object.
        IElementStatus(const IElementStatus&) = default;
        /// Copies the content of the other object.
        IElementStatus& operator=(const IElementStatus&) = default;
    };

    /// An element of a document: what the document owns, under an id that the document hands out
    /// (increasing, never reused). Besides its id and document an element has components: its own
    /// graphics element shape (elements that draw nothing have none), its basic information (the
    /// category), its status (whether it can be selected) and, optionally, a view-specific shape
    /// component that replaces its shape in some model views.
    ///
    /// The setters here are the programming interface of whoever builds the document; they are not
    /// checked against edit modes. Edits made by a user go through IDocument::EditElement and
    /// IDocument::DeleteElements, which ask the top active edit mode first.
    class VARO_MODEL_API IElement : public IObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        ~IElement() override;

        /// This interface for its class type text, then IObject's.
        const void* QueryObject(const char* classType) const override;

        /// The document that owns the element.
        virtual IDocument* GetDocument() const = 0;
        /// The element's id in its document.
        virtual ElementId GetElementId() const = 0;

        /// Null for elements that draw nothing (model views, styles, materials).
        virtual const IElementShapeComponent* GetElementShapeComponent() const = 0;
        /// As GetElementShapeComponent, for changing it.
        virtual IElementShapeComponent* GetElementShapeComponentFw() = 0;
        /// The element's category (never null).
        virtual const IElementBasicInformation* GetBasicInformation() const = 0;
        /// As GetBasicInformation, for changing it.
        virtual IElementBasicInformation* GetBasicInformationFw() = 0;
        /// Whether the element can be selected (never null).
        virtual const IElementStatus* GetStatus() const = 0;
        /// As GetStatus, for changing it.
        virtual IElementStatus* GetStatusFw() = 0;

        /// Null when the element has none.
        virtual const IElementViewSpecificShapeComponent* GetViewSpecificShapeComponent() const = 0;
        /// As GetViewSpecificShapeComponent, for changing it.
        virtual IElementViewSpecificShapeComponent* GetViewSpecificShapeComponentFw() = 0;
        /// Takes the component (an empty owner removes the current one, which is destroyed) and
        /// calls its SetOwnerElement with this element. False, with a debug warning, for an element
        /// that draws nothing; the component is then destroyed.
        virtual bool SetViewSpecificShapeComponent(OwnerPtr<IElementViewSpecificShapeComponent> component) = 0;

    protected:
        IElement() noexcept = default;
        /// A copy of the other object.
        IElement(const IElement&) noexcept = default;
        /// Copies the content of the other object.
        IElement& operator=(const IElement&) noexcept = default;
    };
}
