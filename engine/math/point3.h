// The vector and point type of the whole system: three consecutive values of
// T (int, float or double) and nothing else, so an array of points is an
// array of T. Plain value, no virtual operations, nothing allocates.
//
// Degenerate input gives values: normalising a zero vector gives zero and
// dividing by exactly 0 sets every component to mathBase<T>::MAX_T.
// ==, != and the ordering compare the stored bytes: a total order for
// container keys, not a numeric order (0.0 and -0.0 differ).
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/math/mathBase.h"

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::MATH {

template <class T> class point4;
template <class T> class matrix3;
template <class T> class matrix4;

template <class T> class point3 {
public:
    T x, y, z;

    // Construction. The default constructor leaves the components unset.
    point3() = default;
    point3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) { }
    explicit point3(const T* v) : x(v[0]), y(v[1]), z(v[2]) { }
    explicit point3(const void* raw) { std::memcpy(this, raw, sizeof(*this)); }
    point3& from(const void* raw)
    {
        std::memcpy(this, raw, sizeof(*this));
        return *this;
    }
    point3& operator()(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }
    point3& operator()(T v) { return (*this)(v, v, v); }
    point3& setZero() { return (*this)(0, 0, 0); }

    // Constant points, each a reference to one object built on first use.
    static const point3& ZERO();
    static const point3& UNIT_X();
    static const point3& UNIT_Y();
    static const point3& UNIT_Z();

    // Access; operator[] has no range check (0 <= i < 3).
    T X() const { return x; }
    T Y() const { return y; }
    T Z() const { return z; }
    T& X() { return x; }
    T& Y() { return y; }
    T& Z() { return z; }
    T operator[](int i) const { return (&x)[i]; }
    T& operator[](int i) { return (&x)[i]; }
    operator T*() { return &x; }
    operator const T*() const { return &x; }

    // Arithmetic.
    point3 operator+(const point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    point3 operator-(const point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    point3 operator+(T s) const { return {x + s, y + s, z + s}; }
    point3 operator-(T s) const { return {x - s, y - s, z - s}; }
    point3 operator-() const { return {-x, -y, -z}; }
    point3 operator*(T s) const { return {x * s, y * s, z * s}; }
    point3 operator/(T s) const { return point3(*this) /= s; }
    point3& operator+=(T s)
    {
        x += s;
        y += s;
        z += s;
        return *this;
    }
    point3& operator-=(T s)
    {
        x -= s;
        y -= s;
        z -= s;
        return *this;
    }
    point3& operator*=(T s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Reciprocal multiply; s == 0 sets every component to MAX_T. int: 1/s
    // is an integer division, so only s = 1 and s = -1 keep a non-zero result.
    point3& operator/=(T s)
    {
        if (s == T(0)) {
            x = y = z = mathBase<T>::MAX_T();
        } else {
            const T r = T(1) / s;
            x *= r;
            y *= r;
            z *= r;
        }
        return *this;
    }
    point3& operator+=(const point3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    point3& operator-=(const point3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    point3& operator*=(const point3& b)
    {
        x *= b.x;
        y *= b.y;
        z *= b.z;
        return *this;
    }
    // Component-wise quotient without a guard.
    point3& operator/=(const point3& b)
    {
        x /= b.x;
        y /= b.y;
        z /= b.z;
        return *this;
    }

    // Vector algebra.
    T operator*(const point3& b) const { return dot(b); }
    T dot(const point3& b) const { return x * b.x + y * b.y + z * b.z; }
    static T dot(const point3& a, const point3& b) { return a.dot(b); }
    T squaredLength() const { return x * x + y * y + z * z; }
    T squaredNorm() const { return squaredLength(); }
    T length() const { return mathBase<T>::sqrt(squaredLength()); }
    T norm() const { return length(); }
    // Scales to unit length; a vector whose length is not positive becomes zero.
    point3& normalize()
    {
        const T len = length();
        if (len > T(0)) {
            const T r = T(1) / len;
            x *= r;
            y *= r;
            z *= r;
        } else {
            x = y = z = 0;
        }
        return *this;
    }
    point3 cross(const point3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    // (p1 - p3) x (p2 - p3); the receiver is not used.
    point3 cross(const point3& p1, const point3& p2, const point3& p3) const { return (p1 - p3).cross(p2 - p3); }
    point3 unitCross(const point3& b) const { return cross(b).normalize(); }
    // No component is NaN or infinite; always true for int.
    bool isFinite() const
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
        else
            return true;
    }

    // Row vector times matrix: (x, y, z) M for matrix3; (x, y, z, 1) M for
    // matrix4, divided by the resulting w unless w is 0.
    point3 operator*(const matrix3<T>& m) const;
    point3 operator*(const matrix4<T>& m) const;

    point4<T> xyz0() const;
    point4<T> xyz1() const;

    // (1 - t) a + t b per component; t is not clamped.
    static point3 interpolate(const point3& a, const point3& b, T t)
    {
        const T s = T(1) - t;
        return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t};
    }
    // Component-wise minimum and maximum of n points; n < 1 leaves min and max as they were.
    static void computeExtremes(int n, const point3* points, point3& min, point3& max);
    // Gram-Schmidt in place: u, then v, then w unit and mutually orthogonal.
    static void orthonormalize(point3& u, point3& v, point3& w);
    static void orthonormalize(point3* uvw);
    // Completes w to a basis with u x v = w (w normalised first unless
    // unitLengthW). w must not be zero.
    static void generateOrthonormalBasis(point3& u, point3& v, point3& w, bool unitLengthW);

    // Barycentric weights with p ~ u a + v b + w c; a point off the plane gets
    // the weights of its projection. A degenerate triangle gives non-finite weights.
    static void getBarycentrics(const point3& a, const point3& b, const point3& c, const point3& p, T& u, T& v, T& w);
    // Weights of the receiver for the tetrahedron v0 v1 v2 v3; flat or
    // degenerate tetrahedra fall back to the largest face or longest edge.
    void getBarycentrics(const point3& v0, const point3& v1, const point3& v2, const point3& v3, T out[4]) const;

    // Byte-wise comparison of the stored values.
    bool operator==(const point3& b) const { return compareArrays(b) == 0; }
    bool operator!=(const point3& b) const { return compareArrays(b) != 0; }
    bool operator<(const point3& b) const { return compareArrays(b) < 0; }
    bool operator<=(const point3& b) const { return compareArrays(b) <= 0; }
    bool operator>(const point3& b) const { return compareArrays(b) > 0; }
    bool operator>=(const point3& b) const { return compareArrays(b) >= 0; }

    // XML form: one attribute per component, six significant digits. saveToXML
    // appends an element named elementName to parent; openFromXML reads the
    // attributes of element itself and is false when one is missing or not a number.
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX,
        const std::string& nameY, const std::string& nameZ) const;
    bool openFromXML(
        IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY, const std::string& nameZ);

private:
    int compareArrays(const point3& b) const { return compareBytes(this, &b, sizeof(point3)); }
};

template <class T> point3<T> operator*(T s, const point3<T>& p) { return p * s; }

extern template class point3<int>;
extern template class point3<float>;
extern template class point3<double>;

} // namespace VYR::MATH
