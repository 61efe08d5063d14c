// Plane of the engine: normal then offset d, the points p with normal . p = d,
// for T = int, float and double. Only the three-point constructor and
// normalize make the normal unit length; the other constructors keep it as
// given. Degenerate input gives values: collinear points give the zero plane.
#pragma once

#include <vector>

#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class plane3 {
public:
    point3<T> normal;
    T d;

    // Construction. The default constructor leaves the values unset.
    plane3() = default;
    plane3(const point3<T>& n, T offset) : normal(n), d(offset) { }
    plane3(const point3<T>& n, const point3<T>& p) : normal(n), d(n.dot(p)) { }
    // Unit normal along (p1 - p0) x (p2 - p0), through p0.
    plane3(const point3<T>& p0, const point3<T>& p1, const point3<T>& p2)
        : normal((p1 - p0).cross(p2 - p0).normalize())
        , d(normal.dot(p0))
    {
    }
    plane3& set(const point3<T>& n, const point3<T>& p)
    {
        normal = n;
        d = n.dot(p);
        return *this;
    }

    const point3<T>& direction() const { return normal; }
    T offset() const { return d; }

    // normal . p - d: the signed distance when the normal is unit length.
    T distanceTo(const point3<T>& p) const { return normal.dot(p) - d; }
    // -1, 0 or 1 by the sign of distanceTo, no tolerance (NaN gives 0).
    int whichSide(const point3<T>& p) const
    {
        const T s = normal.dot(p) - d;
        return s < T(0) ? -1 : (s > T(0) ? 1 : 0);
    }
    // Divides normal and offset by |normal|; a zero normal gives non-finite values.
    plane3& normalize();
    // The orthogonal projection of p (on the plane when the normal is unit).
    static void projectPointOnPlane(const point3<T>& p, const plane3& plane, point3<T>& out)
    {
        out = p - plane.normal * plane.distanceTo(p);
    }
    // Least-squares plane through the points (unit normal, sign as the eigen
    // solver gives it). False, with out untouched, for no points.
    static bool fittingPlaneFromPoints(const std::vector<point3<T>>& points, plane3& out);
};

// Line where two planes with unit normals meet. kind: 1 a line (point and
// unit direction b.normal x a.normal written), 2 the same plane, 0 distinct
// parallel planes (false). The line outputs change only for kind 1.
bool planePlaneIntersectionLine(
    const plane3<float>& a, const plane3<float>& b, int& kind, point3<float>& linePoint, point3<float>& lineDirection);

extern template class plane3<int>;
extern template class plane3<float>;
extern template class plane3<double>;

} // namespace VYR::MATH
