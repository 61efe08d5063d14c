// Barycentric weights (members of point2 and point3) and the point helpers.
#include "engine/math/pointHelpers.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/math/point2.h"

namespace VYR::MATH {

// Computes the weights that express a point through the vertices of a triangle or tetrahedron, and
// provides free helpers for polygon tests, lengths and turning. The two functions with an out
// array divide by a determinant when it is not zero, otherwise project onto a face or an edge, and
// end with equal weights when all vertices coincide. The overload returning u, v and w has no such
// fallback. No weight is clamped, so a point outside the shape gets a negative one.
template <class T> void point2<T>::getBarycentrics(const point2& v0, const point2& v1, const point2& v2, T out[3]) const
{
    point2 d0 = v0 - v2, d1 = v1 - v2, d2 = *this - v2;
    // Large coordinates are scaled down first; the weights do not change.
    T m = 0;
    for (T c : {d0.x, d0.y, d1.x, d1.y})
        m = std::max(m, mathBase<T>::fAbs(c));
    if (m > T(1)) {
        const T inv = T(1) / m;
        d0 *= inv;
        d1 *= inv;
        d2 *= inv;
    }
    // Cramer's rule for d2 = out[0] * d0 + out[1] * d1. With v0 = (1, 0), v1 = (0, 1), v2 = (0, 0)
    // and the point (0.25, 0.5), det is 1 and the weights are 0.25, 0.5 and 0.25.
    const T det = d0.x * d1.y - d0.y * d1.x;
    if (mathBase<T>::fAbs(det) > T(0)) {
        if constexpr (std::is_integral_v<T>) {
            // An integer reciprocal of det is 0 for |det| > 1: divide.
            out[0] = (d2.x * d1.y - d2.y * d1.x) / det;
            out[1] = (d0.x * d2.y - d0.y * d2.x) / det;
        } else {
            const T inv = T(1) / det;
            out[0] = (d2.x * d1.y - d2.y * d1.x) * inv;
            out[1] = (d0.x * d2.y - d0.y * d2.x) * inv;
        }
        out[2] = T(1) - out[0] - out[1];
        return;
    }
    // Collinear or equal vertices: project onto the longest edge; an earlier
    // candidate wins a tie.
    const point2 e = v0 - v1;
    T longest = e.dot(e);
    int edge = 0;
    if (d1.dot(d1) > longest) {
        longest = d1.dot(d1);
        edge = 1;
    }
    if (d0.dot(d0) > longest) {
        longest = d0.dot(d0);
        edge = 2;
    }
    // All three squared lengths are 0, so there is no edge to project onto and the divisions below
    // would be by 0.
    if (longest == T(0)) {
        out[0] = out[1] = out[2] = T(1) / T(3);
        return;
    }
    if (edge == 0) {
        // t is the position along the edge, 0 at v1 and 1 at v0; an offset across the edge drops
        // out.
        const T t = (*this - v1).dot(e) / longest;
        out[0] = t;
        out[1] = T(1) - t;
        out[2] = 0;
    } else if (edge == 1) {
        const T t = d2.dot(d1) / longest;
        out[0] = 0;
        out[1] = t;
        out[2] = T(1) - t;
    } else {
        const T t = d2.dot(d0) / longest;
        out[0] = t;
        out[1] = 0;
        out[2] = T(1) - t;
    }
}

// Solves p - a = v * (b - a) + w * (c - a) through dot products, so a point off the plane gets the
// weights of its projection. For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) and p = (0.5, 1, 7),
// denom is 16, v is 0.25, w is 0.5 and u is 0.25. The triangle must have area: denom is 0 for a
// collinear one.
template <class T>
void point3<T>::getBarycentrics(const point3& a, const point3& b, const point3& c, const point3& p, T& u, T& v, T& w)
{
    const point3 v0 = b - a, v1 = c - a, v2 = p - a;
    const T d00 = v0.dot(v0), d01 = v0.dot(v1), d11 = v1.dot(v1), d20 = v2.dot(v0), d21 = v2.dot(v1);
    const T denom = d00 * d11 - d01 * d01;
    const T k = T(1) / denom;
    w = (d00 * d21 - d01 * d20) * k;
    v = (d11 * d20 - d01 * d21) * k;
    u = T(1) - (v + w);
}

template <class T>
void point3<T>::getBarycentrics(const point3& v0, const point3& v1, const point3& v2, const point3& v3, T out[4]) const
{
    const point3& p = *this;
    point3 d0 = v0 - v3, d1 = v1 - v3, d2 = v2 - v3, d3 = p - v3;
    T m = 0;
    for (const point3* d : {&d0, &d1, &d2})
        for (int i = 0; i < 3; ++i)
            m = std::max(m, mathBase<T>::fAbs((*d)[i]));
    if (m > T(1)) {
        const T inv = T(1) / m;
        d0 *= inv;
        d1 *= inv;
        d2 *= inv;
        d3 *= inv;
    }
    // Each cross product is the normal of a face that contains v3. Their dot products with d3,
    // divided by det, are ratios of signed volumes, and the flat case below uses the same three as
    // face normals.
    const point3 c12 = d1.cross(d2), c20 = d2.cross(d0), c01 = d0.cross(d1);
    const T det = d0.dot(c12);
    if (mathBase<T>::fAbs(det) > T(0)) {
        out[0] = d3.dot(c12) / det;
        out[1] = d3.dot(c20) / det;
        out[2] = d3.dot(c01) / det;
        out[3] = T(1) - out[0] - out[1] - out[2];
        return;
    }

    // Flat tetrahedron: the face of largest area decides (earlier wins ties).
    const point3 n = (v0 - v2).cross(v1 - v2);
    T area = n.dot(n);
    int face = 0;
    // The order here fixes the case numbers: 0 is v0 v1 v2, 1 is v0 v1 v3, 2 is v1 v2 v3 and 3 is
    // v2 v0 v3. The vertex left out of the chosen face gets weight 0.
    const point3* normals[4] = {&n, &c01, &c12, &c20};
    for (int f = 1; f < 4; ++f) {
        const T a = normals[f]->dot(*normals[f]);
        if (a > area) {
            area = a;
            face = f;
        }
    }
    if (area > T(0)) {
        const T k = T(1) / area;
        T b0, b1, b2;
        switch (face) {
        case 0: {
            const point3 t = p - v2, e02 = v0 - v2, e12 = v1 - v2;
            // The part of t along n vanishes in the dot product, which projects the point onto the
            // face. Swapping the operands of either cross product would flip the sign of its
            // weight.
            b0 = n.dot(t.cross(e12)) * k;
            b1 = n.dot(e02.cross(t)) * k;
            out[0] = b0;
            out[1] = b1;
            out[2] = T(1) - b0 - b1;
            out[3] = 0;
            return;
        }
        case 1:
            b0 = c01.dot(d3.cross(d1)) * k;
            b1 = c01.dot(d0.cross(d3)) * k;
            out[0] = b0;
            out[1] = b1;
            out[2] = 0;
            out[3] = T(1) - b0 - b1;
            return;
        case 2:
            b1 = c12.dot(d3.cross(d2)) * k;
            b2 = c12.dot(d1.cross(d3)) * k;
            out[0] = 0;
            out[1] = b1;
            out[2] = b2;
            out[3] = T(1) - b1 - b2;
            return;
        default:
            b2 = c20.dot(d3.cross(d0)) * k;
            b0 = c20.dot(d2.cross(d3)) * k;
            out[0] = b0;
            out[1] = 0;
            out[2] = b2;
            out[3] = T(1) - b0 - b2;
            return;
        }
    }

    // All vertices collinear: the longest edge decides (earlier wins ties).
    const point3 e02 = v0 - v2, e12 = v1 - v2, e01 = v0 - v1;
    const point3* edges[6] = {&d0, &d1, &d2, &e02, &e12, &e01};
    T longest = d0.dot(d0);
    int edge = 0;
    for (int e = 1; e < 6; ++e) {
        const T l = edges[e]->dot(*edges[e]);
        if (l > longest) {
            longest = l;
            edge = e;
        }
    }
    // Each case below writes two weights only, so the other two must be cleared first.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (longest == T(0)) {
        out[0] = out[1] = out[2] = out[3] = T(1) / T(4);
        return;
    }
    T t;
    switch (edge) {
    case 0:
        t = d0.dot(d3) / longest;
        out[0] = t;
        out[3] = T(1) - t;
        break;
    case 1:
        t = d1.dot(d3) / longest;
        out[1] = t;
        out[3] = T(1) - t;
        break;
    case 2:
        t = d2.dot(d3) / longest;
        out[2] = t;
        out[3] = T(1) - t;
        break;
    case 3:
        t = e02.dot(p - v2) / longest;
        out[0] = t;
        out[2] = T(1) - t;
        break;
    case 4:
        t = e12.dot(p - v2) / longest;
        out[1] = t;
        out[2] = T(1) - t;
        break;
    default:
        t = e01.dot(p - v1) / longest;
        out[0] = t;
        out[1] = T(1) - t;
        break;
    }
}

// The template bodies are in this file, so each element type needs its instantiations here. An
// array parameter such as T out[3] is really a T*, hence the spelling.
#define VYR_MATH_BARYCENTRICS(T)                                                                                       \
    template void point2<T>::getBarycentrics(const point2<T>&, const point2<T>&, const point2<T>&, T*) const;          \
    template void point3<T>::getBarycentrics(                                                                          \
        const point3<T>&, const point3<T>&, const point3<T>&, const point3<T>&, T&, T&, T&);                           \
    template void point3<T>::getBarycentrics(                                                                          \
        const point3<T>&, const point3<T>&, const point3<T>&, const point3<T>&, T*) const;
VYR_MATH_BARYCENTRICS(int)
VYR_MATH_BARYCENTRICS(float)
VYR_MATH_BARYCENTRICS(double)
#undef VYR_MATH_BARYCENTRICS

int pointInPolygon2D(const point3<float>* polygon, int n, float px, float py)
{
    if (n < 1 || polygon == nullptr)
        return 0;
    // Even-odd rule on the ray from (px, py) towards +x. An edge crosses the
    // ray's height when one end lies below it and the other at or above it:
    // a vertex on the ray then counts once for an outline passing through
    // and twice or not at all for one touching it, and a level edge counts
    // nothing. Points on the outline count as inside.
    int crossings = 0;
    // i runs to n and the second index wraps, so the last pass tests the closing edge from vertex
    // n - 1 to vertex 0. Callers need not repeat the first vertex.
    for (int i = 1; i <= n; ++i) {
        const float x1 = polygon[i - 1].x, y1 = polygon[i - 1].y;
        const float x2 = polygon[i % n].x, y2 = polygon[i % n].y;
        if (x1 == px && y1 == py)
            return 1;
        if (y1 == py && y2 == py) {
            if (std::min(x1, x2) <= px && px <= std::max(x1, x2))
                return 1;
            continue;
        }
        // For the diamond (1, 0), (2, 1), (1, 2), (0, 1) and the point (1, 1), the vertex (2, 1)
        // on the ray counts once: its lower edge gets past this test and its upper edge does not.
        // The result is 1.
        if ((y1 < py) == (y2 < py) || px > std::max(x1, x2))
            continue;
        if (x1 == x2) {
            if (px == x1)
                return 1;
            ++crossings;
            continue;
        }
        const double xc = double(x1) + (double(py) - y1) * (double(x2) - x1) / (double(y2) - y1);
        if (std::fabs(px - xc) < 2.220446e-16)
            return 1;
        if (px < xc)
            ++crossings;
    }
    return crossings % 2;
}

int pointInPolygon2D(const std::vector<point3<float>>& polygon, float x, float y)
{
    return pointInPolygon2D(polygon.data(), static_cast<int>(polygon.size()), x, y);
}

// The vector's length is the area and its direction is opposite to (b - a) x (c - a). For a = (0,
// 0, 0), b = (1, 0, 0) and c = (0, 1, 0) it is (0, 0, -0.5).
point3<float> triangleAreaVector(const point3<float>& a, const point3<float>& b, const point3<float>& c)
{
    return (c - a).cross(b - a) * 0.5f;
}

float pointSquaredDistance(const point3<float>& a, const point3<float>& b) { return (b - a).squaredLength(); }

float pointDistance(const point3<float>& a, const point3<float>& b)
{
    return mathBase<float>::sqrt(pointSquaredDistance(a, b));
}

float vectorLength3(const point3<float>& v) { return mathBase<float>::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

point3<float> subtractPoint3(const point3<float>& a, const point3<float>& b) { return a - b; }

void normalizeOrXAxis(point3<float>& v, point3<float>& out)
{
    const float len = vectorLength3(v);
    if (len <= 0.0f)
        v = point3<float>(1, 0, 0);
    else
        v *= 1.0f / len;
    out = v;
}

void rotateVector2ByDegrees(double x, double y, double angle, double& outX, double& outY)
{
    const double r = angle / 57.29577951308232;
    // The length is taken before normalising and multiplied back at the end, so rounding in the
    // sine and cosine does not build up in it. (2, 0) turned by 90 degrees gives (0, 2) within
    // rounding.
    const double len = std::sqrt(x * x + y * y);
    point2<double> u(x, y);
    u.normalize();
    point2<double> turned(std::cos(r) * u.x - std::sin(r) * u.y, std::cos(r) * u.y + std::sin(r) * u.x);
    turned.normalize();
    outX = turned.x * len;
    outY = turned.y * len;
}

} // namespace VYR::MATH
