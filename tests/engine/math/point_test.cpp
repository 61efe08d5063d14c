/*
 * Checks the 2, 3 and 4 component points with small inputs whose results can be worked out by
 * hand, mostly through exact equality. That equality compares stored bytes, so an expected value
 * must have the right sign of zero, and a NaN equals itself; results that carry rounding are
 * checked per component or through the length of a difference. Division by a scalar, normalize and
 * unitCross share one rule, multiplying by a reciprocal, which decides their results for zero
 * divisors and for int. Each test builds its own points, so the order of the tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/matrix4.h"
#include "engine/math/point4.h"

using namespace VYR::MATH;

namespace {

// The largest finite float; with IMAX for int, it is what each component becomes when the divisor
// is zero.
constexpr float FMAX = 3.40282347e38f;
constexpr int IMAX = 2147483647;

TEST(point, divisionByScalarFollowsTheReciprocalRule)
{
    EXPECT_EQ(point2<float>(3, 4) / 0.0f, point2<float>(FMAX, FMAX));
    // The sign of the numerator is lost: -3 / 0 gives +FMAX, not -FMAX or an infinity.
    EXPECT_EQ(point2<float>(-3, -4) / 0.0f, point2<float>(FMAX, FMAX));
    EXPECT_EQ(point2<float>(3, 4) / -2.0f, point2<float>(-1.5f, -2.0f));
    EXPECT_EQ(point3<double>(1, 2, 3) / 0.0,
        point3<double>(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308));
    EXPECT_EQ(point4<float>(1, 2, 3, 4) / 0.0f, point4<float>(FMAX, FMAX, FMAX, FMAX));
    // Products by a scalar and negation reach every component, w too; negation
    // flips the sign bit, so 0 becomes -0.
    point4<float> scaled(1, -2, 3, 4);
    scaled *= -2.0f;
    EXPECT_EQ(scaled, point4<float>(-2, 4, -6, -8));
    // The expected point has to spell out -0.0f, since a plain 0 differs from it in the sign bit
    // and byte equality would fail.
    EXPECT_EQ(-point4<float>(1, -2, 0, 4), point4<float>(-1, 2, -0.0f, -4));
    EXPECT_EQ(-point3<float>(0, 5, -6), point3<float>(-0.0f, -5, 6));

    struct IntCase {
        int divisor;
        point3<int> expected;
    };
    // For int the reciprocal is truncated before it multiplies: 1 / 2 and 1 / -3 are 0, so (4, 6,
    // 8) / 2 is (0, 0, 0) and not (2, 3, 4). Only 1 and -1 keep the values, and 0 gives IMAX in
    // each component.
    const IntCase cases[]
        = {{2, {0, 0, 0}}, {1, {4, 6, 8}}, {-1, {-4, -6, -8}}, {0, {IMAX, IMAX, IMAX}}, {-3, {0, 0, 0}}};
    for (const auto& c : cases) {
        // Built anew for each case because /= below overwrites it; both forms must give the same
        // result.
        point3<int> p(4, 6, 8);
        EXPECT_EQ(p / c.divisor, c.expected) << "divisor " << c.divisor;
        p /= c.divisor;
        EXPECT_EQ(p, c.expected) << "divisor " << c.divisor;
    }
}

TEST(point, normalizeGivesUnitOrZero)
{
    point3<float> p(3, 4, 0);
    p.normalize();
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(point3<float>(0, 0, 0).normalize(), point3<float>(0, 0, 0));
    const float nan = std::nanf("");
    // A NaN component makes the length NaN too, and the result is the zero point, so NaN does not
    // spread to the caller.
    EXPECT_EQ(point3<float>(nan, 0, 0).normalize(), point3<float>(0, 0, 0));
    EXPECT_EQ(point2<double>(0, 0).normalize(), point2<double>(0, 0));
    // The length of a point4 includes w: here it is 2, from w alone.
    EXPECT_EQ(point4<float>(0, 0, 0, 2).normalize(), point4<float>(0, 0, 0, 1));

    EXPECT_EQ(point3<int>(0, 1, 0).normalize(), point3<int>(0, 1, 0));
    EXPECT_EQ(point3<int>(1, 1, 0).normalize(), point3<int>(1, 1, 0)); // truncated length 1
    // Length 5 gives the int reciprocal 1 / 5 = 0, which wipes out every component.
    EXPECT_EQ(point3<int>(3, 4, 0).normalize(), point3<int>(0, 0, 0));
    // The cross product is (0, 0, 2); its length 2 has the int reciprocal 0, so the direction is
    // lost.
    EXPECT_EQ(point3<int>(2, 0, 0).unitCross(point3<int>(0, 1, 0)), point3<int>(0, 0, 0));
}

TEST(point, crossProductAndThreePointForm)
{
    EXPECT_EQ(point3<float>::UNIT_X().cross(point3<float>::UNIT_Y()), point3<float>::UNIT_Z());
    const point3<float> receiver(100, 200, 300);
    // The three-point form gives the normal of the triangle from its arguments alone. The edges
    // from the third point are (1, 0, 0) and (0, 1, 0), whose cross product is (0, 0, 1); the
    // large receiver would show if it entered the result.
    const point3<float> c = receiver.cross({1, 0, 5}, {0, 1, 5}, {0, 0, 5});
    EXPECT_EQ(c, point3<float>(0, 0, 1));
    // The constants are returned by reference to one shared object, so two calls give the same
    // address.
    EXPECT_EQ(&point3<float>::ZERO(), &point3<float>::ZERO());
    EXPECT_EQ(point3<int>::UNIT_Z(), point3<int>(0, 0, 1));
    // perp maps (x, y) to (y, -x), and dotPerp is the dot product with the other point's perp: 1 *
    // 4 - 2 * 3 = -2.
    EXPECT_EQ(point2<float>(3, 4).perp(), point2<float>(4, -3));
    EXPECT_EQ(point2<float>(1, 2).dotPerp({3, 4}), -2.0f);
}

TEST(point, componentWiseAndInPlaceMatrixProducts)
{
    point3<float> q(8, 9, 10);
    q /= point3<float>(2, 3, 5);
    EXPECT_EQ(q, point3<float>(4, 3, 2));
    point3<int> qi(7, 9, -8);
    qi /= point3<int>(2, 4, 3); // integer division per component, truncated toward zero
    EXPECT_EQ(qi, point3<int>(3, 2, -2));
    point3<double> pr(2, 3, 4);
    pr *= point3<double>(5, 7, 11);
    EXPECT_EQ(pr, point3<double>(10, 21, 44));
    point2<float> p2(2, 3);
    p2 *= point2<float>(4, 5);
    EXPECT_EQ(p2, point2<float>(8, 15));
    // perp gives (4, -3), which is then divided by the length 5.
    EXPECT_EQ(point2<float>(3, 4).unitPerp(), point2<float>(0.8f, -0.6f));

    // Row vector times matrix, in place and not: m[k] = k + 1, so column j of
    // (1, 2, 3, 4) M is (j + 1) + 2 (j + 5) + 3 (j + 9) + 4 (j + 13).
    float values[16];
    // With the values 1 to 16, column 0 gives 1 + 10 + 27 + 52 = 90. A transposed product would
    // give other numbers, so the row vector convention is pinned down.
    for (int k = 0; k < 16; ++k)
        values[k] = float(k + 1);
    const matrix4<float> m(values);
    const point4<float> expected(90, 100, 110, 120);
    EXPECT_EQ(point4<float>(1, 2, 3, 4) * m, expected);
    point4<float> p4(1, 2, 3, 4);
    // The in-place product needs the old components for all four columns; if x became 90 before
    // the second column was summed, the rest would be wrong.
    p4 *= m;
    EXPECT_EQ(p4, expected);
}

TEST(point, comparisonIsByteOrder)
{
    EXPECT_FALSE(point3<float>(0, 0, 0) == point3<float>(-0.0f, 0, 0));
    EXPECT_TRUE(point3<float>(0, 0, 0) != point3<float>(-0.0f, 0, 0));
    EXPECT_FALSE(point3<float>(1, 0, 0) < point3<float>(2, 0, 0));
    // On a little-endian machine 1.0f is stored as 00 00 80 3F and 2.0f as 00 00 00 40. The first
    // differing byte is 80 against 00, so 1 orders after 2. The order serves for sorting and
    // lookup, not for comparing sizes.
    EXPECT_TRUE(point3<float>(1, 0, 0) > point3<float>(2, 0, 0));
    // Only the last byte differs, BF against 3F, so the negative value orders higher.
    EXPECT_TRUE(point3<float>(-1, 0, 0) > point3<float>(1, 0, 0));
    EXPECT_TRUE(point4<float>(0, 0, 0, -1) > point4<float>(0, 0, 0, 1));
    EXPECT_FALSE(point4<float>(0, 0, 0, 1) > point4<float>(0, 0, 0, -1));
    const float nan = std::nanf("");
    EXPECT_EQ(point2<float>(nan, 1), point2<float>(nan, 1));

    // A strict total order: usable as a map key, one entry per bit pattern.
    std::map<point3<float>, int> m;
    m[{0, 0, 0}] = 1;
    m[{-0.0f, 0, 0}] = 2;
    m[{1, 2, 3}] = 3;
    m[{1, 2, 3}] = 4;
    // 0 and -0 are separate keys, while the second write to (1, 2, 3) replaces the value 3 by 4.
    EXPECT_EQ(m.size(), 3u);
    // The inner parentheses are needed: braces do not shield commas from the preprocessor, which
    // would split the key into several macro arguments.
    EXPECT_EQ((m[{1, 2, 3}]), 4);
}

TEST(point, computeExtremes)
{
    const point3<float> pts[] = {{1, 5, 3}, {-2, 7, 0}, {4, -1, 9}};
    point3<float> lo, hi;
    // Each component is taken separately, so the corners need not be input points: lo has x and z
    // from the second point and y from the third.
    point3<float>::computeExtremes(3, pts, lo, hi);
    EXPECT_EQ(lo, point3<float>(-2, -1, 0));
    EXPECT_EQ(hi, point3<float>(4, 7, 9));
    point3<float>::computeExtremes(1, pts, lo, hi);
    EXPECT_EQ(lo, pts[0]);
    EXPECT_EQ(hi, pts[0]);

    // No points: the outputs keep what they held.
    point3<float> keepLo(7, 7, 7), keepHi(8, 8, 8);
    point3<float>::computeExtremes(0, pts, keepLo, keepHi);
    // The null array goes with a negative count, so the count has to be tested before the first
    // point is read.
    point3<float>::computeExtremes(-1, nullptr, keepLo, keepHi);
    EXPECT_EQ(keepLo, point3<float>(7, 7, 7));
    EXPECT_EQ(keepHi, point3<float>(8, 8, 8));

    const point2<int> p2[] = {{3, -1}, {-4, 6}};
    point2<int> l2, h2;
    point2<int>::computeExtremes(2, p2, l2, h2);
    EXPECT_EQ(l2, point2<int>(-4, -1));
    EXPECT_EQ(h2, point2<int>(3, 6));
}

TEST(point, interpolateExtrapolatesWithoutClamp)
{
    const auto p = point3<float>::interpolate({0, 10, -4}, {10, 20, 4}, 0.25f);
    EXPECT_EQ(p, point3<float>(2.5f, 12.5f, -2.0f));
    // A parameter of 2 goes one full step beyond the second end: 0 + 2 * (2 - 0) = 4 in y.
    EXPECT_EQ(point2<double>::interpolate({0, 0}, {1, 2}, 2.0), point2<double>(2, 4));
    EXPECT_EQ(point3<int>::interpolate({0, 10, -4}, {10, 20, 4}, 1), point3<int>(10, 20, 4));
}

TEST(point, generateOrthonormalBasisSatisfiesUCrossVIsW)
{
    point3<float> u, v, w(0, 0, 1);
    // The flag says that w already has unit length. With u = (-1, 0, 0), v is w cross u = (0, -1,
    // 0), and u cross v gives w back.
    point3<float>::generateOrthonormalBasis(u, v, w, true);
    EXPECT_EQ(u, point3<float>(-1, 0, 0));
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, -1.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);

    const point3<double> dirs[] = {{1, 2, 3}, {-5, 0.1, 0.2}, {0.3, -7, 1}, {0, 0, -2}, {1, 1, 0}};
    for (auto d : dirs) {
        point3<double> a, b, c = d;
        // With false, w is made unit in place, so c is a copy and later checks use c instead of d.
        // The directions differ in their largest component, and (1, 1, 0) is a tie.
        point3<double>::generateOrthonormalBasis(a, b, c, false);
        EXPECT_NEAR(c.length(), 1.0, 1e-12);
        EXPECT_NEAR(a.length(), 1.0, 1e-12);
        EXPECT_NEAR(b.length(), 1.0, 1e-12);
        EXPECT_NEAR(a.dot(c), 0.0, 1e-12);
        EXPECT_NEAR(b.dot(c), 0.0, 1e-12);
        const point3<double> axb = a.cross(b);
        EXPECT_NEAR((axb - c).length(), 0.0, 1e-12);
    }

    point2<float> pu, pv(0, 2);
    point2<float>::generateOrthonormalBasis(pu, pv, false);
    EXPECT_EQ(pv, point2<float>(0, 1));
    // pu is the perp of the normalized pv: (0, 1) gives (1, -0), and the minus sign counts in the
    // byte comparison.
    EXPECT_EQ(pu, point2<float>(1, -0.0f));
}

TEST(point, orthonormalizeUsesTheIncomingW)
{
    point3<double> u(2, 0, 0), v(1, 3, 0), w(1, 1, 5);
    // The vectors are handled in order: v loses 1 u, leaving (0, 3, 0), and w loses 1 u and 1 v,
    // leaving (0, 0, 5); each is then made unit.
    point3<double>::orthonormalize(u, v, w);
    EXPECT_EQ(u, point3<double>(1, 0, 0));
    EXPECT_NEAR((v - point3<double>(0, 1, 0)).length(), 0.0, 1e-15);
    EXPECT_NEAR((w - point3<double>(0, 0, 1)).length(), 0.0, 1e-15);
    // Projections of lengths other than 1: w = (1, 3, 1) loses 1.4 u and 3 v,
    // leaving (0.16, 0, -0.12).
    u = {3, 0, 4};
    v = {0, 2, 0};
    w = {1, 3, 1};
    point3<double>::orthonormalize(u, v, w);
    EXPECT_NEAR((u - point3<double>(0.6, 0, 0.8)).length(), 0.0, 1e-15);
    EXPECT_NEAR((v - point3<double>(0, 1, 0)).length(), 0.0, 1e-15);
    // The remainder has length 0.2, so making it unit multiplies its rounding error by five; the
    // tolerance is wider here.
    EXPECT_NEAR((w - point3<double>(0.8, 0, -0.6)).length(), 0.0, 1e-14);

    point2<float> a(0, 3), b(5, 5);
    point2<float>::orthonormalize(a, b);
    EXPECT_EQ(a, point2<float>(0, 1));
    // b loses 5 a, leaving (5, 0).
    EXPECT_EQ(b, point2<float>(1, 0));
}

TEST(point, layoutIsConsecutiveValues)
{
    // Arrays of points can be read as plain arrays of components only while there is no padding or
    // extra member.
    static_assert(sizeof(point3<float>) == 3 * sizeof(float));
    static_assert(sizeof(point4<double>) == 4 * sizeof(double));
    static_assert(std::is_trivially_copyable_v<point2<int>>);
    const float raw[] = {1, 2, 3, 4};
    EXPECT_EQ(point3<float>(raw), point3<float>(1, 2, 3));
    // The cast selects the constructor that takes untyped memory.
    EXPECT_EQ(point4<float>(static_cast<const void*>(raw)), point4<float>(1, 2, 3, 4));
    point3<float> p(1, 2, 3);
    const float* f = p;
    EXPECT_EQ(f[2], 3.0f);
    // The index operator returns a reference into the point, so this write changes y.
    p[1] = 9;
    EXPECT_EQ(p.Y(), 9.0f);
    EXPECT_EQ(point4<float>(p, 5).xyz(), p);
    EXPECT_EQ(p.xyz1(), point4<float>(1, 9, 3, 1));
}

} // namespace
