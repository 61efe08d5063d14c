#include "platform/crt/rand.h"
#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <numeric>

TEST(PlatClock, fakeClockDrivesTicksAndWrapsAt32Bits)
{
    plat::time::FakeClock fake;
    plat::time::ScopedClock use(fake);
    fake.setMonotonicMs(0xFFFFFFFFll - 5);
    const uint32_t before = plat::time::tickMs();
    fake.advanceMs(10);
    EXPECT_EQ(plat::time::tickMs(), 4u);
    EXPECT_EQ(uint32_t(plat::time::tickMs() - before), 10u);
    EXPECT_EQ(plat::time::performanceCounter(), (0xFFFFFFFFll + 5) * 1000000);
}

TEST(PlatClock, localTimeSplitsTheClocksRealTime)
{
    ::setenv("TZ", "UTC", 1);
    plat::time::FakeClock fake(0, (int64_t(1267779600) + 7 * 60) * 1000000000 + 123000000); // 2010-03-05 09:07:00.123
    plat::time::ScopedClock use(fake);
    const auto t = plat::time::localTime();
    EXPECT_EQ(t.wYear, 2010);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 5);
    EXPECT_EQ(t.wHour, 9);
    EXPECT_EQ(t.wMinute, 7);
    EXPECT_EQ(t.wMilliseconds, 123);
    EXPECT_EQ(t.wDayOfWeek, 5); // Friday
}

TEST(PlatRand, msvcSequenceFromSeedOne)
{
    plat::crt::srand(1);
    const std::array<int, 5> expected{41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(plat::crt::rand(), e);
}

TEST(PlatRand, shuffleMatchesTheRuntimeLibrary)
{
    plat::crt::srand(1);
    std::array<int, 10> a{};
    std::iota(a.begin(), a.end(), 0);
    plat::crt::shuffle(a.begin(), a.end());
    EXPECT_EQ(a, (std::array<int, 10>{8, 1, 9, 2, 0, 5, 7, 3, 4, 6}));
}
