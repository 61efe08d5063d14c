/*
 * Checks the bit masks of flags<T> at four widths, above all what happens when an int argument is
 * widened or cut to the mask type. runTable() plays each row on a fresh object: set the start
 * mask, set or clear flags, then compare the mask and one probe. The other tests cover multi-bit
 * queries, the switched setFlag, construction and copying.
 */
#include "engine/system/flags.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using VYR::SYSTEM::flags;

namespace {

// One row of the width table: start mask (set with setMask), an operation,
// and what the mask and one isFlagSet probe then give.
struct row {
    const char* what;
    int start;
    int setArg;        // setFlag argument, 0 = none
    int clearArg;      // clearFlag argument, 0 = none
    // Wide enough to show the sign extension of narrow masks.
    std::int64_t mask; // expected getMask, as a 64-bit value
    int probe;
    bool probeSet;
};

template <class T> void runTable(const row* rows, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const row& r = rows[i];
        flags<T> f;
        f.setMask(r.start);
        if (r.setArg)
            f.setFlag(r.setArg);
        if (r.clearArg)
            f.clearFlag(r.clearArg);
        EXPECT_EQ(static_cast<std::int64_t>(f.getMask()), r.mask) << r.what;
        EXPECT_EQ(f.isFlagSet(r.probe), r.probeSet) << r.what;
        // isNotFlagSet() must be the exact opposite of isFlagSet().
        EXPECT_NE(f.isNotFlagSet(r.probe), r.probeSet) << r.what;
    }
}

} // namespace

TEST(flags, widthTable)
{
    // INT64_MIN >> 32 is 0xFFFFFFFF80000000, which is INT_MIN with its sign carried into bits
    // 32..63.
    const row i64[] = {
        {"-1 sets all 64 bits", 0, -1, 0, -1, 0x40000000, true},
        {"lowest int sets bits 31..63", INT_MIN, 0, 0, INT64_MIN >> 32, INT_MIN, true},
        {"positive never reaches bit 32", 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0x40000000, true},
        {"bit 30 tests bit 30 alone", INT_MIN, 0, 0, INT64_MIN >> 32, 0x40000000, false},
        // ~0x4 sign-extended: bits 32..63 stay set.
        {"clearing bit 2 keeps bits 32..63", -1, 0, 0x4, -5, 0x4, false},
        {"clearing bits 0..30 keeps bits 31..63", -1, 0, 0x7FFFFFFF, INT64_MIN >> 32, 0x40000000, false},
    };
    runTable<long long>(i64, std::size(i64));

    const row i32[] = {
        {"4 then 8", 0x4, 0x8, 0, 0xC, 0x4, true},
        {"clear 4 leaves 8", 0xC, 0, 0x4, 0x8, 0x4, false},
        {"0 is never set", -1, 0, 0, -1, 0, false},
    };
    runTable<int>(i32, std::size(i32));

    // The mask is widened to int before the probe: 0x8000 becomes 0xFFFF8000, which contains
    // 0x10000, although no 16-bit mask can store that bit.
    const row i16[] = {
        {"argument cut to 16 bits", 0, 0x10000, 0, 0, 0x10000, false},
        {"bit 15 widens with its sign", 0, 0x8000, 0, -0x8000, 0x10000, true},
        {"bit 15 clear", 0, 0x4000, 0, 0x4000, 0x10000, false},
    };
    runTable<short>(i16, std::size(i16));

    const row i8[] = {
        {"0x100 changes nothing", 0, 0x100, 0, 0, 0x100, false},
        {"bit 7 widens with its sign", 0, 0x80, 0, -0x80, 0x100, true},
        {"bit 7 clear", 0, 0x7F, 0, 0x7F, 0x100, false},
    };
    runTable<signed char>(i8, std::size(i8));
}

static_assert(sizeof(flags<signed char>) == 1, "per-face flags take one byte");

TEST(flags, areFlagsSetAndSetFlagWithSwitch)
{
    flags<int> f;
    // An empty set of flags counts as all set, whereas isFlagSet(0) is false in the table above.
    EXPECT_TRUE(f.areFlagsSet(0));
    EXPECT_FALSE(f.isFlagSet(1));
    f.setFlag(0x4);
    f.setFlag(0x8);
    EXPECT_TRUE(f.areFlagsSet(0xC));
    EXPECT_FALSE(f.areFlagsSet(0x1C));
    // The mask goes from 0xC to 0xFF, and clearing 0x0C then leaves 0xF3.
    f.setFlag(0xF3, true);
    f.setFlag(0x0C, false);
    EXPECT_EQ(f.getMask(), 0xF3);
    f.clearAllFlags();
    EXPECT_EQ(f.getMask(), 0);

    flags<long long> wide;
    wide.setFlag(-1);
    EXPECT_TRUE(wide.areFlagsSet(static_cast<long long>(0xFFFF00000000LL)));
    // Clears bits 0..30 only, but asking for -1 needs all 64.
    wide.clearFlag(0x7FFFFFFF);
    EXPECT_FALSE(wide.areFlagsSet(-1));
}

TEST(flags, constructorConvertsLikeSetMask)
{
    // Cut to the low bits of a narrow mask, sign-extended for the 64-bit one.
    EXPECT_EQ(flags<signed char>(0x1C3).getMask(), static_cast<signed char>(0xC3));
    EXPECT_EQ(flags<short>(0x12345).getMask(), 0x2345);
    EXPECT_EQ(flags<long long>(INT_MIN).getMask(), static_cast<long long>(INT_MIN));
    EXPECT_EQ(flags<int>(0x50).getMask(), 0x50);
    EXPECT_EQ(flags<int>().getMask(), 0);

    flags<int> copy = flags<int>(0x50);
    copy.setFlag(0x1);
    flags<int> other(0x7);
    // Assignment replaces the mask and does not merge it: the 0x7 is gone, and 0x50 with 0x1 gives
    // 0x51.
    other = copy;
    EXPECT_EQ(other.getMask(), 0x51);
}
