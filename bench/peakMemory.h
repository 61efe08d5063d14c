// Peak heap bytes taken through operator new, for benchmarks that compare
// memory with peer libraries (their containers allocate through it too).
// Include in exactly one source of a benchmark program: it replaces the
// global operator new and delete of that program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace VYR::BENCH {

inline std::atomic<long long> heapNow{0}, heapPeak{0};

// Starts a measurement: the peak restarts at the current use.
inline void resetPeak() { heapPeak = heapNow.load(); }
// Bytes above the use at resetPeak().
inline long long peakSince(long long base) { return heapPeak.load() - base; }

} // namespace VYR::BENCH

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const long long now = VYR::BENCH::heapNow += (long long)malloc_usable_size(p);
    long long peak = VYR::BENCH::heapPeak.load();
    while (now > peak && !VYR::BENCH::heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept
{
    if (p) {
        VYR::BENCH::heapNow -= (long long)malloc_usable_size(p);
        std::free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
