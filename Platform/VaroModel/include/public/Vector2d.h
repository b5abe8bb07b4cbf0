#pragma once

#include "NdbClassSchema.h"

#include <type_traits>

namespace varo
{
    /// A point or direction in a plane: two doubles, stored as 16 bytes (x, then y).
    class Vector2d
    {
    public:
        constexpr Vector2d() noexcept : m_x(0.0), m_y(0.0) {}
        /// The vector (x, y).
        constexpr Vector2d(double x, double y) noexcept : m_x(x), m_y(y) {}

        /// The x coordinate.
        constexpr double GetX() const noexcept { return m_x; }
        /// The y coordinate.
        constexpr double GetY() const noexcept { return m_y; }
        /// Sets the x coordinate.
        void SetX(double x) noexcept { m_x = x; }
        /// Sets the y coordinate.
        void SetY(double y) noexcept { m_y = y; }

        // The comparison is exact, with no tolerance: 0.1 + 0.2 differs from 0.3, and a NaN
        // coordinate makes a value unequal even to itself.
        friend constexpr bool operator==(const Vector2d& a, const Vector2d& b) { return a.m_x == b.m_x && a.m_y == b.m_y; }
        friend constexpr bool operator!=(const Vector2d& a, const Vector2d& b) { return !(a == b); }

    private:
        double m_x;
        double m_y;
    };
    static_assert(sizeof(Vector2d) == 16 && std::is_trivially_copyable<Vector2d>::value,
                  "a Vector2d is stored as two plain doubles");

    VARO_NDB_TYPE_TRAITS(Vector2d, L"Vector2d", Value, 9, 1)
}
