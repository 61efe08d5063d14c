#include "engine/core/colorField.h"

#include "engine/system/field_impl.h"

namespace VYR::SYSTEM {
template class field<VYR::CORE::color>;
} // namespace VYR::SYSTEM
