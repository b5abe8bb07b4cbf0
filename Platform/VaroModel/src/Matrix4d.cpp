/*
 * Implements a 4x4 matrix of doubles that acts on column vectors, so a translation sits in the
 * last column. A new matrix starts as the identity, and the factories and Multiply then overwrite
 * the cells they need. Indices are checked in Get and Set alone; the other methods loop within
 * fixed bounds.
 */
#include "Matrix4d.h"

namespace varo
{
    Matrix4d::Matrix4d() noexcept : m_values{}
    {
        for (int i = 0; i < 4; ++i)
            m_values[i][i] = 1.0;
    }

    Matrix4d Matrix4d::Translation(const Vector3d& offset) noexcept
    {
        Matrix4d m;
        m.m_values[0][3] = offset.GetX();
        m.m_values[1][3] = offset.GetY();
        m.m_values[2][3] = offset.GetZ();
        return m;
    }

    // The last diagonal cell stays 1, so no divide follows in TransformPoint: factor 2 takes (1,
    // 2, 3) to (2, 4, 6).
    Matrix4d Matrix4d::Scaling(double factor) noexcept
    {
        Matrix4d m;
        for (int i = 0; i < 3; ++i)
            m.m_values[i][i] = factor;
        return m;
    }

    namespace
    {
        bool InRange(int row, int column) { return row >= 0 && row < 4 && column >= 0 && column < 4; }
    }

    // An index outside 0 to 3 reads as 0.0, which a caller can't tell from a stored zero.
    double Matrix4d::Get(int row, int column) const noexcept { return InRange(row, column) ? m_values[row][column] : 0.0; }

    // A write outside the matrix is dropped silently.
    void Matrix4d::Set(int row, int column, double value) noexcept
    {
        if (InRange(row, column))
            m_values[row][column] = value;
    }

    // The comparison is exact: a product that misses the identity by a rounding error is not the
    // identity.
    bool Matrix4d::IsIdentity() const noexcept { return *this == Matrix4d(); }

    // The product applies other first, then this matrix. Translation by (1, 0, 0) times Scaling(2)
    // takes (1, 0, 0) to x = 3; the reverse order gives x = 4.
    Matrix4d Matrix4d::Multiply(const Matrix4d& other) const noexcept
    {
        // The sums go into a separate matrix, so a matrix can be multiplied by itself.
        Matrix4d result;
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += m_values[r][k] * other.m_values[k][c];
                result.m_values[r][c] = sum;
            }
        }
        return result;
    }

    Vector3d Matrix4d::TransformPoint(const Vector3d& p) const noexcept
    {
        double out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = m_values[r][0] * p.GetX() + m_values[r][1] * p.GetY() + m_values[r][2] * p.GetZ() + m_values[r][3];
        // Divides by the fourth coordinate only where that changes the result; at zero the
        // undivided values are returned, which avoids a division by zero.
        if (out[3] != 0.0 && out[3] != 1.0)
            return Vector3d(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
        return Vector3d(out[0], out[1], out[2]);
    }

    // Leaves out the last column, so a translation does not move a direction, and there is no
    // divide.
    Vector3d Matrix4d::TransformVector(const Vector3d& v) const noexcept
    {
        double out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = m_values[r][0] * v.GetX() + m_values[r][1] * v.GetY() + m_values[r][2] * v.GetZ();
        return Vector3d(out[0], out[1], out[2]);
    }

    // Compares cell by cell without a tolerance. A matrix that holds a NaN is not equal even to
    // itself.
    bool operator==(const Matrix4d& a, const Matrix4d& b) noexcept
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (a.m_values[r][c] != b.m_values[r][c])
                    return false;
        return true;
    }
}
