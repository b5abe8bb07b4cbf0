#pragma once

#include "Vector3d.h"
#include "VaroModelExport.h"

namespace varo
{
    /// A 4 x 4 transformation matrix of doubles, row-major, acting on column vectors: a point p goes
    /// to M * (p, 1). The default matrix is the identity.
    class VARO_MODEL_API Matrix4d
    {
    public:
        Matrix4d() noexcept;

        /// The identity matrix.
        static Matrix4d Identity() noexcept { return Matrix4d(); }
        /// The matrix that moves points by offset.
        static Matrix4d Translation(const Vector3d& offset) noexcept;
        /// The matrix that scales points by factor about the origin.
        static Matrix4d Scaling(double factor) noexcept;

        /// Row and column from 0 to 3; an index outside that range reads 0 and writes nothing.
        double Get(int row, int column) const noexcept;
        /// Sets the element at row and column (0 to 3; others are ignored).
        void Set(int row, int column, double value) noexcept;

        /// Whether the matrix is the identity matrix.
        bool IsIdentity() const noexcept;
        /// This matrix applied after other: (this * other).
        Matrix4d Multiply(const Matrix4d& other) const noexcept;
        /// The point transformed (with w = 1 and the result divided by w when w is not 0 or 1).
        Vector3d TransformPoint(const Vector3d& point) const noexcept;
        /// The direction transformed by the linear part only.
        Vector3d TransformVector(const Vector3d& vector) const noexcept;

        friend bool operator==(const Matrix4d& a, const Matrix4d& b) noexcept;
        friend bool operator!=(const Matrix4d& a, const Matrix4d& b) noexcept { return !(a == b); }

    private:
        double m_values[4][4];
    };

    VARO_MODEL_API bool operator==(const Matrix4d& a, const Matrix4d& b) noexcept;
}
