// The picture of a drawing whose shapes hold NaN, infinite or huge coordinates: every number it
// writes is a finite number of a sensible length, and the shapes that are sound still draw.

#include "SvgWriter.h"

#include "NonFiniteShapes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace
{
    using namespace ztdemo;
    using namespace varo;
    using namespace varo::test;

    // Every number in the picture's attributes and path data; false at the first that is not a
    // plain, finite decimal of at most 20 characters.
    bool EveryNumberIsSound(const std::string& svg, std::string& bad)
    {
        for (size_t i = 0; i < svg.size();)
        {
            const unsigned char c = static_cast<unsigned char>(svg[i]);
            const bool starts = std::isdigit(c) || ((c == '-' || c == '.') && i + 1 < svg.size() &&
                                                    std::isdigit(static_cast<unsigned char>(svg[i + 1])));
            if (!starts)
            {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < svg.size() && (std::isdigit(static_cast<unsigned char>(svg[end])) || svg[end] == '.'))
                ++end;
            const std::string number = svg.substr(i, end - i);
            if (number.size() > 20)
            {
                bad = number;
                return false;
            }
            i = end;
        }
        return true;
    }

    TEST(SvgWriterNumbers, NonFiniteAndHugeCoordinatesNeverReachThePicture)
    {
        auto cases = NonFiniteCases();
        cases.push_back({"a huge coordinate", 1e300, 1, 0, false});
        cases.push_back({"the largest coordinate", -1.7976931348623157e308, 2, 1, true});
        for (const NonFiniteCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            Drawing drawing;
            drawing.shapes.push_back({ElementId(1), false, NonFiniteShape(NonFiniteCases().front(), 1)});
            drawing.shapes.push_back({ElementId(2), false, NonFiniteShape(c, 2)});
            drawing.shapes.push_back({ElementId(3), true, NonFiniteShape(NonFiniteCases().front(), 3)});
            SvgView view;
            view.title = L"标高 1";
            const std::string svg = WriteSvg(view, drawing, [](const ElementId&) { return Pen(); });

            std::string lower;
            for (char ch : svg)
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(lower.find("nan"), std::string::npos);
            EXPECT_EQ(lower.find("inf"), std::string::npos);
            std::string bad;
            EXPECT_TRUE(EveryNumberIsSound(svg, bad)) << bad;
            EXPECT_EQ(CountSvgShapes(svg).shapes, 3u);
            EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
        }
    }
} // namespace
