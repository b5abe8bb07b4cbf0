/*
 * Converts between wide strings and UTF-8 one code point at a time: NextCodePoint decodes wide
 * units and Put encodes them, while ToWide decodes bytes itself and leaves surrogate pairs to
 * PutWide. FromWide and ToWide append to out and stop at the first bad input; Narrow and Widen
 * take the same steps but put U+FFFD in its place and go on. Where wchar_t has 16 bits,
 * CodePointLess compares through NextCodePoint too, so sorting and encoding see the same
 * characters.
 */
#include "Utf8.h"

#include <cstdint>

namespace varo
{
    namespace
    {
        void Put(std::string& out, uint32_t cp)
        {
            if (cp < 0x80)
                out.push_back(static_cast<char>(cp));
            else if (cp < 0x800)
            {
                out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
            else if (cp < 0x10000)
            {
                // The lead byte carries the top four bits and the next two carry six each: 0x20AC
                // becomes E2 82 AC. Lone surrogates fall in this range and are encoded like any
                // other value.
                out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
            else
            {
                out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
        }

        void PutWide(std::wstring& out, uint32_t cp)
        {
            if (sizeof(wchar_t) == 2 && cp >= 0x10000)
            {
                // 0x1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
                cp -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            }
            else
                out.push_back(static_cast<wchar_t>(cp));
        }

        // One code point from text at i (advancing i); false for a unit that cannot be encoded.
        bool NextCodePoint(const wchar_t* text, size_t count, size_t& i, uint32_t& cp)
        {
            cp = static_cast<uint32_t>(text[i]);
            if (sizeof(wchar_t) == 2)
            {
                cp &= 0xFFFF;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count)
                {
                    const uint32_t low = static_cast<uint32_t>(text[i + 1]) & 0xFFFF;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
                        // passes over the low half.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
            }
            // The index moves on even when the unit is refused, which lets Narrow replace it and
            // continue.
            ++i;
            return cp <= 0x10FFFF;
        }
    }

    bool Utf8::FromWide(const wchar_t* text, size_t count, std::string& out, size_t* badIndex)
    {
        out.reserve(out.size() + count);
        for (size_t i = 0; i < count;)
        {
            // NextCodePoint moves i, so the starting index is kept for badIndex.
            const size_t at = i;
            uint32_t cp = 0;
            if (!NextCodePoint(text, count, i, cp))
            {
                if (badIndex)
                    *badIndex = at;
                return false;
            }
            Put(out, cp);
        }
        return true;
    }

    bool Utf8::ToWide(const char* bytes, size_t count, std::wstring& out, size_t* badOffset)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes);
        // Enough for any input, since no sequence yields more wide units than it has bytes.
        out.reserve(out.size() + count);
        size_t i = 0;
        // Whenever this runs, i still stands at the lead byte, so the offset is the start of the
        // sequence even if a later byte is the wrong one.
        auto fail = [&]() {
            if (badOffset)
                *badOffset = i;
            return false;
        };
        while (i < count)
        {
            const unsigned char b = p[i];
            if (b < 0x80)
            {
                out.push_back(static_cast<wchar_t>(b));
                ++i;
                continue;
            }
            size_t len = 0;
            uint32_t cp = 0;
            // The smallest value that needs len bytes: C0 80 decodes to 0, which is below 0x80 and
            // so refused as overlong.
            uint32_t min = 0;
            if ((b & 0xE0) == 0xC0)
            {
                len = 2;
                cp = b & 0x1F;
                min = 0x80;
            }
            else if ((b & 0xF0) == 0xE0)
            {
                len = 3;
                cp = b & 0x0F;
                min = 0x800;
            }
            else if ((b & 0xF8) == 0xF0)
            {
                len = 4;
                cp = b & 0x07;
                min = 0x10000;
            }
            else
                return fail();
            // Checked before the continuation bytes are read, so that p[i + k] stays inside the
            // input.
            if (count - i < len)
                return fail();
            for (size_t k = 1; k < len; ++k)
            {
                if ((p[i + k] & 0xC0) != 0x80)
                    return fail();
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            // Overlong forms and values beyond Unicode are refused; surrogates in their
            // three-byte form are kept as single units.
            if (cp < min || cp > 0x10FFFF)
                return fail();
            PutWide(out, cp);
            i += len;
        }
        return true;
    }

    bool Utf8::CodePointLess(const std::wstring& a, const std::wstring& b)
    {
        if (sizeof(wchar_t) != 2)
            return a < b;
        size_t i = 0;
        size_t j = 0;
        while (i < a.size() && j < b.size())
        {
            uint32_t left = 0;
            uint32_t right = 0;
            // The results can be ignored: with 16-bit units no decoded value exceeds 0x10FFFF.
            NextCodePoint(a.data(), a.size(), i, left);
            NextCodePoint(b.data(), b.size(), j, right);
            if (left != right)
                return left < right;
        }
        // With no difference found, a text that is a prefix of the other comes first, and equal
        // texts give false.
        return i == a.size() && j < b.size();
    }

    std::string Utf8::Narrow(const std::wstring& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size();)
        {
            uint32_t cp = 0;
            if (!NextCodePoint(text.data(), text.size(), i, cp))
                cp = 0xFFFD;
            Put(out, cp);
        }
        return out;
    }

    std::wstring Utf8::Widen(const std::string& text)
    {
        std::wstring out;
        size_t offset = 0;
        size_t start = 0;
        while (start < text.size())
        {
            std::wstring part;
            if (ToWide(text.data() + start, text.size() - start, part, &offset))
            {
                out += part;
                break;
            }
            // What was decoded before the bad byte is kept, as ToWide leaves it in part.
            out += part;
            out.push_back(static_cast<wchar_t>(0xFFFD));
            // Only one byte is skipped before decoding resumes: 61 FF 62 gives a, U+FFFD, b, while
            // a cut-off E2 82 gives U+FFFD twice.
            start += offset + 1;
        }
        return out;
    }
}
