// Intersection tests between the math primitives: rays, lines, segments,
// planes, triangles, boxes, spheres, capsules and 2D circles. A class of
// static functions only, for T = int, float and double. The engine works in
// float (picking, the AABB trees, manipulators, sections, mesh
// intersection); the double instance serves the double box-subdivision tree.
//
// Conventions:
// - Touching counts as meeting, except where a test says it is strict.
// - A test answers true when the primitives meet. Points, parameters and
//   counts go out through references and mean something only on contact;
//   some tests write them partly on a miss.
// - Tolerances, where a test has one: the fixed tolerance 1e-8 (float: the
//   nearest float, 9.99999994e-9; int: 0), mathBase<T>::EPSILON, and
//   mathBase<T>::MIN_T/MAX_T; every other comparison is with exact 0.
// - Nothing checks its input; degenerate input (zero directions, flat
//   triangles, null volumes) is a miss or a defined answer, never a NaN and,
//   in the int instance, never a division by zero.
// - The ray-triangle test hits front faces only and computes no ray
//   parameter: pickers test a face again with its vertex order reversed.
//
// Functions allocate nothing and keep no state: any thread may call them.
#pragma once

#include "engine/math/mathBase.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/spatial/planeTriangleIntersectionDescription.h"

namespace VYR::MATH {

template <class T> class plane3;
template <class T> class line3;
template <class T> class ray3;
template <class T> class segment3;
template <class T> class capsule3;
template <class T> class sphere3;
template <class T> class axisAlignedBox3;
template <class T> class orientedBox3;

template <class T> class intersection {
public:
    // The fixed tolerance: 1e-8 in T (0 in the int instance).
    static T fixedTolerance();

    // ---- Linear components against triangles and planes.

    // Whether the ray's whole line meets the front face of (v0, v1, v2):
    // contact needs dir·n < 0 with n = (v1 − v0) × (v2 − v0); a triangle behind
    // the origin counts. u, v: weights of v1 and v2 of the crossing; edges are
    // widened by the fixed tolerance in weight units. dir need not be unit.
    static bool ray3Triangle(
        const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, T& u, T& v);
    // As above; hit = v0 + u·(v1 − v0) + v·(v2 − v0).
    static bool ray3Triangle(
        const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, point3<T>& hit);
    // The segment from p to q (ends included) against the plane; a segment
    // whose extent along the normal is below the fixed tolerance misses.
    static bool plane3Segment3(const plane3<T>& plane, const point3<T>& p, const point3<T>& q, point3<T>& hit);
    // The whole line against the plane, behind the origin too; misses only
    // when |n·dir| is below the fixed tolerance.
    static bool line3Plane3(const plane3<T>& plane, const line3<T>& line, point3<T>& hit);
    static bool ray3Plane3(const plane3<T>& plane, const ray3<T>& ray, point3<T>& hit);
    // The crossing of two rays taken to cross, solved in the first coordinate
    // plane (xy, xz, yz) where the directions are not parallel within
    // EPSILON; hit lies on the first ray's line. Neither the sign of the
    // parameters nor the gap of skew rays is tested.
    static bool ray3Ray3(const ray3<T>& first, const ray3<T>& second, point3<T>& hit);

    // ---- Triangles against triangles and planes.

    // Möller's interval-overlap test; vertices as arrays of three T.
    static bool triangleTriangle(
        const T v0[3], const T v1[3], const T v2[3], const T u0[3], const T u1[3], const T u2[3]);
    // Two triangles in the plane with normal n: 1 when they overlap, else 0.
    // Works in single precision in every instance.
    static int coplanarTriangleTriangle(
        const T n[3], const T v0[3], const T v1[3], const T v2[3], const T u0[3], const T u1[3], const T u2[3]);
    // Classifies the triangle against the plane (signed distances within
    // EPSILON count as 0) and fills the record; true unless type is 0.
    static bool planeTriangle(const plane3<T>& plane, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        planeTriangleIntersectionDescription<T>& description);

    // ---- Rays, lines and segments against boxes and spheres.

    // The slab test on a box given as centre ± half, with the ray's inverse
    // direction and sign[k] = 1 where invDirection[k] < 0. t: the entry
    // parameter, 0 when the origin is inside or the box lies behind it (the
    // whole line is tested). A direction component of 0 leaves the interval
    // alone when the origin lies in that slab (faces included) and misses
    // otherwise.
    static bool ray3AxisAlignedBox3(const point3<T>& center, const point3<T>& half, const ray3<T>& ray,
        const point3<T>& invDirection, const unsigned char sign[3], T& t);
    // The box grown by margin on every side.
    static bool ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box, const T& margin, T& t);
    static bool ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box, T& t);
    static bool ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box);
    // 2 when the ray meets the box, with the entry and exit distances along
    // dir (tNear starts at MIN_T: an origin inside gives MIN_T); 0 on a miss,
    // nothing written.
    static char ray3OrientedBox3(const ray3<T>& ray, const orientedBox3<T>& box, T& tNear, T& tFar);
    // As above with the points o + normalised(dir)·t.
    static char ray3OrientedBox3(
        const ray3<T>& ray, const orientedBox3<T>& box, point3<T>& nearPoint, point3<T>& farPoint);
    // Separating-axis test of the ray against the box.
    static bool ray3OrientedBox3(const ray3<T>& ray, const orientedBox3<T>& box);
    // The crossings of the whole line: p at the larger parameter, q at the
    // smaller (equal for a tangent). A zero direction misses.
    static bool line3Sphere3(const sphere3<T>& sphere, const line3<T>& line, point3<T>& p, point3<T>& q);
    static bool ray3Sphere3(const sphere3<T>& sphere, const ray3<T>& ray, point3<T>& p, point3<T>& q);
    // For a unit direction: the origin inside or on the sphere, or the ray
    // heading into it.
    static bool ray3Sphere3(const ray3<T>& ray, const sphere3<T>& sphere);
    // Whether the segment meets the sphere's surface: a segment wholly inside
    // does not.
    static bool segment3Sphere3(const segment3<T>& seg, const sphere3<T>& sphere);

    // ---- 2D line and segment against a circle.

    // The crossings origin + t·dir (dir unit), t ascending; count 0, 1 or 2.
    static bool line2Circle2(
        const point2<T>& origin, const point2<T>& direction, const point2<T>& center, T radius, int& count, T t[2]);
    // The crossings of the segment p0 p1, ordered from p0; a segment wholly
    // inside the circle has none.
    static bool segment2Circle2(const point2<T>& p0, const point2<T>& p1, const point2<T>& center, const T& radius,
        int& count, point2<T> points[2]);

    // ---- Bounding-volume overlap.

    // Whether the plane meets the box, by its four diagonals; a box of zero
    // size never meets a plane.
    static bool plane3axisAlignedBox3(const plane3<T>& plane, const axisAlignedBox3<T>& box);
    // Separating-axis test on the fifteen axes; touching boxes overlap.
    static bool orientedBox3OrientedBox3(const orientedBox3<T>& a, const orientedBox3<T>& b);
    static bool orientedBox3Sphere3(const orientedBox3<T>& box, const sphere3<T>& sphere);
    // The overlap box (A's corners clipped by B's); null and false when they
    // are apart. Touching boxes give a flat box and true.
    static bool axisAlignedBox3AxisAlignedBox3(
        const axisAlignedBox3<T>& a, const axisAlignedBox3<T>& b, axisAlignedBox3<T>& overlap);
    // Strict: boxes that only touch do not overlap.
    static bool axisAlignedBox3AxisAlignedBox3(const axisAlignedBox3<T>& a, const axisAlignedBox3<T>& b);
    static bool axisAlignedBox3Sphere3(const axisAlignedBox3<T>& box, const sphere3<T>& sphere);
    // The lens: radius half the overlap depth, centre the middle of the
    // overlapping stretch of the line of centres (the common centre for
    // concentric spheres); null and false when apart.
    static bool sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b, sphere3<T>& lens);
    static bool sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b);
    static bool capsule3AxisAlignedBox3(const capsule3<T>& capsule, const axisAlignedBox3<T>& box);
    static bool capsule3Triangle3(
        const capsule3<T>& capsule, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static bool triangle3Sphere3(
        const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, const sphere3<T>& sphere);

    // ---- Point containment and closest points.

    // Angle sum: inside when the edges seen from p sum to 2π within tolerance.
    static bool point3Triangle(
        const point3<T>& p, const point3<T>& a, const point3<T>& b, const point3<T>& c, T tolerance);
    // A null sphere contains nothing; the surface is inside.
    static bool isPoint3InSphere3(const point3<T>& p, const sphere3<T>& sphere);
    // The cylinder of the given radius around the axis from a to b, discs and
    // mantle included.
    static bool isPoint3InCylinder3(const point3<T>& p, const point3<T>& a, const point3<T>& b, T radius);
    // Closed box.
    static bool isPoint3InAxisAlignedBox3(const point3<T>& p, const axisAlignedBox3<T>& box);
    // Maximum faces excluded, so boxes tiling space share no point.
    static bool isExPoint3InAxisAlignedBox3(const point3<T>& p, const axisAlignedBox3<T>& box);
    // The nearest point of the segment a b (it clamps to the segment).
    static point3<T> closestPoint3OnLine3(const point3<T>& a, const point3<T>& b, const point3<T>& p);
    static point3<T> closestPointOnSegment(const point3<T>& a, const point3<T>& b, const point3<T>& p);
    // The nearest point of the triangle's boundary (not of its face).
    static point3<T> closestPoint3OnTriangle(
        const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    // The nearest point of the filled triangle and its distance; a triangle
    // with collinear vertices is measured by its edges.
    static void triangle3Point3Distance(const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        const point3<T>& p, T& distance, point3<T>& closest);
};

extern template class intersection<int>;
extern template class intersection<float>;
extern template class intersection<double>;

} // namespace VYR::MATH
