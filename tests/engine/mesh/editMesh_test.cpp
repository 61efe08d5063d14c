/*
 * Exercises editMesh from its bare records up to its draw calls, mostly on small hand-built meshes
 * whose results can be worked out on paper. Tests fill vertices, polygons, edges and flag bytes
 * directly, call one operation, then compare the arrays, counters and dirty marks it leaves. Order
 * matters in the setups: edges come before vertex-edge adjacency, and flag arrays must reach the
 * record count before a flag is written by index. The later tests lay out render chunks and draw
 * through recording renderers, which keep what the mesh asks for, so uploads and draws can be
 * counted and traced back to polygon corners.
 */
#include "engine/mesh/editMesh.h"

#include "tests/engine/mesh/meshTestSupport.h"
#include "tests/engine/mesh/geometryRenderer.h"
#include "tests/engine/system/consoleCapture.h"

#include "engine/math/meshBoxes.h"
#include "engine/mesh/ioStl.h"
#include "engine/rendering/drawMemory.h"
#include "engine/rendering/renderingContext.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <set>

using VYR::MESH::editMesh;
using namespace meshtest;

namespace {

using P = VYR::MATH::point3<float>;

// Component-wise, so -0 equals 0.
::testing::AssertionResult same(const P& a, const P& b)
{
    // Exact float comparison, with no tolerance, so it suits coordinates that come out exactly,
    // such as halves and whole numbers. A NaN component compares unequal even to itself and
    // therefore fails; rounded results use EXPECT_NEAR instead.
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Keeps the stored edge order and the stored direction of v0 and v1, so an expected list pins
// both: (1, 2) and (2, 1) count as different.
std::vector<std::pair<std::uint32_t, std::uint32_t>> edgePairs(const editMesh& m)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& e : m.edge)
        out.emplace_back(e.v0, e.v1);
    return out;
}

} // namespace

// --- data model ------------------------------------------------------------------

TEST(editMeshModel, freshMeshIsEmptyWithEmptyBoxAndDefaults)
{
    editMesh m;
    EXPECT_EQ(m.getFaceTree(), nullptr);
    EXPECT_EQ(m.getVertexTree(), nullptr);
    EXPECT_EQ(m.vertexCount(), 0u);
    EXPECT_EQ(m.polygonCount(), 0u);
    EXPECT_TRUE(m.boundingBox.isNull());
    // This is also the entry that a vertex map holds for a removed vertex, as
    // removeUnreferencedVerticesAndMap expects.
    EXPECT_EQ(m.invalidIndex, 16000000u);
    EXPECT_EQ(m.chunkVertexLimit, 20000u);
    // The marks start set because a mesh with no derived data must count as out of date; starting
    // clear would let a first user take the missing adjacency or box for a current one.
    EXPECT_TRUE(m.vertexEdgeAdjacencyDirty && m.faceAdjacencyDirty && m.boundingBoxDirty);
    EXPECT_EQ(m.displayColors[9].g, 255); // slot 10 copies slot 3
    EXPECT_EQ(m.displayColors[1].a, 70);
}

TEST(editMeshModel, fitFlagArraysOnlyGrows)
{
    editMesh m;
    for (int i = 0; i < 5; ++i)
        m.addVertex(0, 0, 0);
    // Seven flags for five vertices: the surplus two must stay, since fitting adds entries but
    // does not cut any.
    m.vflag.assign(7, 9);
    m.fitFlagArrays();
    EXPECT_EQ(m.vflag.size(), 7u);
    // Three flags for five vertices: the three values stay in place and two zeros follow. Code
    // that writes a flag by index depends on this call having been made after the last record was
    // added.
    m.vflag = {1, 2, 3};
    m.fitFlagArrays();
    EXPECT_EQ(m.vflag, (std::vector<unsigned char>{1, 2, 3, 0, 0}));
}

TEST(editMeshModel, clearDeletesLayersOnce)
{
    editMesh m;
    twoTriangles(m);
    m.computeEdges();
    m.auxFloatLayers.push_back(std::make_unique<editMesh::memAuxData<float>>());
    m.auxByteLayers.push_back(std::make_unique<editMesh::memAuxData<unsigned char>>());
    m.auxUintLayers.push_back(std::make_unique<editMesh::memAuxData<std::uint32_t>>());
    m.clear();
    // The geometry goes whole: no edge outlives its vertices.
    EXPECT_EQ(m.vertexCount() + m.polygonCount() + m.edgeCount() + m.cornerCount(), 0u);
    EXPECT_TRUE(m.ef.empty() && m.eflag.empty());
    EXPECT_TRUE(m.auxFloatLayers.empty() && m.auxByteLayers.empty() && m.auxUintLayers.empty());
    // A second clear on the emptied mesh must be harmless, with no layer left to free again.
    m.clear();
    EXPECT_TRUE(m.auxFloatLayers.empty());
}

// A mesh cleared and built again starts from fresh face flags: the marks of
// the old polygons do not pass to the new ones of the same index.
TEST(editMeshModel, clearedFacesLeaveNoFlagsToTheirSuccessors)
{
    editMesh m;
    twoTriangles(m);
    m.fitFlagArrays();
    m.fflag[0] = editMesh::FACE_DELETED | editMesh::FACE_SELECTED;
    // The vertices stay, so the next triangle can use indices 0 to 2 again. The flag bytes must go
    // with the polygons: fitFlagArrays only appends, so a leftover byte 0 would mark the new
    // polygon 0 as deleted.
    m.clearFaces();
    m.addTriangle(0, 1, 2, false);
    m.fitFlagArrays();
    EXPECT_TRUE(m.isFaceLive(0));

    // The whole rebuild, through clear.
    m.fflag[0] = editMesh::FACE_DELETED;
    // The square is rebuilt over a mesh whose polygon 0 is marked deleted. Both triangles must
    // come out live, and the five edges are there without a call to computeEdges: 2 * 3 sides,
    // less one for the shared diagonal.
    ASSERT_TRUE(m.buildFromPolygons({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)}, {{0, 1, 2}, {2, 1, 3}}));
    EXPECT_TRUE(m.isFaceLive(0));
    EXPECT_EQ(m.countTriangles(), 2u);
    EXPECT_EQ(m.edgeCount(), 5u);
}

TEST(editMeshModel, assignGeometryCopiesFlagsWholeAndResetsChunkIndices)
{
    editMesh src;
    twoTriangles(src);
    // A chunk index left over from the source's layout would point into chunks that the target
    // does not have, so the copy must start from 0 instead of 7.
    src.fv[1].chunkIndex = 7;
    src.fflag = {0, 2, 9, 9}; // longer than the polygon array
    src.selectedFaceCount = 3;
    // keepRenderCaches on the target decides what becomes of its own cache marks, all set
    // beforehand: with true they survive the assignment, with false each one is cleared. Geometry,
    // flags and counters arrive the same way in both runs.
    for (bool keep : {false, true}) {
        editMesh dst;
        dst.renderCacheValid.fill(true);
        dst.keepRenderCaches.setValue(keep);
        EXPECT_TRUE(dst.assignGeometry(src));
        EXPECT_EQ(dst.fv[1].chunkIndex, 0);
        EXPECT_EQ(dst.fflag, src.fflag);
        EXPECT_EQ(dst.selectedFaceCount, 3u);
        for (bool valid : dst.renderCacheValid)
            EXPECT_EQ(valid, keep);
    }
}

TEST(editMeshModel, copyIsDeepAndStartsWithoutChunks)
{
    editMesh a;
    twoTriangles(a);
    a.auxByteLayers.push_back(std::make_unique<editMesh::memAuxData<unsigned char>>());
    a.auxByteLayers[0]->name = "mask";
    // The source gets a chunk and a full set of valid cache marks, so that an empty list and a
    // cleared mark in the copy show they were left out on purpose, and not just absent from the
    // source.
    a.chunkLists[0].push_back(std::make_unique<editMesh::renderChunk>());
    a.renderCacheValid.fill(true);
    editMesh b(a);
    EXPECT_EQ(b.vertexCount(), 4u);
    ASSERT_EQ(b.auxByteLayers.size(), 1u);
    // Different addresses with equal names: each mesh owns its layer, and destroying one mesh
    // leaves the other's layer alone.
    EXPECT_NE(b.auxByteLayers[0].get(), a.auxByteLayers[0].get());
    EXPECT_EQ(b.auxByteLayers[0]->name, "mask");
    EXPECT_TRUE(b.chunkLists[0].empty());
    EXPECT_FALSE(b.renderCacheValid[editMesh::CACHE_SURFACE]);
}

// --- topology ----------------------------------------------------------------------

TEST(editMeshTopology, twoTrianglesGiveEdgesInFirstAppearanceOrder)
{
    editMesh m;
    twoTriangles(m);
    m.computeEdges();
    // Polygons are walked in order, and an edge is appended when it is first met, stored with the
    // smaller vertex first. Polygon 0 gives 0-1, 1-2 and 2-0, the last stored as (0, 2); polygon 1
    // is (2, 1, 3), so its side 2-1 is already known and only (1, 3) and (2, 3) are new.
    EXPECT_EQ(
        edgePairs(m), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}}));
    const auto& shared = m.edge[1];
    ASSERT_EQ(shared.faceCount(), 2u);
    // An ef entry packs a polygon and the position of the corner at which the edge ends in that
    // polygon's own direction. In (0, 1, 2) the side 1-2 ends at position 2; in (2, 1, 3) the side
    // 2-1 ends at position 1.
    EXPECT_EQ(m.ef[shared.faceStart()], editMesh::packFaceEntry(0, 2));
    EXPECT_EQ(m.ef[shared.faceStart() + 1], editMesh::packFaceEntry(1, 1));
    for (std::uint32_t e : {0u, 2u, 3u, 4u})
        EXPECT_EQ(m.edge[e].faceCount(), 1u);
    // One entry per polygon side, 2 * 3, however many edges are shared.
    EXPECT_EQ(m.ef.size(), 6u);
}

TEST(editMeshTopology, edgeOfThreeFacesListsThemInFaceOrder)
{
    // Three triangles on the edge 0-1, the middle one against the others'
    // winding, and a fourth face apart: every run stays in face order.
    editMesh m;
    for (int i = 0; i < 8; ++i)
        m.addVertex(static_cast<float>(i), static_cast<float>(i % 3), 0);
    m.addTriangle(0, 1, 2, true);
    m.addTriangle(1, 0, 3, true);
    m.addTriangle(5, 6, 7, true);
    m.addTriangle(0, 1, 4, true);
    m.computeEdges();
    // Sides are taken polygon by polygon: (0, 1, 2) gives three edges, (1, 0, 3) adds two, (5, 6,
    // 7) adds three, and (0, 1, 4) adds two more, ten in all.
    EXPECT_EQ(edgePairs(m),
        (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
            {0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {5, 6}, {6, 7}, {5, 7}, {1, 4}, {0, 4}}));
    ASSERT_EQ(m.edge[0].faceCount(), 3u);
    EXPECT_EQ(m.ef[m.edge[0].faceStart()], editMesh::packFaceEntry(0, 1));
    EXPECT_EQ(m.ef[m.edge[0].faceStart() + 1], editMesh::packFaceEntry(1, 1));
    EXPECT_EQ(m.ef[m.edge[0].faceStart() + 2], editMesh::packFaceEntry(3, 1));
    // The runs in ef must follow one another in edge order with no gap or overlap, so each start
    // is the sum of the counts before it. Four triangles with three sides each end the last run at
    // 12.
    std::uint32_t start = 0;
    for (std::size_t e = 0; e < m.edge.size(); ++e) {
        EXPECT_EQ(m.edge[e].faceStart(), start);
        start += m.edge[e].faceCount();
    }
    EXPECT_EQ(start, 12u);
    // The closing side of a polygon ends at position 0: edge 4 is 3-1 of polygon 1, and edge 9 is
    // 4-0 of polygon 3.
    EXPECT_EQ(m.ef[m.edge[4].faceStart()], editMesh::packFaceEntry(1, 0));
    EXPECT_EQ(m.ef[m.edge[9].faceStart()], editMesh::packFaceEntry(3, 0));
    EXPECT_EQ(m.eflag, std::vector<unsigned char>(10, 0));
}

TEST(editMeshTopology, deletedOnlyPolygonEmptiesEdgesAndNoPolygonKeepsThem)
{
    editMesh m;
    twoTriangles(m);
    // Cutting the array to one polygon and marking it deleted leaves a mesh that has polygons but
    // no live one. Its edges are then rebuilt from nothing, and the edge added by hand goes too.
    m.face.resize(1);
    m.fitFlagArrays();
    m.fflag[0] = editMesh::FACE_DELETED;
    m.addEdge(0, 1);
    m.computeEdges();
    EXPECT_TRUE(m.edge.empty() && m.ef.empty());

    // With no polygon record at all there is nothing to derive edges from, so the stored ones are
    // kept, even one that joins a vertex to itself.
    editMesh n;
    n.addVertex(0, 0, 0);
    n.addEdge(0, 0);
    n.computeEdges();
    EXPECT_EQ(n.edge.size(), 1u);
}

TEST(editMeshTopology, rebuildEdgesKeepsWireEdgesAfterTheTriangle)
{
    editMesh m;
    twoTriangles(m);
    m.face.resize(1);
    // Only triangle (0, 1, 2) is left, so 1-3 borders no polygon. Passing true carries it over
    // behind the three sides of the triangle, with an empty polygon run, which is what makes it
    // count as a wire edge.
    m.addEdge(1, 3);
    m.rebuildEdges(true);
    ASSERT_EQ(m.edge.size(), 4u);
    EXPECT_EQ(m.edge[3].v0, 1u);
    EXPECT_EQ(m.edge[3].v1, 3u);
    EXPECT_EQ(m.edge[3].faceCount(), 0u);
    EXPECT_EQ(m.countWireEdges(), 1u);
}

TEST(editMeshTopology, valenceBeyondSixteenBitsStaysConsistent)
{
    // A fan of 70000 triangles around vertex 0: the hub's corner count no
    // longer fits 16 bits.
    editMesh m;
    // Above 65535, so a 16-bit count at the hub would wrap to 4464.
    const std::uint32_t n = 70000;
    m.addVertex(0, 0, 0);
    for (std::uint32_t i = 0; i <= n; ++i)
        m.addVertex(static_cast<float>(i), 1, 0);
    for (std::uint32_t i = 1; i <= n; ++i)
        m.addTriangle(0, i, i + 1, true);
    m.computeEdges();
    // The fan has n + 1 spokes and n rim edges. Counted the other way, 3n sides less the n - 1
    // inner spokes that two triangles share: 210000 - 69999 = 140001. The ef array still holds
    // each side, 210000 entries.
    EXPECT_EQ(m.edge.size(), 3 * std::size_t(n) - (n - 1));
    EXPECT_EQ(m.ef.size(), 3 * std::size_t(n));
}

struct triangulateCase {
    const char* name;
    std::vector<P> positions;
    std::vector<std::uint32_t> expected; // as corner positions
};

TEST(editMeshTopology, triangulateFaceTable)
{
    // A quad is cut along the shorter diagonal. In the second row 0-2 has squared length 0.5
    // against 18 for 1-3, so it wins; in the square both are 2 and the tie goes to 1-3. More
    // corners fan out from corner 0, and fewer than three give no triangle.
    const triangulateCase cases[] = {
        {"square splits along 1-3", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, 2, 3, 1, 3, 0}},
        {"short 0-2 diagonal", {{0, 0, 0}, {2, -1, 0}, {0.5f, 0.5f, 0}, {-1, 2, 0}}, {0, 1, 2, 0, 2, 3}},
        {"pentagon fans", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, {}},
    };
    for (const auto& c : cases) {
        editMesh m;
        std::vector<std::uint32_t> ids;
        // Vertex ids offset by 10 so corner positions and ids differ.
        for (int k = 0; k < 10; ++k)
            m.addVertex(99, 99, 99);
        for (const auto& p : c.positions) {
            ids.push_back(m.vertexCount());
            m.addVertex(p);
        }
        m.addPolygon(ids, false);
        std::vector<std::uint32_t> out;
        m.triangulateFace(out, 0);
        std::vector<std::uint32_t> expect;
        // The table speaks of corner positions, while the output holds vertex ids, so position 3
        // is expected as vertex 13.
        for (std::uint32_t k : c.expected)
            expect.push_back(k + 10);
        EXPECT_EQ(out, expect) << c.name;
    }
}

TEST(editMeshTopology, countTrianglesSkipsDeleted)
{
    editMesh m;
    for (int i = 0; i < 5; ++i)
        m.addVertex(0, 0, 0);
    m.addTriangle(0, 1, 2, false);
    m.addQuad(0, 1, 2, 3, false);
    m.addPolygon(std::vector<std::uint32_t>{0, 1, 2, 3, 4}, false);
    m.fitFlagArrays();
    // The deleted pentagon would add three triangles. The live ones give one for the triangle and
    // two for the quad.
    m.fflag[2] = editMesh::FACE_DELETED;
    EXPECT_EQ(m.countTriangles(), 3u);
}

TEST(editMeshTopology, splitFaceTieKeepsSecondList)
{
    editMesh m;
    for (int i = 0; i < 6; ++i)
        m.addVertex(0, 0, 0);
    m.addPolygon(std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}, false);
    // Cutting the hexagon between positions 1 and 4 gives two lists of four corners, both holding
    // the two cut vertices. On this tie polygon 0 takes the list that runs from 4 round through 0
    // to 1, and the new polygon takes 1 to 4.
    m.splitFace(0, 1, 4);
    EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{4, 5, 0, 1}));
    EXPECT_EQ(cornersOf(m, 1), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    // The old run had six corners and the polygon now has four, which leaves two slots counted as
    // dead.
    EXPECT_EQ(m.deletedCornerCount, 2u);
}

TEST(editMeshTopology, splitEdgeInsertsMidpointInBothTriangles)
{
    editMesh m;
    twoTriangles(m);
    m.computeEdges();
    // The edges must exist first, since the polygons to change are found through the edge's ef
    // run. Vertex 4 goes between 1 and 2 in polygon 0 and between 2 and 1 in polygon 1, so each
    // keeps its winding.
    const std::uint32_t ne = m.splitEdge(1); // edge (1, 2)
    EXPECT_EQ(ne, 5u);
    EXPECT_TRUE(same(m.vert[4].position, P(0.5f, 0.5f, 0)));
    EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{0, 1, 4, 2}));
    EXPECT_EQ(cornersOf(m, 1), (std::vector<std::uint32_t>{2, 4, 1, 3}));
    // The old edge is shortened to (1, 4), and the appended edge 5 runs from the midpoint to the
    // old end, (4, 2), without being turned to smaller vertex first.
    EXPECT_EQ(m.edge[1].v1, 4u);
    EXPECT_EQ(m.edge[5].v0, 4u);
    EXPECT_EQ(m.edge[5].v1, 2u);
}

// The new half of a split edge borders the same polygons as the old one:
// it gets a copy of the old edge's ef run, so that splitting the new half
// again reaches both triangles.
TEST(editMeshTopology, splitEdgeGivesTheNewHalfTheSamePolygons)
{
    editMesh m;
    twoTriangles(m);  // (0, 1, 2) and (2, 1, 3)
    m.computeEdges(); // edge 1 = (1, 2), its run [polygon 0 at 2, polygon 1 at 1] at ef 1 and 2; ef holds 6
    ASSERT_EQ(m.splitEdge(1), 5u);
    ASSERT_EQ(m.edge.size(), 6u);
    EXPECT_EQ(m.edge[5].faceCount(), 2u);
    EXPECT_EQ(m.edge[5].faceStart(), 6u);
    ASSERT_EQ(m.ef.size(), 8u);
    // The copied entries keep their old corner positions, 2 and 1, although both polygons now have
    // four corners.
    EXPECT_EQ(m.ef[6], editMesh::packFaceEntry(0, 2));
    EXPECT_EQ(m.ef[7], editMesh::packFaceEntry(1, 1));
    EXPECT_EQ(m.edge[1].faceCount(), 2u); // the old half keeps its run
    EXPECT_EQ(m.edge[1].faceStart(), 1u);

    // Edge 5 is (4, 2): vertex 5 at the middle of (0.5, 0.5) and (0, 1).
    ASSERT_EQ(m.splitEdge(5), 6u);
    EXPECT_TRUE(same(m.vert[5].position, P(0.25f, 0.75f, 0)));
    // The second split lands between 4 and 2 in both polygons, which shows that each was reached
    // through the run given to the new edge.
    EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{0, 1, 4, 5, 2}));
    EXPECT_EQ(cornersOf(m, 1), (std::vector<std::uint32_t>{2, 5, 4, 1, 3}));
}

TEST(editMeshTopology, compactFacesRenumbersEfEntries)
{
    editMesh m;
    for (int i = 0; i < 5; ++i)
        m.addVertex(0, 0, 0);
    m.addTriangle(0, 1, 2, false);
    m.addTriangle(1, 2, 3, false);
    m.addTriangle(2, 3, 4, false);
    m.computeEdges();
    // The flag byte is written straight after computeEdges with no call to fitFlagArrays between
    // them, so the setup relies on computeEdges having sized the array.
    m.fflag[1] = editMesh::FACE_DELETED | editMesh::FACE_SELECTED;
    m.deletedFaceCount = 1;
    m.deletedCornerCount = 3;
    m.fflag[2] = editMesh::FACE_SELECTED;
    EXPECT_TRUE(m.compactFaces());
    ASSERT_EQ(m.polygonCount(), 2u);
    EXPECT_EQ(m.deletedFaceCount, 0u); // what the flags say
    EXPECT_EQ(m.deletedCornerCount, 0u);
    // Polygon 2 moves to index 1 and brings its own flag along; the selected bit of the deleted
    // polygon vanishes with it.
    EXPECT_EQ(m.fflag, (std::vector<unsigned char>{0, editMesh::FACE_SELECTED}));
    // Entries of live polygons are renumbered; those that named the deleted
    // one get the all-ones polygon index.
    int renamed = 0;
    // Of the nine entries, three name polygon 0, three named polygon 2 and now say 1, and three
    // named the deleted polygon and hold the mask. Anything that walks ef after compaction must
    // skip the masked ones.
    for (std::uint32_t entry : m.ef) {
        const std::uint32_t p = editMesh::entryPolygon(entry);
        EXPECT_TRUE(p < 2u || p == editMesh::INDEX_MASK);
        renamed += p == 1u ? 1 : 0;
    }
    EXPECT_EQ(renamed, 3);
}

TEST(editMeshTopology, removeUnreferencedVerticesAndMap)
{
    editMesh m;
    twoTriangles(m);
    // Dropping the second triangle and its three corners leaves vertex 3 without a user.
    m.face.resize(1);
    m.fv.resize(3);
    EXPECT_EQ(m.removeUnreferencedVertices(false), 1u);
    EXPECT_EQ(m.vertexCount(), 3u);
    // The second call finds nothing to remove and still sets both adjacency marks, so a caller
    // cannot read them as a sign that something was removed.
    m.vertexEdgeAdjacencyDirty = m.faceAdjacencyDirty = false;
    EXPECT_EQ(m.removeUnreferencedVertices(false), 0u);
    EXPECT_TRUE(m.vertexEdgeAdjacencyDirty && m.faceAdjacencyDirty);

    editMesh w;
    for (int i = 0; i < 4; ++i)
        w.addVertex(static_cast<float>(i), 0, 0);
    w.addTriangle(0, 2, 3, false);
    // The stale entry checks that the map is rebuilt for this mesh rather than appended to. It has
    // one entry per old vertex: 0 stays 0, vertex 1 is gone, and 2 and 3 move down to 1 and 2.
    std::vector<std::uint32_t> map{42};
    EXPECT_EQ(w.removeUnreferencedVerticesWithMap(map), 1u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, w.invalidIndex, 1, 2}));
    EXPECT_EQ(cornersOf(w, 0), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(editMeshTopology, removeUnreferencedVerticesRenumbersEdgesAndCorners)
{
    // Vertex 1 is unused; the wire edge (4, 5) is kept or dropped by the switch.
    for (bool keepWire : {false, true}) {
        editMesh m;
        for (int i = 0; i < 6; ++i)
            m.addVertex(static_cast<float>(i), static_cast<float>(i * i), 0);
        m.addTriangle(0, 2, 3, false);
        m.computeEdges();
        // The list is read as pairs of vertices, so this appends the single edge 4-5, which no
        // polygon uses.
        m.appendEdges({4, 5});
        // With wires kept only vertex 1 goes. Without them the ends 4 and 5 lose their only user,
        // and three vertices go.
        EXPECT_EQ(m.removeUnreferencedVertices(keepWire), keepWire ? 1u : 3u);
        ASSERT_EQ(m.vertexCount(), keepWire ? 5u : 3u);
        EXPECT_TRUE(same(m.vert[1].position, P(2, 4, 0)));
        EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{0, 1, 2}));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> live;
        // A dropped wire edge stays in the array with its deleted bit set, so the edges are
        // compared after filtering on that bit.
        for (std::uint32_t e = 0; e < m.edgeCount(); ++e)
            if (!(m.eflag[e] & editMesh::EDGE_DELETED))
                live.emplace_back(m.edge[e].v0, m.edge[e].v1);
        // Old vertices 2 and 3 become 1 and 2, which turns the triangle's sides (0, 2), (2, 3),
        // (0, 3) into these. A kept wire edge goes from (4, 5) to (3, 4).
        std::vector<std::pair<std::uint32_t, std::uint32_t>> want{{0, 1}, {1, 2}, {0, 2}};
        if (keepWire)
            want.emplace_back(3, 4);
        EXPECT_EQ(live, want);
    }
}

// Only live records are renumbered: deleted edges and the corners of
// deleted polygons keep their old vertex indices. The form with a map also
// renumbers a deleted edge whose two ends stay.
TEST(editMeshTopology, removeUnreferencedVerticesLeavesDeletedRecordsAsTheyWere)
{
    for (bool withMap : {false, true}) {
        SCOPED_TRACE(withMap ? "with a map" : "without a map");
        editMesh m;
        for (int i = 0; i < 7; ++i)
            m.addVertex(static_cast<float>(i), static_cast<float>(i * i), 0);
        m.addTriangle(2, 3, 4, false);
        m.addTriangle(3, 6, 4, false);
        m.addTriangle(2, 4, 5, false);
        m.computeEdges();
        m.appendEdges({2, 6}); // a wire edge: deleted by the removal, both ends stay
        m.deleteFace(2);       // its edges 4-5 and 5-2 lose their only polygon
        // Taken after the deletion and before the removal, so it holds the old vertex numbers in
        // the same edge order that the checks below walk.
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> before = edgePairs(m);
        // Vertices 0, 1 and 5 are unused; 2, 3, 4 and 6 become 0, 1, 2 and 3.
        const std::uint32_t x = m.invalidIndex;
        const std::vector<std::uint32_t> renumber{x, x, 0, 1, 2, x, 3};
        std::vector<std::uint32_t> map;
        EXPECT_EQ(withMap ? m.removeUnreferencedVerticesWithMap(map) : m.removeUnreferencedVertices(false), 3u);
        if (withMap) {
            EXPECT_EQ(map, renumber);
        }
        ASSERT_EQ(m.vertexCount(), 4u);
        EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(cornersOf(m, 1), (std::vector<std::uint32_t>{1, 3, 2}));
        // The deleted triangle still names 2, 4 and 5 in the old numbering, although the mesh now
        // has four vertices. Reading corners of a deleted polygon as vertex indices would run past
        // the array.
        EXPECT_EQ(cornersOf(m, 2), (std::vector<std::uint32_t>{2, 4, 5}));
        ASSERT_EQ(m.edgeCount(), before.size());
        int deleted = 0, mapped = 0;
        for (std::uint32_t e = 0; e < m.edgeCount(); ++e) {
            const auto [v0, v1] = before[e];
            std::pair<std::uint32_t, std::uint32_t> want{v0, v1};
            const bool isDeleted = (m.eflag[e] & editMesh::EDGE_DELETED) != 0;
            // The ends of an edge can be renumbered only if both have a new index. For the deleted
            // wire edge 2-6 both do, so the map form turns it into (0, 3); 4-5 and 2-5 have lost
            // vertex 5 and keep their old numbers in either form.
            const bool bothStay = renumber[v0] != x && renumber[v1] != x;
            if (!isDeleted || (withMap && bothStay))
                want = {renumber[v0], renumber[v1]};
            deleted += isDeleted;
            mapped += isDeleted && bothStay;
            EXPECT_EQ(std::make_pair(m.edge[e].v0, m.edge[e].v1), want) << "edge " << e;
        }
        EXPECT_EQ(deleted, 3); // 4-5, 5-2 and the wire edge 2-6
        EXPECT_EQ(mapped, 1);
    }
}

// The new vertex goes after a corner a followed by b the first time only,
// and after every corner b followed by a (corners taken cyclically), into
// a fresh run at the end of the corner array.
TEST(editMeshTopology, insertVertexInPolygonTable)
{
    struct insertCase {
        std::vector<std::uint32_t> polygon;
        std::uint32_t a, b;
        std::vector<std::uint32_t> expected;
    };
    // In the fifth row 1 is followed by 0 twice, and both places get the 9. In the sixth the pair
    // 1, 0 comes first, and the later 0, 1 then gets none. In the third and seventh rows the pair
    // closes the loop, so the 9 lands behind the last corner.
    const insertCase cases[] = {
        {{0, 1, 2}, 1, 2, {0, 1, 9, 2}},
        {{0, 1, 2}, 2, 1, {0, 1, 9, 2}},
        {{0, 1, 2}, 2, 0, {0, 1, 2, 9}},
        {{0, 1, 2, 0, 1, 3}, 0, 1, {0, 9, 1, 2, 0, 1, 3}},
        {{1, 0, 2, 1, 0, 3}, 0, 1, {1, 9, 0, 2, 1, 9, 0, 3}},
        {{1, 0, 2, 0, 1, 3}, 0, 1, {1, 9, 0, 2, 0, 1, 3}},
        {{0, 2, 1}, 0, 1, {0, 2, 1, 9}},
        {{0, 2, 3}, 0, 1, {0, 2, 3}},
    };
    for (const auto& c : cases) {
        editMesh m;
        for (int i = 0; i < 10; ++i)
            m.addVertex(static_cast<float>(i), 0, 0);
        // A polygon in front puts the tested one at index 1 with a corner run that does not start
        // at 0, and the last check shows that this neighbour is untouched.
        m.addTriangle(4, 5, 6, false);
        m.addPolygon(c.polygon, false);
        const std::uint32_t corners = m.cornerCount();
        m.deletedCornerCount = 0;
        m.insertVertexInPolygon(1, c.a, 9, c.b);
        EXPECT_EQ(cornersOf(m, 1), c.expected) << c.a << " " << c.b;
        // The polygon moves to the end of the corner array for each row, also for the last one,
        // where 0 and 1 are not neighbours and nothing is inserted. The whole old run is then
        // counted as dead.
        EXPECT_EQ(m.face[1].firstCorner, corners);
        EXPECT_EQ(m.deletedCornerCount, c.polygon.size());
        EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{4, 5, 6}));
    }
}

TEST(editMeshTopology, collectVertexFacesListsEachOnceAndClearsMarks)
{
    editMesh m;
    twoTriangles(m);
    m.computeEdges();
    // The adjacency is built from the edge array, so computeEdges has to come first.
    m.computeVertexEdgeAdjacency();
    std::vector<std::uint32_t> out;
    m.collectVertexFaces(1, out);
    // Vertex 1 reaches both triangles through the shared edge 1-2 and each again through another
    // edge, so repeats have to be filtered. The visited bit must be off again afterwards, or a
    // later walk would skip these polygons.
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 1}));
    for (unsigned char f : m.fflag)
        EXPECT_FALSE(f & editMesh::FACE_VISITED);
}

TEST(editMeshTopology, markVertexDeletedDeletesItsFaces)
{
    editMesh m;
    twoTriangles(m);
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    m.fitFlagArrays();
    m.vflag[3] = editMesh::VERTEX_SELECTED;
    m.markVertexDeleted(3);
    // The byte is compared whole: the selected bit is gone, and only the deleted bit is left.
    EXPECT_EQ(m.vflag[3], editMesh::VERTEX_DELETED);
    EXPECT_EQ(m.deletedVertexCount, 1u);
    // The two edges are 1-3 and 2-3. Edge 1-2 still borders the live polygon 0 and is not counted.
    EXPECT_EQ(m.deletedEdgeCount, 2u);
    EXPECT_TRUE(m.fflag[1] & editMesh::FACE_DELETED);
    EXPECT_FALSE(m.fflag[0] & editMesh::FACE_DELETED);
    // Deleting the same vertex twice must not count it twice.
    m.markVertexDeleted(3);
    EXPECT_EQ(m.deletedVertexCount, 1u);
}

TEST(editMeshTopology, ringAndTubeIndices)
{
    std::vector<std::uint32_t> out;
    // Each quad takes two neighbours on one ring and the matching two on the next, in the order a,
    // a + 1, then back along the other ring. The fourth quad wraps round to vertices 0 and 4.
    editMesh::appendRingQuadIndices(out, 0, 4, 4);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7}));
    out.clear();
    editMesh::appendTubeQuadIndices(out, 3);
    // The list holds 32 * 3 quads of four indices each, 384 in all.
    EXPECT_EQ(out.size(), 32u * 3 * 4);
    // The third index of a ring's last quad is the first vertex of the ring it joins to, as the 4
    // in (3, 0, 4, 7) above. Here that is vertex 0, so the tube closes on itself.
    EXPECT_EQ(out[out.size() - 2], 0u); // closing band reaches ring 0
}

TEST(editMeshTopology, addSharedEdgeStoresPositionsOfEachEnd)
{
    editMesh m;
    twoTriangles(m);
    // The arguments are two pairs of polygon and vertex. Vertex 2 is looked up in polygon 0 and
    // found at position 2, vertex 1 in polygon 1 at position 1, and these positions are what the
    // entries store.
    m.addSharedEdge(0, 2, 1, 1);
    const auto& e = m.edge.back();
    EXPECT_EQ(e.faceCount(), 2u);
    EXPECT_EQ(m.ef[e.faceStart()], editMesh::packFaceEntry(0, 2));
    EXPECT_EQ(m.ef[e.faceStart() + 1], editMesh::packFaceEntry(1, 1));
    // A vertex that the polygon does not contain falls back to position 0, which cannot be told
    // apart from a real match at the first corner.
    m.addSharedEdge(0, 3, 1, 1); // 3 is not a corner of polygon 0
    EXPECT_EQ(editMesh::entryPosition(m.ef[m.edge.back().faceStart()]), 0u);
}

// --- normals, selection, transforms ----------------------------------------------------

TEST(editMeshNormals, faceNormalTable)
{
    // The unit normal and the area normal differ only in length. The area form is the plain cross
    // product, twice the triangle's area: edges of length 2 give 4. Three equal points must give
    // zero in both forms, not a division by zero.
    struct c {
        P a, b, cc;
        P unit, area;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}},
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 0, 4}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& k : cases) {
        editMesh m;
        m.addVertex(k.a);
        m.addVertex(k.b);
        m.addVertex(k.cc);
        m.addTriangle(0, 1, 2, false);
        m.computeFaceNormals();
        EXPECT_TRUE(same(m.face[0].normal, k.unit));
        // Both calls write the same field, so the unit normal has to be checked before this one
        // replaces it.
        m.computeFaceAreaNormals();
        EXPECT_TRUE(same(m.face[0].normal, k.area));
    }
}

TEST(editMeshNormals, vertexNormalsOfCoplanarPairAndIsolatedVertex)
{
    editMesh m;
    twoTriangles(m);
    m.addVertex(5, 5, 5);
    // The vertex normals are built from the stored polygon normals, so those have to be filled
    // first. The added vertex 4 is on no polygon and must end up at zero rather than NaN.
    m.computeFaceNormals();
    m.computeVertexNormals();
    EXPECT_TRUE(same(m.vert[1].normal, P(0, 0, 1)));
    EXPECT_TRUE(same(m.vert[2].normal, P(0, 0, 1)));
    EXPECT_TRUE(same(m.vert[4].normal, P(0, 0, 0)));
    // The sum is left unnormalised: vertex 1 lies on both triangles and gets (0, 0, 1) twice.
    m.accumulateVertexNormals();
    EXPECT_TRUE(same(m.vert[1].normal, P(0, 0, 2)));
    m.flipNormals();
    EXPECT_TRUE(same(m.face[0].normal, P(0, 0, -1)));
    EXPECT_TRUE(same(m.vert[1].normal, P(0, 0, -2)));
    // A deleted polygon adds nothing to its vertices' normals.
    m.fitFlagArrays();
    m.fflag[1] |= editMesh::FACE_DELETED;
    // A sideways normal on the deleted polygon would show up in x if it were added. What is left
    // is the flipped normal of polygon 0 alone, (0, 0, -1).
    m.face[1].normal = P(1, 0, 0);
    m.accumulateVertexNormals();
    EXPECT_TRUE(same(m.vert[1].normal, P(0, 0, -1)));
    m.computeVertexNormals();
    EXPECT_TRUE(same(m.vert[1].normal, P(0, 0, -1)));

    // computeNormals takes both kinds from the positions as they are now:
    // with vertex 3 lifted, face 1 (2, 1, 3) turns to (-1, -1, 1) / sqrt 3,
    // and so does vertex 3, on that face alone.
    editMesh lifted;
    twoTriangles(lifted);
    lifted.computeNormals();
    // The normals from the first call are out of date from here on; vertex 0, on the flat triangle
    // alone, must still come out as (0, 0, 1) after the second.
    lifted.vert[3].position.z = 1;
    lifted.computeNormals();
    const float third = 1 / std::sqrt(3.0f);
    for (const P& n : {lifted.face[1].normal, lifted.vert[3].normal}) {
        EXPECT_NEAR(n.x, -third, 1e-3f);
        EXPECT_NEAR(n.y, -third, 1e-3f);
        EXPECT_NEAR(n.z, third, 1e-3f);
    }
    EXPECT_TRUE(same(lifted.vert[0].normal, P(0, 0, 1)));
}

TEST(editMeshSelection, clearFaceAndEdgeSelectionClearTheirVerticesOnly)
{
    // Two live triangles, a deleted selected triangle on vertices 4..6 and the
    // isolated vertex 7; everything starts selected.
    auto build = [](editMesh& m) {
        twoTriangles(m);
        for (int i = 4; i < 8; ++i)
            m.addVertex(static_cast<float>(i), 0, 0);
        m.addTriangle(4, 5, 6, false);
        // The edges are built while the third triangle is still live, so its sides 4-5, 5-6 and
        // 4-6 exist as edges 5 to 7 and lead to vertices 4 to 6 after the polygon is marked
        // deleted.
        m.computeEdges();
        m.fitFlagArrays();
        m.fflag[2] = editMesh::FACE_DELETED;
        for (auto& f : m.fflag)
            f |= editMesh::FACE_SELECTED;
        for (auto& v : m.vflag)
            v |= editMesh::VERTEX_SELECTED;
        for (auto& e : m.eflag)
            e |= editMesh::EDGE_SELECTED;
        // The counters are set by hand, so the checks can tell a counter that is zeroed from one
        // that is left alone.
        m.selectedFaceCount = 3;
        m.selectedCornerCount = 9;
        m.selectedVertexCount = 8;
        m.selectedEdgeCount = 5;
    };
    const auto vertexBits = [](const editMesh& m) {
        std::vector<int> out;
        for (std::size_t v = 0; v < 8; ++v)
            out.push_back((m.vflag[v] & editMesh::VERTEX_SELECTED) ? 1 : 0);
        return out;
    };
    for (bool coupled : {true, false}) {
        SCOPED_TRACE(coupled);
        editMesh m;
        build(m);
        // Entry 0 of the coupling belongs to clearing faces. The vertices of live polygons lose
        // their bit either way; the switch decides whether the edge bits and the edge and vertex
        // counters go as well.
        m.selectionCoupling[0] = coupled;
        m.clearFaceSelection();
        // Vertices 4 to 6 belong only to the deleted triangle, and 7 to no polygon at all, so
        // these four keep their bits.
        EXPECT_EQ(vertexBits(m), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
        EXPECT_FALSE(m.fflag[0] & editMesh::FACE_SELECTED);
        EXPECT_FALSE(m.fflag[1] & editMesh::FACE_SELECTED);
        EXPECT_TRUE(m.fflag[2] & editMesh::FACE_SELECTED); // deleted: untouched
        EXPECT_EQ(m.selectedFaceCount + m.selectedCornerCount, 0u);
        EXPECT_EQ(bool(m.eflag[0] & editMesh::EDGE_SELECTED), !coupled);
        EXPECT_EQ(m.selectedEdgeCount, coupled ? 0u : 5u);
        EXPECT_EQ(m.selectedVertexCount, coupled ? 0u : 8u);
    }
    for (bool coupled : {true, false}) {
        SCOPED_TRACE(coupled);
        editMesh m;
        build(m);
        // Entry 2 belongs to clearing edges and carries the step over to polygon bits and their
        // counters. Here the deleted polygon 2 follows the switch too, unlike in the clearing of
        // polygons above.
        m.selectionCoupling[2] = coupled;
        m.clearEdgeSelection();
        // Every vertex on an edge loses its bit; the isolated vertex 7 keeps it.
        EXPECT_EQ(vertexBits(m), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_FALSE(m.eflag[5] & editMesh::EDGE_SELECTED);
        EXPECT_EQ(bool(m.fflag[0] & editMesh::FACE_SELECTED), !coupled);
        EXPECT_EQ(bool(m.fflag[2] & editMesh::FACE_SELECTED), !coupled);
        EXPECT_EQ(m.selectedFaceCount, coupled ? 0u : 3u);
        EXPECT_EQ(m.selectedCornerCount, coupled ? 0u : 9u);
        EXPECT_EQ(m.selectedVertexCount + m.selectedEdgeCount, 0u);
    }
}

TEST(editMeshSelection, clearVertexSelectionFollowsCoupling)
{
    for (bool coupled : {true, false}) {
        editMesh m;
        twoTriangles(m);
        m.computeEdges();
        m.markAllFacesSelected();
        m.fitFlagArrays();
        m.eflag[0] |= editMesh::EDGE_SELECTED;
        m.selectedEdgeCount = 1;
        // Entry 1 belongs to clearing vertices. The vertex bits and counter go in both runs;
        // polygons and edges lose theirs only with the switch on.
        m.selectionCoupling[1] = coupled;
        m.clearVertexSelection();
        EXPECT_EQ(m.selectedVertexCount, 0u);
        EXPECT_EQ(m.selectedFaceCount, coupled ? 0u : 2u);
        EXPECT_EQ(m.selectedEdgeCount, coupled ? 0u : 1u);
        EXPECT_EQ((m.fflag[0] & editMesh::FACE_SELECTED) != 0, !coupled);
        EXPECT_EQ((m.eflag[0] & editMesh::EDGE_SELECTED) != 0, !coupled);
        for (unsigned char v : m.vflag)
            EXPECT_FALSE(v & editMesh::VERTEX_SELECTED);
    }
}

TEST(editMeshSelection, markAllCountsRecordsButSelectsLiveOnly)
{
    editMesh m;
    for (int i = 0; i < 3; ++i)
        m.addVertex(0, 0, 0);
    for (int i = 0; i < 10; ++i)
        m.addTriangle(0, 1, 2, false);
    m.fitFlagArrays();
    // Two of ten polygons are deleted. They must not get the selected bit, yet the polygon counter
    // takes all ten records, while the corner counter takes the eight live ones: 8 * 3 = 24.
    m.fflag[3] = m.fflag[7] = editMesh::FACE_DELETED;
    m.markAllFacesSelected();
    int selected = 0;
    for (unsigned char f : m.fflag)
        selected += (f & editMesh::FACE_SELECTED) ? 1 : 0;
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(m.selectedFaceCount, 10u);
    EXPECT_EQ(m.selectedCornerCount, 24u);
    EXPECT_TRUE(m.selectionOverlayActive);

    m.clearFaceSelection();
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
}

TEST(editMeshSelection, setFaceFlagsWithNoBytesRefillsLater)
{
    editMesh m;
    twoTriangles(m);
    m.fitFlagArrays();
    // A null source leaves the array empty, shorter than the polygon list. Reading a flag by index
    // is invalid until fitFlagArrays has added the zeros again.
    m.setFaceFlags(0, nullptr);
    EXPECT_TRUE(m.fflag.empty());
    m.fitFlagArrays();
    EXPECT_EQ(m.fflag, (std::vector<unsigned char>{0, 0}));
}

TEST(editMeshTransforms, rotateByZeroKeepsPositionsAndMarksBox)
{
    editMesh m;
    twoTriangles(m);
    // Cleared by hand so that the mark can only come from the rotation; it is set even when the
    // angle is zero.
    m.boundingBoxDirty = false;
    m.rotate(0.0f, P(0, 0, 1));
    EXPECT_TRUE(m.boundingBoxDirty);
    EXPECT_NEAR(m.vert[3].position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.vert[3].position.y, 1.0f, 1e-6f);
    // The transposed rotation is applied: a positive quarter turn about z
    // takes (1, 0) round the centre (0.5, 0.5) to (0, 0).
    m.rotate(1.5707963f, P(0, 0, 1));
    // The offset from the centre is (0.5, -0.5). A quarter turn clockwise makes it (-0.5, -0.5),
    // which is the corner (0, 0); a counterclockwise one would have ended at (1, 1).
    EXPECT_NEAR(m.vert[1].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.vert[1].position.y, 0.0f, 1e-5f);
}

TEST(editMeshTransforms, centerOnOriginAndReverseCorners)
{
    editMesh m;
    twoTriangles(m);
    m.centerOnOrigin();
    // The square spans 0 to 1 in x and y, so its centre (0.5, 0.5, 0) is subtracted from each
    // position.
    EXPECT_TRUE(same(m.vert[0].position, P(-0.5f, -0.5f, 0)));
    m.reverseFaceCorners();
    EXPECT_EQ(cornersOf(m, 0), (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(editMeshTransforms, treeRebuildClearsDirtyFlags)
{
    // An empty mesh gets empty trees rather than none.
    editMesh m;
    m.rebuildVertexTree(40);
    m.rebuildFaceTree(40);
    EXPECT_FALSE(m.vertexTreeDirty);
    EXPECT_FALSE(m.faceTreeDirty);
    ASSERT_NE(m.getVertexTree(), nullptr);
    ASSERT_NE(m.getFaceTree(), nullptr);
    EXPECT_FALSE(m.getFaceTree()->tree.hasRoot());
    EXPECT_FALSE(m.getVertexTree()->tree.hasRoot());
    // The root pointers refer into the tree objects the mesh owns, so they must be set again
    // whenever a tree is replaced.
    EXPECT_EQ(m.faceTreeRoot, &m.faceTree->tree);
    EXPECT_EQ(m.vertexTreeRoot, &m.vertexTree->tree);
    float d = 0;
    P q;
    unsigned e = 0;
    EXPECT_FALSE(m.getFaceTree()->getClosestPoint(P(0, 0, 0), 10, d, q, e));
}

TEST(editMeshTransforms, treesIndexPolygonsAndVertices)
{
    // A quad (a polygon of four corners) beside a triangle, one deleted
    // vertex far off: the trees index every record, deleted ones included.
    editMesh m;
    for (const P& p : {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(3, 0, 0), P(3, 1, 0), P(9, 9, 9)})
        m.addVertex(p);
    m.addQuad(0, 1, 2, 3, false);
    m.addTriangle(1, 4, 5, false);
    m.fitFlagArrays();
    m.vflag[6] = editMesh::VERTEX_DELETED;
    m.rebuildFaceTree(1);
    m.rebuildVertexTree(1);
    auto* faces = m.getFaceTree();
    auto* verts = m.getVertexTree();
    ASSERT_NE(faces, nullptr);
    ASSERT_NE(verts, nullptr);

    float d = 0;
    P q;
    unsigned e = 99;
    // Above the second fan triangle of the quad.
    ASSERT_TRUE(faces->getClosestPoint(P(0.2f, 0.9f, 2), 10, d, q, e));
    // The result is the polygon's index, not that of one of the triangles a quad is cut into:
    // (0.2, 0.9) lies over triangle (0, 2, 3), and the answer is still 0.
    EXPECT_EQ(e, 0u);
    EXPECT_FLOAT_EQ(d, 2.0f);
    ASSERT_TRUE(faces->getClosestPoint(P(2.9f, 0.5f, -1), 10, d, q, e));
    EXPECT_EQ(e, 1u);
    // The nearest vertex is the deleted one at (9, 9, 9), so a caller that wants live records has
    // to check the flags itself.
    ASSERT_TRUE(verts->getClosestPoint(P(8, 8, 8), 10, d, q, e));
    EXPECT_EQ(e, 6u);

    // A ray straight down through the quad, and a box around the triangle.
    std::vector<P> hits;
    std::vector<unsigned> found;
    // The ray meets the quad at its centre, a point on either diagonal and so on the border of
    // both its triangles, and the polygon must still be listed once.
    faces->getElementsIntersectedFromRay(VYR::MATH::ray3<float>(P(0.5f, 0.5f, 5), P(0, 0, -1)), hits, found);
    EXPECT_EQ(found, (std::vector<unsigned>{0}));
    // The list still holds the ray's polygon 0 here, so the call has to replace its content. The
    // order depends on how the tree was cut, hence the sort.
    verts->getElementsInBox(VYR::MATH::axisAlignedBox3<float>(2.5f, -1, -1, 3.5f, 2, 1), found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<unsigned>{4, 5}));

    // Leaves are node indices naming runs of the index list.
    std::vector<unsigned> leaves;
    faces->getLeaves(leaves);
    unsigned listed = 0;
    for (unsigned id : leaves) {
        const auto& node = faces->tree.nodes[id];
        ASSERT_TRUE(node.isLeaf());
        listed += node.elementCount();
        // The last index belongs to the run, so the loop includes it.
        for (std::int32_t i = node.first; i <= node.last; ++i)
            EXPECT_LT(faces->tree.indices[i], m.polygonCount());
    }
    EXPECT_EQ(listed, m.polygonCount());

    // With a leaf size of 1 the two polygons sit in a leaf each.
    EXPECT_EQ(leaves.size(), 2u);

    // A rebuild replaces the tree: it sees moved positions and is cut to
    // the new leaf size (both polygons in one leaf).
    m.vert[4].position = P(30, 0, 0);
    m.vert[5].position = P(30, 1, 0);
    m.faceTreeDirty = true;
    m.rebuildFaceTree(40);
    EXPECT_FALSE(m.faceTreeDirty);
    ASSERT_TRUE(m.getFaceTree()->getClosestPoint(P(30, 0.5f, 1), 2, d, q, e));
    EXPECT_EQ(e, 1u);
    // getLeaves is given an emptied list, so the count below is that of the new tree alone.
    leaves.clear();
    m.getFaceTree()->getLeaves(leaves);
    EXPECT_EQ(leaves.size(), 1u);
}

TEST(editMeshTransforms, copiesAndAssignmentsOwnTheirTrees)
{
    // Under ASan a double delete or a leaked tree fails here.
    editMesh a;
    twoTriangles(a);
    a.rebuildFaceTree(40);
    a.rebuildVertexTree(40);
    // The copy starts without trees and with its mark set, so it has to build its own. Sharing the
    // pointer would have both meshes delete the same tree.
    editMesh b(a);
    EXPECT_EQ(b.getFaceTree(), nullptr);
    EXPECT_TRUE(b.faceTreeDirty);
    b.rebuildFaceTree(40);
    // The target owns a tree of its old geometry at this point. The assignment must drop it, while
    // the source keeps its own and can still rebuild it.
    b = a;
    EXPECT_EQ(b.getFaceTree(), nullptr);
    EXPECT_NE(a.getFaceTree(), nullptr);
    a.rebuildFaceTree(40);
}

TEST(editMeshTransforms, scanFaceTreeMatchesBruteForce)
{
    const fs::path scan = sampleScan("upper.stl");
    VYR::IO::STL::ioStl::points v, n;
    ASSERT_TRUE(VYR::IO::STL::ioStl::readStlFromFile(scan.string(), v, n, nullptr));
    editMesh m;
    // The points are added as they are read, three to a triangle and with no merging, so polygon f
    // has the vertices 3f, 3f + 1 and 3f + 2. The brute-force loop below relies on that.
    for (const auto& p : v)
        m.addVertex(p);
    // The bound leaves out an incomplete triple at the end, which would index past the vertices.
    for (std::uint32_t f = 0; 3 * f + 2 < m.vertexCount(); ++f)
        m.addTriangle(3 * f, 3 * f + 1, 3 * f + 2, false);
    m.rebuildFaceTree(40);
    const auto box = m.getFaceTree()->tree.getRootBBox();
    std::mt19937 rng(7);
    // The factors span the box and a fifth of its size beyond on each side, so some queries can
    // start outside it. The fixed seed lets a failing query be repeated.
    std::uniform_real_distribution<float> t(-0.2f, 1.2f);
    for (int k = 0; k < 20; ++k) {
        const P query(box.minimum.x + t(rng) * (box.maximum.x - box.minimum.x),
            box.minimum.y + t(rng) * (box.maximum.y - box.minimum.y),
            box.minimum.z + t(rng) * (box.maximum.z - box.minimum.z));
        float best = INFINITY;
        for (std::uint32_t f = 0; f < m.polygonCount(); ++f) {
            float d;
            P c;
            VYR::MATH::intersection<float>::triangle3Point3Distance(
                m.vert[3 * f].position, m.vert[3 * f + 1].position, m.vert[3 * f + 2].position, query, d, c);
            best = std::min(best, d);
        }
        float d = 0;
        P q;
        unsigned face = 0;
        ASSERT_TRUE(m.getFaceTree()->getClosestPoint(query, 1e9f, d, q, face));
        // The tree measures with its own point-triangle routine: the same
        // distance up to float rounding.
        EXPECT_NEAR(d, best, 4e-6f * (1 + best)) << "query " << k;
    }
}

TEST(editMeshTransforms, intersectRayOfNodeNeedsAMesh)
{
    editMesh m;
    twoTriangles(m);
    P hit;
    const VYR::MATH::ray3<float> ray(P(0.25f, 0.25f, 1), P(0, 0, -1));
    // An empty node has nothing to hit and reports false; hit is only read after a call that
    // returned true.
    EXPECT_FALSE(editMesh::intersectRayOfNode({}, ray, hit));
    ASSERT_TRUE(editMesh::intersectRayOfNode({&m}, ray, hit));
    EXPECT_TRUE(same(hit, P(0.25f, 0.25f, 0)));
}

// --- render chunks ------------------------------------------------------------------------

TEST(editMeshChunks, faceChunksOfThirtyThousandTriangles)
{
    editMesh m;
    const std::uint32_t n = 30000;
    m.vert.resize(3 * n);
    for (std::uint32_t t = 0; t < n; ++t)
        m.addTriangle(3 * t, 3 * t + 1, 3 * t + 2, false);
    m.layoutFaceChunks();
    // 20000 is no multiple of three, so a chunk takes 6666 triangles, 19998 corners. Four full
    // chunks hold 26664 triangles, and the remaining 3336 give 10008 corners in the fifth.
    // Triangle 6666 is therefore the first of chunk 1.
    const auto& c = m.layoutCounters[editMesh::CHUNK_SURFACE];
    EXPECT_EQ(c.count, 5u);
    EXPECT_EQ(c.last, 10008u);
    EXPECT_EQ(c.limit, 20000u);
    EXPECT_EQ(m.face[6665].chunkId, 0);
    EXPECT_EQ(m.face[6666].chunkId, 1);
}

// Every layout, table-driven: the counters (chunks, elements in the last,
// per-chunk limit) and, for surfaces, each polygon's chunk. A chunk fills by
// what it holds: a mesh of few vertices is never cut into a chunk per face.
TEST(editMeshChunks, layoutCounterTable)
{
    enum layout { FACES, SHARED, EDGES, POINTS, SELECTION };
    using counters = std::array<std::uint32_t, 3>;
    // n copies of one triangle over three vertices.
    auto copies = [](std::uint32_t n) {
        return [n](editMesh& m) {
            m.vert.resize(3);
            for (std::uint32_t t = 0; t < n; ++t)
                m.addTriangle(0, 1, 2, false);
        };
    };
    auto quadTriangleQuad = [](std::uint32_t limit) {
        return [limit](editMesh& m) {
            m.vert.resize(10);
            m.addQuad(0, 1, 2, 3, false);
            m.addTriangle(4, 5, 6, false);
            m.addQuad(6, 7, 8, 9, false);
            if (limit != 0)
                m.chunkVertexLimit = limit;
        };
    };
    auto edges = [](std::uint32_t vertices, std::uint32_t count, std::uint32_t limit) {
        return [=](editMesh& m) {
            m.vert.resize(vertices);
            // The ends wrap round the vertex count, so few vertices can carry many edges: with two
            // vertices the five edges all join 0 and 1. A layout that sized its chunks by the
            // vertex count would show here.
            for (std::uint32_t e = 0; e < count; ++e)
                m.addEdge(e % vertices, (e + 1) % vertices);
            if (limit != 0)
                m.chunkVertexLimit = limit;
        };
    };
    struct row {
        const char* what;
        std::function<void(editMesh&)> build;
        layout kind;
        counters expected;
        std::vector<std::uint16_t> chunkIds;           // of the polygons, when given
        std::vector<std::uint16_t> cornerIndices = {}; // chunk index of every corner, when given
    };
    auto triangles = [](std::uint32_t vertices, std::vector<std::array<std::uint32_t, 3>> list, std::uint32_t limit) {
        return [=](editMesh& m) {
            m.vert.resize(vertices);
            for (const auto& t : list)
                m.addTriangle(t[0], t[1], t[2], false);
            m.chunkVertexLimit = limit;
        };
    };
    // In the first row the quad and the triangle use 7 of 10 places, and 7 + 4 would pass the
    // limit, so the second quad opens chunk 1 with 4. Under the default limit the same mesh puts 4
    // + 3 + 4 = 11 corners in one chunk.
    const std::vector<row> rows = {
        {"limit 10: quad and triangle fill chunk 0 with 7 corners, the next quad starts chunk 1", quadTriangleQuad(10),
            FACES, {2, 4, 10}, {0, 0, 1}},
        {"default limit: ten vertices do not cap the chunk, all three polygons share it", quadTriangleQuad(0), FACES,
            {1, 11, 20000}, {0, 0, 0}},
        {"a polygon that fills the chunk exactly stays in it",
            [](editMesh& m) {
                m.vert.resize(10);
                m.addQuad(0, 1, 2, 3, false);
                m.addTriangle(4, 5, 6, false);
                m.addTriangle(7, 8, 9, false);
                // 4 + 3 + 3 is exactly 10: a polygon moves on only when the limit would be passed,
                // not when it is reached.
                m.chunkVertexLimit = 10;
            },
            FACES, {1, 10, 10}, {0, 0, 0}},
        {"a polygon larger than the limit takes a chunk of its own, the first one too",
            [](editMesh& m) {
                m.vert.resize(6);
                m.addPolygon({0, 1, 2, 3, 4, 5}, false);
                m.addTriangle(0, 1, 2, false);
                // Six corners cannot fit four places and a polygon is not divided, so chunk 0 goes
                // over its limit. No empty chunk may be left in front of it, and the triangle
                // opens chunk 1.
                m.chunkVertexLimit = 4;
            },
            FACES, {2, 3, 4}, {0, 1}},
        {"30000 copies of one triangle: 90000 corners in chunks of 6666 triangles", copies(30000), FACES,
            {5, 10008, 20000}, {}},
        {"30000 copies of one triangle share their three vertices in one chunk", copies(30000), SHARED, {1, 3, 20000},
            {}},
        {"a limit beyond 16-bit chunk indices is held at 65535",
            [copies](editMesh& m) {
                copies(30000)(m);
                // Chunk indices are stored in 16 bits. At 65535 a chunk takes exactly 21845
                // triangles, and the other 8155 leave 24465 corners for the second.
                m.chunkVertexLimit = 70000;
            },
            FACES, {2, 24465, 65535}, {}},
        {"two triangles sharing an edge share its vertices", [](editMesh& m) { twoTriangles(m); }, SHARED,
            {1, 4, 20000}, {0, 0}, {0, 1, 2, 2, 1, 3}},
        // A new chunk forgets the vertices of the one before: the second
        // triangle's corners 0 and 1 get slots of their own in chunk 1, not
        // the slots they had in chunk 0 (which gave 0 1 0).
        {"limit 3: a vertex of the previous chunk takes a new slot in the next",
            triangles(4, {{0, 1, 2}, {0, 1, 3}}, 3), SHARED, {2, 3, 3}, {0, 1}, {0, 1, 2, 0, 1, 2}},
        // The overflow test counts all three corners, shared or not: 3 + 3
        // passes 4 although only vertex 3 is new.
        {"limit 4: a triangle sharing an edge still needs room for all its corners",
            triangles(4, {{0, 1, 2}, {2, 1, 3}}, 4), SHARED, {2, 3, 4}, {0, 1}, {0, 1, 2, 0, 1, 2}},
        {"limit 7 rounds down to 6 edge ends: the fourth edge starts chunk 1", edges(2, 5, 7), EDGES, {2, 4, 6}, {}},
        {"three vertices do not cap the edge chunks", edges(3, 3, 0), EDGES, {1, 6, 20000}, {}},
        {"points, limit 4, 11 live of 12: 4, 4, 3",
            [](editMesh& m) {
                m.vert.resize(12);
                m.fitFlagArrays();
                // The deleted point takes no place, so eleven are shared out rather than twelve.
                m.vflag[5] = editMesh::VERTEX_DELETED;
                m.chunkVertexLimit = 4;
            },
            POINTS, {3, 3, 4}, {}},
        {"twelve points in one chunk of the default limit", [](editMesh& m) { m.vert.resize(12); }, POINTS,
            {1, 12, 20000}, {}},
        {"selection, limit 4, 9 corners and 6 vertices",
            [](editMesh& m) {
                m.chunkVertexLimit = 4;
                // Only the counters are set, with no polygon or vertex behind them, because they
                // are what this layout reads. The larger count, 9, gives chunks of 4, 4 and 1.
                m.selectedCornerCount = 9;
                m.selectedVertexCount = 6;
            },
            SELECTION, {3, 1, 4}, {}},
        {"no selection lays out nothing", [](editMesh&) {}, SELECTION, {0, 0, 0}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        editMesh m;
        r.build(m);
        // The polygon layouts, with separate or shared vertices, both report under the surface
        // kind; the other three replace it with their own.
        unsigned kind = editMesh::CHUNK_SURFACE;
        switch (r.kind) {
        case FACES:
            m.layoutFaceChunks();
            break;
        case SHARED:
            m.layoutSharedVertexChunks();
            break;
        case EDGES:
            m.layoutEdgeChunks();
            kind = editMesh::CHUNK_EDGES;
            break;
        case POINTS:
            m.layoutVertexChunks();
            kind = editMesh::CHUNK_POINTS;
            break;
        case SELECTION:
            m.layoutSelectionChunks();
            kind = editMesh::CHUNK_OVERLAY;
            break;
        }
        const auto& c = m.layoutCounters[kind];
        EXPECT_EQ((counters{c.count, c.last, c.limit}), r.expected);
        if (!r.chunkIds.empty()) {
            std::vector<std::uint16_t> ids;
            for (const auto& p : m.face)
                ids.push_back(p.chunkId);
            EXPECT_EQ(ids, r.chunkIds);
        }
        if (!r.cornerIndices.empty()) {
            std::vector<std::uint16_t> corners;
            for (const auto& p : m.face)
                for (std::uint32_t k = 0; k < p.cornerCount; ++k)
                    corners.push_back(m.fv[p.firstCorner + k].chunkIndex);
            EXPECT_EQ(corners, r.cornerIndices);
        }
        if (kind == editMesh::CHUNK_SURFACE) {
            // Within its chunk every corner of a polygon that fits a chunk
            // lies below the limit, and the last chunk holds `last`.
            std::uint32_t outside = 0, lastUsed = 0;
            for (const auto& p : m.face)
                for (std::uint32_t k = 0; k < p.cornerCount; ++k) {
                    const std::uint32_t index = m.fv[p.firstCorner + k].chunkIndex;
                    // Polygons with more corners than the limit are left out of this test, since a
                    // chunk of their own necessarily goes past it.
                    outside += p.cornerCount <= c.limit && index >= c.limit;
                    // The highest index used in the last chunk, plus one, must equal the counter,
                    // so that a buffer of that size has no unused tail and no corner beyond its
                    // end.
                    if (p.chunkId + 1u == c.count)
                        lastUsed = std::max(lastUsed, index + 1);
                }
            EXPECT_EQ(outside, 0u);
            EXPECT_EQ(lastUsed, c.last);
        }
    }
}

TEST(editMeshChunks, selectedAndUnselectedLayoutsSkipDeleted)
{
    editMesh m;
    m.vert.resize(9);
    m.addTriangle(0, 1, 2, false);
    m.addTriangle(3, 4, 5, false);
    m.addTriangle(6, 7, 8, false);
    m.fitFlagArrays();
    // Polygon 0 is the only live one and it is selected, so the unselected layout finds nothing
    // and the selected layout finds its three corners. Polygon 2 carries the selected bit as well,
    // but deletion outweighs it.
    m.fflag[0] = editMesh::FACE_SELECTED;
    m.fflag[1] = editMesh::FACE_DELETED;
    m.fflag[2] = editMesh::FACE_DELETED | editMesh::FACE_SELECTED;
    m.layoutUnselectedFaceChunks();
    EXPECT_EQ(m.layoutCounters[editMesh::CHUNK_SURFACE].last, 0u);
    m.layoutSelectedFaceChunks();
    EXPECT_EQ(m.layoutCounters[editMesh::CHUNK_SURFACE].last, 3u);
}

namespace {

// Records the renderer's buffer discards with the object each names.
struct discardRecorder : testing_support::geometryRenderer {
    std::vector<std::string> discards;
    std::vector<const void*> objects;
    bool discardIndexBuffer(VYR::RENDERING::indexBuffer* b) override
    {
        discards.push_back("index");
        objects.push_back(b);
        return true;
    }
    bool discardVertexBuffer(VYR::RENDERING::vertexBuffer* b) override
    {
        discards.push_back("vertex");
        objects.push_back(b);
        return true;
    }
    bool discardVertexDeclaration(VYR::RENDERING::vertexDeclaration* d) override
    {
        discards.push_back("declaration");
        objects.push_back(d);
        return true;
    }
};

} // namespace

TEST(editMeshChunks, releaseRenderChunksDiscardsOverlayOnly)
{
    editMesh m;
    discardRecorder r;
    VYR::RENDERING::renderingContext context(&r, nullptr);
    // A mesh with no chunks must not reach the renderer at all.
    m.releaseRenderChunks(&context);
    EXPECT_TRUE(r.discards.empty());

    // An overlay chunk the way a builder fills it: its declaration, vertex
    // components and indices cached through the renderer.
    auto chunk = std::make_unique<editMesh::renderChunk>();
    const int mask = VYR::RENDERING::vertexDeclaration::VC_POS3F | VYR::RENDERING::vertexDeclaration::VC_COL4B;
    ASSERT_TRUE(chunk->declaration.setMaskComponent(mask));
    ASSERT_TRUE(chunk->vertices.setMaskComponent(mask));
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    unsigned indices[3] = {0, 1, 2};
    EXPECT_TRUE(r.cacheVertexDeclaration(&chunk->declaration));
    EXPECT_TRUE(
        r.cacheVertexBufferElement(&chunk->vertices, VYR::RENDERING::vertexDeclaration::VC_POS3F, positions, 3));
    EXPECT_TRUE(r.cacheIndexBuffer(&chunk->indices, indices, 3));
    // The addresses are taken before the chunk is moved into the list. Moving a unique_ptr hands
    // over the same object, so they stay valid for the comparison.
    const std::vector<const void*> expected = {&chunk->indices, &chunk->vertices, &chunk->declaration};
    m.chunkLists[editMesh::CHUNK_OVERLAY].push_back(std::move(chunk));
    // An empty entry in the list must be passed over, not followed.
    m.chunkLists[editMesh::CHUNK_OVERLAY].push_back(nullptr);
    m.chunkLists[editMesh::CHUNK_SURFACE].push_back(std::make_unique<editMesh::renderChunk>());

    m.releaseRenderChunks(&context);
    EXPECT_EQ(r.discards, (std::vector<std::string>{"index", "vertex", "declaration"}));
    EXPECT_EQ(r.objects, expected);
    EXPECT_TRUE(m.chunkLists[editMesh::CHUNK_OVERLAY].empty());
    // A chunk of another kind shows that only the overlay list is emptied.
    EXPECT_EQ(m.chunkLists[editMesh::CHUNK_SURFACE].size(), 1u);

    // Without a context the chunks are still deleted.
    m.chunkLists[editMesh::CHUNK_OVERLAY].push_back(std::make_unique<editMesh::renderChunk>());
    m.releaseRenderChunks(nullptr);
    EXPECT_TRUE(m.chunkLists[editMesh::CHUNK_OVERLAY].empty());
    // Still the three discards from before: without a context there is no renderer to tell.
    EXPECT_EQ(r.discards.size(), 3u);
}

// A mesh whose buffers the driver has no memory for is given up: its chunks
// go and one console line names it; later draws neither build again nor
// write another line while the mesh stays as it is.
TEST(editMeshChunks, aMeshTheDriverCannotHoldIsDroppedWithOneLine)
{
    struct fullDriver : testing_support::geometryRenderer {
        // Refuses each vertex upload the way a full driver does, by setting the memory mark and
        // returning false. The log entry makes a later attempt visible as growth of the log.
        bool cacheVertexBufferElement(VYR::RENDERING::vertexBuffer*, unsigned, void*, unsigned) override
        {
            log.push_back("refused");
            uploadOutOfMemory = true;
            return false;
        }
    };
    fullDriver r;
    VYR::RENDERING::renderingContext context(&r, nullptr);
    editMesh m;
    twoTriangles(m);
    VYR::TEST::consoleCapture console;
    m.render(&context);
    EXPECT_TRUE(m.renderOutOfMemory);
    for (const auto& list : m.chunkLists)
        EXPECT_TRUE(list.empty());
    const std::string line = "edit mesh: not enough memory to draw a mesh of 4 vertices and 2 faces; it stays "
                             "undrawn until it changes";
    EXPECT_NE(console.text.find(line), std::string::npos) << console.text;
    const std::string written = console.text;
    // Taken after the failed draw, so an equal size after the next one means the renderer was not
    // asked for anything more.
    const std::size_t asked = r.log.size();
    m.render(&context);
    EXPECT_EQ(r.log.size(), asked);
    EXPECT_EQ(console.text, written);
    VYR::RENDERING::takeDrawOutOfMemory(); // the process-wide mark the drop left
}

TEST(editMeshChunks, newChunkHoldsEmptyBuffers)
{
    const editMesh::renderChunk c;
    EXPECT_TRUE(c.declaration.isNull());
    EXPECT_EQ(c.vertices.getSlotCount(), 0u);
    EXPECT_EQ(c.indices.getIndexNumber(), 0u);
    EXPECT_FALSE(c.chunkCached);
    EXPECT_TRUE(c.chunkElementMap.empty());
    EXPECT_TRUE(c.chunkVertexStates.empty());
}

TEST(editMeshTransforms, mathBoxBuildersReadTheRecords)
{
    editMesh m;
    // The vertex at (7, 7, 7) is on no polygon. It would stretch the box if the builder went over
    // the vertices instead of the corners of polygon 0.
    for (const P& p : {P(0, 0, 0), P(2, 0, 1), P(2, 3, 1), P(0, 3, -1), P(7, 7, 7)})
        m.addVertex(p);
    m.addQuad(0, 1, 2, 3, false);
    VYR::MATH::axisAlignedBox3<float> box;
    VYR::MATH::editMeshPolygonBox(m, 0, box);
    EXPECT_EQ(box.minimum, P(0, 0, -1));
    EXPECT_EQ(box.maximum, P(2, 3, 1));
    // Adding the same polygon again must leave the box as it is, since a union with its own
    // content cannot grow it.
    VYR::MATH::addEditMeshPolygonToBox(&m, 0, box);
    EXPECT_EQ(box.maximum, P(2, 3, 1));
}

namespace {

// Also takes 16-bit index lists, as the edit-mesh chunks upload them.
struct shortIndexRenderer : testing_support::geometryRenderer {
    using geometryRenderer::cacheIndexBuffer;
    std::vector<std::vector<std::uint16_t>> shortLists;
    // An overload declared here hides the base class functions of the same name, so the
    // using-declaration above is needed to keep the other index forms callable. The list is copied
    // because the pointer need only be valid during the call.
    bool cacheIndexBuffer(VYR::RENDERING::indexBuffer*, unsigned short* indices, unsigned count) override
    {
        shortLists.emplace_back(indices, indices + count);
        return true;
    }
};

} // namespace

// The three shared-vertex surface caches built straight on the mesh (the
// node sets its own display switches, so only here does the face filter of
// each cache show): the mesh triangles each one uploads. Drawn, the
// selected-only switch wins over hiding the selected faces.
TEST(editMeshChunks, smoothSurfaceCachesTakeOnlyTheirFaces)
{
    using tri = std::array<std::uint32_t, 3>;
    struct row {
        const char* name;
        bool (editMesh::*build)(VYR::RENDERING::renderingContext*); // null: a draw with the two switches
        bool selectedOnly, hideSelected;
        std::vector<tri> triangles;
    };
    // Face 1 is selected, face 3 deleted.
    const row rows[] = {
        {"all", &editMesh::cacheSmoothSurface, false, false, {{0, 1, 2}, {1, 6, 2}, {3, 4, 5}}},
        {"unselected", &editMesh::cacheSmoothSurfaceUnselected, false, false, {{0, 1, 2}, {3, 4, 5}}},
        {"selected", &editMesh::cacheSmoothSurfaceSelected, false, false, {{1, 6, 2}}},
        {"drawn", nullptr, false, false, {{0, 1, 2}, {1, 6, 2}, {3, 4, 5}}},
        {"drawn without the selected faces", nullptr, false, true, {{0, 1, 2}, {3, 4, 5}}},
        {"drawn with the selected faces only", nullptr, true, false, {{1, 6, 2}}},
        {"drawn with both switches", nullptr, true, true, {{1, 6, 2}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        shortIndexRenderer renderer;
        VYR::RENDERING::renderingContext context{&renderer, nullptr};
        editMesh m;
        // Taking v * v modulo 5 bends the row of points, so none of the four triangles has its
        // corners on one line.
        for (std::uint32_t v = 0; v < 8; ++v)
            m.addVertex(P(static_cast<float>(v), static_cast<float>(v * v % 5), 0));
        m.addTriangle(0, 1, 2, false);
        m.addTriangle(1, 6, 2, false);
        m.addTriangle(3, 4, 5, false);
        m.addTriangle(5, 4, 7, false);
        m.fitFlagArrays();
        m.fflag[1] |= editMesh::FACE_SELECTED;
        m.fflag[3] |= editMesh::FACE_DELETED;
        if (r.build) {
            // The cache functions are called through a member pointer and can fail, so their
            // result is checked; render is judged by its uploads alone.
            ASSERT_TRUE((m.*r.build)(&context));
        } else {
            // An overlay would upload index lists of its own, and the lists could no longer be
            // matched one to one with the surface chunks.
            m.selectionOverlayDrawn = false; // the surface's uploads only
            m.onlySelectedDrawn = r.selectedOnly;
            m.onlyUnselectedDrawn = r.hideSelected;
            m.render(&context);
        }
        const auto& chunks = m.chunkLists[editMesh::CHUNK_SURFACE];
        ASSERT_EQ(renderer.shortLists.size(), chunks.size());
        std::vector<tri> drawn;
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            // List c belongs to chunk c, which holds only if each chunk uploads its indices once
            // and in order; the size check above guards that.
            const auto& list = renderer.shortLists[c];
            const auto& sources = chunks[c]->chunkElementMap;
            ASSERT_EQ(list.size() % 3, 0u);
            for (std::size_t k = 0; k < list.size(); k += 3) {
                tri t{};
                for (std::size_t j = 0; j < 3; ++j) {
                    ASSERT_LT(list[k + j], sources.size());
                    // An uploaded index is local to its chunk. The element map turns it into a
                    // polygon corner, and the corner gives the mesh vertex, so triangles compare
                    // in mesh numbering however the chunks were cut.
                    t[j] = m.fv[sources[list[k + j]]].vertex;
                }
                drawn.push_back(t);
            }
        }
        EXPECT_EQ(drawn, r.triangles);
    }
}

// The selection overlay draws each corner of the selected faces once, all
// in one chunk when they fit: faces 1 and 3 of four, the last face too.
TEST(editMeshChunks, selectionOverlayHoldsEachSelectedCornerOnce)
{
    shortIndexRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
    editMesh m;
    for (std::uint32_t v = 0; v < 12; ++v)
        m.addVertex(P(static_cast<float>(v), static_cast<float>(v * v % 7), 0));
    for (std::uint32_t f = 0; f < 4; ++f)
        m.addTriangle(3 * f, 3 * f + 1, 3 * f + 2, false);
    m.selectFace(1);
    m.selectFace(3);
    ASSERT_TRUE(m.cacheSelectionOverlay(&context));
    const auto& chunks = m.chunkLists[editMesh::CHUNK_OVERLAY];
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0]->chunkElementCount, 6u);
    // The map names the source corners of polygons 1 and 3, which start at corner 3 and corner 9,
    // packed together without the unselected ones between them. The indices then simply count from
    // 0 to 5.
    EXPECT_EQ(chunks[0]->chunkElementMap, (std::vector<std::uint32_t>{3, 4, 5, 9, 10, 11}));
    ASSERT_EQ(renderer.shortLists.size(), 1u);
    EXPECT_EQ(renderer.shortLists[0], (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

namespace {

// An n x n grid of squares in z = 0, each split into (a, b, d) and (a, d, c).
void grid(editMesh& m, unsigned n)
{
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({-1 + 2.0f * static_cast<float>(i) / static_cast<float>(n),
                -1 + 2.0f * static_cast<float>(j) / static_cast<float>(n), 0});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            // Vertices run row by row, n + 1 to a row, so c lies straight above a and d above b.
            // For n = 4 the square at i = 1, j = 1 has a = 6, b = 7, c = 11 and d = 12.
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    m.buildFromTriangles(points, tris);
    m.computeEdges();
    m.computeNormals();
}

} // namespace

// Marking some of the faces around a moved vertex dirty makes the next draw
// rewrite, in place, what a fresh build of the moved mesh draws, and draw
// every live triangle, edge and point: every corner around the vertex, in
// smooth shading also the copies of a vertex in chunks that hold none of
// the listed faces, and the edges at the vertex, also where a deleted edge
// before them moves them in their chunks. A mesh never drawn has no chunk
// to mark: its faces are skipped, and its first draw builds them.
TEST(editMeshChunks, aPartialRefreshDrawsWhatAFreshBuildDraws)
{
    struct row {
        const char* what;
        bool flat;
        std::uint32_t limit; // chunkVertexLimit
        bool drawnBefore;
        bool firstEdgeDeleted; // with the faces on it
    };
    // Low limits spread the 32 triangles over several chunks, so the centre vertex has copies in
    // more than one. Flat shading gives each corner a place of its own: 12 places take four
    // triangles, which makes eight chunks.
    const row rows[] = {
        {"smooth, chunks of 10 vertices", false, 10, true, false},
        {"flat, chunks of 12 corners", true, 12, true, false},
        {"smooth, the first edge deleted", false, 10, true, true},
        {"smooth, never drawn", false, 10, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        testing_support::bufferRenderer renderer;
        VYR::RENDERING::renderingContext context{&renderer, nullptr};
        editMesh m;
        m.chunkVertexLimit = r.limit;
        m.smoothShading = !r.flat;
        m.edgesDrawn = m.pointsDrawn = true;
        grid(m, 4); // 25 vertices, 32 triangles
        // Edge 0 is 0-1 on the border, so only triangle (0, 1, 6) goes with it. The other two
        // sides of that triangle also border live ones and stay.
        if (r.firstEdgeDeleted)
            m.deleteEdge(0);
        if (r.drawnBefore) {
            m.render(&context);
            ASSERT_GT(m.chunkLists[editMesh::CHUNK_SURFACE].size(), 2u);
        }
        // The number of uploads so far. A refresh that made new buffers instead of writing into
        // the old ones would raise it.
        const std::size_t uploads = renderer.arrays.size();

        // The centre vertex rises; face 10, (6, 7, 12), is one of its six.
        const std::uint32_t centre = 12;
        ASSERT_EQ(cornersOf(m, 10), (std::vector<std::uint32_t>{6, 7, centre}));
        m.vert[centre].position.z = 0.75f;
        // Lifting the vertex turns the six triangles around it, so the normals of their other
        // corners change as well; they have to be current before the draw that writes them.
        m.computeNormals();
        m.markFaceListDirty({10});
        EXPECT_EQ(m.chunkLists[editMesh::CHUNK_SURFACE].empty(), !r.drawnBefore);
        renderer.drawn.clear();
        m.render(&context);
        if (r.drawnBefore) {
            EXPECT_EQ(renderer.arrays.size(), uploads); // rewritten in place
        }
        unsigned edges = 0, faces = 0;
        for (std::uint32_t e = 0; e < m.edgeCount(); ++e)
            edges += !(m.eflag[e] & editMesh::EDGE_DELETED);
        for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
            faces += !(m.fflag[f] & editMesh::FACE_DELETED);
        // The grid has 20 edges along x, 20 along y and 16 diagonals, 56 in all. Deleting the
        // first leaves 55 edges and 31 triangles.
        EXPECT_EQ(edges, r.firstEdgeDeleted ? 55u : 56u);
        EXPECT_EQ(faces, r.firstEdgeDeleted ? 31u : 32u);
        using renderer_t = VYR::RENDERING::renderer;
        // The renderer counts vertices handed to each kind of draw: three for a triangle, two for
        // an edge, one for a point. All 25 points are drawn even with the border edge deleted,
        // since its vertices stay.
        EXPECT_EQ(renderer.drawn[renderer_t::DRAW_TRIANGLES], 3 * faces);
        EXPECT_EQ(renderer.drawn[renderer_t::DRAW_LINES], 2 * edges);
        EXPECT_EQ(renderer.drawn[renderer_t::DRAW_POINTS], 25u);

        editMesh fresh(m);
        ASSERT_TRUE(fresh.chunkLists[editMesh::CHUNK_SURFACE].empty());
        // The limit and the draw switches are set on the copy by hand, so that its chunks are cut
        // the same way and can be compared place by place without relying on the copy to carry
        // them.
        fresh.chunkVertexLimit = r.limit;
        fresh.smoothShading = !r.flat;
        fresh.edgesDrawn = fresh.pointsDrawn = true;
        fresh.render(&context);
        EXPECT_EQ(testing_support::differingChunkVertices(renderer.components, m, fresh), 0);
    }
}
