// Distances between the math primitives: points, planes, lines, rays,
// segments, spheres, triangles and boxes. A class of static functions only,
// for T = int, float and double; the engine works in float, the double
// instance serves the double box-subdivision tree through intersection<T>.
//
// Conventions of the whole family:
// - Directions are taken as unit vectors; nothing normalises them.
// - Segments are in centre form: origin is the centre, extent half the
//   length; a parameter is the signed distance along the direction from the
//   origin (a segment's from its centre).
// - Every query but signedPoint3Point3, plane3Point3, sphere3Point3 and
//   sphere3Sphere3 exists as a squared form and a plain form, the square root
//   of the squared one. Squared distances are never negative.
// - Two directions within a few ulps of parallel count as parallel, and a
//   line within a few ulps of a triangle's plane as parallel to it; every
//   pair is then right to a few ulps of its size, parallel or not (two lines
//   at an angle θ only to ulp·size/θ, which is how well they are defined).
// - Nothing checks its input or fails: degenerate input (zero directions,
//   triangles with equal or collinear vertices, flat boxes) gives finite
//   values, never a NaN and, in the int instance, never a division by zero.
// - The int instance runs the same steps in integer arithmetic (every
//   quotient truncates, 0.5 becomes 0, square roots are truncated); nothing
//   calls it.
// - Triangles are three points V0, V1, V2; their weights (w0, w1, w2) go out
//   as x, y, z of a point3.
//
// Functions take their arguments by constant reference, allocate nothing
// and keep no state: any thread may call them.
#pragma once

#include "engine/math/mathBase.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class plane3;
template <class T> class line3;
template <class T> class ray3;
template <class T> class segment3;
template <class T> class sphere3;
template <class T> class axisAlignedBox3;
template <class T> class orientedBox3;
template <class T> class intersection;
template <class T> struct distanceDetail;

template <class T> class distance {
public:
    // Points.
    static T squaredPoint3Point3(const point3<T>& a, const point3<T>& b);
    static T point3Point3(const point3<T>& a, const point3<T>& b);
    // |p - q|, positive when n·(p - q) < 0 and negative otherwise.
    static T signedPoint3Point3(const point3<T>& p, const point3<T>& n, const point3<T>& q);
    static T squaredPoint2Point2(const point2<T>& a, const point2<T>& b);
    static T point2Point2(const point2<T>& a, const point2<T>& b);
    // Signed: n·p - d, positive on the side the normal points to.
    static T plane3Point3(const plane3<T>& plane, const point3<T>& p);

    // A point and a linear component.
    static T squaredPoint3Line3(const point3<T>& p, const line3<T>& line);
    static T point3Line3(const point3<T>& p, const line3<T>& line);
    static T squaredPoint3Ray3(const point3<T>& p, const ray3<T>& ray);
    static T point3Ray3(const point3<T>& p, const ray3<T>& ray);
    static T squaredPoint3Segment3(const point3<T>& p, const segment3<T>& seg);
    static T point3Segment3(const point3<T>& p, const segment3<T>& seg);

    // Two linear components.
    static T squaredLine3Line3(const line3<T>& l0, const line3<T>& l1);
    static T line3Line3(const line3<T>& l0, const line3<T>& l1);
    static T squaredRay3Ray3(const ray3<T>& r0, const ray3<T>& r1);
    static T ray3Ray3(const ray3<T>& r0, const ray3<T>& r1);
    static T squaredLine3Ray3(const line3<T>& line, const ray3<T>& ray);
    static T line3Ray3(const line3<T>& line, const ray3<T>& ray);
    static T squaredLine3Segment3(const line3<T>& line, const segment3<T>& seg);
    static T line3Segment3(const line3<T>& line, const segment3<T>& seg);
    static T squaredRay3Segment3(const ray3<T>& ray, const segment3<T>& seg);
    static T ray3Segment3(const ray3<T>& ray, const segment3<T>& seg);

    // Spheres: the gap between surfaces, 0 when a point is inside or the
    // spheres overlap.
    static T sphere3Point3(const sphere3<T>& sphere, const point3<T>& p);
    static T sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b);

    // Triangles (V0, V1, V2).
    static T squaredPoint3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T point3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T squaredLine3Triangle3(const line3<T>& line, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T line3Triangle3(const line3<T>& line, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T squaredRay3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T ray3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T squaredSegment3Triangle3(
        const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);
    static T segment3Triangle3(const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2);

    // Boxes. An axis-aligned box is measured as the oriented box with the
    // coordinate axes, also when it is flat along an axis.
    static T squaredPoint3OrientedBox3(const point3<T>& p, const orientedBox3<T>& box);
    static T point3OrientedBox3(const point3<T>& p, const orientedBox3<T>& box);
    static T squaredLine3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box);
    static T line3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box);
    static T squaredSegment3OrientedBox3(const segment3<T>& seg, const orientedBox3<T>& box);
    static T segment3OrientedBox3(const segment3<T>& seg, const orientedBox3<T>& box);
    static T squaredSegment3AxisAlignedBox3(const segment3<T>& seg, const axisAlignedBox3<T>& box);
    static T segment3AxisAlignedBox3(const segment3<T>& seg, const axisAlignedBox3<T>& box);

private:
    friend class intersection<T>;
    // The tests' hook onto the detailed forms.
    friend struct distanceDetail<T>;
    // The float instance measures triangles through the double one.
    friend class distance<float>;

    // Detailed forms: every out-argument is written. Parameters as above.
    static T squaredLine3Segment3(const line3<T>& line, const segment3<T>& seg, point3<T>& closestOnLine,
        point3<T>& closestOnSegment, T& lineParameter, T& segmentParameter);
    static T squaredRay3Segment3(const ray3<T>& ray, const segment3<T>& seg, point3<T>& closestOnRay,
        point3<T>& closestOnSegment, T& rayParameter, T& segmentParameter);
    // closest0 = p, closest1 the nearest triangle point.
    static T squaredPoint3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        point3<T>& weights, point3<T>& closest0, point3<T>& closest1);
    static T squaredLine3Triangle3(const line3<T>& line, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        point3<T>& weights, point3<T>& closestOnLine, point3<T>& closestOnTriangle, T& lineParameter);
    static T squaredRay3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        point3<T>& weights, point3<T>& closestOnRay, point3<T>& closestOnTriangle, T& rayParameter);
    static T squaredSegment3Triangle3(const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1,
        const point3<T>& v2, point3<T>& weights, point3<T>& closestOnSegment, point3<T>& closestOnTriangle,
        T& segmentParameter);
    // closest0 = p, closest1 the nearest box point.
    static T squaredPoint3OrientedBox3(
        const point3<T>& p, const orientedBox3<T>& box, point3<T>& closest0, point3<T>& closest1);
    static T squaredLine3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box, point3<T>& closestOnLine,
        point3<T>& closestOnBox, T& lineParameter);
    static T squaredSegment3OrientedBox3(
        const segment3<T>& seg, const orientedBox3<T>& box, point3<T>& closestOnSegment, point3<T>& closestOnBox);
    static T squaredSegment3AxisAlignedBox3(
        const segment3<T>& seg, const axisAlignedBox3<T>& box, point3<T>& closestOnSegment, point3<T>& closestOnBox);

    // The line-box cases, in the box frame with a direction reflected into
    // the positive octant: pnt becomes the nearest box point, sq grows by the
    // squared distance, parameter is written. (i0, i1, i2) permutes (0, 1, 2).
    static void CaseNoZeros(point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter);
    static void Case0(
        int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter);
    static void Case00(
        int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter);
    static void Case000(point3<T>& pnt, const point3<T>& extents, T& sq);
    static void Face(int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& PmE,
        const point3<T>& extents, T& sq, T& parameter);

    // The nearest point of the three edges of a triangle whose edge vectors
    // are parallel; weights from the edge parameter.
    static T squaredPoint3DegenerateTriangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1,
        const point3<T>& v2, point3<T>& weights, point3<T>& closest);
    // The edge step of the line-triangle query: the nearest of the three edges.
    static T squaredLine3TriangleEdges(const line3<T>& line, const point3<T>& v0, const point3<T>& v1,
        const point3<T>& v2, point3<T>& weights, point3<T>& closestOnLine, point3<T>& closestOnTriangle,
        T& lineParameter);
};

extern template class distance<int>;
extern template class distance<float>;
extern template class distance<double>;

} // namespace VYR::MATH
