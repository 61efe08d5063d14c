// A segment stored around its centre: the points origin + t·direction for
// -extent <= t <= extent, with a unit direction and extent half the length.
//
// float and double have every member; the int instance has no constructor
// from values.
#pragma once

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class segment3 {
public:
    point3<T> origin;
    point3<T> direction;
    T extent;

    // The default constructor leaves the members unset.
    segment3() = default;
    segment3(const point3<T>& origin_, const point3<T>& direction_, T extent_) requires realNumber<T>
        : origin(origin_), direction(direction_), extent(extent_)
    {
    }
    // The segment from p0 (getNegEnd) to p1 (getPosEnd); equal points give the
    // zero direction and extent 0.
    segment3(const point3<T>& p0, const point3<T>& p1) requires realNumber<T>;

    point3<T> getPosEnd() const { return origin + direction * extent; }
    point3<T> getNegEnd() const { return origin - direction * extent; }
};

extern template class segment3<int>;
extern template class segment3<float>;
extern template class segment3<double>;

} // namespace VYR::MATH
