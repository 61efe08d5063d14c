/*
 * Checks quaternions mainly by comparing independent routes to one rotation: rotate against
 * matrices, axes and axis-angle form, and decompositions or inverses multiplied back together.
 * Random rotations come from generators with a fixed seed, and hand-picked values cover half
 * turns, opposite vectors and zero length. Since q and -q are the same rotation, a quaternion
 * rebuilt from a matrix may come back negated, so its sign is matched through a dot product before
 * comparing. Builders such as slerp, align and fromAxisAngle store into the quaternion they are
 * called on and return it, hence the many calls on a temporary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"

using namespace VYR::MATH;

namespace {

using qf = quaternion<float>;
using qd = quaternion<double>;
using p3f = point3<float>;
using p3d = point3<double>;

// The tolerance is absolute and applies to each component, so it suits the near-unit vectors used
// here and would be too tight for large floats.
void expectNear(const p3f& a, const p3f& b, float tol = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares components, not rotations: q and -q fail unless the caller matches their signs first. A
// tolerance of 0 asks for equal numbers but accepts -0 for 0, unlike the byte comparison of ==.
template <class T> void expectNear(const quaternion<T>& a, const quaternion<T>& b, double tol)
{
    EXPECT_NEAR(a.w, b.w, tol);
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A random unit quaternion from a fixed seed.
qd randomRotation(std::mt19937& rng)
{
    // Four independent normal values point in a uniformly random direction in four dimensions, so
    // no rotation is favoured once the length is 1. The language does not fix the order in which
    // the four arguments are drawn, so checks must hold for whatever quaternion comes out.
    std::normal_distribution<double> n;
    return qd(n(rng), n(rng), n(rng), n(rng)).normalize();
}

TEST(quaternion, storesWFirst)
{
    // The constructor, the index operator and the pointer conversion share the order w, x, y, z;
    // code that expects w last would read the wrong components.
    qf q(1, 2, 3, 4);
    EXPECT_EQ(q.W(), 1);
    EXPECT_EQ(q.X(), 2);
    EXPECT_EQ(q.Y(), 3);
    EXPECT_EQ(q.Z(), 4);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(static_cast<const float*>(q)[3], 4);
    static_assert(sizeof(qf) == 4 * sizeof(float));
    quaternion<int> qi(1, 2, 3, 4);
    EXPECT_EQ(qi[2], 3);
    EXPECT_EQ(quaternion<int>::IDENTITY(), quaternion<int>(1, 0, 0, 0));
    EXPECT_EQ(&qf::IDENTITY(), &qf::IDENTITY());
}

TEST(quaternion, comparesStoredBytes)
{
    EXPECT_NE(qf(0, 0, 0, 0), qf(-0.0f, 0, 0, 0));
    EXPECT_EQ(qf(1, 2, 3, 4), qf(1, 2, 3, 4));
}

TEST(quaternion, divisionByZeroGivesLargestValue)
{
    const float fmax = 3.40282347e38f;
    // As for points, the sign and even a zero numerator do not matter: -2 and 0 also become the
    // largest value.
    EXPECT_EQ(qf(1, -2, 3, 0) / 0.0f, qf(fmax, fmax, fmax, fmax));
    qd d(1, 2, 3, 4);
    d /= 0.0;
    EXPECT_EQ(d.x, 1.7976931348623157e308);
    EXPECT_EQ(qf(2, 4, 6, 8) / 2.0f, qf(1, 2, 3, 4));
}

TEST(quaternion, hamiltonProductAppliesRightFactorFirst)
{
    const float h = std::sqrt(0.5f);
    // The constructor from axis and angle stores cos and sin of half the angle, so a quarter turn
    // about z is (h, 0, 0, h) with h = sqrt(0.5).
    const qf aboutZ(p3f(0, 0, 1), 1.57079637f); // x to y
    const qf aboutX(p3f(1, 0, 0), 1.57079637f); // y to z
    // aboutX * aboutZ: x -> y first, then y -> z.
    expectNear((aboutX * aboutZ).rotate(p3f(1, 0, 0)), p3f(0, 0, 1));
    // In the other order aboutX acts first and leaves the x axis alone, then aboutZ takes it to y.
    expectNear((aboutZ * aboutX).rotate(p3f(1, 0, 0)), p3f(0, 1, 0));
    expectNear(aboutZ, qf(h, 0, 0, h), 1e-6);
}

TEST(quaternion, axisAngleAndRotateAgree)
{
    const qf q = qf().fromAxisAngle(p3f(0, 0, 1), 1.57079637f);
    expectNear(q.rotate(p3f(1, 0, 0)), p3f(0, 1, 0));
    p3f axis;
    float angle;
    q.toAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 1.5707963f, 1e-6f);
    expectNear(axis, p3f(0, 0, 1));

    // No rotation has no axis of its own; the x axis is returned so that the caller still gets a
    // unit vector.
    qf(1, 0, 0, 0).toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, p3f(1, 0, 0));
    // Without the clamp the arc cosine of 1.5 would be NaN.
    qf(1.5f, 0.1f, 0, 0).toAxisAngle(axis, angle); // w above 1 clamps
    EXPECT_EQ(angle, 0.0f);
}

TEST(quaternion, matrixFormsAgreeWithRotate)
{
    const qf q = qf().fromAxisAngle(p3f(0, 0, 1), 1.57079637f);
    matrix4<float> row(true);
    // A leftover in the translation row shows that ToMatrix overwrites the whole 4 by 4 matrix and
    // not just its rotation part.
    row(3, 0) = 9;
    q.ToMatrix(row);
    expectNear(p3f(1, 0, 0) * row, p3f(0, 1, 0));
    EXPECT_EQ(row.getTranslateVector(), p3f(0, 0, 0));
    EXPECT_EQ(row(3, 3), 1.0f);
    EXPECT_EQ(row(0, 3), 0.0f);

    std::mt19937 rng(13);
    for (int i = 0; i < 100; ++i) {
        const qd r = randomRotation(rng);
        // The two conversions are transposes of each other: toRotationMatrix is for matrix times
        // column vector, ToMatrix for row vector times matrix. Swapping them would turn the
        // opposite way.
        matrix3<double> column, rowForm;
        r.toRotationMatrix(column);
        r.ToMatrix(rowForm);
        const p3d v(0.3, -1.2, 2.0);
        const p3d expected = r.rotate(v);
        EXPECT_NEAR(((column * v) - expected).length(), 0, 1e-12);
        EXPECT_NEAR(((v * rowForm) - expected).length(), 0, 1e-12);
        // The matrix holds products of two components, in which a common sign cancels, so r or -r
        // may come back.
        const qd back(column);
        expectNear(back * (back.dot(r) < 0 ? -1.0 : 1.0), r, 1e-12);
    }
    // The int conversion's half factors are 0: always the zero quaternion.
    const quaternion<int> zi(matrix3<int>(1, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(zi, quaternion<int>(0, 0, 0, 0));
}

TEST(quaternion, axesRoundTripUpToSign)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const qd q = randomRotation(rng);
        p3d axes[3];
        q.toRotationMatrix(axes);
        // The three points are the columns of the rotation matrix, so this reads back exactly what
        // toRotationMatrix wrote.
        const qd back = qd().fromRotationMatrix(axes);
        const double s = back.dot(q) < 0 ? -1.0 : 1.0;
        expectNear(back * s, q, 1e-12);
        // The columns are the images of the unit vectors.
        const p3d ex = q.rotate(p3d(1, 0, 0));
        EXPECT_NEAR(ex.x, axes[0].x, 1e-12);
        EXPECT_NEAR(ex.z, axes[0].z, 1e-12);
    }
}

TEST(quaternion, halfTurnNearAnAxisTakesItsLargestComponent)
{
    // Half turn (w = 0) about an axis close to y, with a small z: the y
    // component leads; led by z it is the root of a difference of numbers
    // near 1 and loses most of its digits in float.
    const qf q = qf(0, 0.001f, 1, 0.002f).normalize();
    p3f axes[3];
    q.toRotationMatrix(axes);
    const qf back(axes);
    expectNear(back.dot(q) < 0 ? back * -1.0f : back, q, 1e-6);
}

TEST(quaternion, halfTurnTieTakesTheXBranch)
{
    // Half turn about (1, 1, 0)/sqrt 2: columns (0, 1, 0), (1, 0, 0), (0, 0, -1).
    const p3f axes[3] = {p3f(0, 1, 0), p3f(1, 0, 0), p3f(0, 0, -1)};
    // The diagonal is (0, 0, -1), so x and y tie for the largest component. Led by x, the root of
    // 1 + 0 - 0 + 1 = 2 is halved to h, and y follows from the off-diagonal sum 1 + 1; w and z
    // come from zero entries and stay exactly 0.
    const qf q(axes);
    const float h = std::sqrt(0.5f);
    expectNear(q, qf(0, h, h, 0), 1e-7);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(quaternion, degenerateNormalizeAndInverseGiveZero)
{
    EXPECT_EQ(qf(0, 0, 0, 0).normalize(), qf(0, 0, 0, 0));
    // A zero quaternion has no inverse; zero is returned in place of a division by its squared
    // length.
    EXPECT_EQ(qf(0, 0, 0, 0).inverse(), qf(0, 0, 0, 0));
    // The inverse is the conjugate over the squared length: -2 / 4 = -0.5.
    expectNear(qf(0, 0, 0, 2).inverse(), qf(0, 0, 0, -0.5f), 0);
    std::mt19937 rng(3);
    // Length 3 tests that division: the conjugate alone would give a product with w = 9.
    const qd q = randomRotation(rng) * 3.0;
    expectNear(q * q.inverse(), qd(1, 0, 0, 0), 1e-12);
}

TEST(quaternion, alignCarriesV1OntoV2)
{
    EXPECT_EQ(qf().align(p3f(1, 0, 0), p3f(1, 0, 0)), qf(1, 0, 0, 0));
    // Opposite vectors leave the axis open. Here |x| >= |y|, so the half turn is about (-z, 0, x),
    // which is the z axis.
    const qf opposite = qf().align(p3f(1, 0, 0), p3f(-1, 0, 0));
    EXPECT_EQ(opposite.w, 0.0f);
    EXPECT_EQ(opposite.y, 0.0f);
    EXPECT_EQ(opposite.z, 1.0f);
    EXPECT_EQ(std::fabs(opposite.x), 0.0f);
    // Here |y| is larger, so the axis comes from (0, z, -y) = (0, 0, -1); the first formula would
    // give a zero axis.
    const qf oppositeY = qf().align(p3f(0, 1, 0), p3f(0, -1, 0));
    expectNear(oppositeY.rotate(p3f(0, 1, 0)), p3f(0, -1, 0));
    // Opposite vectors off the axes: a half turn about (-z, 0, x) made unit
    // when |x| >= |y|, else about (0, z, -y) made unit.
    expectNear(qf().align(p3f(3, 0, 4), p3f(-3, 0, -4)), qf(0, -0.8f, 0, 0.6f), 1e-7);
    expectNear(qf().align(p3f(0, 3, 4), p3f(0, -3, -4)), qf(0, 0, 0.8f, -0.6f), 1e-7);

    // A rotation keeps length, so the image of v1 can match v2 only when both are equally long.
    const p3f v1 = p3f(1, 2, 3).normalize();
    const p3f v2 = p3f(-2, 0.5f, 1).normalize();
    const qf q = qf().align(v1, v2);
    EXPECT_NEAR(q.length(), 1.0f, 1e-6f);
    expectNear(q.rotate(v1), v2);
}

TEST(quaternion, twistTimesSwingReassemblesTheReceiver)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        const qd q = randomRotation(rng);
        // The copy shows that decomposing leaves its receiver unchanged, to the byte.
        const qd before = q;
        const p3d v1 = p3d(0.3, -0.5, 0.8).normalize();
        qd twist, swing;
        // The outputs are passed in the order of the product. The right factor acts first, so the
        // swing carries v1 to its image and the twist then turns about that image.
        q.decomposeTwistTimesSwing(v1, twist, swing);
        EXPECT_EQ(q, before);
        expectNear(twist * swing, q, 1e-12);
        // The twist turns about the image of v1.
        const p3d v2 = q.rotate(v1);
        const p3d turned = twist.rotate(v2);
        EXPECT_NEAR((turned - v2).length(), 0.0, 1e-12);

        // With the factors exchanged the twist acts first, so its axis is v1 itself and it must
        // leave v1 in place.
        q.decomposeSwingTimesTwist(v1, swing, twist);
        expectNear(swing * twist, q, 1e-12);
        const p3d fixed = twist.rotate(v1);
        EXPECT_NEAR((fixed - v1).length(), 0.0, 1e-12);
    }
}

TEST(quaternion, slerpFollowsTheGivenArc)
{
    const qf p(1, 0, 0, 0);
    EXPECT_EQ(qf().slerp(0.3f, p, p), p);
    const qf q = qf(p3f(0, 0, 1), 1.57079637f);
    const qf half = qf().slerp(0.5f, p, q);
    expectNear(half, qf(p3f(0, 0, 1), 0.785398163f), 1e-6);

    // No flip: with dot < 0 the path goes through the long way.
    const qf far = -q;
    // As four-dimensional vectors p and q are 45 degrees apart, so p and -q are 135 apart and the
    // midpoint lies 67.5 from p on the side away from q. The eighth turn lies 22.5 on the other
    // side, 90 degrees in all, hence the dot product 0 below.
    const qf mid = qf().slerp(0.5f, p, far);
    EXPECT_LT(mid.dot(p) * mid.dot(far), 1.0f);
    EXPECT_NEAR(mid.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(mid.dot(qf(p3f(0, 0, 1), 0.785398163f)), 0.0f, 1e-5f);

    // The receiver may be one of the arguments.
    qf a = p;
    // The receiver is also the start, so the result must not be stored piece by piece while the
    // inputs are still being read.
    a.slerp(0.5f, a, q);
    expectNear(a, half, 0);
}

TEST(quaternion, slerpOfOppositeQuaternionsReturnsP)
{
    // p and -p are the same rotation; dividing by sin(pi) as rounded would
    // blow the weights up.
    const qf p = qf(p3f(0, 1, 0), 0.7f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // The result is p for every t, even at t = 1, where the given end is -p; the bytes differ
        // from that end but the rotation does not.
        EXPECT_EQ(qf().slerp(t, p, -p), p);
        EXPECT_EQ(qf().slerpExtraSpins(t, p, -p, 1), p);
    }
    const qd pd = qd(p3d(1, 0, 0), 2.0);
    EXPECT_EQ(qd().slerp(0.5, pd, -pd), pd);
}

TEST(quaternion, slerpExtraSpinsAndSquadEndAtTheirEnds)
{
    const qd p(1, 0, 0, 0);
    const qd q(p3d(0, 0, 1), 1.0);
    // Extra spins lengthen the path between the ends without moving them, and with 0 spins the
    // path is the plain slerp.
    expectNear(qd().slerpExtraSpins(0.0, p, q, 2), p, 1e-12);
    expectNear(qd().slerpExtraSpins(1.0, p, q, 2), q, 1e-12);
    expectNear(qd().slerpExtraSpins(0.5, p, q, 0), qd().slerp(0.5, p, q), 1e-12);

    const qd q0(p3d(1, 0, 0), 0.2), q1(p3d(0, 1, 0), 0.9), q2(p3d(0, 0, 1), 0.4);
    const qd a = qd().intermediate(q0, q1, q2);
    EXPECT_NEAR(a.length(), 1.0, 1e-12);
    // The arguments are start, two controls, end. The controls have no weight at t = 0 and t = 1,
    // so one quaternion can stand for both here.
    expectNear(qd().squad(0.0, q0, a, a, q1), q0, 1e-12);
    expectNear(qd().squad(1.0, q0, a, a, q1), q1, 1e-12);
    // exp and log are inverse on unit quaternions.
    expectNear(q1.log().exp(), q1, 1e-12);
}

TEST(quaternion, trackballHelpersKeepUnitLength)
{
    qf q(2, 0, 0, 0);
    quaternionRenormalize(q);
    EXPECT_EQ(q, qf(1, 0, 0, 0));
    qf zero(0, 0, 0, 0);
    // A zero quaternion has no direction to keep, so it stays zero and does not turn into NaN.
    quaternionRenormalize(zero);
    EXPECT_EQ(zero, qf(0, 0, 0, 0));

    qf out;
    // A zero axis gives no rotation whatever the angle. The check on w accepts 1 and -1, as both
    // mean that.
    quaternionFromAxisAngle(p3f(0, 0, 0), 1.3f, out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(std::fabs(out.w), 1.0f);

    // The axis has length 5 and is made unit first; otherwise the result would be neither unit nor
    // a quarter turn.
    quaternionFromAxisAngle(p3f(0, 0, 5), 1.57079637f, out);
    expectNear(out.rotate(p3f(1, 0, 0)), p3f(0, 1, 0));
    EXPECT_NEAR(out.length(), 1.0f, 1e-7f);
}

} // namespace
