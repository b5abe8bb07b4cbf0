#pragma once

#include "VaroDevServiceExport.h"

#include <cstddef>
#include <string>

namespace varo
{
    /// Conversion between wide strings and UTF-8 that does not depend on the width of wchar_t.
    /// A lone UTF-16 surrogate is kept in its three-byte (WTF-8) form so that every 16-bit text
    /// round-trips exactly; a surrogate pair becomes one four-byte code point.
    class VARO_DEVSERVICE_API Utf8
    {
    public:
        /// False (and out left partial) when a code unit cannot be encoded: on a 32-bit wchar_t,
        /// a value above U+10FFFF. badIndex then holds the offending unit's index.
        static bool FromWide(const wchar_t* text, size_t count, std::string& out, size_t* badIndex = nullptr);
        /// False when bytes are not UTF-8 (WTF-8 surrogates accepted): truncated or overlong
        /// sequences, values above U+10FFFF, stray continuation bytes. badOffset then holds the
        /// offset of the first bad byte.
        static bool ToWide(const char* bytes, size_t count, std::wstring& out, size_t* badOffset = nullptr);

        /// Lossy helpers for report texts: bad units become U+FFFD.
        static std::string Narrow(const std::wstring& text);
        /// The text of UTF-8 bytes; malformed bytes become U+FFFD.
        static std::wstring Widen(const std::string& text);

        /// Code-point order: std::wstring's own order where wchar_t is 32 bits; where it is 16, a
        /// surrogate pair sorts as the character above U+FFFF it stands for (after U+E000 to
        /// U+FFFF, unlike its units). It is also the byte order of the UTF-8 forms, so texts
        /// sorted by it are stored in the same order on every platform.
        static bool CodePointLess(const std::wstring& a, const std::wstring& b);

        /// The most bytes FromWide can produce for count units on this platform.
        static constexpr size_t MaxBytesPerUnit() { return sizeof(wchar_t) == 2 ? 3 : 4; }
    };
}
