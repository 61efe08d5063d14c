// The date strings of a date of birth.
#include "app/frame/isoDate.h"
#include "platform/time/clock.h"

#include <gtest/gtest.h>

namespace {

// Both tables pair an input with the expected result; a null text marks a date the formatter must
// refuse.
TEST(isoDates, formatAndParse)
{
    // The fixed clock sets the latest year accepted: 12 November 2023 formats, while a day in 2024
    // is refused.
    plat::time::FakeClock clock(0, 1700000000LL * 1000000000LL); // 2023
    plat::time::ScopedClock scoped(clock);
    struct formatRow {
        unsigned day, month, year;
        const char* text;
    };
    // 31 February passes because the day is held to 31 whatever the month, while 32 is refused.
    const formatRow formats[]
        = {{5, 3, 1970, "1970-03-05"}, {31, 2, 2000, "2000-02-31"}, {12, 11, 2023, "2023-11-12"}, {0, 3, 1970, nullptr},
            {5, 13, 1970, nullptr}, {5, 3, 1899, nullptr}, {5, 3, 2024, nullptr}, {32, 1, 1970, nullptr}};
    for (const formatRow& r : formats) {
        SCOPED_TRACE(r.year);
        // The leftover "x" shows that a refusal empties the string.
        std::string out = "x";
        EXPECT_EQ(formatIsoDate(r.day, r.month, r.year, out), r.text != nullptr);
        EXPECT_EQ(out, r.text ? r.text : "");
    }
    struct parseRow {
        const char* text;
        bool ok;
        int year, month, day;
    };
    const parseRow parses[]
        = {{"1970-03-05", true, 1970, 3, 5}, {"1970/03/05", true, 1970, 3, 5}, {"1970-3-5", false, 0, 0, 0},
            {"19a0-03-05", false, 0, 0, 0}, {"1970-0x-05", false, 1970, 0, 0}, {"1970-03-05 ", false, 0, 0, 0}};
    for (const parseRow& r : parses) {
        SCOPED_TRACE(r.text);
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(parseIsoDate(r.text, y, m, d), r.ok);
        // Of the refused rows only "1970-0x-05" gets here: its year stays 1970 and its month
        // becomes 0.
        if (r.ok || (r.month == 0 && r.year != 0)) {
            EXPECT_EQ(y, r.year);
            EXPECT_EQ(m, r.month);
        }
        if (r.ok) {
            EXPECT_EQ(d, r.day);
        }
    }
}

} // namespace
