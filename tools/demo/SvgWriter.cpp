/*
 * Turns a drawing of polyline shapes into an SVG page, and gives digests and counts by which
 * drawings and pages can be compared. WriteSvg walks the shapes twice: the first pass projects
 * their points onto the view's right and up directions to find the bounds and the styles in use,
 * the second writes the paths at the scale those bounds give. Both passes use the same node walk
 * and the same edge-on test, so what is measured is what is drawn. Styles are passed down from
 * parent to child nodes, and a caller's function turns each style id into a pen. The title stands
 * above the drawing, the scale bar and legend below it.
 */
#include "SvgWriter.h"

#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        constexpr double kWidth = 1600.0;
        // Bounds the title band, the drawing and its two margins together, so the drawing itself
        // gets at most 1100 - 64 - 60 = 976 pixels. The scale bar and the legend come below and
        // add to the page's height.
        constexpr double kMaxHeight = 1100.0;
        constexpr double kMargin = 30.0;
        constexpr double kTitleBand = 64.0;
        constexpr double kMinDrawingHeight = 120.0;
        constexpr double kScaleBand = 46.0;
        constexpr double kLegendRow = 24.0;
        constexpr size_t kLegendColumns = 2;
        // Extent, in model units, below which a closed outline is seen edge-on.
        constexpr double kEdgeOn = 1e-6;

        double Dot(const Vector3d& a, const Vector3d& b)
        {
            return a.GetX() * b.GetX() + a.GetY() * b.GetY() + a.GetZ() * b.GetZ();
        }

        std::string Hex(const Color& color)
        {
            // Exactly "#rrggbb" and the terminating null, for components of 0 to 255.
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", color.GetRed(), color.GetGreen(), color.GetBlue());
            return text;
        }

        // A rectangle on the view's plane, u along the view's right and v along its up. It starts
        // inverted, so the first point taken in sets all four sides.
        struct Bounds
        {
            double u0 = std::numeric_limits<double>::max();
            double v0 = std::numeric_limits<double>::max();
            double u1 = std::numeric_limits<double>::lowest();
            double v1 = std::numeric_limits<double>::lowest();
            // Testing u alone is enough because u and v are always widened together.
            bool Empty() const { return u0 > u1; }
        };

        // Visits a node's own polyline before those of its children, depth first, and passes over
        // nodes without points and null children. The visitor gets the style that applies to the
        // polyline, not just the one stored on its node.
        template <class Visit>
        void ForEachPolyline(const IGraphicsNode& node, const ElementId& inherited, const Visit& visit)
        {
            // A node's own valid style wins; otherwise the nearest ancestor's holds. The result is
            // handed on to the children, so a style set on a group reaches every descendant that
            // sets none.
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
            // At this bound the text is at most a sign, 16 digits, a point and one decimal, 19
            // characters, which fits the 32 byte buffer.
            constexpr double kFarthest = 1e15;
            const double written = std::isfinite(value) ? std::max(-kFarthest, std::min(value, kFarthest)) : 0.0;
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", written);
            out += text;
        }

        // stroke, stroke-width and fill of a path or swatch drawn with pen.
        void AppendPen(std::string& out, const Pen& pen, bool closed)
        {
            // Must be called inside an open tag. Each piece leaves its attribute's quote open and
            // the next piece closes it; the last line closes whichever came last.
            out += " stroke=\"" + Hex(pen.line) + "\" stroke-width=\"";
            Append(out, pen.width);
            // An open polyline gets fill none explicitly, since SVG would otherwise fill the area
            // between its ends with black.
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
            out += "\"";
        }

        // A bar of a round length in metres, about a fifth of the picture's width, under the
        // drawing. scale is pixels per model unit (millimetres).
        void AppendScaleBar(std::string& out, double y, double scale)
        {
            // Dividing a fifth of the drawing width by pixels per millimetre gives millimetres,
            // then metres. At 1540 pixels for 12000 mm the scale is 0.128, so 308 pixels stand for
            // 2.4 m.
            const double wantedMetres = (kWidth - 2 * kMargin) / 5 / scale / 1000.0;
            // A drawing too large or too small for any bar of metres gets none.
            if (!std::isfinite(wantedMetres) || wantedMetres <= 0)
                return;
            // The power of ten at or below the wanted length; the loop then keeps the largest of
            // 1, 2, 5 or 10 times it that still fits. For 2.4 m the base is 1 and the bar becomes
            // 2 m, about 257 pixels.
            const double base = std::pow(10.0, std::floor(std::log10(wantedMetres)));
            double metres = base;
            // Step 10 only matters when rounding in the logarithm puts the base one power too low
            // for an exact power of ten.
            for (double step : {2.0, 5.0, 10.0})
                if (base * step <= wantedMetres)
                    metres = base * step;
            const double length = metres * 1000.0 * scale;
            const double x0 = kMargin;
            const double yBar = y + 14;
            out += "<g class=\"scale-bar\" stroke=\"#202020\" stroke-width=\"1.5\" fill=\"none\"><path d=\"M";
            Append(out, x0);
            out += ",";
            Append(out, yBar - 6);
            out += "V";
            Append(out, yBar);
            out += "H";
            Append(out, x0 + length);
            out += "V";
            Append(out, yBar - 6);
            out += "\"/></g>\n<text x=\"";
            Append(out, x0 + length + 8);
            out += "\" y=\"";
            Append(out, yBar + 2);
            char text[32];
            std::snprintf(text, sizeof text, "%g m", metres);
            out += "\" font-size=\"14\" fill=\"#202020\">" + std::string(text) + "</text>\n";
        }

        // One entry per style drawn: a swatch in its pen, its name, line colour and width, fill.
        void AppendLegend(std::string& out, double y, const std::vector<ElementId>& styles, const PenOf& penOf)
        {
            const double columnWidth = (kWidth - 2 * kMargin) / kLegendColumns;
            out += "<g class=\"legend\" font-size=\"14\" fill=\"#202020\">\n";
            for (size_t i = 0; i < styles.size(); ++i)
            {
                const Pen pen = penOf(styles[i]);
                // Entries fill a row from left to right before the next one starts: with two
                // columns the third style, i = 2, stands in column 0 of row 1. WriteSvg reserves
                // the page height by the same division.
                const double x = kMargin + columnWidth * static_cast<double>(i % kLegendColumns);
                const double row = y + kLegendRow * static_cast<double>(i / kLegendColumns);
                out += "<g class=\"legend-entry\"><rect x=\"";
                Append(out, x);
                out += "\" y=\"";
                Append(out, row);
                out += "\" width=\"30\" height=\"16\"";
                AppendPen(out, pen, true);
                out += "/><text x=\"";
                Append(out, x + 40);
                out += "\" y=\"";
                Append(out, row + 13);
                out += "\">";
                // A pen without a label is named by its style id, so shapes that have no style
                // still get a legend entry. The whole text is escaped further down, label
                // included.
                std::string text = pen.label.empty() ? "style " + std::to_string(styles[i].AsInt64()) : pen.label;
                text += ": line " + Hex(pen.line) + ", ";
                Append(text, pen.width);
                text += " px, fill " + (pen.fillOpacity > 0 ? Hex(pen.fill) : std::string("none"));
                out += MarkupText(text) + "</text></g>\n";
            }
            out += "</g>\n";
        }

        // An arrow to the north (the model's +y) in the top right corner, as the view shows it.
        void AppendNorthArrow(std::string& out, const SvgView& view)
        {
            const Vector3d north(0, 1, 0);
            double dx = Dot(north, view.right);
            // Negated because y grows downward on an SVG page while the view's up points upward.
            double dy = -Dot(north, view.up);
            const double length = std::sqrt(dx * dx + dy * dy);
            // North has no direction on the page when the view looks along it. The negated
            // comparison also catches NaN, and the division below needs a nonzero length.
            if (!(length > 1e-9))
                return;
            dx /= length;
            dy /= length;
            const double cx = kWidth - 60;
            const double cy = 40;
            const double r = 18;
            out += "<g class=\"north-arrow\"><path d=\"M";
            Append(out, cx + dx * r);
            out += ",";
            Append(out, cy + dy * r);
            out += "L";
            // The head is built from the unit direction (dx, dy) and its perpendicular (-dy, dx):
            // tip, one rear corner, a notch halfway back, the other rear corner. With north
            // straight up, (0, -1), the points are (1540, 22), (1549, 58), (1540, 49) and (1531,
            // 58).
            Append(out, cx - dx * r - dy * r * 0.5);
            out += ",";
            Append(out, cy - dy * r + dx * r * 0.5);
            out += "L";
            Append(out, cx - dx * r * 0.5);
            out += ",";
            Append(out, cy - dy * r * 0.5);
            out += "L";
            Append(out, cx - dx * r + dy * r * 0.5);
            out += ",";
            Append(out, cy - dy * r - dx * r * 0.5);
            out += "Z\" fill=\"#202020\"/><text x=\"";
            Append(out, cx + dx * (r + 12));
            out += "\" y=\"";
            Append(out, cy + dy * (r + 12) + 5);
            out += "\" font-size=\"15\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"#202020\">N</text></g>\n";
        }
    } // namespace

    // Order counts: the same shapes in another sequence make a different drawing.
    bool Drawing::IsEqual(const Drawing& other) const
    {
        if (shapes.size() != other.shapes.size())
            return false;
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const DrawnShape& a = shapes[i];
            const DrawnShape& b = other.shapes[i];
            // The negations compare only whether a shape is present. Two entries that both lack
            // one are equal; one with and one without are not, which makes the dereference below
            // valid for both sides.
            if (a.elementId != b.elementId || a.familyElement != b.familyElement || !a.shape != !b.shape)
                return false;
            if (a.shape && !a.shape->IsEqual(*b.shape))
                return false;
        }
        return true;
    }

    namespace
    {
        // Start value of the 64-bit FNV-1a hash, shared by the drawing and text digests. Changing
        // it or the multiplier changes every digest.
        constexpr uint64_t kDigestBasis = 14695981039346656037ull;

        // Feeds the value as eight bytes, lowest first. Taking them by shifting rather than from
        // memory gives the same digest whatever the machine's byte order.
        void Mix(uint64_t& digest, uint64_t value)
        {
            for (int i = 0; i < 8; ++i)
            {
                digest ^= (value >> (8 * i)) & 0xFF;
                digest *= 1099511628211ull;
            }
        }

        // Mixes the exact bits of the double, so even a difference in the last place goes into the
        // digest; no tolerance is applied.
        void MixCoordinate(uint64_t& digest, double value)
        {
            if (value == 0.0)
                value = 0.0; // -0 compares equal to 0
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            Mix(digest, bits);
        }

        // Covers ids, points and children recursively, in stored order. Style ids go in as stored
        // on the node, not as inherited.
        void MixNode(uint64_t& digest, const IGraphicsNode& node)
        {
            Mix(digest, static_cast<uint64_t>(node.GetElementId().AsInt64()));
            Mix(digest, static_cast<uint64_t>(node.GetGraphicsStyleId().AsInt64()));
            Mix(digest, static_cast<uint64_t>(node.GetGraphicsMaterialId().AsInt64()));
            const Vector3dSpan points = node.GetPolylinePoints();
            // The count goes in before the points, so that the end of one list and the start of
            // the next cannot be confused; the child count below does the same.
            Mix(digest, points.size());
            for (size_t i = 0; i < points.size(); ++i)
            {
                MixCoordinate(digest, points[i].GetX());
                MixCoordinate(digest, points[i].GetY());
                MixCoordinate(digest, points[i].GetZ());
            }
            Mix(digest, node.GetChildCount());
            for (size_t i = 0; i < node.GetChildCount(); ++i)
            {
                const IGraphicsNode* child = node.GetChild(i);
                // A null child leaves its own mark, which keeps a gap in the child list distinct
                // from a child at that position.
                Mix(digest, child != nullptr);
                if (child)
                    MixNode(digest, *child);
            }
        }
    } // namespace

    // Takes in the same per-entry facts that IsEqual compares: element id, family flag, whether a
    // shape is present, and its content. Entries are mixed in order, so reordering them changes
    // the digest.
    uint64_t Drawing::Digest() const
    {
        uint64_t digest = kDigestBasis;
        Mix(digest, shapes.size());
        for (const DrawnShape& drawn : shapes)
        {
            Mix(digest, static_cast<uint64_t>(drawn.elementId.AsInt64()));
            Mix(digest, drawn.familyElement);
            Mix(digest, drawn.shape ? 1 : 0);
            if (drawn.shape)
                MixNode(digest, *drawn.shape);
        }
        return digest;
    }

    uint64_t TextDigest(const std::string& text)
    {
        uint64_t digest = kDigestBasis;
        for (char c : text)
        {
            // The cast keeps bytes above 127, as in UTF-8 Chinese text, from being sign-extended
            // and flipping the upper bits of the digest.
            digest ^= static_cast<unsigned char>(c);
            digest *= 1099511628211ull;
        }
        return digest;
    }

    // Entries without a shape count too, as they do in CountSvgShapes, because WriteSvg writes a
    // group for each entry.
    size_t Drawing::CountFamilyShapes() const
    {
        return static_cast<size_t>(
            std::count_if(shapes.begin(), shapes.end(), [](const DrawnShape& s) { return s.familyElement; }));
    }

    // Makes text fit for element content and for quoted attributes. It works byte by byte: bytes
    // above 127 pass unchanged, so UTF-8 sequences stay whole. A newline is kept, while a tab or
    // carriage return becomes a question mark. Text already escaped would be escaped again.
    std::string MarkupText(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        for (char c : text)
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
            case '\'':
                out += "&#39;";
                break;
            default:
                // Control characters are not allowed in XML text.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\n' ? '?' : c;
            }
        }
        return out;
    }

    std::string WriteSvg(const SvgView& view, const Drawing& drawing, const PenOf& penOf)
    {
        // What the view shows of a polyline: its points on the view's plane. A closed outline
        // seen edge-on (no extent across the view in one of its directions, such as a plan's
        // outline in an elevation) belongs to other views and is left out.
        const auto shows = [&view](Vector3dSpan points)
        {
            // Open polylines are shown even when edge-on, because a single line has no area to
            // lose. The size test comes first, so front and back are not read on an empty span.
            if (points.size() < 3 || !(points.front() == points.back()))
                return true;
            Bounds b;
            for (const Vector3d& p : points)
            {
                const double u = Dot(p, view.right);
                const double v = Dot(p, view.up);
                b.u0 = std::min(b.u0, u);
                b.u1 = std::max(b.u1, u);
                b.v0 = std::min(b.v0, v);
                b.v1 = std::max(b.v1, v);
            }
            return b.u1 - b.u0 > kEdgeOn && b.v1 - b.v0 > kEdgeOn;
        };

        // The bounds of what is drawn, and the styles drawn, in the order they first appear.
        Bounds bounds;
        std::vector<ElementId> stylesDrawn;
        // The set only answers whether a style was seen; the vector keeps the order of first
        // appearance, which the legend follows.
        std::set<int64_t> styleSet;
        for (const DrawnShape& drawn : drawing.shapes)
        {
            if (!drawn.shape)
                continue;
            ForEachPolyline(*drawn.shape, ElementId::InvalidID,
                            [&](Vector3dSpan points, const ElementId& style)
                            {
                                if (!shows(points))
                                    return;
                                if (styleSet.insert(style.AsInt64()).second)
                                    stylesDrawn.push_back(style);
                                for (const Vector3d& p : points)
                                {
                                    const double u = Dot(p, view.right);
                                    const double v = Dot(p, view.up);
                                    // A point without a place is no bound of the picture.
                                    if (!std::isfinite(u) || !std::isfinite(v))
                                        continue;
                                    bounds.u0 = std::min(bounds.u0, u);
                                    bounds.u1 = std::max(bounds.u1, u);
                                    bounds.v0 = std::min(bounds.v0, v);
                                    bounds.v1 = std::max(bounds.v1, v);
                                }
                            });
        }
        // Nothing visible, or no finite point, leaves the bounds inverted. A unit square stands in
        // so that the scale below can be computed and an empty page still gets its title and
        // footer.
        if (bounds.Empty())
            bounds = Bounds{0, 0, 1, 1};
        // A drawing that is a single point or a straight line along one axis has zero extent in a
        // direction; the floor keeps the divisions below finite.
        const double du = std::max(bounds.u1 - bounds.u0, 1e-9);
        const double dv = std::max(bounds.v1 - bounds.v0, 1e-9);
        const double drawWidth = kWidth - 2 * kMargin;
        // One scale serves both directions, so proportions hold. Width decides first: 12000 by
        // 6000 mm gives 0.128 pixels per mm and 770 pixels of height. At 12000 by 12000 mm the
        // height would be 1540, so it is cut to 976 and the scale to 0.081.
        double scale = drawWidth / du;
        if (dv * scale > kMaxHeight - kTitleBand - 2 * kMargin)
            scale = (kMaxHeight - kTitleBand - 2 * kMargin) / dv;
        // A very flat drawing still gets 120 pixels of height, and the top offset below centres it
        // there: one 20 pixels high starts 50 pixels further down.
        const double drawHeight = std::max(dv * scale, kMinDrawingHeight);
        const double footerTop = kTitleBand + drawHeight + 2 * kMargin;
        // Rounded up: three styles need (3 + 2 - 1) / 2 = 2 rows.
        const size_t legendRows = (stylesDrawn.size() + kLegendColumns - 1) / kLegendColumns;
        const double height = footerTop + kScaleBand + static_cast<double>(legendRows) * kLegendRow + kMargin;
        const double left = kMargin + (drawWidth - du * scale) / 2;
        const double top = kTitleBand + kMargin + (drawHeight - dv * scale) / 2;

        std::string out;
        // A rough estimate to save regrowth, not a limit.
        out.reserve(4096 + drawing.shapes.size() * 200);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
        Append(out, kWidth);
        out += "\" height=\"";
        Append(out, height);
        out += "\" viewBox=\"0 0 ";
        Append(out, kWidth);
        out += " ";
        Append(out, height);
        // The first font is Debian's fonts-wqy-microhei, which the set-up installs for the Chinese
        // view names.
        out += "\" font-family=\"'WenQuanYi Micro Hei','Noto Sans CJK SC',sans-serif\">\n";
        out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        out += "<text x=\"30\" y=\"34\" font-size=\"24\" font-weight=\"bold\" fill=\"#202020\">" + MarkupText(Utf8::Narrow(view.title)) +
               "</text>\n";
        out += "<text x=\"30\" y=\"56\" font-size=\"15\" fill=\"#505050\">" + MarkupText(Utf8::Narrow(view.subtitle)) + "</text>\n";
        if (view.plan)
            AppendNorthArrow(out, view);
        out += "<g stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";

        // Project geometry first, in the drawing's order; the family's own element on top of it.
        std::vector<const DrawnShape*> order;
        // SVG paints in document order, so whatever is written last lies on top. Two passes keep
        // the order within each group.
        order.reserve(drawing.shapes.size());
        for (const DrawnShape& drawn : drawing.shapes)
            if (!drawn.familyElement)
                order.push_back(&drawn);
        for (const DrawnShape& drawn : drawing.shapes)
            if (drawn.familyElement)
                order.push_back(&drawn);
        std::string path;
        // Holds the path text already written for the current element. The text carries rounded
        // coordinates and the pen, so outlines equal to a tenth of a pixel merge, while the same
        // outline in another pen is still drawn.
        std::set<std::string> shapePaths;
        for (const DrawnShape* pDrawn : order)
        {
            const DrawnShape& drawn = *pDrawn;
            // The group is written even for an entry without a shape, which then stays empty.
            // CountSvgShapes searches for these exact openings, so a change to the class names or
            // to their order must be made there too.
            out += drawn.familyElement ? "<g class=\"shape family\" data-element=\""
                                       : "<g class=\"shape\" data-element=\"";
            out += std::to_string(drawn.elementId.AsInt64());
            out += "\">";
            // Cleared per entry, so an element lying exactly over another still gets its own
            // paths.
            shapePaths.clear();
            if (drawn.shape)
            {
                ForEachPolyline(*drawn.shape, ElementId::InvalidID,
                                [&](Vector3dSpan points, const ElementId& styleId)
                                {
                                    if (!shows(points))
                                        return;
                                    const Pen pen = penOf(styleId);
                                    const bool closed = points.size() > 2 && points.front() == points.back();
                                    path = "<path d=\"";
                                    // The repeated last point is dropped because Z draws the
                                    // closing edge, which also gives the start corner a proper
                                    // join instead of two line ends.
                                    const size_t count = closed ? points.size() - 1 : points.size();
                                    for (size_t i = 0; i < count; ++i)
                                    {
                                        path += i == 0 ? "M" : "L";
                                        Append(path, left + (Dot(points[i], view.right) - bounds.u0) * scale);
                                        path += ",";
                                        // Measured down from the highest v, which turns the view's
                                        // upward axis into the page's downward one: a point at v1
                                        // lands at top.
                                        Append(path, top + (bounds.v1 - Dot(points[i], view.up)) * scale);
                                    }
                                    if (closed)
                                        path += "Z";
                                    path += "\"";
                                    AppendPen(path, pen, closed);
                                    path += "/>";
                                    // Outlines that coincide in the view (a frame's front and back seen from the
                                    // front) are drawn once.
                                    if (shapePaths.insert(path).second)
                                        out += path;
                                });
            }
            out += "</g>\n";
        }
        out += "</g>\n";
        AppendScaleBar(out, footerTop, scale);
        AppendLegend(out, footerTop + kScaleBand, stylesDrawn, penOf);
        out += "</svg>\n";
        return out;
    }

    // Counts group openings in a page made by WriteSvg. Titles and labels cannot add to the count,
    // because MarkupText escapes their angle brackets.
    SvgCounts CountSvgShapes(const std::string& svg)
    {
        SvgCounts counts;
        const std::string shape = "<g class=\"shape";
        const std::string family = "<g class=\"shape family\"";
        for (size_t at = svg.find(shape); at != std::string::npos; at = svg.find(shape, at + shape.size()))
        {
            ++counts.shapes;
            // The plain opening is a prefix of the family one, so each family group is found by
            // the search above and counted in both totals.
            if (svg.compare(at, family.size(), family) == 0)
                ++counts.familyShapes;
        }
        return counts;
    }
} // namespace ztdemo
