/*
 * Compares GUIDs and converts them to and from text, with a value-initialized GUID serving as the
 * invalid one. FromString gathers the hex digits into sixteen bytes in reading order and then
 * assembles the fields by shifting, so the result does not depend on the machine's byte order.
 * ToString writes the fields in that same order, so FromString reads its output back to an equal
 * GUID.
 */
#include "GuidUtils.h"

#include <cstring>

namespace varo
{
    bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
    bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
    bool operator<(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1)
            return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2)
            return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3)
            return a.Data3 < b.Data3;
        // Data4 is a byte array, so memcmp orders it from its first byte on. The order as a whole
        // matches that of the ToString texts.
        return std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) < 0;
    }

    const GUID& GuidUtils::GetInvalid()
    {
        static const GUID s_invalid{};
        return s_invalid;
    }

    bool GuidUtils::IsValid(const GUID& guid) { return guid != GetInvalid(); }

    namespace
    {
        int HexValue(wchar_t c)
        {
            if (c >= L'0' && c <= L'9')
                return c - L'0';
            if (c >= L'a' && c <= L'f')
                return c - L'a' + 10;
            if (c >= L'A' && c <= L'F')
                return c - L'A' + 10;
            return -1;
        }
    }

    bool GuidUtils::FromString(const std::wstring& text, GUID& guid)
    {
        // Hex digits per group, 32 in all, which fill the 16 bytes exactly.
        static const size_t kGroups[5] = {8, 4, 4, 4, 12};
        uint8_t bytes[16] = {};
        size_t pos = 0;
        size_t nibble = 0;
        for (size_t g = 0; g < 5; ++g)
        {
            if (g > 0)
            {
                // Separator: "-" or " - ".
                if (pos < text.size() && text[pos] == L'-')
                    ++pos;
                else if (pos + 3 <= text.size() && text.compare(pos, 3, L" - ") == 0)
                    pos += 3;
                else
                    return false;
            }
            for (size_t i = 0; i < kGroups[g]; ++i, ++pos, ++nibble)
            {
                if (pos >= text.size())
                    return false;
                const int v = HexValue(text[pos]);
                if (v < 0)
                    return false;
                // The first digit of a pair fills the high half: 'A' then '3' gives 0xA0, then
                // 0xA3.
                bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
            }
        }
        // Trailing characters, blanks included, make the text invalid. On every failing path guid
        // is still untouched.
        if (pos != text.size())
            return false;
        guid.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
        guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
        std::memcpy(guid.Data4, bytes + 8, 8);
        return true;
    }

    std::wstring GuidUtils::ToString(const GUID& guid)
    {
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        std::wstring out;
        // 32 digits plus four separators of three characters.
        out.reserve(44);
        auto put = [&](uint64_t value, int digits) {
            for (int i = digits - 1; i >= 0; --i)
                out.push_back(kHex[(value >> (4 * i)) & 0xF]);
        };
        put(guid.Data1, 8);
        out += L" - ";
        put(guid.Data2, 4);
        out += L" - ";
        put(guid.Data3, 4);
        out += L" - ";
        put((uint64_t(guid.Data4[0]) << 8) | guid.Data4[1], 4);
        out += L" - ";
        for (int i = 2; i < 8; ++i)
            put(guid.Data4[i], 2);
        return out;
    }
}
