// The small double-precision kit of the quadric simplifier: 3- and
// 4-component vectors, 3x3 and 4x4 matrices (a default matrix is zero), the
// adjoints and inverse it needs, and triangle measures.
#pragma once

#include <cmath>

namespace VYR::MESH::POSTPROCESSING::DECI {

struct Vec3 {
    double v[3] = {0, 0, 0};
    Vec3() = default;
    Vec3(double x, double y, double z) : v{x, y, z} { }
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
    Vec3 operator+(const Vec3& o) const { return {v[0] + o[0], v[1] + o[1], v[2] + o[2]}; }
    Vec3 operator-(const Vec3& o) const { return {v[0] - o[0], v[1] - o[1], v[2] - o[2]}; }
    Vec3 operator-() const { return {-v[0], -v[1], -v[2]}; }
    Vec3 operator*(double s) const { return {v[0] * s, v[1] * s, v[2] * s}; }
    Vec3 operator/(double s) const { return {v[0] / s, v[1] / s, v[2] / s}; }
    double operator*(const Vec3& o) const { return v[0] * o[0] + v[1] * o[1] + v[2] * o[2]; }
};

inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm2(const Vec3& a) { return a * a; }
inline double norm(const Vec3& a) { return std::sqrt(a * a); }
// Made unit unless its squared length is exactly 0 or 1.
inline void unitize(Vec3& a)
{
    const double l2 = a * a;
    if (l2 != 1.0 && l2 != 0.0) {
        const double l = std::sqrt(l2);
        a = a / l;
    }
}

struct Vec4 {
    double v[4] = {0, 0, 0, 0};
    Vec4() = default;
    Vec4(double x, double y, double z, double w) : v{x, y, z, w} { }
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
    Vec4 operator+(const Vec4& o) const { return {v[0] + o[0], v[1] + o[1], v[2] + o[2], v[3] + o[3]}; }
    Vec4 operator-(const Vec4& o) const { return {v[0] - o[0], v[1] - o[1], v[2] - o[2], v[3] - o[3]}; }
    Vec4 operator*(double s) const { return {v[0] * s, v[1] * s, v[2] * s, v[3] * s}; }
    double operator*(const Vec4& o) const { return v[0] * o[0] + v[1] * o[1] + v[2] * o[2] + v[3] * o[3]; }
};

// The four-dimensional triple cross product: orthogonal to a, b and c.
inline Vec4 cross(const Vec4& a, const Vec4& b, const Vec4& c)
{
    const double d1 = b[2] * c[3] - b[3] * c[2];
    const double d2 = b[1] * c[3] - b[3] * c[1];
    const double d3 = b[1] * c[2] - b[2] * c[1];
    const double d4 = b[0] * c[3] - b[3] * c[0];
    const double d5 = b[0] * c[2] - b[2] * c[0];
    const double d6 = b[0] * c[1] - b[1] * c[0];
    return {-a[1] * d1 + a[2] * d2 - a[3] * d3, a[0] * d1 - a[2] * d4 + a[3] * d5, -a[0] * d2 + a[1] * d4 - a[3] * d6,
        a[0] * d3 - a[1] * d5 + a[2] * d6};
}

struct Mat3 {
    Vec3 row[3];
    Mat3() = default;
    Mat3(const Vec3& r0, const Vec3& r1, const Vec3& r2) : row{r0, r1, r2} { }
    Vec3& operator[](int i) { return row[i]; }
    const Vec3& operator[](int i) const { return row[i]; }
    Vec3 operator*(const Vec3& x) const { return {row[0] * x, row[1] * x, row[2] * x}; }
    Vec3 col(int i) const { return {row[0][i], row[1][i], row[2][i]}; }
    Mat3 operator*(const Mat3& o) const
    {
        Mat3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = row[i] * o.col(j);
        return r;
    }
    Mat3 operator*(double s) const { return {row[0] * s, row[1] * s, row[2] * s}; }
    Mat3 operator/(double s) const { return {row[0] / s, row[1] / s, row[2] / s}; }

    static Mat3 identity() { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
    static Mat3 zero() { return {}; }
    static Mat3 unity() { return {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}; }
};

inline Mat3 transpose(const Mat3& m) { return {m.col(0), m.col(1), m.col(2)}; }
// Rows from the cross products of the rows.
inline Mat3 adjoint(const Mat3& m) { return {cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])}; }
// The determinant (first row dot first adjoint row); 0 leaves inv untouched.
inline double invert(Mat3& inv, const Mat3& m)
{
    const Mat3 a = adjoint(m);
    const double det = a[0] * m[0];
    if (det == 0)
        return 0;
    inv = transpose(a) / det;
    return det;
}

struct Mat4 {
    Vec4 row[4];
    Mat4() = default;
    Mat4(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3) : row{r0, r1, r2, r3} { }
    Vec4& operator[](int i) { return row[i]; }
    const Vec4& operator[](int i) const { return row[i]; }
    Vec4 col(int i) const { return {row[0][i], row[1][i], row[2][i], row[3][i]}; }
    Vec4 operator*(const Vec4& x) const { return {row[0] * x, row[1] * x, row[2] * x, row[3] * x}; }
    Mat4 operator*(const Mat4& o) const
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r[i][j] = row[i] * o.col(j);
        return r;
    }
    static Mat4 identity() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }
    static Mat4 zero() { return {}; }
    static Mat4 unity() { return {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}; }
};

// The adjoint: rows from triple cross products of the other rows, so that
// row i of adjoint(m) dotted with row j of m is det(m) when i = j, else 0.
inline Mat4 adjoint(const Mat4& m)
{
    Mat4 a;
    a[0] = cross(m[1], m[2], m[3]) * -1.0;
    a[1] = cross(m[0], m[2], m[3]);
    a[2] = cross(m[0], m[1], m[3]) * -1.0;
    a[3] = cross(m[0], m[1], m[2]);
    return a;
}

// Unit normal of a triangle (raw cross product made unit) and its area.
inline Vec3 triangleRawNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2) { return cross(p1 - p0, p2 - p0); }
inline Vec3 triangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    Vec3 n = triangleRawNormal(p0, p1, p2);
    unitize(n);
    return n;
}
inline double triangleArea(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    return 0.5 * norm(triangleRawNormal(p0, p1, p2));
}

// 4·√3·area over the sum of the squared edge lengths: 1 for an equilateral
// triangle, 0 for a degenerate one.
constexpr double COMPACTNESS_FACTOR = 6.928203230275509;
inline double triangleCompactness(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    const double l = norm2(p1 - p0) + norm2(p2 - p1) + norm2(p0 - p2);
    return COMPACTNESS_FACTOR * triangleArea(p0, p1, p2) / l;
}

} // namespace VYR::MESH::POSTPROCESSING::DECI
