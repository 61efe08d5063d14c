#include "engine/system/naturalOrder.h"

#include <cassert>

namespace VYR::SYSTEM {

namespace {

bool isDigit(signed char c) { return c >= '0' && c <= '9'; }
bool isUpper(signed char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(signed char c) { return c >= 'a' && c <= 'z'; }

} // namespace

int compareNatural(const char* first, const char* second)
{
    assert(first != nullptr && second != nullptr);
    const signed char* a = reinterpret_cast<const signed char*>(first);
    const signed char* b = reinterpret_cast<const signed char*>(second);
    // Set once, by the first case-only letter difference or the first digit
    // run whose leading zeros differ; it decides only when nothing else does.
    int tieBreak = 0;
    for (;;) {
        if (isDigit(*a) && isDigit(*b)) {
            // A zero followed by anything but the end is skipped, so a zero
            // run that ends at a non-digit leaves that byte as the run's
            // first "digit".
            int zerosA = 0;
            int zerosB = 0;
            while (*a == '0' && a[1] != 0) {
                ++a;
                ++zerosA;
            }
            while (*b == '0' && b[1] != 0) {
                ++b;
                ++zerosB;
            }
            if (tieBreak == 0)
                tieBreak = zerosA - zerosB;
            int digitDifference = 0;
            for (;;) {
                if (digitDifference == 0)
                    digitDifference = *a - *b;
                ++a;
                ++b;
                if (!isDigit(*b))
                    break;
                if (!isDigit(*a))
                    return -1;
            }
            if (isDigit(*a))
                return 1;
            if (digitDifference != 0)
                return digitDifference;
            continue;
        }
        const int x = *a;
        const int y = *b;
        if (x != y) {
            if (isUpper(*a) && isLower(*b)) {
                const int d = (x + 0x20) - y;
                if (d != 0)
                    return d;
                if (tieBreak == 0)
                    tieBreak = -1;
            } else if (isUpper(*b) && isLower(*a)) {
                const int d = x - (y + 0x20);
                if (d != 0)
                    return d;
                if (tieBreak == 0)
                    tieBreak = 1;
            } else
                return x - y;
        }
        if (x == 0)
            return tieBreak;
        ++a;
        ++b;
    }
}

} // namespace VYR::SYSTEM
