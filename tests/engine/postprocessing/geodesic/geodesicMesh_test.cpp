/*
 * Checks the mesh structure the geodesic algorithms walk: how initialize turns flat coordinate and
 * index arrays into vertices, edges and faces linked by pointers, and which input it refuses. Most
 * tests build a tiny mesh by hand and compare ids, lengths, angles and marks with values worked
 * out on paper. Edge ids follow from sorting, so expectations such as edge 1 being the diagonal
 * 0-2 hold only for the given triangle lists. The exact algorithm appears where stop points are
 * resolved and where a refused mesh must leave it with nothing to reach.
 */
#include "engine/postprocessing/geodesic/geodesicMesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"
#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

using namespace geodesic;
using geodesicTest::meshData;

namespace {

// The pair keeps the order v0, v1 and is not sorted here, so comparing it with an ascending pair
// also checks that v0 has the lower id.
std::pair<unsigned, unsigned> ends(const MeshEdge& e) { return {e.v0()->id, e.v1()->id}; }

// The unit square (0,0), (1,0), (1,1), (0,1) as the triangles 0-1-2 and 0-2-3.
void unitSquare(Mesh& m)
{
    meshData d;
    // The comparisons become 0 or 1 as coordinates: k = 1 gives (1, 0), k = 2 gives (1, 1), k = 3
    // gives (0, 1).
    for (int k = 0; k < 4; ++k)
        d.addVertex(k == 1 || k == 2, k >= 2);
    d.addTriangle(0, 1, 2);
    d.addTriangle(0, 2, 3);
    m.initialize(d.coordinates, d.triangles);
}

} // namespace

TEST(geodesicMesh, twoTrianglesGiveFiveSortedEdgesAndMarkEveryVertex)
{
    Mesh m;
    unitSquare(m);
    ASSERT_TRUE(m.isValid());
    ASSERT_EQ(m.edges.size(), 5u);
    // Sorted by lower id, then by higher id. The diagonal 0-2 lands at index 1 and is the one edge
    // with two faces.
    const std::pair<unsigned, unsigned> expected[5] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}};
    for (unsigned e = 0; e < 5; ++e) {
        EXPECT_EQ(m.edges[e].id, e);
        EXPECT_EQ(ends(m.edges[e]), expected[e]);
        EXPECT_EQ(m.edges[e].adjacentFaces.size(), e == 1 ? 2u : 1u);
        EXPECT_EQ(m.edges[e].isBoundary(), e != 1);
    }
    // Each corner of the square ends a boundary edge, which is enough for the mark whatever its
    // angle sum.
    for (const MeshVertex& v : m.vertices)
        EXPECT_TRUE(v.saddleOrBoundary) << v.id;
    // Vertex lists in increasing id; face edges in increasing edge id.
    const MeshVertex& v0 = m.vertices[0];
    ASSERT_EQ(v0.adjacentEdges.size(), 3u);
    EXPECT_EQ(v0.adjacentEdges[0]->id, 0u);
    EXPECT_EQ(v0.adjacentEdges[2]->id, 2u);
    ASSERT_EQ(v0.adjacentFaces.size(), 2u);
    EXPECT_EQ(v0.adjacentFaces[1]->id, 1u);
    EXPECT_EQ(m.faces[1].adjacentEdges[0]->id, 1u);
    EXPECT_EQ(m.faces[1].adjacentEdges[1]->id, 2u);
    // Edge 2-3 has id 4 because 1-2, an edge of the other face, sorts before it as 3.
    EXPECT_EQ(m.faces[1].adjacentEdges[2]->id, 4u);
    EXPECT_DOUBLE_EQ(m.edges[1].length, std::sqrt(2.0));
}

// Each stop point takes its nearest candidate vertex; on a tie (the middle
// of an edge) the first candidate, the edge's vertex 0.
TEST(geodesicMesh, stopConditionsTakeTheNearestCandidateAndTheFirstOnATie)
{
    Mesh m;
    unitSquare(m);
    GeodesicAlgorithmExact algorithm(&m);
    std::vector<MeshPoint> stops
        = {MeshPoint(&m.edges[1], 0.5), MeshPoint(&m.edges[3], 0.75), MeshPoint(&m.vertices[3])};
    algorithm.setStopConditions(&stops, 0.5);
    EXPECT_EQ(algorithm.maxPropagationDistance, 0.5);
    ASSERT_EQ(algorithm.stopVertices.size(), 3u);
    EXPECT_EQ(algorithm.stopVertices[0].first->id, 0u); // (0, 2) halfway: vertex 0 before vertex 2
    // Half of the diagonal's length: sqrt(2) / 2 = sqrt(0.5).
    EXPECT_NEAR(algorithm.stopVertices[0].second, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(algorithm.stopVertices[1].first->id, 2u); // three quarters along (1, 2)
    // The point is (1, 0.75), which is 0.25 from vertex 2 and 0.75 from vertex 1.
    EXPECT_NEAR(algorithm.stopVertices[1].second, 0.25, 1e-12);
    EXPECT_EQ(algorithm.stopVertices[2].first->id, 3u);
    EXPECT_EQ(algorithm.stopVertices[2].second, 0.0);
    // A null list must clear the stop vertices of the previous call, or a reused algorithm would
    // still wait for them; the distance is set all the same.
    algorithm.setStopConditions(nullptr, 2.0);
    EXPECT_TRUE(algorithm.stopVertices.empty());
    EXPECT_EQ(algorithm.maxPropagationDistance, 2.0);
}

TEST(geodesicMesh, closedTetrahedronMarksNoVertex)
{
    Mesh m;
    const meshData d = geodesicTest::tetrahedron();
    m.initialize(d.coordinates, d.triangles);
    // Four triangles have 12 sides, and on a closed surface two sides share an edge: 12 / 2 = 6.
    ASSERT_EQ(m.edges.size(), 6u);
    for (const MeshEdge& e : m.edges)
        EXPECT_EQ(e.adjacentFaces.size(), 2u);
    // With no boundary, only the angle sum could set the mark. It is 270 degrees at vertex 0 and
    // 45 + 45 + 60 = 150 at the others, well below 360.
    for (const MeshVertex& v : m.vertices)
        EXPECT_FALSE(v.saddleOrBoundary) << v.id;
}

TEST(geodesicMesh, interiorVertexMarkFollowsItsAngleSum)
{
    struct markCase {
        const char* name;
        double centreHeight;
        double ringWave;
        bool marked;
    };
    // The limit lies about 1e-5 below 2 pi, so a flat vertex keeps its mark even if rounding pulls
    // its sum slightly under. The other rows are far from it: the convex centre has six angles of
    // about 53 degrees, 319 in sum, and the saddle six of about 73, 438 in sum.
    const markCase cases[] = {
        {"flat: the sum is 2 pi, above 6.283175482025147", 0, 0, true},
        {"convex: the sum is below", 0.5, 0, false},
        {"saddle: the sum is above 2 pi", 0, 0.4, true},
    };
    for (const markCase& c : cases) {
        Mesh m;
        const meshData d = geodesicTest::hexagonFan(c.centreHeight, c.ringWave);
        m.initialize(d.coordinates, d.triangles);
        EXPECT_EQ(m.vertices[0].saddleOrBoundary, c.marked) << c.name;
        for (unsigned k = 1; k < 7; ++k)
            EXPECT_TRUE(m.vertices[k].saddleOrBoundary) << c.name; // ends of boundary edges
    }
}

TEST(geodesicMesh, rightIsoscelesCornerAngles)
{
    meshData d;
    d.addVertex(0, 0);
    d.addVertex(1, 0);
    d.addVertex(0, 1);
    d.addTriangle(0, 1, 2);
    Mesh m;
    m.initialize(d.coordinates, d.triangles);
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(m.faces[0].cornerAngles[0], pi / 2, 1e-12);
    EXPECT_NEAR(m.faces[0].cornerAngles[1], pi / 4, 1e-12);
    EXPECT_NEAR(m.faces[0].cornerAngles[2], pi / 4, 1e-12);
    // cornerAngles follows the corner order of the triangle, while vertexAngle looks the corner up
    // by vertex; both must give the same value.
    EXPECT_DOUBLE_EQ(m.faces[0].vertexAngle(&m.vertices[1]), m.faces[0].cornerAngles[1]);

    // A needle triangle, and three points on one line whose cosines round
    // past 1 and -1 (1 + 2e-16, -1 - 7e-16), still have finite angles.
    meshData needle;
    needle.addVertex(0, 0);
    needle.addVertex(1e8, 0);
    needle.addVertex(2e8, 1e-9);
    needle.addTriangle(0, 1, 2);
    needle.addVertex(0, 0, 0);
    needle.addVertex(0.1, 0.2, 0.3);
    needle.addVertex(0.1 * 3, 0.2 * 3, 0.3 * 3);
    // This triangle has no area, but its three edges have a length, so the mesh must accept it. A
    // cosine past 1 or -1 makes acos return NaN unless it is limited first.
    needle.addTriangle(3, 4, 5);
    Mesh n;
    n.initialize(needle.coordinates, needle.triangles);
    ASSERT_TRUE(n.isValid());
    for (const MeshFace& f : n.faces)
        for (double a : f.cornerAngles)
            EXPECT_TRUE(std::isfinite(a)) << f.id;
}

TEST(geodesicMesh, closestVerticesListsTheCandidatesOfEachElementKind)
{
    Mesh m;
    const meshData d = geodesicTest::unitSquare(true);
    m.initialize(d.coordinates, d.triangles);
    struct listCase {
        MeshPoint point;
        std::vector<unsigned> ids;
    };
    MeshEdge* interior = &m.edges[1]; // 0-2, two faces
    MeshEdge* boundary = &m.edges[0]; // 0-1
    // An edge lists its own two ends first, then the vertex opposite it in each adjacent face, in
    // face order: for 0-2 that is 0, 2, then 1 from face 0 and 3 from face 1. The order matters
    // because a stop point takes the first candidate on a tie.
    const listCase cases[] = {
        {MeshPoint(interior, 0.5), {0, 2, 1, 3}},
        {MeshPoint(boundary, 0.5), {0, 1, 2}},
        {MeshPoint(&m.faces[1], 0.3, 0.6, 0), {0, 2, 3}},
        {MeshPoint(&m.vertices[3]), {3}},
    };
    for (const listCase& c : cases) {
        std::vector<MeshVertex*> list;
        m.closestVertices(c.point, &list);
        std::vector<unsigned> ids;
        for (MeshVertex* v : list)
            ids.push_back(v->id);
        EXPECT_EQ(ids, c.ids);
    }
    m.closestVertices(cases[0].point, nullptr); // no list: nothing happens
}

TEST(geodesicMesh, localCoordinatesOfThreeFourFive)
{
    meshData d;
    d.addVertex(0, 0);
    d.addVertex(5, 0);
    d.addVertex(1.8, 2.4);
    d.addTriangle(0, 1, 2);
    Mesh m;
    m.initialize(d.coordinates, d.triangles);
    double x = 0, y = 0;
    // The frame has its origin at the edge's v0 and x running towards v1. Vertex 2 is 3 from v0
    // and 4 from v1 on an edge of length 5, so x = (9 + 25 - 16) / 10 = 1.8 and y = sqrt(9 - 3.24)
    // = 2.4.
    m.edges[0].localCoordinates(MeshPoint(&m.vertices[2]), x, y);
    EXPECT_NEAR(x, 1.8, 1e-12);
    EXPECT_NEAR(y, 2.4, 1e-12);
    m.edges[0].localCoordinates(MeshPoint(&m.vertices[1]), x, y);
    // Compared exactly: an end of the edge must give the edge length and 0 with no rounding error.
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
}

TEST(geodesicMesh, emptyTriangleListKeepsVerticesOnly)
{
    meshData d;
    d.addVertex(0, 0);
    d.addVertex(1, 0);
    Mesh m;
    m.initialize(d.coordinates, d.triangles);
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.vertices.size(), 2u);
    EXPECT_TRUE(m.edges.empty());
    EXPECT_TRUE(m.faces.empty());
    // Without edges there is no boundary to end on, so the mark stays unset.
    EXPECT_FALSE(m.vertices[0].saddleOrBoundary);
}

// An edge of three triangles used to overrun the edge array, and a zero-length
// edge gave acos(0/0): such input leaves a mesh of vertices only, reported
// invalid, so no algorithm walks it.
TEST(geodesicMesh, inputTheAlgorithmsCannotRunOnIsRefused)
{
    meshData fin; // three triangles on edge 0-1
    fin.addVertex(0, 0);
    fin.addVertex(1, 0);
    fin.addVertex(0.5, 1);
    fin.addVertex(0.5, -1);
    fin.addVertex(0.5, 0, 1);
    fin.addTriangle(0, 1, 2);
    // The shared edge is given as 1-0 here, so the count of faces on an edge must not depend on
    // its direction.
    fin.addTriangle(1, 0, 3);
    fin.addTriangle(0, 1, 4);

    meshData zero = geodesicTest::unitSquare(true); // vertex 4 sits on vertex 2
    zero.addVertex(1, 1);
    // The indices 2 and 4 differ, so only the length of edge 2-4 shows that the triangle is
    // degenerate.
    zero.addTriangle(2, 4, 3);

    meshData outOfRange = geodesicTest::unitSquare(true);
    outOfRange.addTriangle(0, 2, 9);

    for (const meshData* d : {&fin, &zero, &outOfRange}) {
        Mesh m;
        m.initialize(d->coordinates, d->triangles);
        EXPECT_FALSE(m.isValid());
        EXPECT_EQ(m.vertices.size(), d->coordinates.size() / 3);
        EXPECT_TRUE(m.edges.empty());
        EXPECT_TRUE(m.faces.empty());
        // An algorithm on it reaches nothing.
        GeodesicAlgorithmExact exact(&m);
        // The vertices survive a refusal, so points can still be placed on them and handed to the
        // algorithm.
        std::vector<MeshPoint> sources{MeshPoint(&m.vertices[0])};
        exact.propagate(sources);
        std::vector<MeshPoint> path;
        MeshPoint target(&m.vertices[1]);
        exact.traceBack(target, path);
        // The path must be empty, without even the target in it, so a caller can tell an unreached
        // target from a path of one point.
        EXPECT_TRUE(path.empty());
    }
}

TEST(geodesicMesh, elementOperationsCompareEndsById)
{
    Mesh m;
    const meshData d = geodesicTest::unitSquare(true);
    m.initialize(d.coordinates, d.triangles);
    MeshEdge& diagonal = m.edges[1]; // 0-2
    MeshFace& f0 = m.faces[0];       // 0 1 2
    EXPECT_EQ(diagonal.oppositeVertex(&m.vertices[0])->id, 2u);
    EXPECT_EQ(diagonal.oppositeVertex(&m.vertices[2])->id, 0u);
    EXPECT_EQ(f0.oppositeVertex(&diagonal)->id, 1u);
    EXPECT_EQ(ends(*f0.oppositeEdge(&m.vertices[1])), std::make_pair(0u, 2u));
    // The result is the face's other edge at the given vertex: at vertex 0, coming from 0-2, that
    // is 0-1.
    EXPECT_EQ(ends(*f0.nextEdge(&diagonal, &m.vertices[0])), std::make_pair(0u, 1u));
    // Vertex 3 is not a corner of this face; the answer is then 0 and not an error.
    EXPECT_EQ(f0.vertexAngle(&m.vertices[3]), 0);
}
