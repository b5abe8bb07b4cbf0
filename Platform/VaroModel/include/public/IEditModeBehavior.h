#pragma once

#include "ElementId.h"
#include "IDbObject.h"
#include "VaroModelExport.h"

#include <set>
#include <string>

namespace varo
{
    class IDocument;
    class IElement;
    class IElementParentReporter;

    /// What an edit mode (IEditMode) does: a module's object that the document consults while the
    /// edit mode is in the document. The edit mode owns it and stores it with the document through its
    /// class schema (a declared class: NdbObjectSchematic first, this interface second).
    ///
    /// The document calls StartEditing when the host activates the edit mode and EndEditing when it
    /// deactivates it; while it is the top active edit mode, IsElementEditable before every host edit
    /// or deletion of an element; ReportParents before elements are deleted and
    /// UpdateForWeakParentDeletion when a reported parent was deleted.
    class VARO_MODEL_API IEditModeBehavior : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IEditModeBehavior;
        ~IEditModeBehavior() override;

        /// This interface for its class type text, then IDbObject's answers.
        const void* QueryObject(const char* classType) const override;

        /// The text that names the kind of edit mode (IEditMode::Get finds edit modes by it).
        virtual std::wstring GetEditModeType() const = 0;
        /// Whether the host may edit or delete pElement while the edit mode is the top active one.
        virtual bool IsElementEditable(const IElement* pElement) const = 0;
        /// Whether pElement is drawn regardless of the view range.
        virtual bool IsNotAffectedByViewRange(const IElement* pElement) const = 0;
        /// False refuses the activation. isRestarting is true when the edit mode was active before
        /// and is activated again.
        virtual bool StartEditing(IDocument* pDocument, bool isRestarting) = 0;
        /// Called when the edit mode is deactivated; the answer is not used.
        virtual bool EndEditing(IDocument* pDocument) = 0;
        /// Reports the elements the behaviour depends on to reporter, before elements are deleted.
        virtual void ReportParents(IDocument* pDocument, IElementParentReporter& reporter) const = 0;
        /// Called after a reported parent was deleted, with the deleted ids.
        virtual void UpdateForWeakParentDeletion(IDocument* pDocument, const std::set<ElementId>& deletedElementIds) = 0;

    protected:
        IEditModeBehavior() noexcept = default;
        /// A copy of the other object.
        IEditModeBehavior(const IEditModeBehavior&) noexcept = default;
        /// Copies the content of the other object.
        IEditModeBehavior& operator=(const IEditModeBehavior&) noexcept = default;
    };
}
