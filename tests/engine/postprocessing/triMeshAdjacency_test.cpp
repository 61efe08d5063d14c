/*
 * Checks which neighbours computeFaceFaceTopology links to each face, and when the face and vertex
 * search trees exist. The tests build tiny meshes, compute the derived data and read it back
 * through f2f and f2fNum or the has queries, against values counted by hand from the shared edges.
 * Derived data does not follow edits by itself: after the indices change, the topology has to be
 * computed again.
 */
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;

namespace {

// k faces on the edge 0-1, each with its own apex.
triMesh fan(unsigned k)
{
    triMesh m;
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    for (unsigned i = 0; i < k; ++i) {
        m.addVertex(0.5f, float(i + 1), float(i));
        m.addTriFace(0, 1, 2 + i);
    }
    return m;
}

// Gathers (face, neighbour) links in a set, so neither the order of the neighbours nor a repeated
// one affects a comparison.
std::set<std::pair<unsigned, unsigned>> pairs(const triMesh& m)
{
    std::set<std::pair<unsigned, unsigned>> out;
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned k = 0; k < m.f2fNum(f); ++k)
            out.insert({f, m.f2f(f, k)});
    return out;
}

} // namespace

TEST(triMeshAdjacency, facesOnOneEdgePairAsTheRecordsMeet)
{
    using P = std::set<std::pair<unsigned, unsigned>>;
    // Entry k - 1 belongs to k faces. Three faces all link to one another, but four split into the
    // pairs 0-1 and 2-3.
    const std::vector<P> expected = {
        {},
        {{0, 1}, {1, 0}},
        {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}},
        {{0, 1}, {1, 0}, {2, 3}, {3, 2}},
    };
    for (unsigned k = 1; k <= 4; ++k) {
        triMesh m = fan(k);
        m.computeFaceFaceTopology();
        ASSERT_TRUE(m.hasFF()) << k;
        EXPECT_EQ(pairs(m), expected[k - 1]) << k << " faces";
    }
}

TEST(triMeshAdjacency, closedAndSmallCases)
{
    triMesh t = tetrahedron();
    t.computeFaceFaceTopology();
    for (unsigned f = 0; f < 4; ++f)
        EXPECT_EQ(t.f2fNum(f), 3u);

    triMesh two = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    two.computeFaceFaceTopology();
    EXPECT_EQ(two.f2fNum(0), 1u);
    EXPECT_EQ(two.f2f(0, 0), 1u);

    // No faces leaves hasFF false, whereas a single face gets topology with zero neighbours.
    triMesh empty;
    empty.computeFaceFaceTopology();
    EXPECT_FALSE(empty.hasFF());

    triMesh one = fan(1);
    one.computeFaceFaceTopology();
    EXPECT_TRUE(one.hasFF());
    EXPECT_EQ(one.f2fNum(0), 0u);

    // A face naming the same edge twice keeps one record.
    triMesh twice = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 2}});
    twice.computeFaceFaceTopology();
    EXPECT_EQ(twice.f2fNum(0), 1u);
}

TEST(triMeshAdjacency, treesAreOwnedAndKeptOnEmptyMeshes)
{
    triMesh m = tetrahedron();
    m.computeFABBTree(2);
    m.computeVABBTree(2);
    EXPECT_TRUE(m.hasFaceSpatial() && m.hasVertexSpatial());
    float d = 0;
    point closest;
    // 99 is no face of this mesh, so the 0 expected below must come from the query. Face 0 lies in
    // z = 0, at distance 1 from the query point.
    unsigned face = 99;
    EXPECT_TRUE(m.getClosestPoint({0.2f, 0.2f, -1}, 5, d, closest, face));
    EXPECT_EQ(face, 0u);
    m.clearSpatialIndexing();
    m.clearSpatialIndexing();
    EXPECT_FALSE(m.hasFaceSpatial() || m.hasVertexSpatial());

    triMesh points = makeMesh({{0, 0, 0}}, {});
    points.computeFABBTree(1);
    EXPECT_FALSE(points.hasFaceSpatial());
    points.computeVABBTree(1);
    EXPECT_TRUE(points.hasVertexSpatial());

    // A mesh that had faces and a tree and lost the faces keeps the tree.
    triMesh emptied = tetrahedron();
    emptied.computeFABBTree(2);
    const auto* tree = emptied.getFaceSpatial();
    emptied.getFaceIndexVector().clear();
    emptied.computeFABBTree(2);
    ASSERT_TRUE(emptied.hasFaceSpatial());
    EXPECT_EQ(emptied.getFaceSpatial(), tree);
}

TEST(triMeshAdjacency, topologyIsRebuiltAfterAFaceEdit)
{
    // A strip of four triangles; face 3 is then moved to the other end, so
    // the arrays keep their size while the neighbours change.
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 0, 0}},
        {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}});
    m.computeFaceFaceTopology();
    using P = std::set<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(pairs(m), (P{{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 2}}));
    // Turns (4, 3, 5) into (1, 0, 6): edge 3-4 shared with face 2 is given up, edge 0-1 shared
    // with face 0 is gained. hasFF stays true through this, so it does not tell whether the links
    // are current.
    m.fV0(3) = 1;
    m.fV1(3) = 0;
    m.fV2(3) = 6;
    ASSERT_TRUE(m.hasFF());
    m.computeFaceFaceTopology();
    EXPECT_EQ(pairs(m), (P{{0, 1}, {1, 0}, {1, 2}, {2, 1}, {0, 3}, {3, 0}}));
}
