#pragma once

#include "NdbClassSchema.h"

#include <cstdint>
#include <type_traits>

namespace varo
{
    /// An RGBA colour of four bytes. It is held as one 32-bit number, red in the lowest byte and alpha
    /// in the highest, and stored as that number little-endian, so the stored bytes are red, green,
    /// blue, alpha on every platform. Opaque black is 0xFF000000.
    class Color
    {
    public:
        /// Opaque black.
        constexpr Color() noexcept : m_value(0xFF000000u) {}
        /// The colour of the given red, green, blue and alpha (255: opaque).
        constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0xFF) noexcept
            : m_value(static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
                      static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(alpha) << 24)
        {
        }

        /// The colour of a 32-bit value as AsUInt32 gives it.
        static constexpr Color FromUInt32(uint32_t value) noexcept
        {
            Color color;
            color.m_value = value;
            return color;
        }
        /// The colour as one 32-bit value: alpha in the highest byte, then blue, green, red.
        constexpr uint32_t AsUInt32() const noexcept { return m_value; }

        /// The red.
        constexpr uint8_t GetRed() const noexcept { return static_cast<uint8_t>(m_value); }
        /// The green.
        constexpr uint8_t GetGreen() const noexcept { return static_cast<uint8_t>(m_value >> 8); }
        /// The blue.
        constexpr uint8_t GetBlue() const noexcept { return static_cast<uint8_t>(m_value >> 16); }
        /// The alpha.
        constexpr uint8_t GetAlpha() const noexcept { return static_cast<uint8_t>(m_value >> 24); }

        static const Color Black; ///< 0xFF000000
        static const Color Gray;  ///< 0xFF808080
        static const Color White; ///< 0xFFFFFFFF

        friend constexpr bool operator==(const Color& a, const Color& b) { return a.m_value == b.m_value; }
        friend constexpr bool operator!=(const Color& a, const Color& b) { return a.m_value != b.m_value; }

    private:
        uint32_t m_value;
    };
    static_assert(sizeof(Color) == 4 && std::is_trivially_copyable<Color>::value, "a Color is four bytes");

    inline const Color Color::Black = Color(0, 0, 0);
    inline const Color Color::Gray = Color(0x80, 0x80, 0x80);
    inline const Color Color::White = Color(0xFF, 0xFF, 0xFF);

    VARO_NDB_TYPE_TRAITS(Color, L"Color", Value, 9, 1)
}
