/*
 * Checks the numerical parts of rigid registration, from the closed-form fit of paired points down
 * to the solvers and conversions around it. The fit is compared with known motions and with
 * Eigen's umeyama, which solves the same least squares problem. The root finder, the LU and
 * Cholesky solvers and the conversions get small inputs whose answers are known by hand. Refused
 * input is checked too: the fit must report it on the error console and leave the caller's pose
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <eigen3/Eigen/Dense>
#include <eigen3/Eigen/Geometry>
#include <limits>
#include <random>
#include <string>

#include "engine/registration/hornMath.h"
#include "engine/system/console.h"

namespace {

// Collects console error output for as long as it lives, then puts the previous sink back. Nested
// captures must end in reverse order, or a sink that refers to a dead object would be installed
// again.
struct errorCapture {
    std::string text;
    VYR::SYSTEM::consoleSink previous;
    errorCapture()
    {
        // The sink holds this object's address, so the object must stay where it was built.
        // Messages are appended, so an exact comparison with the text also proves that nothing
        // else was printed.
        previous = VYR::SYSTEM::setConsoleErrorSink([this](std::string_view s) { text += s; });
    }
    ~errorCapture() { VYR::SYSTEM::setConsoleErrorSink(previous); }
};

// Six points that do not lie in one plane and have no symmetry, so only one rigid motion fits a
// moved copy.
std::vector<regPoint> sampleSet() { return {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}, {-2, 0.5f, 1}}; }

// Pairs of points (as floats, as the registration holds them), aligned by
// horn_align and compared with Eigen's umeyama on the same floats.
struct pointPairs {
    std::vector<regPoint> src, dst;

    void add(const Eigen::Vector3d& p, const Eigen::Vector3d& q)
    {
        src.push_back({float(p.x()), float(p.y()), float(p.z())});
        dst.push_back({float(q.x()), float(q.y()), float(q.z())});
    }

    // Compares rotation matrices instead of quaternions, because q and -q describe the same
    // rotation and either may come back. The label serves only to identify the failing case.
    void expectUmeyamasPose(double rotationTolerance, double translationTolerance, double label) const
    {
        const auto n = static_cast<Eigen::Index>(src.size());
        Eigen::Matrix3Xd es(3, n), ed(3, n);
        for (Eigen::Index i = 0; i < n; ++i) {
            es.col(i) = Eigen::Vector3d(src[i].x, src[i].y, src[i].z);
            ed.col(i) = Eigen::Vector3d(dst[i].x, dst[i].y, dst[i].z);
        }
        // The last argument turns scaling off, leaving a rotation and a shift as in horn_align.
        const Eigen::Matrix4d ref = Eigen::umeyama(es, ed, false);
        quatPose pose;
        // The target points come first here, while umeyama takes the source first. Swapping them
        // would give the inverse motion.
        horn_align(dst.data(), src.data(), int(n), pose);
        const rotation3 R = hornQuaternionToMatrix(pose.q[0], pose.q[1], pose.q[2], pose.q[3]);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(R[3 * r + c], ref(r, c), rotationTolerance) << label;
            EXPECT_NEAR(pose.t[r], ref(r, 3), translationTolerance) << label;
        }
    }
};

TEST(hornAlign, fewerThanThreePairsLeavesPoseAndComplains)
{
    errorCapture err;
    quatPose pose;
    // Values that a fresh pose would not hold, so the checks below can tell an untouched pose from
    // a reset one.
    pose.q[0] = 0.5;
    pose.t[1] = 7.0;
    const auto pts = sampleSet();
    horn_align(pts.data(), pts.data(), 2, pose);
    EXPECT_EQ(err.text, "horn_align() was given 2 pairs, while at least 3 are required\n");
    EXPECT_EQ(pose.q[0], 0.5);
    EXPECT_EQ(pose.t[1], 7.0);
}

TEST(hornAlign, setOntoItselfIsIdentity)
{
    const auto pts = sampleSet();
    quatPose pose;
    horn_align(pts.data(), pts.data(), int(pts.size()), pose);
    // The sign of the quaternion is free, so -1 is as good an identity as 1.
    EXPECT_NEAR(std::fabs(pose.q[0]), 1.0, 1e-9);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(pose.q[k], 0.0, 1e-9);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pose.t[k], 0.0, 1e-6);
}

TEST(hornAlign, recoversQuarterTurnAboutZWithShift)
{
    const auto src = sampleSet();
    std::vector<regPoint> dst;
    for (const auto& p : src)
        dst.push_back({-p.y + 1, p.x + 2, p.z + 3});
    quatPose pose;
    horn_align(dst.data(), src.data(), int(src.size()), pose);
    const rotation3 R = hornQuaternionToMatrix(pose.q[0], pose.q[1], pose.q[2], pose.q[3]);
    // Stored row by row and applied to column vectors: the first row gives -y and the second x.
    // With the shift, (1, 0, 0) goes to (1, 3, 3).
    const rotation3 expected = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(R[k], expected[k], 1e-6) << k;
    EXPECT_NEAR(pose.t[0], 1, 1e-5);
    EXPECT_NEAR(pose.t[1], 2, 1e-5);
    EXPECT_NEAR(pose.t[2], 3, 1e-5);
}

TEST(hornAlign, agreesWithEigenUmeyamaOnRandomRigidSets)
{
    std::mt19937 gen(1234);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int trial = 0; trial < 20; ++trial) {
        // From 3 pairs, the fewest accepted, up to 98 in the last trial.
        const int n = 3 + trial * 5;
        Eigen::Vector3d axis(u(gen), u(gen), u(gen));
        axis.normalize();
        const Eigen::Matrix3d rot = Eigen::AngleAxisd(u(gen) * 0.3, axis).toRotationMatrix();
        const Eigen::Vector3d shift(u(gen), u(gen), u(gen));
        pointPairs pairs;
        for (int i = 0; i < n; ++i) {
            Eigen::Vector3d p(u(gen), u(gen), u(gen));
            // The noise reaches 0.1 along each axis, so no motion fits exactly and both methods
            // must find the same least squares compromise.
            pairs.add(p, rot * p + shift + Eigen::Vector3d(u(gen), u(gen), u(gen)) * 0.01);
        }
        pairs.expectUmeyamasPose(1e-4, 1e-3, trial);
    }
}

// The cross-covariance used to be the raw second moments less the product
// of the centroids: about 1 degree off at 3 m from the origin. Summed about
// the centroids it keeps umeyama's precision wherever the points lie.
TEST(hornAlign, keepsItsPrecisionFarFromTheOrigin)
{
    std::mt19937 gen(77);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    const Eigen::Matrix3d rot = Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    for (float offset : {0.0f, 100.0f, 1000.0f, 3000.0f}) {
        pointPairs pairs;
        for (int i = 0; i < 200; ++i) {
            const Eigen::Vector3d p(offset + u(gen), offset + u(gen), offset + u(gen));
            pairs.add(p, rot * p + Eigen::Vector3d(5, -7, 2));
        }
        // The rotation tolerance stays fixed, but the shift is the target centroid less the
        // rotated source centroid, so a tiny rotation error grows with the distance. At offset
        // 3000 the shift may be off by about 0.003.
        pairs.expectUmeyamasPose(1e-6, 1e-6 * (1 + offset), offset);
    }
}

TEST(hornAlign, aPointThatIsNotFiniteIsRefusedAndLeavesThePose)
{
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Each bad value sits in a different coordinate and is tried on both sides, giving six cases.
    // The reported pair number counts from 0.
    for (const regPoint bad : {regPoint(nan, 0, 0), regPoint(0, inf, 0), regPoint(0, 0, -inf)})
        for (int side = 0; side < 2; ++side) {
            auto src = sampleSet(), dst = sampleSet();
            (side ? dst : src)[3] = bad;
            errorCapture err;
            quatPose pose;
            pose.q[0] = 0.5;
            pose.t[1] = 7.0;
            horn_align(dst.data(), src.data(), int(src.size()), pose);
            EXPECT_EQ(err.text, "horn_align() was given a point that is not finite at pair 3\n");
            EXPECT_EQ(pose.q[0], 0.5);
            EXPECT_EQ(pose.t[1], 7.0);
        }
}

TEST(hornMath, bestQuaternionOfDiagonalMatrixIsTheAxisOfTheLargestEntry)
{
    // N - lambda I has an exactly zero column here, so the inverse iteration
    // cannot run; the result must still be the y axis.
    const double N[4][4] = {{1, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, -3}};
    const quat4 q = hornBestQuaternion(N);
    EXPECT_NEAR(std::fabs(q[1]), 1.0, 1e-9);
    // Nearly equal top eigenvalues: the quartic may lose its roots.
    const double M[4][4] = {{2, 1e-9, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    const quat4 r = hornBestQuaternion(M);
    // With two top eigenvalues this close, any unit vector in the plane of the first two
    // components will do, so only its length within that plane is checked.
    EXPECT_NEAR(r[0] * r[0] + r[1] * r[1], 1.0, 1e-6);
}

// Coefficients multiplied out by hand (exact in fractions): the roots come
// back to 1e-9 of their size.
TEST(hornMath, quarticRootsOfKnownFactors)
{
    const struct {
        double a, b, c, d;
        double roots[4];
    } cases[] = {
        // (x - 1)(x - 2)(x + 3)(x - 4) = x^4 - 4x^3 - 7x^2 + 34x - 24
        {-4, -7, 34, -24, {-3, 1, 2, 4}},
        // (x + 3)(x - 3)(x - 30)(x - 1000): b and the resolvent root both
        // positive, a negative, so one factor is found from p1·p2 = b + y.
        {-1030, 29991, 9270, -270000, {-3, 3, 30, 1000}},
        // Its mirror, x -> -x: a positive.
        {1030, 29991, -9270, -270000, {-1000, -30, -3, 3}},
        // A double root: (x - 1/2)^2 (x - 2)(x - 3).
        {-6, 11.25, -7.25, 1.5, {0.5, 0.5, 2, 3}},
    };
    for (const auto& c : cases) {
        double roots[4];
        // The coefficients are those of x^4 + ax^3 + bx^2 + cx + d. A double root counts twice, so
        // the last case must also return 4.
        ASSERT_EQ(solveQuartic(c.a, c.b, c.c, c.d, roots), 4) << c.a << " " << c.b << " " << c.c << " " << c.d;
        // The solver promises no order, so the roots are sorted to match the ascending lists
        // above.
        std::sort(roots, roots + 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(roots[k], c.roots[k], 1e-9 * std::max(1.0, std::fabs(c.roots[k])))
                << c.a << " " << c.b << " " << c.c << " " << c.d << " root " << k;
    }
    double q[2] = {5, 5};
    // x^2 + 1 has no real root: the count is 0 and both outputs are set to 0, overwriting the 5s.
    EXPECT_EQ(solveQuadratic(0, 1, q), 0);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
}

// The first column's largest entry is in the last row and the first pivot
// would be 0 without the row exchange; a zero column is refused.
TEST(lu, partialPivotingSolvesWhereTheDiagonalStartsAtZero)
{
    const double A[4][4] = {{0, 2, 1, 0}, {1, 1, 0, 3}, {0, 0, 3, 1}, {4, 0, 1, 1}};
    const double x[4] = {1, -2, 3, 0.5};
    luWork w;
    double b[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            w.a[i][j] = A[i][j];
            // The right-hand side is built from a chosen x, so the solver has to give x back. The
            // first row gives 2 x (-2) + 1 x 3 = -1.
            b[i] += A[i][j] * x[j];
        }
    ASSERT_EQ(luDecompose(w), 0);
    // The largest entry of column 0 is the 4 in row 3, so that row is exchanged with row 0.
    EXPECT_EQ(w.pivot[0], 3);
    // The solution overwrites b.
    luBackSubstitute(w, b);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b[i], x[i], 1e-12) << i;

    luWork singular;
    singular.a[0][1] = singular.a[1][2] = singular.a[2][3] = singular.a[3][1] = 1;
    EXPECT_EQ(luDecompose(singular), 1);
}

// The 6 x 6 matrix is a flat array, so the diagonal entries are 7 apart. With nothing off the
// diagonal each pivot is the entry itself, which lets the test place the limit for a usable pivot
// between 0.9e-7 and 1.1e-7. A false return means there is no solution to use.
TEST(cholesky, identitySolvesToRightHandSideAndZeroRowFails)
{
    double A[36] = {};
    for (int i = 0; i < 6; ++i)
        A[7 * i] = 1.0;
    const double b[6] = {1, -2, 3, 0.5, 7, -1};
    double x[6] = {};
    ASSERT_TRUE(choleskySolve6(A, b, x));
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(x[i], b[i]);
    A[7 * 3] = 0.0;
    EXPECT_FALSE(choleskySolve6(A, b, x));
    // Diagonal entries just under and just over the threshold.
    A[7 * 3] = 0.9e-7;
    EXPECT_FALSE(choleskySolve6(A, b, x));
    A[7 * 3] = 1.1e-7;
    EXPECT_TRUE(choleskySolve6(A, b, x));
}

TEST(euler, zeroIsIdentityAndCosineIsNeverNegative)
{
    const rotation3 I = eulerXYZToMatrix(0, 0, 0);
    const rotation3 expected = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(I[k], expected[k]);
    // A true half turn about x would put -1 in both places. Since the cosine is kept from going
    // negative, they are +1 and the result is close to the identity, so angles beyond a quarter
    // turn do not come through as such.
    const rotation3 R = eulerXYZToMatrix(M_PI, 0, 0);
    EXPECT_NEAR(R[4], 1.0, 1e-12);
    EXPECT_NEAR(R[8], 1.0, 1e-12);
}

TEST(quaternionConversions, roundTripGivesTheQuaternionBack)
{
    // The second and fourth cases have a zero scalar part, a half turn, where a conversion that
    // divides by the scalar part would break down.
    const float cases[][4]
        = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.6f, 0.8f}, {0.1f, -0.7f, 0.1f, 0.7f}};
    for (const auto& c : cases) {
        const float n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        const float q[4] = {c[0] / n, c[1] / n, c[2] / n, c[3] / n};
        const regMatrix m = quatToMatrix(q[0], q[1], q[2], q[3], {1, 2, 3});
        const auto back = matrixToQuat(m);
        // The conversion may return -q for q, so the result is flipped to the same side before
        // comparing.
        const float sign = (back[0] * q[0] + back[1] * q[1] + back[2] * q[2] + back[3] * q[3]) < 0 ? -1.0f : 1.0f;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(back[k] * sign, q[k], 1e-6);
        double md[16];
        for (int k = 0; k < 16; ++k)
            md[k] = m.m[k];
        const quatPose p = matrixToQuatPose(md);
        EXPECT_NEAR(p.t[0], 1, 1e-12);
        EXPECT_NEAR(p.t[2], 3, 1e-12);
    }
}

TEST(rigidMatrices, inverseAndPoseApplication)
{
    regMatrix m = regMatrix::getRotateRad(0.7f, regPoint(1, 2, 3).normalize()) * regMatrix::getTranslate(4, -5, 6);
    const regMatrix prod = m * rigidInverse(m);
    // In a flat 4 x 4 matrix the diagonal entries are those at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(prod.m[k], k % 5 == 0 ? 1.0f : 0.0f, 1e-5);
    quatPose pose;
    // A quaternion holds half the angle: cos 0.25 and sin 0.25 in the z part turn by 0.5 radians
    // about z. The point (1, 0, 0) then goes to (cos 0.5 + 2, sin 0.5, 0), which shows that the
    // rotation comes before the shift.
    pose.q[0] = std::cos(0.25);
    pose.q[3] = std::sin(0.25);
    pose.t[0] = 2;
    regMatrix a;
    applyQuatPose(pose, a);
    const regPoint p = transformPoint(a, {1, 0, 0});
    EXPECT_NEAR(p.x, std::cos(0.5) + 2, 1e-6);
    EXPECT_NEAR(p.y, std::sin(0.5), 1e-6);
}

} // namespace
