// matrix4: arithmetic, inversion, rotations, the random transform, views
// and projections.
#include "engine/math/matrix4.h"

#include "engine/math/elementwise.h"
#include "engine/math/quaternion.h"

namespace VYR::MATH {

// Built for row vectors, so row k is the image of axis k. For w = 1, z = 1, x = y = 0: n = 2, s =
// 1, zz = 1 and wz = 1, which gives m[0] = 0, m[1] = 1 and m[4] = -1, a quarter turn carrying x to
// y.
template <class T> matrix4<T>::matrix4(const quaternion<T>& q) requires realNumber<T>
{
    const T n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Scaling by 2 / |q|^2 makes any non-zero quaternion a rotation; a zero one gives the identity.
    const T s = n > T(0) ? T(2) / n : T(0);
    // The factor 2 of the usual formula is already inside s, so the sums below use these products
    // as they are.
    const T xx = s * q.x * q.x, yy = s * q.y * q.y, zz = s * q.z * q.z;
    const T xy = s * q.x * q.y, xz = s * q.x * q.z, yz = s * q.y * q.z;
    const T wx = s * q.w * q.x, wy = s * q.w * q.y, wz = s * q.w * q.z;
    m[0] = T(1) - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = 0;
    m[4] = xy - wz;
    m[5] = T(1) - (xx + zz);
    m[6] = yz + wx;
    m[7] = 0;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = T(1) - (xx + yy);
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

template <class T> const matrix4<T>& matrix4<T>::ZERO() requires realNumber<T>
{
    // A function-local static is built on the first call, so it can be used from other static
    // initialisers whatever their order. Callers share this one object by reference.
    static const matrix4 zero(true);
    return zero;
}

template <class T> const matrix4<T>& matrix4<T>::IDENTITY() requires realNumber<T>
{
    static const matrix4 identity;
    return identity;
}

// out must have room for 16 values and must not be m itself, because elements are overwritten
// while others are still to be read; setTranspose() is the in-place form.
template <class T> void matrix4<T>::getColumnMajor(T* out) const requires realNumber<T>
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = m[4 * r + c];
}

template <class T> matrix3<T> matrix4<T>::toMatrix3() const requires realNumber<T>
{
    // Row 3 and column 3 are dropped, so the translation and any projective part are lost.
    return matrix3<T>(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}

// Bytes are compared, not numbers: 0.0 and -0.0 count as different. The operators < and > built on
// this give an ordering for sorting or lookup, not a numeric one.
template <class T> int matrix4<T>::compareArrays(const matrix4& b) const { return compareBytes(m, b.m, sizeof(m)); }

template <class T> matrix4<T> matrix4<T>::operator+(const matrix4& b) const requires realNumber<T>
{
    // The compound operator works on a copy, so both operands stay unchanged and the arithmetic
    // exists in one place.
    return matrix4(*this) += b;
}
template <class T> matrix4<T> matrix4<T>::operator-(const matrix4& b) const requires realNumber<T>
{
    return matrix4(*this) -= b;
}
template <class T> matrix4<T> matrix4<T>::operator-() const requires realNumber<T>
{
    matrix4 r;
    elementwise::negate(m, r.m);
    return r;
}
template <class T> matrix4<T>& matrix4<T>::operator+=(const matrix4& b) requires realNumber<T>
{
    elementwise::add(m, b.m);
    return *this;
}
template <class T> matrix4<T>& matrix4<T>::operator-=(const matrix4& b) requires realNumber<T>
{
    elementwise::subtract(m, b.m);
    return *this;
}
template <class T> matrix4<T> matrix4<T>::operator*(T s) const requires realNumber<T> { return matrix4(*this) *= s; }
template <class T> matrix4<T>& matrix4<T>::operator*=(T s) requires realNumber<T>
{
    elementwise::scale(m, s);
    return *this;
}
template <class T> matrix4<T> matrix4<T>::operator/(T s) const requires realNumber<T> { return matrix4(*this) /= s; }
template <class T> matrix4<T>& matrix4<T>::operator/=(T s) requires realNumber<T>
{
    elementwise::divide(m, s);
    return *this;
}

template <class T> matrix4<T> matrix4<T>::getTranspose() const requires realNumber<T>
{
    matrix4 r;
    getColumnMajor(r.m);
    return r;
}
template <class T> matrix4<T>& matrix4<T>::setTranspose() requires realNumber<T>
{
    // Only the six pairs above the diagonal are visited. Running c from 0 would swap each pair
    // twice and restore the original.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[4 * r + c], m[4 * c + r]);
    return *this;
}
// Element (i, j) is column i of this matrix dotted with column j of b, which saves building the
// transpose. The result goes to a separate matrix, so b may be this matrix.
template <class T> matrix4<T> matrix4<T>::transposeTimes(const matrix4& b) const requires realNumber<T>
{
    matrix4 r(true);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = m[i] * b.m[j] + m[4 + i] * b.m[4 + j] + m[8 + i] * b.m[8 + j] + m[12 + i] * b.m[12 + j];
    return r;
}
// Element (i, j) is row i of this matrix dotted with row j of b.
template <class T> matrix4<T> matrix4<T>::timesTranspose(const matrix4& b) const requires realNumber<T>
{
    matrix4 r(true);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = m[4 * i] * b.m[4 * j] + m[4 * i + 1] * b.m[4 * j + 1] + m[4 * i + 2] * b.m[4 * j + 2]
                + m[4 * i + 3] * b.m[4 * j + 3];
    return r;
}

namespace {
// The twelve 2x2 minors of the top two and the bottom two rows, shared by
// the determinant and the adjugate.
template <class T> struct minors4 {
    // The a values come from rows 0 and 1, the b values from rows 2 and 3. In both sets the index
    // 0 to 5 stands for the column pairs 01, 02, 03, 12, 13, 23; the formulas below depend on this
    // order.
    T a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;
    explicit minors4(const T* m)
        : a0(m[0] * m[5] - m[1] * m[4])
        , a1(m[0] * m[6] - m[2] * m[4])
        , a2(m[0] * m[7] - m[3] * m[4])
        , a3(m[1] * m[6] - m[2] * m[5])
        , a4(m[1] * m[7] - m[3] * m[5])
        , a5(m[2] * m[7] - m[3] * m[6])
        , b0(m[8] * m[13] - m[9] * m[12])
        , b1(m[8] * m[14] - m[10] * m[12])
        , b2(m[8] * m[15] - m[11] * m[12])
        , b3(m[9] * m[14] - m[10] * m[13])
        , b4(m[9] * m[15] - m[11] * m[13])
        , b5(m[10] * m[15] - m[11] * m[14])
    {
    }
    // Laplace expansion over the top two rows: each a minor is multiplied by the b minor of the
    // two remaining columns, hence indices that add up to 5. For the diagonal 2, 3, 4, 5 only a0 =
    // 6 and b5 = 20 are non-zero, giving 120.
    T determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
    // Fills A one column at a time: columns 0 and 1 combine rows 1 and 0 of m with the b minors,
    // columns 2 and 3 combine rows 3 and 2 with the a minors. m must be the array the minors were
    // built from, and A must not overlap it, since m is read until the last line.
    void adjugate(const T* m, T* A) const
    {
        A[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
        A[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
        A[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
        A[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
        A[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
        A[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
        A[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
        A[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
        A[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
        A[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
        A[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
        A[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
        A[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
        A[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
        A[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
        A[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;
    }
};
} // namespace

template <class T> T matrix4<T>::determinant() const requires realNumber<T> { return minors4<T>(m).determinant(); }

template <class T> matrix4<T> matrix4<T>::adjoint() const requires realNumber<T>
{
    matrix4 r;
    // No division takes place, so the adjugate also exists for a singular matrix.
    minors4<T>(m).adjugate(m, r.m);
    return r;
}

template <class T> matrix4<T> matrix4<T>::getInverse() const requires realNumber<T>
{
    return matrix4(*this).setInverse();
}

// Inverts in place as adjugate / determinant. There is no failure flag: a caller recognises a
// singular matrix only by the zero result. For the diagonal 2, 1, 1, 1 the determinant is 2, the
// adjugate diagonal is 1, 2, 2, 2 and the result is 0.5, 1, 1, 1.
template <class T> matrix4<T>& matrix4<T>::setInverse() requires realNumber<T>
{
    const minors4<T> k(m);
    const T det = k.determinant();
    // Exact test, no tolerance: a nearly singular matrix is still inverted.
    if (det == T(0))
        return setZero();
    // A separate buffer is needed because adjugate() still reads m while it writes.
    T a[16];
    k.adjugate(m, a);
    const T r = T(1) / det;
    for (int i = 0; i < 16; ++i)
        m[i] = a[i] * r;
    return *this;
}

template <class T> T matrix4<T>::qForm(const point4<T>& u, const point4<T>& v) const requires realNumber<T>
{
    return u.dot(*this * v);
}

// Only the diagonal of the 3x3 block counts; translation and off-diagonal elements have no
// influence, so a non-zero matrix can have norm 0.
template <class T> T matrix4<T>::getNorm() const
{
    if constexpr (realNumber<T>) {
        return std::max(std::max(std::fabs(m[0]), std::fabs(m[5])), std::fabs(m[10]));
    } else {
        // Absolute values in floating point (no overflow at the most negative int), truncated back.
        const double n = std::max(std::max(std::fabs(double(m[0])), std::fabs(double(m[5]))), std::fabs(double(m[10])));
        // The magnitude of the most negative int is 2147483648, which an int cannot hold, and
        // casting it would be undefined. It is therefore limited to MAX_T before the cast.
        return n >= 2147483647.0 ? mathBase<T>::MAX_T() : static_cast<T>(n);
    }
}

template <class T> matrix4<T>& matrix4<T>::setScale(T x, T y, T z) requires realNumber<T>
{
    // The previous contents are discarded: the set methods replace the matrix and do not compose
    // with it.
    setZero();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1;
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setTranslate(T x, T y, T z) requires realNumber<T>
{
    setIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setRotateRad(T angle, const point3<T>& axis) requires realNumber<T>
{
    // Normalising a copy keeps the caller's axis unchanged.
    point3<T> u = axis;
    u.normalize();
    const T c = mathBase<T>::cos(angle);
    const T s = mathBase<T>::sin(angle);
    // Axis-angle formula, laid out for row vectors. For the axis (0, 0, 1) and 90 degrees, c = 0,
    // s = 1 and t = 1, so row 0 becomes (0, 1, 0): x turns to y. Exchanging the signs of the s
    // terms would reverse the direction of rotation.
    const T t = T(1) - c;
    m[0] = t * u.x * u.x + c;
    m[1] = t * u.x * u.y + s * u.z;
    m[2] = t * u.x * u.z - s * u.y;
    m[3] = 0;
    m[4] = t * u.x * u.y - s * u.z;
    m[5] = t * u.y * u.y + c;
    m[6] = t * u.y * u.z + s * u.x;
    m[7] = 0;
    m[8] = t * u.x * u.z + s * u.y;
    m[9] = t * u.y * u.z - s * u.x;
    m[10] = t * u.z * u.z + c;
    m[11] = 0;
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
    return *this;
}

namespace {
// pi / 180 as the degree forms use it: float from the float pi in float
// arithmetic, double from 4 atan(1).
template <class T> T degreeFactor()
{
    if constexpr (std::is_same_v<T, float>)
        return mathBase<float>::PI() / 180.0f;
    else
        return 4.0 * std::atan(1.0) / 180.0;
}
} // namespace

template <class T> matrix4<T>& matrix4<T>::setRotateDeg(T degrees, const point3<T>& axis) requires realNumber<T>
{
    const T radians = degreeFactor<T>() * degrees;
    return setRotateRad(radians, axis);
}

template <class T> matrix4<T> matrix4<T>::getRandomTransform(unsigned int seed) requires realNumber<T>
{
    // This resets the generator shared with the rest of the engine, so later draws elsewhere are
    // affected as well.
    randomSeed(seed);
    const auto draw = [] { return (randomDraw() + 1) / 32767.0; };
    matrix4 result;
    for (int i = 0; i < 3; ++i) {
        // Four draws per pass, twelve in all, each in its own statement. Moving them into one
        // argument list would leave their order unspecified, and a seed could then give another
        // matrix.
        const T a = static_cast<T>(draw() * 360.0);
        const T b1 = static_cast<T>(1.0 + draw());
        const T b2 = static_cast<T>(1.0 + draw());
        const T b3 = static_cast<T>(1.0 + draw());
        const point3<T> axis = point3<T>(b1, b2, b3).normalize();
        // Pass 0 appends translation, scale and rotation, pass 1 a rotation only, pass 2 a scale
        // and a rotation. As *= appends on the right and row vectors meet the left factor first,
        // the translation is itself scaled and rotated by everything after it.
        if (i == 0)
            result *= getTranslate(b2, b3, a + b1);
        if (i % 2 == 0)
            result *= getScale(a + b3, b2, b2);
        // Multiplies before dividing, unlike degreeFactor(), so the rounding can differ; using
        // setRotateDeg() here could change the matrix a seed produces.
        const T radians = static_cast<T>(a * mathBase<T>::PI() / T(180));
        result *= getRotateRad(radians, axis);
    }
    return result;
}

// Views and projections: left-handed (the camera looks along +z of view
// space), depth mapped to [0, 1], for row vectors. The plane projections and
// the reflection are built for the column form M * p.
template <class T>
matrix4<T>& matrix4<T>::setLookAtLH(const T& eyeX, const T& eyeY, const T& eyeZ, const T& targetX, const T& targetY,
    const T& targetZ, const T& upX, const T& upY, const T& upZ) requires realNumber<T>
{
    return setLookAtLH(point3<T>(eyeX, eyeY, eyeZ), point3<T>(targetX, targetY, targetZ), point3<T>(upX, upY, upZ));
}

template <class T>
matrix4<T>& matrix4<T>::setLookAtLH(
    const point3<T>& eye, const point3<T>& target, const point3<T>& up) requires realNumber<T>
{
    // z points forward, x to the right and y up. The eye must differ from the target and up must
    // not be parallel to the view direction, otherwise a difference or cross product is zero and
    // has no direction to normalise.
    point3<T> z = target - eye;
    z.normalize();
    point3<T> x = up.cross(z);
    x.normalize();
    point3<T> y = z.cross(x);
    y.normalize();
    // The axes form the columns, which inverts the camera's rotation, and the translation is the
    // eye measured along each axis, negated. With the eye at (0, 0, -5) looking at the origin, tz
    // = -5 and m[14] = 5, so the origin lands at depth 5.
    const T tx = x.dot(eye), ty = y.dot(eye), tz = z.dot(eye);
    *this = matrix4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -tx, -ty, -tz, 1);
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setOrthoLH(T l, T r, T b, T t, T n, T f) requires realNumber<T>
{
    // Maps l..r and b..t to -1..1 and n..f to 0..1, so the two ends of each range must differ.
    // With n = 1 and f = 11, m[10] = 0.1 and m[14] = -0.1: z = 1 gives 0 and z = 11 gives 1.
    setZero();
    m[0] = T(2) / (r - l);
    m[5] = T(2) / (t - b);
    m[10] = T(1) / (f - n);
    m[12] = (l + r) / (l - r);
    m[13] = (t + b) / (b - t);
    m[14] = n / (n - f);
    m[15] = 1;
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setFrustumLH(T l, T r, T b, T t, T n, T f) requires realNumber<T>
{
    setZero();
    m[0] = T(2) * n / (r - l);
    m[5] = T(2) * n / (t - b);
    // The off-centre shift sits in row 2, where it is multiplied by z, so that it is constant
    // after the division by w = z.
    m[8] = (l + r) / (l - r);
    m[9] = (t + b) / (b - t);
    m[10] = f / (f - n);
    // Copies view z into w; together with m[15] = 0 this produces the perspective division. With n
    // = 1 and f = 11, m[10] = 1.1 and m[14] = -1.1: z = 1 gives 0 / 1 = 0, z = 11 gives 11 / 11 =
    // 1.
    m[11] = 1;
    m[14] = n * f / (n - f);
    m[15] = 0;
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setPerspectiveLHRad(T fovY, T aspect, T n, T f) requires realNumber<T>
{
    const T half = fovY * T(0.5);
    const T tangent = mathBase<T>::tan(half);
    // The cotangent of the half angle. For 90 degrees the tangent is 1 and ys = 1; an aspect of 2
    // then makes m[0] = 0.5. fovY must lie strictly between 0 and pi.
    const T ys = T(1) / tangent;
    setZero();
    m[0] = ys / aspect;
    m[5] = ys;
    m[10] = f / (f - n);
    m[11] = 1;
    m[14] = -n * f / (f - n);
    m[15] = 0;
    return *this;
}

template <class T> matrix4<T>& matrix4<T>::setPerspectiveLHDeg(T fovY, T aspect, T n, T f) requires realNumber<T>
{
    // Half the angle in radians: pi * fov / 360.
    const T half = mathBase<T>::PI() * fovY / T(360);
    // The radian form halves its argument again, so the half angle is doubled first: 90 degrees
    // gives half = pi / 4 and passes pi / 2.
    return setPerspectiveLHRad(half * T(2), aspect, n, f);
}

template <class T>
matrix4<T> matrix4<T>::setProjectionMatrix(
    bool perspective, float fovYDeg, float aspect, float n, float f) requires realNumber<T>
{
    if (perspective) {
        setPerspectiveLHDeg(fovYDeg, aspect, n, f);
    } else {
        // Sized from the tangent of the whole angle, as the orthographic views
        // of the application expect, in float for both instances.
        const float k = mathBase<float>::PI() / 180.0f;
        const float angle = fovYDeg * k;
        const float tangent = mathBase<float>::tan(angle);
        // For 45 degrees, n = 0.1 and aspect 2 the tangent is 1, h = 0.1 and w = 0.2, so the box
        // spans -20..20 by -10..10. The angle must stay between 0 and 90 degrees here to keep l
        // below r and b below t.
        const float h = tangent * n;
        const float w = h * aspect;
        const float l = -100.0f * w, r = 100.0f * w, b = -100.0f * h, t = 100.0f * h;
        setOrthoLH(l, r, b, t, n, f);
    }
    // Returned by value: the receiver has been changed, but a further set call chained to the
    // result acts on the copy.
    return *this;
}

template <class T>
matrix4<T>& matrix4<T>::setObliqueProjection(
    const point3<T>& normal, const point3<T>& point, const point3<T>& direction) requires realNumber<T>
{
    // M p has xyz = direction (normal . p - e) - d p and w = -d, so the division by w gives p -
    // direction (normal . p - e) / d. The lengths of normal and direction cancel. For normal (0,
    // 0, 1), the plane through the origin and direction (0, 0, -1), d = -1 and (3, 4, 5) goes to
    // (3, 4, 0).
    const T d = normal.dot(direction);
    const T e = normal.dot(point);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] = direction[r] * normal[c] - (r == c ? d : T(0));
        m[4 * r + 3] = -e * direction[r];
    }
    m[12] = m[13] = m[14] = 0;
    m[15] = -d;
    return *this;
}

template <class T>
matrix4<T>& matrix4<T>::setPerspectiveProjection(
    const point3<T>& normal, const point3<T>& point, const point3<T>& eye) requires realNumber<T>
{
    // c is the eye's distance from the plane, scaled by the normal's length, and must not be 0.
    // For normal (0, 0, 1), the plane through the origin and the eye at (0, 0, 10), c = 10; the
    // point (1, 0, 5) gets x = 10 and w = 10 - 5 = 5, so it lands at (2, 0, 0).
    const T c = normal.dot(eye - point);
    for (int r = 0; r < 3; ++r) {
        T* row = m + 4 * r;
        for (int k = 0; k < 3; ++k)
            row[k] = -eye[r] * normal[k] + (r == k ? c : T(0));
        // Needs the three elements just written. It is chosen so that the eye itself gives zero in
        // this row, which makes all points on a line through the eye share one image.
        row[3] = -(row[0] * eye.x + row[1] * eye.y + row[2] * eye.z);
    }
    m[12] = -normal.x;
    m[13] = -normal.y;
    m[14] = -normal.z;
    m[15] = normal.dot(eye);
    return *this;
}

template <class T>
matrix4<T>& matrix4<T>::setReflection(const point3<T>& normal, const point3<T>& point) requires realNumber<T>
{
    // Computes p - 2 (normal . p) normal + f normal. Nothing is divided out afterwards, so a
    // normal that is not unit gives a wrong scale. For normal (0, 0, 1) and a plane at z = 3, f =
    // 6 and z = 5 goes to -5 + 6 = 1.
    const T f = T(2) * normal.dot(point);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] = (r == c ? T(1) : T(0)) - T(2) * normal[r] * normal[c];
        m[4 * r + 3] = f * normal[r];
    }
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
    return *this;
}

// The member definitions live in this source file and the header declares these instances extern,
// so a further element type needs its own line in both places. For int, members whose realNumber
// constraint fails are left out of the instantiation.
template class matrix4<int>;
template class matrix4<float>;
template class matrix4<double>;

} // namespace VYR::MATH
