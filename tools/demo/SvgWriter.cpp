#include "SvgWriter.h"

#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        constexpr double kWidth = 1600.0;
        constexpr double kMaxHeight = 1100.0;
        constexpr double kMargin = 30.0;
        constexpr double kTitleBand = 64.0;
        constexpr double kMinDrawingHeight = 120.0;

        double Dot(const Vector3d& a, const Vector3d& b)
        {
            return a.GetX() * b.GetX() + a.GetY() * b.GetY() + a.GetZ() * b.GetZ();
        }

        // Text for an SVG text node (view names come from the other process).
        std::string Escape(const std::wstring& text)
        {
            std::string out;
            for (char c : Utf8::Narrow(text))
            {
                switch (c)
                {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                default:
                    // Control characters are not allowed in XML text.
                    out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
                }
            }
            return out;
        }

        std::string Hex(const Color& color)
        {
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", color.GetRed(), color.GetGreen(), color.GetBlue());
            return text;
        }

        struct Bounds
        {
            double u0 = std::numeric_limits<double>::max();
            double v0 = std::numeric_limits<double>::max();
            double u1 = std::numeric_limits<double>::lowest();
            double v1 = std::numeric_limits<double>::lowest();
            bool Empty() const { return u0 > u1; }
        };

        template <class Visit>
        void ForEachPolyline(const IGraphicsNode& node, const ElementId& inherited, const Visit& visit)
        {
            const ElementId style = node.GetGraphicsStyleId().IsValid() ? node.GetGraphicsStyleId() : inherited;
            if (!node.GetPolylinePoints().empty())
                visit(node.GetPolylinePoints(), style);
            for (size_t i = 0; i < node.GetChildCount(); ++i)
                if (const IGraphicsNode* child = node.GetChild(i))
                    ForEachPolyline(*child, style, visit);
        }

        // A number as the picture writes it: never NaN or infinite (written as 0), and never longer
        // than the buffer (a value beyond +-1e15, far off any page, is written at that bound).
        void Append(std::string& out, double value)
        {
            constexpr double kFarthest = 1e15;
            const double written = std::isfinite(value) ? std::max(-kFarthest, std::min(value, kFarthest)) : 0.0;
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", written);
            out += text;
        }
    }

    bool Drawing::IsEqual(const Drawing& other) const
    {
        if (shapes.size() != other.shapes.size())
            return false;
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const DrawnShape& a = shapes[i];
            const DrawnShape& b = other.shapes[i];
            if (a.elementId != b.elementId || a.familyElement != b.familyElement || !a.shape != !b.shape)
                return false;
            if (a.shape && !a.shape->IsEqual(*b.shape))
                return false;
        }
        return true;
    }

    size_t Drawing::CountFamilyShapes() const
    {
        return static_cast<size_t>(
            std::count_if(shapes.begin(), shapes.end(), [](const DrawnShape& s) { return s.familyElement; }));
    }

    std::string WriteSvg(const SvgView& view, const Drawing& drawing, const PenOf& penOf)
    {
        Bounds bounds;
        for (const DrawnShape& drawn : drawing.shapes)
        {
            if (!drawn.shape)
                continue;
            ForEachPolyline(*drawn.shape, ElementId::InvalidID, [&](Vector3dSpan points, const ElementId&) {
                for (const Vector3d& p : points)
                {
                    const double u = Dot(p, view.right);
                    const double v = Dot(p, view.up);
                    bounds.u0 = std::min(bounds.u0, u);
                    bounds.u1 = std::max(bounds.u1, u);
                    bounds.v0 = std::min(bounds.v0, v);
                    bounds.v1 = std::max(bounds.v1, v);
                }
            });
        }
        if (bounds.Empty())
            bounds = Bounds{0, 0, 1, 1};
        const double du = std::max(bounds.u1 - bounds.u0, 1e-9);
        const double dv = std::max(bounds.v1 - bounds.v0, 1e-9);
        const double drawWidth = kWidth - 2 * kMargin;
        double scale = drawWidth / du;
        if (dv * scale > kMaxHeight - kTitleBand - 2 * kMargin)
            scale = (kMaxHeight - kTitleBand - 2 * kMargin) / dv;
        const double drawHeight = std::max(dv * scale, kMinDrawingHeight);
        const double height = kTitleBand + drawHeight + 2 * kMargin;
        const double left = kMargin + (drawWidth - du * scale) / 2;
        const double top = kTitleBand + kMargin + (drawHeight - dv * scale) / 2;

        std::string out;
        out.reserve(256 + drawing.shapes.size() * 200);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        Append(out, kWidth);
        out += "\" height=\"";
        Append(out, height);
        out += "\" viewBox=\"0 0 ";
        Append(out, kWidth);
        out += " ";
        Append(out, height);
        out += "\" font-family=\"'Noto Sans CJK SC','WenQuanYi Micro Hei',sans-serif\">\n";
        out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        out += "<text x=\"30\" y=\"34\" font-size=\"24\" font-weight=\"bold\" fill=\"#202020\">" + Escape(view.title) +
               "</text>\n";
        out += "<text x=\"30\" y=\"56\" font-size=\"15\" fill=\"#505050\">" + Escape(view.subtitle) + "</text>\n";
        out += "<g stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";

        // Project geometry first, in the drawing's order; the family's own element on top of it.
        std::vector<const DrawnShape*> order;
        order.reserve(drawing.shapes.size());
        for (const DrawnShape& drawn : drawing.shapes)
            if (!drawn.familyElement)
                order.push_back(&drawn);
        for (const DrawnShape& drawn : drawing.shapes)
            if (drawn.familyElement)
                order.push_back(&drawn);
        for (const DrawnShape* pDrawn : order)
        {
            const DrawnShape& drawn = *pDrawn;
            out += drawn.familyElement ? "<g class=\"shape family\" data-element=\"" : "<g class=\"shape\" data-element=\"";
            out += std::to_string(drawn.elementId.AsInt64());
            out += "\">";
            if (drawn.shape)
            {
                ForEachPolyline(*drawn.shape, ElementId::InvalidID,
                                [&](Vector3dSpan points, const ElementId& styleId) {
                                    const Pen pen = penOf(styleId);
                                    const bool closed = points.size() > 2 && points.front() == points.back();
                                    out += "<path d=\"";
                                    const size_t count = closed ? points.size() - 1 : points.size();
                                    for (size_t i = 0; i < count; ++i)
                                    {
                                        out += i == 0 ? "M" : "L";
                                        Append(out, left + (Dot(points[i], view.right) - bounds.u0) * scale);
                                        out += ",";
                                        Append(out, top + (bounds.v1 - Dot(points[i], view.up)) * scale);
                                    }
                                    if (closed)
                                        out += "Z";
                                    out += "\" stroke=\"" + Hex(pen.line) + "\" stroke-width=\"";
                                    Append(out, pen.width);
                                    if (closed && pen.fillOpacity > 0)
                                    {
                                        out += "\" fill=\"" + Hex(pen.fill);
                                        if (pen.fillOpacity < 1)
                                        {
                                            out += "\" fill-opacity=\"";
                                            Append(out, pen.fillOpacity);
                                        }
                                    }
                                    else
                                        out += "\" fill=\"none";
                                    out += "\"/>";
                                });
            }
            out += "</g>\n";
        }
        out += "</g>\n</svg>\n";
        return out;
    }

    SvgCounts CountSvgShapes(const std::string& svg)
    {
        SvgCounts counts;
        const std::string shape = "<g class=\"shape";
        const std::string family = "<g class=\"shape family\"";
        for (size_t at = svg.find(shape); at != std::string::npos; at = svg.find(shape, at + shape.size()))
        {
            ++counts.shapes;
            if (svg.compare(at, family.size(), family) == 0)
                ++counts.familyShapes;
        }
        return counts;
    }
}
