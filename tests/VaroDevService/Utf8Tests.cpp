/*
 * These tests check conversion between wide strings and UTF-8 whether wchar_t has 16 or 32 bits.
 * The helpers build inputs from raw numbers, which allows lone surrogates and malformed bytes that
 * a literal could not express. Valid texts go through both directions and must come back
 * unchanged, and the ordering is checked against the encoded bytes. For refused input the tests
 * also check the reported position.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        // Each number becomes one wide unit with no checking, so surrogates and values beyond
        // Unicode can be put in on purpose.
        std::wstring Units(std::initializer_list<uint32_t> units)
        {
            std::wstring s;
            for (uint32_t u : units)
                s.push_back(static_cast<wchar_t>(u));
            return s;
        }

        // A code point as this platform's wide units.
        std::wstring CodePoint(uint32_t cp)
        {
            // For U+1F600 the value less 0x10000 is 0xF600; its upper bits give 0x3D and its lower
            // ten bits 0x200, so the pair is 0xD83D, 0xDE00.
            if (sizeof(wchar_t) == 2 && cp >= 0x10000)
                return Units({0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)});
            return Units({cp});
        }

        // The list holds int because a value such as 0xE6 does not fit a signed char and would be
        // a narrowing error inside braces.
        std::string Bytes(std::initializer_list<int> bytes)
        {
            std::string s;
            for (int b : bytes)
                s.push_back(static_cast<char>(b));
            return s;
        }
    }

    TEST(Utf8Test, EncodesTheSameBytesOnEveryWidth)
    {
        // The text with an embedded zero is given an explicit length of 3 on both sides, as a
        // plain literal would end at the zero.
        const struct
        {
            std::wstring text;
            std::string bytes;
        } cases[] = {
            {L"", ""},
            {L"AppName", "AppName"},
            {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
            {L"族", Bytes({0xE6, 0x97, 0x8F})},
            {L"\u00E9", Bytes({0xC3, 0xA9})},
            {CodePoint(0x1F600), Bytes({0xF0, 0x9F, 0x98, 0x80})},
            {CodePoint(0x10FFFF), Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
            // Lone surrogates keep their three-byte form.
            {Units({0xD800}), Bytes({0xED, 0xA0, 0x80})},
            {Units({0x41, 0xDC00}), Bytes({0x41, 0xED, 0xB0, 0x80})},
        };
        for (const auto& c : cases)
        {
            std::string bytes;
            ASSERT_TRUE(Utf8::FromWide(c.text.data(), c.text.size(), bytes));
            EXPECT_EQ(bytes, c.bytes);
            std::wstring back;
            // The way back must restore lone surrogates too, so the three-byte form is accepted in
            // both directions.
            ASSERT_TRUE(Utf8::ToWide(bytes.data(), bytes.size(), back));
            EXPECT_EQ(back, c.text);
            // Keeps the worst-case factor honest for sizing buffers: with 32-bit units U+1F600 is
            // one unit and four bytes.
            EXPECT_LE(bytes.size(), Utf8::MaxBytesPerUnit() * c.text.size());
        }
    }

    // The same answer on both widths of wchar_t, and the order of the texts' UTF-8 bytes.
    TEST(Utf8Test, CodePointOrderIsTheSameOnEveryWidth)
    {
        // Comparing raw 16-bit units would get some rows wrong. U+20BB7 starts with the unit
        // 0xD842, which is below 0xE000, yet the code point is the larger one, so that row expects
        // false.
        const struct
        {
            std::wstring a;
            std::wstring b;
            bool less;
        } cases[] = {
            {L"", L"", false},
            {L"", L"a", true},
            {L"a", L"ab", true},
            {L"ab", L"a", false},
            {L"族", L"族", false},
            // U+FF01 sorts before U+1F600, whose first UTF-16 unit (0xD83D) is smaller.
            {L"\uFF01", CodePoint(0x1F600), true},
            {CodePoint(0x1F600), L"\uFF01", false},
            {L"x" + CodePoint(0x20BB7), L"x\uE000", false},
            {CodePoint(0x10000), CodePoint(0x10FFFF), true},
            // A lone surrogate sorts as its own value.
            {Units({0xD800}), L"\uE000", true},
            {Units({0xD83D}), CodePoint(0x1F600), true},
            {Units({0x41, 0xDC00}), Units({0x41, 0xD7FF}), false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(Utf8::Narrow(c.a) + " < " + Utf8::Narrow(c.b));
            EXPECT_EQ(Utf8::CodePointLess(c.a, c.b), c.less);
            std::string a;
            std::string b;
            ASSERT_TRUE(Utf8::FromWide(c.a.data(), c.a.size(), a));
            ASSERT_TRUE(Utf8::FromWide(c.b.data(), c.b.size(), b));
            // std::string compares its bytes as unsigned values, and UTF-8 keeps code point order,
            // so both comparisons must agree.
            EXPECT_EQ(a < b, c.less);
        }
    }

    TEST(Utf8Test, RefusesUnitsBeyondUnicodeOnWideWchar)
    {
        // A 16-bit unit cannot hold 0x110000; the cast in Units would cut it to 0.
        if (sizeof(wchar_t) == 2)
            GTEST_SKIP() << "every 16-bit unit can be encoded";
        const std::wstring text = Units({0x41, 0x110000});
        std::string bytes;
        // 99 lies outside the text, so a call that never sets the position is noticed. The valid
        // 0x41 stands at 0 and the bad unit at 1.
        size_t bad = 99;
        EXPECT_FALSE(Utf8::FromWide(text.data(), text.size(), bytes, &bad));
        EXPECT_EQ(bad, 1u);
    }

    TEST(Utf8Test, RefusesMalformedBytesAndSaysWhere)
    {
        const struct
        {
            std::string bytes;
            // The offset marks where the bad sequence starts, not the byte that breaks it: for E6
            // 41 8F it is 0, though 41 is the wrong byte.
            size_t offset;
        } cases[] = {
            {Bytes({0x41, 0xE6, 0x97}), 1},             // truncated
            {Bytes({0x80}), 0},                          // stray continuation byte
            {Bytes({0xC0, 0x80}), 0},                    // overlong NUL
            {Bytes({0xE0, 0x80, 0x80}), 0},              // overlong three-byte form
            {Bytes({0xF4, 0x90, 0x80, 0x80}), 0},        // above U+10FFFF
            {Bytes({0x41, 0x42, 0xFF}), 2},              // never valid
            {Bytes({0xE6, 0x41, 0x8F}), 0},              // bad continuation
        };
        for (const auto& c : cases)
        {
            std::wstring out;
            size_t offset = 99;
            EXPECT_FALSE(Utf8::ToWide(c.bytes.data(), c.bytes.size(), out, &offset));
            EXPECT_EQ(offset, c.offset);
        }
    }

    TEST(Utf8Test, LossyHelpersReplaceWhatCannotBeConverted)
    {
        EXPECT_EQ(Utf8::Narrow(L"族"), Bytes({0xE6, 0x97, 0x8F}));
        // Only the bad byte is replaced, by a single U+FFFD; its neighbours survive.
        EXPECT_EQ(Utf8::Widen(Bytes({0x41, 0xFF, 0x42})), Units({0x41, 0xFFFD, 0x42}));
    }
}
