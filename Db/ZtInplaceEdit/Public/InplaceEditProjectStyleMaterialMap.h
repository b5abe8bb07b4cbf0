#pragma once

#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IExternalObject.h"
#include "NdbMap.h"
#include "NdbObject.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <map>
#include <set>

namespace varo
{
    class IDocument;
    class IElement;
    class IElementParentReporter;
    class IGraphicsMaterialData;
    class IGraphicsStyleData;

    /// The family document's record of which family graphics style and material stands for which
    /// project style and material while a family is edited in place. For each project id it sees
    /// first, it makes a style or material element in the family document with the appearance that
    /// came with the id; the ids in filed project geometry are rewritten through it.
    ///
    /// The map is the external object of a generic element registered as the document's unique
    /// element for the map's class; the family editor makes it with Create before the first view
    /// content is filed.
    class ZT_INPLACEEDIT_API InplaceEditProjectStyleMaterialMap : public NdbObjectSchematic, public IExternalObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::InplaceEditProjectStyleMaterialMap, varo::NdbObjectSchematic,
                                       "F8DDFE8A - 20E5 - 4539 - 8C6E - ABC64F6A9A19")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_MAP_PROPERTY(int64_t, ElementId, StyleMap)
        VARO_DB_MAP_PROPERTY(int64_t, ElementId, MaterialMap)
        VARO_END_DB_PROPERTIES()

    public:
        /// A new, empty map in pDocument with the generic element that owns it (both owned by the
        /// document). Null, with a debug warning, for a null document or when memory runs out. An
        /// existing map is not looked for.
        static InplaceEditProjectStyleMaterialMap* Create(IDocument* pDocument);
        /// The document's map; null when it has none (debug warning for a null document).
        static const InplaceEditProjectStyleMaterialMap* Get(IDocument* pDocument);
        /// As Get, for changing it.
        static InplaceEditProjectStyleMaterialMap* GetFw(IDocument* pDocument);

        InplaceEditProjectStyleMaterialMap();
        /// A copy of the other object.
        InplaceEditProjectStyleMaterialMap(const InplaceEditProjectStyleMaterialMap& other);
        /// Takes over the content of the other object.
        InplaceEditProjectStyleMaterialMap(InplaceEditProjectStyleMaterialMap&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditProjectStyleMaterialMap& operator=(const InplaceEditProjectStyleMaterialMap& other);
        /// Takes over the content of the other object.
        InplaceEditProjectStyleMaterialMap& operator=(InplaceEditProjectStyleMaterialMap&& other) noexcept;
        ~InplaceEditProjectStyleMaterialMap() override;

        /// Clears the owner element through its setter (observers are told).
        void InitializeObject();

        /// Makes a family style with the given data for a project style id seen for the first
        /// time. False, and nothing made, for an id mapped already (silently), for null data or
        /// when the style cannot be made (debug warning).
        bool AddProjectStyle(ElementId projectStyleId, const IGraphicsStyleData* pStyleData);
        /// The same for materials; the family material is named "项目材质" followed by the project
        /// id in decimal.
        bool AddProjectMaterial(ElementId projectMaterialId, const IGraphicsMaterialData* pMaterialData);
        /// ElementId::InvalidID when the project id is not mapped.
        ElementId GetFamilyStyleId(ElementId projectStyleId) const;
        /// The family material id.
        ElementId GetFamilyMaterialId(ElementId projectMaterialId) const;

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
        /// The styles and materials the map made are ordinary elements; their deletion is not
        /// handled here.
        void UpdateForWeakParentDeletion(const std::set<ElementId>&) override {}
        /// The ids the owner's own shape refers to, then every family style in ascending order of
        /// project id, then every family material likewise.
        void ReportParents(IElementParentReporter& reporter) const override;
        /// Called by the document after a host edit of the owner element; always true.
        bool FinishEditing() override { return true; }
    };
}
