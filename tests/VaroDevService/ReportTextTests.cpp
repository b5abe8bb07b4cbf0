// Texts from outside quoted into reports: one line, no control characters, bounded length.

#include "ReportText.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace varo::test
{
    namespace
    {
        TEST(ReportTextTest, QuotesAndEscapes)
        {
            struct Case
            {
                // Labels the case in failure output, where the text itself may hold unprintable
                // characters.
                const char* name;
                std::wstring text;
                std::wstring quoted;
            };
            const Case cases[] = {
                {"plain", L"RpcServerInfo", L"\"RpcServerInfo\""},
                {"empty", L"", L"\"\""},
                {"quote and backslash", L"a\"b\\c", L"\"a\\\"b\\\\c\""},
                {"forged log line", L"x\n[WARN] y\r\t", L"\"x\\n[WARN] y\\r\\t\""},
                {"terminal escape and DEL", L"\x1B[31mred\x7F", L"\"\\u{001B}[31mred\\u{007F}\""},
                {"C1 control and line separator", L"\x85\x2028", L"\"\\u{0085}\\u{2028}\""},
                {"bidirectional override",
                 L"a\x202E"
                 L"b",
                 L"\"a\\u{202E}b\""},
                {"Chinese stays", L"项目材质", L"\"项目材质\""},
                {"lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), L"\"\\u{D800}\""},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // The quoted text is narrowed to UTF-8 so that a failure prints it readably.
                EXPECT_EQ(ReportText::Quote(c.text), c.quoted) << Utf8::Narrow(ReportText::Quote(c.text));
            }
        }

        TEST(ReportTextTest, LongTextsAreCutAndMarked)
        {
            // 4u << 20 is 4194304, the number expected in the marker: it gives the full length,
            // not the part kept or removed.
            const std::wstring name(4u << 20, L'n');
            const std::wstring quoted = ReportText::Quote(name);
            EXPECT_EQ(quoted,
                      L"\"" + std::wstring(ReportText::kMaxQuotedChars, L'n') + L"\"...(cut, 4194304 characters)");
            // Escapes count as the one character they stand for; the result stays bounded.
            const std::wstring controls(1000, L'\x1B');
            EXPECT_LE(ReportText::Quote(controls).size(), 10 * ReportText::kMaxQuotedChars + 40);
            EXPECT_EQ(ReportText::Quote(L"abcdef", 3), L"\"abc\"...(cut, 6 characters)");
            // A text exactly as long as the limit is not cut; only a longer one gets the marker.
            EXPECT_EQ(ReportText::Quote(L"abc", 3), L"\"abc\"");
        }

        TEST(ReportTextTest, BytesOutsidePrintableAsciiAreEscaped)
        {
            // The array has no terminating zero, so sizeof gives exactly 6 bytes.
            const char bytes[] = {'V', 'R', '\n', '\x1B', '\xE9', '"'};
            // Bytes are not decoded as text: 0xE9 stands alone as \xE9, and the newline becomes
            // \x0A here, not \n.
            EXPECT_EQ(ReportText::QuoteBytes(bytes, sizeof bytes), L"\"VR\\x0A\\x1B\\xE9\\\"\"");
            EXPECT_EQ(ReportText::QuoteBytes(bytes, sizeof bytes, 2), L"\"VR\"...(cut, 6 characters)");
        }
    } // namespace
} // namespace varo::test
