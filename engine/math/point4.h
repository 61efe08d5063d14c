// Homogeneous four-component point (x, y, z, w), the form the 4x4 matrices
// multiply, for T = int, float and double. Same rules as point3; normalize,
// length and dot use all four components.
#pragma once

#include <cstring>
#include <string>

#include "engine/math/point3.h"

namespace VYR::MATH {

// The components are the only data, in the order x, y, z, w. Indexing, the pointer conversions,
// the raw copies and the byte comparison all work on that layout, so another data member or a
// virtual function would break them.
template <class T> class point4 {
public:
    T x, y, z, w;

    // Construction. The default constructor leaves the components unset.
    point4() = default;
    point4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) { }
    point4(const point3<T>& p, T w_) : x(p.x), y(p.y), z(p.z), w(w_) { }
    explicit point4(const T* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) { }
    // Copies the bytes of four T values, so raw must point to at least that many. memcpy puts no
    // alignment demand on raw.
    explicit point4(const void* raw) { std::memcpy(this, raw, sizeof(*this)); }
    point4& from(const void* raw)
    {
        std::memcpy(this, raw, sizeof(*this));
        return *this;
    }
    point4& operator()(T x_, T y_, T z_, T w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
        return *this;
    }
    point4& operator()(T v) { return (*this)(v, v, v, v); }
    // Clears w as well, so the result is the zero vector and not the origin as a point, which is
    // (0, 0, 0, 1).
    point4& setZero() { return (*this)(0, 0, 0, 0); }

    // Access; operator[] has no range check (0 <= i < 4).
    T X() const { return x; }
    T Y() const { return y; }
    T Z() const { return z; }
    T W() const { return w; }
    T& X() { return x; }
    T& Y() { return y; }
    T& Z() { return z; }
    T& W() { return w; }
    T operator[](int i) const { return (&x)[i]; }
    T& operator[](int i) { return (&x)[i]; }
    operator T*() { return &x; }
    operator const T*() const { return &x; }
    // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3).
    point3<T> xyz() const { return {x, y, z}; }

    // Arithmetic.
    point4 operator+(const point4& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    point4 operator-(const point4& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    // The scalar also shifts w, so a point with w = 1 does not keep it: (1, 2, 3, 1) + 1 is (2, 3,
    // 4, 2).
    point4 operator+(T s) const { return {x + s, y + s, z + s, w + s}; }
    point4 operator-(T s) const { return {x - s, y - s, z - s, w - s}; }
    point4 operator-() const { return {-x, -y, -z, -w}; }
    point4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    // Divides a copy through operator/=, so a zero divisor gives MAX_T here too.
    point4 operator/(T s) const { return point4(*this) /= s; }
    point4& operator+=(T s)
    {
        x += s;
        y += s;
        z += s;
        w += s;
        return *this;
    }
    point4& operator-=(T s)
    {
        x -= s;
        y -= s;
        z -= s;
        w -= s;
        return *this;
    }
    point4& operator*=(T s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    // Reciprocal multiply; s == 0 sets every component to MAX_T.
    point4& operator/=(T s)
    {
        if (s == T(0)) {
            x = y = z = w = mathBase<T>::MAX_T();
        } else {
            // For int this is an integer division: (8, 4, 2, 2) / 2 has r = 0 and becomes all
            // zeros.
            const T r = T(1) / s;
            x *= r;
            y *= r;
            z *= r;
            w *= r;
        }
        return *this;
    }
    point4& operator+=(const point4& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
    point4& operator-=(const point4& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
        return *this;
    }

    // Vector algebra over four components.
    T operator*(const point4& b) const { return dot(b); }
    T dot(const point4& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    static T dot(const point4& a, const point4& b) { return a.dot(b); }
    T squaredLength() const { return x * x + y * y + z * z + w * w; }
    T squaredNorm() const { return squaredLength(); }
    T length() const { return mathBase<T>::sqrt(squaredLength()); }
    T norm() const { return length(); }
    // Scales by the length over all four components, which is not the division by w that turns a
    // homogeneous point into a plain one.
    point4& normalize()
    {
        const T len = length();
        // A NaN length fails this test as well, so such a vector becomes zero. For int, a length
        // above 1 makes r zero and clears the vector too.
        if (len > T(0)) {
            const T r = T(1) / len;
            x *= r;
            y *= r;
            z *= r;
            w *= r;
        } else {
            x = y = z = w = 0;
        }
        return *this;
    }

    // Row vector times matrix, no division.
    point4 operator*(const matrix4<T>& m) const;
    point4& operator*=(const matrix4<T>& m);

    // Blends w like the rest and does not divide. Halfway from (0, 0, 0, 1) to (6, 0, 0, 3) is (3,
    // 0, 0, 2), which stands for x = 1.5, while the midpoint of the divided points is x = 1.
    static point4 interpolate(const point4& a, const point4& b, T t)
    {
        const T s = T(1) - t;
        return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t};
    }
    // Component-wise minimum and maximum of n points; n < 1 leaves min and max as they were.
    static void computeExtremes(int n, const point4* points, point4& min, point4& max);

    // Byte-wise comparison of the stored values.
    bool operator==(const point4& b) const { return compareArrays(b) == 0; }
    bool operator!=(const point4& b) const { return compareArrays(b) != 0; }
    bool operator<(const point4& b) const { return compareArrays(b) < 0; }
    bool operator<=(const point4& b) const { return compareArrays(b) <= 0; }
    bool operator>(const point4& b) const { return compareArrays(b) > 0; }
    bool operator>=(const point4& b) const { return compareArrays(b) >= 0; }

    // XML form, as point3.
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX,
        const std::string& nameY, const std::string& nameZ, const std::string& nameW) const;
    bool openFromXML(IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY,
        const std::string& nameZ, const std::string& nameW);

private:
    // Four values of one type leave no padding between them, so the compared bytes are component
    // bytes alone.
    int compareArrays(const point4& b) const { return compareBytes(this, &b, sizeof(point4)); }
};

// T is deduced from both arguments, so the scalar must have the point's own component type: 2.0f *
// p for float, not 2 * p.
template <class T> point4<T> operator*(T s, const point4<T>& p) { return p * s; }

// Defined here because returning a point4 by value needs the complete type, which point3.h only
// declares. With w = 0 a row vector picks up nothing from the matrix's fourth row, so a
// translation there leaves a direction unchanged; xyz1 picks that row up once.
template <class T> inline point4<T> point3<T>::xyz0() const { return {x, y, z, T(0)}; }
template <class T> inline point4<T> point3<T>::xyz1() const { return {x, y, z, T(1)}; }

// The instances are built in point.cpp, where computeExtremes has its body; a further T needs its
// own instance there.
extern template class point4<int>;
extern template class point4<float>;
extern template class point4<double>;

} // namespace VYR::MATH
