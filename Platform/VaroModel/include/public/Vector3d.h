#pragma once

#include "NdbClassSchema.h"

#include <type_traits>

namespace varo
{
    /// A point or direction in space: three doubles, stored as 24 bytes (x, y, then z).
    class Vector3d
    {
    public:
        constexpr Vector3d() noexcept : m_x(0.0), m_y(0.0), m_z(0.0) {}
        /// The vector (x, y, z).
        constexpr Vector3d(double x, double y, double z) noexcept : m_x(x), m_y(y), m_z(z) {}

        /// The x coordinate.
        constexpr double GetX() const noexcept { return m_x; }
        /// The y coordinate.
        constexpr double GetY() const noexcept { return m_y; }
        /// The z coordinate.
        constexpr double GetZ() const noexcept { return m_z; }
        /// Sets the x coordinate.
        void SetX(double x) noexcept { m_x = x; }
        /// Sets the y coordinate.
        void SetY(double y) noexcept { m_y = y; }
        /// Sets the z coordinate.
        void SetZ(double z) noexcept { m_z = z; }

        // Coordinates are compared exactly, so results of arithmetic may differ in the last bit
        // and count as different points; 0.0 and -0.0 count as equal.
        friend constexpr bool operator==(const Vector3d& a, const Vector3d& b)
        {
            return a.m_x == b.m_x && a.m_y == b.m_y && a.m_z == b.m_z;
        }
        friend constexpr bool operator!=(const Vector3d& a, const Vector3d& b) { return !(a == b); }

    private:
        double m_x;
        double m_y;
        double m_z;
    };
    static_assert(sizeof(Vector3d) == 24 && std::is_trivially_copyable<Vector3d>::value,
                  "a Vector3d is stored as three plain doubles");

    VARO_NDB_TYPE_TRAITS(Vector3d, L"Vector3d", Value, 9, 1)
}
