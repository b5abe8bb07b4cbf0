#pragma once

#include "Vector3d.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varo
{
    /// A read-only run of points: what a graphics node hands out for its polyline. It points into the
    /// node's own storage and stays valid while the node lives and its points are not replaced; a
    /// caller that keeps the points longer takes a copy (ToVector).
    class Vector3dSpan
    {
    public:
        /// The type of the points.
        using value_type = Vector3d;
        /// An iterator over the points.
        using const_iterator = const Vector3d*;
        /// The iterator.
        using iterator = const Vector3d*;

        constexpr Vector3dSpan() noexcept = default;
        /// A view of the size points at pData, which the caller keeps alive.
        constexpr Vector3dSpan(const Vector3d* pData, size_t size) noexcept : m_pData(pData), m_size(size) {}
        /// A vector's points, for callers and comparisons that hold them in one.
        Vector3dSpan(const std::vector<Vector3d>& points) noexcept : m_pData(points.data()), m_size(points.size()) {}

        /// The first point.
        const Vector3d* data() const noexcept { return m_pData; }
        /// The number of points.
        size_t size() const noexcept { return m_size; }
        /// Whether there are no points.
        bool empty() const noexcept { return m_size == 0; }
        /// The first point, for range loops.
        const Vector3d* begin() const noexcept { return m_pData; }
        /// One past the last point, for range loops.
        const Vector3d* end() const noexcept { return m_pData + m_size; }
        /// index must be below size(); front and back need a point.
        const Vector3d& operator[](size_t index) const noexcept { return m_pData[index]; }
        /// The first point; the span must not be empty.
        const Vector3d& front() const noexcept { return m_pData[0]; }
        /// The last point; the span must not be empty.
        const Vector3d& back() const noexcept { return m_pData[m_size - 1]; }

        /// A copy of the points.
        std::vector<Vector3d> ToVector() const { return std::vector<Vector3d>(begin(), end()); }

        friend bool operator==(const Vector3dSpan& a, const Vector3dSpan& b)
        {
            return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
        }
        friend bool operator!=(const Vector3dSpan& a, const Vector3dSpan& b) { return !(a == b); }

    private:
        const Vector3d* m_pData = nullptr;
        size_t m_size = 0;
    };
}
