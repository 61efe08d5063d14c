// The observable colour: VYR::SYSTEM::field<VYR::CORE::color> and its
// computed form VYR::SYSTEM::engine<VYR::CORE::color>, compiled once in
// colorField.cpp. Render states, instances and widgets that publish a colour
// include this header.
#pragma once

#include "engine/core/color.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
extern template class field<VYR::CORE::color>;
extern template class engine<VYR::CORE::color>;
} // namespace VYR::SYSTEM
