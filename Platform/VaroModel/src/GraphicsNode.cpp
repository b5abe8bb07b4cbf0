/*
 * Builds the tree of graphics nodes that makes up an element's shape. GraphicsNodeData holds a
 * node's ids, polyline points and owned children, and provides copying, comparing and id
 * collection for them. Those operations go down the tree by calling the children through the
 * IGraphicsNode interface. Changes to points and children are announced before and after the
 * write.
 */
#include "DevServiceMacros.h"
#include "GraphicsNodeImpl.h"

#include "UniqueString.h"
#include "VaroModelModule.h"

#include <cstring>
#include <set>
#include <utility>

namespace varo
{
    const char* IGraphicsNode::ClassType()
    {
        // Looked up on the first call and then kept, so later calls return the same pointer. Class
        // types are matched by address, not by text.
        static const char* const s_classType = UniqueString::Find("varo::IGraphicsNode", true);
        return s_classType;
    }

    OwnerPtr<IGraphicsNode> IGraphicsNode::Create()
    try
    {
        // Any exception from the construction is turned into an empty pointer below.
        return OwnerPtr<IGraphicsNode>(new GraphicsNode());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    IGraphicsNode::~IGraphicsNode() = default;

    const char* IGraphicsElementShape::ClassType()
    {
        static const char* const s_classType = UniqueString::Find("varo::IGraphicsElementShape", true);
        return s_classType;
    }

    OwnerPtr<IGraphicsElementShape> IGraphicsElementShape::Create()
    try
    {
        return OwnerPtr<IGraphicsElementShape>(new GraphicsElementShape());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    IGraphicsElementShape::~IGraphicsElementShape() = default;

    VARO_MODEL_DEFINE_DB_CLASS(GraphicsNodeData)

    GraphicsNodeData::GraphicsNodeData() = default;
    GraphicsNodeData::~GraphicsNodeData() = default;

    void GraphicsNodeData::MovePolylinePointsIn(std::vector<Vector3d>&& points)
    {
        // Announced before the old points are replaced; the vector is moved in, so the caller
        // should not count on its contents afterwards.
        NdbAnnounceWrite(this);
        m_PolylinePoints.Replace(std::move(points));
        NdbDataChangeUtils::NotifyElementPostChange(this);
    }

    bool GraphicsNodeData::AppendChild(OwnerPtr<IGraphicsNode>&& child)
    {
        // A null child is refused before anything is announced, so a failed call causes no notice.
        if (!child)
            return false;
        NdbAnnounceWrite(this);
        m_Children.GetFW().push_back(std::move(child));
        NdbDataChangeUtils::NotifyElementPostChange(this);
        return true;
    }

    // Makes a deep copy: children are cloned, each clone bringing its own subtree. It makes no
    // announcement itself, unlike AppendChild.
    void GraphicsNodeData::CopyDataTo(GraphicsNodeData& target) const
    {
        target.m_ElementId = m_ElementId;
        target.m_GraphicsStyleId = m_GraphicsStyleId;
        target.m_GraphicsMaterialId = m_GraphicsMaterialId;
        // Shared points stay shared: they do not change once loaded.
        target.m_PolylinePoints = m_PolylinePoints;
        std::vector<OwnerPtr<IGraphicsNode>>& children = target.m_Children.GetFW();
        children.clear();
        children.reserve(m_Children.Get().size());
        // An empty child stays an empty entry, so the positions and the child count match the
        // source, as IsDataEqual requires.
        for (const OwnerPtr<IGraphicsNode>& child : m_Children.Get())
            children.push_back(child ? child->Clone() : OwnerPtr<IGraphicsNode>());
    }

    namespace
    {
        void CollectIds(const IGraphicsNode& node, std::set<ElementId>& seen, std::vector<ElementId>& ids)
        {
            for (const ElementId& id : {node.GetGraphicsStyleId(), node.GetGraphicsMaterialId()})
            {
                // The set filters repeats while the vector keeps the order of first use. If a node
                // uses ids 5 and 7 and its child uses 5 and 9, the result is 5, 7, 9.
                if (id.IsValid() && seen.insert(id).second)
                    ids.push_back(id);
            }
            for (size_t i = 0; i < node.GetChildCount(); ++i)
            {
                // Goes depth first, so a child's whole subtree is collected before its next
                // sibling.
                if (const IGraphicsNode* pChild = node.GetChild(i))
                    CollectIds(*pChild, seen, ids);
            }
        }
    }

    // Lists the style and material ids used by this node and its descendants, without repeats and
    // without invalid ids. The node's own m_ElementId is not included.
    std::vector<ElementId> GraphicsNodeData::CollectReferencedElementIds() const
    {
        std::set<ElementId> seen;
        std::vector<ElementId> ids;
        for (const ElementId& id : {m_GraphicsStyleId, m_GraphicsMaterialId})
        {
            if (id.IsValid() && seen.insert(id).second)
                ids.push_back(id);
        }
        for (const OwnerPtr<IGraphicsNode>& child : m_Children.Get())
        {
            if (child)
                CollectIds(*child, seen, ids);
        }
        return ids;
    }

    namespace
    {
        // Coordinates are equal when their values are, or when they are the same bits: a NaN
        // equals the same NaN, so a shape always equals its own copy, while 0 and -0 stay equal.
        bool SameCoordinate(double a, double b) { return a == b || std::memcmp(&a, &b, sizeof a) == 0; }

        bool SamePoints(Vector3dSpan mine, Vector3dSpan theirs)
        {
            // Comparing the sizes first keeps the index below valid for both spans.
            if (mine.size() != theirs.size())
                return false;
            for (size_t i = 0; i < mine.size(); ++i)
            {
                if (!SameCoordinate(mine[i].GetX(), theirs[i].GetX()) ||
                    !SameCoordinate(mine[i].GetY(), theirs[i].GetY()) ||
                    !SameCoordinate(mine[i].GetZ(), theirs[i].GetZ()))
                    return false;
            }
            return true;
        }
    }

    // Here self is the node that owns this data; it supplies the identity test and the object
    // kind, while the values come from the members. Cheap comparisons run before the points and
    // the recursion into children.
    bool GraphicsNodeData::IsDataEqual(const IGraphicsNode& self, const IGraphicsNode& other) const
    {
        if (&self == &other)
            return true;
        if (self.ObjectKind() != other.ObjectKind() || m_ElementId != other.GetElementId() ||
            m_GraphicsStyleId != other.GetGraphicsStyleId() || m_GraphicsMaterialId != other.GetGraphicsMaterialId() ||
            !SamePoints(m_PolylinePoints.Get(), other.GetPolylinePoints()) ||
            m_Children.Get().size() != other.GetChildCount())
            return false;
        for (size_t i = 0; i < m_Children.Get().size(); ++i)
        {
            const IGraphicsNode* pMine = m_Children.Get()[i].get();
            const IGraphicsNode* pTheirs = other.GetChild(i);
            // Two missing children count as equal and one missing child as a difference; IsEqual
            // is called only when both exist. Children are compared in order, so the same ones in
            // another order differ.
            if (!pMine || !pTheirs ? pMine != pTheirs : !pMine->IsEqual(*pTheirs))
                return false;
        }
        return true;
    }

    VARO_MODEL_DEFINE_DB_CLASS(GraphicsNode)

    GraphicsNode::GraphicsNode() = default;
    GraphicsNode::~GraphicsNode() = default;

    const void* GraphicsNode::QueryObject(const char* classType) const
    {
        // Compares addresses, so the caller must pass the pointer that ClassType returns, not a
        // string with the same text. Null and other types go to the base class.
        if (classType && classType == ClassType())
            return this;
        return GraphicsNodeOf::QueryObject(classType);
    }

    VARO_MODEL_DEFINE_DB_CLASS(GraphicsElementShape)

    GraphicsElementShape::GraphicsElementShape() = default;
    GraphicsElementShape::~GraphicsElementShape() = default;

    const void* GraphicsElementShape::QueryObject(const char* classType) const
    {
        // Answers for its own type first, by address as in GraphicsNode, and leaves the rest to
        // the shared base.
        if (classType && classType == ClassType())
            return this;
        return GraphicsNodeOf::QueryObject(classType);
    }
}
