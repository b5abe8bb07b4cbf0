#pragma once

#include <cstdint>

namespace varo
{
    /// One-byte boolean for declared properties, so stored flags do not depend on sizeof(bool).
    class Bool
    {
    public:
        constexpr Bool() noexcept : m_value(0) {}
        /// Holds value as 1 (true) or 0 (false).
        constexpr Bool(bool value) noexcept : m_value(value ? 1 : 0) {}
        /// The value as a bool.
        constexpr operator bool() const noexcept { return m_value != 0; }

    private:
        uint8_t m_value;
    };
    static_assert(sizeof(Bool) == 1, "Bool is one byte");
}
