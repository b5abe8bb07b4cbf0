#pragma once

#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IExternalObject.h"
#include "IGraphicsElementShape.h"
#include "NdbMap.h"
#include "NdbObject.h"
#include "OwnerPtr.h"
#include "ZtInplaceEditExport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace varo
{
    class IDocument;
    class IElement;
    class IElementParentReporter;
    class IModelView;
    class InplaceEditSharedElementInfo;
    class InplaceEditSharedViewContent;

    /// The external object of a reference element: the family document's stand-in for one project
    /// element shown around the family while it is edited in place. It keeps, per project view name,
    /// the element's shape in that view, already rewritten to family style and material ids and to the
    /// reference element's own id; the reference element's view-specific shape component draws it.
    ///
    /// AddSharedViewContent files a view content received from the project application: styles and
    /// materials through the document's InplaceEditProjectStyleMaterialMap, then every element info
    /// into the reference of its project element (made on first sight, registered with the in-place
    /// edit mode).
    class ZT_INPLACEEDIT_API InplaceEditProjectReference : public NdbObjectSchematic, public IExternalObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::InplaceEditProjectReference, varo::NdbObjectSchematic,
                                       "DF1B01AF - 18FD - 4D87 - 8572 - 92381B92232A")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_MAP_PROPERTY(std::wstring, OwnerPtr<IGraphicsElementShape>, ViewGreps)
        VARO_END_DB_PROPERTIES()

    public:
        /// The reference carried by the element elementId of pDocument; null (with a debug warning
        /// for a null document) when there is none.
        static const InplaceEditProjectReference* Get(IDocument* pDocument, const ElementId& elementId);
        /// As Get, for changing it.
        static InplaceEditProjectReference* GetFw(IDocument* pDocument, const ElementId& elementId);

        /// Files one view content into the family document. Needs the document's style/material
        /// map (false and nothing used without it); every style and material is mapped first, then
        /// every element info is filed, each on its own: one that cannot be filed is reported and
        /// the others go on. The element infos are moved out (their slots stay, empty); name,
        /// styles and materials stay.
        static bool AddSharedViewContent(IDocument* pDocument, InplaceEditSharedViewContent* pViewContent);
        /// Files one element info under viewName (takes it); the reference that now holds its
        /// shape, or null with a debug warning. Needs the in-place edit mode.
        static InplaceEditProjectReference* AddSharedElementInfo(IDocument* pDocument,
                                                                 OwnerPtr<InplaceEditSharedElementInfo> elementInfo,
                                                                 const std::wstring& viewName);

        /// What RefreshSharedViewContents changed, in shapes (one per reference element and view)
        /// and in reference elements.
        struct RefreshCounts
        {
            size_t replacedShapes = 0;    ///< a reference element's shape in a view replaced
            size_t addedShapes = 0;       ///< a shape filed in a view that did not show the element
            size_t droppedShapes = 0;     ///< a view no longer shows the element
            size_t newReferences = 0;     ///< reference elements made for new project elements
            size_t removedReferences = 0; ///< reference elements of elements no view shows any more
        };

        /// What RefreshSharedViewContents does with reference elements left without any shape.
        enum class UnshownReferences
        {
            Remove, ///< removed from the document and the registry at the end of the call
            Keep    ///< kept, for a later call that removes them (a refresh taken view by view)
        };

        /// Refreshes the project context while the family stays open: each view content is the
        /// project application's new, complete geometry of one view already filed. Styles and
        /// materials are mapped again (a mapped one takes the new appearance); every element info
        /// replaces the element's shape in that view, or makes the reference element of a new
        /// project element; an element the view no longer shows loses its shape there; and a
        /// reference element left without any shape is removed from the document and the
        /// registry (InplaceEditModeBehavior::RemoveReferenceElements); so is a registry entry
        /// whose reference element the host deleted while the edit mode was inactive (a project
        /// element it names then gets a new reference element). The element infos are
        /// moved out. Needs the in-place edit mode as the top active edit mode, the style/material
        /// map, and a model view with project data for each view name. All checked first: false,
        /// with a debug warning and nothing changed, for a null document or view content, a view
        /// name without such a model view or sent twice, an element info without shape, or a
        /// project element named twice in one view content. pCounts, when given, receives what
        /// changed.
        ///
        /// A host that refreshes view by view, so as to hold only one received view content at a
        /// time, passes UnshownReferences::Keep for each view (a reference element moving from one
        /// view to another is then not removed and made again on the way), then calls once more
        /// with no view contents and UnshownReferences::Remove, which removes the reference
        /// elements that no view shows any more.
        static bool RefreshSharedViewContents(IDocument* pDocument,
                                              const std::vector<InplaceEditSharedViewContent*>& viewContents,
                                              RefreshCounts* pCounts = nullptr,
                                              UnshownReferences unshown = UnshownReferences::Remove);

        InplaceEditProjectReference();
        /// It owns its shapes: it can be moved (memberwise, without change notices), not copied.
        InplaceEditProjectReference(InplaceEditProjectReference&& other) noexcept;
        /// Takes over the content of the other object.
        InplaceEditProjectReference& operator=(InplaceEditProjectReference&& other) noexcept;
        InplaceEditProjectReference(const InplaceEditProjectReference&) = delete;
        InplaceEditProjectReference& operator=(const InplaceEditProjectReference&) = delete;
        ~InplaceEditProjectReference() override;

        /// Clears the owner element through its setter (observers are told).
        void InitializeObject();

        /// The shape stored under the model view's name (exact, case-sensitive); null for a null
        /// model view or a name without shape. The reference keeps it.
        const IGraphicsElementShape* GetModelViewGrep(const IModelView* pModelView) const;
        /// ElementId::InvalidID / null without owner element.
        ElementId GetOwnerElementId() const;
        /// The document.
        IDocument* GetDocument() const;

        /// Own type text, then NdbObjectSchematic's answers, then IExternalObject's.
        const void* QueryObject(const char* classType) const override;
        /// The GUID that identifies the object's class in stored bytes.
        GUID GetClassGuid() const override;
        /// How the database stores the object: its built-in behaviour.
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        /// How the database clones the object: its built-in behaviour.
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;
        /// The owner element as an NdbObject, or null.
        NdbObject* GetTopOwnerObject() const override;

        /// Stores the pointer without change notice.
        bool SetOwnerElement(IElement* pOwnerElement) override;
        /// The owner element.
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        /// The owner element.
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        /// Nothing to do: the reference keeps its project geometry when family elements are deleted.
        void UpdateForWeakParentDeletion(const std::set<ElementId>&) override {}
        /// The ids the owner's own shape refers to, then those of every stored shape in ascending
        /// order of view name: the family styles and materials the shapes are drawn with.
        void ReportParents(IElementParentReporter& reporter) const override;
        /// Called by the document after a host edit of the owner element; always true.
        bool FinishEditing() override { return true; }

    private:
        // The reference elements one filing of a view content made, registered with the edit mode
        // at its end (defined with the filing).
        struct NewReferences;
        // The filing of one element info; a reference element it makes is registered at once, or noted in
        // pNew when it is given.
        static InplaceEditProjectReference* AddSharedElementInfo(IDocument* pDocument,
                                                            OwnerPtr<InplaceEditSharedElementInfo> elementInfo,
                                                            const std::wstring& viewName, NewReferences* pNew);
    };
}
