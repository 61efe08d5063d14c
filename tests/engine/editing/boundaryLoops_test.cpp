// Boundary loops traced over real edit meshes, and polyline thinning.
#include "engine/editing/boundaryLoops.h"
#include "engine/editing/polylineThinning.h"

#include "engine/mesh/editMesh.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

namespace {

// The kept input indices of thinPolyline.
std::vector<unsigned> thinned(float tolerance, const std::vector<P>& points)
{
    std::vector<P> out(points.size());
    std::vector<unsigned> idx(points.size());
    idx.resize(thinPolyline(tolerance, points.data(), unsigned(points.size()), out.data(), idx.data()));
    for (std::size_t k = 0; k < idx.size(); ++k)
        EXPECT_EQ(out[k], points[idx[k]]) << k;
    return idx;
}

} // namespace

// Expected indices worked out in exact rational arithmetic; every distance
// the rule compares stands off the tolerance, and off the runner-up, by more
// than a thousandth, so single precision reaches the same choices.
TEST(polylineThinning, keptPointsOfLongerPaths)
{
    struct thinCase {
        const char* name;
        std::vector<P> points;
        float tolerance;
        std::vector<unsigned> kept;
    };
    // A 40-point walk in sixteenths: it wanders, so points are kept left and
    // right of every kept point, and one point falls to the radial pass.
    const int walk[40][3] = {{0, 0, 0}, {4, -1, 0}, {9, -4, -2}, {10, -5, -4}, {13, -6, -6}, {19, -9, -5},
        {25, -11, -7}, {27, -13, -7}, {30, -16, -6}, {32, -17, -7}, {34, -20, -5}, {36, -21, -7}, {37, -23, -9},
        {42, -23, -9}, {43, -21, -11}, {44, -18, -12}, {45, -16, -10}, {50, -15, -11}, {51, -14, -9}, {52, -14, -10},
        {54, -16, -9}, {59, -20, -7}, {60, -23, -9}, {64, -24, -8}, {65, -27, -6}, {66, -31, -4}, {71, -33, -2},
        {73, -33, 0}, {77, -32, 0}, {81, -32, -2}, {87, -30, -2}, {90, -26, -2}, {92, -24, -3}, {95, -23, -3},
        {100, -24, -1}, {105, -23, -3}, {107, -20, -2}, {108, -19, 0}, {109, -17, 1}, {114, -15, -1}};
    std::vector<P> walkPoints;
    for (const auto& w : walk)
        walkPoints.push_back(P(float(w[0]), float(w[1]), float(w[2])) * (1.0f / 16));
    const thinCase cases[] = {
        {"walk", walkPoints, 0.125f, {0, 4, 6, 10, 12, 13, 15, 16, 17, 18, 23, 25, 26, 27, 30, 33, 34, 35, 38, 39}},
        // Points 1 and 2 stand exactly 1 off the chord 0-3: the first is
        // taken, and 2 stands 0.79 off the chord 1-3 and stays. Taking 2
        // would leave 1 only 0.69 off the chord 0-2, under the tolerance.
        {"tie", {{0, 0, 0}, {1, 1, 0}, {3.5f, 1, 0}, {4, 0, 0}}, 0.75f, {0, 1, 2, 3}},
    };
    // The same away from the origin (the shift keeps every value exact
    // enough for the margins above).
    for (const P& shift : {P(0, 0, 0), P(64, -32, 16)})
        for (const thinCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shift.x != 0 ? " shifted" : ""));
            std::vector<P> points = c.points;
            for (P& p : points)
                p += shift;
            EXPECT_EQ(thinned(c.tolerance, points), c.kept);
        }
}

namespace {

// Douglas-Peucker as usually written: keep the farthest inner point (the
// first of equals) when it stands off the chord by more than the tolerance,
// then both halves.
void referenceSplit(const std::vector<P>& p, float t2, unsigned first, unsigned last, std::vector<bool>& keep)
{
    if (first + 1 >= last)
        return;
    const P d = p[last] - p[first];
    float farthest = 0;
    unsigned at = first;
    for (unsigned i = first + 1; i < last; ++i) {
        const float a = (p[i] - p[first]).dot(d);
        float distance;
        if (a <= 0)
            distance = (p[i] - p[first]).squaredLength();
        else if (a >= d.squaredLength())
            distance = (p[i] - p[last]).squaredLength();
        else
            distance = (p[i] - (p[first] + d * (a / d.squaredLength()))).squaredLength();
        if (distance > farthest) {
            farthest = distance;
            at = i;
        }
    }
    if (at == first || !(t2 < farthest))
        return;
    keep[at] = true;
    referenceSplit(p, t2, first, at, keep);
    referenceSplit(p, t2, at, last, keep);
}

std::vector<unsigned> referenceThinning(float tolerance, const std::vector<P>& points)
{
    const float t2 = tolerance * tolerance;
    std::vector<P> kept{points[0]};
    std::vector<unsigned> index{0};
    for (unsigned i = 1; i < points.size(); ++i)
        if ((points[i] - kept.back()).squaredLength() >= t2) {
            kept.push_back(points[i]);
            index.push_back(i);
        }
    if (index.back() != points.size() - 1) {
        kept.push_back(points.back());
        index.push_back(unsigned(points.size() - 1));
    }
    std::vector<bool> keep(kept.size(), false);
    keep.front() = keep.back() = true;
    referenceSplit(kept, t2, 0, unsigned(kept.size() - 1), keep);
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (keep[i])
            out.push_back(index[i]);
    return out;
}

} // namespace

TEST(polylineThinning, randomPathsMatchTheRecursiveForm)
{
    std::mt19937 random(112);
    const auto unit = [&] { return float(random() % 2001) / 1000.0f - 1.0f; }; // -1 .. 1
    unsigned manyKept = 0;
    for (int n = 0; n < 300; ++n) {
        std::vector<P> points(3 + random() % 60);
        P at(0, 0, 0);
        for (P& p : points) {
            at += P(unit() + 0.5f, unit(), unit() * 0.5f) * 0.2f;
            p = at;
        }
        const float tolerance = 0.02f + float(random() % 100) / 1000.0f;
        const std::vector<unsigned> expected = referenceThinning(tolerance, points);
        EXPECT_EQ(thinned(tolerance, points), expected) << "path " << n;
        manyKept += expected.size() > 4;
    }
    // The set reaches paths that keep several inner points.
    EXPECT_GT(manyKept, 100u);
}
