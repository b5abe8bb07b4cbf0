/*
 * Turns wide text or raw bytes into a quoted form for reports, escaping what would disturb a line
 * and cutting input that is too long. Both kinds of input are limited to maxChars and escaped
 * piece by piece, then CloseCut adds the closing quote and, after a cut, the full length. The
 * limit counts input units, so escapes can make the output longer than maxChars.
 */
#include "ReportText.h"

#include <cstdint>

namespace varo
{
    namespace
    {
        const wchar_t kHex[] = L"0123456789ABCDEF";

        void PutCodePoint(std::wstring& out, uint32_t cp)
        {
            out += L"\\u{";
            bool started = false;
            for (int shift = 20; shift >= 0; shift -= 4)
            {
                const uint32_t digit = (cp >> shift) & 0xF;
                if (digit || started || shift < 16)
                {
                    out.push_back(kHex[digit]);
                    started = true;
                }
            }
            out.push_back(L'}');
        }

        bool IsSurrogate(uint32_t cp)
        {
            return cp >= 0xD800 && cp <= 0xDFFF;
        }

        // Characters that change what a log line or a terminal shows.
        bool NeedsEscape(uint32_t cp)
        {
            return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
                   (cp >= 0x200E && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
                   cp == 0xFEFF || cp > 0x10FFFF;
        }

        void CloseCut(std::wstring& out, size_t total, size_t kept)
        {
            out.push_back(L'"');
            // The note stands outside the quotes, apart from the quoted text: abcdef cut to 3
            // gives "abc"...(cut, 6 characters).
            if (kept < total)
                out += L"...(cut, " + std::to_wstring(total) + L" characters)";
        }
    } // namespace

    std::wstring ReportText::Quote(const std::wstring& text, size_t maxChars)
    {
        return Quote(text.data(), text.size(), maxChars);
    }

    std::wstring ReportText::Quote(const wchar_t* text, size_t count, size_t maxChars)
    {
        std::wstring out;
        // A null pointer is quoted as empty text, whatever count says.
        if (!text)
            count = 0;
        const size_t kept = count < maxChars ? count : maxChars;
        out.reserve(kept + 2);
        out.push_back(L'"');
        size_t i = 0;
        for (; i < kept; ++i)
        {
            uint32_t cp = static_cast<uint32_t>(text[i]);
            if (sizeof(wchar_t) == 2)
            {
                cp &= 0xFFFF;
                // A pair stays as it is (both halves, or neither when the cut falls between them).
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count)
                {
                    const uint32_t low = static_cast<uint32_t>(text[i + 1]) & 0xFFFF;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        // For a, b and a pair with maxChars 3, the loop stops at i = 2: neither
                        // half is written, and the cut note gives 4 as the total.
                        if (i + 1 >= kept)
                            break;
                        out.push_back(text[i]);
                        out.push_back(text[++i]);
                        continue;
                    }
                }
            }
            // The backslash itself is doubled so that an escape in the output can be told from the
            // same characters in the input.
            switch (cp)
            {
            case L'\\':
                out += L"\\\\";
                break;
            case L'"':
                out += L"\\\"";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\t':
                out += L"\\t";
                break;
            default:
                // A surrogate that gets here was not joined into a pair, so it is shown by its
                // number instead of being copied.
                if (NeedsEscape(cp) || IsSurrogate(cp))
                    PutCodePoint(out, cp);
                else
                    out.push_back(text[i]);
            }
        }
        // The count passed is i, not kept, because the loop may have stopped one unit early at a
        // pair.
        CloseCut(out, count, i);
        return out;
    }

    std::wstring ReportText::QuoteBytes(const char* bytes, size_t count, size_t maxChars)
    {
        std::wstring out;
        if (!bytes)
            count = 0;
        const size_t kept = count < maxChars ? count : maxChars;
        out.reserve(kept + 2);
        out.push_back(L'"');
        for (size_t i = 0; i < kept; ++i)
        {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == '\\' || b == '"')
            {
                out.push_back(L'\\');
                out.push_back(static_cast<wchar_t>(b));
            }
            else if (b >= 0x20 && b < 0x7F)
                out.push_back(static_cast<wchar_t>(b));
            else
            {
                // Bytes outside printable ASCII are shown by value and no encoding is assumed: C3
                // A9 reads \xC3\xA9, and a newline reads \x0A.
                out += L"\\x";
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 0xF]);
            }
        }
        CloseCut(out, count, kept);
        return out;
    }
} // namespace varo
