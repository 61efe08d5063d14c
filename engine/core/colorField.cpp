/*
 * Compiles both templates for colour, satisfying the header's extern template declarations.
 */
#include "engine/core/colorField.h"

#include "engine/system/engine_impl.h"

namespace VYR::SYSTEM {
template class field<VYR::CORE::color>;
template class engine<VYR::CORE::color>;
} // namespace VYR::SYSTEM
