// Boundary loops traced over real edit meshes, and polyline thinning.
#include "engine/editing/boundaryLoops.h"
#include "engine/editing/polylineThinning.h"

#include "engine/mesh/editMesh.h"

#include <gtest/gtest.h>

using namespace VYR::MESH::EDITING;
using VYR::MESH::editMesh;
using P = VYR::MATH::point3<float>;

namespace {

void build(editMesh& m, const std::vector<P>& points, const std::vector<std::vector<std::uint32_t>>& polygons)
{
    ASSERT_TRUE(m.buildFromPolygons(points, polygons));
    m.ensureVertexEdgeAdjacency();
}

unsigned edgeOf(editMesh& m, unsigned a, unsigned b) { return m.findEdge(a, b); }

} // namespace

TEST(boundaryLoops, singleTriangleWalksAgainstTheWindingWithinTheStepLimit)
{
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const unsigned ab = edgeOf(m, 0, 1);
    std::vector<int> v, pre, e;
    EXPECT_EQ(traceBoundaryLoop(m, ab, 4, v, pre, e), 3);
    EXPECT_EQ(v, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(pre, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(traceBoundaryLoop(m, ab, 3, v, pre, e), 2);
    EXPECT_EQ(v, (std::vector<int>{1, 0}));
    EXPECT_EQ(traceBoundaryLoop(m, ab, 100, v, pre, e), 3);

    EXPECT_EQ(edgeStartInFace(m, ab, 0), 0);
    EXPECT_EQ(edgeEndInFace(m, ab, 0), 1);
    EXPECT_EQ(vertexBeforeEdge(m, 0, ab), 2);
    EXPECT_EQ(cornerOfVertex(m, 0, 2), 2u);
    EXPECT_EQ(cornerOfVertex(m, 0, 7), 16000000u);
}

TEST(boundaryLoops, squareHoleInAGridGivesItsFourCorners)
{
    // A 3 x 3 grid of quads without its middle one.
    editMesh m;
    std::vector<P> pts;
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned i = 0; i < 4; ++i)
            pts.push_back({float(i), float(j), 0});
    std::vector<std::vector<std::uint32_t>> quads;
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned i = 0; i < 3; ++i)
            if (i != 1 || j != 1)
                quads.push_back({j * 4 + i, j * 4 + i + 1, (j + 1) * 4 + i + 1, (j + 1) * 4 + i});
    build(m, pts, quads);
    std::vector<int> v, pre, e;
    const int n = traceBoundaryLoop(m, edgeOf(m, 5, 6), m.edgeCount(), v, pre, e);
    ASSERT_EQ(n, 4);
    // The bottom quad runs 6 -> 5 along the hole: the loop winds like the
    // quads around it (counter-clockwise seen from +z).
    EXPECT_EQ(v, (std::vector<int>{5, 6, 10, 9}));
    // On quads the corner before an edge differs from the corner after it:
    // 2 in {1,2,6,5}, 11 in {6,7,11,10}, 13 in {9,10,14,13}, 4 in {4,5,9,8}.
    EXPECT_EQ(pre, (std::vector<int>{2, 11, 13, 4}));
    EXPECT_EQ(e.size(), 4u);
}

TEST(boundaryLoops, holesTouchingAtACornerGiveTheSubLoopThatClosesFirst)
{
    // A 4 x 4 grid of quads without quads (1,1) and (2,2): the two holes
    // share vertex 12, so the boundary passes through it twice.
    editMesh m;
    std::vector<P> pts;
    for (unsigned j = 0; j < 5; ++j)
        for (unsigned i = 0; i < 5; ++i)
            pts.push_back({float(i), float(j), 0});
    std::vector<std::vector<std::uint32_t>> quads;
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned i = 0; i < 4; ++i)
            if (i != j || (i != 1 && i != 2))
                quads.push_back({j * 5 + i, j * 5 + i + 1, (j + 1) * 5 + i + 1, (j + 1) * 5 + i});
    build(m, pts, quads);
    std::vector<int> v, pre, e;
    const int n = traceBoundaryLoop(m, edgeOf(m, 6, 7), m.edgeCount(), v, pre, e);
    // From 6-7 the walk reaches 12, turns into the second hole there and
    // comes back to 12 first: 6 and 7 are cut off.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(v, (std::vector<int>{12, 13, 18, 17}));
    ASSERT_EQ(e.size(), 4u);
    // The edges are the loop's four sides.
    for (int x : e) {
        const int a = int(m.edge[unsigned(x)].v0), b = int(m.edge[unsigned(x)].v1);
        bool side = false;
        for (unsigned i = 0; i < 4; ++i)
            side = side || (a == v[i] && b == v[(i + 1) % 4]) || (b == v[i] && a == v[(i + 1) % 4]);
        EXPECT_TRUE(side) << a << "-" << b;
    }
}

TEST(boundaryLoops, deadEndsAndFacelessEdgesGiveMinusOne)
{
    // Two triangles touching at vertex 0 only: from a boundary edge the walk
    // can cross at the shared vertex; with a bowtie both loops close.
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    std::vector<int> v, pre, e;
    EXPECT_EQ(traceBoundaryLoop(m, edgeOf(m, 1, 2), 100, v, pre, e), 3);

    // An edge without faces (a wire edge) has no winding to follow.
    m.appendEdges({1, 3});
    m.computeVertexEdgeAdjacency();
    const unsigned wire = edgeOf(m, 1, 3);
    ASSERT_NE(wire, m.invalidIndex);
    EXPECT_EQ(traceBoundaryLoop(m, wire, 100, v, pre, e), -1);
    EXPECT_EQ(nextBoundaryEdge(m, wire), -1);
}

TEST(boundaryLoops, openChainBreaksOff)
{
    // A single triangle whose edge b-c is shared by a faceless... instead: a
    // fan whose boundary ends at a vertex with no further boundary edge.
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Make edge (2, 0) count two faces: the walk from 0-1 reaches vertex 0
    // where no boundary edge continues.
    const unsigned ca = edgeOf(m, 2, 0);
    m.edge[ca].setFaces(m.edge[ca].faceStart(), 2);
    m.ef.push_back(0);
    std::vector<int> v, pre, e;
    EXPECT_EQ(traceBoundaryLoop(m, edgeOf(m, 0, 1), 100, v, pre, e), -1);
    EXPECT_EQ(e.back(), -1);
}

TEST(polylineThinning, keepsShapePointsAndEnds)
{
    std::vector<P> line;
    for (int i = 0; i <= 10; ++i)
        line.push_back({float(i), 0, 0});
    std::vector<P> out(line.size());
    std::vector<unsigned> idx(line.size());
    ASSERT_EQ(thinPolyline(0.5f, line.data(), unsigned(line.size()), out.data(), idx.data()), 2u);
    EXPECT_EQ(idx[0], 0u);
    EXPECT_EQ(idx[1], 10u);

    // A corner is kept; a bump of exactly the tolerance is dropped (strict).
    std::vector<P> corner{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}};
    EXPECT_EQ(thinPolyline(0.1f, corner.data(), 5, out.data(), idx.data()), 3u);
    EXPECT_EQ(idx[1], 2u);
    std::vector<P> bump{{0, 0, 0}, {2, 0.5f, 0}, {4, 0, 0}};
    EXPECT_EQ(thinPolyline(0.5f, bump.data(), 3, out.data(), idx.data()), 2u);
    bump[1].y = 0.5001f;
    EXPECT_EQ(thinPolyline(0.5f, bump.data(), 3, out.data(), idx.data()), 3u);
    // Off a slanted chord a point is measured to its foot on the chord:
    // (2, 2.5) lies 0.5 / sqrt(2) = 0.354 off the line y = x.
    std::vector<P> slanted{{0, 0, 0}, {2, 2.5f, 0}, {4, 4, 0}};
    EXPECT_EQ(thinPolyline(0.5f, slanted.data(), 3, out.data(), idx.data()), 2u);
    EXPECT_EQ(thinPolyline(0.3f, slanted.data(), 3, out.data(), idx.data()), 3u);

    // Close points collapse onto the first; the last input stays.
    std::vector<P> dense{{0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0, 0}, {0.03f, 0, 0}};
    EXPECT_EQ(thinPolyline(1, dense.data(), 4, out.data(), idx.data()), 2u);
    EXPECT_EQ(idx[1], 3u);
    // Distances run from the last kept point, not the previous input point:
    // point 2 is 0.9 from point 1 but 1.8 from point 0, and stands off the
    // chord by more than the tolerance.
    std::vector<P> creep{{0, 0, 0}, {0, 0.9f, 0}, {0, 1.8f, 0}, {4, 0, 0}};
    ASSERT_EQ(thinPolyline(1, creep.data(), 4, out.data(), idx.data()), 3u);
    EXPECT_EQ(idx[1], 2u);
    EXPECT_EQ(out[1], creep[2]);
    EXPECT_EQ(thinPolyline(1, dense.data(), 1, out.data(), idx.data()), 1u);
    EXPECT_EQ(idx[0], 0u);
    EXPECT_EQ(thinPolyline(1, dense.data(), 0, out.data(), idx.data()), 0u);
}
