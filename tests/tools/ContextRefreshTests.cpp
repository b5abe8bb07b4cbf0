// The demo's context change as the family side reads it from the other process.

#include "ContextRefresh.h"

#include <gtest/gtest.h>

#include <map>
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
} // namespace
