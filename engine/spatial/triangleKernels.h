// The two per-triangle routines in the inner loops of the spatial indexes:
// the closest point of a triangle to a point, and a watertight ray-triangle
// test. Both are inline and allocation-free; both stay exact enough on the
// slivers and the collinear faces that real scans contain.
#pragma once

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/math/point3.h"
#include "engine/math/ray3.h"

namespace VYR::MATH::SPATIAL {

namespace DETAIL {

// Ericson's region walk ("Real-Time Collision Detection", 5.1.5) in T.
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
        closest = a + ab * (d1 / (d1 - d3));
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
        closest = a + ac * (d2 / (d2 - d6));
        return;
    }
    const T va = d3 * d6 - d5 * d4;
    if (va <= T(0) && d4 - d3 >= T(0) && d5 - d6 >= T(0)) {
        closest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    const T sum = va + vb + vc;
    if (!(sum > T(0))) {
        // Only a triangle without area gets here: its nearest edge point.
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
    // The shear as three rows: (x, y, z) of a point relative to the origin
    // are its dot products with ux, uy and uz.
    point3<float> ux, uy, uz;
    float dz; // the direction's component along the sheared z axis

    explicit watertightRay(const ray3<float>& ray) : origin(ray.origin), direction(ray.direction)
    {
        const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
        const int kz = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
        int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
        if (direction[kz] < 0.0f)
            std::swap(kx, ky);
        dz = direction[kz];
        ux = uy = uz = point3<float>(0, 0, 0);
        ux[kx] = 1.0f;
        ux[kz] = -direction[kx] / dz;
        uy[ky] = 1.0f;
        uy[kz] = -direction[ky] / dz;
        uz[kz] = 1.0f / dz;
    }

    // Either winding. On a hit: the ray parameter t (negative behind the
    // origin) and the weights of b and c (the point is a + (b - a)u + (c - a)v).
    // A ray lying in the triangle's plane (|determinant| below 1e-8, as the
    // one-sided test has it) misses.
    bool intersect(
        const point3<float>& a, const point3<float>& b, const point3<float>& c, float& t, float& u, float& v) const
    {
        const point3<float> A = a - origin, B = b - origin, C = c - origin;
        const float Ax = A.dot(ux), Ay = A.dot(uy);
        const float Bx = B.dot(ux), By = B.dot(uy);
        const float Cx = C.dot(ux), Cy = C.dot(uy);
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
        t = (U * A.dot(uz) + V * B.dot(uz) + W * C.dot(uz)) * inv;
        u = V * inv;
        v = W * inv;
        return true;
    }
};

} // namespace VYR::MATH::SPATIAL
