#pragma once

#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>

namespace varo
{
    /// Identifier of an element in a document. -1 (the default) is the invalid id; an id is
    /// valid when its value is not negative.
    class VARO_DATABASE_API ElementId
    {
    public:
        constexpr ElementId() noexcept : m_id(-1) {}
        /// The element id with the number id.
        constexpr explicit ElementId(int64_t id) noexcept : m_id(id) {}

        /// The invalid id.
        static const ElementId InvalidID;

        /// The id as a number (InvalidID is -1).
        constexpr int64_t AsInt64() const noexcept { return m_id; }
        /// Whether the id names an element (it is not InvalidID).
        constexpr bool IsValid() const noexcept { return m_id >= 0; }

        friend constexpr bool operator==(const ElementId& a, const ElementId& b) { return a.m_id == b.m_id; }
        friend constexpr bool operator!=(const ElementId& a, const ElementId& b) { return a.m_id != b.m_id; }
        friend constexpr bool operator<(const ElementId& a, const ElementId& b) { return a.m_id < b.m_id; }

    private:
        int64_t m_id;
    };
    static_assert(sizeof(ElementId) == 8, "an element id is 64 bits");

    /// Hash of an element id, for unordered containers.
    struct ElementIdHash
    {
        /// The hash of id.
        size_t operator()(const ElementId& id) const noexcept
        {
            // Unsigned, so the shifts bring in zeros and the multiplication wraps without
            // undefined behaviour.
            uint64_t x = static_cast<uint64_t>(id.AsInt64());
            // Leaves ids below 2^33 unchanged; the multiplication then spreads their bits upwards
            // and the last shift folds them back down.
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            return static_cast<size_t>(x);
        }
    };
}
