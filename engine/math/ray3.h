// The picking ray: origin and direction, the layout and transforms of
// line3. The direction is meant unit but no constructor normalises it.
//
// float and double have every member; the int instance only construction
// and assignment.
#pragma once

#include "engine/math/line3.h"

namespace VYR::MATH {

template <class T> class ray3 {
public:
    point3<T> origin;
    point3<T> direction;

    // The default constructor leaves both members unset.
    ray3() = default;
    ray3(const point3<T>& origin_, const point3<T>& direction_) : origin(origin_), direction(direction_) { }

    // As line3: origin as a point, direction as a vector, no renormalisation.
    ray3 operator*(const matrix4<T>& m) const requires realNumber<T>;
    ray3& operator*=(const matrix4<T>& m) requires realNumber<T>;
};

extern template class ray3<int>;
extern template class ray3<float>;
extern template class ray3<double>;

} // namespace VYR::MATH
