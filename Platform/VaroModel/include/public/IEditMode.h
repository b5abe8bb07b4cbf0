#pragma once

#include "ElementId.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    class IDocument;
    class IEditModeBehavior;

    /// An edit mode of a document: a module's behaviour (IEditModeBehavior) that the document
    /// consults while the edit mode is active. A document keeps its edit modes in the order they were
    /// made; the host activates and deactivates them (IDocument::ActivateEditMode,
    /// IDocument::DeactivateTopEditMode, IDocument::DeactivateEditMode) as a stack, and the top one
    /// of that stack decides what may be edited. The document owns its edit modes and their
    /// behaviours (IDocument::DeleteEditMode destroys one). Edit modes are stored with the document
    /// and are inactive after opening.
    class VARO_MODEL_API IEditMode
    {
    public:
        /// A new, inactive edit mode of pDocument that takes the behaviour. Null, with a debug
        /// warning, for a null document, an empty behaviour or when the memory runs out (the
        /// behaviour is then destroyed and the document unchanged).
        static IEditMode* Create(IDocument* pDocument, OwnerPtr<IEditModeBehavior> behavior);
        /// The first edit mode of the document whose type text is editModeType, or null (also for a
        /// null document).
        static IEditMode* Get(IDocument* pDocument, const std::wstring& editModeType);
        /// \overload
        static const IEditMode* Get(const IDocument* pDocument, const std::wstring& editModeType);
        /// The top of the document's stack of active edit modes, or null.
        static IEditMode* GetTopActiveEditMode(IDocument* pDocument);
        /// \overload
        static const IEditMode* GetTopActiveEditMode(const IDocument* pDocument);
        virtual ~IEditMode();

        /// The document the edit mode belongs to.
        virtual IDocument* GetDocument() const = 0;
        /// The behaviour given to Create, owned by the edit mode.
        virtual const IEditModeBehavior* GetEditModeBehavior() const = 0;
        /// As GetEditModeBehavior, for changing it.
        virtual IEditModeBehavior* GetEditModeBehaviorFw() = 0;
        /// The behaviour's GetEditModeType.
        virtual std::wstring GetEditModeType() const = 0;
        /// Whether the edit mode is on the document's stack of active edit modes.
        virtual bool IsActive() const = 0;

        /// The element the edit mode works on (the element being edited in place), set by the
        /// host; ElementId::InvalidID until then.
        virtual ElementId GetEditingElementId() const = 0;
        /// Sets the editing element id.
        virtual void SetEditingElementId(const ElementId& id) = 0;

    protected:
        IEditMode() = default;
        /// A copy of the other object.
        IEditMode(const IEditMode&) = default;
        /// Copies the content of the other object.
        IEditMode& operator=(const IEditMode&) = default;
    };
}
