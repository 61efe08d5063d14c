// Two-component point and vector (x, y) for screen and texture coordinates
// and 2D geometry, for T = int, float and double. Same rules as point3:
// plain consecutive values, zero vector from normalising zero, MAX_T from
// dividing by exactly 0, byte-wise comparison.
#pragma once

#include <cstring>
#include <string>

#include "engine/math/mathBase.h"

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::MATH {

template <class T> class point2 {
public:
    T x, y;

    // Construction. The default constructor leaves the components unset.
    point2() = default;
    point2(T x_, T y_) : x(x_), y(y_) { }
    explicit point2(const T* v) : x(v[0]), y(v[1]) { }
    explicit point2(const void* raw) { std::memcpy(this, raw, sizeof(*this)); }
    point2& from(const void* raw)
    {
        std::memcpy(this, raw, sizeof(*this));
        return *this;
    }
    point2& operator()(T x_, T y_)
    {
        x = x_;
        y = y_;
        return *this;
    }
    point2& operator()(T v) { return (*this)(v, v); }
    point2& setZero() { return (*this)(0, 0); }

    // Access; operator[] has no range check (0 <= i < 2).
    T X() const { return x; }
    T Y() const { return y; }
    T& X() { return x; }
    T& Y() { return y; }
    T operator[](int i) const { return (&x)[i]; }
    T& operator[](int i) { return (&x)[i]; }
    operator T*() { return &x; }
    operator const T*() const { return &x; }

    // Arithmetic.
    point2 operator+(const point2& b) const { return {x + b.x, y + b.y}; }
    point2 operator-(const point2& b) const { return {x - b.x, y - b.y}; }
    point2 operator+(T s) const { return {x + s, y + s}; }
    point2 operator-(T s) const { return {x - s, y - s}; }
    point2 operator-() const { return {-x, -y}; }
    point2 operator*(T s) const { return {x * s, y * s}; }
    point2 operator/(T s) const { return point2(*this) /= s; }
    point2& operator+=(T s)
    {
        x += s;
        y += s;
        return *this;
    }
    point2& operator-=(T s)
    {
        x -= s;
        y -= s;
        return *this;
    }
    point2& operator*=(T s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Reciprocal multiply; s == 0 sets every component to MAX_T.
    point2& operator/=(T s)
    {
        if (s == T(0)) {
            x = y = mathBase<T>::MAX_T();
        } else {
            const T r = T(1) / s;
            x *= r;
            y *= r;
        }
        return *this;
    }
    point2& operator+=(const point2& b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    point2& operator-=(const point2& b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    point2& operator*=(const point2& b)
    {
        x *= b.x;
        y *= b.y;
        return *this;
    }

    // Vector algebra.
    T operator*(const point2& b) const { return dot(b); }
    T dot(const point2& b) const { return x * b.x + y * b.y; }
    static T dot(const point2& a, const point2& b) { return a.dot(b); }
    T squaredLength() const { return x * x + y * y; }
    T squaredNorm() const { return squaredLength(); }
    T length() const { return mathBase<T>::sqrt(squaredLength()); }
    T norm() const { return length(); }
    // Scales to unit length; a vector whose length is not positive becomes zero.
    point2& normalize()
    {
        const T len = length();
        if (len > T(0)) {
            const T r = T(1) / len;
            x *= r;
            y *= r;
        } else {
            x = y = 0;
        }
        return *this;
    }
    point2 perp() const { return {y, -x}; }
    point2 unitPerp() const { return perp().normalize(); }
    T dotPerp(const point2& b) const { return x * b.y - y * b.x; }

    // (1 - t) a + t b per component; t is not clamped.
    static point2 interpolate(const point2& a, const point2& b, T t)
    {
        const T s = T(1) - t;
        return {a.x * s + b.x * t, a.y * s + b.y * t};
    }
    // Component-wise minimum and maximum of n points; n < 1 leaves min and max as they were.
    static void computeExtremes(int n, const point2* points, point2& min, point2& max);
    static void orthonormalize(point2& u, point2& v);
    // u = perpendicular of v (v normalised first unless unitLengthV).
    static void generateOrthonormalBasis(point2& u, point2& v, bool unitLengthV);

    // Weights of the receiver for the triangle v0 v1 v2; collinear or equal
    // vertices fall back to the longest edge.
    void getBarycentrics(const point2& v0, const point2& v1, const point2& v2, T out[3]) const;

    // Byte-wise comparison of the stored values.
    bool operator==(const point2& b) const { return compareArrays(b) == 0; }
    bool operator!=(const point2& b) const { return compareArrays(b) != 0; }
    bool operator<(const point2& b) const { return compareArrays(b) < 0; }
    bool operator<=(const point2& b) const { return compareArrays(b) <= 0; }
    bool operator>(const point2& b) const { return compareArrays(b) > 0; }
    bool operator>=(const point2& b) const { return compareArrays(b) >= 0; }

    // XML form, as point3.
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX,
        const std::string& nameY) const;
    bool openFromXML(IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY);

private:
    int compareArrays(const point2& b) const { return compareBytes(this, &b, sizeof(point2)); }
};

template <class T> point2<T> operator*(T s, const point2<T>& p) { return p * s; }

extern template class point2<int>;
extern template class point2<float>;
extern template class point2<double>;

} // namespace VYR::MATH
