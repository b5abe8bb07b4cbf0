// Pictures of drawn model views: one group per shape, the family's element on top, pens from the
// node's style (or its parent's), closed outlines filled, and names from the other process kept
// from breaking the XML.

#include "SvgWriter.h"

#include "IGraphicsElementShape.h"
#include "Made.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace ztdemo;
    using namespace varo;

    OwnerPtr<IGraphicsElementShape> Shape(int64_t styleId, std::vector<Vector3d> points, int64_t childStyle = -1)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetGraphicsStyleId(ElementId(styleId));
        OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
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
        const std::string svg = WriteSvg(view, drawing,
                                         [](const ElementId& style)
                                         {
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
        auto make = [](double x)
        {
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

        // The digest tells apart what IsEqual tells apart, and keeps alike what it keeps alike.
        EXPECT_EQ(make(5).Digest(), make(5).Digest());
        EXPECT_EQ(make(0.0).Digest(), make(-0.0).Digest());
        EXPECT_NE(make(5).Digest(), make(6).Digest());
        EXPECT_NE(make(5).Digest(), shorter.Digest());
        EXPECT_NE(make(5).Digest(), other.Digest());
        Drawing family = make(5);
        family.shapes[0].familyElement = true;
        Drawing restyled = make(5);
        restyled.shapes[1].shape->GetChildFw(0)->SetGraphicsStyleId(ElementId(4));
        Drawing material = make(5);
        material.shapes[1].shape->SetGraphicsMaterialId(ElementId(3));
        for (const Drawing* changed : {&family, &restyled, &material})
        {
            EXPECT_FALSE(make(5).IsEqual(*changed));
            EXPECT_NE(make(5).Digest(), changed->Digest());
        }
        EXPECT_EQ(TextDigest("<svg/>"), TextDigest("<svg/>"));
        EXPECT_NE(TextDigest("<svg/>"), TextDigest("<svg />"));
    }
} // namespace

namespace
{
    using namespace ztdemo;
    using namespace varo;

    size_t CountOf(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    // The paths of the shape groups of a picture.
    size_t ShapePaths(const std::string& svg)
    {
        size_t count = 0;
        const std::string open = "<g class=\"shape";
        for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1))
            count += CountOf(svg.substr(at, svg.find("</g>", at) - at), "<path d=");
        return count;
    }

    OwnerPtr<IGraphicsNode> Node(int64_t styleId, std::vector<Vector3d> points)
    {
        OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
        node->SetGraphicsStyleId(ElementId(styleId));
        node->SetPolylinePoints(std::move(points));
        return node;
    }

    std::vector<Vector3d> FacadeRect(double x0, double z0, double x1, double z1, double y)
    {
        return {Vector3d(x0, y, z0), Vector3d(x1, y, z0), Vector3d(x1, y, z1), Vector3d(x0, y, z1),
                Vector3d(x0, y, z0)};
    }

    std::vector<Vector3d> PlanRect(double x0, double y0, double x1, double y1, double z)
    {
        return {Vector3d(x0, y0, z), Vector3d(x1, y0, z), Vector3d(x1, y1, z), Vector3d(x0, y1, z),
                Vector3d(x0, y0, z)};
    }

    // A window as the family draws it: its frame front and back, and its head in plan (style 3).
    Drawing WindowDrawing()
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->AddChild(Node(1, FacadeRect(0, 0, 1500, 1500, -150)));
        shape->AddChild(Node(1, FacadeRect(0, 0, 1500, 1500, 150)));
        shape->AddChild(Node(2, FacadeRect(60, 60, 1440, 1440, 0)));
        shape->AddChild(Node(3, PlanRect(-60, -210, 1560, -150, 1500)));
        Drawing drawing;
        drawing.shapes.push_back({ElementId(9), true, std::move(shape)});
        return drawing;
    }

    Pen LabelledPen(const ElementId& style)
    {
        Pen pen;
        pen.line = Color(0x10, 0x20, static_cast<uint8_t>(style.AsInt64()));
        pen.width = 2.0;
        pen.fill = Color(0xEE, 0xEE, 0xEE);
        pen.fillOpacity = style.AsInt64() == 1 ? 1.0 : 0.0;
        pen.label = style.AsInt64() == 1 ? "窗 <frame>" : "";
        return pen;
    }

    TEST(SvgWriter, AViewDrawsWhatFacesItAndEachOutlineOnce)
    {
        SvgView elevation;
        elevation.right = Vector3d(1, 0, 0);
        elevation.up = Vector3d(0, 0, 1);
        const std::string front = WriteSvg(elevation, WindowDrawing(), LabelledPen);
        // The frame's front and back coincide; the head, a plan outline, is seen edge-on.
        EXPECT_EQ(ShapePaths(front), 2u) << front;
        EXPECT_EQ(CountOf(front, "stroke=\"#102001\""), 2u); // the frame and its legend swatch
        EXPECT_EQ(front.find("#102003"), std::string::npos);

        SvgView plan;
        plan.plan = true;
        const std::string top = WriteSvg(plan, WindowDrawing(), LabelledPen);
        // From above only the head shows; the facade outlines are edge-on.
        EXPECT_EQ(ShapePaths(top), 1u) << top;
        EXPECT_NE(top.find("stroke=\"#102003\""), std::string::npos);
    }

    TEST(SvgWriter, ThePictureHasALegendOfTheStylesDrawnAScaleBarAndOnPlansANorthArrow)
    {
        SvgView elevation;
        elevation.right = Vector3d(1, 0, 0);
        elevation.up = Vector3d(0, 0, 1);
        const std::string svg = WriteSvg(elevation, WindowDrawing(), LabelledPen);
        // One entry per style drawn: styles 1 and 2; style 3 is not drawn in this view.
        EXPECT_EQ(CountOf(svg, "<g class=\"legend-entry\">"), 2u) << svg;
        EXPECT_NE(svg.find(">窗 &lt;frame&gt;: line #102001, 2.0 px, fill #eeeeee</text>"), std::string::npos) << svg;
        EXPECT_NE(svg.find(">style 2: line #102002, 2.0 px, fill none</text>"), std::string::npos) << svg;
        // 1.5 m of window over 1540 px: a fifth of the width is about 0.3 m, so the bar is 0.2 m.
        EXPECT_NE(svg.find(">0.2 m</text>"), std::string::npos) << svg;
        EXPECT_EQ(svg.find("north-arrow"), std::string::npos);
        EXPECT_EQ(svg.find("font-family=\"'WenQuanYi Micro Hei'"), svg.find("font-family="));

        SvgView plan;
        plan.plan = true;
        const std::string top = WriteSvg(plan, WindowDrawing(), LabelledPen);
        EXPECT_NE(top.find("<g class=\"north-arrow\">"), std::string::npos);
        EXPECT_EQ(CountOf(top, "<g class=\"legend-entry\">"), 1u);
    }
} // namespace
