// The polyline cut: inserting points into faces, cutting along the path
// between them, and the flood fill that stops at the cut; then the whole cut
// on the sample lower arch and on a generated arch.
#include "engine/editing/editMeshNode.h"
#include "tests/engine/editing/editMeshTestSupport.h"
#include "tests/engine/editing/planeCutPath.h"

#include "bench/archMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

using VYR::MESH::editMesh;
using VYR::MESH::polylineCutPathVertex;
using P = VYR::MATH::point3<float>;

using editMeshTest::corners;

namespace {

void build(editMesh& m, const std::vector<P>& points, const std::vector<std::vector<std::uint32_t>>& polygons)
{
    ASSERT_TRUE(m.buildFromPolygons(points, polygons));
}

// Two triangles over the unit square: (0, 1, 2) and (0, 2, 3).
void twoTriangles(editMesh& m) { build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}); }

// The kept vertex-edge lists list, per vertex, the live edges a rebuild
// would.
void expectAdjacencyAsRebuilt(editMesh& m)
{
    editMesh fresh(m);
    fresh.computeVertexEdgeAdjacency();
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v) {
        std::multiset<std::uint32_t> kept, rebuilt;
        for (std::uint32_t i = 0; i < m.vert[v].edgeCount; ++i)
            kept.insert(m.ve[m.vert[v].firstEdge + i]);
        for (std::uint32_t i = 0; i < fresh.vert[v].edgeCount; ++i)
            rebuilt.insert(fresh.ve[fresh.vert[v].firstEdge + i]);
        EXPECT_EQ(kept, rebuilt) << "vertex " << v;
    }
}

// Every live edge lists exactly the live faces that have it as a side,
// found by scanning the faces' corners.
void expectEdgesListTheFacesOnTheirSides(editMesh& m)
{
    for (std::uint32_t e = 0; e < m.edgeCount(); ++e) {
        if (!m.isEdgeLive(e))
            continue;
        const std::uint32_t a = m.edge[e].v0, b = m.edge[e].v1;
        std::multiset<std::uint32_t> listed, sides;
        for (std::uint32_t j = 0; j < m.edge[e].faceCount(); ++j)
            listed.insert(editMesh::entryPolygon(m.ef[m.edge[e].faceStart() + j]));
        for (std::uint32_t f = 0; f < m.polygonCount(); ++f) {
            if (!m.isFaceLive(f))
                continue;
            const auto c = corners(m, f);
            for (std::size_t k = 0; k < c.size(); ++k) {
                const std::uint32_t u = c[k], w = c[(k + 1) % c.size()];
                if ((u == a && w == b) || (u == b && w == a))
                    sides.insert(f);
            }
        }
        EXPECT_EQ(listed, sides) << "edge " << e << " (" << a << ", " << b << ")";
    }
}

std::vector<polylineCutPathVertex> records(std::initializer_list<std::int32_t> kinds)
{
    std::vector<polylineCutPathVertex> out;
    for (std::int32_t k : kinds) {
        polylineCutPathVertex r;
        r.kind = k;
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST(editMeshCut, insertReusesCornersAndSplitsEdges)
{
    editMesh m;
    twoTriangles(m);
    std::vector<std::uint32_t> out;
    EXPECT_EQ(m.insertPointOnFace({1, 1, 0}, 0, out, 1e-13f), 2u);
    EXPECT_EQ(m.vertexCount(), 4u);
    EXPECT_EQ(m.polygonCount(), 2u);
    EXPECT_TRUE(out.empty());

    // A point on the shared diagonal splits it and stands where asked.
    const std::uint32_t v = m.insertPointOnFace({0.25f, 0.25f, 0}, 0, out, 1e-6f);
    EXPECT_EQ(v, 4u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(m.vert[v].position.x, 0.25f);
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{0, 1, 2, 4}));
    EXPECT_EQ(corners(m, 1), (std::vector<std::uint32_t>{0, 4, 2, 3}));
    EXPECT_LT(m.findEdge(0, 4), m.edgeCount());
    EXPECT_LT(m.findEdge(4, 2), m.edgeCount());
    EXPECT_EQ(m.findEdge(0, 2), m.invalidIndex);
    expectAdjacencyAsRebuilt(m);
}

TEST(editMeshCut, insertInsideMakesAFan)
{
    editMesh m;
    twoTriangles(m);
    m.selectFace(0);
    std::vector<std::uint32_t> out;
    const P p{0.7f, 0.3f, 0};
    const std::uint32_t q = m.insertPointOnFace(p, 0, out, 1e-13f);
    EXPECT_EQ(q, 4u);
    EXPECT_EQ(q, m.vertexCount() - 1);
    EXPECT_EQ(m.vert[q].position.x, p.x);
    ASSERT_EQ(out, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(corners(m, 2), (std::vector<std::uint32_t>{0, 1, 4}));
    EXPECT_EQ(corners(m, 3), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(corners(m, 4), (std::vector<std::uint32_t>{2, 0, 4}));
    EXPECT_TRUE(m.fflag[0] & editMesh::FACE_DELETED);
    EXPECT_FALSE(m.fflag[0] & editMesh::FACE_SELECTED);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.deletedFaceCount, 1u);
    // The old face is gone from its edges, the spokes join the triangles.
    for (const auto& e : m.edge)
        for (std::uint32_t j = 0; j < e.faceCount(); ++j)
            EXPECT_NE(editMesh::entryPolygon(m.ef[e.faceStart() + j]), 0u);
    const std::uint32_t spoke = m.findEdge(1, q);
    ASSERT_LT(spoke, m.edgeCount());
    EXPECT_EQ(m.edge[spoke].faceCount(), 2u);
    expectAdjacencyAsRebuilt(m);
    expectEdgesListTheFacesOnTheirSides(m);
    // A fill at once reads the spokes: with the spokes to corners 1 and 2
    // selected, triangle (1, 2, q) stands alone and the other two reach the
    // old face 1 across the diagonal.
    m.selectEdge(m.findEdge(1, q));
    m.selectEdge(m.findEdge(2, q));
    std::vector<std::uint32_t> filled;
    m.floodFillFaceRegion(2, filled);
    EXPECT_EQ(filled, (std::vector<std::uint32_t>{2, 4, 1}));
    filled.clear();
    m.floodFillFaceRegion(3, filled);
    EXPECT_EQ(filled, (std::vector<std::uint32_t>{3}));
    m.deselectEdge(m.findEdge(1, q));
    m.deselectEdge(m.findEdge(2, q));
    // A second point in a fan triangle, and the edges still read as fresh.
    out.clear();
    m.insertPointOnFace({0.5f, 0.1f, 0}, 2, out, 1e-13f);
    expectAdjacencyAsRebuilt(m);
    expectEdgesListTheFacesOnTheirSides(m);
    m.triangulate();
    EXPECT_EQ(m.polygonCount(), 1u + 2 + 3);
}

TEST(editMeshCut, cutJoinsEachPairOnceInTheSmallestFace)
{
    // Faces 0 and 1 both hold vertices 0 and 2, apart; 0 and 1 are joined.
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {-1, 0, 0}}, {{0, 1, 2, 3}, {2, 4, 0, 5}});
    std::map<std::uint32_t, std::vector<std::uint32_t>> faceMap;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> done;
    m.cutAlongVertexPath(records({0, 0, 2}), faceMap, done, {0, 1, 0});
    EXPECT_EQ(m.polygonCount(), 2u);
    EXPECT_TRUE(done.empty());

    // The pair given twice, once as a crossing and once as a point.
    m.cutAlongVertexPath(records({2, 0, 0}), faceMap, done, {0, 2, 0});
    ASSERT_EQ(m.polygonCount(), 3u);
    EXPECT_EQ(corners(m, 0).size() + corners(m, 2).size(), 6u);
    EXPECT_EQ(corners(m, 1), (std::vector<std::uint32_t>{2, 4, 0, 5}));
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(faceMap[0], (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(faceMap[2], (std::vector<std::uint32_t>{2}));
    m.cutAlongVertexPath(records({0, 0}), faceMap, done, {2, 0});
    EXPECT_EQ(m.polygonCount(), 3u);

    // Other kinds and invalid vertices are skipped.
    m.cutAlongVertexPath(records({1, 0}), faceMap, done, {4, 5});
    m.cutAlongVertexPath(records({0, 0}), faceMap, done, {4, 99});
    EXPECT_EQ(m.polygonCount(), 3u);

    // Consecutive corners are a side of the face, not a chord, even with no
    // edge to say so: the quad's first side leaves it whole.
    editMesh bare;
    for (const P& p : {P{0, 0, 0}, P{1, 0, 0}, P{1, 1, 0}, P{0, 1, 0}})
        bare.addVertex(p.x, p.y, p.z);
    bare.addQuad(0, 1, 2, 3, false);
    std::map<std::uint32_t, std::vector<std::uint32_t>> quadAt{{0, {0}}, {1, {0}}};
    done.clear();
    bare.cutAlongVertexPath(records({0, 0}), quadAt, done, {0, 1});
    EXPECT_EQ(bare.polygonCount(), 1u);
    EXPECT_EQ(corners(bare, 0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(editMeshCut, floodFillStopsAtSelectedEdgesAndReadsTwoEntries)
{
    // A 3 x 3 quad grid; the edges around the centre quad are selected.
    editMesh grid;
    std::vector<P> points;
    std::vector<std::vector<std::uint32_t>> quads;
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned i = 0; i < 4; ++i)
            points.push_back({float(i), float(j), 0});
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned i = 0; i < 3; ++i)
            quads.push_back({j * 4 + i, j * 4 + i + 1, j * 4 + i + 5, j * 4 + i + 4});
    build(grid, points, quads);
    std::vector<std::uint32_t> out;
    grid.floodFillFaceRegion(4, out);
    EXPECT_EQ(out.size(), 9u);
    for (auto [a, b] : {std::pair{5u, 6u}, {6u, 10u}, {10u, 9u}, {9u, 5u}})
        grid.selectEdge(grid.findEdge(a, b));
    out.clear();
    grid.floodFillFaceRegion(4, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{4}));
    out.assign(1, 77);
    grid.floodFillFaceRegion(0, out);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out.front(), 77u);
    EXPECT_TRUE(std::find(out.begin(), out.end(), 4u) == out.end());

    // Three faces on one edge: only the first two are neighbours there.
    editMesh fin;
    build(fin, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    out.clear();
    fin.floodFillFaceRegion(0, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 1}));
    out.clear();
    fin.floodFillFaceRegion(2, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{2, 0, 1}));
}

namespace {

// The whole cut around the top of a mesh: every pair of the path becomes an
// edge, the fill from a face inside the loop returns exactly the faces above
// the plane in its piece, and the fills from both sides share no face and
// cover the piece.
void cutAroundTheTop(editMesh& m, const P& up, float depth, unsigned points)
{
    planeCutPath::planeLoop loop;
    std::uint32_t top;
    ASSERT_TRUE(planeCutPath::traceLoop(m, up, depth, loop, top));
    ASSERT_GE(loop.faces.size(), 20u);
    const auto cut = planeCutPath::runPlaneCut(m, loop, points);
    EXPECT_EQ(cut.pointVertices.size(), std::min<std::size_t>(points, loop.faces.size()));
    for (std::size_t i = 0; i + 1 < cut.pathVertices.size(); ++i)
        ASSERT_LT(m.findEdge(cut.pathVertices[i], cut.pathVertices[i + 1]), m.edgeCount()) << i;
    EXPECT_EQ(m.selectedEdgeCount, cut.pathVertices.size() - 1);

    std::vector<std::uint32_t> around;
    m.collectVertexFaces(top, around);
    std::vector<std::uint32_t> live;
    m.filterFaces(around, live);
    ASSERT_FALSE(live.empty());
    const std::uint32_t seed = live.front();
    std::vector<std::uint32_t> inside;
    m.floodFillFaceRegion(seed, inside);

    // The faces along the loop now lie on one side of the plane: the piece
    // above it that holds the seed, through every shared edge.
    auto centreAbove = [&](std::uint32_t f) { return loop.normal.dot(m.getFaceCenter(f)) > loop.offset; };
    std::set<std::uint32_t> expected{seed};
    std::vector<std::uint32_t> stack{seed};
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        const auto c = corners(m, f);
        for (std::size_t k = 0; k < c.size(); ++k) {
            const std::uint32_t e = m.findEdge(c[k], c[(k + 1) % c.size()]);
            for (std::uint32_t j = 0; j < m.edge[e].faceCount(); ++j) {
                const std::uint32_t g = editMesh::entryPolygon(m.ef[m.edge[e].faceStart() + j]);
                if (centreAbove(g) && expected.insert(g).second)
                    stack.push_back(g);
            }
        }
    }
    const std::set<std::uint32_t> insideSet(inside.begin(), inside.end());
    EXPECT_EQ(insideSet.size(), inside.size());
    EXPECT_EQ(insideSet, expected);

    // The other side, from the face across the first cut edge.
    const std::uint32_t e = m.findEdge(cut.pathVertices[0], cut.pathVertices[1]);
    const std::uint32_t f0 = editMesh::entryPolygon(m.ef[m.edge[e].faceStart()]);
    const std::uint32_t f1 = editMesh::entryPolygon(m.ef[m.edge[e].faceStart() + 1]);
    const std::uint32_t outsideSeed = insideSet.count(f0) ? f1 : f0;
    ASSERT_FALSE(insideSet.count(outsideSeed));
    std::vector<std::uint32_t> outside;
    m.floodFillFaceRegion(outsideSeed, outside);
    std::set<std::uint32_t> both(inside.begin(), inside.end());
    both.insert(outside.begin(), outside.end());
    EXPECT_EQ(both.size(), inside.size() + outside.size());
    // The piece, filled with the cut edges cleared.
    const auto flags = m.eflag;
    for (auto& f : m.eflag)
        f &= static_cast<unsigned char>(~editMesh::EDGE_SELECTED);
    std::vector<std::uint32_t> piece;
    m.floodFillFaceRegion(seed, piece);
    m.eflag = flags;
    EXPECT_EQ(both, std::set<std::uint32_t>(piece.begin(), piece.end()));
    for (std::uint32_t f : piece)
        EXPECT_TRUE(m.isFaceLive(f));
}

void loadLowerArch(editMesh& m)
{
    VYR::MESH::EDITING::editMeshNode node;
    const auto path = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/lower.stl";
    ASSERT_TRUE(node.readStlFromFile(path.string(), true, nullptr));
    m = *node.getEditMesh();
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
}

void loadArch(editMesh& m, unsigned faces)
{
    const auto arch = VYR::BENCH::makeClosedArchMesh(faces, 7);
    ASSERT_TRUE(m.buildFromTriangles(arch.positions, arch.triangles));
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
}

} // namespace

TEST(editMeshCut, lowerArchAroundOneCrown)
{
    editMesh m;
    loadLowerArch(m);
    // Three millimetres below the highest cusp: a loop of about 230 faces.
    cutAroundTheTop(m, {0, 1, 0}, 3.0f, 500);
}

TEST(editMeshCut, generatedArchAroundOneTooth)
{
    editMesh m;
    loadArch(m, 200000);
    cutAroundTheTop(m, {0, 0, 1}, 1.0f, 500);
}

TEST(editMeshCut, keptAdjacencyGivesTheSameMeshAsRebuilding)
{
    editMesh kept;
    loadLowerArch(kept);
    editMesh rebuilt(kept);
    planeCutPath::planeLoop loop;
    std::uint32_t top;
    ASSERT_TRUE(planeCutPath::traceLoop(kept, {0, 1, 0}, 1.5f, loop, top));
    const auto a = planeCutPath::runPlaneCut(kept, loop, 500, false);
    const auto b = planeCutPath::runPlaneCut(rebuilt, loop, 500, true);
    EXPECT_EQ(a.pathVertices, b.pathVertices);
    ASSERT_EQ(kept.vertexCount(), rebuilt.vertexCount());
    ASSERT_EQ(kept.polygonCount(), rebuilt.polygonCount());
    ASSERT_EQ(kept.cornerCount(), rebuilt.cornerCount());
    for (std::uint32_t v = 0; v < kept.vertexCount(); ++v) {
        const auto &x = kept.vert[v], &y = rebuilt.vert[v];
        ASSERT_EQ(std::memcmp(&x.position, &y.position, sizeof x.position), 0) << v;
        ASSERT_EQ(std::memcmp(&x.normal, &y.normal, sizeof x.normal), 0) << v;
        ASSERT_EQ(x.color.r, y.color.r);
        ASSERT_EQ(x.firstEdge, y.firstEdge) << v;
        ASSERT_EQ(x.edgeCount, y.edgeCount) << v;
    }
    for (std::uint32_t f = 0; f < kept.polygonCount(); ++f) {
        ASSERT_EQ(kept.face[f].firstCorner, rebuilt.face[f].firstCorner) << f;
        ASSERT_EQ(kept.face[f].cornerCount, rebuilt.face[f].cornerCount) << f;
    }
    for (std::uint32_t c = 0; c < kept.cornerCount(); ++c) {
        ASSERT_EQ(kept.fv[c].polygon, rebuilt.fv[c].polygon) << c;
        ASSERT_EQ(kept.fv[c].vertex, rebuilt.fv[c].vertex) << c;
    }
}
