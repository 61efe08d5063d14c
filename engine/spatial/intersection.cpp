// Intersection tests of linear components with triangles and planes, and of
// triangles with triangles and planes.
//
// ray3Triangle is the test of Möller and Trumbore ("Fast, Minimum Storage
// Ray/Triangle Intersection", 1997) with the back-face culling branch.
// triangleTriangle and coplanarTriangleTriangle are Möller's interval-overlap
// test ("A Fast Triangle-Triangle Intersection Test", 1997).
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <limits>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/capsule3.h"
#include "engine/math/line3.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"
#include "engine/spatial/distance.h"

namespace VYR::MATH {

namespace {

constexpr int X = 0, Y = 1, Z = 2;

// The sign of a product, formed in single precision for int so that large
// coordinates cannot overflow.
template <class T> inline auto product(T a, T b)
{
    if constexpr (std::is_same_v<T, int>)
        return static_cast<float>(a) * static_cast<float>(b);
    else
        return a * b;
}

template <class T> inline void cross(T out[3], const T a[3], const T b[3])
{
    out[X] = a[Y] * b[Z] - a[Z] * b[Y];
    out[Y] = a[Z] * b[X] - a[X] * b[Z];
    out[Z] = a[X] * b[Y] - a[Y] * b[X];
}

template <class T> inline T dot(const T a[3], const T b[3]) { return a[X] * b[X] + a[Y] * b[Y] + a[Z] * b[Z]; }

template <class T> inline void sub(T out[3], const T a[3], const T b[3])
{
    out[X] = a[X] - b[X];
    out[Y] = a[Y] - b[Y];
    out[Z] = a[Z] - b[Z];
}

// The signed plane values of a triangle's vertices, with values below the
// tolerance snapped to 0.
template <class T> inline void planeValues(const T n[3], T d, const T* p[3], T tolerance, T out[3])
{
    for (int k = 0; k < 3; ++k) {
        out[k] = dot(n, p[k]) + d;
        if (mathBase<T>::fAbs(out[k]) < tolerance)
            out[k] = 0;
    }
}

// The interval where the triangle with projected vertices vp and plane values
// dv crosses the other triangle's plane. Returns 1 with the two ends, 0 when
// the triangles are coplanar, -1 when a zero divisor would follow.
template <class T> int triangleInterval(const T vp[3], const T dv[3], T& end0, T& end1)
{
    // isect(P, Q, R): the crossings of the edges PQ and PR, P alone on its side.
    auto isect = [&](int p, int q, int r) {
        const T dpq = dv[p] - dv[q];
        const T dpr = dv[p] - dv[r];
        if (dpq == T(0) || dpr == T(0))
            return -1;
        end0 = vp[p] + (vp[q] - vp[p]) * dv[p] / dpq;
        end1 = vp[p] + (vp[r] - vp[p]) * dv[p] / dpr;
        return 1;
    };
    if (product(dv[0], dv[1]) > 0)
        return isect(2, 0, 1);
    if (product(dv[0], dv[2]) > 0)
        return isect(1, 0, 2);
    if (product(dv[1], dv[2]) > 0 || dv[0] != T(0))
        return isect(0, 1, 2);
    if (dv[1] != T(0))
        return isect(1, 0, 2);
    if (dv[2] != T(0))
        return isect(2, 0, 1);
    return 0;
}

// Orders the ends (in T: a float temporary would round the double
// instance's larger end, and touching or barely overlapping intervals
// would come apart).
template <class T> inline void sortEnds(T& a, T& b)
{
    if (a > b)
        std::swap(a, b);
}

// ---- The coplanar test, all in single precision.

template <class T> inline float diff(T a, T b) { return static_cast<float>(a - b); }

// Whether the edge P Q crosses one of the edges of triangle (u0, u1, u2) in
// the projection (i0, i1); end points count, parallel edges never cross.
template <class T> bool edgeAgainstEdges(int i0, int i1, const T p[3], const T q[3], const T* u[3])
{
    const float ax = diff(q[i0], p[i0]);
    const float ay = diff(q[i1], p[i1]);
    for (int k = 0; k < 3; ++k) {
        const T* r = u[k];
        const T* s = u[(k + 1) % 3];
        const float bx = diff(r[i0], s[i0]);
        const float by = diff(r[i1], s[i1]);
        const float cx = diff(p[i0], r[i0]);
        const float cy = diff(p[i1], r[i1]);
        const float f = ay * bx - ax * by;
        const float d = by * cx - bx * cy;
        if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
            const float e = ax * cy - ay * cx;
            if (f > 0) {
                if (e >= 0 && e <= f)
                    return true;
            } else if (e <= 0 && e >= f) {
                return true;
            }
        }
    }
    return false;
}

// Whether x lies strictly inside triangle r in the projection (i0, i1).
template <class T> bool pointInTriangle(int i0, int i1, const T x[3], const T* r[3])
{
    float values[3];
    for (int k = 0; k < 3; ++k) {
        const T* ra = r[k];
        const T* rb = r[(k + 1) % 3];
        const float a = diff(rb[i1], ra[i1]);
        const float b = -diff(rb[i0], ra[i0]);
        const float c = -a * static_cast<float>(ra[i0]) - b * static_cast<float>(ra[i1]);
        values[k] = a * static_cast<float>(x[i0]) + b * static_cast<float>(x[i1]) + c;
    }
    return values[0] * values[1] > 0 && values[0] * values[2] > 0;
}

} // namespace

template <class T> T intersection<T>::fixedTolerance()
{
    if constexpr (std::is_same_v<T, int>)
        return 0;
    else
        return static_cast<T>(1e-8);
}

// ------------------------------------------------ linear components

template <class T>
bool intersection<T>::ray3Triangle(
    const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, T& u, T& v)
{
    const T tolerance = fixedTolerance();
    const point3<T> e1 = v1 - v0;
    const point3<T> e2 = v2 - v0;
    const point3<T> p = ray.direction.cross(e2);
    const T det = e1.dot(p);
    // det = 0 also in the int instance, whose tolerance is 0.
    if (mathBase<T>::fAbs(det) < tolerance || det == T(0))
        return false;
    const point3<T> s = ray.origin - v0;
    const T a = s.dot(p);
    // With det < 0 no a passes: only front faces are hit.
    const T slack = tolerance * det;
    if (a < -slack || a > det + slack)
        return false;
    const point3<T> q = s.cross(e1);
    const T b = ray.direction.dot(q);
    if (b < -slack || a + b > det + slack)
        return false;
    const T invDet = T(1) / det;
    u = a * invDet;
    v = b * invDet;
    return true;
}

template <class T>
bool intersection<T>::ray3Triangle(
    const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, point3<T>& hit)
{
    T u, v;
    if (!ray3Triangle(ray, v0, v1, v2, u, v))
        return false;
    hit = v0 + (v1 - v0) * u + (v2 - v0) * v;
    return true;
}

template <class T>
bool intersection<T>::plane3Segment3(const plane3<T>& plane, const point3<T>& p, const point3<T>& q, point3<T>& hit)
{
    const T tolerance = fixedTolerance();
    const T m = plane.normal.dot(q - p);
    if ((-tolerance < m && m < tolerance) || m == T(0))
        return false;
    const T t = (plane.d - plane.normal.dot(p)) / m;
    if (t < T(0) || t > T(1))
        return false;
    hit = p * (T(1) - t) + q * t;
    return true;
}

namespace {

template <class T, class L> bool linearPlane(const plane3<T>& plane, const L& line, T tolerance, point3<T>& hit)
{
    const T m = plane.normal.dot(line.direction);
    if ((-tolerance < m && m < tolerance) || m == T(0))
        return false;
    const T t = (plane.d - plane.normal.dot(line.origin)) / m;
    hit = line.origin + line.direction * t;
    return true;
}

} // namespace

template <class T> bool intersection<T>::line3Plane3(const plane3<T>& plane, const line3<T>& line, point3<T>& hit)
{
    return linearPlane(plane, line, fixedTolerance(), hit);
}

template <class T> bool intersection<T>::ray3Plane3(const plane3<T>& plane, const ray3<T>& ray, point3<T>& hit)
{
    return linearPlane(plane, ray, fixedTolerance(), hit);
}

template <class T> bool intersection<T>::ray3Ray3(const ray3<T>& first, const ray3<T>& second, point3<T>& hit)
{
    static constexpr int pairs[3][2] = {{X, Y}, {X, Z}, {Y, Z}};
    const point3<T>& o1 = first.origin;
    const point3<T>& d1 = first.direction;
    const point3<T>& o2 = second.origin;
    const point3<T>& d2 = second.direction;
    for (const auto& pair : pairs) {
        const int i = pair[0];
        const int j = pair[1];
        const T det = d2[i] * d1[j] - d2[j] * d1[i];
        if (mathBase<T>::fAbs(det) > mathBase<T>::EPSILON()) {
            const T t = (d2[i] * (o2[j] - o1[j]) - d2[j] * (o2[i] - o1[i])) / det;
            hit = o1 + d1 * t;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------ triangles

template <class T>
bool intersection<T>::triangleTriangle(
    const T v0[3], const T v1[3], const T v2[3], const T u0[3], const T u1[3], const T u2[3])
{
    const T tolerance = fixedTolerance();
    const T* v[3] = {v0, v1, v2};
    const T* u[3] = {u0, u1, u2};
    T e1[3], e2[3], n1[3], n2[3];

    // The second triangle against the first one's plane.
    sub(e1, v1, v0);
    sub(e2, v2, v0);
    cross(n1, e1, e2);
    const T d1 = -dot(n1, v0);
    T du[3];
    planeValues(n1, d1, u, tolerance, du);
    if (product(du[0], du[1]) > 0 && product(du[0], du[2]) > 0)
        return false;

    // The first triangle against the second one's plane.
    sub(e1, u1, u0);
    sub(e2, u2, u0);
    cross(n2, e1, e2);
    const T d2 = -dot(n2, u0);
    T dv[3];
    planeValues(n2, d2, v, tolerance, dv);
    if (product(dv[0], dv[1]) > 0 && product(dv[0], dv[2]) > 0)
        return false;

    // Both intervals lie on the planes' common line; project onto the axis
    // where its direction is largest.
    T direction[3];
    cross(direction, n1, n2);
    int index = X;
    T largest = mathBase<T>::fAbs(direction[X]);
    if (mathBase<T>::fAbs(direction[Y]) > largest) {
        largest = mathBase<T>::fAbs(direction[Y]);
        index = Y;
    }
    if (mathBase<T>::fAbs(direction[Z]) > largest)
        index = Z;
    const T vp[3] = {v0[index], v1[index], v2[index]};
    const T up[3] = {u0[index], u1[index], u2[index]};

    T a0, a1, b0, b1;
    int state = triangleInterval(vp, dv, a0, a1);
    if (state == 0)
        return coplanarTriangleTriangle(n1, v0, v1, v2, u0, u1, u2) != 0;
    if (state < 0)
        return false;
    state = triangleInterval(up, du, b0, b1);
    if (state == 0)
        return coplanarTriangleTriangle(n1, v0, v1, v2, u0, u1, u2) != 0;
    if (state < 0)
        return false;
    sortEnds(a0, a1);
    sortEnds(b0, b1);
    return !(a1 < b0 || b1 < a0);
}

template <class T>
int intersection<T>::coplanarTriangleTriangle(
    const T n[3], const T v0[3], const T v1[3], const T v2[3], const T u0[3], const T u1[3], const T u2[3])
{
    // Project onto the coordinate plane where the triangles' area is largest.
    const T a = mathBase<T>::fAbs(n[X]);
    const T b = mathBase<T>::fAbs(n[Y]);
    const T c = mathBase<T>::fAbs(n[Z]);
    int i0, i1;
    if (a > b) {
        if (a > c) {
            i0 = Y;
            i1 = Z;
        } else {
            i0 = X;
            i1 = Y;
        }
    } else if (c > b) {
        i0 = X;
        i1 = Y;
    } else {
        i0 = X;
        i1 = Z;
    }
    const T* v[3] = {v0, v1, v2};
    const T* u[3] = {u0, u1, u2};
    for (int k = 0; k < 3; ++k)
        if (edgeAgainstEdges(i0, i1, v[k], v[(k + 1) % 3], u))
            return 1;
    // No edges cross: one triangle may hold the other.
    if (pointInTriangle(i0, i1, v0, u))
        return 1;
    if (pointInTriangle(i0, i1, u0, v))
        return 1;
    return 0;
}

template <class T>
bool intersection<T>::planeTriangle(const plane3<T>& plane, const point3<T>& v0, const point3<T>& v1,
    const point3<T>& v2, planeTriangleIntersectionDescription<T>& description)
{
    const T epsilon = mathBase<T>::EPSILON();
    const point3<T>* v[3] = {&v0, &v1, &v2};
    T s[3];
    int sign[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = plane.normal.dot(*v[k]) - plane.d;
        if (mathBase<T>::fAbs(s[k]) <= epsilon)
            s[k] = 0;
        sign[k] = s[k] > T(0) ? 1 : (s[k] < T(0) ? -1 : 0);
    }
    // The crossing on edge v_i v_j, whose ends lie on opposite sides.
    auto crossing = [&](int i, int j) {
        const T f = s[i] / (s[i] - s[j]);
        const point3<T>& a = *v[i];
        const point3<T>& b = *v[j];
        return point3<T>(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
    };
    auto answer = [&](int type, int count) {
        description.type = type;
        description.numPoints = count;
        return type != 0;
    };
    const int zeros = (sign[0] == 0) + (sign[1] == 0) + (sign[2] == 0);
    if (zeros == 3) {
        description.points[0] = v0;
        description.points[1] = v1;
        description.points[2] = v2;
        return answer(1, 3);
    }
    if (zeros == 0) {
        if (sign[0] == sign[1] && sign[0] == sign[2])
            return answer(0, 0);
        if (sign[0] == sign[1]) {
            description.points[0] = crossing(0, 2);
            description.points[1] = crossing(1, 2);
        } else if (sign[0] == sign[2]) {
            description.points[0] = crossing(0, 1);
            description.points[1] = crossing(1, 2);
        } else {
            description.points[0] = crossing(0, 1);
            description.points[1] = crossing(0, 2);
        }
        return answer(2, 2);
    }
    if (zeros == 2) {
        // The edge between the two vertices in the plane, in vertex order.
        int n = 0;
        for (int k = 0; k < 3; ++k)
            if (sign[k] == 0)
                description.points[n++] = *v[k];
        return answer(2, 2);
    }
    // One vertex k in the plane; i < j are the others.
    const int k = sign[0] == 0 ? 0 : (sign[1] == 0 ? 1 : 2);
    const int i = k == 0 ? 1 : 0;
    const int j = k == 2 ? 1 : 2;
    if (sign[i] == sign[j]) {
        description.points[0] = *v[k];
        return answer(3, 1);
    }
    description.points[0] = crossing(i, j);
    description.points[1] = *v[k];
    return answer(2, 2);
}

} // namespace VYR::MATH

#include "engine/spatial/intersectionVolume.inl"
#include "engine/spatial/intersectionPoint.inl"

namespace VYR::MATH {

template class intersection<int>;
template class intersection<float>;
template class intersection<double>;

} // namespace VYR::MATH
