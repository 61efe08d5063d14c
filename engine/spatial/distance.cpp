// Distances between points, planes, lines, rays, segments and spheres.
//
// The linear-component pairs follow Eberly's closed forms (Geometric Tools,
// DistLine3Line3, DistRay3Segment3 and relatives): with unit directions the
// squared distance of o0 + s0·d0 and o1 + s1·d1 is a quadratic in (s0, s1)
// whose unconstrained minimum lies at (a01·b1 − b0, a01·b0 − b1)/det; the
// constrained cases clamp one parameter and solve for the other.
//
// Two changes keep nearly parallel pairs exact to the precision of T. The
// textbook det = 1 − a01² and its numerators cancel to rounding noise when
// the directions are nearly parallel (normalised directions give det of
// about 1e-7 in float even for parallel lines, and the general formula then
// answers anything). Here det = |d0 × d1|² and the numerators are the
// equivalent n·(d1 × Δ) and n·(d0 × Δ) with n = d0 × d1, which stay
// accurate down to a few ulps of angle, and directions within a few ulps of
// parallel take the parallel branch. The squared distance is then measured
// between the two closest points themselves, never through the expanded
// quadratic, whose terms grow as 1/det and cancel.
#include "engine/spatial/distance.h"

#include <type_traits>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/line3.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH {

namespace {

// The shared quantities of two linear components o0 + s0·d0 and o1 + s1·d1.
template <class T> struct linearPair {
    point3<T> delta, d0, d1, n;
    T a01, b0, b1, det;
    // Directions within a few ulps of parallel (exactly parallel in int):
    // the general formula would divide rounding noise by rounding noise.
    bool parallel;

    linearPair(const point3<T>& o0, const point3<T>& d0_, const point3<T>& o1, const point3<T>& d1_)
        : delta(o0 - o1)
        , d0(d0_)
        , d1(d1_)
        , n(d0_.cross(d1_))
    {
        a01 = -d0.dot(d1);
        b0 = d0.dot(delta);
        b1 = -d1.dot(delta);
        // |d0 × d1|² = 1 − a01² for unit directions, without the cancellation.
        det = n.dot(n);
        if constexpr (std::is_integral_v<T>) {
            parallel = det == 0;
        } else {
            const T tolerance = T(64) * mathBase<T>::EPSILON() * mathBase<T>::EPSILON();
            parallel = det <= tolerance * d0.dot(d0) * d1.dot(d1);
        }
    }

    // The unconstrained minimum scaled by det (valid when not parallel).
    T unscaledS0() const { return n.dot(d1.cross(delta)); }
    T unscaledS1() const { return n.dot(d0.cross(delta)); }
    // The best s0 for a given s1, and the best s1 for a given s0.
    T s0For(T s1) const { return -(a01 * s1 + b0); }
    T s1For(T s0) const { return -(a01 * s0 + b1); }
    // The squared distance of the two points at s0 and s1.
    T at(T s0, T s1) const
    {
        const point3<T> v = delta + d0 * s0 - d1 * s1;
        return v.dot(v);
    }
};

} // namespace

// ---------------------------------------------------------------- points

template <class T> T distance<T>::squaredPoint3Point3(const point3<T>& a, const point3<T>& b)
{
    const T dx = a.x - b.x;
    const T dy = a.y - b.y;
    const T dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

template <class T> T distance<T>::point3Point3(const point3<T>& a, const point3<T>& b)
{
    return mathBase<T>::sqrt(squaredPoint3Point3(a, b));
}

template <class T> T distance<T>::signedPoint3Point3(const point3<T>& p, const point3<T>& n, const point3<T>& q)
{
    point3<T> v = p - q;
    const T length = mathBase<T>::sqrt(v.dot(v));
    v.normalize();
    return n.dot(v) < T(0) ? length : -length;
}

template <class T> T distance<T>::squaredPoint2Point2(const point2<T>& a, const point2<T>& b)
{
    const T dx = a.x - b.x;
    const T dy = a.y - b.y;
    return dx * dx + dy * dy;
}

template <class T> T distance<T>::point2Point2(const point2<T>& a, const point2<T>& b)
{
    return mathBase<T>::sqrt(squaredPoint2Point2(a, b));
}

template <class T> T distance<T>::plane3Point3(const plane3<T>& plane, const point3<T>& p)
{
    return plane.normal.dot(p) - plane.d;
}

// ---------------------------------------------------- point to a linear one

template <class T> T distance<T>::squaredPoint3Line3(const point3<T>& p, const line3<T>& line)
{
    const T t = line.direction.dot(p - line.origin);
    const point3<T> closest = line.origin + line.direction * t;
    return (closest - p).squaredLength();
}

template <class T> T distance<T>::point3Line3(const point3<T>& p, const line3<T>& line)
{
    return mathBase<T>::sqrt(squaredPoint3Line3(p, line));
}

template <class T> T distance<T>::squaredPoint3Ray3(const point3<T>& p, const ray3<T>& ray)
{
    const T t = ray.direction.dot(p - ray.origin);
    const point3<T> closest = t > T(0) ? ray.origin + ray.direction * t : ray.origin;
    return (closest - p).squaredLength();
}

template <class T> T distance<T>::point3Ray3(const point3<T>& p, const ray3<T>& ray)
{
    return mathBase<T>::sqrt(squaredPoint3Ray3(p, ray));
}

template <class T> T distance<T>::squaredPoint3Segment3(const point3<T>& p, const segment3<T>& seg)
{
    const T e = seg.extent;
    const T t = seg.direction.dot(p - seg.origin);
    point3<T> closest;
    if (t <= -e)
        closest = seg.origin - seg.direction * e;
    else if (t < e)
        closest = seg.origin + seg.direction * t;
    else
        closest = seg.origin + seg.direction * e;
    return (closest - p).squaredLength();
}

template <class T> T distance<T>::point3Segment3(const point3<T>& p, const segment3<T>& seg)
{
    return mathBase<T>::sqrt(squaredPoint3Segment3(p, seg));
}

// ------------------------------------------------- two linear components

template <class T> T distance<T>::squaredLine3Line3(const line3<T>& l0, const line3<T>& l1)
{
    const linearPair<T> q(l0.origin, l0.direction, l1.origin, l1.direction);
    T s0, s1;
    if (!q.parallel) {
        s0 = q.unscaledS0() / q.det;
        s1 = q.s1For(s0);
    } else {
        s0 = -q.b0;
        s1 = 0;
    }
    return q.at(s0, s1);
}

template <class T> T distance<T>::line3Line3(const line3<T>& l0, const line3<T>& l1)
{
    return mathBase<T>::sqrt(squaredLine3Line3(l0, l1));
}

template <class T> T distance<T>::squaredRay3Ray3(const ray3<T>& r0, const ray3<T>& r1)
{
    const linearPair<T> q(r0.origin, r0.direction, r1.origin, r1.direction);
    T s0, s1;
    // One ray's origin against the other ray.
    auto originOf1 = [&]() {
        s1 = 0;
        s0 = q.b0 >= T(0) ? T(0) : -q.b0;
    };
    auto originOf0 = [&]() {
        s0 = 0;
        s1 = q.b1 >= T(0) ? T(0) : -q.b1;
    };
    if (!q.parallel) {
        s0 = q.unscaledS0();
        s1 = q.unscaledS1();
        if (s0 >= T(0) && s1 >= T(0)) {
            s0 /= q.det;
            s1 = q.s1For(s0);
            if (s1 < T(0))
                s1 = 0;
        } else if (s0 >= T(0)) {
            originOf1();
        } else if (s1 >= T(0)) {
            originOf0();
        } else if (q.b0 < T(0)) {
            originOf1();
        } else {
            originOf0();
        }
    } else if (q.a01 > T(0)) {
        // Opposite directions.
        originOf1();
    } else if (q.b0 >= T(0)) {
        // Same direction, the second origin behind the first.
        s0 = 0;
        s1 = -q.b1;
    } else {
        originOf1();
    }
    return q.at(s0, s1);
}

template <class T> T distance<T>::ray3Ray3(const ray3<T>& r0, const ray3<T>& r1)
{
    return mathBase<T>::sqrt(squaredRay3Ray3(r0, r1));
}

template <class T> T distance<T>::squaredLine3Ray3(const line3<T>& line, const ray3<T>& ray)
{
    const linearPair<T> q(line.origin, line.direction, ray.origin, ray.direction);
    T s0, s1 = q.parallel ? T(0) : q.unscaledS1();
    if (!q.parallel && s1 >= T(0)) {
        s1 /= q.det;
        s0 = q.s0For(s1);
    } else {
        s0 = -q.b0;
        s1 = 0;
    }
    return q.at(s0, s1);
}

template <class T> T distance<T>::line3Ray3(const line3<T>& line, const ray3<T>& ray)
{
    return mathBase<T>::sqrt(squaredLine3Ray3(line, ray));
}

template <class T>
T distance<T>::squaredLine3Segment3(const line3<T>& line, const segment3<T>& seg, point3<T>& closestOnLine,
    point3<T>& closestOnSegment, T& lineParameter, T& segmentParameter)
{
    const linearPair<T> q(line.origin, line.direction, seg.origin, seg.direction);
    const T e = seg.extent;
    T s0, s1;
    if (!q.parallel) {
        s1 = q.unscaledS1();
        const T extDet = e * q.det;
        if (s1 >= -extDet && s1 <= extDet)
            s1 /= q.det;
        else
            s1 = s1 > extDet ? e : -e;
        s0 = q.s0For(s1);
    } else {
        s0 = -q.b0;
        s1 = 0;
    }
    closestOnLine = line.origin + line.direction * s0;
    closestOnSegment = seg.origin + seg.direction * s1;
    lineParameter = s0;
    segmentParameter = s1;
    return q.at(s0, s1);
}

template <class T> T distance<T>::squaredLine3Segment3(const line3<T>& line, const segment3<T>& seg)
{
    point3<T> c0, c1;
    T s0, s1;
    return squaredLine3Segment3(line, seg, c0, c1, s0, s1);
}

template <class T> T distance<T>::line3Segment3(const line3<T>& line, const segment3<T>& seg)
{
    return mathBase<T>::sqrt(squaredLine3Segment3(line, seg));
}

template <class T>
T distance<T>::squaredRay3Segment3(const ray3<T>& ray, const segment3<T>& seg, point3<T>& closestOnRay,
    point3<T>& closestOnSegment, T& rayParameter, T& segmentParameter)
{
    const linearPair<T> q(ray.origin, ray.direction, seg.origin, seg.direction);
    const T e = seg.extent;
    T s0, s1;
    // With s1 fixed: the ray point nearest that segment point, or the origin.
    auto rayPointFor = [&]() {
        s0 = q.s0For(s1);
        if (s0 < T(0))
            s0 = 0;
    };
    // The ray's origin against the whole segment.
    auto originStep = [&]() {
        s0 = 0;
        s1 = -q.b1;
        if (s1 < -e)
            s1 = -e;
        else if (s1 > e)
            s1 = e;
    };
    if (!q.parallel) {
        s0 = q.unscaledS0();
        s1 = q.unscaledS1();
        const T extDet = e * q.det;
        if (s0 >= T(0)) {
            if (s1 >= -extDet && s1 <= extDet)
                s1 /= q.det;
            else
                s1 = s1 > extDet ? e : -e;
            rayPointFor();
        } else if (s1 <= -extDet) {
            if (q.s0For(-e) > T(0)) {
                s1 = -e;
                rayPointFor();
            } else {
                originStep();
            }
        } else if (s1 > extDet) {
            if (q.s0For(e) > T(0)) {
                s1 = e;
                rayPointFor();
            } else {
                originStep();
            }
        } else {
            originStep();
        }
    } else {
        s1 = q.a01 > T(0) ? -e : e;
        rayPointFor();
    }
    closestOnRay = ray.origin + ray.direction * s0;
    closestOnSegment = seg.origin + seg.direction * s1;
    rayParameter = s0;
    segmentParameter = s1;
    return q.at(s0, s1);
}

template <class T> T distance<T>::squaredRay3Segment3(const ray3<T>& ray, const segment3<T>& seg)
{
    point3<T> c0, c1;
    T s0, s1;
    return squaredRay3Segment3(ray, seg, c0, c1, s0, s1);
}

template <class T> T distance<T>::ray3Segment3(const ray3<T>& ray, const segment3<T>& seg)
{
    return mathBase<T>::sqrt(squaredRay3Segment3(ray, seg));
}

// ---------------------------------------------------------------- spheres

template <class T> T distance<T>::sphere3Point3(const sphere3<T>& sphere, const point3<T>& p)
{
    const T gap = mathBase<T>::sqrt((p - sphere.center).squaredLength()) - sphere.radius;
    return gap < T(0) ? T(0) : gap;
}

template <class T> T distance<T>::sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b)
{
    const T gap = mathBase<T>::sqrt((a.center - b.center).squaredLength()) - a.radius - b.radius;
    return gap < T(0) ? T(0) : gap;
}

} // namespace VYR::MATH

#include "engine/spatial/distanceTriangle.inl"
#include "engine/spatial/distanceBox.inl"

namespace VYR::MATH {

template class distance<int>;
template class distance<float>;
template class distance<double>;

} // namespace VYR::MATH
