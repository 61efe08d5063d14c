// A capsule: all points within radius of a segment, the thick ray of the
// spatial queries.
#pragma once

#include "engine/math/segment3.h"

namespace VYR::MATH {

template <class T> class capsule3 {
public:
    segment3<T> segment;
    T radius;

    // The default constructor leaves the members unset.
    capsule3() = default;
    capsule3(const segment3<T>& axis, const T& radius_) : segment(axis), radius(radius_) { }

    T squaredRadius() const { return radius * radius; }
};

extern template class capsule3<int>;
extern template class capsule3<float>;
extern template class capsule3<double>;

} // namespace VYR::MATH
