/*
 * Checks format() against exact strings: printf's results, except that exponents have at least
 * three digits. The floating cases run from a table and the rest are written out, some with a
 * further argument after an unusual one to show that the argument list is still read in step.
 */
#include "platform/crt/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using plat::crt::format;

namespace {

struct floatCase {
    const char* fmt;
    double value;
    const char* expected;
};

// The Windows runtime's forms: three exponent digits, counted inside the
// field width.
constexpr floatCase floatCases[] = {
    {"%g", 0.1, "0.1"},
    {"%g", 1.0, "1"},
    {"%g", 1.0 / 3.0, "0.333333"},
    {"%g", 1e6, "1e+006"},
    {"%g", 2.5e-5, "2.5e-005"},
    {"%g", 1e-7, "1e-007"},
    {"%g", 123456.0, "123456"},
    {"%g", 1234567.0, "1.23457e+006"},
    {"%g", -1e100, "-1e+100"},
    {"%g", 1e300, "1e+300"},
    {"%g", 0.0001, "0.0001"},
    {"%g", 0.0, "0"},
    {"%G", 1e-10, "1E-010"},
    {"%e", 0.0, "0.000000e+000"},
    {"%e", 1.5, "1.500000e+000"},
    {"%E", -2.5e-5, "-2.500000E-005"},
    {"%13e", 1.0, "1.000000e+000"},
    {"%14e", 1.0, " 1.000000e+000"},
    {"%-14e|", 1.0, "1.000000e+000 |"},
    {"%015e", -1.0, "-01.000000e+000"},
    {"%+.2e", 12345.0, "+1.23e+004"},
    {"%.3g", 1234.0, "1.23e+003"},
    {"%#g", 1.0, "1.00000"},
    {"%10.3f", 3.14159, "     3.142"},
    {"%f", 1e6, "1000000.000000"},
    {"%8g", std::numeric_limits<double>::infinity(), "     inf"},
    {"%08g", -std::numeric_limits<double>::infinity(), "    -inf"},
};

} // namespace

TEST(format, floatingConversionsWriteThreeExponentDigits)
{
    // Under %e, 1.0 takes 13 characters, so %13e adds nothing and %14e one space. With %015e the
    // zero goes between sign and digits, while %08g pads infinity with spaces.
    for (const auto& c : floatCases)
        EXPECT_EQ(format(c.fmt, c.value), c.expected) << c.fmt << " of " << c.value;
}

TEST(format, otherConversionsMatchPrintf)
{
    EXPECT_EQ(format("%d|%5d|%-5d|%05d", -5, 42, 42, 42), "-5|   42|42   |00042");
    EXPECT_EQ(format("%u %x %X %o %#x", 4000000000u, 255u, 255u, 8u, 255u), "4000000000 ff FF 10 0xff");
    EXPECT_EQ(format("%ld %lld %zu", -1L, -2LL, std::size_t{3}), "-1 -2 3");
    EXPECT_EQ(
        format("%zd %td %jd %tu|%d", std::ptrdiff_t{-4}, std::ptrdiff_t{-5}, std::intmax_t{-6}, std::size_t{7}, 8),
        "-4 -5 -6 7|8");
    // The arguments are cut to the conversion's type: 300 - 256 = 44 and 70000 - 65536 = 4464.
    EXPECT_EQ(format("%hhd %hd", 300, 70000), "44 4464");
    EXPECT_EQ(format("%s=%c%%", "key", 'v'), "key=v%");
    EXPECT_EQ(format("%*d|%-*d|%.*f", 4, 7, 3, 1, 2, 1.0 / 3.0), "   7|1  |0.33");
    EXPECT_EQ(format("%.3s", "abcdef"), "abc");
    EXPECT_EQ(format("no conversions"), "no conversions");
    EXPECT_EQ(format("%s", ""), "");
    int written = 0;
    // %n prints nothing: it stores the 3 characters output so far, and %d must still get the
    // argument after the pointer.
    EXPECT_EQ(format("abc%n%d", &written, 1), "abc1");
    EXPECT_EQ(written, 3);
}

TEST(format, longTextIsNotCut)
{
    const std::string longText(1000, 'x');
    EXPECT_EQ(format("[%s]", longText.c_str()), "[" + longText + "]");
    // 1e300 has 301 digits before the point; the point and six decimals make 7 more.
    EXPECT_EQ(format("%f", 1e300).size(), 301u + 7u);
}

TEST(format, mixedArgumentsStayInStep)
{
    EXPECT_EQ(format("%s %g %d %e %Lg", "a", 1e6, 7, 2.0, 1e-20L), "a 1e+006 7 2.000000e+000 1e-020");
}
