/*
 * Pins down the behaviour of the map container, a grid addressed by column and row or by one
 * running index. Typed tests run the same body for the listed scalar, point and colour types,
 * using make to build their values. Plain tests then cover what differs between types: start
 * values for the extremes, averaging, stretching and byte order. Many steps within a test reuse
 * the map left by the steps before, so their order matters.
 */
#include "engine/system/map.h"

#include "engine/core/color.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

using VYR::CORE::color;
using VYR::SYSTEM::map;
using namespace VYR::MATH;

namespace {

// A value of T made from a small integer, in every component.
template <class T> T make(int v)
{
    // The value is narrowed to a byte for each of the four channels, so callers keep v within 0 to
    // 127 if the same number must also fit the signed char instantiation.
    if constexpr (std::is_same_v<T, color>)
        return color((unsigned char)v, (unsigned char)v, (unsigned char)v, (unsigned char)v);
    else if constexpr (std::is_arithmetic_v<T>)
        return T(v);
    else {
        T p;
        // Walks the point as an array of its component type. This needs a T made of nothing but
        // components of the type of x, without padding: sizeof(T) / sizeof(p.x) then gives 2, 3 or
        // 4 steps.
        auto* c = reinterpret_cast<std::remove_reference_t<decltype(p.x)>*>(&p);
        for (size_t i = 0; i < sizeof(T) / sizeof(p.x); ++i)
            c[i] = decltype(p.x)(v);
        return p;
    }
}

template <class T> struct MapOfEveryType : ::testing::Test {
};

using allInstances = ::testing::Types<unsigned char, signed char, unsigned short, short, unsigned int, int, float,
    double, point2<int>, point3<int>, point4<int>, point2<float>, point3<float>, point4<float>, point2<double>,
    point3<double>, point4<double>, color>;
TYPED_TEST_SUITE(MapOfEveryType, allInstances);

} // namespace

TYPED_TEST(MapOfEveryType, sizesAndLevels)
{
    using M = map<TypeParam>;
    M m;
    // A level describes a square side of 2^level + 1, and -1 stands for no level. Setting level 3
    // therefore has to give 2^3 + 1 = 9 columns and rows.
    EXPECT_EQ(m.getLevel(), -1);
    EXPECT_EQ(m.getArray(), nullptr);
    ASSERT_TRUE(m.set(3, make<TypeParam>(7)));
    EXPECT_EQ(m.getWidth(), 9u);
    EXPECT_EQ(m.getHeight(), 9u);
    EXPECT_EQ(m.getLevel(), 3);
    EXPECT_TRUE(m.getValue(8, 8) == make<TypeParam>(7));
    ASSERT_TRUE(m.set(9u, 9u, make<TypeParam>(1)));
    EXPECT_EQ(m.getLevel(), 3);
    std::vector<TypeParam> values(81, make<TypeParam>(2));
    // Filling from an array leaves the level at -1 even for 9 x 9, whereas the same size set with
    // a single value gives 3. Code that needs the level cannot derive it from the dimensions
    // alone.
    ASSERT_TRUE(m.set(values.data(), values.size(), 9, 9));
    EXPECT_EQ(m.getLevel(), -1);

    ASSERT_TRUE(m.set(5u, 3u, make<TypeParam>(4)));
    EXPECT_EQ(m.getLevel(), -1);
    // The running index goes row by row: 14 = 2 * 5 + 4, which is column 4 of row 2 and the last
    // of the 15 elements.
    m.setValue(14u, make<TypeParam>(9));
    EXPECT_TRUE(m.getValue(4, 2) == make<TypeParam>(9));
    // Refusals change nothing.
    EXPECT_FALSE(m.set(0u, 7u, make<TypeParam>(1)));
    // The enum and the plain int forms are both tried, since a negative level must be refused
    // through either.
    EXPECT_FALSE(m.set(typename M::MAP_LEVEL(-1), make<TypeParam>(1)));
    EXPECT_FALSE(m.set(-1, make<TypeParam>(1)));
    EXPECT_FALSE(m.set(values.data(), 14, 5, 3)); // source shorter than the map
    EXPECT_FALSE(m.set(nullptr, 15, 5, 3));
    EXPECT_EQ(m.getWidth(), 5u);
    EXPECT_TRUE(m[14] == make<TypeParam>(9));

    // Counts that would wrap or exceed the limit are refused.
    EXPECT_FALSE(m.set(16, make<TypeParam>(1)));
    // 65537 * 65537 = 2^32 + 131073, so a 32-bit product would look like a modest 131073 elements.
    // The check has to be made in a wider type or before multiplying.
    EXPECT_FALSE(m.set(65537u, 65537u, make<TypeParam>(1)));
    EXPECT_FALSE(m.set(0x10000u, 0x10000u, make<TypeParam>(1))); // 2^32 elements: 0 in 32 bits
    // The limit is in bytes: a level-15 map of wider elements used to pass
    // the element count and throw bad_alloc.
    if (sizeof(TypeParam) > 1) {
        // Level 15 means 32769 * 32769 = 1073807361 elements. One-byte types are left out because
        // for them the byte count is no larger than the element count.
        EXPECT_FALSE(m.set(M::LEVEL_15, make<TypeParam>(1)));
    }
    // The truncated root plus one is a side whose square is just above the number of elements that
    // maxBytes can hold, so the refusal is tested close to the limit for each element size.
    const unsigned side = unsigned(std::sqrt(double(M::maxBytes / sizeof(TypeParam)))) + 1;
    EXPECT_FALSE(m.set(side, side, make<TypeParam>(1)));
    EXPECT_EQ(m.getWidth(), 5u);

    // A side of 1 leaves side - 1 = 0, which is no power of two. The expected level is INT_MIN, so
    // a test for -1 alone does not catch every map without a usable level.
    ASSERT_TRUE(m.set(1u, 1u, make<TypeParam>(1)));
    EXPECT_EQ(m.getLevel(), INT_MIN);
}

TYPED_TEST(MapOfEveryType, cloneCopiesTheElementsAndComputesTheLevel)
{
    map<TypeParam> source, target;
    std::vector<TypeParam> values;
    for (int i = 0; i < 25; ++i)
        values.push_back(make<TypeParam>(i));
    ASSERT_TRUE(source.set(values.data(), values.size(), 5, 5));
    // The source was filled from an array and so has no level, yet the clone must report 2,
    // because 5 = 2^2 + 1. The level is worked out afresh and not copied.
    ASSERT_TRUE(source.clone(target));
    EXPECT_EQ(target.getLevel(), 2);
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(target[i] == values[i]);
    map<TypeParam> empty;
    // Unlike a refused set, a failed clone does change its target: the 5 x 5 elements from the
    // step before are gone and the level is back to -1.
    EXPECT_FALSE(empty.clone(target));
    EXPECT_EQ(target.getWidth(), 0u);
    EXPECT_EQ(target.getLevel(), -1);
}

TYPED_TEST(MapOfEveryType, blurringTouchesOnlyTheInteriorInColumnOrder)
{
    // 5 x 3: only (1,1), (2,1), (3,1) change. Each is the mean of its four
    // edge neighbours, the left one already blurred.
    map<TypeParam> m(5, 3, make<TypeParam>(0));
    m.setValue(0u, 1u, make<TypeParam>(80)); // left of (1,1)
    // The centre's own value takes no part in the mean. The number 80 fits every listed type,
    // signed char included, and divides by 4 twice without a remainder, so one expectation serves
    // them all.
    m.computeBlurring(1);
    EXPECT_TRUE(m.getValue(1, 1) == make<TypeParam>(20)); // (0 + 80 + 0 + 0) / 4
    EXPECT_TRUE(m.getValue(2, 1) == make<TypeParam>(5));  // uses the new (1,1)
    EXPECT_TRUE(m.getValue(0, 1) == make<TypeParam>(80));
    EXPECT_TRUE(m.getValue(1, 0) == make<TypeParam>(0));

    // A width of 2 has no interior column, so four passes must leave even the outstanding 100
    // alone.
    map<TypeParam> narrow(2, 6, make<TypeParam>(3));
    narrow.setValue(0u, make<TypeParam>(100));
    narrow.computeBlurring(4);
    EXPECT_TRUE(narrow[0] == make<TypeParam>(100));
    // Zero passes is a valid request that changes nothing.
    m.computeBlurring(0);
    EXPECT_TRUE(m.getValue(1, 1) == make<TypeParam>(20));
}

TEST(Map, minMaxStartValuesAndOrder)
{
    map<float> f;
    float lo, hi;
    f.computeMinMax(lo, hi);
    EXPECT_EQ(lo, FLT_MAX);
    EXPECT_EQ(hi, -FLT_MAX);
    // All numbers are negative, so a maximum started at FLT_MIN, which is positive, would never be
    // replaced. With the largest first, testing the maximum only when the minimum did not change
    // would give -2 in place of -1. Comparisons with NAN are false, so it affects neither result.
    const float fv[] = {-1, -5, NAN, -2}; // the first is the maximum
    f.set(fv, 4, 4, 1);
    f.computeMinMax(lo, hi);
    EXPECT_EQ(lo, -5.0f);
    EXPECT_EQ(hi, -1.0f);

    map<int> i;
    int ilo, ihi;
    i.computeMinMax(ilo, ihi);
    EXPECT_EQ(ilo, INT_MAX);
    EXPECT_EQ(ihi, INT_MIN);

    map<unsigned char> u(3, 2, 255);
    unsigned char ulo, uhi;
    u.computeMinMax(ulo, uhi);
    EXPECT_EQ(ulo, 255);
    EXPECT_EQ(uhi, 255);

    map<double> d;
    double dlo, dhi;
    d.computeMinMax(dlo, dhi);
    EXPECT_EQ(dhi, -DBL_MAX);

    // Colours by red, then green, blue, alpha as bytes.
    map<color> c(2, 1, color(0, 0, 0, 0));
    // Red decides before green is looked at: 1 is below 2, so the large green of 200 does not make
    // this colour the greater one.
    c.setValue(0u, color(1, 200, 0, 0));
    c.setValue(1u, color(2, 0, 0, 0));
    color clo, chi;
    c.computeMinMax(clo, chi);
    EXPECT_TRUE(clo == color(1, 200, 0, 0));
    EXPECT_TRUE(chi == color(2, 0, 0, 0));
}

TEST(Map, setOneAndSetZeroPerType)
{
    signed char sc;
    map<signed char>::setOne(sc);
    EXPECT_EQ(sc, 127);
    // The value set depends on the type: the lowest one for signed char, but for floating types
    // the smallest positive normal number, which is neither 0 nor negative.
    map<signed char>::setZero(sc);
    EXPECT_EQ(sc, -128);
    float f;
    map<float>::setZero(f);
    EXPECT_EQ(f, FLT_MIN);
    point3<double> p;
    map<point3<double>>::setZero(p);
    EXPECT_EQ(p.z, DBL_MIN);
    point2<int> q;
    map<point2<int>>::setOne(q);
    EXPECT_EQ(q.y, INT_MAX);
}

TEST(Map, integerAveragesTruncateTowardZero)
{
    struct row {
        int a, b, c, d, expected;
    };
    // The sums are 7, -7, 13 and 8. The second row tells division from an arithmetic shift: -7 / 4
    // is -1, while shifting right by two would give -2.
    for (const row r : {row{1, 2, 2, 2, 1}, row{-1, -2, -2, -2, -1}, row{3, 3, 3, 4, 3}, row{0, 0, 0, 8, 2}}) {
        map<int> m(3, 3, 0);
        m.setValue(2u, 1u, r.a); // right
        m.setValue(0u, 1u, r.b); // left
        m.setValue(1u, 0u, r.c); // previous row
        m.setValue(1u, 2u, r.d); // next row
        m.computeBlurring(1);
        EXPECT_EQ(m.getValue(1, 1), r.expected);
    }
    // int sums wrap in 32 bits.
    map<int> w(3, 3, INT_MAX);
    w.computeBlurring(1);
    // Four times INT_MAX is 2^33 - 4, which wraps to -4, so the expected mean is -1. The unsigned
    // arithmetic here avoids signed overflow in the test itself.
    EXPECT_EQ(w.getValue(1, 1), int32_t(uint32_t(INT_MAX) * 4u) / 4);
    // unsigned int: sum modulo 2^32, shifted.
    map<unsigned int> uw(3, 3, 0x80000000u);
    // Four times 2^31 is 2^33, which is 0 modulo 2^32.
    uw.computeBlurring(1);
    EXPECT_EQ(uw.getValue(1, 1), 0u);
    // Narrow types widen first.
    map<unsigned char> c(3, 3, 250);
    // The sum is 1000 and the mean 250. Added in 8 bits it would wrap to 232 and give 58.
    c.computeBlurring(1);
    EXPECT_EQ(c.getValue(1, 1), 250);
    map<point2<int>> p(3, 3, point2<int>(0, 0));
    p.setValue(2u, 1u, point2<int>(7, -7));
    p.computeBlurring(1);
    EXPECT_TRUE(p.getValue(1, 1) == point2<int>(1, -1));
    map<color> col(3, 3, color(255, 255, 255, 255));
    col.computeBlurring(1);
    EXPECT_TRUE(col.getValue(1, 1) == color(255, 255, 255, 255));
}

TEST(Map, floatAverageRoundsOnceFromDouble)
{
    map<float> m(3, 3, 0.0f);
    const float r = 16777216.0f, l = 1.0f, p = 1.0f, n = 1.0f; // float sums would lose the ones
    m.setValue(2u, 1u, r);
    m.setValue(0u, 1u, l);
    m.setValue(1u, 0u, p);
    m.setValue(1u, 2u, n);
    m.computeBlurring(1);
    // The double sum 16777219 times 0.25 is 4194304.75, which rounds to 4194305 as a float.
    // Summing in float would stay at 16777216 and give 4194304.
    EXPECT_EQ(m.getValue(1, 1), float((16777216.0 + 3.0) * 0.25));
}

TEST(Map, stretchPerType)
{
    const float fv[] = {10, 20, 30};
    map<float> f;
    f.set(fv, 3, 3, 1);
    // The old range 10 to 30 maps to 0 to 100 with factor 5, so 20 becomes (20 - 10) * 5 = 50.
    f.stretch(0, 100);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 50.0f);
    EXPECT_EQ(f[2], 100.0f);
    f.stretch(7, 7); // empty new range: unchanged
    EXPECT_EQ(f[1], 50.0f);
    f.stretch(-50, 50);
    EXPECT_EQ(f[0], -50.0f);
    EXPECT_EQ(f[2], 50.0f);
    // All elements are equal, so the old range is 0 wide and cannot be divided by; the map has to
    // stay as it is.
    map<float> constant(2, 2, 5.0f);
    constant.stretch(0, 1);
    EXPECT_EQ(constant[3], 5.0f);

    const int iv[] = {0, 1, 3};
    map<int> i;
    i.set(iv, 3, 3, 1);
    i.stretch(0, 10);
    EXPECT_EQ(i[0], 0);
    EXPECT_EQ(i[1], 3); // 10/3 truncated
    EXPECT_EQ(i[2], 10);
    i.set(iv, 3, 3, 1);
    i.stretch(100, 0); // reversed
    EXPECT_EQ(i[0], 100);
    EXPECT_EQ(i[2], 0);

    const double dv[] = {-1, 1};
    map<double> d;
    d.set(dv, 2, 2, 1);
    d.stretch(0, 1);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 1.0);

    const unsigned char cv[] = {0, 255};
    map<unsigned char> c;
    c.set(cv, 2, 2, 1);
    c.stretch(10, 20);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 20);

    // Points and colours have no stretching: the call is accepted and the elements stay unchanged.
    map<point3<float>> pts(2, 1, point3<float>(0, 0, 0));
    pts.setValue(1u, point3<float>(1, 2, 3));
    pts.stretch(point3<float>(5, 5, 5), point3<float>(9, 9, 9));
    EXPECT_TRUE(pts[1] == point3<float>(1, 2, 3));
    map<color> col(2, 1, color(1, 2, 3, 4));
    col.stretch(color(0, 0, 0, 0), color(9, 9, 9, 9));
    EXPECT_TRUE(col[0] == color(1, 2, 3, 4));
}

TEST(Map, sideDimensions)
{
    // The side is 2^level + 1, so level 0 gives 2 and level 8 gives 257. Negative levels give 1.
    EXPECT_EQ(map<int>::getSideDimension(0L), 2u);
    EXPECT_EQ(map<int>::getSideDimension(8L), 257u);
    EXPECT_EQ(map<int>::getSideDimension(10L), 1025u);
    EXPECT_EQ(map<int>::getSideDimension(-1L), 1u);
    EXPECT_EQ(map<int>::getSideDimension(-7L), 1u);
    EXPECT_EQ(map<int>::getSideDimension(31L), 2147483649u);
    EXPECT_EQ(map<int>::getSideDimension(32L), 0u); // does not fit
    map<int> m(1000, 1000, 0);
    // For sides that are not 2^n + 1 the level is rounded down: 999 lies between 2^9 = 512 and
    // 2^10 = 1024, hence 9. A side of 1025 reaches 1024 exactly and gives 10.
    EXPECT_EQ(m.getLevel(), 9);
    m.set(1025u, 1025u, 0);
    EXPECT_EQ(m.getLevel(), 10);
    m.set(2u, 2u, 0);
    EXPECT_EQ(m.getLevel(), 0);
}

TEST(Map, passesRepeatOnTheLatestValuesAndColoursBlurPerChannel)
{
    // 4 x 3, interior (1,1) and (2,1); the left border holds 80.
    // Pass 1: (1,1) = 80/4 = 20, (2,1) = 20/4 = 5.
    // Pass 2: (1,1) = (5 + 80)/4 = 21.25, (2,1) = 21.25/4 = 5.3125.
    map<double> d(4, 3, 0.0);
    d.setValue(0u, 1u, 80.0);
    d.computeBlurring(2);
    EXPECT_EQ(d.getValue(1, 1), 21.25);
    EXPECT_EQ(d.getValue(2, 1), 5.3125);

    // Each channel on its own: right, left, previous row, next row.
    map<color> c(3, 3, color(0, 0, 0, 0));
    c.setValue(2u, 1u, color(200, 0, 0, 40));
    c.setValue(0u, 1u, color(0, 100, 0, 40));
    c.setValue(1u, 0u, color(0, 0, 30, 40));
    c.setValue(1u, 2u, color(3, 0, 0, 41));
    // Sums per channel are 203, 100, 30 and 161, whose quarters 50.75, 25, 7.5 and 40.25 are
    // truncated. The 3 and the 41 come from the next row and show that truncation, not rounding,
    // is expected.
    c.computeBlurring(1);
    EXPECT_TRUE(c.getValue(1, 1) == color(50, 25, 7, 40))
        << int(c.getValue(1, 1).r) << ' ' << int(c.getValue(1, 1).g) << ' ' << int(c.getValue(1, 1).b) << ' '
        << int(c.getValue(1, 1).a);
}

TEST(Map, pointsOrderByTheirStoredBytes)
{
    // Little-endian bytes of x: 1.0f is 00 00 80 3F, -1.0f 00 00 80 BF and
    // 2.0f 00 00 00 40. Compared byte by byte, 2 < 1 < -1: the numeric
    // order turned round.
    map<point2<float>> m(3, 1, point2<float>(0, 0));
    m.setValue(0u, point2<float>(1, 0));
    m.setValue(1u, point2<float>(-1, 0));
    m.setValue(2u, point2<float>(2, 0));
    point2<float> lo, hi;
    // The first two bytes are equal everywhere. The third, 00 against 80, makes 2 the smallest,
    // and the fourth, 3F against BF, puts 1 before -1.
    m.computeMinMax(lo, hi);
    EXPECT_TRUE(lo == point2<float>(2, 0));
    EXPECT_TRUE(hi == point2<float>(-1, 0));
}

TEST(Map, copiesKeepTheLevelAndOwnTheirElements)
{
    map<short> a;
    ASSERT_TRUE(a.set(2, short(4)));
    map<short> b(a);
    map<short> c(2, 3, 0);
    c = a;
    // Writing to the source after both copies were made shows whether elements are shared: the
    // copies must still hold 4. The assigned map was 2 x 3 before, so its size must have been
    // replaced too.
    a.setValue(0u, short(9));
    for (const map<short>* m : {&b, &c}) {
        EXPECT_EQ(m->getLevel(), 2);
        EXPECT_EQ(m->getWidth(), 5u);
        EXPECT_EQ(m->getHeight(), 5u);
        EXPECT_EQ((*m)[0], 4);
    }
}

TEST(Map, unsignedStretchTakesAReversedRangeModulo2To32)
{
    // d = 0 - 10 modulo 2^32 = 4294967286, 4294967296 as a float; the
    // maximum maps to 10 + 2^32, which wraps back to 10 in 32 bits.
    const unsigned int v[] = {0u, 1u};
    map<unsigned int> m;
    ASSERT_TRUE(m.set(v, 2, 2, 1));
    // The signed map above reaches 0 at its maximum with a reversed range; here the difference
    // cannot be negative, so both ends come out as 10.
    m.stretch(10u, 0u);
    EXPECT_EQ(m[0], 10u);
    EXPECT_EQ(m[1], 10u);
}
