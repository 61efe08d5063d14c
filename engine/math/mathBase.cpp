#include "engine/math/mathBase.h"

#include "platform/crt/rand.h"

namespace VYR::MATH {

// The runtime library's generator (15-bit draws, the range the random
// functions divide by), one sequence shared with every other user of it.
void randomSeed(unsigned int seed) { plat::crt::srand(seed); }

int randomDraw() { return plat::crt::rand(); }

template class mathBase<int>;
template class mathBase<float>;
template class mathBase<double>;

} // namespace VYR::MATH
