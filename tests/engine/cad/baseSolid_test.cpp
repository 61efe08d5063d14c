#include <gtest/gtest.h>

#include "engine/cad/baseOutline.h"
#include "engine/cad/virtualBaseComputation.h"
#include "engine/editing/editMeshNode.h"

#include <cfloat>
#include <cmath>

using namespace VYR::ORTHOENGINE;
using VYR::MATH::matrix4;

namespace {

polylineDescriptor polylineWithYs(std::initializer_list<float> ys)
{
    polylineDescriptor p;
    for (float y : ys)
        p.controlPoints.emplace_back(point3f(1, y, 2), 0u, 0u);
    return p;
}

void expectPoint(const point3f& got, const point3f& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace

TEST(baseSolid, fillsDescriptorsFromTheParametersAndHalfTheDistance)
{
    virtualBaseComputation c;
    c.baseDistance = 50;
    c.upParameters.backWidth = 90;
    c.upParameters.midSideDepth = 44;
    upBaseDescriptor up;
    up.reservedParameter = 3;
    up.frontAngle = 45;
    fillUpperDescriptor(c, up);
    EXPECT_EQ(up.backWidth, 90);
    EXPECT_EQ(up.midSideDepth, 44);
    EXPECT_EQ(up.reservedParameter, 0);
    EXPECT_EQ(up.heightOffset, 25);
    EXPECT_EQ(up.frontAngle, 45);

    downBaseDescriptor down;
    down.fixedHalfHeight = 12;
    c.downParameters.useFixedHeight = true;
    fillLowerDescriptor(c, down);
    EXPECT_EQ(down.heightOffset, -12);
}

TEST(baseSolid, heightHandlesSitAtHalfTheDistanceAndPointAwayFromEachOther)
{
    // A fresh editor places both handles on its first placement: a distance
    // other than the default 40 moves them from where they were built.
    virtualBaseComputation c;
    c.baseDistance = 50;
    placeHeightHandles(c);
    expectPoint(c.upHeightHandle->getOrigin(), {0, 0, 25});
    expectPoint(c.downHeightHandle->getOrigin(), {0, 0, -25});
    expectPoint(c.upHeightHandle->getNormalizedDirection(), {0, 0, 1});
    expectPoint(c.downHeightHandle->getNormalizedDirection(), {0, 0, -1});
    EXPECT_EQ(c.upHeightHandle->getLength(), 30);
    EXPECT_EQ(c.downHeightHandle->getLength(), 30);

    // A frame with a translation moves the handles but not their direction;
    // a skipped handle stays and the skips are cleared. A quarter turn about
    // x takes z to -y: (0, 0, 25) goes to (0, -25, 0), then by (5, 6, 7).
    c.baseFrame = matrix4<float>::getRotateDeg(90, 1, 0, 0) * matrix4<float>::getTranslate(5, 6, 7);
    c.downHandleSkip = true;
    placeHeightHandles(c);
    expectPoint(c.upHeightHandle->getOrigin(), {5, -19, 7});
    expectPoint(c.upHeightHandle->getNormalizedDirection(), {0, -1, 0});
    expectPoint(c.downHeightHandle->getOrigin(), {0, 0, -25});
    EXPECT_FALSE(c.downHandleSkip);
    EXPECT_FALSE(c.upHandleSkip);
}

TEST(baseSolid, baseDistanceIsClampedAboveTheBordersAndBelowTheMaximum)
{
    virtualBaseComputation c;
    polylineDescriptor up = polylineWithYs({3, -12, 8});
    polylineDescriptor down = polylineWithYs({-4});
    c.upBorderPolyline = &up;
    c.downBorderPolyline = &down;
    c.minBaseDistance = 20;
    c.minBaseDistanceFloor = 10;
    c.maxBaseDistance = 100;
    struct clampCase {
        float in, out;
    };
    for (const clampCase k : {clampCase{15, 29}, clampCase{150, 100}, clampCase{60, 60}}) {
        float d = k.in;
        clampBaseDistance(c, d);
        EXPECT_EQ(d, k.out) << k.in;
    }
    // The lower border counts as well: its largest |y| of 16 lifts the floor to 37.
    down = polylineWithYs({-16, 2});
    float d = 15;
    clampBaseDistance(c, d);
    EXPECT_EQ(d, 37);
    c.maxBaseDistance = 25; // contradicting limits: the maximum wins
    d = 15;
    clampBaseDistance(c, d);
    EXPECT_EQ(d, 25);
}

TEST(baseSolid, draggingAHeightHandleSetsTheDistanceAndSnapsBothHandles)
{
    virtualBaseComputation c;
    c.minBaseDistance = 0;
    c.minBaseDistanceFloor = 0;
    placeHeightHandles(c);
    // The arrow dragged to 7 above the base plane: the bases stand 14 apart.
    c.upHeightHandle->arrows.back()->origin = point3f(0, 0, 7);
    c.upHeightHandle->translationStep.V() = point3f(0, 0, -13);
    c.onUpHandleMoved();
    EXPECT_EQ(c.baseDistance.cV(), 14);
    expectPoint(c.upHeightHandle->getOrigin(), {0, 0, 7});
    expectPoint(c.downHeightHandle->getOrigin(), {0, 0, -7});

    // No translation: nothing happens.
    c.downHeightHandle->arrows.back()->origin = point3f(0, 0, -30);
    c.downHeightHandle->translationStep.V() = point3f(0, 0, 0);
    c.onDownHandleMoved();
    EXPECT_EQ(c.baseDistance.cV(), 14);
    // The lower handle clamps to the maximum and leaves the handles where they are.
    c.maxBaseDistance = 50;
    c.downHeightHandle->translationStep.V() = point3f(0, 0, -23);
    c.onDownHandleMoved();
    EXPECT_EQ(c.baseDistance.cV(), 50);
    expectPoint(c.downHeightHandle->getOrigin(), {0, 0, -30});
}

TEST(baseSolid, outlineCheckEnforcesTheShapeLimitsAndContainment)
{
    virtualBaseComputation c;
    upBaseDescriptor d;
    fillUpperDescriptor(c, d);
    buildUpperBaseSolid(c, d, nullptr);
    ASSERT_EQ(d.outline.size(), 7u);
    EXPECT_TRUE(checkUpperOutline(d, c, {}));
    EXPECT_TRUE(checkUpperOutline(d, c, {{0, 10, 5}, {40, 5, -3}, {0, 100, 0}}));
    EXPECT_FALSE(checkUpperOutline(d, c, {{0, 10, 0}, {53, 1, 0}})); // within 2 of the back corner
    EXPECT_FALSE(checkUpperOutline(d, c, {{0, 112, 0}}));            // just behind the apex

    // The lower base is rounded: the arc tangent to the front edges at
    // (+-25, 80), edges of slope 4/3, has its centre at (0, 61.25) and radius
    // 31.25, so its front lies at 92.5; a point at 100 is inside the pointed
    // outline only.
    downBaseDescriptor lower;
    fillLowerDescriptor(c, lower);
    buildLowerBaseSolid(c, lower, nullptr);
    EXPECT_TRUE(checkLowerOutline(lower, c, {{0, 85, 0}, {40, 5, 0}}));
    EXPECT_FALSE(checkLowerOutline(lower, c, {{0, 100, 0}}));
    EXPECT_TRUE(checkUpperOutline(lower, c, {{0, 100, 0}}));

    struct outlineCase {
        const char* name;
        void (*edit)(std::vector<point3f>& o);
        bool valid;
    };
    const outlineCase cases[] = {
        {"front width 9.9", [](std::vector<point3f>& o) { o[1].x = 4.95f, o[6].x = -4.95f; }, false},
        {"front width 10", [](std::vector<point3f>& o) { o[1].x = 5, o[6].x = -5; }, true},
        {"sides crossed", [](std::vector<point3f>& o) { std::swap(o[1], o[6]); }, false},
        // middle step 50: a rear step of exactly 35 is refused, 34.9 accepted
        {"rear step 0.7 of the middle", [](std::vector<point3f>& o) { o[2].y = o[5].y = 35, o[1].y = o[6].y = 85; },
            false},
        {"rear step under 0.7", [](std::vector<point3f>& o) { o[2].y = o[5].y = 34.9f, o[1].y = o[6].y = 84.9f; },
            true},
        {"back too wide", [](std::vector<point3f>& o) { o[3].x = 81, o[4].x = -81; }, false},
        {"back too narrow", [](std::vector<point3f>& o) { o[3].x = 19.9f, o[4].x = -19.9f; }, false},
        // the middle step between 10 and 120, the rear step up to 60
        {"middle step 120", [](std::vector<point3f>& o) { o[1].y = o[6].y = 150; }, true},
        {"middle step over 120", [](std::vector<point3f>& o) { o[1].y = o[6].y = 150.5f; }, false},
        {"middle step 10", [](std::vector<point3f>& o) { o[2].y = o[5].y = 0, o[1].y = o[6].y = 10; }, true},
        {"middle step under 10", [](std::vector<point3f>& o) { o[2].y = o[5].y = 0, o[1].y = o[6].y = 9.9f; }, false},
        {"rear step 60", [](std::vector<point3f>& o) { o[2].y = o[5].y = 60, o[1].y = o[6].y = 150; }, true},
        {"rear step over 60", [](std::vector<point3f>& o) { o[2].y = o[5].y = 60.5f, o[1].y = o[6].y = 150; }, false},
    };
    for (const auto& k : cases) {
        upBaseDescriptor e = d;
        k.edit(e.outline);
        EXPECT_EQ(checkUpperOutline(e, c, {}), k.valid) << k.name;
    }
    upBaseDescriptor back = d;
    back.backOffset = 21;
    EXPECT_FALSE(checkUpperOutline(back, c, {}));
    back.backOffset = -10;
    EXPECT_TRUE(checkUpperOutline(back, c, {}));
    back.backOffset = -10.5f;
    EXPECT_FALSE(checkUpperOutline(back, c, {}));
}

TEST(baseSolid, offsetOutlinesMoveAlongTheCornerBisectors)
{
    virtualBaseComputation c;
    upBaseDescriptor d;
    buildUpperBaseSolid(c, d, nullptr);
    std::vector<point3f> inner, outer;
    offsetUpperOutline(d, -2, inner);
    offsetUpperOutline(d, 2, outer);
    ASSERT_EQ(inner.size(), 7u);
    // The back edge moves by the bisector at a corner, in y by less than 2.
    EXPECT_GT(inner[3].y, 0.0f);
    EXPECT_LT(outer[3].y, 0.0f);
    EXPECT_LT(inner[3].x, 50.0f);
    EXPECT_GT(outer[3].x, 50.0f);
    EXPECT_NEAR(inner[3].x, -inner[4].x, 1e-4f);

    downBaseDescriptor lower;
    buildLowerBaseSolid(c, lower, nullptr);
    offsetLowerOutline(lower, -2, inner);
    EXPECT_EQ(inner.size(), 14u);
}

TEST(baseSolid, solidsAreBuiltUnderTheFrameAtTheirHeight)
{
    virtualBaseComputation c;
    c.baseFrame = matrix4<float>::getTranslate(1, 2, 3);
    VYR::MESH::EDITING::editMeshNode upNode, downNode;
    upNode.visible.V() = false;
    upBaseDescriptor up;
    fillUpperDescriptor(c, up);
    EXPECT_TRUE(buildUpperBaseSolid(c, up, &upNode));
    EXPECT_EQ(upNode.vn(), 14u);
    EXPECT_EQ(upNode.fn(), 8u);
    EXPECT_TRUE(upNode.visible.cV());
    EXPECT_EQ(upNode.getTransformMatrix(), c.baseFrame);
    const auto& v = upNode.getEditMesh()->vert;
    EXPECT_EQ(v[0].position.z, 20.0f);
    EXPECT_EQ(v[7].position.z, -180.0f);
    expectPoint(c.upHeightHandle->getOrigin(), {1, 2, 23});

    downBaseDescriptor down;
    fillLowerDescriptor(c, down);
    down.outline = {{1, 1, 1}};
    EXPECT_TRUE(buildLowerBaseSolid(c, down, &downNode));
    EXPECT_EQ(downNode.vn(), 28u);
    EXPECT_EQ(downNode.fn(), 15u);
    EXPECT_EQ(downNode.getEditMesh()->vert[0].position.z, -20.0f);
    // The stored lower outline is the pointed one.
    EXPECT_EQ(down.outline.size(), 7u);
    // Faces reversed: the cap on ring 0 faces down (-z).
    const auto* mesh = downNode.getEditMesh();
    EXPECT_LT(mesh->face.back().normal.z, 0.0f);
}

TEST(baseSolid, basesBuiltAtAHeightOrFromTheOwnParameters)
{
    virtualBaseComputation c;
    c.baseDistance = 30;
    VYR::MESH::EDITING::editMeshNode up, down;
    baseDescriptor d;
    EXPECT_TRUE(buildUpperBaseSolidAt(c, d, &up, 12));
    EXPECT_EQ(up.getEditMesh()->vert[0].position.z, 12.0f);
    EXPECT_TRUE(buildLowerBaseSolidAt(c, d, &down, 12));
    EXPECT_EQ(down.getEditMesh()->vert[0].position.z, -12.0f);
    EXPECT_EQ(d.heightOffset, 0.0f); // the descriptor itself is not touched
    c.downParameters.backWidth = 90;
    EXPECT_TRUE(fillAndBuildLowerBase(c, d, &down));
    EXPECT_EQ(d.backWidth, 90);
    EXPECT_EQ(down.getEditMesh()->vert[0].position.z, -15.0f);
    EXPECT_TRUE(fillAndBuildUpperBase(c, d, &up));
    EXPECT_EQ(d.backWidth, 100);
}

TEST(baseSolid, basesFittedToPointsTakeTheirBoxAndCatchTheirRays)
{
    struct fitCase {
        bool up;
        float from; // z the rays start at, beyond the solid's open end
    };
    for (const fitCase k : {fitCase{true, -300}, fitCase{false, 300}}) {
        virtualBaseComputation c;
        VYR::MESH::EDITING::editMeshNode node;
        const float towards = k.from < 0 ? 1.0f : -1.0f;
        const float cap = k.up ? 20.0f : -20.0f;
        // The box: x from -40 to 40, y from 10 to 85.
        const std::vector<point3f> points
            = {{-40, 30, k.from}, {40, 30, k.from}, {0, 10, k.from}, {0, 85, k.from}, {0, 40, k.from}};
        std::vector<point3f> directions(points.size(), point3f(0, 0, towards));
        directions[2] = point3f(0, 20, 320 * towards).normalize(); // from below the back edge to (0, 30)
        std::vector<point3f> out;
        std::vector<std::uint32_t> faces;
        const auto fit = k.up ? fitUpBaseToPoints : fitDownBaseToPoints;
        const baseDescriptor& shape = k.up ? static_cast<const baseDescriptor&>(c.upDescriptor) : c.downDescriptor;
        EXPECT_TRUE(fit(points, shape, c, directions, node, out, faces)) << k.up;
        const auto& vert = node.getEditMesh()->vert;
        // Back corners of ring 0: (+-W/2, B, +-d/2).
        const std::size_t back = k.up ? 3 : 10; // the lower ring starts with the 8 arc samples
        expectPoint(vert[back].position, {40, 10, cap});
        ASSERT_EQ(out.size(), points.size());
        ASSERT_EQ(faces.size(), points.size());
        expectPoint(out[0], {-40, 30, cap}, 1e-3f);
        expectPoint(out[1], {40, 30, cap}, 1e-3f);
        expectPoint(out[2], {0, 30, cap}, 1e-3f);
        expectPoint(out[3], {0, 85, cap}, 1e-3f);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(faces[i], node.fn() - 1) << i; // the cap

        // Rays that pass beyond the open end miss: false, and the misses keep
        // their marks.
        directions.assign(points.size(), point3f(1, 0, 0));
        out.clear();
        faces.clear();
        EXPECT_FALSE(fit(points, shape, c, directions, node, out, faces));
        ASSERT_EQ(faces.size(), points.size());
        EXPECT_EQ(faces[4], 0xffffffffu);
        EXPECT_EQ(out[4].x, FLT_MAX);
    }
    // The fitted shape itself: a quarter and three quarters of the y extent.
    virtualBaseComputation c;
    VYR::MESH::EDITING::editMeshNode node;
    std::vector<point3f> out;
    std::vector<std::uint32_t> faces;
    fitUpBaseToPoints({{-40, 10, 0}, {40, 90, 0}}, c.upDescriptor, c, {{0, 0, 1}, {0, 0, 1}}, node, out, faces);
    const auto& vert = node.getEditMesh()->vert;
    EXPECT_NEAR(vert[2].position.y, 30.0f, 1e-4f); // B + d1 = 10 + 20
    EXPECT_NEAR(vert[1].position.y, 90.0f, 1e-4f); // + d2 = 60
}
