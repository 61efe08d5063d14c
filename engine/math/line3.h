// A line: origin and direction. Every operation that evaluates a parameter
// assumes a unit direction, but no constructor normalises it. The geometric
// query layer reads the members directly.
//
// float and double have every member; the int instance only construction,
// pointAt, project and closestPointOnNormalizedLine.
#pragma once

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class matrix4;
template <class T> class sphere3;

template <class T> class line3 {
public:
    point3<T> origin;
    point3<T> direction;

    // The default constructor leaves both members unset.
    line3() = default;
    line3(const point3<T>& origin_, const point3<T>& direction_) : origin(origin_), direction(direction_) { }

    point3<T> pointAt(T t) const { return origin + direction * t; }
    // The parameter of the foot of p.
    T project(const point3<T>& p) const { return (p - origin).dot(direction); }
    // The closest point of the line to p (a point, not a distance).
    point3<T> minDistance(const point3<T>& p) const requires realNumber<T>
    {
        return closestPointOnNormalizedLine(*this, p);
    }
    static point3<T> closestPointOnNormalizedLine(const line3& line, const point3<T>& p)
    {
        return line.origin + line.direction * line.project(p);
    }

    // Row-vector transform: the origin as (x, y, z, 1), the direction as
    // (x, y, z, 0), no division by w and no renormalisation (a scaling
    // changes the direction's length). The receiver of * is unchanged.
    line3 operator*(const matrix4<T>& m) const requires realNumber<T>;
    line3& operator*=(const matrix4<T>& m) requires realNumber<T>;
};

// The point of the ray closest to the second line (origin a, direction v of
// any length). False, out untouched, when the lines are parallel or the
// closest point lies behind the ray's origin or before a (both parameters
// must be strictly positive).
template <class T> class ray3;
bool rayLineClosestPoint(const ray3<float>& ray, const line3<float>& line, point3<float>& out);

// The two points where the line (direction of any length, not zero) meets
// the sphere, out1 at the larger parameter; a tangent gives two equal
// points. False, outputs untouched, when the line misses.
bool lineSphereIntersectionPoints(
    const line3<float>& line, const sphere3<float>& sphere, point3<float>& out1, point3<float>& out2);

extern template class line3<int>;
extern template class line3<float>;
extern template class line3<double>;

} // namespace VYR::MATH
