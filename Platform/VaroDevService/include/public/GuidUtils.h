#pragma once

#include "VaroDevServiceExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    /// The usual 16-byte GUID structure.
    struct GUID
    {
        /// The first 32 bits.
        uint32_t Data1;
        /// The next 16 bits.
        uint16_t Data2;
        /// The next 16 bits.
        uint16_t Data3;
        /// The last eight bytes.
        uint8_t Data4[8];
    };
    using _GUID = GUID;
    static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

    VARO_DEVSERVICE_API bool operator==(const GUID& a, const GUID& b);
    VARO_DEVSERVICE_API bool operator!=(const GUID& a, const GUID& b);
    VARO_DEVSERVICE_API bool operator<(const GUID& a, const GUID& b);

    /// Orders GUIDs, for ordered containers.
    struct VARO_DEVSERVICE_API GuidComparer
    {
        /// Whether a comes before b.
        bool operator()(const GUID& a, const GUID& b) const { return a < b; }
    };

    /// GUID texts, comparison and new GUIDs.
    class VARO_DEVSERVICE_API GuidUtils
    {
    public:
        /// The all-zero GUID, which names nothing.
        static const GUID& GetInvalid();
        /// Whether the GUID is not the all-zero (invalid) GUID.
        static bool IsValid(const GUID& guid);
        /// Parses 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12, separated by "-" or
        /// " - " (upper or lower case). Returns false and leaves guid untouched on any other text.
        static bool FromString(const std::wstring& text, GUID& guid);
        /// Upper-case text in the " - " form, e.g. "5178971A - E613 - 4D2F - A3BA - 0787BB8230C7".
        static std::wstring ToString(const GUID& guid);
    };
}
