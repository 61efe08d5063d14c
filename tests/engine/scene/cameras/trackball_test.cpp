/*
 * Checks the trackball's arithmetic without a window, with glm as the independent reference for
 * rotations. Rotation goes from eye point and local ray to a surface point in projectOnSurface,
 * from two such points to a quaternion in rotationBetween, and from there to a matrix meant for
 * row vectors. Panning uses the world ray and the view direction instead. The tests steer all this
 * by writing the trackball's public fields. Where a whole drag is run, dragOperation is set first
 * and beginDrag comes before drag, because it records the point that the steps measure from.
 */
#include "engine/scene/cameras/trackball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

using VYR::CAM::trackball;
using p3 = VYR::MATH::point3<float>;
using quatf = VYR::MATH::quaternion<float>;
using m4 = VYR::MATH::matrix4<float>;

namespace {

glm::vec3 g(const p3& p) { return {p.x, p.y, p.z}; }

// Equal as rotations: q and -q are the same.
void expectSameRotation(const quatf& q, const glm::quat& e, float tol = 1e-5f)
{
    // The sign of the dot product tells whether the two quaternions lie in the same half; if not,
    // the expected one is negated before the components are compared.
    const float s = (q.w * e.w + q.x * e.x + q.y * e.y + q.z * e.z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.w, s * e.w, tol);
    EXPECT_NEAR(q.x, s * e.x, tol);
    EXPECT_NEAR(q.y, s * e.y, tol);
    EXPECT_NEAR(q.z, s * e.z, tol);
}

// A trackball seen from eye on the -z axis, looking along +z at the pivot.
void aim(trackball& tb, const p3& eye, const p3& through)
{
    // Eye and ray origin coincide, as for a perspective view. The point to look through must
    // differ from the eye, or there is no direction to normalise.
    tb.eyePoint = eye;
    tb.localRayOrigin = eye;
    tb.localRayDirection = (through - eye).normalize();
}

} // namespace

TEST(trackball, quaternionMatrixIsTheTransposeOfTheRotationMatrix)
{
    // A quaternion holds half the angle, so 45 degrees here is a quarter turn about z. The plain
    // column-major rotation matrix would have +1 at index 1 and -1 at index 4; the transpose swaps
    // them.
    const float c = std::cos(glm::radians(45.0f)), s = std::sin(glm::radians(45.0f));
    m4 m;
    VYR::CAM::trackballQuaternionToMatrix(quatf(c, 0, 0, s), m);
    EXPECT_NEAR(m.m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[4], 1.0f, 1e-6f);

    // Every entry is written, whatever the matrix held before.
    for (float& v : m.m)
        v = 5;
    // The fixed seed repeats the same quaternions on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int n = 0; n < 50; ++n) {
        glm::quat q = glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)));
        VYR::CAM::trackballQuaternionToMatrix(quatf(q.w, q.x, q.y, q.z), m);
        const glm::mat4 ours = glm::make_mat4(m.m);
        const glm::mat4 expected = glm::transpose(glm::mat4_cast(q));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(ours[i][j], expected[i][j], 1e-6f);
    }
}

TEST(trackball, rotationBetweenIsTheArcAngleAboutBCrossA)
{
    trackball tb;
    tb.sphere.center = p3(0.5f, -1, 2);
    tb.sphere.radius = 1.5f;
    tb.scale = 1.25f;
    // Scale divides the radius: 1.5 / 1.25 = 1.2 is the radius the angles below have to use.
    const float r = 1.5f / 1.25f;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int n = 0; n < 100; ++n) {
        const p3 s0(u(rng), u(rng), u(rng)), s1(u(rng), u(rng), u(rng));
        const glm::vec3 c = g(tb.sphere.center);
        const glm::vec3 a = glm::normalize(g(s0) - c), b = glm::normalize(g(s1) - c);
        // The distance between the points is taken as a chord of the sphere: a chord of 1.2, equal
        // to r, gives 2 * asin(0.5) = 60 degrees. The random points are mostly off the sphere, so
        // a chord can exceed 2r, and the min keeps asin in its domain.
        const float angle = 2 * std::asin(std::min(1.0f, glm::length(g(s0) - g(s1)) / (2 * r)));
        expectSameRotation(tb.rotationBetween(s0, s1), glm::angleAxis(angle, glm::normalize(glm::cross(b, a))));
    }
    // More than 2r apart: exactly half a turn.
    const quatf half = tb.rotationBetween(p3(-5, 0, 2), p3(5, 0.1f, 2));
    // Half a turn has w = cos(90 degrees) = 0.
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    // Equal points and opposite points turn nothing (never the zero quaternion).
    const quatf same = tb.rotationBetween(p3(1, 1, 1), p3(1, 1, 1));
    EXPECT_EQ(same, quatf(1, 0, 0, 0));
    // Seen from the centre these two points lie in opposite directions, so their cross product is
    // zero and gives no axis, although the chord of 2 is shorter than 2r = 2.4.
    const p3 c = tb.sphere.center;
    EXPECT_EQ(tb.rotationBetween(c + p3(1, 0, 0), c - p3(1, 0, 0)), quatf(1, 0, 0, 0));
}

TEST(trackball, rowVectorMatrixCarriesTheAnchorTowardsTheNewPoint)
{
    trackball tb;
    tb.sphere.radius = 1;
    // Both points lie on the unit sphere, 0.3 radians apart. The axis b x a and the transposed
    // matrix each reverse the turn; the two cancel, so the row vector s0 lands on s1. Changing
    // only one of them would turn the scene against the pointer.
    const p3 s0(0, 0, -1), s1(std::sin(0.3f), 0, -std::cos(0.3f));
    m4 m;
    VYR::CAM::trackballQuaternionToMatrix(tb.rotationBetween(s0, s1), m);
    const p3 moved = s0 * m;
    EXPECT_NEAR(moved.x, s1.x, 1e-5f);
    EXPECT_NEAR(moved.y, s1.y, 1e-5f);
    EXPECT_NEAR(moved.z, s1.z, 1e-5f);
}

TEST(trackball, constrainedModesTurnOnlyAboutTheTurnedAxis)
{
    trackball tb;
    tb.sphere.radius = 1;
    const p3 s0(0.3f, 0.4f, -0.8f), s1(-0.2f, 0.6f, -0.7f);
    // A rotation already made, so that an axis left unturned by rotationMatrix would fail the
    // comparison below.
    const glm::quat accumulated = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    VYR::CAM::trackballQuaternionToMatrix(
        quatf(accumulated.w, accumulated.x, accumulated.y, accumulated.z), tb.rotationMatrix);
    tb.rotationAxis = p3(0.6f, 0.0f, 0.8f);
    // Modes 1 to 3 are the x, y and z axes and mode 4 is rotationAxis, hence the index mode - 1.
    const p3 axes[] = {p3(1, 0, 0), p3(0, 1, 0), p3(0, 0, 1), tb.rotationAxis};
    for (int mode = 1; mode <= 4; ++mode) {
        tb.rotationMode = mode;
        const quatf q = tb.rotationBetween(s0, s1);
        p3 k = axes[mode - 1] * tb.rotationMatrix;
        k.normalize();
        p3 v(q.x, q.y, q.z);
        // The vector part is the axis times the sine of half the angle; it must not be near zero,
        // or normalising it would yield no usable axis.
        ASSERT_GT(v.length(), 1e-4f) << mode;
        v.normalize();
        // The absolute value accepts either direction along the axis, since the constraint fixes
        // the line and the drag decides the sense of the turn.
        EXPECT_NEAR(std::fabs(v.dot(k)), 1.0f, 1e-5f) << "mode " << mode;
        // The angle is still the one between the surface points themselves.
        EXPECT_NEAR(2 * std::acos(std::fabs(q.w)), 2 * std::asin((s0 - s1).length() / 2), 1e-4f);
    }
    // Mode 5 locks the rotation: even two distinct points give the identity.
    tb.rotationMode = 5;
    EXPECT_EQ(tb.rotationBetween(s0, s1), quatf(1, 0, 0, 0));
}

TEST(trackball, surfaceIsTheSphereInsideAndAContinuousSheetOutside)
{
    trackball tb;
    tb.sphere.center = p3(0, 0, 0);
    tb.sphere.radius = 1;
    const p3 eye(0, 0, -6);
    p3 previous;
    bool sawSphere = false, sawSheet = false;
    for (int i = 0; i <= 4000; ++i) {
        const float x = 3.0f * i / 4000; // where the ray crosses the centre plane
        const p3 through(x, 0.3f * x, 0);
        aim(tb, eye, through);
        const p3 s = tb.projectOnSurface(tb.eyePoint, tb.localRayOrigin, tb.localRayDirection);
        const float onSphere = std::fabs(s.length() - 1.0f);
        // The two thresholds leave a gap, so a point close to the seam counts as neither sphere
        // nor sheet.
        sawSphere |= onSphere < 1e-4f;
        sawSheet |= onSphere > 1e-2f;
        // Every surface point lies on the mouse ray.
        const p3 along = s - eye;
        // The direction has unit length, so the length of this cross product is the point's
        // distance from the ray.
        EXPECT_LT(along.cross(tb.localRayDirection).length(), 1e-4f);
        if (i > 0) { // no jump at the circle where the sheet takes over
            EXPECT_LT((s - previous).length(), 5e-3f) << "x " << x;
        }
        previous = s;
    }
    // Without both flags the continuity check could pass on a sweep that never crossed the seam.
    EXPECT_TRUE(sawSphere);
    EXPECT_TRUE(sawSheet);
}

TEST(trackball, zoomShrinksTheSurfaceAndAMissedSphereFallsBackToTheSheet)
{
    trackball tb;
    tb.sphere.radius = 1;
    const p3 eye(0, 0, -6);
    aim(tb, eye, p3(0, 0, 0));
    EXPECT_NEAR(tb.projectOnSurface(eye, eye, tb.localRayDirection).z, -1.0f, 1e-5f);
    tb.scale = 2;
    EXPECT_NEAR(tb.projectOnSurface(eye, eye, tb.localRayDirection).z, -0.5f, 1e-5f);

    // An eye close to the sphere sees it inside a circle wider than the
    // sphere; a ray parallel to the axis crossing there misses the sphere.
    tb.scale = 1;
    // From 1.5 away the outline of the unit sphere crosses the centre plane at 1.5 / sqrt(1.25),
    // about 1.34. The ray at x = 1.1 falls inside that circle but passes outside the radius of 1,
    // so the sphere has no intersection to offer.
    const p3 closeEye(0, 0, -1.5f);
    const p3 s = tb.projectOnSurface(closeEye, p3(1.1f, 0, -3), p3(0, 0, 1));
    EXPECT_TRUE(std::isfinite(s.z));
    // The ray runs along z, so its x must survive unchanged; the negative z keeps the point on the
    // eye's side of the centre.
    EXPECT_FLOAT_EQ(s.x, 1.1f);
    EXPECT_LT(s.z, 0.0f);
}

TEST(trackball, rotateStepTracksMovementAndLockedModeTurnsNothing)
{
    trackball tb;
    tb.sphere.radius = 10;
    const p3 eye(0, 0, -100);
    aim(tb, eye, p3(0, 0, 0));
    tb.dragOperation = trackball::ROTATE;
    tb.beginDrag(4, 5);
    EXPECT_EQ(static_cast<int>(tb.dragStartX), 4);
    EXPECT_NEAR(tb.anchorPoint.z, -10.0f, 1e-4f);

    tb.drag(); // no movement: identity step
    EXPECT_EQ(tb.stepRotation, quatf(1, 0, 0, 0));
    EXPECT_EQ(tb.getRotation(), quatf(1, 0, 0, 0));
    EXPECT_FALSE(static_cast<bool>(tb.moved));

    // The moved flag needs a distance of at least 3 between anchor and current point; 2.99 still
    // rotates but does not count as a move.
    struct {
        float offset;
        bool moved;
    } const cases[] = {{3.0f, true}, {2.99f, false}};
    for (const auto& c : cases) {
        for (int mode : {0, 5}) {
            tb.resetAll();
            // resetAll puts the radius back to its default and the mode to 0, so both are set
            // again for each case.
            tb.sphere.radius = 10;
            tb.rotationMode = mode;
            const p3 s = tb.projectOnSurface(eye, eye, tb.localRayDirection);
            // Shifting the anchor instead of the ray gives the exact distance wanted, since s.x is
            // 0 on this central ray.
            tb.anchorPoint = s + p3(c.offset, 0, 0);
            tb.rotateStep();
            EXPECT_EQ(static_cast<bool>(tb.moved), c.moved) << c.offset;
            // The anchor moves on to the current point, so the next step measures only its own
            // movement. This happens in the locked mode too.
            EXPECT_EQ(tb.anchorPoint, s);
            EXPECT_EQ(tb.currentPoint, s);
            EXPECT_EQ(tb.getRotation() == quatf(1, 0, 0, 0), mode == 5) << mode;
        }
    }
}

TEST(trackball, panFollowsTheRayOnThePlaneFacingTheViewer)
{
    trackball tb;
    tb.sphere.center = p3(1, 1, 1);
    // The pan plane passes through the sphere's centre at right angles to the view, here z = 1.
    // Neither this vector nor the slanted ray below has unit length, and the result must not
    // depend on that.
    tb.viewDirection = p3(0, 0, 2);
    tb.worldRayOrigin = p3(0, 0, -5);
    tb.worldRayDirection = p3(0, 0, 1);
    tb.dragOperation = trackball::PAN;
    tb.beginDrag(0, 0);
    EXPECT_EQ(tb.panPoint, p3(0, 0, 1));
    tb.worldRayDirection = p3(0.5f, -0.25f, 1);
    tb.drag();
    // The ray reaches z = 1 from z = -5 at parameter 6, so it hits at 6 * 0.5 = 3 and 6 * -0.25 =
    // -1.5, measured from the pan point at x = y = 0.
    EXPECT_NEAR(tb.translation.x, 3.0f, 1e-5f);
    EXPECT_NEAR(tb.translation.y, -1.5f, 1e-5f);
    EXPECT_NEAR(tb.translation.z, 0.0f, 1e-6f);
    // A ray parallel to the pan plane changes nothing.
    tb.worldRayDirection = p3(1, 0, 0);
    tb.drag();
    EXPECT_NEAR(tb.translation.x, 3.0f, 1e-5f);
    tb.resetTranslationVector();
    EXPECT_EQ(tb.translation, p3(0, 0, 0));
}

TEST(trackball, resetsAndCopyKeepWhatTheyShould)
{
    trackball tb;
    tb.rotation = quatf(0, 1, 0, 0);
    // No rotation yields this matrix, so finding it in the copy shows that the matrix itself was
    // copied, not rebuilt from the quaternion.
    tb.rotationMatrix.setScale(2, 2, 2);
    tb.translation = p3(1, 2, 3);
    tb.scale = 3;
    tb.sphere.radius = 4;
    tb.rotationMode = 4;
    tb.dragOperation = 2;

    trackball copy;
    copy.rotationMode = 3;
    copy.copyFrom(tb);
    EXPECT_EQ(copy.getRotation(), tb.rotation);
    EXPECT_EQ(copy.rotationMatrix, tb.rotationMatrix);
    EXPECT_EQ(copy.translation, tb.translation);
    EXPECT_EQ(static_cast<float>(copy.scale), 3.0f);
    // Mode and radius are not taken from the source: the copy ends with the defaults, neither its
    // own earlier 3 nor the source's 4.
    EXPECT_EQ(copy.rotationMode, 0);
    EXPECT_EQ(copy.sphere.radius, 0.8f);

    tb.resetMotion();
    EXPECT_EQ(tb.getRotation(), quatf(1, 0, 0, 0));
    EXPECT_EQ(tb.rotationMatrix, m4());
    EXPECT_EQ(tb.translation, p3(0, 0, 0));
    EXPECT_EQ(tb.rotationMode, 0);
    EXPECT_EQ(tb.dragOperation, 0);
    // resetMotion keeps zoom and radius; only resetAll restores those as well.
    EXPECT_EQ(static_cast<float>(tb.scale), 3.0f);
    EXPECT_EQ(tb.sphere.radius, 4.0f);
    tb.resetAll();
    EXPECT_EQ(static_cast<float>(tb.scale), 1.0f);
    EXPECT_EQ(tb.sphere.radius, 0.8f);
}
