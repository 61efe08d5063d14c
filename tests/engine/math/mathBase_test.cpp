/*
 * Pins down the numeric constants and functions of the math base for float, double and int, mostly
 * by exact equality, because a last-digit change would alter results elsewhere. The int version
 * works in double and truncates, which makes several constants zero. The random functions share
 * one generator with the runtime library: a nonzero seed restarts it before the draw and zero
 * continues it, so the order of calls decides what each draw returns.
 */
#include "engine/math/mathBase.h"

#include "platform/crt/rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using VYR::MATH::mathBase;

namespace {

TEST(mathBase, floatConstantsAreExact)
{
    using M = mathBase<float>;
    EXPECT_EQ(M::PI(), 3.14159274f);
    EXPECT_EQ(M::TWO_PI(), 6.28318548f);
    EXPECT_EQ(M::HALF_PI(), 1.57079637f);
    EXPECT_EQ(M::INV_PI(), 0.318309873f);
    EXPECT_EQ(M::INV_TWO_PI(), 0.159154937f);
    EXPECT_EQ(M::DEG_TO_RAD(), 0.0174532924f);
    // This is 180 divided by the float pi. The float nearest to the true 57.29577951 is one step
    // higher, about 57.29578, so a constant taken from double pi would fail here.
    EXPECT_EQ(M::RAD_TO_DEG(), 57.2957764f);
    EXPECT_EQ(M::EPSILON(), 1.1920929e-7f);
    EXPECT_EQ(M::ZERO_TOLERANCE(), 9.99999997e-7f);
    // For floating types this is the smallest positive normal number, not the most negative value;
    // for int it is the most negative one.
    EXPECT_EQ(M::MIN_T(), 1.17549435e-38f);
    EXPECT_GT(M::MIN_T(), 0.0f);
    EXPECT_EQ(M::MAX_T(), 3.40282347e38f);
}

TEST(mathBase, doubleConstantsComeFromDoublePi)
{
    using M = mathBase<double>;
    EXPECT_EQ(M::PI(), 3.141592653589793);
    EXPECT_EQ(M::TWO_PI(), 6.283185307179586);
    EXPECT_EQ(M::HALF_PI(), 1.5707963267948966);
    EXPECT_EQ(M::INV_PI(), 0.3183098861837907);
    EXPECT_EQ(M::INV_TWO_PI(), 0.15915494309189535);
    EXPECT_EQ(M::DEG_TO_RAD(), 0.017453292519943295);
    EXPECT_EQ(M::RAD_TO_DEG(), 57.29577951308232);
    EXPECT_EQ(M::EPSILON(), 2.220446049250313e-16);
    EXPECT_EQ(M::ZERO_TOLERANCE(), 1e-8);
    EXPECT_EQ(M::MIN_T(), 2.2250738585072014e-308);
    EXPECT_EQ(M::MAX_T(), 1.7976931348623157e308);
}

TEST(mathBase, intConstantsTruncate)
{
    using M = mathBase<int>;
    EXPECT_EQ(M::PI(), 3);
    EXPECT_EQ(M::TWO_PI(), 6);
    EXPECT_EQ(M::HALF_PI(), 1);
    EXPECT_EQ(M::INV_PI(), 0);
    EXPECT_EQ(M::INV_TWO_PI(), 0);
    // Multiplying by this in int gives 0 for any angle, and the zero tolerances below leave only
    // exact comparison.
    EXPECT_EQ(M::DEG_TO_RAD(), 0);
    EXPECT_EQ(M::RAD_TO_DEG(), 57);
    EXPECT_EQ(M::EPSILON(), 0);
    EXPECT_EQ(M::ZERO_TOLERANCE(), 0);
    // Written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(M::MIN_T(), -2147483647 - 1);
    EXPECT_EQ(M::MAX_T(), 2147483647);
}

TEST(mathBase, inverseTrigonometryClampsToExactEnds)
{
    using M = mathBase<float>;
    // The argument is one float step above 1, where a plain arc cosine would return NaN.
    EXPECT_EQ(M::aCos(1.0000001f), 0.0f);
    EXPECT_EQ(M::aCos(-1.0f), 3.14159274f);
    // NaN gives the same result as -1, here and in the arc sine below, so it does not spread to
    // the caller.
    EXPECT_EQ(M::aCos(std::nanf("")), M::PI());
    EXPECT_EQ(M::aSin(2.0f), M::HALF_PI());
    EXPECT_EQ(M::aSin(-1.0f), -M::HALF_PI());
    EXPECT_EQ(M::aSin(std::nanf("")), -M::HALF_PI());
    EXPECT_FLOAT_EQ(M::aCos(0.5f), 1.0471976f);

    using I = mathBase<int>;
    EXPECT_EQ(I::aCos(-1), 3);
    EXPECT_EQ(I::aCos(1), 0);
    EXPECT_EQ(I::aCos(0), 1);
    // Clamped to -1 first, then -1.57 truncates towards zero to -1.
    EXPECT_EQ(I::aSin(-5), -1);
    EXPECT_EQ(I::aSin(1), 1);
    EXPECT_EQ(I::aSin(0), 0);
}

TEST(mathBase, roundOffBoundsAreStrictAndSignIgnoresZeroAndNan)
{
    using M = mathBase<float>;
    EXPECT_EQ(M::roundOff(0.00009f), 0.0f);
    EXPECT_EQ(M::roundOff(-0.00009f), 0.0f);
    // The bound itself is kept; only values strictly inside it become zero.
    EXPECT_EQ(M::roundOff(0.0001f), 0.0001f);
    EXPECT_EQ(M::roundOff(-0.0001f), -0.0001f);
    EXPECT_EQ(mathBase<double>::roundOff(0.0001), 0.0001);
    EXPECT_EQ(mathBase<int>::roundOff(0), 0);

    EXPECT_EQ(M::sign(0.0f), 0.0f);
    EXPECT_EQ(M::sign(-0.0f), 0.0f);
    // NaN is neither above nor below zero, so it gets the same answer as zero.
    EXPECT_EQ(M::sign(std::nanf("")), 0.0f);
    EXPECT_EQ(M::sign(-3.0f), -1.0f);
    EXPECT_EQ(mathBase<int>::sign(7), 1);
}

TEST(mathBase, intFunctionsComputeInDoubleAndTruncate)
{
    using I = mathBase<int>;
    EXPECT_EQ(I::sqrt(8), 2);
    EXPECT_EQ(I::invSqrt(1), 1);
    // The root is truncated before the division: 1.73 becomes 1 and 1 / 1 = 1, where 0.577
    // truncated would give 0. For 4 it is 1 / 2, which truncates to 0.
    EXPECT_EQ(I::invSqrt(3), 1);
    EXPECT_EQ(I::invSqrt(4), 0);
    // The remainder takes the sign of the dividend: -7 = -2 * 3 - 1.
    EXPECT_EQ(I::fMod(-7, 3), -1);
    // A floating remainder by zero is NaN; the int result is 0.
    EXPECT_EQ(I::fMod(7, 0), 0);
    EXPECT_EQ(I::floor(5), 5);
    EXPECT_EQ(I::pow(2, 10), 1024);
    EXPECT_EQ(I::log(0), std::numeric_limits<int>::min()); // -inf saturates

    using M = mathBase<float>;
    EXPECT_EQ(M::fMod(-7.5f, 2.0f), -1.5f);
    EXPECT_EQ(M::invSqrt(0.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(M::floor(-1.5f), -2.0f);
    EXPECT_EQ(M::ceil(1.25f), 2.0f);
    // Both signs matter: (y 1, x -1) lies in the second quadrant, while the arc tangent of y / x
    // alone would give -pi / 4.
    EXPECT_NEAR(M::aTan2(1.0f, -1.0f), 3.0f * M::PI() / 4.0f, 1e-6f);
}

TEST(mathBase, randomDrawsAreReproducibleFromTheirSeed)
{
    using M = mathBase<float>;
    const float a = M::unitRandom(5);
    const float b = M::unitRandom(5);
    EXPECT_EQ(a, b);
    const float next = M::unitRandom(0); // continues the sequence seeded by 5
    // Restarts and discards the first draw, so the next call yields the second draw, as it did for
    // next.
    M::unitRandom(5);
    EXPECT_EQ(M::unitRandom(0), next);
    // The sequence is the runtime library's, which a seed given there sets.
    plat::crt::srand(9);
    const int first = plat::crt::rand();
    plat::crt::srand(9);
    // The division is done in double and rounded once to float. Any other user of the runtime
    // generator would shift this sequence.
    EXPECT_EQ(M::unitRandom(0), float(first / 32767.0));

    // Starts at 1 because 0 would not reseed. Both ends of each range are allowed, since a draw of
    // 32767 maps to exactly 1.
    for (unsigned seed = 1; seed < 200; ++seed) {
        const float u = M::unitRandom(seed);
        const float s = M::symmetricRandom(seed);
        const double d = mathBase<double>::intervalRandom(-3.0, 5.0, seed);
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        EXPECT_GE(s, -1.0f);
        EXPECT_LE(s, 1.0f);
        EXPECT_GE(d, -3.0);
        EXPECT_LE(d, 5.0);
        const int i = mathBase<int>::intervalRandom(10, 20, seed);
        // An int fraction is only 0 or 1, so 10 + 10 * fraction has no values in between.
        EXPECT_TRUE(i == 10 || i == 20);
    }
}

TEST(mathBase, randomValuesMapTheDrawOntoTheirRange)
{
    // The draw r that a seed yields, taken from the generator itself, then
    // mapped by hand: unit r / 32767, symmetric 2r / 32767 - 1, interval
    // a + (b - a) r / 32767, which starts at a and runs towards b.
    for (unsigned seed : {3u, 11u, 12345u}) {
        // Each call below reseeds with the same value, so all four map this same r.
        plat::crt::srand(seed);
        const int r = plat::crt::rand();
        ASSERT_NE(2 * r, 32767);
        EXPECT_EQ(mathBase<float>::unitRandom(seed), float(r / 32767.0)) << seed;
        EXPECT_EQ(mathBase<double>::symmetricRandom(seed), 2.0 * r / 32767.0 - 1.0) << seed;
        EXPECT_EQ(mathBase<double>::intervalRandom(-3.0, 5.0, seed), -3.0 + 8.0 * (r / 32767.0)) << seed;
        // The bounds may be reversed: from 10 towards 2 the width is -8, and the result runs
        // downwards.
        EXPECT_EQ(mathBase<float>::intervalRandom(10.0f, 2.0f, seed), float(10.0 - 8.0 * (r / 32767.0))) << seed;
    }
}

TEST(mathBase, generatorCoversFifteenBits)
{
    // A fixed seed makes the outcome the same on each run. 200000 draws over 32768 values are
    // about six per value, enough to expect both ends.
    VYR::MATH::randomSeed(1);
    // Started at the opposite ends so that the draws themselves must bring them to 0 and 32767.
    int lo = 32767, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = VYR::MATH::randomDraw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
}

} // namespace
