/*
 * Checks three parts of matrix4: the Jacobi eigenvalue solver, the rigid match of paired point
 * lists, and the interpolation between two rotations. Small cases have answers worked out by hand,
 * while random ones are compared with Eigen's self-adjoint solver and its umeyama(). Points are
 * row vectors multiplied from the left, so translations lie in the bottom row and rotation blocks
 * are the transpose of Eigen's. Comparisons also allow for what the mathematics leaves open: the
 * order of eigenvalues and the sign of eigenvectors and quaternions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>
#include <eigen3/Eigen/Geometry>

#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"

using namespace VYR::MATH;

namespace {

using m4f = matrix4<float>;
using m4d = matrix4<double>;
using p3f = point3<float>;
using p3d = point3<double>;

// The eigenvector of column k.
template <class T> point4<T> column(const matrix4<T>& v, int k) { return {v(0, k), v(1, k), v(2, k), v(3, k)}; }

TEST(jacobi, diagonalInputMakesNoRotationAndARotationTurnsOnePair)
{
    m4f a(true);
    a(0, 0) = 3;
    a(1, 1) = -1;
    a(2, 2) = 7;
    a(3, 3) = 0.5f;
    point4<float> values;
    m4f vectors(true);
    // count starts at -1 and vectors at zero, so the 0 and the identity expected below must have
    // been written by the call. The eigenvalues keep their diagonal order and are not sorted.
    int count = -1;
    m4f::jacobi(a, values, vectors, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, point4<float>(3, -1, 7, 0.5f));
    EXPECT_EQ(vectors, m4f());

    // One plane rotation by itself: sin 0.6, cos 0.8, tau = sin / (1 + cos)
    // = 1/3 turn the pair a(0, 2) = 3, a(3, 1) = 4 to (0.8 * 3 - 0.6 * 4,
    // 0.6 * 3 + 0.8 * 4) = (0, 5); nothing else moves.
    m4d r(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4, 15, 16);
    const m4d before = r;
    // The cosine need not be passed, because 1 - sin * tau = 1 - 0.6 / 3 = 0.8. The last four
    // arguments are the row and column of the first element, then of the second.
    m4d::jacobiRotate(r, 0.6, 1.0 / 3.0, 0, 2, 3, 1);
    EXPECT_NEAR(r(0, 2), 0.0, 1e-15);
    EXPECT_NEAR(r(3, 1), 5.0, 1e-15);
    for (int k = 0; k < 16; ++k)
        if (k != 2 && k != 13) {
            // Compared exactly, since an element outside the pair must not even be rounded.
            // Indices 2 and 13 are (0, 2) and (3, 1).
            EXPECT_EQ(r.m[k], before.m[k]) << k;
        }
}

TEST(jacobi, allOnesHasEigenvalueFourOnTheDiagonalVector)
{
    // This matrix has rank one: its eigenvalues are 4 and three zeros, and the unit eigenvector
    // for 4 is (0.5, 0.5, 0.5, 0.5).
    m4f a(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    point4<float> values;
    m4f vectors;
    int count = 0;
    m4f::jacobi(a, values, vectors, count);
    // No order of the eigenvalues is promised, so the 4 is searched for; its index then selects
    // the matching column.
    int four = -1;
    for (int k = 0; k < 4; ++k) {
        if (std::fabs(values[k] - 4.0f) < 1e-5f)
            four = k;
        else
            EXPECT_NEAR(values[k], 0.0f, 1e-5f);
    }
    ASSERT_GE(four, 0);
    const point4<float> v = column(vectors, four);
    // An eigenvector is determined only up to its sign, so it is turned to a positive x before
    // comparing.
    const float sign = v.x < 0 ? -1.0f : 1.0f;
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(v[r] * sign, 0.5f, 1e-5f);
    EXPECT_GT(count, 0);
    // The elements above the diagonal are consumed.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 4; ++c)
            EXPECT_EQ(a(r, c), 0.0f);
}

TEST(jacobi, nonConvergingInputStopsAfterFiftySweeps)
{
    // NaN never passes the threshold test: nothing rotates, and the sweeps
    // end at the limit with the state reached.
    m4d a;
    a(0, 1) = a(1, 0) = std::numeric_limits<double>::quiet_NaN();
    a(2, 3) = a(3, 2) = 1.0;
    point4<double> values;
    m4d vectors;
    int count = -1;
    m4d::jacobi(a, values, vectors, count);
    // One rotation clears the block (1 1; 1 1), so later sweeps find nothing more to count there.
    // Rows 0 and 1 keep the 1 of the default identity in their eigenvalues.
    EXPECT_EQ(count, 1); // only the (2, 3) element
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 1.0);
}

TEST(jacobi, integerInstanceRunsWithoutOverflowTrap)
{
    // The integer rotations do not shrink; the arithmetic wraps instead of
    // overflowing (this test runs under UBSan).
    matrix4<int> a(true);
    for (int k = 0; k < 16; ++k)
        a.m[k] = 1;
    point4<int> values;
    matrix4<int> vectors;
    int count = 0;
    // The values are not checked, since whole numbers cannot hold the sines and cosines; what
    // counts is that the call returns after rotating at least once.
    matrix4<int>::jacobi(a, values, vectors, count);
    EXPECT_GT(count, 0);

    matrix4<int> diagonal(true);
    diagonal(0, 0) = 2;
    diagonal(1, 1) = 5;
    diagonal(2, 2) = -3;
    diagonal(3, 3) = 4;
    // count still holds the positive number from the call above, so the 0 shows that each call
    // starts counting afresh.
    matrix4<int>::jacobi(diagonal, values, vectors, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, point4<int>(2, 5, -3, 4));
}

TEST(jacobi, matchesSelfAdjointEigenSolver)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int trial = 0; trial < 100; ++trial) {
        // e keeps the full matrix for the residual check at the end, because jacobi() uses up the
        // upper part of a.
        Eigen::Matrix4d e;
        m4d a;
        for (int r = 0; r < 4; ++r)
            for (int c = r; c < 4; ++c)
                a(r, c) = a(c, r) = e(r, c) = e(c, r) = u(rng);
        point4<double> values;
        m4d vectors;
        int count = 0;
        m4d::jacobi(a, values, vectors, count);
        std::vector<double> ours = {values.x, values.y, values.z, values.w};
        // Eigen returns its eigenvalues in ascending order. Only this copy is sorted; values must
        // stay as it is, because values[k] belongs to column k of vectors.
        std::sort(ours.begin(), ours.end());
        const Eigen::Vector4d theirs = Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d>(e).eigenvalues();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ours[k], theirs[k], 1e-10);
        // Each column is a unit eigenvector of its own eigenvalue.
        for (int k = 0; k < 4; ++k) {
            Eigen::Vector4d v(vectors(0, k), vectors(1, k), vectors(2, k), vectors(3, k));
            EXPECT_NEAR(v.norm(), 1.0, 1e-12);
            EXPECT_LT((e * v - values[k] * v).norm(), 1e-10);
        }
    }
}

// p·M for a row vector p.
p3d apply(const p3d& p, const m4d& m) { return p * m; }

TEST(rigidMatch, identicalListsGiveTheIdentity)
{
    std::vector<p3f> fixed = {p3f(0, 0, 0), p3f(1, 0, 0), p3f(0, 2, 0), p3f(0, 0, 3)};
    std::vector<p3f> moving = fixed;
    // Starting from a zero matrix shows that the match fills in all sixteen elements, the constant
    // last column included.
    m4f m(true);
    quaternion<float> q;
    p3f t;
    ASSERT_TRUE(m4f::computeRigidMatchMatrix(m, fixed, moving, q, t));
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(m.m[k], m4f().m[k], 1e-5f) << k;
    // q and -q are the same rotation, so w may come out as 1 or as -1.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
    EXPECT_NEAR(t.length(), 0.0f, 1e-5f);
}

TEST(rigidMatch, shiftedListsMapBack)
{
    std::vector<p3f> fixed = {p3f(0, 0, 0), p3f(1, 0, 0), p3f(0, 1, 0)};
    std::vector<p3f> moving;
    for (const p3f& p : fixed)
        moving.push_back(p + p3f(1, 0, 0));
    m4f m;
    quaternion<float> q;
    p3f t;
    // The result carries moving onto fixed: the moving points lie 1 further along x, hence a
    // translation of -1 and not +1.
    ASSERT_TRUE(m4f::computeRigidMatchMatrix(m, fixed, moving, q, t));
    EXPECT_NEAR(t.x, -1.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.z, 0.0f, 1e-5f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
}

TEST(rigidMatch, quarterTurnAboutZIsFoundInRowForm)
{
    std::vector<p3d> moving = {p3d(1, 0, 0), p3d(0, 2, 0), p3d(-1, -1, 1), p3d(2, 1, -1)};
    std::vector<p3d> fixed;
    for (const p3d& p : moving)
        fixed.push_back(p3d(-p.y, p.x, p.z)); // 90 degrees about z
    m4d m;
    ASSERT_TRUE(m4d::computeRigidMatchMatrix(m, fixed, moving));
    // Row 0 is the image of (1, 0, 0), which is (0, 1, 0). The form for column vectors would be
    // the transpose, with the 1 and -1 exchanged.
    const double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), expected[3 * r + c], 1e-12);
    for (size_t i = 0; i < moving.size(); ++i) {
        const p3d mapped = apply(moving[i], m);
        EXPECT_NEAR((mapped - fixed[i]).length(), 0.0, 1e-12);
    }
}

TEST(rigidMatch, agreesWithUmeyamaOnRandomRigidTransforms)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-10, 10);
    std::normal_distribution<double> n;
    for (int trial = 0; trial < 50; ++trial) {
        const quaternion<double> rotation = quaternion<double>(n(rng), n(rng), n(rng), n(rng)).normalize();
        const p3d shift(u(rng), u(rng), u(rng));
        // Runs from 3 to 22 pairs.
        const int count = 3 + trial % 20;
        std::vector<p3d> moving, fixed;
        Eigen::Matrix3Xd src(3, count), dst(3, count);
        for (int i = 0; i < count; ++i) {
            const p3d p(u(rng), u(rng), u(rng));
            // A little noise so the match is a real least-squares problem.
            const p3d f = rotation.rotate(p) + shift + p3d(n(rng), n(rng), n(rng)) * 0.01;
            moving.push_back(p);
            fixed.push_back(f);
            src.col(i) << p.x, p.y, p.z;
            dst.col(i) << f.x, f.y, f.z;
        }
        m4d m;
        quaternion<double> q;
        p3d t;
        ASSERT_TRUE(m4d::computeRigidMatchMatrix(m, fixed, moving, q, t));
        // Source and destination are moving and fixed, in that order; false switches off the scale
        // factor, which a rigid match does not have.
        const Eigen::Matrix4d e = Eigen::umeyama(src, dst, false);
        // Eigen acts on columns: its block is the transpose of our row form.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m(r, c), e(c, r), 1e-9) << trial;
        EXPECT_NEAR(t.x, e(0, 3), 1e-8);
        EXPECT_NEAR(t.y, e(1, 3), 1e-8);
        EXPECT_NEAR(t.z, e(2, 3), 1e-8);
        // The translation is the bottom row of m, where Eigen has it in the last column. It must
        // be the very value returned in t, so no tolerance is given.
        EXPECT_EQ(m(3, 0), t.x);
    }
}

TEST(rigidMatch, refusesListsWithoutEnoughPairs)
{
    const m4f sentinel(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const quaternion<float> qSentinel(9, 8, 7, 6);
    const p3f tSentinel(5, 5, 5);
    struct Case {
        std::vector<p3f> fixed, moving;
    };
    const std::vector<p3f> three = {p3f(0, 0, 0), p3f(1, 0, 0), p3f(0, 1, 0)};
    // The pairs available are 0, 0 and 1: the shorter list decides, whichever of the two it is.
    Case cases[] = {{{}, {}}, {three, {}}, {{p3f(0, 0, 0)}, three}};
    for (Case& c : cases) {
        m4f m = sentinel;
        quaternion<float> q = qSentinel;
        p3f t = tSentinel;
        EXPECT_FALSE(m4f::computeRigidMatchMatrix(m, c.fixed, c.moving, q, t));
        // A refused match leaves all three outputs as they were, so a caller's earlier result
        // survives a false return.
        EXPECT_EQ(m, sentinel);
        EXPECT_EQ(q, qSentinel);
        EXPECT_EQ(t, tSentinel);
    }
}

TEST(rigidMatch, longerFixedListUsesTheFirstPairs)
{
    std::vector<p3d> moving = {p3d(0, 0, 0), p3d(1, 0, 0), p3d(0, 1, 0)};
    // The fourth point has no partner. Were it used, the plain shift by 5 along z would no longer
    // fit the first three pairs exactly.
    std::vector<p3d> fixed = {p3d(0, 0, 5), p3d(1, 0, 5), p3d(0, 1, 5), p3d(100, 100, 100)};
    m4d m;
    ASSERT_TRUE(m4d::computeRigidMatchMatrix(m, fixed, moving));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((apply(moving[i], m) - fixed[i]).length(), 0.0, 1e-12);
}

m4d rotationAboutZ(double angle) { return m4d().setRotateRad(angle, p3d(0, 0, 1)); }

TEST(interpolateRotation, halfwayToAQuarterTurnIsAnEighthTurn)
{
    // Unlike matrix3::slerp, this returns the orientation itself: t = 0 gives the first rotation
    // and t = 1 the second, as the checks below confirm.
    const matrix3<double> half = m4d::interpolateRotationMatricex(m4d(), rotationAboutZ(M_PI / 2), 0.5f);
    const matrix3<double> expected = rotationAboutZ(M_PI / 4).toMatrix3();
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(half.m[k], expected.m[k], 1e-12);

    const matrix4<float> a = matrix4<float>().setRotateRad(0.3f, p3f(1, 2, 3));
    const matrix4<float> b = matrix4<float>().setRotateRad(-1.1f, p3f(0, 1, 0));
    const matrix3<float> at0 = matrix4<float>::interpolateRotationMatricex(a, b, 0.0f);
    const matrix3<float> at1 = matrix4<float>::interpolateRotationMatricex(a, b, 1.0f);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(at0.m[k], a.toMatrix3().m[k], 1e-6f);
        EXPECT_NEAR(at1.m[k], b.toMatrix3().m[k], 1e-6f);
    }
}

TEST(interpolateRotation, takesTheShorterArc)
{
    // 170 and -170 degrees about z are 20 degrees apart; the midpoint is the
    // half turn, not the identity.
    const double a = 170.0 * M_PI / 180.0;
    const matrix3<double> mid = m4d::interpolateRotationMatricex(rotationAboutZ(a), rotationAboutZ(-a), 0.5f);
    const matrix3<double> expected = rotationAboutZ(M_PI).toMatrix3();
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(mid.m[k], expected.m[k], 1e-7);
    // A quarter of the 20 degrees is 5, so 170 becomes 175. The long way round covers 340 degrees
    // in the other direction and would be at 85 here.
    const matrix3<double> quarter = m4d::interpolateRotationMatricex(rotationAboutZ(a), rotationAboutZ(-a), 0.25f);
    const matrix3<double> expectedQuarter = rotationAboutZ(175.0 * M_PI / 180.0).toMatrix3();
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(quarter.m[k], expectedQuarter.m[k], 1e-7);
    // From the identity to -190 degrees, whose quaternion comes out with a
    // negative w: the short way is +170 degrees, halfway +85.
    const matrix3<double> back = m4d::interpolateRotationMatricex(m4d(), rotationAboutZ(-190.0 * M_PI / 180.0), 0.5f);
    const matrix3<double> expectedBack = rotationAboutZ(85.0 * M_PI / 180.0).toMatrix3();
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(back.m[k], expectedBack.m[k], 1e-7);
}

} // namespace
