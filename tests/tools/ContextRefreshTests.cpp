// The demo's context change as the family side reads it from the other process, and the family
// side's refresh taken one view content at a time.

#include "ContextRefresh.h"
#include "FamilyDocument.h"
#include "SampleProject.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{
    using namespace ztdemo;

    TEST(ContextRefresh, OnlyASmallDecimalCountOfViewsIsTaken)
    {
        struct Case
        {
            const wchar_t* text; // null: no entry
            size_t expected;
        };
        const Case cases[] = {
            {L"3", 3},    {L"64", 64}, {L"065", 0}, {L"65", 0}, {L"0", 0},
            {L"", 0},     {L"-1", 0},  {L"3 ", 0},  {L"٣", 0},  {L"99999999999999999999", 0},
            {nullptr, 0},
        };
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        {
            std::map<std::wstring, std::wstring> change{{L"other", L"5"}};
            if (cases[i].text)
                change[kRefreshViewsKey] = cases[i].text;
            EXPECT_EQ(AnnouncedViewCount(change, 64), cases[i].expected) << "case " << i;
        }
    }

    // A family with every view of a small building filed, as the family side has it when the
    // context changes.
    std::unique_ptr<FamilyDocument> FiledFamily(const SampleProject& project)
    {
        std::string error;
        std::unique_ptr<FamilyDocument> family = FamilyDocument::Create(*project.MakeContent(), error);
        if (!family || !family->StartInplaceEdit(*project.MakeContent(), error))
            return nullptr;
        for (size_t v = 0; v < project.GetViews().size(); ++v)
        {
            if (!family->File(*project.MakeViewContent(v), error))
                return nullptr;
        }
        FilingCounts counts;
        return family->FinishFiling({}, {}, counts, error) ? std::move(family) : nullptr;
    }

    TEST(FamilyRefresh, ViewByViewTheFamilyEndsWithTheChangedProjectsElements)
    {
        SampleProject project(400);
        std::unique_ptr<FamilyDocument> family = FiledFamily(project);
        ASSERT_TRUE(family);
        const ContextChanges& changes = project.ApplyContextChanges();
        ASSERT_GE(changes.changedViews.size(), 2u);
        FamilyRefresh refresh(*family);
        for (size_t v : changes.changedViews)
            ASSERT_TRUE(refresh.Add(*project.MakeViewContent(v)));
        std::map<std::wstring, std::wstring> journal;
        const StageFigure stage = refresh.Finish(1.0, 10, journal);
        EXPECT_TRUE(stage.ok) << stage.note;
        // The figures the project side checks: one reference element made, one removed, and the
        // project's elements exactly.
        EXPECT_EQ(CheckRefreshJournal(journal, project), std::vector<std::string>());
        EXPECT_EQ(stage.bytes, 10u);
    }

    TEST(FamilyRefresh, AViewTwiceOrOneTheFamilyDoesNotHaveEndsItWithTheReason)
    {
        struct Case
        {
            const char* name;
            bool twice;       // the first changed view is sent again
            const char* note; // in the stage's note
        };
        for (const Case& c : {Case{"a view twice", true, "came twice"},
                              Case{"an unknown view", false, "the library refused the refresh of 别的视图"}})
        {
            SCOPED_TRACE(c.name);
            SampleProject project(100);
            std::unique_ptr<FamilyDocument> family = FiledFamily(project);
            ASSERT_TRUE(family);
            const ContextChanges& changes = project.ApplyContextChanges();
            ASSERT_FALSE(changes.changedViews.empty());
            FamilyRefresh refresh(*family);
            ASSERT_TRUE(refresh.Add(*project.MakeViewContent(changes.changedViews.front())));
            varo::OwnerPtr<varo::InplaceEditSharedViewContent> next =
                project.MakeViewContent(changes.changedViews.front());
            if (!c.twice)
                next->SetViewName(L"别的视图");
            EXPECT_FALSE(refresh.Add(*next));
            // Nothing is taken after the first refusal.
            EXPECT_FALSE(refresh.Add(*project.MakeViewContent(changes.changedViews.back())));
            std::map<std::wstring, std::wstring> journal;
            const StageFigure stage = refresh.Finish(0.0, 0, journal);
            EXPECT_FALSE(stage.ok);
            EXPECT_NE(stage.note.find(c.note), std::string::npos) << stage.note;
            EXPECT_TRUE(journal.empty());
        }
    }
} // namespace
