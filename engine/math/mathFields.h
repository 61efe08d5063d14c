// Observable math values: VYR::SYSTEM::field and the computed
// VYR::SYSTEM::engine over the points (int, float, double), the 3x3 and 4x4
// matrices (float, double) and the bounding volumes (axis-aligned box,
// oriented box, sphere; float, double), compiled once in mathFields.cpp. A
// default field holds the zero point, the identity or the null volume.
#pragma once

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/math/sphere3.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

// Every math value type a field or engine is compiled for.
// clang-format off
#define VYR_MATH_FIELD_TYPES(X)                                                                                      \
    X(MATH::point2<int>) X(MATH::point2<float>) X(MATH::point2<double>)                                              \
    X(MATH::point3<int>) X(MATH::point3<float>) X(MATH::point3<double>)                                              \
    X(MATH::point4<int>) X(MATH::point4<float>) X(MATH::point4<double>)                                              \
    X(MATH::matrix3<float>) X(MATH::matrix3<double>) X(MATH::matrix4<float>) X(MATH::matrix4<double>)                \
    X(MATH::axisAlignedBox3<float>) X(MATH::axisAlignedBox3<double>)                                                 \
    X(MATH::orientedBox3<float>) X(MATH::orientedBox3<double>)                                                       \
    X(MATH::sphere3<float>) X(MATH::sphere3<double>)
// clang-format on

namespace VYR::SYSTEM {
#define VYR_MATH_FIELD_EXTERN(T)                                                                                       \
    extern template class field<T>;                                                                                    \
    extern template class engine<T>;
VYR_MATH_FIELD_TYPES(VYR_MATH_FIELD_EXTERN)
#undef VYR_MATH_FIELD_EXTERN
} // namespace VYR::SYSTEM
