#include "engine/math/mathFields.h"

#include "engine/system/field_impl.h"

namespace VYR::SYSTEM {
template class field<MATH::point2<int>>;
template class field<MATH::point2<float>>;
template class field<MATH::point2<double>>;
template class field<MATH::point3<int>>;
template class field<MATH::point3<float>>;
template class field<MATH::point3<double>>;
template class field<MATH::point4<int>>;
template class field<MATH::point4<float>>;
template class field<MATH::point4<double>>;
template class field<MATH::matrix3<float>>;
template class field<MATH::matrix3<double>>;
template class field<MATH::matrix4<float>>;
template class field<MATH::matrix4<double>>;
}  // namespace VYR::SYSTEM
