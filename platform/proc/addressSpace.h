// The process's address space and its limit (`ulimit -v`, RLIMIT_AS). Under
// a limit every mapping counts, memory or not: a thread's stack, a heap that
// malloc reserves for a thread, a library. So what the program may still
// take is the limit less all it has mapped, and the callers that build much
// (windows, cases, tools) ask first. Any thread.
#pragma once

#include <cstdint>

namespace plat::proc {

// What the functions below give when the address space has no limit.
constexpr std::uint64_t NO_ADDRESS_SPACE_LIMIT = UINT64_MAX;

// The soft limit, in bytes; NO_ADDRESS_SPACE_LIMIT when there is none.
std::uint64_t addressSpaceLimit();
// What the process has mapped now (VmSize), in bytes; 0 when it cannot be
// read. Allocates nothing, so that it answers when memory has run short.
std::uint64_t addressSpaceInUse();
// The limit less what is mapped (0 when nothing is left);
// NO_ADDRESS_SPACE_LIMIT without a limit.
std::uint64_t addressSpaceLeft();

// The address space a thread started without a stack size of its own
// reserves for its stack, guard page included.
std::uint64_t threadStackBytes();

// Under a limit, every thread allocates from the one heap malloc starts
// with: by default malloc gives each new thread a heap of its own, each
// reserving 64 MiB, so that the threads of the renderer, the timers and the
// workers took more than a gigabyte of a limit without using it. Nothing
// without a limit. Call it before the second thread starts. True when it
// bound the heaps.
bool keepOneHeapUnderLimit();

} // namespace plat::proc
