#include "engine/postprocessing/meshRepair.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::MESH::POSTPROCESSING::repairMesh;
using VYR::MESH::POSTPROCESSING::repairTriMesh;

TEST(meshRepair, manifoldMeshesComeBackUnchanged)
{
    struct row {
        const char* name;
        triMesh mesh;
    };
    std::vector<row> rows;
    rows.push_back({"tetrahedron", tetrahedron()});
    rows.push_back({"single triangle", makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})});
    rows.push_back({"grid", grid(3)});
    // Three fins on one edge: the walk passes each face twice.
    rows.push_back({"three fins",
        makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}})});
    for (row& r : rows) {
        r.mesh.computeVertexFaceNormalizedNormals(true);
        triMesh out;
        EXPECT_EQ(repairMesh(&r.mesh, &out), 0) << r.name;
        EXPECT_EQ(faces(out), faces(r.mesh)) << r.name;
        ASSERT_EQ(out.vn(), r.mesh.vn()) << r.name;
        for (unsigned v = 0; v < out.vn(); ++v) {
            EXPECT_EQ(out.vPos(v).x, r.mesh.vPos(v).x) << r.name;
            EXPECT_EQ(out.vNor(v).z, r.mesh.vNor(v).z) << r.name;
        }
    }
}

TEST(meshRepair, bowTieIsRemovedWhole)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    EXPECT_EQ(repairMesh(&m, &m), 1);
    EXPECT_EQ(m.vn(), 0u);
    EXPECT_EQ(m.fn(), 0u);
}

TEST(meshRepair, deletedFacesAndUnusedVerticesAreDropped)
{
    flaggedMesh m;
    for (const point& p : {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(1, 1, 0), point(7, 7, 7)})
        m.addVertex(p);
    m.addTriFace(0, 1, 2);
    m.addTriFace(1, 3, 2);
    m.deleted = {1};
    triMesh out;
    EXPECT_EQ(repairMesh(&m, &out), 0);
    EXPECT_EQ(out.fn(), 1u);
    EXPECT_EQ(out.vn(), 3u);  // vertices 3 and 4 lost their faces
    EXPECT_TRUE(out.hasVN()); // zero normals when the input has none
    EXPECT_EQ(out.vNor(0).x, 0.0f);
}

// Compaction renumbers the survivors: each keeps its own normal. A bow tie
// in front of a lone triangle is removed whole, so the triangle's vertices
// 5, 6 and 7 come out as 0, 1 and 2 with the normals they had.
TEST(meshRepair, normalsFollowTheirVerticesThroughCompaction)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
        {{0, 1, 2}, {0, 3, 4}, {5, 6, 7}});
    m.computeVertexFaceNormals(true);
    for (unsigned v = 0; v < m.vn(); ++v)
        m.vNor(v) = point(float(v), float(10 + v), float(20 + v));
    triMesh out;
    EXPECT_EQ(repairMesh(&m, &out), 1);
    ASSERT_EQ(out.vn(), 3u);
    EXPECT_EQ(faces(out), (std::vector<std::vector<unsigned>>{{0, 1, 2}}));
    for (unsigned v = 0; v < 3; ++v) {
        EXPECT_EQ(out.vPos(v).x, m.vPos(5 + v).x) << v;
        EXPECT_EQ(out.vPos(v).y, m.vPos(5 + v).y) << v;
        EXPECT_EQ(out.vNor(v).x, float(5 + v)) << v;
        EXPECT_EQ(out.vNor(v).y, float(15 + v)) << v;
        EXPECT_EQ(out.vNor(v).z, float(25 + v)) << v;
    }
}

TEST(meshRepair, nullInputsAndPinchedChains)
{
    triMesh out = tetrahedron();
    EXPECT_EQ(repairMesh(nullptr, &out), 0);
    EXPECT_EQ(out.fn(), 0u);
    triMesh in = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    EXPECT_EQ(repairMesh(&in, nullptr), 1);
    EXPECT_EQ(in.fn(), 2u);

    // A chain of eight diamonds pinched at seven vertices: one pass takes
    // every pinch with its faces, the second finds nothing; the two end
    // faces that touch no pinch stay.
    triMesh chain;
    unsigned prev = chain.addVertex(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        const float x = float(i) * 2;
        const unsigned a = chain.addVertex(x + 1, 1, 0), b = chain.addVertex(x + 1, -1, 0);
        const unsigned c = chain.addVertex(x + 2, 0, 0);
        chain.addTriFace(prev, a, b);
        chain.addTriFace(a, c, b);
        prev = c;
    }
    EXPECT_EQ(repairMesh(&chain, &chain), 7);
    EXPECT_EQ(chain.fn(), 2u);
}

// A hexagonal fan around w pinched at two opposite rim vertices: the first
// pass takes both pinches with their faces, which leaves w with two
// separate faces, so the second pass takes w too. The result sums the
// passes: 2 + 1.
TEST(meshRepair, resultSumsThePasses)
{
    triMesh m;
    const unsigned w = m.addVertex(0, 0, 0);
    for (int k = 0; k < 6; ++k)
        m.addVertex(std::cos(float(k) * 1.0471976f), std::sin(float(k) * 1.0471976f), 0);
    for (unsigned k = 0; k < 6; ++k)
        m.addTriFace(w, 1 + k, 1 + (k + 1) % 6);
    const unsigned a = m.addVertex(2, 0.5f, 0), b = m.addVertex(2, -0.5f, 0);
    const unsigned c = m.addVertex(-2, -0.5f, 0), d = m.addVertex(-2, 0.5f, 0);
    m.addTriFace(1, a, b); // touches the fan at rim vertex 0 only
    m.addTriFace(4, c, d); // and at rim vertex 3
    EXPECT_EQ(repairMesh(&m, &m), 3);
    EXPECT_EQ(m.fn(), 0u);
    EXPECT_EQ(m.vn(), 0u);
}

// Faces that repeat a vertex make walks that never come back to their
// start: such a vertex counts as non-manifold instead of hanging the repair.
TEST(meshRepair, facesRepeatingAVertexEndTheirWalk)
{
    triMesh m = grid(2);
    m.addTriFace(4, 5, 4);
    m.addTriFace(0, 0, 0);
    EXPECT_GE(repairMesh(&m, &m), 1);
    EXPECT_LT(m.fn(), 10u);
}

// Loading sizes the adjacency with the faces only when the mesh has it
// enabled; a mesh loaded so can compute it at once.
TEST(meshRepair, loadingSizesTheAdjacencyWhenEnabled)
{
    const triMesh in = tetrahedron();
    for (const bool enabled : {false, true}) {
        repairTriMesh m;
        m.adjacencyEnabled = enabled;
        ASSERT_TRUE(VYR::MESH::POSTPROCESSING::loadRepairMesh(&in, &m));
        EXPECT_EQ(m.liveFaceCount, 4u);
        ASSERT_EQ(m.adjacentFace.size(), enabled ? 12u : 0u) << enabled;
        ASSERT_EQ(m.adjacentEdge.size(), enabled ? 12u : 0u) << enabled;
        if (enabled) {
            m.computeFaceFaceAdjacency();
            EXPECT_EQ(m.removeNonManifoldVertices(), 0u);
        }
    }
}

TEST(meshRepair, userBitsStartAt0x400PerMesh)
{
    repairTriMesh a, b;
    const auto bit = a.takeUserBit();
    EXPECT_EQ(bit, 0x400u);
    EXPECT_EQ(b.takeUserBit(), 0x400u);
    EXPECT_EQ(a.takeUserBit(), 0x800u);
    a.releaseUserBit(bit); // not the last one: nothing
    EXPECT_EQ(a.takeUserBit(), 0x1000u);
}
