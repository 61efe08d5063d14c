/*
 * Puts small, hand-computable shapes through the line, ray, segment, sphere and capsule types, so
 * many results are compared exactly and a tolerance is kept for cases where rounding enters. A
 * segment is built from two points but kept as centre, direction and half length, and its ends are
 * derived back from those. The closest-point and intersection queries report success by their
 * return value and write through reference arguments, so failing calls are given marked points to
 * show that nothing was written.
 */
#include <gtest/gtest.h>

#include "engine/math/capsule3.h"
#include "engine/math/line3.h"
#include "engine/math/matrix4.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"

using namespace VYR::MATH;

namespace {

using p3f = point3<float>;

TEST(segment, fromTwoPointsIsStoredAroundItsCentre)
{
    // Centre (0 + 2) / 2 = 1 and half length 2 / 2 = 1; the ends come back as centre minus and
    // plus extent times direction.
    const segment3<float> s(p3f(0, 0, 0), p3f(2, 0, 0));
    EXPECT_EQ(s.origin, p3f(1, 0, 0));
    EXPECT_EQ(s.direction, p3f(1, 0, 0));
    EXPECT_EQ(s.extent, 1.0f);
    EXPECT_EQ(s.getNegEnd(), p3f(0, 0, 0));
    EXPECT_EQ(s.getPosEnd(), p3f(2, 0, 0));

    // The difference (3, 4, 0) has length 5, so the extent 2.5 is exact. The direction (0.6, 0.8,
    // 0) is not exact in binary, hence the tolerance on the ends.
    const segment3<double> slanted(point3<double>(1, -2, 3), point3<double>(4, 2, 3));
    EXPECT_EQ(slanted.extent, 2.5);
    EXPECT_NEAR((slanted.getNegEnd() - point3<double>(1, -2, 3)).length(), 0, 1e-15);
    EXPECT_NEAR((slanted.getPosEnd() - point3<double>(4, 2, 3)).length(), 0, 1e-15);

    // Equal ends have no direction: it must be zero, not the NaN that dividing by the zero length
    // would give.
    const segment3<float> point(p3f(3, 4, 5), p3f(3, 4, 5));
    EXPECT_EQ(point.direction, p3f(0, 0, 0));
    EXPECT_EQ(point.extent, 0.0f);
    EXPECT_EQ(point.origin, p3f(3, 4, 5));

    segment3<int> si;
    si.origin = point3<int>(1, 1, 1);
    si.direction = point3<int>(0, 1, 0);
    si.extent = 2;
    EXPECT_EQ(si.getPosEnd(), point3<int>(1, 3, 1));
    EXPECT_EQ(si.getNegEnd(), point3<int>(1, -1, 1));
}

TEST(line, projectsPointsOnTheLine)
{
    // With a unit direction the parameter is a plain dot product: (4, 3, 2) . (0, 0, 1) = 2, which
    // gives the point (1, 2, 3 + 2).
    const line3<float> l(p3f(1, 2, 3), p3f(0, 0, 1));
    EXPECT_EQ(l.project(p3f(5, 5, 5)), 2.0f);
    EXPECT_EQ(l.minDistance(p3f(5, 5, 5)), p3f(1, 2, 5));
    EXPECT_EQ(line3<float>::closestPointOnNormalizedLine(l, p3f(5, 5, 5)), p3f(1, 2, 5));
    EXPECT_EQ(l.pointAt(-1), p3f(1, 2, 2));

    // A zero direction maps every parameter to the origin and every point to parameter 0.
    const line3<float> degenerate(p3f(1, 2, 3), p3f(0, 0, 0));
    EXPECT_EQ(degenerate.pointAt(4), p3f(1, 2, 3));
    EXPECT_EQ(degenerate.project(p3f(9, 9, 9)), 0.0f);

    const line3<int> li(point3<int>(1, 0, 0), point3<int>(0, 1, 0));
    EXPECT_EQ(li.project(point3<int>(7, 4, 2)), 4);
    EXPECT_EQ(line3<int>::closestPointOnNormalizedLine(li, point3<int>(7, 4, 2)), point3<int>(1, 4, 0));
}

TEST(line, transformsKeepTheDirectionUnnormalised)
{
    const matrix4<float> shift = matrix4<float>().setTranslate(10, 0, 0);
    const ray3<float> r(p3f(1, 2, 3), p3f(0, 1, 0));
    const ray3<float> moved = r * shift;
    EXPECT_EQ(moved.origin, p3f(11, 2, 3));
    EXPECT_EQ(moved.direction, p3f(0, 1, 0));
    // The product is a new ray; its operand keeps its values.
    EXPECT_EQ(r.origin, p3f(1, 2, 3));
    const line3<float> movedLine = line3<float>(p3f(1, 2, 3), p3f(0, 1, 0)) * shift;
    EXPECT_EQ(movedLine.origin, p3f(11, 2, 3));
    EXPECT_EQ(movedLine.direction, p3f(0, 1, 0));

    const matrix4<float> scale = matrix4<float>().setScale(2, 2, 2);
    line3<float> l(p3f(1, 0, 0), p3f(0, 0, 1));
    // The direction grows to length 2, so a parameter still names the image of the same point: t =
    // 1 was (1, 0, 1) and becomes (2, 0, 2). Unit length can't be assumed after a transform.
    l *= scale;
    EXPECT_EQ(l.origin, p3f(2, 0, 0));
    EXPECT_EQ(l.direction, p3f(0, 0, 2));

    // Row vectors: a quarter turn about z carries x to y.
    const matrix4<double> turn = matrix4<double>().setRotateRad(M_PI / 2, point3<double>(0, 0, 1));
    // M_PI / 2 is itself rounded, so its cosine is tiny but not zero and exact comparison would
    // fail.
    const line3<double> turned = line3<double>(point3<double>(1, 0, 0), point3<double>(1, 0, 0)) * turn;
    EXPECT_NEAR(turned.origin.y, 1.0, 1e-15);
    EXPECT_NEAR(turned.direction.y, 1.0, 1e-15);
    EXPECT_NEAR(turned.direction.x, 0.0, 1e-15);
}

TEST(rayLineClosestPoint, needsBothParametersPositive)
{
    // The ray along +x from the origin; the second line crosses above x = 2.
    const ray3<float> ray(p3f(0, 0, 0), p3f(1, 0, 0));
    p3f out(-7, -7, -7);
    ASSERT_TRUE(rayLineClosestPoint(ray, line3<float>(p3f(2, -1, 1), p3f(0, 1, 0)), out));
    // The result lies on the ray, not on the other line, which passes one unit above it at (2, 0,
    // 1).
    EXPECT_EQ(out, p3f(2, 0, 0));

    struct Case {
        const char* what;
        line3<float> line;
    };
    // The closest points of the last three sit at ray parameter -2, line parameter -1 and ray
    // parameter 0. The last shows that the test is strict: zero is refused too.
    const Case failures[] = {
        {"parallel", line3<float>(p3f(0, 1, 0), p3f(3, 0, 0))},
        {"behind the ray's origin", line3<float>(p3f(-2, -1, 1), p3f(0, 1, 0))},
        {"closest point before a", line3<float>(p3f(2, 1, 1), p3f(0, 1, 0))},
        {"through the ray's origin", line3<float>(p3f(0, -1, 0), p3f(0, 1, 0))},
    };
    for (const Case& c : failures) {
        p3f untouched(-7, -7, -7);
        EXPECT_FALSE(rayLineClosestPoint(ray, c.line, untouched)) << c.what;
        EXPECT_EQ(untouched, p3f(-7, -7, -7)) << c.what;
    }
}

TEST(rayLineClosestPoint, shortLinesAreNotTakenForParallel)
{
    // Both directions 0.01 long: their determinant (1e-8) is far below the
    // float epsilon, yet the lines are perpendicular.
    const ray3<float> ray(p3f(0, 0, 0), p3f(0.01f, 0, 0));
    p3f out;
    // The ray parameter is 0.02 / 0.01 = 2 and the line parameter 0.01 / 0.01 = 1, both well above
    // zero.
    ASSERT_TRUE(rayLineClosestPoint(ray, line3<float>(p3f(0.02f, -0.01f, 0.005f), p3f(0, 0.01f, 0)), out));
    EXPECT_NEAR(out.x, 0.02f, 1e-7f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST(lineSphereIntersectionPoints, putsTheLargerParameterFirst)
{
    const sphere3<float> unit(p3f(0, 0, 0), 1);
    p3f out1, out2;
    // The line meets the sphere at parameters 4 (x = -1) and 6 (x = 1), so the far point comes
    // first.
    ASSERT_TRUE(lineSphereIntersectionPoints(line3<float>(p3f(-5, 0, 0), p3f(1, 0, 0)), unit, out1, out2));
    EXPECT_EQ(out1, p3f(1, 0, 0));
    EXPECT_EQ(out2, p3f(-1, 0, 0));

    // A direction of any length gives the same points.
    ASSERT_TRUE(lineSphereIntersectionPoints(line3<float>(p3f(-5, 0, 0), p3f(-4, 0, 0)), unit, out1, out2));
    // The order follows the parameter, not the position: -5 - 4t gives x = -1 at t = -1 and x = 1
    // at t = -1.5, so x = -1 is now first.
    EXPECT_EQ(out1, p3f(-1, 0, 0));
    EXPECT_EQ(out2, p3f(1, 0, 0));

    // A tangent line counts as a hit, with both outputs on the single touching point.
    ASSERT_TRUE(lineSphereIntersectionPoints(line3<float>(p3f(-5, 1, 0), p3f(1, 0, 0)), unit, out1, out2));
    EXPECT_EQ(out1, out2);

    p3f a(9, 9, 9), b(9, 9, 9);
    EXPECT_FALSE(lineSphereIntersectionPoints(line3<float>(p3f(-5, 2, 0), p3f(1, 0, 0)), unit, a, b));
    EXPECT_EQ(a, p3f(9, 9, 9));
    EXPECT_EQ(b, p3f(9, 9, 9));
}

TEST(capsule, squaresItsRadius)
{
    const capsule3<float> c(segment3<float>(p3f(0, 0, 0), p3f(0, 0, 2)), 3.0f);
    EXPECT_EQ(c.squaredRadius(), 9.0f);
    EXPECT_EQ(c.segment.extent, 1.0f);
    // The squared radius does not depend on the segment, so an empty one will do.
    EXPECT_EQ(capsule3<int>(segment3<int>{}, 3).squaredRadius(), 9);
}

} // namespace
