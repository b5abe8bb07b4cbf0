#pragma once
// The stored implementations of IGraphicsNode and IGraphicsElementShape. Private to the module's
// sources.
//
// GraphicsNodeData holds the declared properties that every node has (so both classes store the
// same way, their schemas inheriting them); GraphicsNodeOf implements the node interface over it
// for one interface and final class; GraphicsNode and GraphicsElementShape are the two classes
// the database creates by class id.

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "ElementId.h"
#include "GraphicsPointList.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "NdbVector.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace varo
{
    class GraphicsNodeData : public NdbObjectSchematic
    {
        VARO_DECLARE_DB_CLASS(varo::GraphicsNodeData, varo::NdbObjectSchematic,
                              "5E8B3C17 - A2D4 - 4F96 - B73E - 0C91D6A48F25")
        VARO_DB_PROPERTY(ElementId, ElementId)
        VARO_DB_PROPERTY(ElementId, GraphicsStyleId)
        VARO_DB_PROPERTY(ElementId, GraphicsMaterialId)
        VARO_DB_CONTAINER_PROPERTY_AT_(GraphicsPointList, PolylinePoints, AsNdbVector, __COUNTER__)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<IGraphicsNode>, Children)
        VARO_END_DB_PROPERTIES()

    public:
        GraphicsNodeData();
        GraphicsNodeData(const GraphicsNodeData&) = delete;
        GraphicsNodeData& operator=(const GraphicsNodeData&) = delete;
        ~GraphicsNodeData() override;

    protected:
        void MovePolylinePointsIn(std::vector<Vector3d>&& points);
        bool AppendChild(OwnerPtr<IGraphicsNode>&& child);
        // Gives target this node's ids, polyline and copies of its children, without notices:
        // target is a new object.
        void CopyDataTo(GraphicsNodeData& target) const;
        // The referenced ids of this node and its children (see IGraphicsNode).
        std::vector<ElementId> CollectReferencedElementIds() const;
        // Compares the stored values; other answers as a node of the same final class.
        bool IsDataEqual(const IGraphicsNode& self, const IGraphicsNode& other) const;
    };

    template <class Interface, class Final>
    class GraphicsNodeOf : public GraphicsNodeData, public Interface
    {
        static_assert(std::is_base_of<IGraphicsNode, Interface>::value, "a graphics node implements IGraphicsNode");

    public:
        ElementId GetElementId() const override { return GetElementId__(); }
        void SetElementId(const ElementId& id) override { SetElementId__(id); }
        ElementId GetGraphicsStyleId() const override { return GetGraphicsStyleId__(); }
        void SetGraphicsStyleId(const ElementId& id) override { SetGraphicsStyleId__(id); }
        ElementId GetGraphicsMaterialId() const override { return GetGraphicsMaterialId__(); }
        void SetGraphicsMaterialId(const ElementId& id) override { SetGraphicsMaterialId__(id); }

        std::vector<ElementId> GetReferencedElementIds() const override { return CollectReferencedElementIds(); }

        Vector3dSpan GetPolylinePoints() const override { return GetPolylinePoints__(); }
        void SetPolylinePoints(std::vector<Vector3d> points) override { MovePolylinePointsIn(std::move(points)); }

        size_t GetChildCount() const override { return GetChildren__().size(); }
        const IGraphicsNode* GetChild(size_t index) const override
        {
            return index < GetChildren__().size() ? GetChildren__()[index].get() : nullptr;
        }
        IGraphicsNode* GetChildFw(size_t index) override
        {
            return index < GetChildren__().size() ? GetChildren__()[index].get() : nullptr;
        }
        bool AddChild(OwnerPtr<IGraphicsNode> child) override { return AppendChild(std::move(child)); }

        OwnerPtr<IGraphicsNode> Clone() const override
        {
            OwnerPtr<Final> copy(new Final());
            CopyDataTo(*copy);
            return OwnerPtr<IGraphicsNode>(std::move(copy));
        }
        bool IsEqual(const IGraphicsNode& other) const override { return IsDataEqual(*this, other); }

        GUID GetClassGuid() const override { return DbObjectUtils::GetClassGuidThroughBuiltInMethod(AsIObject()); }
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override
        {
            return DbObjectUtils::GetBuiltInSerializationBehavior(AsIObject());
        }
        const IDbObjectCloneBehavior* GetCloneBehavior() const override
        {
            return DbObjectUtils::GetBuiltInCloneBehavior(AsIObject());
        }

        // The node interfaces (each at its own base address), then the database classes, then
        // IDbObject and IObject.
        const void* QueryObject(const char* classType) const override
        {
            if (!classType)
                return nullptr;
            if (classType == IGraphicsNode::ClassType())
                return static_cast<const IGraphicsNode*>(this);
            if constexpr (std::is_base_of<IGraphicsElementShape, Interface>::value)
            {
                if (classType == IGraphicsElementShape::ClassType())
                    return static_cast<const IGraphicsElementShape*>(this);
            }
            if (const void* p = GraphicsNodeData::QueryObject(classType))
                return p;
            return IDbObject::QueryObject(classType);
        }

    private:
        const IObject* AsIObject() const { return static_cast<const IObject*>(this); }
    };

    class GraphicsNode final : public GraphicsNodeOf<IGraphicsNode, GraphicsNode>
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::GraphicsNode, varo::GraphicsNodeData,
                                       "B7260D9E - 4C1A - 4B83 - 95F7 - E28A3D61C04B")
        VARO_END_DB_PROPERTIES()

    public:
        GraphicsNode();
        ~GraphicsNode() override;
        const void* QueryObject(const char* classType) const override;
    };

    class GraphicsElementShape final : public GraphicsNodeOf<IGraphicsElementShape, GraphicsElementShape>
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::GraphicsElementShape, varo::GraphicsNodeData,
                                       "3FA9C825 - E61B - 47D0 - 8C34 - 9D5E0B72A1F6")
        VARO_END_DB_PROPERTIES()

    public:
        GraphicsElementShape();
        ~GraphicsElementShape() override;
        const void* QueryObject(const char* classType) const override;
    };
}
