#include "engine/math/mathBase.h"

namespace VYR::MATH {

namespace {
// Linear congruential generator with the classic 15-bit output, the range
// the random functions divide by (32767). One state per thread.
thread_local std::uint32_t randomState = 1;
} // namespace

void randomSeed(unsigned int seed) { randomState = seed; }

int randomDraw()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

template class mathBase<int>;
template class mathBase<float>;
template class mathBase<double>;

} // namespace VYR::MATH
