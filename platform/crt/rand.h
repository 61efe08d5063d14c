// The runtime library's random numbers as the system expects them: an
// MSVC-style linear congruential generator with RAND_MAX 32767, one state
// per thread, seeded 1.
#pragma once

#include <cstdint>
#include <utility>

namespace plat::crt {

constexpr int RAND_MAX_VALUE = 32767;

// Next draw in 0..32767: state = state * 214013 + 2531011 (mod 2^32),
// result (state >> 16) & 0x7FFF.
int rand();

// Seeds the calling thread's generator.
void srand(uint32_t seed);

// Shuffles [first, first + n) as the runtime library's random_shuffle:
// for i = 1..n-1, r is built from 15-bit draws until the range covers i+1,
// and elements i and r mod (i+1) are swapped.
uint32_t shuffleDraw(uint32_t bound);

template <class It> void shuffle(It first, It last)
{
    const auto n = last - first;
    for (decltype(last - first) i = 1; i < n; ++i) {
        const uint32_t r = shuffleDraw(uint32_t(i + 1));
        using std::swap;
        swap(first[i], first[r]);
    }
}

} // namespace plat::crt
