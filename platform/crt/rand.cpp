#include "platform/crt/rand.h"

namespace plat::crt {

namespace {
thread_local uint32_t state = 1;
}

int rand()
{
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { state = seed; }

uint32_t shuffleDraw(uint32_t bound)
{
    // Concatenate 15-bit draws while the covered range is below bound, all in
    // 32-bit arithmetic.
    uint32_t r = uint32_t(rand());
    uint32_t range = 0x7FFF;
    while (range < bound - 1 && range != 0xFFFFFFFFu) {
        r = (r << 15) | uint32_t(rand());
        range = (range << 15) | 0x7FFF;
    }
    return r % bound;
}

} // namespace plat::crt
