// matrix3: arithmetic, inversion and the rotation forms (axis and angle,
// Euler angles in all six orders, interpolation, orthonormalisation) and the
// cross-covariance of two point lists.
#include "engine/math/matrix3.h"

#include <algorithm>

#include "engine/math/elementwise.h"
#include "engine/math/matrix4.h"

namespace VYR::MATH {

// With columns true, v0 = (a, b, c) lands in m[0], m[3], m[6]; otherwise in m[0], m[1], m[2]. All
// nine elements are written either way, so nothing needs to be initialised first.
template <class T>
matrix3<T>::matrix3(const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, bool columns) requires realNumber<T>
{
    if (columns) {
        setColumn(0, v0);
        setColumn(1, v1);
        setColumn(2, v2);
    } else {
        setRow(0, v0);
        setRow(1, v1);
        setRow(2, v2);
    }
}

template <class T> matrix3<T>& matrix3<T>::setDiagonal(T d0, T d1, T d2) requires realNumber<T>
{
    setZero();
    m[0] = d0;
    m[4] = d1;
    m[8] = d2;
    return *this;
}

template <class T>
matrix3<T>& matrix3<T>::setTensorProduct(const point3<T>& u, const point3<T>& v) requires realNumber<T>
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = u[r] * v[c];
    return *this;
}

// Rodrigues' formula, c I + (1 - c) u u^T + s [u]x, with the sign pattern of a column-form matrix.
// The result is a rotation only if u has length 1. A quarter turn about (0, 0, 1) has c = 0 and s
// = 1, so m[1] = -1 and m[3] = 1, and R v takes (1, 0, 0) to (0, 1, 0).
template <class T> matrix3<T>& matrix3<T>::setRotateRad(T angle, const point3<T>& u) requires realNumber<T>
{
    const T c = mathBase<T>::cos(angle);
    const T s = mathBase<T>::sin(angle);
    const T t = T(1) - c;
    m[0] = c + t * u.x * u.x;
    m[1] = t * u.x * u.y - s * u.z;
    m[2] = t * u.x * u.z + s * u.y;
    m[3] = t * u.x * u.y + s * u.z;
    m[4] = c + t * u.y * u.y;
    m[5] = t * u.y * u.z - s * u.x;
    m[6] = t * u.x * u.z - s * u.y;
    m[7] = t * u.y * u.z + s * u.x;
    m[8] = c + t * u.z * u.z;
    return *this;
}

// The caller provides room for nine values that must not overlap m, because elements are still
// read after others have been written. getTranspose relies on this by passing the array of a
// separate matrix.
template <class T> void matrix3<T>::getColumnMajor(T* out) const requires realNumber<T>
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * c + r] = m[3 * r + c];
}

template <class T> matrix4<T> matrix3<T>::toMatrix4() const requires realNumber<T>
{
    matrix4<T> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = m[3 * i + j];
    return r;
}

// Backs the six comparison operators. Being byte-wise, it tells 0.0 from -0.0, and the order it
// gives is usable for sorting but is not a numeric one.
template <class T> int matrix3<T>::compareArrays(const matrix3& b) const { return compareBytes(m, b.m, sizeof(m)); }

template <class T> matrix3<T> matrix3<T>::operator+(const matrix3& b) const requires realNumber<T>
{
    return matrix3(*this) += b;
}
template <class T> matrix3<T> matrix3<T>::operator-(const matrix3& b) const requires realNumber<T>
{
    return matrix3(*this) -= b;
}
template <class T> matrix3<T> matrix3<T>::operator-() const requires realNumber<T>
{
    matrix3 r;
    elementwise::negate(m, r.m);
    return r;
}
template <class T> matrix3<T>& matrix3<T>::operator+=(const matrix3& b) requires realNumber<T>
{
    elementwise::add(m, b.m);
    return *this;
}
template <class T> matrix3<T>& matrix3<T>::operator-=(const matrix3& b) requires realNumber<T>
{
    elementwise::subtract(m, b.m);
    return *this;
}
template <class T> matrix3<T> matrix3<T>::operator*(T s) const requires realNumber<T> { return matrix3(*this) *= s; }
template <class T> matrix3<T>& matrix3<T>::operator*=(T s) requires realNumber<T>
{
    elementwise::scale(m, s);
    return *this;
}
template <class T> matrix3<T> matrix3<T>::operator/(T s) const requires realNumber<T> { return matrix3(*this) /= s; }
template <class T> matrix3<T>& matrix3<T>::operator/=(T s) requires realNumber<T>
{
    elementwise::divide(m, s);
    return *this;
}
template <class T> matrix3<T> matrix3<T>::operator*(const matrix3& b) const requires realNumber<T>
{
    // The product is built in a separate matrix because each element of both operands is read
    // three times; writing in place would feed new values into later sums.
    matrix3 r(true);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = m[3 * i] * b.m[j] + m[3 * i + 1] * b.m[3 + j] + m[3 * i + 2] * b.m[6 + j];
    return r;
}
template <class T> matrix3<T> matrix3<T>::getTranspose() const requires realNumber<T>
{
    matrix3 r;
    getColumnMajor(r.m);
    return r;
}
// Swaps the three pairs mirrored across the diagonal in place; m[0], m[4] and m[8] stay where they
// are.
template <class T> matrix3<T>& matrix3<T>::setTranspose() requires realNumber<T>
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return *this;
}
// Computes this^T b without forming the transpose, by walking down the columns of both. For a
// rotation the transpose is the inverse, so slerp uses this to get the rotation from one
// orientation to another.
template <class T> matrix3<T> matrix3<T>::transposeTimes(const matrix3& b) const requires realNumber<T>
{
    matrix3 r(true);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = m[i] * b.m[j] + m[3 + i] * b.m[3 + j] + m[6 + i] * b.m[6 + j];
    return r;
}
template <class T> matrix3<T> matrix3<T>::timesTranspose(const matrix3& b) const requires realNumber<T>
{
    matrix3 r(true);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = m[3 * i] * b.m[3 * j] + m[3 * i + 1] * b.m[3 * j + 1] + m[3 * i + 2] * b.m[3 * j + 2];
    return r;
}
// A diagonal matrix on the right scales columns, so column c is multiplied by d[c]; on the left,
// as in diagonalTimes, it scales rows.
template <class T> matrix3<T> matrix3<T>::timesDiagonal(const point3<T>& d) const requires realNumber<T>
{
    matrix3 r(*this);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            r.m[3 * i + c] *= d[c];
    return r;
}
template <class T> matrix3<T> matrix3<T>::diagonalTimes(const point3<T>& d) const requires realNumber<T>
{
    matrix3 r(*this);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            r.m[3 * i + c] *= d[i];
    return r;
}

// The transposed cofactor matrix, so this times the result is determinant times identity. The
// transposition is already in the element order: m[2] * m[7] - m[1] * m[8], the cofactor of (1,
// 0), is stored at (0, 1).
template <class T> matrix3<T> matrix3<T>::adjoint() const requires realNumber<T>
{
    return matrix3(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5], m[3] * m[7] - m[4] * m[6],
        m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
}
template <class T> T matrix3<T>::determinant() const requires realNumber<T>
{
    const matrix3 a = adjoint();
    return m[0] * a.m[0] + m[1] * a.m[3] + m[2] * a.m[6];
}
template <class T> matrix3<T> matrix3<T>::inverse() const requires realNumber<T>
{
    matrix3 a = adjoint();
    // The first row times the first column of the adjoint is the determinant. It is repeated here
    // instead of calling determinant(), which would build the adjoint a second time.
    const T det = m[0] * a.m[0] + m[1] * a.m[3] + m[2] * a.m[6];
    // Only an exact zero is caught; a tiny determinant still divides and gives very large
    // elements.
    if (det == T(0))
        return matrix3(true);
    return a /= det;
}
template <class T> T matrix3<T>::qForm(const point3<T>& u, const point3<T>& v) const requires realNumber<T>
{
    return u.dot(*this * v);
}

namespace {
// The three axis rotations act on column vectors: a positive angle turns y towards z here, z
// towards x in rotY and x towards y in rotZ. That cyclic rule is why the minus sign of rotY sits
// below the diagonal, and the signs in the toEulerAngles methods depend on it.
template <class T> matrix3<T> rotX(T a)
{
    const T c = mathBase<T>::cos(a), s = mathBase<T>::sin(a);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}
template <class T> matrix3<T> rotY(T a)
{
    const T c = mathBase<T>::cos(a), s = mathBase<T>::sin(a);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}
template <class T> matrix3<T> rotZ(T a)
{
    const T c = mathBase<T>::cos(a), s = mathBase<T>::sin(a);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}
template <class T> T atan2T(T y, T x) { return mathBase<T>::aTan2(y, x); }
template <class T> T halfPi() { return mathBase<T>::PI() * T(0.5); }
} // namespace

// The parameters come in the order of the factors. Acting on a column vector, the rightmost factor
// applies first, so here z turns first and x last.
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesXYZ(T x, T y, T z) requires realNumber<T>
{
    return *this = rotX(x) * rotY(y) * rotZ(z);
}
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesXZY(T x, T z, T y) requires realNumber<T>
{
    return *this = rotX(x) * rotZ(z) * rotY(y);
}
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesYXZ(T y, T x, T z) requires realNumber<T>
{
    return *this = rotY(y) * rotX(x) * rotZ(z);
}
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesYZX(T y, T z, T x) requires realNumber<T>
{
    return *this = rotY(y) * rotZ(z) * rotX(x);
}
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesZXY(T z, T x, T y) requires realNumber<T>
{
    return *this = rotZ(z) * rotX(x) * rotY(y);
}
template <class T> matrix3<T>& matrix3<T>::fromEulerAnglesZYX(T z, T y, T x) requires realNumber<T>
{
    return *this = rotZ(z) * rotY(y) * rotX(x);
}

// Each order reads one element that is the sine of its middle angle (up to
// sign); at exactly +-1 the first and last angles share one axis and only
// their combination is known, so the last is set to 0.
template <class T> bool matrix3<T>::toEulerAnglesXYZ(T& x, T& y, T& z) const requires realNumber<T>
{
    // In Rx Ry Rz this element is sin(y). The rest of row 0 and column 2 carry cos(y) as a common
    // factor, which cancels inside atan2 as long as it is positive, and aSin keeps y between -pi/2
    // and pi/2.
    const T e = m[2];
    // The strict comparisons also send a value rounded slightly past 1 or -1 to the gimbal
    // branches, so aSin is not given an argument outside its domain.
    if (e > T(-1) && e < T(1)) {
        x = atan2T(-m[5], m[8]);
        y = mathBase<T>::aSin(m[2]);
        z = atan2T(-m[1], m[0]);
        return true;
    }
    if (e <= T(-1)) {
        // With y = -pi/2, m[3] = sin(z - x) and m[4] = cos(z - x), so the negated angle is x - z;
        // with y = pi/2 below, the same elements hold the sine and cosine of x + z. Setting z to 0
        // puts the whole combination into x.
        x = -atan2T(m[3], m[4]);
        y = -halfPi<T>();
    } else {
        x = atan2T(m[3], m[4]);
        y = halfPi<T>();
    }
    z = 0;
    return false;
}
template <class T> bool matrix3<T>::toEulerAnglesXZY(T& x, T& z, T& y) const requires realNumber<T>
{
    // This element is -sin(z), so the signs flip against the XYZ case: -1 means z = pi/2 and 1
    // means z = -pi/2.
    const T e = m[1];
    if (e > T(-1) && e < T(1)) {
        x = atan2T(m[7], m[4]);
        z = mathBase<T>::aSin(-m[1]);
        y = atan2T(m[2], m[0]);
        return true;
    }
    if (e <= T(-1)) {
        x = atan2T(m[6], m[8]);
        z = halfPi<T>();
    } else {
        x = atan2T(-m[6], m[8]);
        z = -halfPi<T>();
    }
    y = 0;
    return false;
}
template <class T> bool matrix3<T>::toEulerAnglesYXZ(T& y, T& x, T& z) const requires realNumber<T>
{
    // Element (1, 2) is -sin(x). At -1 the first row holds cos(y - z) and sin(y - z), at 1 it
    // holds cos(y + z) and -sin(y + z).
    const T e = m[5];
    if (e > T(-1) && e < T(1)) {
        y = atan2T(m[2], m[8]);
        x = mathBase<T>::aSin(-m[5]);
        z = atan2T(m[3], m[4]);
        return true;
    }
    if (e <= T(-1)) {
        y = atan2T(m[1], m[0]);
        x = halfPi<T>();
    } else {
        y = atan2T(-m[1], m[0]);
        x = -halfPi<T>();
    }
    z = 0;
    return false;
}
template <class T> bool matrix3<T>::toEulerAnglesYZX(T& y, T& z, T& x) const requires realNumber<T>
{
    // Element (1, 0) is sin(z), without a sign change. In the gimbal cases m[7] and m[8] are left
    // with the sine and cosine of x - y or x + y.
    const T e = m[3];
    if (e > T(-1) && e < T(1)) {
        y = atan2T(-m[6], m[0]);
        z = mathBase<T>::aSin(m[3]);
        x = atan2T(-m[5], m[4]);
        return true;
    }
    if (e <= T(-1)) {
        y = -atan2T(m[7], m[8]);
        z = -halfPi<T>();
    } else {
        y = atan2T(m[7], m[8]);
        z = halfPi<T>();
    }
    x = 0;
    return false;
}
template <class T> bool matrix3<T>::toEulerAnglesZXY(T& z, T& x, T& y) const requires realNumber<T>
{
    // Element (2, 1) is sin(x); in the gimbal cases m[2] and m[0] hold the sine and cosine of y -
    // z or y + z.
    const T e = m[7];
    if (e > T(-1) && e < T(1)) {
        z = atan2T(-m[1], m[4]);
        x = mathBase<T>::aSin(m[7]);
        y = atan2T(-m[6], m[8]);
        return true;
    }
    if (e <= T(-1)) {
        z = -atan2T(m[2], m[0]);
        x = -halfPi<T>();
    } else {
        z = atan2T(m[2], m[0]);
        x = halfPi<T>();
    }
    y = 0;
    return false;
}
template <class T> bool matrix3<T>::toEulerAnglesZYX(T& z, T& y, T& x) const requires realNumber<T>
{
    // Element (2, 0) is -sin(y), so -1 means y = pi/2.
    const T e = m[6];
    if (e > T(-1) && e < T(1)) {
        z = atan2T(m[3], m[0]);
        y = mathBase<T>::aSin(-m[6]);
        x = atan2T(m[7], m[8]);
        return true;
    }
    if (e <= T(-1)) {
        z = -atan2T(m[1], m[2]);
        y = halfPi<T>();
    } else {
        // Here m[1] = -sin(z + x) and m[2] = -cos(z + x). Both arguments must be negated; changing
        // only one would put the angle in the wrong quadrant.
        z = atan2T(-m[1], -m[2]);
        y = -halfPi<T>();
    }
    x = 0;
    return false;
}

// Expects a rotation. The trace gives the angle, then one of four cases picks the part of the
// matrix from which the axis can be read accurately.
template <class T> void matrix3<T>::toAxisAngle(point3<T>& axis, T& angle) const requires realNumber<T>
{
    const T trace = m[0] + m[4] + m[8];
    // The trace of a rotation is 1 + 2 cos(angle). Rounding can push c past 1 or -1, so both ends
    // are handled below before acos is called.
    const T c = T(0.5) * (trace - T(1));
    // The angle is held in double and compared with pi of T.
    const double pi = mathBase<T>::PI();
    double a;
    if (c <= T(-1))
        a = pi;
    else if (c >= T(1))
        a = 0.0;
    else
        a = std::acos(double(c));
    angle = static_cast<T>(a);
    // Written as a negation so that a NaN angle takes this branch as well. With no turn any axis
    // would do, and a fixed unit axis keeps setRotateRad usable on the result.
    if (!(a > 0.0)) {
        axis = point3<T>(1, 0, 0);
    } else if (a < pi && c >= T(0)) {
        // The differences across the diagonal are 2 sin(angle) u, and normalising removes the
        // factor. A quarter turn about z gives (0, 0, 2), hence (0, 0, 1).
        axis = point3<T>(m[7] - m[5], m[2] - m[6], m[3] - m[1]);
        axis.normalize();
    } else if (a < pi) {
        // Beyond a quarter turn the antisymmetric part, 2 sin(angle) u,
        // shrinks towards rounding noise; the symmetric part (1 - c) u u^T
        // (diagonal m_ii - c) gives the axis, and the antisymmetric part only
        // its sign. A half turn computed in floating point lands here, its
        // cosine a rounding above -1.
        const T k = T(1) - c;
        const point3<T> sine(m[7] - m[5], m[2] - m[6], m[3] - m[1]);
        const T d[3] = {m[0] - c, m[4] - c, m[8] - c};
        // The largest d[i] is k times the largest squared component of u, so the division by ui
        // below stays away from zero.
        const int i = (d[0] >= d[1] && d[0] >= d[2]) ? 0 : (d[1] >= d[2] ? 1 : 2);
        const T ui = mathBase<T>::sqrt(d[i] / k);
        // For j other than i, the sum m_ij + m_ji is 2 k ui uj, and h divides out all but uj. A
        // third of a turn about (1, 1, 1) has c = -0.5, k = 1.5 and d = 0.5 throughout, so ui = h
        // = 0.577; each sum is 1 and every component comes out as 0.577.
        const T h = T(0.5) / (k * ui);
        for (int j = 0; j < 3; ++j)
            axis[j] = j == i ? ui : h * (m[3 * i + j] + m[3 * j + i]);
        // The square root made ui positive, but u and -u share the same symmetric part. A negative
        // dot product means the axis points against the sense of the turn.
        if (axis.dot(sine) < T(0))
            axis = -axis;
        axis.normalize();
    } else {
        // A half turn: R = 2 u u^T - I, so the largest diagonal element gives
        // the best-conditioned component of u.
        if (m[0] >= m[4] && m[0] >= m[8]) {
            // Under the root is 4 x^2, and m[1] = 2 x y, m[2] = 2 x z, so the other components
            // follow from dividing by 2 x. The positive root is a free choice, since a half turn
            // about u equals one about -u. For diag(-1, -1, 1) the last branch runs and gives (0,
            // 0, 1).
            axis.x = T(0.5) * mathBase<T>::sqrt(m[0] - m[4] - m[8] + T(1));
            const T h = T(0.5) / axis.x;
            axis.y = h * m[1];
            axis.z = h * m[2];
        } else if (m[0] < m[4] && m[4] >= m[8]) {
            axis.y = T(0.5) * mathBase<T>::sqrt(m[4] - m[0] - m[8] + T(1));
            const T h = T(0.5) / axis.y;
            axis.x = h * m[1];
            axis.z = h * m[5];
        } else {
            axis.z = T(0.5) * mathBase<T>::sqrt(m[8] - m[0] - m[4] + T(1));
            const T h = T(0.5) / axis.z;
            axis.x = h * m[2];
            axis.y = h * m[5];
        }
    }
}

// Both inputs must be rotations, because the transpose stands in for the inverse. The interpolated
// orientation is r0 * slerp(t, r0, r1): t = 0 gives the identity, t = 1 the full step from r0 to
// r1, and t = 0.5 turns a relative 90 degrees into 45.
template <class T> matrix3<T> matrix3<T>::slerp(T t, const matrix3& r0, const matrix3& r1) requires realNumber<T>
{
    const matrix3 p = r0.transposeTimes(r1);
    point3<T> axis;
    T angle;
    p.toAxisAngle(axis, angle);
    matrix3 r;
    r.setRotateRad(t * angle, axis);
    return r;
}

template <class T> matrix3<T>& matrix3<T>::orthonormalize() requires realNumber<T>
{
    // The first column keeps its direction, and each later one loses its parts along those before
    // it: (2, 0, 0) and (1, 1, 0) become (1, 0, 0) and (0, 1, 0). Handedness is kept, so a
    // mirrored matrix stays mirrored.
    const point3<T> c0 = getColumn(0), c1 = getColumn(1), c2 = getColumn(2);
    const auto unit = [](point3<T> v) { return v * (T(1) / mathBase<T>::sqrt(v.dot(v))); };
    const point3<T> q0 = unit(c0);
    const point3<T> q1 = unit(c1 - q0 * q0.dot(c1));
    const point3<T> q2 = unit(c2 - q0 * q0.dot(c2) - q1 * q1.dot(c2));
    setColumn(0, q0);
    setColumn(1, q1);
    setColumn(2, q2);
    return *this;
}

// Rows belong to p and columns to q, so exchanging the lists transposes the result. The centroids
// are cleared before the lists are read and must not refer to elements of them.
template <class T>
matrix3<T>& matrix3<T>::setCrossCovariance(const std::vector<point3<T>>& p, const std::vector<point3<T>>& q,
    point3<T>& centroidP, point3<T>& centroidQ) requires realNumber<T>
{
    setZero();
    centroidP.setZero();
    centroidQ.setZero();
    // Only the pairs both lists hold take part.
    const std::size_t n = std::min(p.size(), q.size());
    for (std::size_t i = 0; i < n; ++i) {
        centroidP += p[i];
        centroidQ += q[i];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[3 * r + c] += p[i][r] * q[i][c];
    }
    const T count = static_cast<T>(n);
    centroidP /= count;
    centroidQ /= count;
    *this /= count;
    // Uses mean(p q^T) - cP cQ^T, which needs a single pass over the pairs. With both lists {(0,
    // 0, 0), (2, 0, 0)}, the mean product in m[0] is 2 and both centroids have x = 1, leaving 1.
    // The divisor is n, not n - 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] -= centroidP[r] * centroidQ[c];
    return *this;
}

// The header declares these instances extern, so they have to be generated here, where the member
// bodies are visible. Members whose constraint fails are left out of the int instance, and the
// decompositions are instantiated beside their own definitions.
template class matrix3<int>;
template class matrix3<float>;
template class matrix3<double>;

} // namespace VYR::MATH
