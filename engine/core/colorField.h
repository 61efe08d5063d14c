// The observable colour: VYR::SYSTEM::field<VYR::CORE::color>, compiled once
// in colorField.cpp. Render states, instances and widgets that publish a
// colour include this header.
#pragma once

#include "engine/core/color.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
extern template class field<VYR::CORE::color>;
} // namespace VYR::SYSTEM
