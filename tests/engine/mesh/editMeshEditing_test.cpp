// Selection counters, adjacency, deletion, builders, duplicate merging and
// the whole-mesh transforms and ray query of the edit mesh.
#include "engine/mesh/editMesh.h"
#include "tests/engine/mesh/meshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using VYR::MESH::editMesh;

namespace {

using P = VYR::MATH::point3<float>;

// Two triangles sharing the edge 1-2 (a unit square in z = 0), with edges.
void square(editMesh& m)
{
    meshtest::twoTriangles(m);
    m.computeEdges();
}

// A strip of n quads along x, split into triangles, with edges built.
void strip(editMesh& m, unsigned n)
{
    for (unsigned i = 0; i <= n; ++i) {
        m.addVertex(float(i), 0, 0);
        m.addVertex(float(i), 1, 0);
    }
    for (unsigned i = 0; i < n; ++i) {
        m.addTriangle(2 * i, 2 * i + 2, 2 * i + 1, false);
        m.addTriangle(2 * i + 1, 2 * i + 2, 2 * i + 3, false);
    }
    m.computeEdges();
}

} // namespace

TEST(editMeshEditing, selectAndDeselectFaceKeepCountersAndSums)
{
    editMesh m;
    square(m);
    m.vert[1].normal = {0, 0, 1};
    m.selectFace(0);
    m.selectFace(0); // counted once
    m.selectFace(1);
    EXPECT_EQ(m.selectedFaceCount, 2u);
    EXPECT_EQ(m.selectedCornerCount, 6u);
    EXPECT_EQ(m.selectedVertexCount, 4u);
    EXPECT_EQ(m.maxSelectedCorners, 3u);
    EXPECT_TRUE(m.selectionOverlayActive);
    EXPECT_FLOAT_EQ(m.selectionPositionSum.x, 2.0f);
    EXPECT_FLOAT_EQ(m.selectionNormalSum.z, 1.0f);

    // Vertices 1 and 2 stay selected through face 1; vertex 0 goes.
    m.deselectFace(0);
    EXPECT_EQ(m.selectedFaceCount, 1u);
    EXPECT_EQ(m.selectedCornerCount, 3u);
    EXPECT_EQ(m.selectedVertexCount, 3u);
    EXPECT_EQ(m.vflag[0] & editMesh::VERTEX_SELECTED, 0);
    EXPECT_NE(m.vflag[1] & editMesh::VERTEX_SELECTED, 0);
    EXPECT_FLOAT_EQ(m.selectionPositionSum.x, 2.0f);
    EXPECT_FLOAT_EQ(m.selectionPositionSum.y, 2.0f);

    m.deselectFace(1);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    EXPECT_FALSE(m.selectionOverlayActive);
    EXPECT_EQ(m.maxSelectedCorners, 3u); // never lowered
}

TEST(editMeshEditing, deselectFaceBeforeAnyEdgesKeepsSharedVertices)
{
    editMesh m;
    meshtest::twoTriangles(m);
    m.selectFace(0);
    m.selectFace(1);
    m.deselectFace(1);
    EXPECT_EQ(m.selectedVertexCount, 3u);
    EXPECT_EQ(m.vflag[3] & editMesh::VERTEX_SELECTED, 0);
}

TEST(editMeshEditing, selectEdgeAndInvertSelections)
{
    editMesh m;
    square(m);
    const std::uint32_t e = m.findEdge(1, 2);
    ASSERT_LT(e, m.edgeCount());
    EXPECT_EQ(m.findEdge(2, 1), e);
    EXPECT_EQ(m.findEdge(0, 3), m.invalidIndex);
    m.selectEdge(e);
    m.selectEdge(e);
    EXPECT_EQ(m.selectedEdgeCount, 1u);
    EXPECT_EQ(m.selectedVertexCount, 2u);
    m.deselectEdge(e);
    EXPECT_EQ(m.selectedEdgeCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);

    m.selectFace(0);
    m.deleteFace(1);
    m.invertFaceSelection(); // deleted face 1 stays out
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.fflag[1] & editMesh::FACE_SELECTED, 0);

    // Selected faces after unselected ones: the counters are those of the
    // inverted set alone.
    editMesh s;
    strip(s, 3);
    s.selectFace(2);
    s.selectFace(5);
    s.invertFaceSelection();
    EXPECT_EQ(s.selectedFaceCount, 4u);
    EXPECT_EQ(s.selectedCornerCount, 12u);
    EXPECT_EQ(s.selectedVertexCount, 7u);
    for (std::uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ((s.fflag[f] & editMesh::FACE_SELECTED) != 0, f != 2 && f != 5) << f;
}

TEST(editMeshEditing, invertVertexSelectionOfTenWithThreeSelected)
{
    editMesh m;
    for (int i = 0; i < 10; ++i)
        m.addVertex(float(i), 0, 0);
    m.fitFlagArrays();
    for (int v : {1, 4, 7})
        m.vflag[v] |= editMesh::VERTEX_SELECTED;
    m.selectedFaceCount = 2;
    EXPECT_EQ(m.invertVertexSelection(), 7u);
    EXPECT_EQ(m.selectedVertexCount, 7u);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.vflag[4] & editMesh::VERTEX_SELECTED, 0);
}

TEST(editMeshEditing, adjacencyOfEmptyMeshIsValid)
{
    editMesh m;
    m.computeVertexEdgeAdjacency();
    EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);

    square(m);
    EXPECT_TRUE(m.vertexEdgeAdjacencyDirty); // new edges
    m.computeVertexEdgeAdjacency();
    EXPECT_EQ(m.ve.size(), 2 * m.edgeCount());
    EXPECT_EQ(m.vert[1].edgeCount, 3u);
    EXPECT_EQ(m.vert[0].edgeCount, 2u);
}

TEST(editMeshEditing, deleteFaceCountsAndUnlinksFromEdges)
{
    editMesh m;
    square(m);
    m.selectFace(1);
    m.deleteFace(1);
    m.deleteFace(1);
    EXPECT_EQ(m.deletedFaceCount, 1u);
    EXPECT_EQ(m.deletedCornerCount, 3u);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    const std::uint32_t shared = m.findEdge(1, 2);
    ASSERT_LT(shared, m.edgeCount());
    ASSERT_EQ(m.edge[shared].faceCount(), 1u);
    EXPECT_EQ(editMesh::entryPolygon(m.ef[m.edge[shared].faceStart()]), 0u);
    EXPECT_EQ(m.edge[m.findEdge(1, 3)].faceCount(), 0u);
}

TEST(editMeshEditing, eraseSelectedFacesDeletesOnlySelected)
{
    editMesh m;
    strip(m, 3);
    m.deleteFace(0);
    const std::uint32_t corners = m.deletedCornerCount, faces = m.deletedFaceCount;
    EXPECT_EQ(m.eraseSelectedFaces(), 0u);
    EXPECT_EQ(m.deletedCornerCount, corners);
    EXPECT_EQ(m.deletedFaceCount, faces);
    m.selectFace(2);
    m.selectFace(3);
    EXPECT_EQ(m.eraseSelectedFaces(), 2u);
    EXPECT_EQ(m.deletedCornerCount, corners + m.face[2].cornerCount + m.face[3].cornerCount);
    EXPECT_EQ(m.deletedFaceCount, faces + 2);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    EXPECT_EQ(m.selectedCornerCount, 0u);
    EXPECT_EQ(m.selectionPositionSum, VYR::MATH::point3<float>(0, 0, 0));
    EXPECT_TRUE(m.selectionOverlayActive);
    EXPECT_FALSE(m.isFaceLive(2));
    EXPECT_TRUE(m.isFaceLive(4));
}

TEST(editMeshEditing, buildersAppendAndRefuseBadIndices)
{
    editMesh m;
    const std::vector<P> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_FALSE(m.buildFromTriangles(points, {0, 1, 3}));
    EXPECT_EQ(m.vertexCount(), 0u);
    ASSERT_TRUE(m.buildFromTriangles(points, {0, 1, 2}));
    ASSERT_TRUE(m.buildFromColoredTriangles(points, {VYR::CORE::color(1, 2, 3, 4)}, {2, 1, 0}));
    EXPECT_EQ(m.vertexCount(), 6u);
    ASSERT_EQ(m.polygonCount(), 2u);
    EXPECT_EQ(m.fv[m.face[1].firstCorner].vertex, 5u);
    EXPECT_EQ(m.vert[3].color.r, 1);
    EXPECT_TRUE(m.edge.empty());

    EXPECT_FALSE(m.buildFromPolygons(points, {{0, 1, 7}}));
    EXPECT_EQ(m.polygonCount(), 2u);
    ASSERT_TRUE(m.buildFromPolygons({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {}}));
    EXPECT_EQ(m.polygonCount(), 1u);
    EXPECT_EQ(m.edgeCount(), 4u);
    EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);
    EXPECT_FALSE(m.boundingBoxDirty);
    EXPECT_FLOAT_EQ(m.boundingBox.maximum.x, 1.0f);
    EXPECT_NE(m.vertexTree, nullptr);
}

TEST(editMeshEditing, duplicateVerticesMergeBitwise)
{
    editMesh m;
    // Two triangles as an STL holds them (3n corners), with one corner at
    // -0 that must not merge with its +0 twin.
    const std::vector<P> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {-0.0f, 1, 0}};
    ASSERT_TRUE(m.buildFromTriangles(points, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.removeDuplicateVertices(), 1u);
    EXPECT_EQ(m.vertexCount(), 5u);
    EXPECT_EQ(m.fv[m.face[0].firstCorner + 1].vertex, m.fv[m.face[1].firstCorner].vertex);
    EXPECT_EQ(m.removeDuplicateVertices(), 0u);
    EXPECT_EQ(m.vertexCount(), 5u);
}

TEST(editMeshEditing, faceCenterAndFastNormals)
{
    editMesh m;
    m.addVertex(0, 0, 0);
    m.addVertex(3, 0, 0);
    m.addVertex(0, 3, 0);
    m.addVertex(7, 7, 7);
    m.addTriangle(0, 1, 2, false);
    m.addTriangle(3, 3, 3, false);
    const P c = m.getFaceCenter(0);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);

    m.recomputeFaceNormal(0);
    EXPECT_NEAR(m.face[0].normal.z, 1.0f, 1e-5f); // two Newton steps
    m.recomputeFaceNormal(1);                     // degenerate: stays zero
    EXPECT_EQ(m.face[1].normal.z, 0.0f);
    // The fast inverse square root with its own constant: for the squared
    // length 25 it gives 0.999996424 (0x5F3759DF would give 0.999996364).
    editMesh t;
    t.addVertex(0, 0, 0);
    t.addVertex(1, 0, 0);
    t.addVertex(1, 5, 0);
    t.addTriangle(0, 1, 2, false);
    t.recomputeFaceNormal(0);
    EXPECT_EQ(t.face[0].normal.z, 0.999996424f);

    m.computeEdges();
    m.vert[0].normal = {9, 9, 9};
    m.recomputeVertexNormal(0);
    EXPECT_NEAR(m.vert[0].normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(m.fflag[0] & 0x80, 0);
}

TEST(editMeshEditing, transformsAreByteExactNoOps)
{
    editMesh m;
    square(m);
    m.updateBoundingBox();
    m.translate({0, 0, 0});
    m.transform(VYR::MATH::matrix4<float>::IDENTITY());
    m.scale(1.0f);
    m.scaleAxes(P{1, 1, 1});
    EXPECT_FALSE(m.boundingBoxDirty);
    m.translate({-0.0f, 0, 0}); // a negative zero is an offset
    EXPECT_TRUE(m.boundingBoxDirty);

    VYR::MATH::matrix4<float> t = VYR::MATH::matrix4<float>::IDENTITY();
    t.m[12] = 2; // row-vector translation
    m.transform(t);
    EXPECT_FLOAT_EQ(m.vert[3].position.x, 3.0f);
    m.updateBoundingBox();
    EXPECT_FLOAT_EQ(m.boundingBox.minimum.x, 2.0f);

    // Every entry of a general matrix counts (row vectors: p * M).
    editMesh g;
    g.addVertex(1, 2, 3);
    const float general[16] = {2, 3, 5, 0, 7, 11, 13, 0, 17, 19, 23, 0, 29, 31, 37, 1};
    std::copy(general, general + 16, t.m);
    g.transform(t);
    EXPECT_FLOAT_EQ(g.vert[0].position.x, 1 * 2 + 2 * 7 + 3 * 17 + 29);
    EXPECT_FLOAT_EQ(g.vert[0].position.y, 1 * 3 + 2 * 11 + 3 * 19 + 31);
    EXPECT_FLOAT_EQ(g.vert[0].position.z, 1 * 5 + 2 * 13 + 3 * 23 + 37);

    // A move, a uniform and a per-axis scale each reach every vertex and
    // the box that follows them (the unit square, by hand).
    editMesh s;
    square(s);
    s.updateBoundingBox();
    auto expectMoved = [&s](const P& last, const P& minimum, const P& maximum) {
        s.updateBoundingBox();
        EXPECT_EQ(s.vert[3].position, last);
        EXPECT_EQ(s.boundingBox.minimum, minimum);
        EXPECT_EQ(s.boundingBox.maximum, maximum);
    };
    s.translate({1, 2, 3});
    expectMoved({2, 3, 3}, {1, 2, 3}, {2, 3, 3});
    s.scale(2.0f);
    expectMoved({4, 6, 6}, {2, 4, 6}, {4, 6, 6});
    s.scaleAxes(P{1, 0.5f, -1});
    expectMoved({4, 3, -6}, {2, 2, -6}, {4, 3, -6});

    // Moving the selected vertices goes by the counter: a selected bit
    // without a counted selection moves nothing.
    m.fitFlagArrays();
    m.vflag[0] |= editMesh::VERTEX_SELECTED;
    m.translateSelectedVertices({0, 0, 1});
    EXPECT_EQ(m.vert[0].position.z, 0.0f);
    EXPECT_FALSE(m.boundingBoxDirty);
}

TEST(editMeshEditing, boxOfDeletedVerticesIsEmptyAndCentreCountsAll)
{
    editMesh m;
    EXPECT_EQ(m.getCenter().x, FLT_MAX);
    m.addVertex(16777216.0f, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(1, 0, 0);
    // In float the two ones would vanish into the first value.
    EXPECT_FLOAT_EQ(m.getCenter().x, 5592406.0f);
    m.fitFlagArrays();
    for (auto& f : m.vflag)
        f |= editMesh::VERTEX_DELETED;
    m.updateBoundingBox();
    EXPECT_FALSE(m.boundingBoxDirty);
    EXPECT_GT(m.boundingBox.minimum.x, m.boundingBox.maximum.x);
}

TEST(editMeshEditing, picksNeverPassBetweenSliverTriangles)
{
    // A sliver fan 0.1 mm long and 2 um wide over a floor 1 mm below, seen
    // from 300 mm: a ray aimed at a shared edge of two slivers, whose line
    // crosses the fan, hits one of them, never the floor through a gap
    // between them. (The rounding of the far origin can move a line aimed
    // near the fan's outer edges off the fan; such rays are not counted.)
    editMesh m;
    const unsigned n = 40;
    m.addVertex(0, 0, 0);
    for (unsigned i = 0; i <= n; ++i)
        m.addVertex(0.1f, 0.002f * float(i) / float(n), 0);
    for (unsigned i = 1; i <= n; ++i)
        m.addTriangle(0, i, i + 1, false);
    const std::uint32_t floor = m.vertexCount();
    for (P p : {P{-1, -1, -1}, P{1, -1, -1}, P{1, 1, -1}, P{-1, 1, -1}})
        m.addVertex(p);
    m.addTriangle(floor, floor + 1, floor + 2, false);
    m.addTriangle(floor, floor + 2, floor + 3, false);
    unsigned through = 0, rays = 0;
    for (unsigned i = 2; i < n; ++i)
        for (unsigned k = 1; k < 16; ++k) {
            const P target = m.vert[i].position * (float(k) / 16.0f);
            for (P direction : {P{0.3f, 0.2f, -1}, P{-0.17f, 0.41f, -1}, P{0.05f, -0.33f, -1}}) {
                direction.normalize();
                const VYR::MATH::ray3<float> ray(target - direction * 300.0f, direction);
                // Where the line meets the fan's plane, in double.
                const double t = -double(ray.origin.z) / double(direction.z);
                const double x = double(ray.origin.x) + t * double(direction.x);
                const double y = double(ray.origin.y) + t * double(direction.y);
                if (!(x > 1e-6 && x < 0.1 - 1e-6 && y > 1e-9 && y < x * 0.02 - 1e-9))
                    continue;
                P hit;
                std::uint32_t f = 0;
                ++rays;
                if (!m.intersectRay(ray, hit, f) || hit.z < -0.5f)
                    ++through;
            }
        }
    EXPECT_GT(rays, 1500u);
    EXPECT_EQ(through, 0u) << "of " << rays;
}

TEST(editMeshEditing, intersectRayTable)
{
    // Two coincident squares (faces 0-1 and 2-3, the second pair wound the
    // other way) at z = 0, and a far quad at z = -5.
    editMesh m;
    square(m);
    m.addTriangle(2, 1, 0, false);
    m.addTriangle(3, 1, 2, false);
    for (P p : {P{0, 0, -5}, P{1, 0, -5}, P{1, 1, -5}, P{0, 1, -5}})
        m.addVertex(p);
    m.addQuad(4, 5, 6, 7, false);
    struct row {
        P origin, direction;
        bool hit;
        std::uint32_t face;
        float z;
    };
    const row rows[] = {
        {{0.25f, 0.25f, 3}, {0, 0, -1}, true, 0, 0}, // from above: the first face wins the tie
        {{0.25f, 0.25f, -1}, {0, 0, 1}, true, 0, 0}, // from below, back side
        {{0.75f, 0.75f, 1}, {0, 0, -1}, true, 1, 0},
        {{0.25f, 0.25f, -3}, {0, 0, -1}, true, 4, -5}, // the squares lie behind the origin
        {{0.25f, 0.25f, -6}, {0, 0, -1}, false, 0, 0}, // everything behind
        {{5, 5, 1}, {0, 0, -1}, false, 0, 0},
    };
    for (const row& r : rows) {
        P hit;
        std::uint32_t f = 99;
        const bool got = m.intersectRay({r.origin, r.direction}, hit, f);
        EXPECT_EQ(got, r.hit) << r.origin.z;
        EXPECT_EQ(f, r.face) << r.origin.z;
        if (r.hit)
            EXPECT_FLOAT_EQ(hit.z, r.z);
        else
            EXPECT_EQ(hit.x, FLT_MAX);
    }
    // The listed form keeps list order for ties.
    P hit;
    std::uint32_t f = 0;
    ASSERT_TRUE(m.intersectRayWithFaces({{0.25f, 0.25f, 3}, {0, 0, -1}}, {2, 0}, hit, f));
    EXPECT_EQ(f, 2u);
}

TEST(editMeshEditing, selectedMoveRecountsSumsScaleAboutAndColourKeepOrDropCaches)
{
    editMesh m;
    square(m);
    m.selectFace(1); // vertices 1, 2 and 3
    m.vert[0].normal = {5, 5, 5};
    m.vert[1].normal = {0, 0, 1};
    m.vert[2].normal = {1, 0, 0};
    m.vert[3].normal = {0, 1, 0};
    m.updateBoundingBox();
    m.translateSelectedVertices({0.5f, 0, 2});
    EXPECT_EQ(m.vert[0].position, (P{0, 0, 0}));
    EXPECT_EQ(m.vert[1].position, (P{1.5f, 0, 2}));
    EXPECT_EQ(m.vert[3].position, (P{1.5f, 1, 2}));
    EXPECT_EQ(m.selectionPositionSum, (P{3.5f, 2, 6}));
    EXPECT_EQ(m.selectionNormalSum, (P{1, 1, 1}));
    EXPECT_TRUE(m.boundingBoxDirty);

    // About (1, 2, 3) by (2, -1, 0.5), per axis.
    editMesh s;
    square(s);
    s.updateBoundingBox();
    s.scaleAbout({1, 2, 3}, {2, -1, 0.5f});
    EXPECT_EQ(s.vert[0].position, (P{-1, 4, 1.5f}));
    EXPECT_EQ(s.vert[3].position, (P{1, 3, 1.5f}));
    EXPECT_TRUE(s.boundingBoxDirty);

    // Colours reach every vertex; the four geometry caches go stale unless
    // frozen, the overlay cache never.
    const VYR::CORE::color c(10, 20, 30, 40);
    for (bool keep : {false, true}) {
        editMesh k;
        square(k);
        k.updateBoundingBox();
        k.keepRenderCaches.V() = keep;
        k.renderCacheValid.fill(true);
        k.setVertexColor(c);
        for (const auto& v : k.vert)
            EXPECT_EQ(v.color, c);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(k.renderCacheValid[i], keep) << i;
        EXPECT_TRUE(k.renderCacheValid[editMesh::CACHE_OVERLAY]);
        EXPECT_FALSE(k.boundingBoxDirty);
    }
}
