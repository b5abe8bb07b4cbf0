// The report page is built from its lists: any stage, count and picture given appears on it, and
// texts from the other process cannot break out of the page.

#include "ReportPage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace ztdemo;

    // Matches do not overlap, since each search starts after the last match: "aa" is found twice
    // in "aaaa". what must not be empty, or the search would find the same place without end.
    size_t CountOf(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    ReportInput Input()
    {
        ReportInput input;
        // The refresh stage has the largest time, 8.0, so it must get the full bar, and load back
        // is the one stage that failed. Its note and the second journal value hold markup that
        // must come out as text.
        input.stages = {{"build", "project", 2.0, 0, "404 elements", true},
                        {"refresh", "family", 8.0, 2048, "a stage the page has never seen", true},
                        {"load back", "project", 4.0, 100, "<script>alert(1)</script>", false}};
        input.counts = {{"reference elements", "403"}};
        input.pictures = {{"标高 1", "view-02-project-floor-plan-1.svg"},
                          {"南立面 \"x\"", "view-04-project-elevation.svg"}};
        input.familyFile = "window.zfam";
        input.familyBytes = 608865;
        input.problems = {"the family editor's load back stage failed"};
        input.journal = {{L"count.referenceElements", L"403"}, {L"note", L"<img src=x onerror=alert(1)>"}};
        return input;
    }

    TEST(ReportPage, EveryStageCountAndPictureGivenIsOnThePage)
    {
        const std::string page = BuildReportPage(Input());
        // A row and a bar per stage, whatever its name; the longest stage has the full bar.
        for (const char* stage : {"build", "refresh", "load back"})
        {
            EXPECT_NE(page.find("<tr><td>" + std::string(stage) + "</td>"), std::string::npos) << stage;
            EXPECT_NE(page.find(">" + std::string(stage) + " ("), std::string::npos) << stage;
        }
        // No other rect may be on the page, or the count of one per stage fails.
        EXPECT_EQ(CountOf(page, "<rect "), 3u);
        EXPECT_NE(page.find("width=\"560.0\" height=\"18\" fill=\"#3b7dd8\""), std::string::npos) << page;
        EXPECT_NE(page.find("fill=\"#d0342c\""), std::string::npos); // the failed stage
        EXPECT_NE(page.find("<td>reference elements</td><td class=\"n\">403</td>"), std::string::npos);
        // 608865 / 1024 is 594.59, expected with one decimal as 594.6.
        EXPECT_NE(page.find("window.zfam, 594.6 KiB (608865 bytes)"), std::string::npos);
        EXPECT_NE(page.find("<figcaption>标高 1</figcaption><img src=\"view-02-project-floor-plan-1.svg\""),
                  std::string::npos);
        EXPECT_EQ(CountOf(page, "<figure>"), 2u);
        // The input lists a single problem, so the singular form is expected.
        EXPECT_NE(page.find("1 problem:"), std::string::npos);
    }

    TEST(ReportPage, TextsAreEscaped)
    {
        const std::string page = BuildReportPage(Input());
        // This forbids a script tag of the page's own as well as the one in the note.
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("<img src=x"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        // The quote would end the alt attribute early if it were written as it stands.
        EXPECT_NE(page.find("alt=\"南立面 &quot;x&quot;\""), std::string::npos);
    }
} // namespace
