/*
 * Pins the platform clock and random functions to exact values. The clock tests install a fake
 * clock, set or advance it, and read it back through the plat::time functions; the random tests
 * seed the generator first, since its state carries over between calls.
 */
#include "platform/crt/rand.h"
#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <numeric>

TEST(PlatClock, fakeClockDrivesTicksAndWrapsAt32Bits)
{
    plat::time::FakeClock fake;
    plat::time::ScopedClock use(fake);
    // Five below the 32-bit maximum, so advancing by 10 passes it: the tick reads 4, and the
    // unsigned difference 4 - 0xFFFFFFFA is still 10. The performance counter, in nanoseconds,
    // does not wrap.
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
    // With TZ at UTC the expected hour does not depend on the machine's zone.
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

// The standard library's civil calendar is the reference: every day of
// every month of common, leap and century years, and the days around them.
TEST(PlatClock, calendarDatesAreThoseOfTheGregorianCalendar)
{
    for (int year : {1, 4, 100, 1600, 1900, 2000, 2023, 2024, 2100, 9999})
        for (int month = 1; month <= 12; ++month)
            for (int day = 0; day <= 32; ++day) {
                const std::chrono::year_month_day date{
                    std::chrono::year{year}, std::chrono::month{unsigned(month)}, std::chrono::day{unsigned(day)}};
                EXPECT_EQ(plat::time::isCalendarDate(day, month, year), date.ok())
                    << day << "." << month << "." << year;
            }
    struct outside {
        int day, month, year;
    };
    // Written out because std::chrono takes years 0 and 10000 as valid, while isCalendarDate must
    // refuse them.
    for (const outside o :
        {outside{1, 0, 2000}, outside{1, 13, 2000}, outside{1, 1, 0}, outside{1, 1, 10000}, outside{-1, 1, 2000}})
        EXPECT_FALSE(plat::time::isCalendarDate(o.day, o.month, o.year)) << o.day << "." << o.month << "." << o.year;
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
    // The expected order is that of swapping element i with element rand() % (i + 1), for i from 1
    // to 9: at i = 4, 26500 % 5 = 0 brings 4 to the front.
    plat::crt::shuffle(a.begin(), a.end());
    EXPECT_EQ(a, (std::array<int, 10>{8, 1, 9, 2, 0, 5, 7, 3, 4, 6}));
}
