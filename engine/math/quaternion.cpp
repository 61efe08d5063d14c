// Quaternion algebra, interpolation and matrix conversions. The matrix
// conversion follows Shoemake, "Animating rotation with quaternion curves"
// (SIGGRAPH 1985): the positive-trace branch, else the branch of the
// largest diagonal element.
#include "engine/math/quaternion.h"

namespace VYR::MATH {

// The column-form matrix R of the Data model, element (row, column) at r[row][column].
template <class T> void quaternion<T>::columnForm(T r[3][3]) const
{
    const quaternion& q = *this;
    const T two = T(2);
    const T xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const T xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const T wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Entries are built from products of two components, so q and -q give the same matrix. This
    // form of the diagonal holds for a unit quaternion only. A quarter turn about z has w = z =
    // 0.7071, so r[0][0] is 0 and r[1][0] is 1: x goes to y.
    r[0][0] = T(1) - two * (yy + zz);
    r[0][1] = two * (xy - wz);
    r[0][2] = two * (xz + wy);
    r[1][0] = two * (xy + wz);
    r[1][1] = T(1) - two * (xx + zz);
    r[1][2] = two * (yz - wx);
    r[2][0] = two * (xz - wy);
    r[2][1] = two * (yz + wx);
    r[2][2] = T(1) - two * (xx + yy);
}

template <class T> const quaternion<T>& quaternion<T>::IDENTITY()
{
    static const quaternion value(1, 0, 0, 0);
    return value;
}

template <class T> const quaternion<T>& quaternion<T>::ZERO()
{
    static const quaternion value(0, 0, 0, 0);
    return value;
}

template <class T> quaternion<T>& quaternion<T>::normalize()
{
    const T n = length();
    if (n > T(0)) {
        const T r = T(1) / n;
        w *= r;
        x *= r;
        y *= r;
        z *= r;
    } else {
        w = x = y = z = 0;
    }
    return *this;
}

template <class T> quaternion<T> quaternion<T>::inverse() const
{
    const T s = squaredLength();
    if (s > T(0)) {
        const T r = T(1) / s;
        return {w * r, -x * r, -y * r, -z * r};
    }
    return {0, 0, 0, 0};
}

template <class T> quaternion<T> quaternion<T>::exp() const
{
    const T a = mathBase<T>::sqrt(x * x + y * y + z * z);
    const T s = mathBase<T>::sin(a);
    quaternion r(mathBase<T>::cos(a), x, y, z);
    if (mathBase<T>::fAbs(s) > T(0)) {
        const T k = s / a;
        r.x = k * x;
        r.y = k * y;
        r.z = k * z;
    }
    return r;
}

template <class T> quaternion<T> quaternion<T>::log() const
{
    quaternion r(0, x, y, z);
    // Near w = 1 the factor a / s tends to 1, so keeping x, y and z unscaled is the limit. The
    // test also keeps aCos within its domain.
    if (mathBase<T>::fAbs(w) < T(1)) {
        const T a = mathBase<T>::aCos(w);
        const T s = mathBase<T>::sin(a);
        if (mathBase<T>::fAbs(s) > T(0)) {
            const T k = a / s;
            r.x = k * x;
            r.y = k * y;
            r.z = k * z;
        }
    }
    return r;
}

template <class T> point3<T> quaternion<T>::rotate(const point3<T>& v) const
{
    T r[3][3];
    columnForm(r);
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
        r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

template <class T> quaternion<T>& quaternion<T>::fromAxisAngle(const point3<T>& axis, T angle)
{
    const T half = T(0.5) * angle;
    const T s = mathBase<T>::sin(half);
    w = mathBase<T>::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    return *this;
}

// Needs a unit quaternion, because the angle comes from w alone. It lies between 0 and 2 pi: (0.5,
// 0.866, 0, 0) gives 120 degrees about x, and its negation gives 240 degrees about -x, the same
// rotation.
template <class T> void quaternion<T>::toAxisAngle(point3<T>& axis, T& angle) const
{
    const T s = x * x + y * y + z * z;
    if (s == T(0)) {
        angle = 0;
        axis = point3<T>(1, 0, 0);
        return;
    }
    angle = T(2) * mathBase<T>::aCos(w);
    const T r = T(1) / mathBase<T>::sqrt(s);
    axis = point3<T>(x * r, y * r, z * r);
}

// See the file comment for the branches.
template <class T> void quaternion<T>::fromColumnForm(const T m[3][3])
{
    quaternion& q = *this;
    // For a rotation matrix trace + 1 is 4 w^2, so r is 2 w, and a difference such as m[2][1] -
    // m[1][2] is 4 w x. A positive trace means w is above 0.5, which keeps the division well away
    // from 0.
    const T trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > T(0)) {
        const T r = mathBase<T>::sqrt(trace + T(1));
        q.w = T(0.5) * r;
        const T s = T(0.5) / r;
        q.x = (m[2][1] - m[1][2]) * s;
        q.y = (m[0][2] - m[2][0]) * s;
        q.z = (m[1][0] - m[0][1]) * s;
        return;
    }
    // Here w^2 is at most 1/4, so the largest of x, y and z is at least 1/2 in size and r is at
    // least 1. For a half turn about z the diagonal is -1, -1, 1: i is 2, r is 2 and the result is
    // (0, 0, 0, 1).
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = ms_iNext[i];
    const int k = ms_iNext[j];
    const T r = mathBase<T>::sqrt(m[i][i] - m[j][j] - m[k][k] + T(1));
    // Relies on x, y and z being declared one after another in this order.
    T* v = &q.x;
    v[i] = T(0.5) * r;
    const T s = T(0.5) / r;
    q.w = (m[k][j] - m[j][k]) * s;
    v[j] = (m[j][i] + m[i][j]) * s;
    v[k] = (m[k][i] + m[i][k]) * s;
}

template <class T> quaternion<T>& quaternion<T>::fromRotationMatrix(const point3<T> axes[3])
{
    T m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = axes[c][r];
    fromColumnForm(m);
    return *this;
}

template <class T> void quaternion<T>::toRotationMatrix(point3<T> axes[3]) const
{
    T m[3][3];
    columnForm(m);
    for (int c = 0; c < 3; ++c)
        axes[c] = point3<T>(m[0][c], m[1][c], m[2][c]);
}

namespace {

// Weights whose division by sin(angle) is meaningless: the angle is 0 or,
// for opposite quaternions, pi within rounding (p and -p are one rotation).
template <class T> bool sineVanishes(T s) { return mathBase<T>::fAbs(s) <= T(16) * mathBase<T>::EPSILON(); }

} // namespace

template <class T> quaternion<T>& quaternion<T>::slerp(T t, const quaternion& p, const quaternion& q)
{
    const T angle = mathBase<T>::aCos(p.dot(q));
    if (mathBase<T>::fAbs(angle) > T(0)) {
        const T s = mathBase<T>::sin(angle);
        if (!sineVanishes(s)) {
            // With p and q 90 degrees apart and t = 0.5, both weights are 0.7071.
            const T a = mathBase<T>::sin((T(1) - t) * angle) / s;
            const T b = mathBase<T>::sin(t * angle) / s;
            *this = p * a + q * b;
            return *this;
        }
    }
    *this = p;
    return *this;
}

template <class T>
quaternion<T>& quaternion<T>::slerpExtraSpins(T t, const quaternion& p, const quaternion& q, int spins)
{
    const T angle = mathBase<T>::aCos(p.dot(q));
    if (mathBase<T>::fAbs(angle) > T(0)) {
        const T s = mathBase<T>::sin(angle);
        if (!sineVanishes(s)) {
            // Each spin adds pi to the angle travelled between the quaternions, which is a full
            // turn of the rotation. At t = 1 the weight of q is 1 or -1 by the parity of spins, so
            // the end is the rotation q either way. With spins 0 this is slerp.
            const T phase = mathBase<T>::PI() * T(spins) * t;
            const T a = mathBase<T>::sin((T(1) - t) * angle - phase) / s;
            const T b = mathBase<T>::sin(t * angle + phase) / s;
            *this = p * a + q * b;
            return *this;
        }
    }
    *this = p;
    return *this;
}

template <class T>
quaternion<T>& quaternion<T>::intermediate(const quaternion& q0, const quaternion& q1, const quaternion& q2)
{
    // The conjugate stands in for the inverse, hence the unit inputs. If q0 and q2 are equal steps
    // about one axis on either side of q1, the logs cancel and the result is q1.
    const quaternion c = q1.conjugate();
    const quaternion sum = (c * q0).log() + (c * q2).log();
    *this = q1 * (sum * T(-0.25)).exp();
    return *this;
}

template <class T>
quaternion<T>& quaternion<T>::squad(
    T t, const quaternion& q0, const quaternion& a0, const quaternion& a1, const quaternion& q1)
{
    quaternion outer, inner;
    outer.slerp(t, q0, q1);
    inner.slerp(t, a0, a1);
    // The blend factor is 0 at t = 0 and t = 1 and 0.5 halfway, so the curve meets q0 and q1 and
    // is only pulled towards a0 and a1.
    return slerp(T(2) * t * (T(1) - t), outer, inner);
}

template <class T> quaternion<T>& quaternion<T>::align(const point3<T>& v1, const point3<T>& v2)
{
    // b halves the angle between v1 and v2, so v1.dot(b) is the cosine of the half angle and
    // v1.cross(b) is its sine times the axis, with no trigonometric call. From x to y this gives
    // (0.7071, 0, 0, 0.7071).
    point3<T> b = v1 + v2;
    b.normalize();
    w = v1.dot(b);
    if (w != T(0)) {
        const point3<T> c = v1.cross(b);
        x = c.x;
        y = c.y;
        z = c.z;
    } else if (mathBase<T>::fAbs(v1.x) >= mathBase<T>::fAbs(v1.y)) {
        // (-z, 0, x) is perpendicular to v1, and with |x| >= |y| its length is 0 only for a zero
        // v1. The last branch uses y and z for the same reason.
        const T f = T(1) / mathBase<T>::sqrt(v1.x * v1.x + v1.z * v1.z);
        x = -v1.z * f;
        y = 0;
        z = v1.x * f;
    } else {
        const T f = T(1) / mathBase<T>::sqrt(v1.y * v1.y + v1.z * v1.z);
        x = 0;
        y = v1.z * f;
        z = -v1.y * f;
    }
    return *this;
}

template <class T>
void quaternion<T>::decomposeTwistTimesSwing(const point3<T>& v1, quaternion& twist, quaternion& swing) const
{
    const point3<T> v2 = rotate(v1);
    // swing is written before the receiver is read again, so it must not be the receiver itself.
    swing.align(v1, v2);
    twist = *this * swing.conjugate();
}

template <class T>
void quaternion<T>::decomposeSwingTimesTwist(const point3<T>& v1, quaternion& swing, quaternion& twist) const
{
    const point3<T> v2 = rotate(v1);
    swing.align(v1, v2);
    // The receiver carries v1 to v2 and the conjugate swing carries it back, so here the twist
    // leaves v1 itself fixed.
    twist = swing.conjugate() * *this;
}

void quaternionFromAxisAngle(const point3<float>& axis, float angle, quaternion<float>& out)
{
    point3<float> unit = axis;
    unit.normalize();
    const float half = 0.5f * angle;
    const float s = mathBase<float>::sin(half);
    out = quaternion<float>(mathBase<float>::cos(half), s * unit.x, s * unit.y, s * unit.z);
    quaternionRenormalize(out);
}

void quaternionRenormalize(quaternion<float>& q)
{
    const float s = q.squaredLength();
    if (s > 0.0f) {
        const float n = mathBase<float>::sqrt(s);
        q.w /= n;
        q.x /= n;
        q.y /= n;
        q.z /= n;
    }
}

template class quaternion<float>;
template class quaternion<double>;

// The int instance: constructors, assignment, indexing, +, unary -, dot and
// the constants are inline; the conversions and constants live here.
template const quaternion<int>& quaternion<int>::IDENTITY();
template const quaternion<int>& quaternion<int>::ZERO();
template quaternion<int>& quaternion<int>::fromRotationMatrix(const point3<int>[3]);
template void quaternion<int>::toRotationMatrix(point3<int>[3]) const;
// Private, but called by the int conversions in quaternionMatrix.cpp, which need these definitions
// to link to.
template void quaternion<int>::columnForm(int[3][3]) const;
template void quaternion<int>::fromColumnForm(const int[3][3]);

} // namespace VYR::MATH
