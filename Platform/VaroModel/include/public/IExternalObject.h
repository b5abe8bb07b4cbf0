#pragma once

#include "ElementId.h"
#include "IDbObject.h"
#include "VaroModelExport.h"

#include <set>

namespace varo
{
    class IElement;
    class IElementParentReporter;

    /// The object a generic element carries (IGenericElement): whatever a module keeps in a document
    /// element of its own. The element owns it, stores it with the document through its class schema
    /// (it must be a declared class: NdbObjectSchematic first, this interface second), and tells it
    /// its owner through SetOwnerElement when it takes it and again after opening.
    ///
    /// The document calls, besides the owner operations: ReportParents before elements are deleted,
    /// UpdateForWeakParentDeletion when a reported parent was deleted, and FinishEditing after a host
    /// edit of the owner element (IDocument::EditElement).
    class VARO_MODEL_API IExternalObject : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IExternalObject;
        ~IExternalObject() override;

        /// This interface for its class type text, then IDbObject's answers.
        const void* QueryObject(const char* classType) const override;

        /// Called by the element that takes the object, and again after the document is opened; the
        /// answer is not used.
        virtual bool SetOwnerElement(IElement* pOwnerElement) = 0;
        /// The element that owns the object, or null before it is taken.
        virtual IElement* GetOwnerElement() = 0;
        /// \overload
        virtual const IElement* GetOwnerElement() const = 0;
        /// Called after a reported parent was deleted, with the deleted ids.
        virtual void UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds) = 0;
        /// Reports the elements the object depends on to reporter, before elements are deleted.
        virtual void ReportParents(IElementParentReporter& reporter) const = 0;
        /// Called after a host edit of the owner element (IDocument::EditElement); the answer is not used.
        virtual bool FinishEditing() = 0;

    protected:
        IExternalObject() noexcept = default;
        /// A copy of the other object.
        IExternalObject(const IExternalObject&) noexcept = default;
        /// Copies the content of the other object.
        IExternalObject& operator=(const IExternalObject&) noexcept = default;
    };
}
