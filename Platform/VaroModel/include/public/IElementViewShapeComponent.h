#pragma once

#include "INoElementIdDbObject.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

namespace varo
{
    class IElement;
    class IGraphicsElementShape;
    class IModelView;

    /// A component of an element that replaces the element's own shape in some model views. When the
    /// document draws a model view (IDocument::DrawModelView) it asks the component of each element
    /// IsSpecificInModelView first: true means the element draws what CreateViewSpecificElementShape
    /// gives for that view (nothing when that is empty), false that it draws its own shape. A pick
    /// query (IDocument::PickElements) asks IsSpecificForPickInModelView the same way.
    ///
    /// The element owns the component and stores it with the document through its class schema (a
    /// declared class: NdbObjectSchematic first, this interface second). A component opened from
    /// bytes is made by its class's creator and learns its owner only through SetOwnerElement, which
    /// the element calls when it takes the component and after opening.
    class VARO_MODEL_API IElementViewSpecificShapeComponent : public INoElementIdDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IElementViewSpecificShapeComponent;
        ~IElementViewSpecificShapeComponent() override;

        /// This interface for its class type text, then INoElementIdDbObject's answers.
        const void* QueryObject(const char* classType) const override;

        /// Sets the owner element.
        virtual bool SetOwnerElement(IElement* pOwnerElement) = 0;
        /// The owner element.
        virtual IElement* GetOwnerElement() = 0;
        /// The owner element.
        virtual const IElement* GetOwnerElement() const = 0;
        /// Whether the element draws the shape CreateViewSpecificElementShape gives for pModelView.
        virtual bool IsSpecificInModelView(const IModelView* pModelView) const = 0;
        /// A new shape, owned by the caller, or empty when the element draws nothing in the view.
        virtual OwnerPtr<IGraphicsElementShape> CreateViewSpecificElementShape(const IModelView* pModelView) const = 0;
        /// Whether a pick in pModelView goes by that shape instead of the own shape.
        virtual bool IsSpecificForPickInModelView(const IModelView* pModelView) const = 0;
        /// Called when the element's own shape is replaced, so that a component that keeps shapes
        /// made from it can drop them.
        virtual void InvalidateCache() = 0;

    protected:
        IElementViewSpecificShapeComponent() noexcept = default;
        /// A copy of the other object.
        IElementViewSpecificShapeComponent(const IElementViewSpecificShapeComponent&) noexcept = default;
        /// Copies the content of the other object.
        IElementViewSpecificShapeComponent& operator=(const IElementViewSpecificShapeComponent&) noexcept = default;
    };
}
