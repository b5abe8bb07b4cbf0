#pragma once

#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IEditModeBehavior.h"
#include "NdbMap.h"
#include "NdbObject.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace varo
{
    class IDocument;
    class IEditMode;
    class IElement;
    class IElementParentReporter;

    /// The behaviour of the in-place edit mode of a family document. It names the edit mode
    /// ("InplaceEditModeType"), keeps the registry from project elements to the reference elements that
    /// stand for them in the family document, keeps the project application's port for the host, and
    /// refuses edits of reference elements while the edit mode is the top active one.
    class ZT_INPLACEEDIT_API InplaceEditModeBehavior : public NdbObjectSchematic, public IEditModeBehavior
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::InplaceEditModeBehavior, varo::NdbObjectSchematic,
                                       "834A04FF - 6205 - 4864 - B8E4 - D2621BCDF011")
        VARO_DB_MAP_PROPERTY(int64_t, ElementId, ProjectIdToReferenceElementIds)
        VARO_DB_PROPERTY(uint16_t, ProjectAppPort)
        VARO_END_DB_PROPERTIES()

    public:
        /// "InplaceEditModeType": the type text of the in-place edit mode; made when the library is
        /// loaded, before the class schema is registered.
        static const std::wstring InplaceEditModeType;

        /// A new behaviour (empty registry, port 0) handed to a new edit mode of pDocument; the
        /// edit mode that IEditMode::Create gives, inactive (activate it with
        /// IDocument::ActivateEditMode). An existing in-place edit mode is not looked for. Null, with
        /// a debug warning, for a null document; owned by the document.
        static IEditMode* Create(IDocument* pDocument);
        /// The behaviour of the document's in-place edit mode; null when it has none.
        static const InplaceEditModeBehavior* Get(IDocument* pDocument);
        /// As Get, for changing it.
        static InplaceEditModeBehavior* GetFw(IDocument* pDocument);
        /// Whether the document's top active edit mode is the in-place one (false for null).
        static bool IsInEditMode(IDocument* pDocument);
        /// Removes the reference elements of project elements that are gone from the project:
        /// for each project id, its reference element is deleted from the document and its entry
        /// is taken out of the registry, so that both keep agreeing; a project element filed again
        /// later gets a new reference element. This is the way to remove a reference element:
        /// the document's own DeleteElements refuses them while the in-place edit mode is active.
        /// Needs the in-place edit mode as the document's top active edit mode. All or nothing:
        /// false, with a debug warning and nothing changed, for a null document, no active
        /// in-place edit mode, a project id that is not registered or one named twice. An entry
        /// whose reference element is no longer in the document (the host deleted it while the
        /// edit mode was inactive) is only taken out of the registry.
        static bool RemoveReferenceElements(IDocument* pDocument, const std::vector<int64_t>& projectIds);

        InplaceEditModeBehavior();
        /// A copy of the other object.
        InplaceEditModeBehavior(const InplaceEditModeBehavior& other);
        /// Takes over the content of the other object.
        InplaceEditModeBehavior(InplaceEditModeBehavior&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditModeBehavior& operator=(const InplaceEditModeBehavior& other);
        /// Takes over the content of the other object.
        InplaceEditModeBehavior& operator=(InplaceEditModeBehavior&& other) noexcept;
        ~InplaceEditModeBehavior() override;

        /// Sets the project application's port to 0 through its setter (observers are told).
        void InitializeObject();

        /// Registers the reference element made for a project element. A project id registered
        /// already keeps its first reference element (debug warning).
        void AddReferenceElement(ElementId referenceElementId, int64_t projectId);
        /// ElementId::InvalidID when the project id is not registered.
        ElementId GetReferenceElementId(int64_t projectId) const;
        /// The registered project ids, in ascending order.
        std::vector<int64_t> GetProjectIds() const;
        /// The registry itself: each registered project id with its reference element, in
        /// ascending project ids, without a copy. The behaviour owns it; it changes as reference
        /// elements are added and removed.
        const std::map<int64_t, ElementId>& GetReferenceElementIds() const
        {
            return GetProjectIdToReferenceElementIds__();
        }

        /// The project app port.
        unsigned short GetProjectAppPort() const { return m_ProjectAppPort; }
        /// Sets the project app port.
        void SetProjectAppPort(unsigned short port);

        /// Own type text, then NdbObjectSchematic's answers, then IEditModeBehavior's.
        const void* QueryObject(const char* classType) const override;
        /// The GUID that identifies the object's class in stored bytes.
        GUID GetClassGuid() const override;
        /// How the database stores the object: its built-in behaviour.
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        /// How the database clones the object: its built-in behaviour.
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        std::wstring GetEditModeType() const override;
        /// Reference elements (generic elements carrying an InplaceEditProjectReference) are
        /// refused, except while RemoveReferenceElements deletes them; every other element, and
        /// null, may be edited.
        bool IsElementEditable(const IElement* pElement) const override;
        /// Always false: every element is drawn within the view range as usual.
        bool IsNotAffectedByViewRange(const IElement* pElement) const override;
        /// Change nothing: true when the document has the in-place edit mode.
        bool StartEditing(IDocument* pDocument, bool isRestarting) override;
        /// Called by the document when the edit mode is deactivated; always true.
        bool EndEditing(IDocument* pDocument) override;
        /// The edit mode's editing element, then every registered reference element in ascending
        /// order of project id.
        void ReportParents(IDocument* pDocument, IElementParentReporter& reporter) const override;
        /// Warns when the edit mode's editing element is deleted; refuses nothing and keeps the
        /// registry as it is.
        void UpdateForWeakParentDeletion(IDocument* pDocument, const std::set<ElementId>& deletedElementIds) override;

    private:
        // The reference elements RemoveReferenceElements is deleting: editable for the length of
        // that call only. Not stored.
        std::set<ElementId> m_elementsBeingRemoved;
    };
}
