/*
 * Checks matrix3, and a little of matrix2, against values worked out by hand and against
 * identities such as rebuilding a matrix from the angles read out of it. The Euler test goes
 * through fromEuler() and toEuler(), which select the method pair for one of six orders, so one
 * table of angles serves them all. The tests share no state, and several reuse a matrix or preset
 * an output on purpose, to show that a call overwrites what was there.
 */
#include "engine/math/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/matrix2.h"
#include "engine/math/matrix4.h"

using namespace VYR::MATH;

namespace {

// tol is deduced as T along with both matrices, so its type must match theirs: 1e-12 with
// matrix3<float> would not compile. A tolerance of 0 demands equal values.
template <class T> void expectNear(const matrix3<T>& a, const matrix3<T>& b, T tol, const std::string& what = "")
{
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << what << " element " << k;
}

// Failure messages print the numeric value, from 0 for XYZ to 5 for ZYX.
enum class order { XYZ, XZY, YXZ, YZX, ZXY, ZYX };

// Builds from three angles in the order's letter sequence and reads them back.
template <class T> matrix3<T> fromEuler(order o, const T a[3])
{
    matrix3<T> r;
    switch (o) {
    case order::XYZ:
        return r.fromEulerAnglesXYZ(a[0], a[1], a[2]);
    case order::XZY:
        return r.fromEulerAnglesXZY(a[0], a[1], a[2]);
    case order::YXZ:
        return r.fromEulerAnglesYXZ(a[0], a[1], a[2]);
    case order::YZX:
        return r.fromEulerAnglesYZX(a[0], a[1], a[2]);
    case order::ZXY:
        return r.fromEulerAnglesZXY(a[0], a[1], a[2]);
    case order::ZYX:
        return r.fromEulerAnglesZYX(a[0], a[1], a[2]);
    }
    // Reached only by a value that is none of the enumerators; r is then still the default matrix,
    // the identity.
    return r;
}
// Passes on the method's own result: true when the three angles are the only answer, false in
// gimbal lock, where a is filled all the same.
template <class T> bool toEuler(order o, const matrix3<T>& r, T a[3])
{
    switch (o) {
    case order::XYZ:
        return r.toEulerAnglesXYZ(a[0], a[1], a[2]);
    case order::XZY:
        return r.toEulerAnglesXZY(a[0], a[1], a[2]);
    case order::YXZ:
        return r.toEulerAnglesYXZ(a[0], a[1], a[2]);
    case order::YZX:
        return r.toEulerAnglesYZX(a[0], a[1], a[2]);
    case order::ZXY:
        return r.toEulerAnglesZXY(a[0], a[1], a[2]);
    case order::ZYX:
        return r.toEulerAnglesZYX(a[0], a[1], a[2]);
    }
    return false;
}

TEST(matrix3, eulerAnglesRoundTripInEveryOrder)
{
    const float h = mathBase<float>::HALF_PI();
    struct eulerCase {
        float angles[3];
        bool unique;
    };
    // In the unique cases the middle angle stays inside a quarter turn either way (-1.4 against
    // -1.5708) and the outer ones inside a half turn. Beyond these ranges the same matrix would be
    // read back as a different triple, and the comparison would fail although the rotation is
    // right.
    const eulerCase cases[] = {
        {{0.1f, 0.2f, 0.3f}, true},
        {{-1.2f, 0.7f, 2.9f}, true},
        {{3.0f, -1.4f, -0.2f}, true},
        {{0.5f, h, 0.0f}, false},
        {{0.5f, -h, 0.0f}, false},
        {{-2.0f, h, 0.4f}, false},
    };
    for (order o : {order::XYZ, order::XZY, order::YXZ, order::YZX, order::ZXY, order::ZYX}) {
        for (const auto& c : cases) {
            const std::string what = "order " + std::to_string(int(o)) + " angles " + std::to_string(c.angles[0]) + ","
                + std::to_string(c.angles[1]) + "," + std::to_string(c.angles[2]);
            const matrix3<float> r = fromEuler(o, c.angles);
            float back[3];
            EXPECT_EQ(toEuler(o, r, back), c.unique) << what;
            if (c.unique) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(back[i], c.angles[i], 2e-6f) << what;
            } else {
                // Only the middle angle and the combination of the outer two are
                // defined: the last comes back 0 and the rebuilt matrix matches.
                EXPECT_EQ(back[2], 0.0f) << what;
                // The sign is left to the rebuild below, since h in place of -h gives another
                // matrix. The first angle absorbs the last one: (-2, h, 0.4) comes back with about
                // -1.6 or -2.4 in front, depending on the order.
                EXPECT_EQ(std::fabs(back[1]), h) << what;
                expectNear(fromEuler(o, back), r, 2e-6f, what);
            }
        }
    }
    // The documented gimbal row: y = pi/2, z = 0, x = atan2(m3, m4).
    matrix3<float> g;
    g.fromEulerAnglesXYZ(0.5f, h, 0);
    float x, y, z;
    EXPECT_FALSE(g.toEulerAnglesXYZ(x, y, z));
    EXPECT_EQ(y, h);
    EXPECT_EQ(z, 0.0f);
    // Elements are stored row by row, so m[3] and m[4] are the first two of the middle row.
    EXPECT_EQ(x, std::atan2(g.m[3], g.m[4]));
}

TEST(matrix3, toAxisAngle)
{
    struct axisCase {
        matrix3<float> r;
        float angle;
        point3<float> axis;
    };
    const float pi = mathBase<float>::PI();
    // The identity has no axis of its own, and x is the agreed answer. In the half turns the 1 on
    // the diagonal marks the axis; the trace is -1, so the cosine (trace - 1) / 2 is exactly -1.
    const axisCase cases[] = {
        {matrix3<float>(), 0.0f, {1, 0, 0}},
        {matrix3<float>(1.0f, -1.0f, -1.0f), pi, {1, 0, 0}},
        {matrix3<float>(-1.0f, 1.0f, -1.0f), pi, {0, 1, 0}},
        {matrix3<float>(-1.0f, -1.0f, 1.0f), pi, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        point3<float> axis;
        float angle;
        c.r.toAxisAngle(axis, angle);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(axis, c.axis);
    }
    const point3<double> u = point3<double>(1, -2, 3).normalize();
    const matrix3<double> r(1.1, u);
    point3<double> axis;
    double angle;
    r.toAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 1.1, 1e-12);
    EXPECT_NEAR((axis - u).length(), 0.0, 1e-12);
    // Turns of up to a half turn about oblique axes, each axis led by a
    // different component. Near a half turn the axis is not taken from the
    // antisymmetric part, which is then mostly rounding (a half turn came
    // out 11 degrees off its axis).
    const double halfTurn = mathBase<double>::PI();
    for (const point3<double> a : {point3<double>(1, 1, 0), point3<double>(0.3, 1, 0.5), point3<double>(0.4, -0.2, 1)})
        for (const double turn : {2.5, halfTurn - 1e-6, halfTurn - 1e-12, halfTurn}) {
            const point3<double> d = point3<double>(a).normalize();
            matrix3<double>(turn, d).toAxisAngle(axis, angle);
            const double along = axis.dot(d);
            // At exactly a half turn an axis and its opposite describe the same rotation, so
            // either sign passes. Below it the sign counts, because a flipped axis would turn the
            // other way.
            EXPECT_NEAR(turn < halfTurn ? along : std::fabs(along), 1.0, 1e-9)
                << a.x << " " << a.y << " " << a.z << " " << turn;
            // The cosine is flat near a half turn: an error of 1e-16 in it moves the angle by
            // about 1.4e-8, which this tolerance leaves room for.
            EXPECT_NEAR(angle, turn, 1e-7) << turn;
        }
}

// slerp here yields a share of the turn from r0 to r1, not an orientation between them: t = 1
// gives r0^T r1 rather than r1, and t = 0 the identity rather than r0. Multiplying r0 by the
// result gives the orientation in between.
TEST(matrix3, slerpReturnsTheScaledRelativeRotation)
{
    matrix3<double> r0, r1;
    r0.fromEulerAnglesXYZ(0.3, -0.2, 0.9);
    r1.fromEulerAnglesZYX(1.0, 0.4, -0.5);
    expectNear(matrix3<double>::slerp(1.0, r0, r1), r0.transposeTimes(r1), 1e-12, "t = 1");
    expectNear(matrix3<double>::slerp(0.0, r0, r1), matrix3<double>(), 1e-15, "t = 0");
    const matrix3<double> half = matrix3<double>::slerp(0.5, r0, r1);
    expectNear(half * half, r0.transposeTimes(r1), 1e-12, "two halves");
}

TEST(matrix3, crossCovarianceUsesTheCommonPairs)
{
    const std::vector<point3<float>> p = {{1, 0, 0}, {-1, 0, 0}};
    // Preset to 9 so that the zero centroids below can only come from the call.
    point3<float> cp(9, 9, 9), cq(9, 9, 9);
    matrix3<float> s;
    s.setCrossCovariance(p, p, cp, cq);
    EXPECT_EQ(cp, point3<float>(0, 0, 0));
    EXPECT_EQ(cq, point3<float>(0, 0, 0));
    // The points are 1 and -1 on x with mean 0, so the only non-zero element is (1 + 1) / 2 = 1.
    expectNear(s, matrix3<float>(1.0f, 0.0f, 0.0f), 0.0f);

    // A shorter second list: only its pairs are read.
    const std::vector<point3<double>> a = {{1, 2, 3}, {4, -1, 0}, {2, 2, 2}, {100, 100, 100}};
    const std::vector<point3<double>> b = {{0, 1, 0}, {3, 3, 1}, {-2, 5, 1}};
    const std::vector<point3<double>> aShort(a.begin(), a.begin() + 3);
    point3<double> c1, c2, c3, c4;
    matrix3<double> s1, s2;
    s1.setCrossCovariance(a, b, c1, c2);
    s2.setCrossCovariance(aShort, b, c3, c4);
    // s2 never saw (100, 100, 100), so equality shows that the unpaired point entered neither the
    // sums nor the centroid.
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(c1, c3);
    // mean(p q^T) - cP cQ^T, in fractions by hand.
    EXPECT_NEAR((c3 - point3<double>(7, 3, 5) / 3.0).length(), 0.0, 1e-15);
    EXPECT_NEAR((c4 - point3<double>(1, 9, 2) / 3.0).length(), 0.0, 1e-15);
    // The first element, for example: the mean of the x products is (0 + 12 - 4) / 3 = 24/9, less
    // 7/3 * 1/3 = 7/9, which leaves 17/9.
    expectNear(s2, matrix3<double>(17, 6, 4, -24, 0, -3, -17, -6, -4) / 9.0, 1e-12);
}

TEST(matrix3, arithmeticAndInverse)
{
    expectNear(matrix3<float>(2.0f, 4.0f, 8.0f).inverse(), matrix3<float>(0.5f, 0.25f, 0.125f), 0.0f);
    // The second row is twice the first, so the determinant is 0. The inverse reports this by a
    // zero matrix, which a caller has to test for.
    EXPECT_EQ(matrix3<float>(1, 2, 3, 2, 4, 6, 0, 0, 1).inverse(), matrix3<float>::ZERO());
    const matrix3<double> a(2, -1, 0, 1, 3, 2, 0, 5, -4);
    expectNear(a * a.inverse(), matrix3<double>::IDENTITY(), 1e-15);
    EXPECT_DOUBLE_EQ(a.determinant(), -48.0);
    // A matrix with nine different non-zero elements, so that a cofactor
    // reading a wrong element shows; the adjugate from rational elimination.
    const matrix3<double> dense(2, -1, 3, -4, 5, 6, 7, -8, 10);
    // The adjugate is the transposed cofactor matrix, so the first row of dense times its first
    // column is the determinant: 2 * 98 - 82 - 9 = 105.
    EXPECT_EQ(dense.adjoint(), matrix3<double>(98, -14, -21, 82, -1, -24, -3, 9, 6));
    EXPECT_EQ(dense.determinant(), 105.0);
    expectNear(dense.inverse(), matrix3<double>(98, -14, -21, 82, -1, -24, -3, 9, 6) / 105.0, 1e-15);
    // Division by zero gives all nine elements the same large finite value, the zeros off the
    // diagonal included, so neither infinity nor NaN comes out.
    for (float v : (matrix3<float>() / 0.0f).m)
        EXPECT_EQ(v, 3.4028235e38f);
    const point3<double> d(2, 3, 4);
    EXPECT_EQ(a.timesDiagonal(d), matrix3<double>(4, -3, 0, 2, 9, 8, 0, 15, -16)); // columns scaled
    EXPECT_EQ(a.diagonalTimes(d), matrix3<double>(4, -2, 0, 3, 9, 6, 0, 20, -16)); // rows scaled
    EXPECT_EQ(point3<double>(1, 2, 3) * a, point3<double>(4, 20, -8));             // row vector
    EXPECT_EQ(a * point3<double>(1, 2, 3), point3<double>(0, 13, -2));             // column vector
    EXPECT_EQ(a.getRow(2), point3<double>(0, 5, -4));
    EXPECT_EQ(a.getColumn(2), point3<double>(0, 2, -4));
    // The first argument multiplies from the left: this sums column 0, 2 + 1 + 0 = 3. With the
    // arguments swapped it would sum row 0 and give 1.
    EXPECT_DOUBLE_EQ(a.qForm({1, 1, 1}, {1, 0, 0}), 3.0);
    // The axis is used as given: not a rotation for a non-unit axis.
    const matrix3<float> r(0.4f, point3<float>(0, 0, 2));
    EXPECT_FLOAT_EQ(r.m[8], std::cos(0.4f) + 4 * (1 - std::cos(0.4f)));
    matrix3<float> t;
    t.setTranslate(5, 6);
    // The shift sits in the bottom row and is picked up through z = 1: 1 + 5 = 6 and 1 + 6 = 7.
    EXPECT_EQ(point3<float>(1, 1, 1) * t, point3<float>(6, 7, 1));
    matrix3<int> mi(true);
    mi(1, 2) = 4;
    EXPECT_EQ(mi.m[5], 4);
}

TEST(matrix3, tensorProductDiagonalAndTrace)
{
    // m(r, c) = u[r] v[c]: the rows follow u, the columns v.
    const point3<double> u(1, 2, 3), v(5, 7, 11);
    const matrix3<double> outer(5, 7, 11, 10, 14, 22, 15, 21, 33);
    EXPECT_EQ(matrix3<double>(u, v), outer);
    matrix3<double> t;
    EXPECT_EQ(t.setTensorProduct(u, v), outer);
    // t still holds the product from the call before, so a method that added instead of
    // overwriting would give twice the values.
    EXPECT_EQ(t.setExternalProduct(u, v), outer);
    EXPECT_EQ(outer.getTrace(), 5.0 + 14.0 + 33.0);

    EXPECT_EQ(matrix3<float>(2, 3, 4), matrix3<float>(2, 0, 0, 0, 3, 0, 0, 0, 4));
    matrix3<float> d(true);
    EXPECT_EQ(d.setDiagonal(-1, 6, 9), matrix3<float>(-1, 0, 0, 0, 6, 0, 0, 0, 9));
    // d still has 9 in its last element; the expected 1 shows that the two-value setScale resets
    // it.
    EXPECT_EQ(d.setScale(2, 5), matrix3<float>(2, 0, 0, 0, 5, 0, 0, 0, 1));
}

TEST(matrix3, orthonormalizeColumns)
{
    // The flag true makes the three vectors columns. Each loses its part along the earlier ones,
    // so (1, 3, 0) becomes (0, 3, 0) and then unit y. Taken as rows they would not end at the
    // identity.
    matrix3<double> a(point3<double>(2, 0, 0), point3<double>(1, 3, 0), point3<double>(1, 1, 5), true);
    a.orthonormalize();
    expectNear(a, matrix3<double>::IDENTITY(), 1e-15);
    matrix3<double> b(1.0, point3<double>(0.6, 0.8, 0));
    b.m[0] += 0.01;
    b.orthonormalize();
    expectNear(b.transposeTimes(b), matrix3<double>::IDENTITY(), 1e-14);
}

// matrix2 takes its arguments row by row but stores them column by column, unlike matrix3: the 3
// at row 1, column 0 lands in m[1].
TEST(matrix2, storageInverseAndTransform)
{
    matrix2<float> a(1, 2, 3, 4);
    EXPECT_EQ(a(0, 1), 2.0f);
    EXPECT_EQ(a(1, 0), 3.0f);
    EXPECT_EQ(a.m[0], 1.0f);
    EXPECT_EQ(a.m[1], 3.0f);
    EXPECT_EQ(a.m[2], 2.0f);
    EXPECT_EQ(a.m[3], 4.0f);
    EXPECT_EQ(a.determinant(), -2.0f);
    point2<float> out;
    a.transformVec({1, 1}, out);
    EXPECT_EQ(out, point2<float>(3, 7));

    matrix2<float> singular(1, 2, 2, 4);
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular.m[1], 2.0f);
    EXPECT_EQ(singular.m[2], 2.0f);

    matrix2<float> d(2, 0, 0, 4);
    EXPECT_TRUE(d.invert());
    const float expected[4] = {0.5f, -0.0f, -0.0f, 0.25f};
    // memcmp also sees the sign of a zero, which == ignores. The determinant is 8, so the diagonal
    // becomes 4/8 and 2/8, and the negated zeros stay -0.
    EXPECT_EQ(std::memcmp(d.m, expected, sizeof(expected)), 0);

    matrix2<double> g(3, 1, -2, 5);
    matrix2<double> gi = g;
    ASSERT_TRUE(gi.invert());
    point2<double> v;
    gi.transformVec({4, 7}, v);
    // Input and output are the same point here, so the result is right only if x is not
    // overwritten before y has been computed from it.
    g.transformVec(v, v);
    EXPECT_NEAR(v.x, 4.0, 1e-14);
    EXPECT_NEAR(v.y, 7.0, 1e-14);
}

} // namespace
