#include <gtest/gtest.h>

#include "engine/cad/baseBorderJoin.h"
#include "engine/cad/virtualBaseComputation.h"
#include "engine/editing/editMeshNode.h"

#include <algorithm>
#include <cfloat>

using namespace VYR::ORTHOENGINE;
using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;

namespace {

// The upper base of the default outline at d = 40: cap ring 0..6 at z = 20,
// open ring 7..13 at z = -180, side faces 0..6 and the cap 7.
void buildUpper(editMeshNode& node)
{
    virtualBaseComputation c;
    upBaseDescriptor d;
    fillUpperDescriptor(c, d);
    buildUpperBaseSolid(c, d, &node);
}

std::size_t liveFaces(const editMesh& m)
{
    std::size_t n = 0;
    for (std::size_t f = 0; f < m.face.size(); ++f)
        n += m.isFaceLive(static_cast<std::uint32_t>(f));
    return n;
}

} // namespace

TEST(baseBorderJoin, borderHeightKeepsTheMarginToTheBackPlane)
{
    struct heightCase {
        float z, back, limited;
    };
    for (const heightCase k : {heightCase{100, -60, 47}, heightCase{-100, -60, -47}, heightCase{-100, 60, -47},
             heightCase{12, 60, 12}, heightCase{47, -60, 47}}) {
        EXPECT_EQ(limitBorderHeight(k.z, k.back), k.limited) << k.z << ' ' << k.back;
    }
}

TEST(baseBorderJoin, loopMergesNeighboursCloserThanBothDistances)
{
    const std::vector<point3f> pqrs = {{0, 0, 0}, {10, 0, 0}, {10.1f, 0, 0}, {0, 10, 0}};
    const std::vector<std::uint32_t> faces = {1, 2, 3, 4};
    struct mergeCase {
        const char* name;
        std::vector<std::uint32_t> flags;
        std::uint32_t tracked;
        std::vector<std::uint32_t> keptStarts;
        std::uint32_t current;
    };
    const mergeCase cases[] = {
        {"R merged into Q", {0, 0, 0, 0}, 0, {0, 1, 3}, 0},
        {"R flagged: Q goes", {0, 0, 1, 0}, 0, {0, 2, 3}, 0},
        {"tracking R follows it into Q", {0, 0, 0, 0}, 2, {0, 2, 3}, 1},
        {"tracking Q moves to flagged R", {0, 0, 1, 0}, 1, {0, 1, 3}, 1},
        {"untracked index passes through", {0, 0, 0, 0}, 9, {0, 1, 3}, 9},
    };
    for (const auto& k : cases) {
        std::uint32_t current = 77;
        const auto kept = mergeBorderLoop(pqrs, k.flags, faces, 0.5f, k.tracked, current);
        std::vector<std::uint32_t> starts;
        for (const auto& e : kept)
            starts.push_back(e.start);
        EXPECT_EQ(starts, k.keptStarts) << k.name;
        EXPECT_EQ(current, k.current) << k.name;
    }
    // Points kept carry their own position, face and flag.
    std::uint32_t current = 0;
    const auto kept = mergeBorderLoop(pqrs, {0, 0, 1, 0}, faces, 0.5f, 0, current);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].point, pqrs[2]);
    EXPECT_EQ(kept[1].face, 3u);
    EXPECT_TRUE(kept[1].flagged);

    // Farther apart than the stroke distance: nothing merges.
    EXPECT_EQ(mergeBorderLoop(pqrs, {}, faces, 0.05f, 0, current).size(), 4u);
    // A loop within 0.2 everywhere shrinks to nothing.
    const std::vector<point3f> huddle = {{0, 0, 0}, {0.05f, 0, 0}, {0.1f, 0, 0}, {0.05f, 0.05f, 0}};
    EXPECT_TRUE(mergeBorderLoop(huddle, {}, faces, 0.5f, 0, current).empty());
}

TEST(baseBorderJoin, carriedPointsKeepTheirFractionAndDistanceOnTheRebuiltFace)
{
    editMeshNode before, after;
    buildUpper(before);
    virtualBaseComputation c;
    // The back corners move out and the rear sides lengthen: face 2's ring
    // edge both moves and grows.
    c.upParameters.backWidth = 120;
    c.upParameters.rearSideDepth = 40;
    upBaseDescriptor d;
    fillUpperDescriptor(c, d);
    buildUpperBaseSolid(c, d, &after);
    // Face 2 runs from corner 2 to the back corner 3 and down the extrusion.
    const editMesh& a = *before.getEditMesh();
    const editMesh& b = *after.getEditMesh();
    const point3f c2 = a.getVertexPosition(2), c3 = a.getVertexPosition(3);
    const point3f p = c2 + (c3 - c2) * 0.25f + point3f(0, 0, -7);
    polylineDescriptor polyline;
    polyline.controlPoints.emplace_back(p, 2u, 0u);
    std::vector<point3f> out;
    carryBorderPoints(polyline, before, after, out);
    ASSERT_EQ(out.size(), 1u);
    const point3f n2 = b.getVertexPosition(2), n3 = b.getVertexPosition(3);
    const point3f want = n2 + (n3 - n2) * 0.25f + point3f(0, 0, -7);
    EXPECT_NEAR(out[0].x, want.x, 1e-3f);
    EXPECT_NEAR(out[0].y, want.y, 1e-3f);
    EXPECT_NEAR(out[0].z, want.z, 1e-3f);
}

TEST(baseBorderJoin, projectionHitsTheMeshAndReportsMisses)
{
    editMeshNode node;
    buildUpper(node);
    std::vector<point3f> out{{1, 2, 3}};
    std::vector<std::uint32_t> faces;
    EXPECT_TRUE(projectPointsOnMesh({{0, 50, 100}}, {{0, 0, -1}}, *node.getEditMesh(), out, faces));
    // A miss anywhere makes the result false, and every ray is cast: the
    // hits before and after it land on the cap at z 20 (face 7).
    const point3f hit(0, 50, 100), miss(500, 0, 100);
    for (const std::vector<point3f>& rays :
        {std::vector<point3f>{hit, miss}, std::vector<point3f>{miss, hit}, std::vector<point3f>{hit, miss, hit}}) {
        out.clear();
        faces.clear();
        const std::vector<point3f> down(rays.size(), point3f(0, 0, -1));
        EXPECT_FALSE(projectPointsOnMesh(rays, down, *node.getEditMesh(), out, faces));
        ASSERT_EQ(out.size(), rays.size());
        ASSERT_EQ(faces.size(), rays.size());
        for (std::size_t i = 0; i < rays.size(); ++i) {
            const bool hits = rays[i].x == hit.x;
            if (hits) {
                EXPECT_NEAR(out[i].x, 0.0f, 1e-4f) << rays.size() << ' ' << i;
                EXPECT_NEAR(out[i].z, 20.0f, 1e-4f) << rays.size() << ' ' << i;
            } else {
                EXPECT_EQ(out[i].x, FLT_MAX) << rays.size() << ' ' << i;
            }
            EXPECT_EQ(faces[i], hits ? 7u : 0xffffffffu) << rays.size() << ' ' << i;
        }
    }
}

TEST(baseBorderJoin, joinRunsTheOpenEndThroughTheBorderAndClosesTheBack)
{
    editMeshNode node;
    buildUpper(node);
    const point3f capNormal = node.getEditMesh()->face.back().normal;
    const std::vector<point3f> border = {{12.5f, 96.67f, 0}, {40, 55, 3}, {52.5f, 15, 100}};
    std::vector<point3f> loopPoints;
    std::vector<std::uint32_t> loopFaces, loopVertices;
    std::vector<std::int32_t> vertexOfPoint;
    joinBaseToBorder(node, border, {0, 1, 2}, 0, 0, -1, loopPoints, loopFaces, "up", loopVertices, vertexOfPoint);

    const editMesh& m = *node.getEditMesh();
    ASSERT_EQ(vertexOfPoint.size(), 3u);
    ASSERT_EQ(loopVertices.size(), 10u);
    // The loop: the open ring 7..13 in order from 7, with the vertices split
    // in for the points (14, 15, 16, appended in point order) on the ring
    // edges of faces 0, 1 and 2; each loop vertex with the side face of the
    // ring edge to the next.
    EXPECT_EQ(loopVertices, (std::vector<std::uint32_t>{7, 14, 8, 15, 9, 16, 10, 11, 12, 13}));
    EXPECT_EQ(loopFaces, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3, 4, 5, 6}));
    // Nothing stays selected.
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    for (std::uint32_t f = 0; f < m.face.size(); ++f)
        EXPECT_FALSE(m.fflag[f] & editMesh::FACE_SELECTED) << f;
    for (std::uint32_t v = 0; v < m.vert.size(); ++v)
        EXPECT_FALSE(m.vflag[v] & editMesh::VERTEX_SELECTED) << v;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_GE(vertexOfPoint[i], 0);
        const point3f v = m.getVertexPosition(static_cast<std::uint32_t>(vertexOfPoint[i]));
        EXPECT_EQ(v.x, border[i].x);
        EXPECT_EQ(v.z, std::min(border[i].z, 7.0f)); // back plane 20, margin 13
        EXPECT_NE(std::find(loopVertices.begin(), loopVertices.end(), vertexOfPoint[i]), loopVertices.end());
    }
    // The corner between faces 0 and 1 moved up its side edge to where the
    // border crosses it.
    EXPECT_NEAR(m.getVertexPosition(8).x, 25.0f, 1e-3f);
    EXPECT_GT(m.getVertexPosition(8).z, 0.0f); // between the heights of the points either side
    EXPECT_LT(m.getVertexPosition(8).z, 3.0f);
    // Ten walls and the back face at the back plane, facing as the cap did.
    EXPECT_EQ(liveFaces(m), 11u);
    const auto& back = m.face.back();
    EXPECT_EQ(back.cornerCount, 10u);
    for (std::uint32_t c = 0; c < back.cornerCount; ++c)
        EXPECT_EQ(m.getVertexPosition(m.fv[back.firstCorner + c].vertex).z, 20.0f);
    EXPECT_EQ(back.normal, capNormal);

    // No border points: nothing changes.
    editMeshNode untouched;
    buildUpper(untouched);
    joinBaseToBorder(untouched, {}, {}, 0, 0, -1, loopPoints, loopFaces, "up", loopVertices, vertexOfPoint);
    EXPECT_EQ(untouched.vn(), 14u);
    EXPECT_EQ(untouched.fn(), 8u);
}

TEST(baseBorderJoin, cornerFollowsTheBorderPointsNearestIt)
{
    // The corner faces 0 and 1 share (ring vertex 8, under (25, 80)) goes to
    // where the line between the two points nearest it, projected on the
    // plane of face 0, crosses its extrusion line; worked out by hand.
    struct cornerCase {
        const char* name;
        float baseDistance;
        std::vector<point3f> border;
        std::vector<std::uint32_t> faces;
        float z, tolerance;
    };
    const cornerCase cases[] = {
        // Two points on each face, a tenth and nine tenths along their
        // edges: B (z 0) and C (z 6) are nearest, the far points A and D
        // stand at -6. The corner goes about 2.5 up.
        {"points on the faces", 40, {{2.5f, 110, -6}, {22.5f, 250.0f / 3, 0}, {28, 75, 6}, {52, 35, -6}}, {0, 0, 1, 1},
            2.5f, 0.05f},
        // One point inside the base for each face, with only these two
        // faces holding points: the wrap-around pair (1, 0) is the same
        // corner, which moves once. On face 0's plane (normal (0.8, 0.6),
        // offset 68) the points project to (25.6, 79.2, -20), 1 along the
        // edge from the corner, and (43.6, 55.2, 20), 31 along: at the
        // corner z = -20 - 40 / 30 = -64/3. Moved again with face 1's plane
        // it would stand near -26.7.
        {"two neighbouring faces", 120, {{0, 60, -20}, {50, 60, 20}}, {0, 1}, -64.0f / 3, 0.05f},
    };
    for (const cornerCase& k : cases) {
        virtualBaseComputation c;
        c.baseDistance.V() = k.baseDistance;
        upBaseDescriptor d;
        fillUpperDescriptor(c, d);
        editMeshNode node;
        buildUpperBaseSolid(c, d, &node);
        std::vector<point3f> loopPoints;
        std::vector<std::uint32_t> loopFaces, loopVertices;
        std::vector<std::int32_t> vertexOfPoint;
        joinBaseToBorder(node, k.border, k.faces, 0, 0, -1, loopPoints, loopFaces, "up", loopVertices, vertexOfPoint);
        const point3f corner = node.getEditMesh()->getVertexPosition(8);
        EXPECT_NEAR(corner.x, 25.0f, 1e-3f) << k.name;
        EXPECT_NEAR(corner.y, 80.0f, 1e-3f) << k.name;
        EXPECT_NEAR(corner.z, k.z, k.tolerance) << k.name;
    }
}

TEST(baseBorderJoin, eachArchJoinsItsBaseWithTheMarginToItsOwnBackPlane)
{
    // One border point in the middle of each base's back wall, far beyond
    // the margin: the lower base at distance 120 (back plane -60) takes
    // z 100 down to 47; the upper one at 40 (back plane 20) takes -100 up to
    // -7. The back wall is face 3 of the pointed base and face 10 of the
    // rounded one (after its eight arc samples and corners 1 and 2).
    for (bool up : {true, false}) {
        virtualBaseComputation c;
        c.baseDistance.V() = up ? 40.0f : 120.0f;
        editMeshNode node;
        if (up) {
            upBaseDescriptor d;
            fillUpperDescriptor(c, d);
            buildUpperBaseSolid(c, d, &node);
        } else {
            downBaseDescriptor d;
            fillLowerDescriptor(c, d);
            buildLowerBaseSolid(c, d, &node);
        }
        std::vector<point3f> loopPoints;
        std::vector<std::uint32_t> loopFaces, loopVertices;
        std::vector<std::int32_t> vertexOfPoint;
        const std::vector<point3f> border = {{0, 0, up ? -100.0f : 100.0f}};
        const std::vector<std::uint32_t> faces = {up ? 3u : 10u};
        if (up)
            joinUpperBaseToBorder(node, border, faces, loopPoints, loopFaces, loopVertices, vertexOfPoint);
        else
            joinLowerBaseToBorder(node, border, faces, loopPoints, loopFaces, loopVertices, vertexOfPoint);
        const editMesh& m = *node.getEditMesh();
        ASSERT_EQ(vertexOfPoint.size(), 1u);
        ASSERT_GE(vertexOfPoint[0], 0) << up;
        const point3f v = m.getVertexPosition(static_cast<std::uint32_t>(vertexOfPoint[0]));
        EXPECT_NEAR(v.x, 0.0f, 1e-4f) << up;
        EXPECT_NEAR(v.y, 0.0f, 1e-4f) << up;
        EXPECT_EQ(v.z, up ? -7.0f : 47.0f) << up;
        const auto& back = m.face.back();
        for (std::uint32_t k = 0; k < back.cornerCount; ++k)
            EXPECT_EQ(m.getVertexPosition(m.fv[back.firstCorner + k].vertex).z, up ? 20.0f : -60.0f) << up;
    }
}

TEST(baseBorderJoin, flatteningPutsTheOpenRingAtOneHeight)
{
    editMeshNode node;
    buildUpper(node);
    std::vector<point3f> points;
    std::vector<std::uint32_t> faces;
    flattenBaseBorder(node, -5, points, faces);
    ASSERT_EQ(points.size(), 7u);
    ASSERT_EQ(faces.size(), 7u);
    for (std::uint32_t v = 7; v < 14; ++v)
        EXPECT_EQ(node.getEditMesh()->getVertexPosition(v).z, -5.0f);
    for (const auto& p : points)
        EXPECT_EQ(p.z, -5.0f);
    for (std::uint32_t f : faces)
        EXPECT_LT(f, 7u); // side faces, never the cap
}
