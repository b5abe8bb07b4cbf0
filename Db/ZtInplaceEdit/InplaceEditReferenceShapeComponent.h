#pragma once
// Internal to the module (not exported): how reference elements draw the project's geometry.
//
// InplaceEditSpecificShapeComponent is the view-specific shape component of every reference
// element. In a model view that carries InplaceEditModelViewProjectData it draws a fresh copy of
// the shape that the element's InplaceEditProjectReference keeps under the view's name.
//
// ReplaceStyleMaterialId rewrites every graphics style and material id of a shape's node tree
// from project ids to the family ids of the document's InplaceEditProjectStyleMaterialMap, before
// the shape is stored, so that drawing needs no translation.

#include "DataSchemaPrivate.h"
#include "IElementViewShapeComponent.h"
#include "IGraphicsNodePathTester.h"
#include "IGraphicsNodeProcessor.h"
#include "NdbObject.h"
#include "OwnerPtr.h"

namespace varo
{
    class IDocument;
    class IElement;
    class IGraphicsElementShape;
    class IGraphicsNode;
    class IModelView;
    class InplaceEditProjectStyleMaterialMap;

    class InplaceEditSpecificShapeComponent : public NdbObjectSchematic, public IElementViewSpecificShapeComponent
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::InplaceEditSpecificShapeComponent, varo::NdbObjectSchematic,
                                       "7DDC0828 - EE10 - 4CB8 - A0C9 - 95A2C03724FC")
        VARO_END_DB_PROPERTIES()

    public:
        // Without owner: the component of a stored document learns it through SetOwnerElement.
        InplaceEditSpecificShapeComponent();
        explicit InplaceEditSpecificShapeComponent(IElement* pOwnerElement);
        InplaceEditSpecificShapeComponent(const InplaceEditSpecificShapeComponent& other);
        InplaceEditSpecificShapeComponent& operator=(const InplaceEditSpecificShapeComponent& other);
        ~InplaceEditSpecificShapeComponent() override;

        void InitializeObject() {}

        // Own type text, then NdbObjectSchematic's answers, then the interface's.
        const void* QueryObject(const char* classType) const override;
        GUID GetClassGuid() const override;
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        bool SetOwnerElement(IElement* pOwnerElement) override;
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        // Whether the model view carries InplaceEditModelViewProjectData, whatever its flags.
        bool IsSpecificInModelView(const IModelView* pModelView) const override;
        // A new copy of the shape stored for the model view's name; empty without one (debug
        // warning when the component has no owner or the owner is no reference element).
        OwnerPtr<IGraphicsElementShape> CreateViewSpecificElementShape(const IModelView* pModelView) const override;
        bool IsSpecificForPickInModelView(const IModelView* pModelView) const override;
        // Keeps nothing made from the owner's own shape.
        void InvalidateCache() override {}

    private:
        // Not a declared property: not stored, set by the constructor or SetOwnerElement.
        IElement* m_pOwnerElement = nullptr;
    };

    // Accepts every path, so that every node of a tree is processed.
    class StyleMaterialIdTester final : public IGraphicsNodePathTester
    {
    public:
        ~StyleMaterialIdTester() override;
        bool TestPath(const GraphicsNodePath&) override { return true; }
    };

    // Rewrites a node's valid material id, then its valid style id, to the family ids of the map
    // (ElementId::InvalidID for a project id the map does not hold). The map must outlive it.
    class StyleMaterialIdProcessor final : public IGraphicsNodeProcessor
    {
    public:
        explicit StyleMaterialIdProcessor(const InplaceEditProjectStyleMaterialMap* pMap) : m_pMap(pMap) {}
        ~StyleMaterialIdProcessor() override;
        void ProcessNode(IGraphicsNode& node) override;

    private:
        const InplaceEditProjectStyleMaterialMap* m_pMap;
    };

    // Rewrites the tree under pRootNode through the document's style/material map. False, with a
    // debug warning and the tree unchanged, when the document has no map.
    bool ReplaceStyleMaterialId(IDocument* pDocument, IGraphicsNode* pRootNode);
}
