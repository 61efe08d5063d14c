// What the linkers of the calling thread have done so far: one step for each
// link made or dropped, and one for each list entry a search passes. Tests
// and benchmarks read the difference across an operation to show how its
// cost grows with the size of its input.
#pragma once

#include <cstdint>

namespace VYR::SYSTEM {

std::uint64_t linkerStepsOnThisThread();

} // namespace VYR::SYSTEM
