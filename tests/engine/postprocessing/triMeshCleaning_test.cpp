#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::CORE::color;

namespace {

// Two triangles on the edge 0-1, plus optionally a third with its own apex.
triMesh finMesh(bool third)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}}, {{0, 1, 2}, {1, 0, 3}});
    if (third)
        m.addTriFace(0, 1, 4);
    return m;
}

// Three faces on the edge 1-4 (smaller end 1, larger end 4), each continued
// by a face at vertex 4 alone, one face at vertex 1 alone, and a separate
// triangle made of vertices 0, 12 and 13.
triMesh nonManifoldEdgeWithContinuations()
{
    return makeMesh({{20, 0, 0}, {0, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {1, 0, 0}, {0.5f, 0, 1}, {1.5f, 1, 0},
                        {1.5f, -1, 0}, {1.5f, 0, 1}, {-1, 0.5f, 0}, {-1, -0.5f, 0}, {9, 9, 9}, {21, 0, 0}, {20, 1, 0}},
        {{1, 4, 2}, {4, 1, 3}, {1, 4, 5}, {4, 6, 2}, {3, 7, 4}, {5, 4, 8}, {1, 9, 10}, {0, 12, 13}});
}

// The derived data a mesh holds: trees, topology and both boxes.
struct derived {
    bool tree, topology, ref, vert;
};

derived derivedOf(const triMesh& m)
{
    return {m.hasFaceSpatial() || m.hasVertexSpatial(), m.hasFF(), m.hasBBRef(), m.hasBBVert()};
}

void prime(triMesh& m)
{
    m.computeFaceFaceTopology();
    m.computeFABBTree(1);
    m.computeVABBTree(1);
    m.computedBoundingBoxRef(true);
    m.computedBoundingBoxVert(true);
}

} // namespace

// What each operation leaves of the derived data when it removes something.
TEST(triMeshCleaning, derivedDataLeftBehind)
{
    struct row {
        const char* name;
        std::function<unsigned(triMesh&)> op;
        derived after;
    };
    auto withJunk = [] {
        triMesh m = grid(3);
        const unsigned a = m.addVertex(9, 9, 9); // unreferenced
        m.addTriFace(0, 0, 1);                   // degenerate
        m.addTriFace(1, 2, 5);                   // duplicate of face 0 reversed? kept apart below
        m.addVertex(0, 0, 0);                    // bitwise duplicate of vertex 0
        m.addTriFace(a + 1, 2, 3);
        return m;
    };
    const std::vector<row> rows = {
        {"removeFace", [](triMesh& m) { return m.removeFace(std::vector<bool>(m.fn(), true), 0); },
            {false, false, false, false}},
        {"removeUnReferenceVertex", [](triMesh& m) { return m.removeUnReferenceVertex(); }, {false, false, true, true}},
        {"removeDuplicateVertices", [](triMesh& m) { return m.removeDuplicateVertices(); }, {false, false, true, true}},
        {"removeDegenerateFace", [](triMesh& m) { return m.removeDegenerateFace(); }, {false, false, true, false}},
        {"removeZeroAreaFace", [](triMesh& m) { return m.removeZeroAreaFace(); }, {false, false, true, false}},
        {"removeNotManifoldVertices", [](triMesh& m) { return m.removeNotManifoldVertices() + 1; },
            {false, false, true, true}},
        {"eraseSelectedFaces",
            [](triMesh& m) {
                m.computeFaceFlags();
                m.fFlags(0).setFlag(1);
                return m.eraseSelectedFaces();
            },
            {false, false, true, true}},
    };
    for (const row& r : rows) {
        triMesh m = withJunk();
        prime(m);
        EXPECT_GT(r.op(m), 0u) << r.name;
        const derived d = derivedOf(m);
        EXPECT_EQ(d.tree, r.after.tree) << r.name;
        EXPECT_EQ(d.topology, r.after.topology) << r.name;
        EXPECT_EQ(d.ref, r.after.ref) << r.name;
        EXPECT_EQ(d.vert, r.after.vert) << r.name;
    }
}

TEST(triMeshCleaning, removeFaceWithAllFalseMaskStillRebuilds)
{
    triMesh m = grid(2);
    prime(m);
    EXPECT_EQ(m.removeFace(std::vector<bool>(m.fn(), false), 0), 0u);
    EXPECT_EQ(m.removeFace(std::vector<bool>(m.fn(), false), 5), 5u);
    EXPECT_TRUE(m.hasBBRef());
    EXPECT_FALSE(m.hasBBVert() || m.hasFF() || m.hasFaceSpatial());
    EXPECT_EQ(m.removeFace(std::vector<bool>(3, true), 0), 0u); // shorter than fn
    EXPECT_EQ(m.fn(), 8u);
}

TEST(triMeshCleaning, finsAndNonManifoldEdges)
{
    triMesh two = finMesh(false);
    EXPECT_EQ(two.removeNotManifoldFlagFaces(), 0u);
    EXPECT_EQ(two.removeNotManifoldVertices(), 0u);

    triMesh three = finMesh(true);
    EXPECT_EQ(three.removeNotManifoldFlagFaces(), 3u);
    EXPECT_EQ(three.fn(), 0u);
    EXPECT_EQ(three.vn(), 5u); // vertices are not removed

    triMesh again = finMesh(true);
    EXPECT_EQ(again.removeNotManifoldVertices(), 3u);
    EXPECT_EQ(again.vn(), 0u);

    // Two of the three faces continue into further faces: only the free one goes.
    triMesh cont = finMesh(true);
    const unsigned a = cont.addVertex(1, 1, 0), b = cont.addVertex(1, -1, 0);
    cont.addTriFace(2, 1, a);
    cont.addTriFace(3, b, 1);
    EXPECT_EQ(cont.removeNotManifoldFlagFaces(), 1u);
    EXPECT_EQ(cont.fn(), 4u);
    EXPECT_EQ(faces(cont)[2], (std::vector<unsigned>{2, 1, a}));
}

// Both ends of a non-manifold edge go, with every face at either of them:
// faces that touch only the larger end or only the smaller one included.
// No face here is a flap, so the flap removal the decimation worker runs
// first leaves them all to this one.
TEST(triMeshCleaning, nonManifoldVerticesAreBothEndsOfTheEdge)
{
    triMesh m = nonManifoldEdgeWithContinuations();
    EXPECT_EQ(m.removeNotManifoldFlagFaces(), 0u);
    ASSERT_EQ(m.fn(), 8u);
    EXPECT_EQ(m.removeNotManifoldVertices(), 7u);
    ASSERT_EQ(m.fn(), 1u);
    ASSERT_EQ(m.vn(), 3u);
    EXPECT_EQ(faces(m)[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(m.vPos(1), point(21, 0, 0));
}

TEST(triMeshCleaning, duplicateFacesIgnoreWinding)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {1, 3, 2}});
    m.computeVertexFaceNormals(true);
    EXPECT_EQ(m.removeDuplicateFaces(), 2u);
    EXPECT_EQ(m.fn(), 2u);
    EXPECT_TRUE(m.hasFN()); // carried with the kept faces
    EXPECT_EQ(faces(m).back(), (std::vector<unsigned>{1, 3, 2}));
}

// Equality is bitwise: 0.0 and -0.0 stay apart.
TEST(triMeshCleaning, duplicateVerticesAreBitwiseEqual)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}},
        {{0, 1, 2}, {3, 4, 5}, {6, 3, 4}});
    m.setVertexColor(color(1, 1, 1, 1));
    EXPECT_EQ(m.removeDuplicateVertices(), 2u);
    EXPECT_EQ(m.vn(), 5u);
    EXPECT_TRUE(m.hasVC());
    // Faces 0 and 1 now share the welded vertices; -0 kept its own.
    EXPECT_EQ(m.fV(1, 0), m.fV(0, 1));
    EXPECT_EQ(m.fV(1, 2), m.fV(0, 2));
    EXPECT_NE(m.fV(2, 0), m.fV(0, 0));
    EXPECT_EQ(triMesh().removeDuplicateVertices(), 0u);
}

TEST(triMeshCleaning, unreferencedVerticesShiftIndicesAndAttributes)
{
    triMesh m = makeMesh({{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 3}});
    m.getVertexNormalVector() = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    m.getVertexColorVector() = {color(0, 0, 0, 0), color(1, 0, 0, 0), color(2, 0, 0, 0), color(3, 0, 0, 0)};
    EXPECT_EQ(m.removeUnReferenceVertex(), 1u);
    EXPECT_EQ(faces(m)[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(m.vNor(1).x, 2.0f);
    EXPECT_EQ(m.vCol(2).r, 3);
}

TEST(triMeshCleaning, isolatedPieces)
{
    auto twoPieces = [](unsigned smallFaces) {
        triMesh big = makeMesh({}, {});
        // A strip of 10 faces, then one of smallFaces, far away.
        for (unsigned i = 0; i < 12; ++i)
            big.addVertex(float(i / 2), float(i % 2), 0);
        for (unsigned i = 0; i < 10; ++i)
            big.addTriFace(i, i + 1, i + 2);
        const unsigned base = big.vn();
        for (unsigned i = 0; i < smallFaces + 2; ++i)
            big.addVertex(100 + float(i / 2), float(i % 2), 0);
        for (unsigned i = 0; i < smallFaces; ++i)
            big.addTriFace(base + i, base + i + 1, base + i + 2);
        return big;
    };
    triMesh m = twoPieces(3);
    EXPECT_EQ(m.removeIsolatePieces(2), 0u);
    EXPECT_EQ(m.fn(), 13u);
    EXPECT_EQ(m.removeIsolatePieces(3), 1u);
    EXPECT_EQ(m.fn(), 10u);

    triMesh n = twoPieces(3);
    EXPECT_EQ(n.removeMinorIsolatePieces(), 2u);
    EXPECT_EQ(n.fn(), 10u);

    // Equal sizes: the piece holding face 0 stays.
    triMesh e = twoPieces(10);
    EXPECT_EQ(e.removeMinorIsolatePieces(), 2u);
    EXPECT_EQ(e.fn(), 10u);
    EXPECT_EQ(e.fV(0, 0), 0u);
}

TEST(triMeshCleaning, degenerateAndAreaRanges)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {4, 4, 0}}, {{4, 4, 1}, {0, 1, 2}, {0, 1, 3}});
    EXPECT_EQ(m.removeDegenerateFace(), 1u);
    EXPECT_EQ(m.removeDegenerateFace(), 0u); // collinear is not degenerate here
    EXPECT_EQ(m.removeZeroAreaFace(), 1u);
    EXPECT_EQ(m.fn(), 1u);

    // Areas 1, 1.5, 2 against the range (1, 2): only 1.5 stays, in one call.
    triMesh r = makeMesh({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1.5f, 0}, {0, 2, 0}}, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}});
    EXPECT_EQ(r.removeFaceOutOfRangeArea(1, 2), 2u);
    EXPECT_EQ(faces(r), (std::vector<std::vector<unsigned>>{{0, 1, 3}}));
}

TEST(triMeshCleaning, eraseSelectedAndCropCarryTheSelection)
{
    triMesh none = grid(2);
    EXPECT_EQ(none.eraseSelectedFaces(), 0u);
    EXPECT_EQ(none.fn(), 8u);

    triMesh m
        = makeMesh({{0, 0.1f, 0}, {1, 0.2f, 0}, {0, 0.3f, 0}, {5, 0, 0}, {6, 1, 0}, {5, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    m.computeFaceFlags();
    m.fFlags(0).setFlag(1);
    m.crop(3, 0);
    EXPECT_EQ(m.fn(), 2u);
    m.crop(1, 0);
    ASSERT_EQ(m.fn(), 1u);
    EXPECT_EQ(m.vn(), 3u);
    EXPECT_TRUE(m.isFaceSelected(0));
    EXPECT_EQ(m.eraseSelectedFaces(), 1u);
    EXPECT_EQ(m.vn(), 0u);
}

TEST(triMeshCleaning, filterRangeMapThresholds)
{
    struct row {
        bool grid;
        unsigned threshold;
        float maxEdge;
        unsigned byEdge, byArea;
    };
    // A 3 x 3 grid: 18 faces of equal area (level 0 each). Or a 3-4-5
    // triangle (area 6, level 255) beside one of area 0.5 (level 0).
    const triMesh pair
        = makeMesh({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    for (const row& r : std::vector<row>{{true, 0, 10, 0, 18}, {true, 256, 10, 0, 0}, {true, 256, 0, 18, 0},
             {false, 255, 6, 0, 1}, {false, 255, 5, 1, 0}}) {
        triMesh m = r.grid ? grid(3) : pair;
        unsigned e = 9, a = 9, p = 9;
        EXPECT_EQ(m.filterRangeMap(e, a, p, r.threshold, 0, r.maxEdge), r.byEdge + r.byArea);
        EXPECT_EQ(e, r.byEdge);
        EXPECT_EQ(a, r.byArea);
        EXPECT_EQ(p, 0u);
    }

    // The area levels run over the faces that passed the edge test only: a
    // large face with long edges does not squeeze the others' levels. Areas
    // 50 (edges 10), 1 and 2: against 1..2 the area-2 face is level 255.
    triMesh three = makeMesh(
        {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 0, 0}, {22, 0, 0}, {20, 1, 0}, {30, 0, 0}, {32, 0, 0}, {30, 2, 0}},
        {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    unsigned e = 9, a = 9, p = 9;
    EXPECT_EQ(three.filterRangeMap(e, a, p, 128, 0, 5), 2u);
    EXPECT_EQ(e, 1u);
    EXPECT_EQ(a, 1u);
    ASSERT_EQ(three.fn(), 1u);
    EXPECT_EQ(three.vPos(three.fV0(0)).x, 20.0f);
}
