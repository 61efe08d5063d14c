#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include <eigen3/Eigen/Dense>

#include "engine/math/matrix3.h"

using namespace VYR::MATH;

namespace {

using m3f = matrix3<float>;
using m3d = matrix3<double>;

template <class T> void expectNear(const matrix3<T>& a, const matrix3<T>& b, double tol)
{
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << "element " << k;
}

template <class T> void expectOrthogonal(const matrix3<T>& a, double tol)
{
    expectNear(a.transposeTimes(a), matrix3<T>(), tol);
}

Eigen::Matrix3d toEigen(const m3d& a)
{
    Eigen::Matrix3d e;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            e(r, c) = a(r, c);
    return e;
}

TEST(eigenDecomposition, sortsADiagonalInputWithTwoSwaps)
{
    m3f r, d;
    m3f(3, 1, 2).eigenDecomposition(r, d);
    EXPECT_EQ(d, m3f(1, 2, 3));
    // Columns (0, 1, 0), (0, 0, 1), (1, 0, 0): a rotation, no sign change.
    EXPECT_EQ(r, m3f(0, 0, 1, 1, 0, 0, 0, 1, 0));
    EXPECT_NEAR(r.determinant(), 1.0f, 0);
}

TEST(eigenDecomposition, solvesTheSymmetricExample)
{
    const m3d a(2, 1, 0, 1, 2, 0, 0, 0, 5);
    m3d r, d;
    a.eigenDecomposition(r, d);
    expectNear(d, m3d(1, 3, 5), 1e-12);
    expectNear(r * d * r.getTranspose(), a, 1e-12);
    EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
}

TEST(eigenDecomposition, repeatedEigenvaluesGiveAFiniteBasis)
{
    // Equal entries in the trailing block: the closed-form rotation has no
    // direction of its own and must not divide 0 by 0.
    for (const m3d& a : {m3d(), m3d(2, 2, 2), m3d(1, 4, 4), m3d(5, 0, 0, 0, 3, 0, 0, 0, 3)}) {
        m3d r, d;
        a.eigenDecomposition(r, d);
        for (double v : r.m)
            EXPECT_TRUE(std::isfinite(v));
        expectNear(r * d * r.getTranspose(), a, 1e-12);
        EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
    }
}

TEST(eigenDecomposition, matchesSelfAdjointEigenSolverOnRandomMatrices)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int trial = 0; trial < 300; ++trial) {
        m3d a;
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                a(r, c) = a(c, r) = u(rng);
        m3d r, d;
        a.eigenDecomposition(r, d);
        expectNear(r * d * r.getTranspose(), a, 1e-10);
        expectOrthogonal(r, 1e-12);
        EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
        EXPECT_LE(d(0, 0), d(1, 1));
        EXPECT_LE(d(1, 1), d(2, 2));
        const Eigen::Vector3d theirs = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(toEigen(a)).eigenvalues();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d(k, k), theirs[k], 1e-10);
    }
}

// A covariance of points a fraction of a unit apart has small entries: the
// reduction must not take them for zeros (the same matrix scaled down came
// out with other eigenvectors, and the normals estimated from it with them).
TEST(eigenDecomposition, smallMatricesDecomposeAsTheirScaledUpSelves)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int trial = 0; trial < 100; ++trial) {
        m3d a;
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c)
                a(r, c) = a(c, r) = u(rng);
        for (const double scale : {1e-6, 1e-12}) {
            const m3d small = a * scale;
            m3d r, d;
            small.eigenDecomposition(r, d);
            expectNear(r * d * r.getTranspose(), small, 1e-10 * scale);
            expectOrthogonal(r, 1e-12);
        }
        m3f af;
        for (int k = 0; k < 9; ++k)
            af.m[k] = float(a.m[k] * 1e-7);
        m3f rf, df;
        af.eigenDecomposition(rf, df);
        const m3f back = rf * df * rf.getTranspose();
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(back.m[k], af.m[k], 1e-5f * 3e-7f) << trial;
    }
}

TEST(singularValueDecomposition, negativeDiagonalFlipsTheRowOfRt)
{
    const m3f a(-2, 3, 1);
    m3f l, d, rt;
    a.singularValueDecomposition(l, d, rt);
    expectNear(l, m3f(-1, -1, 1), 0);
    EXPECT_EQ(d, m3f(2, 3, 1));
    expectNear(rt, m3f(1, -1, 1), 0);
    expectNear(m3f(false).singularValueComposition(l, d, rt), a, 0);
}

TEST(singularValueDecomposition, reconstructsRandomMatricesLikeJacobiSVD)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-4, 4);
    for (int trial = 0; trial < 300; ++trial) {
        m3d a;
        for (double& v : a.m)
            v = u(rng);
        m3d l, d, rt;
        a.singularValueDecomposition(l, d, rt);
        expectNear(m3d().singularValueComposition(l, d, rt), a, 1e-3 * 4);
        expectOrthogonal(l, 1e-12);
        expectOrthogonal(rt, 1e-12);
        double ours[3] = {d(0, 0), d(1, 1), d(2, 2)};
        for (double v : ours)
            EXPECT_GE(v, 0.0);
        EXPECT_EQ(d(0, 1), 0.0);
        std::sort(ours, ours + 3, std::greater<double>());
        const Eigen::Vector3d theirs = Eigen::JacobiSVD<Eigen::Matrix3d>(toEigen(a)).singularValues();
        // The iteration stops at a relative off-diagonal of 1e-4.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ours[k], theirs[k], 1e-3 * theirs[0]);
    }
}

TEST(singularValueDecomposition, splitUpperBlockIsDiagonalised)
{
    // Bidiagonal already, with the lower off-diagonal negligible: the upper
    // 2x2 block is solved in closed form.
    const m3d a(1, 2, 0, 0, 3, 0, 0, 0, 4);
    m3d l, d, rt;
    a.singularValueDecomposition(l, d, rt);
    expectNear(m3d().singularValueComposition(l, d, rt), a, 1e-12);
    const Eigen::Vector3d theirs = Eigen::JacobiSVD<Eigen::Matrix3d>(toEigen(a)).singularValues();
    double ours[3] = {d(0, 0), d(1, 1), d(2, 2)};
    std::sort(ours, ours + 3, std::greater<double>());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ours[k], theirs[k], 1e-12);
}

TEST(singularValueDecomposition, withoutASplitKeepsTheDiagonalReached)
{
    // NaN never passes the split tests: after 32 steps the diagonal reached
    // is reported, not a zero matrix that would pass for a real result.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m3d l, d, rt;
    m3d(nan, 1, 0, 0, 2, 1, 0, 0, 3).singularValueDecomposition(l, d, rt);
    EXPECT_TRUE(std::isnan(d(0, 0)));
    EXPECT_EQ(d(0, 1), 0.0);
}

TEST(singularValueDecomposition, floatInstanceReconstructs)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 100; ++trial) {
        m3f a;
        for (float& v : a.m)
            v = u(rng);
        m3f l, d, rt;
        a.singularValueDecomposition(l, d, rt);
        expectNear(m3f().singularValueComposition(l, d, rt), a, 1e-3);
        expectOrthogonal(l, 1e-5);
        expectOrthogonal(rt, 1e-5);
    }
}

// Checks a singular value decomposition of a against Eigen's Jacobi SVD:
// L·D·Rt gives a back, L and Rt are orthogonal, D is diagonal and
// non-negative with a's singular values. tol is relative to a's largest
// element: the iteration stops at a relative off-diagonal of 1e-4.
template <class T> void expectSingularValueDecomposition(const matrix3<T>& a, double tol, const std::string& what)
{
    SCOPED_TRACE(what);
    double size = 0;
    Eigen::Matrix3d e;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            e(r, c) = a(r, c);
            size = std::max(size, std::abs(e(r, c)));
        }
    matrix3<T> l, d, rt;
    a.singularValueDecomposition(l, d, rt);
    expectNear(matrix3<T>().singularValueComposition(l, d, rt), a, tol * size);
    const double roundoff = std::is_same_v<T, float> ? 1e-5 : 1e-12;
    expectOrthogonal(l, roundoff);
    expectOrthogonal(rt, roundoff);
    double ours[3] = {d(0, 0), d(1, 1), d(2, 2)};
    for (int k : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(d.m[k], T(0)) << "off the diagonal " << k;
    for (double v : ours)
        EXPECT_GE(v, 0.0);
    std::sort(ours, ours + 3, std::greater<double>());
    const Eigen::Vector3d theirs = Eigen::JacobiSVD<Eigen::Matrix3d>(e).singularValues();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ours[k], theirs[k], tol * size) << "singular value " << k;
}

// Rank-deficient inputs: a zero singular value must not reach the closed
// forms of a split block as a divisor.
template <class T> void checkRankDeficient(unsigned seed, double tol)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-4, 4);
    std::uniform_int_distribution<int> small(-5, 5);
    for (int trial = 0; trial < 400; ++trial) {
        // Rank 1 and rank 2 as sums of outer products of random vectors,
        // and rank 1 and 2 with small integer rows whose dependent rows are
        // exact in T (the zeros come out exactly, as in hand-made input).
        const int rank = 1 + trial % 2;
        const bool integer = trial % 4 >= 2;
        matrix3<T> a(true);
        if (!integer) {
            for (int k = 0; k < rank; ++k) {
                const point3<T> x(T(u(rng)), T(u(rng)), T(u(rng))), y(T(u(rng)), T(u(rng)), T(u(rng)));
                a += matrix3<T>(x, y);
            }
        } else {
            point3<T> rows[3];
            for (int r = 0; r < rank; ++r)
                rows[r] = point3<T>(T(small(rng)), T(small(rng)), T(small(rng)));
            for (int r = rank; r < 3; ++r) {
                rows[r] = point3<T>(0, 0, 0);
                for (int k = 0; k < rank; ++k)
                    rows[r] += rows[k] * T(small(rng));
            }
            // The dependent rows go to a random place.
            std::shuffle(rows, rows + 3, rng);
            a = matrix3<T>(rows, false);
        }
        expectSingularValueDecomposition(a, tol, "rank " + std::to_string(rank) + " trial " + std::to_string(trial));
    }
    // Full rank, for comparison.
    for (int trial = 0; trial < 200; ++trial) {
        matrix3<T> a;
        for (T& v : a.m)
            v = T(u(rng));
        expectSingularValueDecomposition(a, tol, "full rank trial " + std::to_string(trial));
    }
}

TEST(singularValueDecomposition, rankDeficientMatricesDecomposeInDouble)
{
    // The rows (4, 3, -3), (3, 0, -2) and their sum: singular values
    // 11.279, 1.668 and 0.
    expectSingularValueDecomposition(m3d(4, 3, -3, 3, 0, -2, 7, 3, -5), 1e-3, "sum of two rows");
    expectSingularValueDecomposition(m3f(4, 3, -3, 3, 0, -2, 7, 3, -5), 1e-3, "sum of two rows, float");
    checkRankDeficient<double>(41, 1e-3);
}

TEST(singularValueDecomposition, rankDeficientMatricesDecomposeInFloat) { checkRankDeficient<float>(43, 1e-3); }

TEST(qDUDecomposition, factorsRotationsAndTriangles)
{
    const m3f rotation(0.7f, point3<float>(0.6f, 0.8f, 1).normalize());
    m3f q, d, u;
    rotation.qDUDecomposition(q, d, u);
    expectNear(q, rotation, 1e-6);
    expectNear(d, m3f(), 1e-6);
    expectNear(u, m3f(), 1e-6);

    const m3f upper(2, 1, 0, 0, 3, 0, 0, 0, 4);
    upper.qDUDecomposition(q, d, u);
    expectNear(q, m3f(), 0);
    expectNear(d, m3f(2, 3, 4), 0);
    EXPECT_EQ(u, m3f(1, 0.5f, 0, 0, 1, 0, 0, 0, 1));

    std::mt19937 rng(37);
    std::uniform_real_distribution<double> r(-2, 2);
    for (int trial = 0; trial < 50; ++trial) {
        m3d a;
        for (double& v : a.m)
            v = r(rng);
        m3d qd, dd, ud;
        a.qDUDecomposition(qd, dd, ud);
        expectNear(qd * dd * ud, a, 1e-12);
        EXPECT_NEAR(qd.determinant(), 1.0, 1e-12);
    }
}

} // namespace
