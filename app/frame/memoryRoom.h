// What the program may still build under an address-space limit (`ulimit
// -v`): the limit less all the process has mapped, less the memory reserve
// while it is given back (the main loop holds it again after the next whole
// frame). What opens a case or a tool charges what it will take against
// this room first, and is refused with a box when it does not fit, so that
// the graphics driver, which ends the process when its own allocations
// fail, is not left without room. Without a limit everything fits. Any
// thread.
#pragma once

#include <cstdint>

namespace memoryRoom {

// The room in bytes; UINT64_MAX without a limit.
std::uint64_t left();
// Whether `bytes` more fit in the room.
bool fits(std::uint64_t bytes);

// Tests: the room comes from probe instead of the process (null: from the
// process again).
void setProbe(std::uint64_t (*probe)());

} // namespace memoryRoom
