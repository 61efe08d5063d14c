// Minimal 2x2 matrix for small linear systems, float and double. The four
// values are stored column by column: m[0] = (0,0), m[1] = (1,0),
// m[2] = (0,1), m[3] = (1,1); code that fills m directly uses that order.
#pragma once

#include "engine/math/mathBase.h"
#include "engine/math/point2.h"

namespace VYR::MATH {

template <class T> class matrix2 {
    static_assert(realNumber<T>, "matrix2 exists for float and double");

public:
    T m[4];

    matrix2() = default;
    // Elements given row by row.
    matrix2(T a00, T a01, T a10, T a11) : m{a00, a10, a01, a11} { }

    T& operator()(int row, int column) { return m[2 * column + row]; }
    const T& operator()(int row, int column) const { return m[2 * column + row]; }

    T determinant() const { return m[0] * m[3] - m[2] * m[1]; }
    // Inverts in place; a determinant of exactly 0 leaves the matrix
    // unchanged and returns false.
    bool invert();
    // out = M v.
    void transformVec(const point2<T>& v, point2<T>& out) const
    {
        const T x = m[0] * v.x + m[2] * v.y;
        const T y = m[1] * v.x + m[3] * v.y;
        out.x = x;
        out.y = y;
    }
};

extern template class matrix2<float>;
extern template class matrix2<double>;

} // namespace VYR::MATH
