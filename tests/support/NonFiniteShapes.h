#pragma once
// Shapes with one NaN or infinite coordinate at the places that matter (the first, a middle and
// the last point of a polyline, and a node nested below another), opened by a finite control case,
// for the tests of every place that takes shapes from outside. Needs the document model.

#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "Made.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace varo::test
{
    struct NonFiniteCase
    {
        const char* name;
        double value; // the coordinate put in place; finite only for the control case
        size_t point; // which of the 3 points of the polyline holds it
        int axis;     // 0: x, 1: y, 2: z
        bool nested;  // in the grandchild node instead of the first child
    };

    // A NaN with a payload of its own, as a sender's arithmetic can leave it.
    inline double PayloadNaN()
    {
        const uint64_t bits = 0x7FF800000000BEEFull;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    inline std::vector<NonFiniteCase> NonFiniteCases()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        return {
            {"finite control", 2.5, 1, 0, true},
            {"NaN in the first point", nan, 0, 0, false},
            {"NaN in a middle point", nan, 1, 1, false},
            {"NaN in the last point", nan, 2, 2, false},
            {"NaN with a payload, nested", PayloadNaN(), 1, 0, true},
            {"-NaN in the last point", -nan, 2, 0, false},
            {"+inf in the first point", inf, 0, 1, false},
            {"+inf in a middle point", inf, 1, 2, false},
            {"+inf nested, last point", inf, 2, 0, true},
            {"-inf in the first point", -inf, 0, 2, false},
            {"-inf in the last point", -inf, 2, 1, false},
            {"-inf nested, first point", -inf, 0, 1, true},
        };
    }

    // Element elementId's shape: a root with two children of three points each, the first with a
    // grandchild of three points; c's value replaces one coordinate.
    inline OwnerPtr<IGraphicsElementShape> NonFiniteShape(const NonFiniteCase& c, int64_t elementId)
    {
        auto polyline = [elementId](double offset)
        {
            std::vector<Vector3d> points;
            for (int i = 0; i < 3; ++i)
                points.emplace_back(static_cast<double>(elementId) + offset + i, offset - i, 0.5 * i);
            return points;
        };
        auto node = [elementId](std::vector<Vector3d> points)
        {
            OwnerPtr<IGraphicsNode> n = Made(IGraphicsNode::Create());
            n->SetElementId(ElementId(elementId));
            n->SetPolylinePoints(std::move(points));
            return n;
        };
        std::vector<Vector3d> first = polyline(0.0);
        std::vector<Vector3d> nested = polyline(10.0);
        std::vector<Vector3d>& target = c.nested ? nested : first;
        Vector3d& point = target[c.point];
        if (c.axis == 0)
            point.SetX(c.value);
        else if (c.axis == 1)
            point.SetY(c.value);
        else
            point.SetZ(c.value);

        OwnerPtr<IGraphicsNode> child = node(std::move(first));
        child->AddChild(node(std::move(nested)));
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(elementId));
        shape->AddChild(std::move(child));
        shape->AddChild(node(polyline(20.0)));
        return shape;
    }
} // namespace varo::test
