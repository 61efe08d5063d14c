// Region and per-face extrusion, and the fan triangulation.
#include "engine/mesh/editMesh.h"
#include "tests/engine/editing/editMeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using VYR::MESH::editMesh;
using P = VYR::MATH::point3<float>;

using editMeshTest::corners;

namespace {

// A grid of n x n unit quads; quad (i, j) is face j * n + i.
void quadGrid(editMesh& m, unsigned n) { editMeshTest::grid(m, n, false); }

// Every edge as its unordered vertex pair with its (face, corner position)
// entries, independent of edge order and orientation.
using edgeKey = std::tuple<std::uint32_t, std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>>;
std::multiset<edgeKey> edgeSet(const editMesh& m)
{
    std::multiset<edgeKey> out;
    for (const auto& e : m.edge) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        for (std::uint32_t j = 0; j < e.faceCount(); ++j) {
            const std::uint32_t entry = m.ef[e.faceStart() + j];
            entries.emplace_back(editMesh::entryPolygon(entry), editMesh::entryPosition(entry));
        }
        std::sort(entries.begin(), entries.end());
        out.emplace(std::min(e.v0, e.v1), std::max(e.v0, e.v1), entries);
    }
    return out;
}

// The edges of m match those computed afresh from its polygons.
void expectFreshEdges(const editMesh& m)
{
    editMesh fresh(m);
    fresh.computeEdges();
    EXPECT_EQ(edgeSet(m), edgeSet(fresh));
}

// The counters and sums match the flag bytes, counted here over the live
// elements.
void expectCountersMatchFlags(const editMesh& m)
{
    unsigned faces = 0, corners = 0, vertices = 0, edges = 0;
    P sum{0, 0, 0};
    for (std::size_t f = 0; f < m.face.size(); ++f)
        if ((m.fflag[f] & editMesh::FACE_SELECTED) && !(m.fflag[f] & editMesh::FACE_DELETED)) {
            ++faces;
            corners += m.face[f].cornerCount;
        }
    for (std::size_t v = 0; v < m.vert.size(); ++v)
        if ((m.vflag[v] & editMesh::VERTEX_SELECTED) && !(m.vflag[v] & editMesh::VERTEX_DELETED)) {
            ++vertices;
            sum += m.vert[v].position;
        }
    for (std::size_t e = 0; e < m.edge.size(); ++e)
        edges += (m.eflag[e] & editMesh::EDGE_SELECTED) && !(m.eflag[e] & editMesh::EDGE_DELETED);
    EXPECT_EQ(m.selectedFaceCount, faces);
    EXPECT_EQ(m.selectedCornerCount, corners);
    EXPECT_EQ(m.selectedVertexCount, vertices);
    EXPECT_EQ(m.selectedEdgeCount, edges);
    EXPECT_NEAR((m.selectionPositionSum - sum).length(), 0.0f, 1e-4f);
}

} // namespace

TEST(editMeshExtrusion, capOfAClosedMeshGrowsAWall)
{
    editMesh m;
    m.makeCube();
    m.selectFace(5);
    m.extrudeFaceRegion({5});
    EXPECT_EQ(m.vertexCount(), 12u);
    EXPECT_EQ(m.polygonCount(), 10u);
    // Four copies of the boundary edges and four vertical edges.
    EXPECT_EQ(m.edgeCount(), 20u);
    for (std::uint32_t v : corners(m, 5))
        EXPECT_GE(v, 8u);
    EXPECT_EQ(m.fflag.size(), 10u);
    EXPECT_EQ(m.eflag.size(), 20u);
    for (unsigned char f : m.eflag)
        EXPECT_EQ(f, 0);
    expectFreshEdges(m);
    EXPECT_TRUE(m.fflag[5] & editMesh::FACE_SELECTED);
    EXPECT_EQ(m.selectedVertexCount, 4u);
    expectCountersMatchFlags(m);

    // The caller lifts the selection; the walls follow, outward.
    m.translateSelectedVertices({0, 1, 0});
    m.computeNormals();
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        EXPECT_GT(m.face[f].normal.dot(m.getFaceCenter(f) - P{0, 0.5f, 0}), 0.0f) << f;
}

TEST(editMeshExtrusion, adjacentFacesMoveTogether)
{
    editMesh m;
    quadGrid(m, 3);
    // Faces 0 and 1 share an edge and lie on the grid's border; an edge of
    // the far corner stays selected beside them.
    m.selectFace(0);
    m.selectFace(1);
    m.selectEdge(m.findEdge(14, 15));
    const std::uint32_t edges = m.edgeCount();
    m.extrudeFaceRegion({});
    EXPECT_EQ(m.vertexCount(), 16u + 6);
    EXPECT_EQ(m.polygonCount(), 9u + 6);
    EXPECT_EQ(m.edgeCount(), edges + 6 + 6);
    const auto a = corners(m, 0), b = corners(m, 1);
    EXPECT_EQ(a[1], b[0]);
    EXPECT_EQ(a[2], b[3]);
    for (std::uint32_t v : a)
        EXPECT_GE(v, 16u);
    // The shared edge stays one edge of the two faces, on the copies.
    const std::uint32_t shared = m.findEdge(a[1], a[2]);
    ASSERT_LT(shared, m.edgeCount());
    EXPECT_EQ(m.edge[shared].faceCount(), 2u);
    expectFreshEdges(m);
    expectCountersMatchFlags(m);
}

TEST(editMeshExtrusion, anInnerVertexStaysSharedAndMovesWithTheRegion)
{
    editMesh m;
    quadGrid(m, 3);
    // The 2 x 2 block in a corner of the grid: vertex 5 lies inside it, on
    // four interior edges and on no boundary edge.
    for (std::uint32_t f : {0u, 1u, 3u, 4u})
        m.selectFace(f);
    const std::uint32_t edges = m.edgeCount();
    m.extrudeFaceRegion({});
    // The border's 8 vertices are copied, with 8 walls, 8 edge copies and 8
    // vertical edges.
    EXPECT_EQ(m.vertexCount(), 16u + 8);
    EXPECT_EQ(m.polygonCount(), 9u + 8);
    EXPECT_EQ(m.edgeCount(), edges + 8 + 8);
    for (std::uint32_t f : {0u, 1u, 3u, 4u}) {
        const auto c = corners(m, f);
        EXPECT_EQ(std::count(c.begin(), c.end(), 5u), 1) << f;
        for (std::uint32_t v : c)
            EXPECT_TRUE(v == 5u || v >= 16u) << f;
    }
    expectFreshEdges(m);
    EXPECT_EQ(m.selectedVertexCount, 9u);
    expectCountersMatchFlags(m);
    m.translateSelectedVertices({0, 0, 1});
    EXPECT_EQ(m.vert[5].position, (P{1, 1, 1}));
}

TEST(editMeshExtrusion, emptyRegionOnlyFitsTheFlags)
{
    editMesh m;
    quadGrid(m, 2);
    const auto vertices = m.vertexCount();
    const auto polygons = m.polygonCount();
    const auto edgeCopy = edgeSet(m);
    m.vflag.resize(40, 0);
    m.extrudeFaceRegion({});
    EXPECT_EQ(m.vertexCount(), vertices);
    EXPECT_EQ(m.polygonCount(), polygons);
    EXPECT_EQ(edgeSet(m), edgeCopy);
    EXPECT_EQ(m.vflag.size(), vertices);
    EXPECT_EQ(m.fflag.size(), polygons);
    EXPECT_EQ(m.eflag.size(), m.edgeCount());
}

TEST(editMeshExtrusion, deletedSelectedFacesStayOut)
{
    editMesh m;
    quadGrid(m, 3);
    m.selectFace(0);
    // A deleted face that kept its selected bit.
    m.fflag[8] |= editMesh::FACE_DELETED | editMesh::FACE_SELECTED;
    const auto before = corners(m, 8);
    m.extrudeFaceRegion({});
    EXPECT_EQ(corners(m, 8), before);
    EXPECT_EQ(m.vertexCount(), 16u + 4);
    EXPECT_EQ(m.selectedFaceCount, 1u);
    EXPECT_EQ(m.selectedVertexCount, 4u);
    expectCountersMatchFlags(m);
}

TEST(editMeshExtrusion, facesOneByOne)
{
    editMesh m;
    quadGrid(m, 2);
    for (auto& v : m.vert)
        v.color = VYR::CORE::color(90, 80, 70, 255);
    m.selectFace(0);
    m.selectFace(1);
    m.extrudeSelectedFaces();
    EXPECT_EQ(m.vertexCount(), 9u + 8);
    // The new rings start transparent black; the old corners keep their colour.
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
        EXPECT_EQ(m.vert[v].color, v < 9 ? VYR::CORE::color(90, 80, 70, 255) : VYR::CORE::color(0, 0, 0, 0)) << v;
    EXPECT_EQ(m.polygonCount(), 4u + 8);
    EXPECT_TRUE(m.fflag[0] & editMesh::FACE_SELECTED);
    EXPECT_TRUE(m.fflag[1] & editMesh::FACE_SELECTED);
    EXPECT_EQ(m.selectedFaceCount, 2u);
    EXPECT_EQ(m.selectedVertexCount, 8u);
    // Each face on its own ring, bridged to its old corners.
    const auto a = corners(m, 0), b = corners(m, 1);
    for (std::uint32_t v : a)
        EXPECT_TRUE(std::find(b.begin(), b.end(), v) == b.end());
    EXPECT_EQ(corners(m, 4), (std::vector<std::uint32_t>{0, 1, a[1], a[0]}));
    expectFreshEdges(m);
}

TEST(editMeshExtrusion, triangulateFansFromCornerZero)
{
    editMesh m;
    const std::vector<P> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    m.buildFromPolygons(points, {{0, 1, 2, 3}, {1, 4, 2}, {4, 5, 6, 7, 2}});
    m.selectFace(0);
    m.deleteFace(1);
    m.fflag[0] |= 64; // any other bit is copied as well
    m.triangulate();
    ASSERT_EQ(m.polygonCount(), 5u);
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(corners(m, 1), (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(corners(m, 2), (std::vector<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(corners(m, 4), (std::vector<std::uint32_t>{4, 7, 2}));
    EXPECT_EQ(m.fflag[0], m.fflag[1]);
    EXPECT_TRUE(m.fflag[1] & 64);
    EXPECT_TRUE(m.fflag[1] & editMesh::FACE_SELECTED);
    EXPECT_FALSE(m.fflag[2] & editMesh::FACE_SELECTED);
    EXPECT_EQ(m.fflag.size(), 5u);
    EXPECT_EQ(m.selectedFaceCount, 2u);
    EXPECT_EQ(m.deletedFaceCount, 0u);
    EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);
    expectFreshEdges(m);
    for (const auto& p : m.face)
        EXPECT_NEAR(p.normal.z, 1.0f, 1e-5f);
}

// Polygons after deleted ones leave room to write the fans over the arrays
// themselves; the result is the one written into new arrays, record for
// record, edges and adjacency included.
TEST(editMeshExtrusion, triangulateOverItsOwnArraysGivesTheSameMesh)
{
    const std::vector<P> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    const std::vector<std::vector<std::uint32_t>> live{{0, 1, 2, 3}, {1, 4, 2}, {4, 5, 6, 7, 2}};
    editMesh fresh, over;
    fresh.buildFromPolygons(points, live);
    // Three triangles first, deleted: the live polygons have fans to spare.
    std::vector<std::vector<std::uint32_t>> withDeleted{{0, 1, 3}, {1, 2, 3}, {4, 5, 6}};
    withDeleted.insert(withDeleted.end(), live.begin(), live.end());
    over.buildFromPolygons(points, withDeleted);
    for (std::uint32_t f : {0u, 1u, 2u})
        over.deleteFace(f);
    fresh.selectFace(0);
    over.selectFace(3);
    fresh.fflag[2] |= 64;
    over.fflag[5] |= 64;
    fresh.triangulate();
    over.triangulate();

    ASSERT_EQ(over.polygonCount(), 6u);
    ASSERT_EQ(over.polygonCount(), fresh.polygonCount());
    ASSERT_EQ(over.cornerCount(), fresh.cornerCount());
    for (std::uint32_t f = 0; f < fresh.polygonCount(); ++f) {
        EXPECT_EQ(over.face[f].firstCorner, fresh.face[f].firstCorner);
        EXPECT_EQ(over.face[f].cornerCount, 3u);
        EXPECT_EQ(over.face[f].normal, fresh.face[f].normal);
        EXPECT_EQ(corners(over, f), corners(fresh, f));
    }
    for (std::uint32_t c = 0; c < fresh.cornerCount(); ++c)
        EXPECT_EQ(over.fv[c].polygon, fresh.fv[c].polygon);
    EXPECT_EQ(over.fflag, fresh.fflag);
    EXPECT_TRUE(over.fflag[4] & 64);
    ASSERT_EQ(over.edgeCount(), fresh.edgeCount());
    for (std::uint32_t e = 0; e < fresh.edgeCount(); ++e) {
        EXPECT_EQ(over.edge[e].v0, fresh.edge[e].v0);
        EXPECT_EQ(over.edge[e].v1, fresh.edge[e].v1);
        EXPECT_EQ(over.edge[e].faces, fresh.edge[e].faces);
    }
    EXPECT_EQ(over.ef, fresh.ef);
    EXPECT_EQ(over.ve, fresh.ve);
    EXPECT_EQ(over.selectedFaceCount, 2u);
    EXPECT_EQ(over.deletedFaceCount, 0u);
    EXPECT_EQ(over.deletedCornerCount, 0u);
}
