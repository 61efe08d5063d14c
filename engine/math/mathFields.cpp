/*
 * Instantiates field and engine for the listed math types, supplying the code the header's extern
 * template declarations leave out.
 */
#include "engine/math/mathFields.h"

#include "engine/system/engine_impl.h"

namespace VYR::SYSTEM {
#define VYR_MATH_FIELD_INSTANCE(T)                                                                                     \
    template class field<T>;                                                                                           \
    template class engine<T>;
// The header expands this same list, so a type added there gets both declaration and
// instantiation.
VYR_MATH_FIELD_TYPES(VYR_MATH_FIELD_INSTANCE)
#undef VYR_MATH_FIELD_INSTANCE
} // namespace VYR::SYSTEM
