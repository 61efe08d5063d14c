#include "engine/postprocessing/geodesic/geodesicAlgorithmGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

using namespace geodesic;
using geodesicTest::meshData;

namespace {

bool isVertex(const MeshPoint& p, unsigned id) { return p.type() == ElementType::VERTEX && p.element->id == id; }

template <class Algorithm>
std::vector<MeshPoint> pathFrom(Algorithm& algorithm, Mesh& mesh, unsigned source, unsigned target, double& distance)
{
    std::vector<MeshPoint> sources{MeshPoint(&mesh.vertices[source])};
    algorithm.propagate(sources);
    MeshPoint destination(&mesh.vertices[target]);
    algorithm.bestSource(destination, distance);
    std::vector<MeshPoint> path;
    algorithm.traceBack(destination, path);
    return path;
}

} // namespace

TEST(geodesicGraph, unitSquareDijkstraWalksEdgesSubdivisionCutsAcross)
{
    Mesh mesh;
    const meshData d = geodesicTest::unitSquare(false);
    mesh.initialize(d.coordinates, d.triangles);
    double distance = 0;

    GeodesicAlgorithmDijkstra dijkstra(&mesh);
    std::vector<MeshPoint> path = pathFrom(dijkstra, mesh, 0, 2, distance);
    EXPECT_DOUBLE_EQ(distance, 2);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_TRUE(isVertex(path[0], 2));
    EXPECT_TRUE(isVertex(path[1], 1)); // the lower index leaves the queue first
    EXPECT_TRUE(isVertex(path[2], 0));

    GeodesicAlgorithmSubdivision subdivision(&mesh);
    path = pathFrom(subdivision, mesh, 0, 2, distance);
    EXPECT_NEAR(distance, std::sqrt(2.0), 1e-12);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_TRUE(isVertex(path[0], 2));
    ASSERT_EQ(path[1].type(), ElementType::EDGE);
    EXPECT_EQ(path[1].element, &mesh.edges[3]); // 1-3
    EXPECT_NEAR(path[1].x, 0.5, 1e-12);
    EXPECT_NEAR(path[1].y, 0.5, 1e-12);
    EXPECT_TRUE(isVertex(path[2], 0));

    Mesh diagonal;
    const meshData e = geodesicTest::unitSquare(true);
    diagonal.initialize(e.coordinates, e.triangles);
    GeodesicAlgorithmDijkstra onDiagonal(&diagonal);
    path = pathFrom(onDiagonal, diagonal, 0, 2, distance);
    EXPECT_NEAR(distance, std::sqrt(2.0), 1e-12);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_TRUE(isVertex(path[0], 2));
    EXPECT_TRUE(isVertex(path[1], 0));

    path = pathFrom(onDiagonal, diagonal, 3, 3, distance);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_TRUE(isVertex(path[0], 3));
}

TEST(geodesicGraph, edgeNodesSitAtQuarterFractionsByIndex)
{
    Mesh mesh;
    const meshData d = geodesicTest::unitSquare(false);
    mesh.initialize(d.coordinates, d.triangles);
    GeodesicAlgorithmSubdivision subdivision(&mesh);
    const auto& nodes = subdivision.getNodes();
    ASSERT_EQ(nodes.size(), 4u + 3u * mesh.edges.size());
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_TRUE(isVertex(nodes[v], v));
    for (const MeshEdge& e : mesh.edges)
        for (unsigned k = 0; k < 3; ++k) {
            const SubdivisionNode& n = nodes[4 + 3 * e.id + k];
            EXPECT_EQ(subdivision.edgeNodeIndex(e.id, k), 4u + 3 * e.id + k);
            EXPECT_EQ(n.element, &e);
            EXPECT_NEAR(n.MeshPoint::distance(MeshPoint(e.v0())), 0.25 * (k + 1) * e.length, 1e-12);
        }
    EXPECT_EQ(subdivision.name(), "subdivision");
    GeodesicAlgorithmDijkstra dijkstra(&mesh);
    EXPECT_EQ(dijkstra.name(), "dijkstra");
}

TEST(geodesicGraph, stopCheckRunsBeforeTheFirstAndEveryTenthNode)
{
    // A strip with every vertex at its own distance from vertex 0.
    meshData d;
    for (unsigned i = 0; i < 30; ++i) {
        d.addVertex(i * 1.0, 0);
        d.addVertex(i * 1.0 + 0.5, 0.9);
    }
    for (unsigned i = 0; i + 1 < 30; ++i) {
        d.addTriangle(2 * i, 2 * i + 2, 2 * i + 1);
        d.addTriangle(2 * i + 1, 2 * i + 2, 2 * i + 3);
    }
    Mesh mesh;
    mesh.initialize(d.coordinates, d.triangles);
    GeodesicAlgorithmDijkstra dijkstra(&mesh);
    std::vector<MeshPoint> sources{MeshPoint(&mesh.vertices[0])};

    // Stop distance 0 with the source as stop point: the check before the
    // first node already stops.
    std::vector<MeshPoint> stops{MeshPoint(&mesh.vertices[0])};
    dijkstra.propagate(sources, 0, &stops);
    EXPECT_EQ(dijkstra.propagationDistanceStopped, 0);
    EXPECT_EQ(dijkstra.getNodes()[1].distance, INFINITE_DISTANCE);

    // A stop point 1e-3 from the source: the first check passes, the next
    // one (before the 11th node) stops, so exactly ten nodes were taken.
    MeshEdge* e = mesh.vertices[0].adjacentEdges[0];
    std::vector<MeshPoint> near{MeshPoint(e, 1e-3 / e->length)};
    dijkstra.propagate(sources, 0, &near);
    const double stopped = dijkstra.propagationDistanceStopped;
    unsigned taken = 0;
    for (const DijkstraNode& n : dijkstra.getNodes())
        taken += n.distance < stopped;
    EXPECT_EQ(taken, 10u);

    // Stop distance 0.2 and a stop vertex: the search ends once the queue
    // has passed both.
    std::vector<MeshPoint> farther{MeshPoint(&mesh.vertices[8])};
    dijkstra.propagate(sources, 0.2, &farther);
    EXPECT_GE(dijkstra.propagationDistanceStopped, dijkstra.getNodes()[8].distance);
    EXPECT_LT(dijkstra.propagationDistanceStopped, INFINITE_DISTANCE);
    double distance = 0;
    MeshPoint last(&mesh.vertices.back());
    dijkstra.bestSource(last, distance);
    EXPECT_EQ(distance, INFINITE_DISTANCE);

    // With a second source at the far end, the front from there stops as
    // early: a vertex it queued but never took, like one it never saw, is
    // unreached and names source 0; a reached one names the nearer end.
    std::vector<MeshPoint> bothEnds{MeshPoint(&mesh.vertices[0]), MeshPoint(&mesh.vertices.back())};
    dijkstra.propagate(bothEnds, 0.2, &farther);
    unsigned unreached = 0;
    for (MeshVertex& v : mesh.vertices) {
        MeshPoint p(&v);
        const unsigned s = dijkstra.bestSource(p, distance);
        if (distance == INFINITE_DISTANCE) {
            ++unreached;
            EXPECT_EQ(s, 0u) << v.id;
        } else {
            EXPECT_EQ(s, v.x < 15 ? 0u : 1u) << v.id;
        }
    }
    EXPECT_GT(unreached, 0u);
}

// Dijkstra starts from every vertex node of a source's element at its
// straight-line distance: both ends of an edge, the three corners of a face.
TEST(geodesicGraph, dijkstraSourcesOnEdgesAndFacesStartAtEachCorner)
{
    meshData d;
    for (int k = 0; k < 4; ++k)
        d.addVertex(k == 1 || k == 2, k >= 2);
    d.addTriangle(0, 1, 3);
    d.addTriangle(1, 2, 3);
    Mesh mesh;
    mesh.initialize(d.coordinates, d.triangles);
    ASSERT_EQ(mesh.edges[0].v1()->id, 1u);   // edge 0 is (0, 1)
    const double third = std::sqrt(5.0) / 3; // centroid of (1, 2, 3) to vertex 1 or 3
    const struct {
        MeshPoint source;
        double expected[4];
    } rows[] = {
        {MeshPoint(&mesh.edges[0], 0.25), {0.25, 0.75, 1.75, 1.25}},
        {MeshPoint(&mesh.faces[1], 2.0 / 3, 2.0 / 3, 0), {third + 1, third, std::sqrt(2.0) / 3, third}},
    };
    for (const auto& r : rows) {
        GeodesicAlgorithmDijkstra dijkstra(&mesh);
        std::vector<MeshPoint> sources{r.source};
        dijkstra.propagate(sources);
        for (unsigned v = 0; v < 4; ++v) {
            MeshPoint p(&mesh.vertices[v]);
            double distance = 0;
            dijkstra.bestSource(p, distance);
            EXPECT_NEAR(distance, r.expected[v], 1e-12) << int(r.source.type()) << " vertex " << v;
        }
    }
}

TEST(geodesicGraph, sourcesOnEdgesAndFacesReachTheirNodes)
{
    Mesh mesh;
    const meshData d = geodesicTest::flatGrid(4, 4, 1);
    mesh.initialize(d.coordinates, d.triangles);
    GeodesicAlgorithmSubdivision subdivision(&mesh);
    MeshFace* f = &mesh.faces[10];
    MeshPoint inFace(f, 0, 0, 0);
    for (unsigned j = 0; j < 3; ++j) {
        inFace.x += f->adjacentVertices[j]->x / 3;
        inFace.y += f->adjacentVertices[j]->y / 3;
    }
    std::vector<MeshPoint> sources{MeshPoint(&mesh.edges[5], 0.4), inFace};
    subdivision.propagate(sources);
    for (MeshVertex& v : mesh.vertices) {
        MeshPoint p(&v);
        double distance = 0;
        const unsigned s = subdivision.bestSource(p, distance);
        const double straight = std::min(p.distance(sources[0]), p.distance(sources[1]));
        // An approximation: never shorter than the straight line, close on a
        // flat grid.
        EXPECT_GE(distance, straight - 1e-12);
        EXPECT_LT(distance, straight * 1.25 + 1e-9);
        EXPECT_LT(s, 2u);
    }
    // Points on edges get a distance of their own whatever the caller's
    // variable held; next to the source inside a face, whose nodes lie on
    // that face's edges only, the approximation is coarser.
    for (MeshEdge& e : mesh.edges) {
        MeshPoint p(&e, 0.5);
        double distance = 0;
        subdivision.bestSource(p, distance);
        const double straight = std::min(p.distance(sources[0]), p.distance(sources[1]));
        EXPECT_GE(distance, straight - 1e-12) << e.id;
        EXPECT_LT(distance, straight * 1.5 + 1e-9) << e.id;
    }
    geodesicTest::consoleCapture capture;
    subdivision.printStatistics();
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0].rfind("propagation step took ", 0), 0u);
    std::ostringstream megabytes;
    megabytes << static_cast<double>(subdivision.getNodes().size()) * 48 / 1e6;
    EXPECT_EQ(capture.lines[1], "uses about " + megabytes.str() + "Mb of memory\n");
}

// On a bent surface a straight line between graph nodes may cut through the
// solid: the subdivision links only nodes of faces around each node, so its
// distances between corners of the cube are never shorter than those along
// the surface, and close to them.
TEST(geodesicGraph, subdivisionDistancesOnACubeFollowItsSurface)
{
    Mesh mesh;
    const meshData d = geodesicTest::unitCube();
    mesh.initialize(d.coordinates, d.triangles);
    GeodesicAlgorithmSubdivision subdivision(&mesh);
    // By the number of coordinates in which two corners differ.
    const double alongSurface[4] = {0, 1, std::sqrt(2.0), std::sqrt(5.0)};
    for (MeshVertex& from : mesh.vertices) {
        std::vector<MeshPoint> sources{MeshPoint(&from)};
        subdivision.propagate(sources);
        for (MeshVertex& v : mesh.vertices) {
            MeshPoint p(&v);
            double distance = 0;
            subdivision.bestSource(p, distance);
            const int apart = (from.x != v.x) + (from.y != v.y) + (from.z != v.z);
            EXPECT_GE(distance, alongSurface[apart] - 1e-9) << from.id << " to " << v.id;
            EXPECT_LE(distance, alongSurface[apart] * 1.02) << from.id << " to " << v.id;
        }
    }
}
