// Observable math values: VYR::SYSTEM::field over the points (int, float,
// double) and the 3x3 and 4x4 matrices (float, double), compiled once in
// mathFields.cpp. A default field holds the zero point or the identity.
#pragma once

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
extern template class field<MATH::point2<int>>;
extern template class field<MATH::point2<float>>;
extern template class field<MATH::point2<double>>;
extern template class field<MATH::point3<int>>;
extern template class field<MATH::point3<float>>;
extern template class field<MATH::point3<double>>;
extern template class field<MATH::point4<int>>;
extern template class field<MATH::point4<float>>;
extern template class field<MATH::point4<double>>;
extern template class field<MATH::matrix3<float>>;
extern template class field<MATH::matrix3<double>>;
extern template class field<MATH::matrix4<float>>;
extern template class field<MATH::matrix4<double>>;
}  // namespace VYR::SYSTEM
