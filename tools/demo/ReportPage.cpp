/*
 * Builds the report as one string, appending from the page head down to the journal in the order a
 * reader sees the sections. BuildReportPage walks each list of the input once; StageChart turns
 * the stage list into an inline drawing that goes in below the table of the same stages. Text
 * taken from the input passes through MarkupText before it joins the markup, while numbers are
 * formatted locally. Nothing is written to disk here, so the caller decides where the page goes.
 */
#include "ReportPage.h"
#include "SvgWriter.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdio>

namespace ztdemo
{
    namespace
    {
        // One decimal is enough for drawing coordinates: 560 * 50 / 200 comes out as "140.0".
        // snprintf is told the buffer size, so an extremely large value is cut short instead of
        // running past the 32 characters.
        std::string Number(double value)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", value);
            return text;
        }

        // The stage times as horizontal bars, the longest stage the full width.
        std::string StageChart(const std::vector<StageFigure>& stages)
        {
            // Horizontal layout: names end 8 short of 170, bars start at 170 and are at most 560
            // wide, and 110 more is kept for the time written after the bar, 840 in total.
            constexpr double kLabel = 170.0;
            constexpr double kBars = 560.0;
            constexpr double kRow = 26.0;
            double longest = 0.0;
            for (const StageFigure& stage : stages)
                longest = std::max(longest, stage.ms);
            // 5 above the first row and 5 below the last; three stages give 26 * 3 + 10 = 88. An
            // empty list still gives a valid drawing, 10 high and without bars.
            const double height = kRow * static_cast<double>(stages.size()) + 10.0;
            std::string out = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                              Number(kLabel + kBars + 110.0) + "\" height=\"" + Number(height) +
                              "\" role=\"img\" aria-label=\"stage times\">\n";
            for (size_t i = 0; i < stages.size(); ++i)
            {
                const StageFigure& stage = stages[i];
                const double y = 5.0 + kRow * static_cast<double>(i);
                // Scaled against the longest stage: with 50 ms and 200 ms the bars are 140 and 560
                // wide. A very short stage keeps a width of 1 so that it stays visible, and when
                // all times are zero the division is skipped.
                const double width = longest > 0 ? std::max(1.0, kBars * stage.ms / longest) : 1.0;
                out += "<text x=\"" + Number(kLabel - 8) + "\" y=\"" + Number(y + 16) + "\" text-anchor=\"end\">" +
                       MarkupText(stage.name) + " (" + MarkupText(stage.side) + ")</text>";
                out += "<rect x=\"" + Number(kLabel) + "\" y=\"" + Number(y + 3) + "\" width=\"" + Number(width) +
                       "\" height=\"18\" fill=\"" + (stage.ok ? "#3b7dd8" : "#d0342c") + "\"/>";
                out += "<text x=\"" + Number(kLabel + width + 6) + "\" y=\"" + Number(y + 16) + "\">" +
                       MarkupText(FormatMs(stage.ms)) + "</text>\n";
            }
            return out + "</svg>\n";
        }
    } // namespace

    std::string BuildReportPage(const ReportInput& input)
    {
        std::string out;
        out += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
        out += "<title>ZtInplaceEdit demo: 窗 edited in place</title>\n";
        out += "<style>\n"
               "body{font-family:'WenQuanYi Micro Hei','Noto Sans CJK SC',sans-serif;margin:24px;color:#202020;"
               "background:#ffffff}\n"
               "h1{font-size:24px}h2{font-size:19px;margin-top:28px}\n"
               "table{border-collapse:collapse;font-size:14px}td,th{border:1px solid #c8c8c8;padding:4px 8px;"
               "text-align:left;vertical-align:top}\n"
               "td.n{text-align:right;white-space:nowrap}.failed{color:#d0342c;font-weight:bold}\n"
               ".ok{color:#2b8a3e;font-weight:bold}svg.chart text{font-size:13px}\n"
               ".pictures{display:grid;grid-template-columns:repeat(auto-fill,minmax(560px,1fr));gap:16px}\n"
               "figure{margin:0}figure img{width:100%;border:1px solid #c8c8c8}\n"
               "figcaption{font-size:16px;font-weight:bold;margin:4px 0}\n"
               "</style>\n</head>\n<body>\n";
        out += "<h1>ZtInplaceEdit demo: the family 窗 edited in place</h1>\n";
        // The verdict rests on the problems list alone; the ok flag of a stage only colours its
        // bar and marks its table row.
        if (input.problems.empty())
            out += "<p class=\"ok\">every stage succeeded</p>\n";
        else
        {
            out += "<p class=\"failed\">" + std::to_string(input.problems.size()) + " problem" +
                   (input.problems.size() == 1 ? "" : "s") + ":</p>\n<ul>\n";
            for (const std::string& problem : input.problems)
                out += "<li>" + MarkupText(problem) + "</li>\n";
            out += "</ul>\n";
        }

        out +=
            "<h2>Stages</h2>\n<table>\n<tr><th>stage</th><th>side</th><th>time</th><th>bytes</th><th>what</th></tr>\n";
        // Rows keep the order of the input list. A byte count of zero is shown as a dash, so a
        // stage that moved no data does not read as a measured size.
        for (const StageFigure& stage : input.stages)
            out += "<tr><td>" + MarkupText(stage.name) + "</td><td>" + MarkupText(stage.side) + "</td><td class=\"n\">" +
                   MarkupText(FormatMs(stage.ms)) + "</td><td class=\"n\">" +
                   (stage.bytes ? MarkupText(FormatBytes(stage.bytes)) : "-") + "</td><td>" +
                   (stage.ok ? "" : "<span class=\"failed\">FAILED:</span> ") + MarkupText(stage.note) + "</td></tr>\n";
        out += "</table>\n<h2>Stage times</h2>\n" + StageChart(input.stages);

        out += "<h2>Counts</h2>\n<table>\n";
        for (const auto& count : input.counts)
            out += "<tr><td>" + MarkupText(count.first) + "</td><td class=\"n\">" + MarkupText(count.second) + "</td></tr>\n";
        // The empty file name decides whether a family counts as saved, not the size. The size
        // appears twice, once formatted by FormatBytes and once as the exact number.
        out += "<tr><td>saved family</td><td class=\"n\">" +
               (input.familyFile.empty() ? std::string("not saved")
                                         : MarkupText(input.familyFile) + ", " + MarkupText(FormatBytes(input.familyBytes)) + " (" +
                                               std::to_string(input.familyBytes) + " bytes)") +
               "</td></tr>\n</table>\n";

        out += "<h2>Pictures</h2>\n";
        if (input.pictures.empty())
            out += "<p>no pictures were written</p>\n";
        out += "<div class=\"pictures\">\n";
        for (const ReportPicture& picture : input.pictures)
            out += "<figure><figcaption>" + MarkupText(picture.title) + "</figcaption><img src=\"" + MarkupText(picture.file) +
                   "\" alt=\"" + MarkupText(picture.title) + "\"></figure>\n";
        out += "</div>\n";

        out += "<h2>Journal</h2>\n<p>What the family editor sent back in its journal content.</p>\n<table>\n";
        // The journal is a map, so its rows come out sorted by key, not in the order of arrival.
        // Keys and values are wide text and have to be narrowed before MarkupText can take them
        // into this UTF-8 page.
        for (const auto& entry : input.journal)
            out += "<tr><td>" + MarkupText(varo::Utf8::Narrow(entry.first)) + "</td><td>" +
                   MarkupText(varo::Utf8::Narrow(entry.second)) + "</td></tr>\n";
        out += "</table>\n</body>\n</html>\n";
        return out;
    }
} // namespace ztdemo
