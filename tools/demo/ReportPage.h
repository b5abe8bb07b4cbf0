#pragma once
// The demo's report page: one self-contained HTML page beside the pictures (index.html) with the
// stage table and a bar chart of the stage times (inline SVG, no script), the counts, every
// picture with its title, the saved family's size, the problems and the journal. The page is
// built from lists, so new stages, counts and pictures appear on it without changes here.

#include "DemoStages.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ztdemo
{
    struct ReportPicture
    {
        std::string title; // the view's name (UTF-8)
        std::string file;  // the picture's file name, in the page's folder
    };

    struct ReportInput
    {
        std::vector<StageFigure> stages;
        std::vector<std::pair<std::string, std::string>> counts; // what is counted, and how many
        std::vector<ReportPicture> pictures;
        std::string familyFile; // the saved family's file name; empty when none was saved
        uint64_t familyBytes = 0;
        std::vector<std::string> problems; // empty when every stage succeeded
        std::map<std::wstring, std::wstring> journal;
    };

    // The page's HTML text. Every text from the input is escaped.
    std::string BuildReportPage(const ReportInput& input);
} // namespace ztdemo
