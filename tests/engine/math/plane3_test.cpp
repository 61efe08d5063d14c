/*
 * Pins down plane3 for float, double and int: building a plane, normalizing it, querying points
 * against it, intersecting two planes and fitting one to a point set. A plane is a normal and an
 * offset d, and a point x lies on it when normal · x = d, so both change scale or sign together.
 * The tests are independent and share only the p3 alias; expected values are small enough to work
 * out by hand, except in the fit to random samples.
 */
#include "engine/math/plane3.h"

#include <gtest/gtest.h>

using namespace VYR::MATH;

namespace {

using p3 = point3<float>;

TEST(plane3, threePointsGiveAUnitNormalOrTheZeroPlane)
{
    // Corner order sets the facing: (1, 0, 0) x (0, 1, 0) is +z, and swapping the last two corners
    // below gives -z.
    const plane3<float> up(p3(0, 0, 0), p3(1, 0, 0), p3(0, 1, 0));
    EXPECT_EQ(up.direction(), p3(0, 0, 1));
    EXPECT_EQ(up.offset(), 0.0f);
    const plane3<float> down(p3(0, 0, 0), p3(0, 1, 0), p3(1, 0, 0));
    EXPECT_EQ(down.normal, p3(0, 0, -1));
    const plane3<float> raised(p3(0, 0, 5), p3(3, 0, 5), p3(0, 7, 5));
    EXPECT_EQ(raised.normal, p3(0, 0, 1));
    EXPECT_EQ(raised.d, 5.0f);

    // Parallel edges have a zero cross product, which has no direction; the result must be the
    // zero plane, not NaN from dividing by a zero length.
    const plane3<float> collinear(p3(0, 0, 0), p3(1, 1, 1), p3(2, 2, 2));
    EXPECT_EQ(collinear.normal, p3(0, 0, 0));
    EXPECT_EQ(collinear.d, 0.0f);
    const plane3<float> coincident(p3(4, 5, 6), p3(4, 5, 6), p3(4, 5, 6));
    EXPECT_EQ(coincident.normal, p3(0, 0, 0));
    // The int instance keeps only normals of truncated length 1.
    EXPECT_EQ(
        plane3<int>(point3<int>(0, 0, 0), point3<int>(1, 0, 0), point3<int>(0, 1, 0)).normal, point3<int>(0, 0, 1));
    // The cross product here is (0, 0, 9), of length 9, so a sound triangle still ends with a zero
    // normal.
    EXPECT_EQ(
        plane3<int>(point3<int>(0, 0, 0), point3<int>(3, 0, 0), point3<int>(0, 3, 0)).normal, point3<int>(0, 0, 0));
}

TEST(plane3, normalAndPointKeepTheNormalUntilNormalized)
{
    // d comes from the raw normal: (0, 0, 2) · (0, 0, 3) = 6. Normalizing divides both by 2,
    // leaving the same plane z = 3.
    plane3<float> p(p3(0, 0, 2), p3(0, 0, 3));
    EXPECT_EQ(p.normal, p3(0, 0, 2));
    EXPECT_EQ(p.d, 6.0f);
    p.normalize();
    EXPECT_EQ(p.normal, p3(0, 0, 1));
    EXPECT_EQ(p.d, 3.0f);
    plane3<int> pi(point3<int>(0, 0, 2), 6);
    pi.normalize();
    EXPECT_EQ(pi.normal, point3<int>(0, 0, 0));
    EXPECT_EQ(pi.d, 0);
}

TEST(plane3, sidesDistancesAndProjection)
{
    const plane3<float> p(p3(0, 0, 1), 3.0f);
    EXPECT_EQ(p.whichSide(p3(7, -2, 3)), 0);
    // One float step to either side of 3 already counts as off the plane, so whichSide has no
    // tolerance band.
    EXPECT_EQ(p.whichSide(p3(0, 0, std::nextafter(3.0f, 4.0f))), 1);
    EXPECT_EQ(p.whichSide(p3(0, 0, std::nextafter(3.0f, 2.0f))), -1);
    // NaN is neither above nor below, so a result of 0 does not prove that the point is on the
    // plane.
    EXPECT_EQ(p.whichSide(p3(0, 0, std::nanf(""))), 0);
    EXPECT_EQ(p.distanceTo(p3(1, 1, -1)), -4.0f);
    p3 out;
    plane3<float>::projectPointOnPlane(p3(1, 2, 5), p, out);
    EXPECT_EQ(out, p3(1, 2, 3));
}

TEST(plane3, planePlaneIntersectionLine)
{
    struct lineCase {
        plane3<float> a, b;
        bool result;
        int kind;
        p3 point, direction;
    };
    // Start value for the outputs; the parallel cases expect it back, which shows that point and
    // direction are left untouched.
    const p3 unset(9, 9, 9);
    // Kind 1 is a line, 2 the same plane, 0 parallel planes apart; only 0 returns false. The
    // direction follows b.normal x a.normal: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). An offset gap of
    // 1e-7 still counts as the same plane.
    const lineCase cases[] = {
        {{p3(0, 0, 1), 0.0f}, {p3(1, 0, 0), 0.0f}, true, 1, p3(0, 0, 0), p3(0, -1, 0)},
        {{p3(0, 0, 1), 2.0f}, {p3(1, 0, 0), 3.0f}, true, 1, p3(3, 0, 2), p3(0, -1, 0)},
        {{p3(0, 0, 1), 0.0f}, {p3(0, 0, 1), 1e-7f}, true, 2, unset, unset},
        {{p3(0, 0, 1), 0.0f}, {p3(0, 0, -1), 0.0f}, true, 2, unset, unset},
        {{p3(0, 0, 1), 1.0f}, {p3(0, 0, -1), -1.0f}, true, 2, unset, unset},
        {{p3(0, 0, 1), 0.0f}, {p3(0, 0, 1), 1.0f}, false, 0, unset, unset},
    };
    for (const auto& c : cases) {
        int kind = -1;
        p3 point = unset, direction = unset;
        EXPECT_EQ(planePlaneIntersectionLine(c.a, c.b, kind, point, direction), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_NEAR((point - c.point).length(), 0.0f, 1e-6f);
        EXPECT_NEAR((direction - c.direction).length(), 0.0f, 1e-6f);
    }
    // A general pair: the point lies on both planes, the direction in both.
    plane3<float> a(p3(1, 2, 3), p3(0, 1, 0)), b(p3(-2, 0.5f, 1), p3(4, 0, 0));
    // The constructor keeps raw normals, and distanceTo gives a true length only for a unit
    // normal.
    a.normalize();
    b.normalize();
    int kind;
    p3 point, direction;
    ASSERT_TRUE(planePlaneIntersectionLine(a, b, kind, point, direction));
    EXPECT_NEAR(a.distanceTo(point), 0.0f, 1e-5f);
    EXPECT_NEAR(b.distanceTo(point), 0.0f, 1e-5f);
    EXPECT_NEAR(direction.dot(a.normal), 0.0f, 1e-6f);
    EXPECT_NEAR(direction.dot(b.normal), 0.0f, 1e-6f);
    EXPECT_NEAR(direction.length(), 1.0f, 1e-6f);
}

} // namespace

namespace {

TEST(plane3, fittingPlaneFromPoints)
{
    struct fitCase {
        std::vector<point3<float>> points;
        p3 normal;
        float d;
    };
    // 1 / sqrt(6), the scale that makes (-1, -1, 2) a unit vector.
    const float s = 0.40824829f;
    const fitCase cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 0, 1}, 0},
        {{{0, 0, 0}, {1, 1, 1}, {1, 0, 0.5f}, {0, 1, 0.5f}}, {-s, -s, 2 * s}, 0},
        {{{0, 0, 5}, {3, 0, 5}, {0, 2, 5}, {7, 1, 5}, {-2, -2, 5}}, {0, 0, 1}, 5},
        // Collinear along x: the y and z spreads tie at 0 and the lower axis, y, wins.
        {{{0, 2, 5}, {1, 2, 5}, {4, 2, 5}}, {0, 1, 0}, 2},
    };
    for (const auto& c : cases) {
        plane3<float> out;
        ASSERT_TRUE(plane3<float>::fittingPlaneFromPoints(c.points, out));
        // The sign is the eigen solver's: compare up to it.
        const float sign = out.normal.dot(c.normal) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR((out.normal * sign - c.normal).length(), 0.0f, 1e-5f);
        // (n, d) and (-n, -d) are the same plane, so d takes the same sign correction as the
        // normal.
        EXPECT_NEAR(out.d * sign, c.d, 1e-5f);
    }

    // No points: false, the output untouched.
    plane3<float> kept(p3(0, 1, 0), 4.0f);
    EXPECT_FALSE(plane3<float>::fittingPlaneFromPoints({}, kept));
    EXPECT_EQ(kept.normal, p3(0, 1, 0));
    EXPECT_EQ(kept.d, 4.0f);

    // Noisy samples of a tilted plane are recovered.
    const point3<double> n = point3<double>(0.3, -0.5, 0.8).normalize();
    point3<double> u, v, w = n;
    point3<double>::generateOrthonormalBasis(u, v, w, true);
    std::vector<point3<double>> pts;
    for (int i = 0; i < 400; ++i) {
        // Samples spread by a factor of 10 within the plane but only 1e-3 along n, so n is clearly
        // the direction of least spread.
        const double a = mathBase<double>::symmetricRandom(i + 1) * 10, b = mathBase<double>::symmetricRandom() * 10;
        const double noise = mathBase<double>::symmetricRandom() * 1e-3;
        pts.push_back(u * a + v * b + n * (2.5 + noise));
    }
    plane3<double> fit;
    ASSERT_TRUE(plane3<double>::fittingPlaneFromPoints(pts, fit));
    EXPECT_NEAR(std::fabs(fit.normal.dot(n)), 1.0, 1e-7);
    EXPECT_NEAR(std::fabs(fit.d), 2.5, 1e-3);
}

} // namespace
