#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/sphere3.h"

using namespace VYR::MATH;

namespace {

using p3f = point3<float>;
using p3d = point3<double>;
using boxf = axisAlignedBox3<float>;
using spheref = sphere3<float>;
using obbf = orientedBox3<float>;

void expectNear(const p3f& a, const p3f& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

obbf worldBox(p3f center, p3f extents) { return obbf(center, extents, p3f(1, 0, 0), p3f(0, 1, 0), p3f(0, 0, 1)); }

TEST(axisAlignedBox, growsFromNullByAPoint)
{
    boxf b;
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(b.getType(), 1);
    b.add(p3f(2, 3, 4));
    EXPECT_FALSE(b.isNull());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.minimum, p3f(2, 3, 4));
    EXPECT_EQ(b.maximum, p3f(2, 3, 4));
    b.add(p3f(-1, 5, 4));
    EXPECT_EQ(b.minimum, p3f(-1, 3, 4));
    EXPECT_EQ(b.maximum, p3f(2, 5, 4));
}

TEST(axisAlignedBox, reportsItsProperties)
{
    const boxf b(0, 0, 0, 2, 4, 6);
    EXPECT_EQ(b.getCenter(), p3f(1, 2, 3));
    EXPECT_EQ(b.halfDim(), p3f(1, 2, 3));
    EXPECT_EQ(b.volume(), 48.0f);
    EXPECT_EQ(b.minDim(), 2.0f);
    EXPECT_EQ(b.maxDim(), 6.0f);
    EXPECT_EQ(b.squaredDiag(), 56.0f);
    EXPECT_EQ(b.getRadius(), std::sqrt(56.0f) / 2);
    EXPECT_TRUE(b.contains(p3f(2, 4, 6)));
    EXPECT_FALSE(b.contains(p3f(2, 4, 6.001f)));
    EXPECT_EQ(b.localToGlobal(p3f(0.5f, 0.25f, 1)), p3f(1, 1, 6));
    EXPECT_EQ(b.globalToLocal(p3f(1, 1, 6)), p3f(0.5f, 0.25f, 1));

    const boxf cube(p3f(1, 1, 1), 1.0f);
    EXPECT_EQ(cube.minimum, p3f(0, 0, 0));
    EXPECT_EQ(cube.maximum, p3f(2, 2, 2));
    EXPECT_EQ(cube.getType(), 1);

    // The int instance: the half factor truncates to 0.
    const axisAlignedBox3<int> bi(0, 0, 0, 2, 4, 6);
    EXPECT_EQ(bi.getCenter(), point3<int>(0, 0, 0));
    EXPECT_EQ(bi.getRadius(), 3); // trunc(sqrt 56) = 7, / 2
    EXPECT_EQ(bi.volume(), 48);
}

TEST(axisAlignedBox, numbersItsCornersByBits)
{
    const boxf b(0, 0, 0, 2, 4, 6);
    const p3f expected[8] = {
        p3f(0, 0, 0), p3f(2, 0, 0), p3f(0, 4, 0), p3f(2, 4, 0), p3f(0, 0, 6), p3f(2, 0, 6), p3f(0, 4, 6), p3f(2, 4, 6)};
    p3f all[8];
    b.getVertices(all);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(b.getVertice(i), expected[i]) << i;
        EXPECT_EQ(all[i], expected[i]) << i;
    }
    EXPECT_EQ(b.getVertice(6), p3f(0, 4, 6));
    EXPECT_EQ(b.getVertice(9), p3f(2, 0, 6)); // bit rules, z from the maximum
}

TEST(axisAlignedBox, nullVolumesAddNothing)
{
    // A null box, sphere or oriented box stores corners or a radius that
    // must not leak into the bounds.
    boxf b(5, 5, 5, 6, 6, 6);
    b.add(boxf());
    b.add(spheref());
    b.add(obbf());
    EXPECT_EQ(b, boxf(5, 5, 5, 6, 6, 6));

    boxf n;
    n.add(spheref());
    EXPECT_TRUE(n.isNull());
    n.set(boxf());
    EXPECT_TRUE(n.isNull());
    const boundingVolume<float>& nullSphere = spheref();
    n.add(nullSphere);
    EXPECT_TRUE(n.isNull());

    // Transforming a null box keeps it null.
    n.transform(matrix4<float>().setScale(2, 3, 4));
    EXPECT_TRUE(n.isNull());
}

TEST(axisAlignedBox, growsByEveryKind)
{
    boxf b(0, 0, 0, 1, 1, 1);
    b.add(spheref(p3f(3, 0, 0), 1));
    EXPECT_EQ(b, boxf(0, -1, -1, 4, 1, 1));
    b.add(static_cast<const boundingVolume<float>&>(worldBox(p3f(0, 0, 10), p3f(1, 1, 1))));
    EXPECT_EQ(b, boxf(-1, -1, -1, 4, 1, 11));
    boxf s;
    s.set(spheref(p3f(1, 1, 1), 2));
    EXPECT_EQ(s, boxf(-1, -1, -1, 3, 3, 3));
}

// One NaN taken in first never left the box (every comparison with it is
// false) and blanked every view fitted to it; an infinity stretched it past
// any use. A point with such a coordinate stays out, wherever it comes:
// the box and the sphere of the rest are exactly those of the finite points.
TEST(volumes, aPointThatIsNotFiniteNeverEnters)
{
    const std::vector<p3f> finite = {p3f(1, 2, 3), p3f(-4, 0, 2), p3f(0, 7, -1), p3f(2, -3, 5)};
    boxf clean;
    spheref cleanSphere;
    for (const p3f& p : finite) {
        clean.add(p);
        cleanSphere.add(p);
    }
    const float nan = std::nanf(""), inf = HUGE_VALF;
    for (const p3f bad : {p3f(nan, 0, 0), p3f(0, 0, nan), p3f(inf, 1, 1), p3f(1, -inf, 1), p3f(nan, inf, -inf)})
        for (const std::size_t at : {std::size_t(0), finite.size() / 2, finite.size()}) {
            SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z << " at " << at);
            std::vector<p3f> points = finite;
            points.insert(points.begin() + std::ptrdiff_t(at), bad);
            boxf box;
            spheref sphere;
            for (const p3f& p : points) {
                box.add(p);
                sphere.add(p);
            }
            EXPECT_EQ(box, clean);
            EXPECT_EQ(sphere, cleanSphere);
        }

    // The box of such a point alone is null, and a box's corner that is not
    // finite stays out when boxes merge.
    boxf one(0, 0, 0, 1, 1, 1);
    one.set(p3f(nan, 0, 0));
    EXPECT_TRUE(one.isNull());
    boxf merged;
    merged.add(boxf(p3f(-1, -1, -1), p3f(inf, 1, 1)));
    EXPECT_EQ(merged, boxf(-1, -1, -1, -1, -1, -1));
}

TEST(axisAlignedBox, transformBoundsTheTransformedCorners)
{
    boxf b(0, 0, 0, 2, 1, 1);
    b.transform(matrix4<float>().setRotateRad(1.57079637f, p3f(0, 0, 1)) * matrix4<float>().setTranslate(1, 0, 0));
    expectNear(b.minimum, p3f(0, 0, 0));
    expectNear(b.maximum, p3f(1, 2, 1));

    // An eighth turn: the extremes come from the corners (0, 1) and (2, 0) in
    // x and y, not from the minimum and maximum corners, so x' = (x - y) / sqrt 2
    // spans [-1, 2] / sqrt 2 and y' = (x + y) / sqrt 2 spans [0, 3] / sqrt 2.
    boxf tilted(0, 0, 0, 2, 1, 3);
    tilted.transform(matrix4<float>().setRotateRad(0.785398163f, p3f(0, 0, 1)));
    const float r = 0.707106781f;
    expectNear(tilted.minimum, p3f(-r, 0, 0));
    expectNear(tilted.maximum, p3f(2 * r, 3 * r, 3));
}

TEST(volumes, compareByTypeAndBytes)
{
    const boxf b(0, 0, 0, 1, 1, 1);
    const spheref s(p3f(0, 0, 0), 1);
    EXPECT_FALSE(b == s);
    EXPECT_TRUE(b != s);
    EXPECT_FALSE(s == b);
    EXPECT_TRUE(b == boxf(0, 0, 0, 1, 1, 1));
    EXPECT_FALSE(b == boxf(-0.0f, 0, 0, 1, 1, 1));
    // The sphere compares its radius as a number.
    EXPECT_TRUE(s == spheref(p3f(0, 0, 0), 1));
    EXPECT_TRUE(spheref(p3f(0, 0, 0), 0.0f) == spheref(p3f(0, 0, 0), -0.0f));
    EXPECT_FALSE(spheref(p3f(0, 0, 0), 1) == spheref(p3f(-0.0f, 0, 0), 1));
    // An oriented box equal in every value to an axis-aligned one is not equal.
    obbf o;
    o.set(b);
    EXPECT_FALSE(o == b);
    EXPECT_TRUE(o == obbf(o));
}

TEST(sphere, growsToCoverPointsAndSpheres)
{
    spheref s;
    EXPECT_TRUE(s.isNull());
    EXPECT_FALSE(s.contains(p3f(0, 0, 0)));
    s.add(p3f(0, 0, 0));
    EXPECT_EQ(s.radius, 0.0f);
    s.add(p3f(2, 0, 0));
    EXPECT_EQ(s.center, p3f(1, 0, 0));
    EXPECT_EQ(s.radius, 1.0f);
    s.add(p3f(1, 0, 0));
    EXPECT_EQ(s.center, p3f(1, 0, 0));
    EXPECT_EQ(s.radius, 1.0f);
    EXPECT_TRUE(s.contains(p3f(2, 0, 0)));

    // A concentric larger sphere takes its radius; a disjoint one is covered.
    s.add(spheref(p3f(1, 0, 0), 3));
    EXPECT_EQ(s.radius, 3.0f);
    spheref a(p3f(0, 0, 0), 1);
    a.add(spheref(p3f(4, 0, 0), 1));
    EXPECT_EQ(a.center, p3f(2, 0, 0));
    EXPECT_EQ(a.radius, 3.0f);

    // Null spheres add nothing, and a null receiver copies.
    a.add(spheref(p3f(100, 0, 0), -1));
    EXPECT_EQ(a.radius, 3.0f);
    spheref n;
    n.add(spheref(p3f(7, 0, 0), 2));
    EXPECT_EQ(n, spheref(p3f(7, 0, 0), 2));
}

TEST(sphere, ofABoxReachesItsCorners)
{
    spheref s;
    s.set(boxf(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(s.center, p3f(1, 1, 1));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(3.0f));
    s.set(boxf());
    EXPECT_TRUE(s.isNull());
    // A sphere grows by the box's maximum corner, then its minimum corner,
    // and the result depends on that order. The unit sphere and the box
    // from (3, 0, 0) to (3, 4, 0): (3, 4, 0) lies 5 away, so the sphere
    // becomes centre 0.4·(3, 4, 0), radius 3, which holds (3, 0, 0). The
    // minimum corner first would give radius (sqrt(20) + 2) / 2 = 3.24.
    // Directly and through the base, here and off the origin.
    for (const p3f& shift : {p3f(0, 0, 0), p3f(64, -32, 16)})
        for (const bool viaBase : {false, true}) {
            spheref grown(shift, 1);
            const boxf box(shift + p3f(3, 0, 0), shift + p3f(3, 4, 0));
            if (viaBase)
                grown.add(static_cast<const boundingVolume<float>&>(box));
            else
                grown.add(box);
            SCOPED_TRACE(viaBase ? "through the base" : "directly");
            EXPECT_FLOAT_EQ(grown.radius, 3.0f);
            expectNear(grown.center, shift + p3f(1.2f, 1.6f, 0), 1e-4f);
        }
    // An oriented box grows the sphere corner by corner, so the sphere
    // covers them all but is not the smallest one.
    const obbf o = worldBox(p3f(0, 0, 0), p3f(1, 1, 1));
    s.set(static_cast<const boundingVolume<float>&>(o));
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_LE((o.getVertice(i) - s.center).length(), s.radius * (1 + 1e-6f));
    EXPECT_GE(s.radius, std::sqrt(3.0f));
    s.set(obbf());
    EXPECT_TRUE(s.isNull());
}

TEST(sphere, transformScalesByTheLargestSingularValue)
{
    // A general rotation keeps the radius (the cyclic permutation has a zero
    // diagonal; the half turn about (1, 1, 0)/sqrt 2 has diagonal 0, 0, -1).
    const matrix4<double> cyclic(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 5, 6, 7, 1);
    sphere3<double> s(p3d(1, 0, 0), 2);
    s.transform(cyclic);
    EXPECT_NEAR(s.radius, 2.0, 1e-12);
    EXPECT_EQ(s.center, p3d(5, 7, 7));
    sphere3<double> t(p3d(0, 0, 0), 1);
    t.transform(matrix4<double>().setRotateRad(M_PI, p3d(1, 1, 0)));
    EXPECT_NEAR(t.radius, 1.0, 1e-12);
    // Non-uniform scale: the largest factor, also when it is off the diagonal.
    sphere3<double> u(p3d(0, 0, 0), 1);
    u.transform(matrix4<double>().setScale(1, -3, 2) * cyclic);
    EXPECT_NEAR(u.radius, 3.0, 1e-12);
    sphere3<double> n;
    n.transform(matrix4<double>(true));
    EXPECT_TRUE(n.isNull());
}

TEST(orientedBox, fromAnAxisAlignedBox)
{
    obbf o;
    o.set(boxf(0, 0, 0, 2, 4, 6));
    EXPECT_EQ(o.getType(), 2);
    EXPECT_EQ(o.center, p3f(1, 2, 3));
    EXPECT_EQ(o.extents, p3f(1, 2, 3));
    EXPECT_EQ(o.axes[0], p3f(1, 0, 0));
    EXPECT_EQ(o.axes[1], p3f(0, 1, 0));
    EXPECT_EQ(o.axes[2], p3f(0, 0, 1));
    const p3f expected[8] = {
        p3f(0, 0, 0), p3f(2, 0, 0), p3f(2, 4, 0), p3f(0, 4, 0), p3f(0, 0, 6), p3f(2, 0, 6), p3f(2, 4, 6), p3f(0, 4, 6)};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(o.getVertice(i), expected[i]) << i;
    EXPECT_EQ(o.getVertice(8), o.getVertice(0));

    // A flat dimension gives a zero axis and extent 0; a null box stays null.
    o.set(boxf(0, 0, 0, 2, 0, 6));
    EXPECT_EQ(o.axes[1], p3f(0, 0, 0));
    EXPECT_EQ(o.extents.y, 0.0f);
    o.set(boxf());
    EXPECT_TRUE(o.isNull());
    // A new box holds the null extents, as setNull leaves them.
    EXPECT_EQ(obbf().extents, p3f(-1, -1, -1));

    o.set(spheref(p3f(1, 1, 1), 2));
    EXPECT_EQ(o.center, p3f(1, 1, 1));
    EXPECT_EQ(o.extents, p3f(2, 2, 2));
    EXPECT_EQ(o.axes[2], p3f(0, 0, 1));
}

TEST(orientedBox, mergesEncloseBothBoxes)
{
    obbf a = worldBox(p3f(-2, 0, 0), p3f(1, 1, 1));
    a.add(worldBox(p3f(2, 0, 0), p3f(1, 1, 1)));
    expectNear(a.center, p3f(0, 0, 0));
    expectNear(a.extents, p3f(3, 1, 1));
    expectNear(a.axes[0], p3f(1, 0, 0));
    expectNear(a.axes[1], p3f(0, 1, 0));

    obbf self = worldBox(p3f(1, 2, 3), p3f(1, 2, 3));
    const obbf before = self;
    self.add(before);
    expectNear(self.center, before.center);
    expectNear(self.extents, before.extents);

    obbf nullBox;
    self.add(nullBox);
    EXPECT_TRUE(self == obbf(self));
    nullBox.add(before);
    EXPECT_TRUE(nullBox == before);

    // Random rotated boxes: the merge holds every corner of both.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int trial = 0; trial < 50; ++trial) {
        obbf boxes[2];
        for (obbf& b : boxes) {
            const matrix4<float> r = matrix4<float>().setRotateRad(u(rng), p3f(u(rng), u(rng), u(rng) + 4));
            b = worldBox(p3f(u(rng), u(rng), u(rng)), p3f(std::fabs(u(rng)), std::fabs(u(rng)), 0.5f));
            for (p3f& axis : b.axes)
                axis = axis * r;
        }
        obbf merged = boxes[0];
        merged.add(boxes[1]);
        for (const obbf& b : boxes) {
            for (unsigned i = 0; i < 8; ++i) {
                const p3f d = b.getVertice(i) - merged.center;
                for (int j = 0; j < 3; ++j)
                    EXPECT_LE(std::fabs(d.dot(merged.axes[j])), merged.extents[j] + 1e-4f);
            }
        }
    }
}

TEST(orientedBox, mergesWithOtherKinds)
{
    obbf a = worldBox(p3f(0, 0, 0), p3f(1, 1, 1));
    a.add(boxf(2, -1, -1, 4, 1, 1));
    expectNear(a.center, p3f(1.5f, 0, 0));
    expectNear(a.extents, p3f(2.5f, 1, 1));
    a.add(static_cast<const boundingVolume<float>&>(spheref(p3f(0, 0, 5), 1)));
    EXPECT_GE(a.center.z + a.extents.z, 6.0f - 1e-5f);
    boxf aabb;
    aabb.set(a);
    EXPECT_TRUE(aabb.contains(p3f(0, 0, 6 - 1e-3f)));
}

TEST(orientedBox, transformMovesTheCornersExactly)
{
    const obbf o = worldBox(p3f(1, 2, 3), p3f(1, 2, 3));
    struct Case {
        const char* what;
        matrix4<double> m;
    };
    const Case cases[] = {
        {"quarter turn about z", matrix4<double>().setRotateRad(M_PI / 2, p3d(0, 0, 1))},
        {"cyclic permutation", matrix4<double>(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
        {"uniform scale 2", matrix4<double>().setScale(2, 2, 2)},
        {"scale, turn and shift",
            matrix4<double>().setScale(1, 3, 0.5) * matrix4<double>().setRotateRad(0.4, p3d(1, 1, 1))
                * matrix4<double>().setTranslate(5, -2, 1)},
    };
    orientedBox3<double> od(p3d(1, 2, 3), p3d(1, 2, 3), p3d(1, 0, 0), p3d(0, 1, 0), p3d(0, 0, 1));
    for (const Case& c : cases) {
        orientedBox3<double> t = od;
        t.transform(c.m);
        for (unsigned i = 0; i < 8; ++i) {
            const p3d expected = od.getVertice(i) * c.m;
            EXPECT_NEAR((t.getVertice(i) - expected).length(), 0.0, 1e-12) << c.what << " corner " << i;
        }
        for (const p3d& axis : t.axes)
            EXPECT_NEAR(axis.length(), 1.0, 1e-12) << c.what;
    }
    orientedBox3<double> uniform = od;
    uniform.transform(matrix4<double>().setScale(2, 2, 2));
    EXPECT_EQ(uniform.extents, p3d(2, 4, 6));

    obbf n;
    n.transform(matrix4<float>(true));
    EXPECT_TRUE(n.isNull());
    (void)o;
}

TEST(volumes, dispatchOnTheTypeCode)
{
    // Any kind set from and grown by any kind, its own too, through the base.
    boxf box(0, 0, 0, 2, 2, 2), otherBox(-4, -4, -4, -3, -3, -3);
    spheref sphere(p3f(10, 0, 0), 1), otherSphere(p3f(-10, 0, 0), 1);
    obbf obb = worldBox(p3f(0, 10, 0), p3f(1, 1, 1)), otherObb = worldBox(p3f(0, -10, 0), p3f(1, 1, 1));
    boundingVolume<float>* all[3] = {&sphere, &box, &obb};
    boundingVolume<float>* others[3] = {&otherSphere, &otherBox, &otherObb};
    for (boundingVolume<float>* target : all) {
        for (boundingVolume<float>* source : others) {
            boxf scratchBox;
            spheref scratchSphere;
            obbf scratchObb;
            boundingVolume<float>* copies[3] = {&scratchSphere, &scratchBox, &scratchObb};
            boundingVolume<float>& copy = *copies[target->getType()];
            copy.set(*target);
            EXPECT_FALSE(copy.isNull());
            copy.add(*source);
            EXPECT_FALSE(copy.isNull());
            boxf check;
            check.set(copy);
            // The grown volume holds the source's centre.
            const p3f c = source->getCenter();
            EXPECT_TRUE(check.contains(c)) << target->getType() << " grown by " << source->getType();
        }
    }
}

} // namespace
