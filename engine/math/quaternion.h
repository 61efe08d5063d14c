// The rotation type of the engine: four values w, x, y, z (scalar part
// first). The unit quaternion (cos(a/2), sin(a/2)·u) rotates by angle a
// (radians) about the unit axis u. p * q is the Hamilton product, so rotating
// by p * q applies q first, then p.
//
// Two matrix forms: toRotationMatrix / fromRotationMatrix use the column form
// R (R·v, as matrix3 multiplies a point); ToMatrix writes the row form Rᵀ
// (v·Rᵀ, as matrix4 transforms points). Both give the same rotated vector.
//
// float and double have every member; the int instance has only the
// constructors, assignment, indexing, +, unary -, dot, the matrix
// conversions and the constants (its conversions yield the zero quaternion).
#pragma once

#include <cstring>

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class matrix3;
template <class T> class matrix4;

template <class T> class quaternion {
public:
    T w, x, y, z;

    // Construction. The default constructor leaves the values unset.
    quaternion() = default;
    quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) { }
    // Column-form rotation matrix, as fromRotationMatrix.
    explicit quaternion(const matrix3<T>& rotation);
    // Three axes, the columns of the rotation matrix, as fromRotationMatrix.
    explicit quaternion(const point3<T> axes[3]) { fromRotationMatrix(axes); }
    // Unit axis and angle in radians, as fromAxisAngle.
    quaternion(const point3<T>& axis, T angle) { fromAxisAngle(axis, angle); }

    // (1, 0, 0, 0) and (0, 0, 0, 0), each one object built on first use.
    static const quaternion& IDENTITY();
    static const quaternion& ZERO();

    // Access; index 0 is w (no range check, 0 <= i < 4).
    T W() const { return w; }
    T X() const { return x; }
    T Y() const { return y; }
    T Z() const { return z; }
    T& W() { return w; }
    T& X() { return x; }
    T& Y() { return y; }
    T& Z() { return z; }
    T operator[](int i) const { return (&w)[i]; }
    T& operator[](int i) { return (&w)[i]; }
    operator T*() { return &w; }
    operator const T*() const { return &w; }

    // Byte-wise comparison of the stored values: equal only when bit-identical.
    bool operator==(const quaternion& q) const { return compareArrays(q) == 0; }
    bool operator!=(const quaternion& q) const { return compareArrays(q) != 0; }
    bool operator<(const quaternion& q) const { return compareArrays(q) < 0; }
    bool operator<=(const quaternion& q) const { return compareArrays(q) <= 0; }
    bool operator>(const quaternion& q) const { return compareArrays(q) > 0; }
    bool operator>=(const quaternion& q) const { return compareArrays(q) >= 0; }

    // Componentwise arithmetic.
    quaternion operator+(const quaternion& q) const { return {w + q.w, x + q.x, y + q.y, z + q.z}; }
    quaternion operator-(const quaternion& q) const { return {w - q.w, x - q.x, y - q.y, z - q.z}; }
    quaternion operator-() const { return {-w, -x, -y, -z}; }
    quaternion operator*(T s) const { return {w * s, x * s, y * s, z * s}; }
    // Divisor exactly 0: all four components MAX_T; otherwise times 1/s.
    quaternion operator/(T s) const { return quaternion(*this) /= s; }
    quaternion& operator+=(const quaternion& q)
    {
        w += q.w;
        x += q.x;
        y += q.y;
        z += q.z;
        return *this;
    }
    quaternion& operator-=(const quaternion& q)
    {
        w -= q.w;
        x -= q.x;
        y -= q.y;
        z -= q.z;
        return *this;
    }
    quaternion& operator*=(T s)
    {
        w *= s;
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    quaternion& operator/=(T s)
    {
        if (s == T(0)) {
            w = x = y = z = mathBase<T>::MAX_T();
        } else {
            const T r = T(1) / s;
            w *= r;
            x *= r;
            y *= r;
            z *= r;
        }
        return *this;
    }

    // Hamilton product this·q: applies q first, then this.
    quaternion operator*(const quaternion& q) const
    {
        return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x};
    }
    quaternion& operator*=(const quaternion& q) { return *this = *this * q; }

    // Algebra.
    T dot(const quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    T squaredLength() const { return w * w + x * x + y * y + z * z; }
    T squaredNorm() const { return squaredLength(); }
    T length() const { return mathBase<T>::sqrt(squaredLength()); }
    T norm() const { return length(); }
    // Unit length; a zero quaternion stays zero.
    quaternion& normalize();
    quaternion conjugate() const { return {w, -x, -y, -z}; }
    // conjugate / squaredLength; the zero quaternion for a zero one.
    quaternion inverse() const;
    // exp of (0, x, y, z) and log of a unit quaternion.
    quaternion exp() const;
    quaternion log() const;

    // Rotation of a vector: R·v.
    point3<T> rotate(const point3<T>& v) const;

    // Axis and angle. The axis is not normalised: pass a unit axis.
    quaternion& fromAxisAngle(const point3<T>& axis, T angle);
    // A zero vector part gives angle 0 and axis (1, 0, 0).
    void toAxisAngle(point3<T>& axis, T& angle) const;

    // Matrix conversions. The column form R and its columns (the images of
    // the unit vectors); ToMatrix writes the row form Rᵀ, into matrix4 without
    // translation. Nothing normalises the quaternion first.
    quaternion& fromRotationMatrix(const matrix3<T>& rotation);
    quaternion& fromRotationMatrix(const point3<T> axes[3]);
    void toRotationMatrix(matrix3<T>& rotation) const;
    void toRotationMatrix(point3<T> axes[3]) const;
    void ToMatrix(matrix3<T>& rotation) const;
    void ToMatrix(matrix4<T>& rotation) const;

    // Interpolation; the receiver may be one of the arguments. slerp does not
    // flip q towards the shorter arc (callers choose the sign); when q is p's
    // negation within rounding, both are the same rotation and the result is p.
    quaternion& slerp(T t, const quaternion& p, const quaternion& q);
    quaternion& slerpExtraSpins(T t, const quaternion& p, const quaternion& q, int spins);
    // Inner control point of squad for unit q0, q1, q2.
    quaternion& intermediate(const quaternion& q0, const quaternion& q1, const quaternion& q2);
    quaternion& squad(T t, const quaternion& q0, const quaternion& a0, const quaternion& a1, const quaternion& q1);

    // The shortest rotation carrying unit v1 onto unit v2 (opposite vectors:
    // a half turn about an axis perpendicular to v1).
    quaternion& align(const point3<T>& v1, const point3<T>& v2);
    // this = twist · swing (resp. swing · twist), where swing carries v1 to
    // rotate(v1) and twist turns about rotate(v1). The receiver is unchanged.
    void decomposeTwistTimesSwing(const point3<T>& v1, quaternion& twist, quaternion& swing) const;
    void decomposeSwingTimesTwist(const point3<T>& v1, quaternion& swing, quaternion& twist) const;

private:
    // The column-form matrix R, element (r, c) at m[r][c], and its inverse
    // conversion.
    void columnForm(T m[3][3]) const;
    void fromColumnForm(const T m[3][3]);

    // Cyclic successor of a vector index: x to y, y to z, z to x.
    static constexpr int ms_iNext[3] = {1, 2, 0};

    int compareArrays(const quaternion& q) const
    {
        const int c = std::memcmp(this, &q, sizeof(quaternion));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

// The trackball's rotation helpers on a float quaternion. The axis is
// normalised on a copy (a zero axis stays zero); the result is renormalised.
void quaternionFromAxisAngle(const point3<float>& axis, float angle, quaternion<float>& out);
// Scales q to unit length; a zero quaternion is left as it is.
void quaternionRenormalize(quaternion<float>& q);

extern template class quaternion<float>;
extern template class quaternion<double>;

} // namespace VYR::MATH
