#include "engine/math/denseSolvers.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <random>

using namespace VYR::MATH;

namespace {

TEST(eigenSymmetric3x3, diagonalInputNeedsNoIteration)
{
    float a[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2};
    float values[3];
    eigenSymmetric3x3(a, values);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 3.0f);
    // Columns: (0, 1, 0), (0, 0, 1), (1, 0, 0).
    const float expected[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(std::fabs(a[k]), expected[k]) << k;
}

TEST(eigenSymmetric3x3, planarNeighbourhoodGivesTheNormalFirst)
{
    // Covariance of points spread over z = 0.
    const float pts[][2] = {{0, 0}, {1, 0.2f}, {-0.5f, 1}, {2, -1}, {0.3f, 0.7f}};
    float a[9] = {};
    for (const auto& p : pts) {
        a[0] += p[0] * p[0];
        a[1] += p[0] * p[1];
        a[4] += p[1] * p[1];
    }
    a[3] = a[1];
    float values[3];
    eigenSymmetric3x3(a, values);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(std::fabs(a[6]), 1.0f); // column 0 = +-(0, 0, 1)
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[3], 0.0f);
}

TEST(eigenSymmetric3x3, agreesWithEigenOnRandomSymmetricMatrices)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    for (int trial = 0; trial < 500; ++trial) {
        Eigen::Matrix3f m;
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                m(r, c) = m(c, r) = dist(rng);
        if (trial % 5 == 0)
            m(2, 2) = m(1, 1); // some repeated diagonals
        float a[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                a[3 * r + c] = m(r, c);
        float values[3];
        eigenSymmetric3x3(a, values);

        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> reference(m.cast<double>());
        const double scale = std::max(1.0, reference.eigenvalues().cwiseAbs().maxCoeff());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(values[k], reference.eigenvalues()(k), 2e-5 * scale) << trial;
        // Each column is a unit eigenvector: |A v - lambda v| small.
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d v(a[k], a[3 + k], a[6 + k]);
            EXPECT_NEAR(v.norm(), 1.0, 1e-5);
            EXPECT_LT((m.cast<double>() * v - values[k] * v).norm(), 5e-5 * scale) << trial;
        }
    }
}

TEST(eigenSymmetric3x3, nonFiniteInputEnds)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const float inputs[][9]
        = {{nan, 1, 2, 1, 3, 4, 2, 4, 5}, {1, nan, 0, nan, 1, 0, 0, 0, 1}, {inf, 1, 0, 1, -inf, 2, 0, 2, 1}};
    for (const auto& in : inputs) {
        float a[9], values[3];
        std::copy(in, in + 9, a);
        eigenSymmetric3x3(a, values); // returns: the iteration count is bounded
    }
    SUCCEED();
}

TEST(luDecompose3, pivotsAndFailures)
{
    float a[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    int piv[3] = {-1, -1, -1};
    EXPECT_TRUE(luDecompose3(a, piv));
    EXPECT_EQ(piv[0], 1);
    EXPECT_EQ(piv[1], 1);
    EXPECT_EQ(piv[2], 2);

    float zeroRow[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
    EXPECT_FALSE(luDecompose3(zeroRow, piv));
    float singular[9] = {1, 2, 3, 2, 4, 6, 1, 0, 1};
    EXPECT_FALSE(luDecompose3(singular, piv));

    // Equal scaled magnitudes: the upper row stays the pivot.
    float tie[9] = {2, 1, 0, 4, 0, 1, 0, 1, 3};
    ASSERT_TRUE(luDecompose3(tie, piv));
    EXPECT_EQ(piv[0], 0);

    // Each row is weighed by its own largest entry, also after a swap moved
    // it: row 2 leads column 0 and row 0 (largest entry 100) takes its
    // place, so 0.5 in row 1 outweighs the 1 that row 0 brings to column 1.
    float rescaled[9] = {1, 1, 100, 0, 0.5f, 1, 1, 0, 1};
    ASSERT_TRUE(luDecompose3(rescaled, piv));
    EXPECT_EQ(piv[0], 2);
    EXPECT_EQ(piv[1], 1);
    EXPECT_EQ(piv[2], 2);

    // The factors reproduce the row-permuted input.
    const float m[9] = {1, 4, -2, 3, 0.5f, 2, -1, 2, 5};
    float lu[9];
    std::copy(m, m + 9, lu);
    ASSERT_TRUE(luDecompose3(lu, piv));
    float perm[9];
    std::copy(m, m + 9, perm);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            std::swap(perm[3 * j + k], perm[3 * piv[j] + k]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k <= std::min(r, c); ++k)
                sum += (k == r ? 1.0f : lu[3 * r + k]) * lu[3 * k + c];
            EXPECT_NEAR(sum, perm[3 * r + c], 1e-5f) << r << c;
        }
}

TEST(lineLineClosestParameters, examplesAndTheRelativeParallelTest)
{
    float s = 99, t = 99;
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, q0[3] = {0, 1, 1}, q1[3] = {0, 2, 1};
    ASSERT_TRUE(lineLineClosestParameters(p0, p1, q0, q1, s, t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(s, -1.0f);

    const float r0[3] = {0, 1, 0}, r1[3] = {5, 1, 0};
    s = t = 99;
    EXPECT_FALSE(lineLineClosestParameters(p0, p1, r0, r1, s, t));
    EXPECT_EQ(s, 99.0f);
    EXPECT_FALSE(lineLineClosestParameters(p0, p0, q0, q1, s, t)); // a point is no line

    // Short segments at right angles still meet: 0.01 units long.
    const point3<float> a0(0, 0, 0), a1(0.01f, 0, 0), b0(0.005f, -0.005f, 0.001f), b1(0.005f, 0.005f, 0.001f);
    ASSERT_TRUE(lineLineClosestParameters(a0, a1, b0, b1, s, t));
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    EXPECT_NEAR(s, 0.5f, 1e-5f);
    // Nearly parallel within the relative tolerance is still parallel.
    const point3<float> c0(0, 1, 0), c1(1, 1.0001f, 0);
    EXPECT_FALSE(lineLineClosestParameters(a0, point3<float>(1, 0, 0), c0, c1, s, t));
}

// Nearly parallel lines: worked in float, uu vv - uv^2 was mostly rounding
// noise near the parallel test, which then passed lines a hundred million
// times more parallel than it allows and gave closest points units away
// (s = -2114 where the lines meet nearest at -46 550). Random pairs at
// angles from 1e-9 to 0.1 radians (the test sits near 3.5e-4) against the
// same solution in long double: a pair is refused, or its lines are no more
// parallel than the test allows and both parameters are right to float
// precision; a pair clearly above the test is never refused.
TEST(lineLineClosestParameters, nearlyParallelPairsAreRightOrRefused)
{
    using ld = long double;
    constexpr ld eps = 1.1920928955078125e-7L;
    std::mt19937 random(2114);
    std::uniform_real_distribution<float> coordinate(-10, 10), length(0.5f, 20), offset(-5, 5);
    std::uniform_real_distribution<double> logAngle(std::log(1e-9), std::log(1e-1));
    auto unit = [&] {
        point3<double> d(coordinate(random), coordinate(random), coordinate(random));
        return d / std::sqrt(d.dot(d));
    };
    int accepted = 0, refused = 0;
    for (int i = 0; i < 2000; ++i) {
        const point3<double> d = unit();
        point3<double> across = d.cross(unit());
        across = across / std::sqrt(across.dot(across));
        const double angle = std::exp(logAngle(random));
        const point3<double> e = d * std::cos(angle) + across * std::sin(angle);
        const float lp = length(random), lq = length(random);
        const point3<float> p0(coordinate(random), coordinate(random), coordinate(random));
        const point3<float> p1(float(p0.x + lp * d.x), float(p0.y + lp * d.y), float(p0.z + lp * d.z));
        const point3<float> q0(p0.x + offset(random), p0.y + offset(random), p0.z + offset(random));
        const point3<float> q1(float(q0.x + lq * e.x), float(q0.y + lq * e.y), float(q0.z + lq * e.z));

        // The reference, from the float points as they are.
        const ld u[3] = {ld(q1.x) - q0.x, ld(q1.y) - q0.y, ld(q1.z) - q0.z};
        const ld v[3] = {ld(p1.x) - p0.x, ld(p1.y) - p0.y, ld(p1.z) - p0.z};
        const ld w[3] = {ld(p0.x) - q0.x, ld(p0.y) - q0.y, ld(p0.z) - q0.z};
        auto dot = [](const ld* a, const ld* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        const ld uu = dot(u, u), vv = dot(v, v), uv = dot(u, v), uw = dot(u, w), vw = dot(v, w);
        const ld det = uu * vv - uv * uv;
        const ld sine2 = det / (uu * vv);
        const ld sRef = (vv * uw - uv * vw) / det, tRef = (uv * uw - uu * vw) / det;

        float s = 0, t = 0;
        const bool ok = lineLineClosestParameters(p0, p1, q0, q1, s, t);
        SCOPED_TRACE(testing::Message() << "pair " << i << ": sin^2 " << double(sine2) << ", s " << double(sRef)
                                        << ", t " << double(tRef));
        if (sine2 > 2 * eps) {
            EXPECT_TRUE(ok);
        }
        if (!ok) {
            ++refused;
            continue;
        }
        ++accepted;
        EXPECT_GT(sine2, eps * (1 - 1e-6L));
        EXPECT_LE(std::fabs(s - sRef), 2 * eps * std::max(std::fabs(sRef), ld(1)));
        EXPECT_LE(std::fabs(t - tRef), 2 * eps * std::max(std::fabs(tRef), ld(1)));
    }
    // The angles straddle the test.
    EXPECT_GT(accepted, 400);
    EXPECT_GT(refused, 400);
}

TEST(transformPointProjective, asRowVectorTimesMatrix)
{
    point3<float> out;
    transformPointProjective(matrix4<float>::getTranslate(1, 2, 3), point3<float>(1, 0, 0), out);
    EXPECT_EQ(out, point3<float>(2, 2, 3));
}

} // namespace
