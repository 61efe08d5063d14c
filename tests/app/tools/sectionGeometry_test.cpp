// The section tool's geometry: planes, outlines, the plane square and its
// grid, the snap of measuring points and the incisal construction.
#include "app/tools/sectionGeometry.h"
#include "engine/math/denseSolvers.h"
#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sectionGeometry;
using VYR::MESH::editMesh;
using VYR::MESH::POSTPROCESSING::triMesh;

namespace {

// The closed box [lo, hi] as twelve triangles.
void makeBox(triMesh& mesh, const point& lo, const point& hi)
{
    for (int i = 0; i < 8; ++i)
        mesh.addVertex((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.addTriFace(q[0], q[1], q[2]);
        mesh.addTriFace(q[0], q[2], q[3]);
    }
}

void outlineOf(node& n, const segmentList& segments) { fillOutline(n, nullptr, segments, OUTLINE_BLACK); }

} // namespace

TEST(sectionGeometry, planeChoiceMovesByPercentOfTheExtentAlongTheNormal)
{
    const box models(point(-30, -10, -5), point(30, 20, 15));
    struct row {
        unsigned index;
        float offset;
        point normal;
        float d;
    };
    const row rows[] = {
        {PLANE_YZ, 0, {1, 0, 0}, 0},
        {PLANE_YZ, 50, {1, 0, 0}, 30},
        {PLANE_YZ, -25, {1, 0, 0}, -15},
        {PLANE_XZ, 50, {0, 1, 0}, 15},
        {PLANE_XY, -50, {0, 0, 1}, -10},
    };
    for (const row& r : rows) {
        plane p;
        ASSERT_TRUE(planeFor(r.index, models, r.offset, p));
        EXPECT_EQ(p.normal, r.normal);
        EXPECT_FLOAT_EQ(p.d, r.d) << r.index << " " << r.offset;
    }
    plane kept(point(0, 1, 0), 7.0f);
    EXPECT_FALSE(planeFor(3, models, 10, kept));
    EXPECT_EQ(kept.normal, point(0, 1, 0));
    EXPECT_FLOAT_EQ(kept.d, 7.0f);

    // Without models the box stays empty: extent -2, a square of half size 2.
    box empty;
    plane none;
    ASSERT_TRUE(planeFor(PLANE_YZ, empty, 10, none));
    EXPECT_FLOAT_EQ(none.d, -0.2f);
    EXPECT_EQ(planeHalfSize(empty), 2.0f);
}

TEST(sectionGeometry, twoDimensionalFitCentresOnThePlaneAndKeepsTheToolViewsScale)
{
    // Centre (0, 5, 5), diagonal 70: the tool views scale by 0.5 / 70, x
    // mirrored.
    const box models(point(-30, -10, -5), point(30, 20, 15));
    const float k = 0.5f / 70.0f;
    struct row {
        plane p;
        point in, out;
    };
    const row rows[] = {
        // The plane's point nearest the centre goes to the origin, every
        // point of the plane to depth 0 along its normal.
        {plane(point(1, 0, 0), 25), {25, 5, 5}, {0, 0, 0}},
        {plane(point(1, 0, 0), 25), {25, 12, 1}, {0, 7 * k, -4 * k}},
        {plane(point(0, 0, 1), -10), {3, 5, -10}, {-3 * k, 0, 0}},
        {plane(point(0, 1, 0), 0), {0, 0, 5}, {0, 0, 0}},
        // Off the plane by 14 along its normal: 14 k from it.
        {plane(point(0, 1, 0), 0), {0, 14, 5}, {0, 14 * k, 0}},
    };
    for (const row& r : rows) {
        point out;
        VYR::MATH::transformPointProjective(planeFitTransform(models, r.p), r.in, out);
        EXPECT_NEAR(out.x, r.out.x, 1e-6f) << r.in.x << " " << r.in.y << " " << r.in.z;
        EXPECT_NEAR(out.y, r.out.y, 1e-6f) << r.in.x << " " << r.in.y << " " << r.in.z;
        EXPECT_NEAR(out.z, r.out.z, 1e-6f) << r.in.x << " " << r.in.y << " " << r.in.z;
    }
}

TEST(sectionGeometry, outlinesHoldTwoFreshVerticesAndOneEdgePerSegment)
{
    triMesh cube;
    makeBox(cube, point(-10, -10, -10), point(10, 10, 10));
    segmentList segments;
    ASSERT_TRUE(cube.getPlaneIntersect(plane(point(1, 0, 0), 2.0f), segments));
    node outline;
    fillOutline(outline, nullptr, segments, color(255, 0, 0, 255));
    const editMesh& m = *outline.getEditMesh();
    EXPECT_EQ(m.vert.size(), 2 * segments.size());
    ASSERT_EQ(m.edge.size(), segments.size());
    for (size_t i = 0; i < m.edge.size(); ++i) {
        EXPECT_EQ(m.edge[i].v0, 2 * i);
        EXPECT_EQ(m.edge[i].v1, 2 * i + 1);
        EXPECT_FLOAT_EQ(m.vert[2 * i].position.x, 2.0f);
    }
    EXPECT_EQ(outline.renderFlags.cV().getMask(), 2);
    EXPECT_EQ(outline.edgeColor.cV(), color(255, 0, 0, 255));
    EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);

    // A plane that misses the model leaves an empty outline.
    segmentList none;
    EXPECT_FALSE(cube.getPlaneIntersect(plane(point(1, 0, 0), 40.0f), none));
    fillOutline(outline, nullptr, none, OUTLINE_BLACK);
    EXPECT_EQ(outline.vn(), 0u);
    EXPECT_TRUE(outline.getEditMesh()->edge.empty());
}

TEST(sectionGeometry, planeSquareHasAGridEveryFiveUnitsDarkEveryTwentyFiveIn3D)
{
    // Half diagonal 47.2: R 48, 19 steps.
    const float h = 47.2f / std::sqrt(3.0f);
    const box models(point(-h, -h, -h), point(h, h, h));
    EXPECT_EQ(planeHalfSize(models), 48.0f);
    EXPECT_EQ(gridSteps(48.0f), 19u);
    const color planeColour(150, 255, 150, 150);

    node square3D, square2D;
    const plane p(point(1, 0, 0), 3.0f);
    buildPlaneMesh(square3D, nullptr, p, models, planeColour, true);
    buildPlaneMesh(square2D, nullptr, p, models, planeColour, false);
    const editMesh& m = *square3D.getEditMesh();
    ASSERT_EQ(m.edgeColors.size(), 4u + 38u);
    ASSERT_EQ(m.edge.size(), 4u + 38u);
    EXPECT_TRUE(m.edgeColorMode);
    EXPECT_EQ(m.face.size(), 1u);
    for (unsigned e = 0; e < 4; ++e)
        EXPECT_EQ(m.edgeColors[e], OUTLINE_BLACK);
    // Every fifth line opaque dark grey, the others opaque white; the 2D
    // square's all white.
    const color darkGrey(50, 50, 50, 255), white(255, 255, 255, 255);
    for (unsigned k = 1; k <= 19; ++k) {
        const color expected = k % 5 == 0 ? darkGrey : white;
        EXPECT_EQ(m.edgeColors[4 + 2 * (k - 1)], expected) << k;
        EXPECT_EQ(m.edgeColors[5 + 2 * (k - 1)], expected) << k;
        EXPECT_EQ(square2D.getEditMesh()->edgeColors[4 + 2 * (k - 1)], white);
    }
    // YZ: u = (0, -1, 0), v = (0, 0, -1) about (3, 0, 0); corner P0 = c - a - b.
    EXPECT_EQ(m.vert[0].position, point(3, 48, 48));
    EXPECT_EQ(m.vert[2].position, point(3, -48, -48));
    // The first grid line runs 5 from P0 along v, parallel to u.
    const editMesh::edgeRecord& first = m.edge[4];
    EXPECT_EQ(m.vert[first.v0].position, point(3, 48, 43));
    EXPECT_EQ(m.vert[first.v1].position, point(3, -48, 43));
    // And the first across it 5 from P1 against u, parallel to v: the dark
    // lines count from the edges at P0 and P1.
    const editMesh::edgeRecord& across = m.edge[5];
    EXPECT_EQ(m.vert[across.v0].position, point(3, -43, 48));
    EXPECT_EQ(m.vert[across.v1].position, point(3, -43, -48));
    EXPECT_EQ(square3D.renderFlags.cV().getMask() & 0xB, 0xB);
    EXPECT_EQ(square3D.meshMaterial.frontDiffuse.cV(), planeColour);
    EXPECT_EQ(square3D.meshMaterial.backAmbient.cV(), planeColour);
    EXPECT_EQ(m.vert[0].color, planeColour);
    EXPECT_TRUE(square3D.blendState.enabled);
    EXPECT_FALSE(square3D.cullState.enabled.cV());
}

TEST(sectionGeometry, planeAxesOfTheThreeChoices)
{
    struct row {
        point n, u, v;
    };
    const row rows[] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const row& r : rows) {
        point u, v;
        planeAxes(r.n, u, v);
        EXPECT_EQ(u, r.u);
        EXPECT_EQ(v, r.v);
    }
    // XY at d: the square lies around (0, 0, d).
    node square;
    const box models(point(-1, -1, -1), point(1, 1, 1));
    buildPlaneMesh(square, nullptr, plane(point(0, 0, 1), -4.0f), models, color(1, 2, 3, 4), false);
    EXPECT_EQ(square.getEditMesh()->vert[0].position, point(-2, -2, -4));
    EXPECT_EQ(square.getEditMesh()->vert[2].position, point(2, 2, -4));
}

TEST(sectionGeometry, measuringPointsSnapWithinHalfAMillimetre)
{
    std::list<node> outlines(2);
    outlineOf(outlines.front(), {{point(0, 0, 0), point(0, 10, 0)}});
    outlineOf(outlines.back(), {{point(0, 0, 5), point(0, 10, 5)}});
    point q;
    float distance = 0;
    ASSERT_TRUE(nearestOutlinePoint(outlines, point(0, 4, 0.5f), q, distance));
    EXPECT_EQ(q, point(0, 4, 0));
    EXPECT_FLOAT_EQ(distance, 0.5f);
    EXPECT_LE(distance, SNAP_DISTANCE);
    ASSERT_TRUE(nearestOutlinePoint(outlines, point(0, 4, 4.4f), q, distance));
    EXPECT_EQ(q, point(0, 4, 5));
    EXPECT_GT(distance, SNAP_DISTANCE);
    // Past an end the segment's end point is nearest.
    ASSERT_TRUE(nearestOutlinePoint(outlines, point(0, 12, 0), q, distance));
    EXPECT_EQ(q, point(0, 10, 0));
    std::list<node> none(1);
    EXPECT_FALSE(nearestOutlinePoint(none, point(0, 0, 0), q, distance));
}

TEST(sectionGeometry, overbiteAndOverjetOfTheIncisalPoints)
{
    node upper, lower;
    outlineOf(upper, {{point(0, -1, 8), point(0, 3, 9)}, {point(0, -1, 8), point(0, 3, 7)}});
    // The lower incisor: its front crosses y = -1 at z 6.5, its back at
    // 5.5; an edge along the ray is never a hit.
    outlineOf(lower,
        {{point(0, 1, 6), point(0, -3, 7)}, {point(0, 1, 6), point(0, -3, 5)}, {point(0, -1, 4), point(0, -1, 2)}});
    const incisalConstruction c = computeIncisalConstruction(upper, lower);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.upperIncisal, point(0, -1, 8));
    EXPECT_EQ(c.lowerIncisal, point(0, 1, 6));
    EXPECT_NEAR(c.lowerFront.z, 6.5f, 1e-5f);
    EXPECT_EQ(c.hits, 2u);
    EXPECT_EQ(c.segments[2].first, point(0, -1, 13));
    EXPECT_EQ(c.segments[2].second, point(0, 1, 13));
    EXPECT_FLOAT_EQ(c.overbite(), 2.0f);
    // The drops reach 5 below U and H.
    EXPECT_EQ(c.segments[5].first, point(0, -6, 8));
    EXPECT_NEAR(c.segments[5].second.z, 6.5f, 1e-5f);
    EXPECT_NEAR(c.overjet(), 1.5f, 1e-5f);

    // A crossbite (lower incisor in front) keeps the overbite the vertical
    // distance: both forward lines end at the front of the lower one.
    node crossUpper, crossLower;
    outlineOf(crossUpper, {{point(0, -1, 6), point(0, 3, 6)}});
    outlineOf(crossLower, {{point(0, 1, 9), point(0, -3, 9)}});
    const incisalConstruction x = computeIncisalConstruction(crossUpper, crossLower);
    EXPECT_EQ(x.segments[2].first, point(0, -1, 14));
    EXPECT_EQ(x.segments[2].second, point(0, 1, 14));
    EXPECT_FLOAT_EQ(x.overbite(), 2.0f);

    // A lower outline entirely below zero still gives its highest vertex,
    // and without a hit H is U: no overjet.
    node low2;
    outlineOf(low2, {{point(0, -7, 1), point(0, -5, 2)}});
    const incisalConstruction y = computeIncisalConstruction(upper, low2);
    EXPECT_EQ(y.lowerIncisal, point(0, -5, 2));
    EXPECT_EQ(y.lowerFront, y.upperIncisal);
    EXPECT_FLOAT_EQ(y.overjet(), 0.0f);

    node empty;
    EXPECT_FALSE(computeIncisalConstruction(upper, empty).valid);
}

TEST(sectionGeometry, lengthsReadWithSixSignificantDigits)
{
    EXPECT_EQ(formatMillimetres(12.345678f), "12.3457 mm");
    EXPECT_EQ(formatMillimetres(2.0f), "2 mm");
    EXPECT_EQ(formatMillimetres(1.5f), "1.5 mm");
}
