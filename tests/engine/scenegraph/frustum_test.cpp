/*
 * Checks how six planes are taken from a view-projection matrix and how three box tests classify
 * boxes against them. The planes come in the order left, right, top, bottom, near, far, and that
 * order also gives the bit numbers in the plane masks and the values of the last-plane index. A
 * distance of 0 counts as inside, so boxes that only touch a plane are not rejected by it.
 * Expected results come from hand-worked tables, from clip-space coordinates and from testing all
 * eight corners of random boxes.
 */
#include "engine/scenegraph/frustum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using VYR::CAM::frustum;
using VYR::CAM::frustumPlane;
using box3 = VYR::MATH::axisAlignedBox3<float>;
using p3 = VYR::MATH::point3<float>;
using m4 = VYR::MATH::matrix4<float>;

namespace {

// The unit view volume of an orthographic camera: x, y in [-1, 1], z in [0, 1].
std::array<frustumPlane, 6> unitPlanes()
{
    std::array<frustumPlane, 6> planes;
    frustum::planesFromMatrix(m4::getOrthoLH(-1, 1, -1, 1, 0, 1), planes.data());
    return planes;
}

box3 box(p3 lo, p3 hi) { return box3(lo, hi); }

// Signed distance of v from the plane, positive on the inner side. It is a true length only while
// (a, b, c) has unit length, but the sign holds for any positive scale.
float side(const frustumPlane& p, const p3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

} // namespace

TEST(frustum, planesFromMatrixGiveTheInwardUnitPlanesInRendererOrder)
{
    const auto planes = unitPlanes();
    // In row order the inner sides are x + 1, 1 - x, 1 - y, y + 1, z and 1 - z, so top comes
    // before bottom.
    const float expected[6][4]
        = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(planes[i].a, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(planes[i].b, expected[i][1], 1e-6f) << i;
        EXPECT_NEAR(planes[i].c, expected[i][2], 1e-6f) << i;
        EXPECT_NEAR(planes[i].d, expected[i][3], 1e-6f) << i;
        // The corner farthest along the normal takes the box maximum on axes where the normal is
        // positive, recorded as 1. A zero component counts as positive: the right plane (-1, 0, 0)
        // has flags 0, 1, 1.
        EXPECT_EQ(planes[i].pVertexX, expected[i][0] >= 0 ? 1 : 0);
        EXPECT_EQ(planes[i].pVertexY, expected[i][1] >= 0 ? 1 : 0);
        EXPECT_EQ(planes[i].pVertexZ, expected[i][2] >= 0 ? 1 : 0);
    }
}

TEST(frustum, aPlaneIsScaledToAUnitNormalAndOneWithoutANormalIsKept)
{
    frustumPlane p;
    // The normal has length sqrt(9 + 16) = 5. d is divided by it as well, 10 / 5 = 2, or the plane
    // would move.
    p.set(3, 0, -4, 10);
    EXPECT_FLOAT_EQ(p.a, 0.6f);
    EXPECT_EQ(p.b, 0.0f);
    EXPECT_FLOAT_EQ(p.c, -0.8f);
    EXPECT_FLOAT_EQ(p.d, 2.0f);
    EXPECT_EQ(p.pVertexZ, 0);
    // Length 0 cannot be divided by, so the values must stay as given instead of turning into NaN
    // or infinity.
    p.set(0, 0, 0, 5);
    EXPECT_EQ(p.a, 0.0f);
    EXPECT_EQ(p.c, 0.0f);
    EXPECT_EQ(p.d, 5.0f);
}

TEST(frustum, perspectivePlanesAgreeWithClipSpaceContainment)
{
    const m4 view = m4::getLookAtLH(p3(1, 2, -5), p3(0, 0, 0), p3(0, 1, 0));
    const m4 proj = m4::getPerspectiveLHDeg(60, 4.0f / 3.0f, 0.5f, 20);
    // Points are row vectors multiplied from the left, so the view matrix comes first.
    const m4 vp = view * proj;
    std::array<frustumPlane, 6> planes;
    frustum::planesFromMatrix(vp, planes.data());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-15, 15);
    int inside = 0;
    for (int n = 0; n < 2000; ++n) {
        const p3 p(u(rng), u(rng), u(rng));
        const VYR::MATH::point4<float> c = p.xyz1() * vp;
        // Near a plane, rounding can give the two computations different signs. The tolerance
        // grows with w as the clip values do, and the constant part covers w near 0.
        const float margin = 1e-3f * std::fabs(c.w) + 1e-4f;
        // Same order as the planes, each written so that >= 0 means inside. Depth runs from 0 to
        // w, hence c.z alone for the near plane.
        const float clip[6] = {c.x + c.w, c.w - c.x, c.w - c.y, c.y + c.w, c.z, c.w - c.z};
        for (int i = 0; i < 6; ++i) {
            if (std::fabs(clip[i]) < margin)
                continue;
            EXPECT_EQ(side(planes[i], p) >= 0, clip[i] >= 0) << "plane " << i;
        }
        // A box of zero size has all corners at p, so no plane can cut it and the result is either
        // inside or outside.
        inside += frustum::AABBvsFrustumPN(box(p, p), planes.data()) == frustum::FRUSTUM_INSIDE;
    }
    // Guards against a run in which hardly any sample falls inside the volume and the comparison
    // proves little.
    EXPECT_GT(inside, 20);
}

TEST(frustum, emptyMaskTestsNothing)
{
    const auto planes = unitPlanes();
    // Preset to values that show the difference: last must stay untouched, while out must be
    // overwritten with 0. The box lies wholly outside, yet with no plane tested it counts as
    // inside.
    std::uint32_t last = 4, out = 99;
    EXPECT_EQ(
        frustum::AABBvsFrustumPNM(box(p3(5, 5, 5), p3(6, 6, 6)), planes.data(), last, 0, out), frustum::FRUSTUM_INSIDE);
    EXPECT_EQ(last, 4u);
    EXPECT_EQ(out, 0u);
}

TEST(frustum, classificationTable)
{
    const auto planes = unitPlanes();
    // One box with the answer of each test. centreExtent is true when the looser test keeps the
    // box, which it may do for a box that pn rejects. Bit i of outMask is set when plane i cuts
    // the box: left and near give 1 + 16 = 17.
    struct row {
        const char* what;
        p3 lo, hi;
        frustum::FRUSTUM_RESULT pn;
        bool centreExtent;
        std::uint32_t outMask;
    };
    // In the "just outside" row the centre x = -1.5 is 0.5 beyond the left plane, less than the
    // full width 0.6, and the looser test keeps the box.
    const row rows[] = {
        {"inside", {-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f}, frustum::FRUSTUM_INSIDE, true, 0},
        // One face lying in the left plane: neither rejected nor cut.
        {"face in plane", {-1, -0.5f, 0.2f}, {0, 0.5f, 0.8f}, frustum::FRUSTUM_INSIDE, true, 0},
        // Touching the left plane from outside with one face: not rejected, cut.
        {"touching from outside", {-2, -0.5f, 0.2f}, {-1, 0.5f, 0.8f}, frustum::FRUSTUM_INTERSECT, true, 1},
        {"left and near", {-1.5f, -0.5f, -0.5f}, {0, 0.5f, 0.5f}, frustum::FRUSTUM_INTERSECT, true, 17},
        {"all around", {-3, -3, -3}, {3, 3, 3}, frustum::FRUSTUM_INTERSECT, true, 63},
        // Outside the left plane by 0.2, less than half its width 0.6.
        {"just outside", {-1.8f, -0.5f, 0.2f}, {-1.2f, 0.5f, 0.8f}, frustum::FRUSTUM_OUTSIDE, true, 0},
        // Outside by more than its full width.
        {"far outside", {-3, -0.5f, 0.2f}, {-2.5f, 0.5f, 0.8f}, frustum::FRUSTUM_OUTSIDE, false, 0},
        {"point inside", {0.25f, 0.25f, 0.5f}, {0.25f, 0.25f, 0.5f}, frustum::FRUSTUM_INSIDE, true, 0},
        {"point on plane", {1, 0, 0.5f}, {1, 0, 0.5f}, frustum::FRUSTUM_INSIDE, true, 0},
        {"point outside", {1.01f, 0, 0.5f}, {1.01f, 0, 0.5f}, frustum::FRUSTUM_OUTSIDE, false, 0},
    };
    for (const row& r : rows) {
        const box3 b = box(r.lo, r.hi);
        EXPECT_EQ(frustum::AABBvsFrustumPN(b, planes.data()), r.pn) << r.what;
        EXPECT_EQ(frustum::AABBvsFrustum(b, planes.data()), r.centreExtent) << r.what;
        std::uint32_t last = 0, out = 0;
        EXPECT_EQ(frustum::AABBvsFrustumPNM(b, planes.data(), last, 63, out), r.pn) << r.what;
        // For a rejected box the mask is not compared, so the 0 in those rows carries no meaning.
        if (r.pn != frustum::FRUSTUM_OUTSIDE) {
            EXPECT_EQ(out, r.outMask) << r.what;
        }
    }
    // The same boxes against the same volume moved 3 along x: a volume away
    // from the origin is not symmetric about it, so each coordinate must keep
    // its sign.
    std::array<frustumPlane, 6> moved;
    frustum::planesFromMatrix(m4::getOrthoLH(2, 4, -1, 1, 0, 1), moved.data());
    const p3 by(3, 0, 0);
    for (const row& r : rows) {
        // Box and volume move together, so the results must not change: the left plane becomes x -
        // 2, and the "face in plane" box now starts at x = 2.
        const box3 b = box(r.lo + by, r.hi + by);
        EXPECT_EQ(frustum::AABBvsFrustumPN(b, moved.data()), r.pn) << "moved " << r.what;
        EXPECT_EQ(frustum::AABBvsFrustum(b, moved.data()), r.centreExtent) << "moved " << r.what;
        std::uint32_t last = 0, out = 0;
        EXPECT_EQ(frustum::AABBvsFrustumPNM(b, moved.data(), last, 63, out), r.pn) << "moved " << r.what;
    }
}

TEST(frustum, planeCoherencyTestsTheLastRejectingPlaneFirst)
{
    auto planes = unitPlanes();
    // At its highest point, y = -2, the bottom plane y + 1 gives -1, so the whole box is on the
    // outer side.
    const box3 below = box(p3(-0.5f, -3, 0.2f), p3(0.5f, -2, 0.8f)); // rejected by the bottom plane only
    std::uint32_t last = 0, out = 0;
    EXPECT_EQ(frustum::AABBvsFrustumPNM(below, planes.data(), last, 63, out), frustum::FRUSTUM_OUTSIDE);
    EXPECT_EQ(last, 3u);

    // Let the left plane reject the box as well: plane 3 is still tested
    // first and stays the rejecting plane.
    planes[0].set(-1, 0, 0, -5);
    // The new plane 0 gives at best 0.5 - 5 = -4.5 for this box. A loop that simply started at
    // plane 0 would therefore store 0 instead of 3.
    EXPECT_EQ(frustum::AABBvsFrustumPNM(below, planes.data(), last, 63, out), frustum::FRUSTUM_OUTSIDE);
    EXPECT_EQ(last, 3u);

    // Without bit 3 in the mask, plane 3 is not tried first and another
    // rejecting plane replaces it.
    EXPECT_EQ(frustum::AABBvsFrustumPNM(below, planes.data(), last, 63 & ~8u, out), frustum::FRUSTUM_OUTSIDE);
    // The mask 63 & ~8 is 55, which leaves plane 0 as the first rejecting one.
    EXPECT_EQ(last, 0u);

    // A stored index beyond the six planes is ignored, never read.
    last = 40;
    // The mask has bits above the sixth plane too, and these must not lead to reads past the
    // array. Fresh planes undo the change to plane 0, so only plane 3 rejects. The temporary array
    // lives until the call has returned.
    EXPECT_EQ(frustum::AABBvsFrustumPNM(below, unitPlanes().data(), last, 0xffffffffu, out), frustum::FRUSTUM_OUTSIDE);
    EXPECT_EQ(last, 3u);
}

// The reference judges each plane on its own, as the box tests do. A box that misses the volume
// near an edge but lies wholly outside no single plane is therefore expected as intersecting.
TEST(frustum, maskedTestAgreesWithCornerBruteForce)
{
    const m4 vp = m4::getLookAtLH(p3(0, 0, -4), p3(0, 0, 0), p3(0, 1, 0)) * m4::getPerspectiveLHDeg(50, 1.5f, 0.3f, 12);
    std::array<frustumPlane, 6> planes;
    frustum::planesFromMatrix(vp, planes.data());
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> c(-8, 12), e(0, 2);
    for (int n = 0; n < 3000; ++n) {
        const p3 lo(c(rng), c(rng), c(rng));
        const box3 b = box(lo, lo + p3(e(rng), e(rng), e(rng)));
        bool outside = false, cut = false;
        for (const frustumPlane& p : planes) {
            int in = 0;
            for (int k = 0; k < 8; ++k) {
                // Bits 0, 1 and 2 of k choose maximum or minimum in x, y and z: k = 5 is maximum
                // x, minimum y, maximum z.
                const p3 v(k & 1 ? b.maximum.x : b.minimum.x, k & 2 ? b.maximum.y : b.minimum.y,
                    k & 4 ? b.maximum.z : b.minimum.z);
                in += side(p, v) >= 0;
            }
            // One plane with all eight corners outside settles the box, even if other planes cut
            // it.
            outside |= in == 0;
            cut |= in > 0 && in < 8;
        }
        const auto expected
            = outside ? frustum::FRUSTUM_OUTSIDE : (cut ? frustum::FRUSTUM_INTERSECT : frustum::FRUSTUM_INSIDE);
        // Starting from each plane in turn shows that the cached index affects only the order of
        // the tests, not the result.
        std::uint32_t last = n % 6, out = 0;
        const auto pnm = frustum::AABBvsFrustumPNM(b, planes.data(), last, 63, out);
        EXPECT_EQ(frustum::AABBvsFrustumPN(b, planes.data()), expected);
        EXPECT_EQ(pnm, expected);
        if (expected != frustum::FRUSTUM_OUTSIDE) {
            // The centre-and-extent test never rejects a box that is kept.
            EXPECT_TRUE(frustum::AABBvsFrustum(b, planes.data()));
            EXPECT_EQ(out != 0, expected == frustum::FRUSTUM_INTERSECT);
        }
    }
}
