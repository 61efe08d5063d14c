/*
 * Looks up printed tooth numbers in one flat table laid out by scheme, then arch, then position.
 */
#include "app/frame/toothNumbers.h"

namespace toothNumbers {

namespace {

// scheme * 32 + arch * 16 + position.
constexpr int table[SCHEME_COUNT * 2 * POSITIONS] = {
    18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28, // FDI upper
    48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38, // FDI lower
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,          // Universal upper
    32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17  // Universal lower
};

} // namespace

int number(int scheme, int arch, int position)
{
    if (scheme != UNIVERSAL)
        scheme = FDI;
    if (arch < UPPER || arch > LOWER || position < 0 || position >= POSITIONS)
        return 0;
    // Universal, lower arch, position 2: (1 * 2 + 1) * 16 + 2 = 50, the entry that holds 30.
    return table[(scheme * 2 + arch) * POSITIONS + position];
}

} // namespace toothNumbers
