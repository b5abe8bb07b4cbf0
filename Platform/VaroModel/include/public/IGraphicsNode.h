#pragma once

#include "ElementId.h"
#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "OwnerPtr.h"
#include "Vector3d.h"
#include "Vector3dSpan.h"
#include "VaroModelExport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varo
{
    /// A node of a graphics tree: what an element draws. Every node carries the id of the element it
    /// belongs to and the ids of the graphics style and material it is drawn with, may hold a polyline,
    /// and owns its child nodes. The root of an element's tree is an IGraphicsElementShape.
    ///
    /// Nodes are stored objects: a record owns a tree through an OwnerPtr<IGraphicsElementShape>
    /// property, and the database stores, loads and copies it, and finds and rewrites the element,
    /// style and material ids in it (NdbDataInterface), through the nodes' class schemas. A polyline is
    /// stored as one packed block of little-endian doubles.
    class VARO_MODEL_API IGraphicsNode : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A node with invalid ids, no polyline and no children. Empty, with a debug warning, when the
        /// memory runs out: check it before use.
        static OwnerPtr<IGraphicsNode> Create();
        ~IGraphicsNode() override;

        /// The id of the element the node belongs to.
        virtual ElementId GetElementId() const = 0;
        /// Sets the id of the element the node belongs to.
        virtual void SetElementId(const ElementId& id) = 0;
        /// The id of the graphics style element the node is drawn with.
        virtual ElementId GetGraphicsStyleId() const = 0;
        /// Sets the graphics style the node is drawn with.
        virtual void SetGraphicsStyleId(const ElementId& id) = 0;
        /// The id of the material element the node is drawn with.
        virtual ElementId GetGraphicsMaterialId() const = 0;
        /// Sets the material the node is drawn with.
        virtual void SetGraphicsMaterialId(const ElementId& id) = 0;

        /// The elements this node and the nodes below it are drawn with: every valid graphics style
        /// id and graphics material id of the tree, each once, in depth-first order (a node's style,
        /// then its material, then those of its children in order).
        virtual std::vector<ElementId> GetReferencedElementIds() const = 0;

        /// The polyline's points, in order; empty when the node holds none. The span stays valid
        /// while the node lives and its points are not set again.
        virtual Vector3dSpan GetPolylinePoints() const = 0;
        /// Replaces the node's polyline points (taken over).
        virtual void SetPolylinePoints(std::vector<Vector3d> points) = 0;

        /// The number of child nodes.
        virtual size_t GetChildCount() const = 0;
        /// Null for an index past the last child.
        virtual const IGraphicsNode* GetChild(size_t index) const = 0;
        /// As GetChild, for changing it.
        virtual IGraphicsNode* GetChildFw(size_t index) = 0;
        /// Appends child; an empty owner is refused (false).
        virtual bool AddChild(OwnerPtr<IGraphicsNode> child) = 0;

        /// A deep, independent copy of the same class: ids, polyline and every child.
        virtual OwnerPtr<IGraphicsNode> Clone() const = 0;
        /// Whether other is of the same class with the same ids and polyline, and its children are
        /// equal, in order. Coordinates are equal when their values or their bits are: 0 equals -0
        /// and a NaN equals the same NaN, so a node always equals its own copy.
        virtual bool IsEqual(const IGraphicsNode& other) const = 0;

    protected:
        IGraphicsNode() noexcept = default;
        /// A copy of the other object.
        IGraphicsNode(const IGraphicsNode&) noexcept = default;
        /// Copies the content of the other object.
        IGraphicsNode& operator=(const IGraphicsNode&) noexcept = default;
    };

    template <>
    struct NdbTypeNameOf<IGraphicsNode>
    {
        static std::wstring Get() { return L"IGraphicsNode"; }
    };
}
