// Pictures of drawn model views: one group per shape, the family's element on top, pens from the
// node's style (or its parent's), closed outlines filled, and names from the other process kept
// from breaking the XML.

#include "SvgWriter.h"

#include "IGraphicsElementShape.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace ztdemo;
    using namespace varo;

    OwnerPtr<IGraphicsElementShape> Shape(int64_t styleId, std::vector<Vector3d> points, int64_t childStyle = -1)
    {
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        shape->SetGraphicsStyleId(ElementId(styleId));
        OwnerPtr<IGraphicsNode> node = IGraphicsNode::Create();
        node->SetGraphicsStyleId(ElementId(childStyle));
        node->SetPolylinePoints(std::move(points));
        shape->AddChild(std::move(node));
        return shape;
    }

    TEST(SvgWriter, ShapesBecomeGroupsWithTheirStylesPensAndTheFamilyOnTop)
    {
        Drawing drawing;
        drawing.shapes.push_back({ElementId(7), true, Shape(2, {Vector3d(0, 0, 0), Vector3d(10, 0, 0)})});
        const std::vector<Vector3d> square = {Vector3d(0, 0, 0), Vector3d(100, 0, 0), Vector3d(100, 50, 0),
                                              Vector3d(0, 50, 0), Vector3d(0, 0, 0)};
        drawing.shapes.push_back({ElementId(5), false, Shape(1, square)});
        drawing.shapes.push_back({ElementId(6), false, Shape(1, square, 3)});

        SvgView view;
        view.title = L"标高 1 <a href=\"x\">&\x01";
        const std::string svg = WriteSvg(view, drawing, [](const ElementId& style) {
            Pen pen;
            pen.line = Color(static_cast<uint8_t>(style.AsInt64()), 0, 0);
            pen.width = 1.5;
            pen.fill = Color(0, 0xAA, 0);
            pen.fillOpacity = style.AsInt64() == 1 ? 1.0 : 0.0;
            return pen;
        });

        const SvgCounts counts = CountSvgShapes(svg);
        EXPECT_EQ(counts.shapes, 3u);
        EXPECT_EQ(counts.familyShapes, 1u);
        // Project shapes in the drawing's order, the family's element last.
        const size_t first = svg.find("data-element=\"5\"");
        const size_t second = svg.find("data-element=\"6\"");
        const size_t family = svg.find("<g class=\"shape family\" data-element=\"7\"");
        ASSERT_NE(family, std::string::npos);
        EXPECT_LT(first, second);
        EXPECT_LT(second, family);
        // A node without style takes its parent's pen; a closed outline of a filling pen is filled
        // (and drawn closed), an open line never is.
        const std::string inherited = svg.substr(first, second - first);
        EXPECT_NE(inherited.find("Z\" stroke=\"#010000\" stroke-width=\"1.5\" fill=\"#00aa00\""), std::string::npos)
            << inherited;
        const std::string own = svg.substr(second, family - second);
        EXPECT_NE(own.find("stroke=\"#030000\" stroke-width=\"1.5\" fill=\"none\""), std::string::npos) << own;
        EXPECT_NE(svg.find("stroke=\"#020000\" stroke-width=\"1.5\" fill=\"none\""), std::string::npos);
        // The title is text, whatever the name holds.
        EXPECT_NE(svg.find(">标高 1 &lt;a href=&quot;x&quot;&gt;&amp;?</text>"), std::string::npos) << svg;
        EXPECT_EQ(svg.find("<a href"), std::string::npos);
    }

    TEST(SvgWriter, DrawingsCompareShapeForShape)
    {
        auto make = [](double x) {
            Drawing drawing;
            drawing.shapes.push_back({ElementId(1), false, Shape(1, {Vector3d(0, 0, 0), Vector3d(x, 0, 0)})});
            drawing.shapes.push_back({ElementId(2), true, Shape(2, {Vector3d(0, 0, 0), Vector3d(0, 1, 0)})});
            return drawing;
        };
        EXPECT_TRUE(make(5).IsEqual(make(5)));
        EXPECT_FALSE(make(5).IsEqual(make(6)));
        Drawing shorter = make(5);
        shorter.shapes.pop_back();
        EXPECT_FALSE(make(5).IsEqual(shorter));
        Drawing other = make(5);
        other.shapes[0].elementId = ElementId(9);
        EXPECT_FALSE(make(5).IsEqual(other));
    }
}
