// Results of the wait operations (mutexes, events, threads), with the values
// callers compare against.
#pragma once

#include <cstdint>

namespace plat::win {

constexpr uint32_t WAIT_OBJECT_0 = 0x0;
constexpr uint32_t WAIT_ABANDONED = 0x80;
constexpr uint32_t WAIT_TIMEOUT = 0x102;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;

// Whether a mutex wait left the caller owning the mutex: an abandoned one is
// acquired too (its previous owner ended without releasing it).
constexpr bool acquired(uint32_t waitResult) { return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED; }

// A time-out that waits without limit.
constexpr uint32_t INFINITE = 0xFFFFFFFF;

// Access right the by-name mutex operations ask for.
constexpr uint32_t MUTEX_ALL_ACCESS = 0x1F0001;

} // namespace plat::win
