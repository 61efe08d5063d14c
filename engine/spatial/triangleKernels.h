// The two per-triangle routines in the inner loops of the spatial indexes:
// the closest point of a triangle to a point, and a watertight ray-triangle
// test. Both are inline and allocation-free; both stay exact enough on the
// slivers and the collinear faces that real scans contain.
#pragma once

#include <cmath>
#include <cstdlib>
#include <utility>

#include <immintrin.h>

#include "engine/math/point3.h"
#include "engine/math/ray3.h"

namespace VYR::MATH::SPATIAL {

namespace DETAIL {

// The nearest point of the three edges: the answer for a triangle without
// area, which is one of its edges.
template <class T>
inline void nearestOnEdges(
    const point3<T>& p, const point3<T>& a, const point3<T>& b, const point3<T>& c, point3<T>& closest)
{
    const point3<T>* v[3] = {&a, &b, &c};
    T best = T(-1);
    for (int k = 0; k < 3; ++k) {
        const point3<T>& s = *v[k];
        const point3<T> e = *v[(k + 1) % 3] - s;
        const T ee = e.dot(e);
        T t = ee > T(0) ? (p - s).dot(e) / ee : T(0);
        t = t < T(0) ? T(0) : (t > T(1) ? T(1) : t);
        const point3<T> q = s + e * t;
        const T d = (q - p).squaredLength();
        if (best < T(0) || d < best) {
            best = d;
            closest = q;
        }
    }
}

// Ericson's region walk ("Real-Time Collision Detection", 5.1.5) in T. An
// edge region whose edge has no length (two corners at one point, or so
// close that the edge's projections cancel) has no parameter along it: the
// triangle is then one of its other edges, and is measured as such.
template <class T>
inline void closestOnTriangle(
    const point3<T>& p, const point3<T>& a, const point3<T>& b, const point3<T>& c, point3<T>& closest)
{
    const point3<T> ab = b - a, ac = c - a, ap = p - a;
    const T d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= T(0) && d2 <= T(0)) {
        closest = a;
        return;
    }
    const point3<T> bp = p - b;
    const T d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= T(0) && d4 <= d3) {
        closest = b;
        return;
    }
    const T vc = d1 * d4 - d3 * d2;
    if (vc <= T(0) && d1 >= T(0) && d3 <= T(0)) {
        const T den = d1 - d3;
        if (den > T(0))
            closest = a + ab * (d1 / den);
        else
            nearestOnEdges(p, a, b, c, closest);
        return;
    }
    const point3<T> cp = p - c;
    const T d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= T(0) && d5 <= d6) {
        closest = c;
        return;
    }
    const T vb = d5 * d2 - d1 * d6;
    if (vb <= T(0) && d2 >= T(0) && d6 <= T(0)) {
        const T den = d2 - d6;
        if (den > T(0))
            closest = a + ac * (d2 / den);
        else
            nearestOnEdges(p, a, b, c, closest);
        return;
    }
    const T va = d3 * d6 - d5 * d4;
    if (va <= T(0) && d4 - d3 >= T(0) && d5 - d6 >= T(0)) {
        const T den = (d4 - d3) + (d5 - d6);
        if (den > T(0))
            closest = b + (c - b) * ((d4 - d3) / den);
        else
            nearestOnEdges(p, a, b, c, closest);
        return;
    }
    const T sum = va + vb + vc;
    if (!(sum > T(0))) {
        nearestOnEdges(p, a, b, c, closest);
        return;
    }
    const T inv = T(1) / sum;
    closest = a + ab * (vb * inv) + ac * (vc * inv);
}

} // namespace DETAIL

// Squared distance from p to the triangle (a, b, c) and its nearest point.
// Well-shaped triangles are measured in float; a sliver (the sine of its
// angle at a below 1e-2), whose region tests would cancel to rounding
// noise in float, is measured in double.
inline float squaredDistanceToTriangle(const point3<float>& p, const point3<float>& a, const point3<float>& b,
    const point3<float>& c, point3<float>& closest)
{
    const point3<float> ab = b - a, ac = c - a;
    const point3<float> n = ab.cross(ac);
    const float abab = ab.dot(ab), acac = ac.dot(ac);
    if (n.dot(n) > 1e-4f * abab * acac) {
        DETAIL::closestOnTriangle(p, a, b, c, closest);
    } else {
        using D = point3<double>;
        D q;
        DETAIL::closestOnTriangle(D(p.x, p.y, p.z), D(a.x, a.y, a.z), D(b.x, b.y, b.z), D(c.x, c.y, c.z), q);
        closest = point3<float>(float(q.x), float(q.y), float(q.z));
    }
    return (closest - p).squaredLength();
}

// A ray prepared for the watertight triangle test (Woop, Benthin and Wald,
// "Watertight Ray/Triangle Intersection", 2013): the coordinates are sheared
// so that the ray runs along +z through the origin, and the triangle is
// tested by the signs of three 2D edge functions. Edges and vertices shared
// by two triangles are never missed by both of them.
struct watertightRay {
    point3<float> origin, direction;
    // The shear: a point (x, y, z) relative to the origin goes to
    // (x[kx] + sx·x[kz], x[ky] + sy·x[kz], sz·x[kz]), where kz is the axis of
    // the direction's largest component.
    int kx, ky, kz;
    float sx, sy, sz;
    float dz; // the direction's component along the sheared z axis

    explicit watertightRay(const ray3<float>& ray) : origin(ray.origin), direction(ray.direction)
    {
        const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
        kz = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
        kx = (kz + 1) % 3;
        ky = (kx + 1) % 3;
        if (direction[kz] < 0.0f)
            std::swap(kx, ky);
        dz = direction[kz];
        sx = -direction[kx] / dz;
        sy = -direction[ky] / dz;
        sz = 1.0f / dz;
    }

    // Either winding. On a hit: the ray parameter t (negative behind the
    // origin) and the weights of b and c (the point is a + (b - a)u + (c - a)v).
    // A ray lying in the triangle's plane (|determinant| below 1e-8, as the
    // one-sided test has it) misses.
    bool intersect(
        const point3<float>& a, const point3<float>& b, const point3<float>& c, float& t, float& u, float& v) const
    {
        const point3<float> A = a - origin, B = b - origin, C = c - origin;
        const float Ax = A[kx] + sx * A[kz], Ay = A[ky] + sy * A[kz];
        const float Bx = B[kx] + sx * B[kz], By = B[ky] + sy * B[kz];
        const float Cx = C[kx] + sx * C[kz], Cy = C[ky] + sy * C[kz];
        float U = Cx * By - Cy * Bx;
        float V = Ax * Cy - Ay * Cx;
        float W = Bx * Ay - By * Ax;
        if (U == 0.0f || V == 0.0f || W == 0.0f) {
            // On an edge in float: decide in double, as the reference does.
            U = float(double(Cx) * double(By) - double(Cy) * double(Bx));
            V = float(double(Ax) * double(Cy) - double(Ay) * double(Cx));
            W = float(double(Bx) * double(Ay) - double(By) * double(Ax));
        }
        if ((U < 0.0f || V < 0.0f || W < 0.0f) && (U > 0.0f || V > 0.0f || W > 0.0f))
            return false;
        const float det = U + V + W;
        // Times the direction's sheared z this is the determinant of the
        // one-sided test.
        if (!(std::fabs(det * dz) >= 1e-8f))
            return false;
        const float inv = 1.0f / det;
        t = (U * (sz * A[kz]) + V * (sz * B[kz]) + W * (sz * C[kz])) * inv;
        u = V * inv;
        v = W * inv;
        return true;
    }

    // Four triangles at once (corners a[i], b[i], c[i] for lanes i below
    // count), lane by lane the very operations of intersect, so that every
    // lane answers exactly as intersect would; a lane whose edge functions
    // round to zero is handed to intersect itself. Returns the mask of the
    // lanes hit (bit i for lane i) with their t, u and v.
    int intersect4(const point3<float>* const (&a)[4], const point3<float>* const (&b)[4],
        const point3<float>* const (&c)[4], int count, float (&t)[4], float (&u)[4], float (&v)[4]) const
    {
        const int used = (1 << count) - 1;
        auto lane = [&](const point3<float>* const(&p)[4], int axis) {
            auto at = [&](int i) { return (*p[i < count ? i : 0])[axis]; };
            return _mm_setr_ps(at(0), at(1), at(2), at(3));
        };
        // The corners relative to the origin, then sheared, as intersect does.
        struct relative {
            __m128 x, y, z;
        };
        const __m128 ox = _mm_set1_ps(origin[kx]), oy = _mm_set1_ps(origin[ky]), oz = _mm_set1_ps(origin[kz]);
        const __m128 shearX = _mm_set1_ps(sx), shearY = _mm_set1_ps(sy);
        auto sheared = [&](const point3<float>* const(&p)[4]) {
            const __m128 z = _mm_sub_ps(lane(p, kz), oz);
            return relative{_mm_add_ps(_mm_sub_ps(lane(p, kx), ox), _mm_mul_ps(shearX, z)),
                _mm_add_ps(_mm_sub_ps(lane(p, ky), oy), _mm_mul_ps(shearY, z)), z};
        };
        const relative A = sheared(a), B = sheared(b), C = sheared(c);
        const __m128 Ax = A.x, Ay = A.y, Bx = B.x, By = B.y, Cx = C.x, Cy = C.y;
        const __m128 U = _mm_sub_ps(_mm_mul_ps(Cx, By), _mm_mul_ps(Cy, Bx));
        const __m128 V = _mm_sub_ps(_mm_mul_ps(Ax, Cy), _mm_mul_ps(Ay, Cx));
        const __m128 W = _mm_sub_ps(_mm_mul_ps(Bx, Ay), _mm_mul_ps(By, Ax));
        const __m128 zero = _mm_setzero_ps();
        const int onEdge
            = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(U, zero), _mm_cmpeq_ps(V, zero)), _mm_cmpeq_ps(W, zero)))
            & used;
        const __m128 negative
            = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(U, zero), _mm_cmplt_ps(V, zero)), _mm_cmplt_ps(W, zero));
        const __m128 positive
            = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(U, zero), _mm_cmpgt_ps(V, zero)), _mm_cmpgt_ps(W, zero));
        const __m128 det = _mm_add_ps(_mm_add_ps(U, V), W);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 steep = _mm_cmpge_ps(_mm_and_ps(_mm_mul_ps(det, _mm_set1_ps(dz)), absMask), _mm_set1_ps(1e-8f));
        int hits = _mm_movemask_ps(_mm_andnot_ps(_mm_and_ps(negative, positive), steep)) & used & ~onEdge;
        if (hits) {
            const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), det);
            const __m128 shearZ = _mm_set1_ps(sz);
            const __m128 sum
                = _mm_add_ps(_mm_add_ps(_mm_mul_ps(U, _mm_mul_ps(shearZ, A.z)), _mm_mul_ps(V, _mm_mul_ps(shearZ, B.z))),
                    _mm_mul_ps(W, _mm_mul_ps(shearZ, C.z)));
            _mm_storeu_ps(t, _mm_mul_ps(sum, inv));
            _mm_storeu_ps(u, _mm_mul_ps(V, inv));
            _mm_storeu_ps(v, _mm_mul_ps(W, inv));
        }
        for (int i = 0; i < count; ++i)
            if ((onEdge >> i & 1) && intersect(*a[i], *b[i], *c[i], t[i], u[i], v[i]))
                hits |= 1 << i;
        return hits;
    }
};

} // namespace VYR::MATH::SPATIAL
