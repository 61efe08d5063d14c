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

TEST(transformPointProjective, asRowVectorTimesMatrix)
{
    point3<float> out;
    transformPointProjective(matrix4<float>::getTranslate(1, 2, 3), point3<float>(1, 0, 0), out);
    EXPECT_EQ(out, point3<float>(2, 2, 3));
}

} // namespace
