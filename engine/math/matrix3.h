// 3x3 matrix: 9 values, row-major (element (r, c) at m[3r + c]). Rotations
// are column-form matrices acting as R v, the transpose of the 3x3 block of
// the matching matrix4 (toMatrix4 and matrix4::toMatrix3 copy the block
// without converting). As a 2D homogeneous transform for row vectors
// (x, y, 1), row 2 holds the translation. The int instance is reduced to
// construction and element access.
#pragma once

#include <vector>

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class matrix3 {
public:
    T m[9];

    // Construction: identity by default, all zero when zero is true.
    explicit matrix3(bool zero = false)
    {
        if (zero)
            setZero();
        else
            setIdentity();
    }
    matrix3(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }
    explicit matrix3(const T* values) requires realNumber<T>
    {
        for (int k = 0; k < 9; ++k)
            m[k] = values[k];
    }
    // diag(d0, d1, d2).
    matrix3(T d0, T d1, T d2) requires realNumber<T> { setDiagonal(d0, d1, d2); }
    // The vectors become the rows, or the columns when columns is true.
    matrix3(const point3<T> v[3], bool columns) requires realNumber<T> : matrix3(v[0], v[1], v[2], columns) { }
    matrix3(const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, bool columns) requires realNumber<T>;
    // Rotation by angle (radians) about axis, used as given (not normalised).
    matrix3(T angle, const point3<T>& axis) requires realNumber<T> { setRotateRad(angle, axis); }
    // m(r, c) = u[r] v[c].
    matrix3(const point3<T>& u, const point3<T>& v) requires realNumber<T> { setTensorProduct(u, v); }

    matrix3& setZero()
    {
        for (T& v : m)
            v = 0;
        return *this;
    }
    matrix3& setIdentity()
    {
        for (int k = 0; k < 9; ++k)
            m[k] = (k % 4 == 0) ? T(1) : T(0);
        return *this;
    }
    matrix3& setDiagonal(T d0, T d1, T d2) requires realNumber<T>;
    matrix3& setTensorProduct(const point3<T>& u, const point3<T>& v) requires realNumber<T>;
    matrix3& setExternalProduct(const point3<T>& u, const point3<T>& v) requires realNumber<T>
    {
        return setTensorProduct(u, v);
    }
    // Column-form rotation; the axis is used unchanged.
    matrix3& setRotateRad(T angle, const point3<T>& axis) requires realNumber<T>;
    matrix3& setRotateRad(T angle, T x, T y, T z) requires realNumber<T>
    {
        return setRotateRad(angle, point3<T>(x, y, z));
    }
    // 2D homogeneous: diag(sx, sy, 1) and the identity with m6 = tx, m7 = ty.
    matrix3& setScale(T sx, T sy) requires realNumber<T> { return setDiagonal(sx, sy, T(1)); }
    matrix3& setTranslate(T tx, T ty) requires realNumber<T>
    {
        setIdentity();
        m[6] = tx;
        m[7] = ty;
        return *this;
    }
    static matrix3 IDENTITY() requires realNumber<T> { return matrix3(); }
    static matrix3 ZERO() requires realNumber<T> { return matrix3(true); }

    // Element access, no range check.
    T* operator[](int row) requires realNumber<T> { return m + 3 * row; }
    const T* operator[](int row) const requires realNumber<T> { return m + 3 * row; }
    T& operator()(int row, int column) { return m[indexOf(row, column)]; }
    T operator()(int row, int column) const { return m[indexOf(row, column)]; }
    matrix3& setRow(int row, const point3<T>& v) requires realNumber<T>
    {
        m[3 * row] = v.x;
        m[3 * row + 1] = v.y;
        m[3 * row + 2] = v.z;
        return *this;
    }
    point3<T> getRow(int row) const requires realNumber<T> { return {m[3 * row], m[3 * row + 1], m[3 * row + 2]}; }
    matrix3& setColumn(int column, const point3<T>& v) requires realNumber<T>
    {
        m[column] = v.x;
        m[column + 3] = v.y;
        m[column + 6] = v.z;
        return *this;
    }
    point3<T> getColumn(int column) const requires realNumber<T> { return {m[column], m[column + 3], m[column + 6]}; }
    // out[3c + r] = m[3r + c].
    void getColumnMajor(T* out) const requires realNumber<T>;
    T getTrace() const requires realNumber<T> { return m[0] + m[4] + m[8]; }
    // Identity with the 9 values in the upper-left block, element for element.
    matrix4<T> toMatrix4() const requires realNumber<T>;

    // Byte-wise comparison of the 9 stored values.
    bool operator==(const matrix3& b) const requires realNumber<T> { return compareArrays(b) == 0; }
    bool operator!=(const matrix3& b) const requires realNumber<T> { return compareArrays(b) != 0; }
    bool operator<(const matrix3& b) const requires realNumber<T> { return compareArrays(b) < 0; }
    bool operator<=(const matrix3& b) const requires realNumber<T> { return compareArrays(b) <= 0; }
    bool operator>(const matrix3& b) const requires realNumber<T> { return compareArrays(b) > 0; }
    bool operator>=(const matrix3& b) const requires realNumber<T> { return compareArrays(b) >= 0; }

    // Arithmetic.
    matrix3 operator+(const matrix3& b) const requires realNumber<T>;
    matrix3 operator-(const matrix3& b) const requires realNumber<T>;
    matrix3 operator-() const requires realNumber<T>;
    matrix3& operator+=(const matrix3& b) requires realNumber<T>;
    matrix3& operator-=(const matrix3& b) requires realNumber<T>;
    matrix3 operator*(T s) const requires realNumber<T>;
    matrix3& operator*=(T s) requires realNumber<T>;
    // A divisor of exactly 0 sets every element to MAX_T.
    matrix3 operator/(T s) const requires realNumber<T>;
    matrix3& operator/=(T s) requires realNumber<T>;
    matrix3 operator*(const matrix3& b) const requires realNumber<T>;
    // M v with v as a column vector.
    point3<T> operator*(const point3<T>& v) const requires realNumber<T>
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    matrix3 getTranspose() const requires realNumber<T>;
    matrix3& setTranspose() requires realNumber<T>;
    matrix3 transposeTimes(const matrix3& b) const requires realNumber<T>;
    matrix3 timesTranspose(const matrix3& b) const requires realNumber<T>;
    // this diag(d) and diag(d) this.
    matrix3 timesDiagonal(const point3<T>& d) const requires realNumber<T>;
    matrix3 diagonalTimes(const point3<T>& d) const requires realNumber<T>;
    T determinant() const requires realNumber<T>;
    matrix3 adjoint() const requires realNumber<T>;
    // The inverse; the zero matrix when the determinant is exactly 0.
    matrix3 inverse() const requires realNumber<T>;
    // u . (M v).
    T qForm(const point3<T>& u, const point3<T>& v) const requires realNumber<T>;

    // Euler angles: fromEulerAnglesXYZ(x, y, z) = Rx(x) Ry(y) Rz(z), and so on
    // for each order. to* return false in the two gimbal cases, where the
    // last angle is set to 0.
    matrix3& fromEulerAnglesXYZ(T x, T y, T z) requires realNumber<T>;
    matrix3& fromEulerAnglesXZY(T x, T z, T y) requires realNumber<T>;
    matrix3& fromEulerAnglesYXZ(T y, T x, T z) requires realNumber<T>;
    matrix3& fromEulerAnglesYZX(T y, T z, T x) requires realNumber<T>;
    matrix3& fromEulerAnglesZXY(T z, T x, T y) requires realNumber<T>;
    matrix3& fromEulerAnglesZYX(T z, T y, T x) requires realNumber<T>;
    bool toEulerAnglesXYZ(T& x, T& y, T& z) const requires realNumber<T>;
    bool toEulerAnglesXZY(T& x, T& z, T& y) const requires realNumber<T>;
    bool toEulerAnglesYXZ(T& y, T& x, T& z) const requires realNumber<T>;
    bool toEulerAnglesYZX(T& y, T& z, T& x) const requires realNumber<T>;
    bool toEulerAnglesZXY(T& z, T& x, T& y) const requires realNumber<T>;
    bool toEulerAnglesZYX(T& z, T& y, T& x) const requires realNumber<T>;
    // Axis and angle in [0, PI] of a rotation; angle 0 gives the axis (1, 0, 0).
    void toAxisAngle(point3<T>& axis, T& angle) const requires realNumber<T>;
    // The relative rotation R0^T R1 scaled by t (not multiplied by R0).
    static matrix3 slerp(T t, const matrix3& r0, const matrix3& r1) requires realNumber<T>;
    // Gram-Schmidt on the columns; a zero or dependent column gives non-finite values.
    matrix3& orthonormalize() requires realNumber<T>;
    // mean(p q^T) - cP cQ^T over the pairs both lists hold; centroids out.
    // An empty list gives MAX_T centroids and elements.
    matrix3& setCrossCovariance(const std::vector<point3<T>>& p, const std::vector<point3<T>>& q, point3<T>& centroidP,
        point3<T>& centroidQ) requires realNumber<T>;

    // Decompositions. this = R D R^T for a symmetric receiver (R a rotation of
    // eigenvectors, D increasing); this = L D Rt (L, Rt orthogonal, D >= 0);
    // this = L (D Rt); this = Q D U (Q rotation, D diagonal, U unit upper triangular).
    void eigenDecomposition(matrix3& r, matrix3& d) const requires realNumber<T>;
    void singularValueDecomposition(matrix3& l, matrix3& d, matrix3& rt) const requires realNumber<T>;
    matrix3& singularValueComposition(const matrix3& l, const matrix3& d, const matrix3& rt) requires realNumber<T>;
    void qDUDecomposition(matrix3& q, matrix3& d, matrix3& u) const requires realNumber<T>;

private:
    static int indexOf(int row, int column) { return 3 * row + column; }
    int compareArrays(const matrix3& b) const;
    bool tridiagonalize(T diag[3], T subd[2]) requires realNumber<T>;
    bool qLAlgorithm(T diag[3], T subd[2]) requires realNumber<T>;
    static void bidiagonalize(matrix3& a, matrix3& l, matrix3& r) requires realNumber<T>;
    static void golubKahanStep(matrix3& a, matrix3& l, matrix3& r) requires realNumber<T>;
};

template <class T> matrix3<T> operator*(T s, const matrix3<T>& a) requires realNumber<T> { return a * s; }

// Row vector times matrix, declared with point3: result_j = sum_i v_i m(i, j).
template <class T> inline point3<T> point3<T>::operator*(const matrix3<T>& a) const
{
    const T* m = a.m;
    return {x * m[0] + y * m[3] + z * m[6], x * m[1] + y * m[4] + z * m[7], x * m[2] + y * m[5] + z * m[8]};
}

extern template class matrix3<int>;
extern template class matrix3<float>;
extern template class matrix3<double>;

} // namespace VYR::MATH
