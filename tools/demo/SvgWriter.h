#pragma once
// Pictures of drawn model views. A drawing is the list of element shapes that a model view drew;
// the writer projects every polyline of every shape onto the view's plane (its right and up
// directions) and writes one SVG group per shape, so a picture can be checked by counting its
// groups. Lines take their pen from the graphics style each node names; closed polylines are
// filled with the style's surface colour.

#include "Color.h"
#include "ElementId.h"
#include "IGraphicsElementShape.h"
#include "OwnerPtr.h"
#include "Vector3d.h"

#include <functional>
#include <string>
#include <vector>

namespace ztdemo
{
    struct Pen
    {
        varo::Color line = varo::Color(0, 0, 0);
        double width = 1.0; // pixels
        varo::Color fill = varo::Color(0xFF, 0xFF, 0xFF);
        double fillOpacity = 0.0; // 0 leaves closed polylines unfilled
        std::string label;        // the legend's name for what is drawn with the pen (UTF-8)
    };

    struct DrawnShape
    {
        varo::ElementId elementId;
        bool familyElement = false; // the family's own element, not project geometry
        varo::OwnerPtr<varo::IGraphicsElementShape> shape;
    };

    struct Drawing
    {
        std::vector<DrawnShape> shapes;
        // Whether other holds the same shapes (ids, styles, polylines), in the same order.
        bool IsEqual(const Drawing& other) const;
        // A 64-bit digest of what IsEqual compares (ids, styles, materials, polylines, in order):
        // equal drawings have equal digests, so a drawing can be checked again later without
        // keeping it. 0 and -0 digest alike, as they compare equal.
        uint64_t Digest() const;
        size_t CountFamilyShapes() const;
    };

    struct SvgView
    {
        std::wstring title;    // the view's name
        std::wstring subtitle; // what the picture shows, in counts
        varo::Vector3d right = varo::Vector3d(1, 0, 0);
        varo::Vector3d up = varo::Vector3d(0, 1, 0);
        bool plan = false; // a floor plan: the picture gets a north arrow
    };

    // The pen of a graphics style id; the node's style, or its nearest ancestor's when it names
    // none.
    using PenOf = std::function<Pen(const varo::ElementId& styleId)>;

    // UTF-8 text made safe for the text and the attribute values of an SVG or HTML page (names
    // come from the other process): markup characters escaped, control characters but the newline
    // written as '?'.
    std::string MarkupText(const std::string& text);

    // A 64-bit digest (FNV-1a) of text, to tell later whether the same text was made again.
    uint64_t TextDigest(const std::string& text);

    // The SVG text of drawing. Every shape is one <g class="shape"> element (the family's own
    // element <g class="shape family">, drawn after the project geometry so it stays on top).
    // Closed outlines the view sees edge-on are left out, and outlines of a shape that coincide
    // in the view are drawn once. Under the drawing: a scale bar in metres and a legend with one
    // entry per style drawn (<g class="legend-entry">); on plans a north arrow.
    std::string WriteSvg(const SvgView& view, const Drawing& drawing, const PenOf& penOf);

    // The number of shape groups in an SVG text written by WriteSvg, and how many of them are the
    // family's own element.
    struct SvgCounts
    {
        size_t shapes = 0;
        size_t familyShapes = 0;
    };
    SvgCounts CountSvgShapes(const std::string& svg);
} // namespace ztdemo
