#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

using namespace geodesic;
using geodesicTest::meshData;

namespace {

struct traced {
    traced(const meshData& d, std::vector<unsigned> sourceVertices)
    {
        mesh.initialize(d.coordinates, d.triangles);
        algorithm = std::make_unique<GeodesicAlgorithmExact>(&mesh);
        for (unsigned v : sourceVertices)
            sources.emplace_back(&mesh.vertices[v]);
        algorithm->propagate(sources);
    }
    std::vector<MeshPoint> pathFrom(MeshPoint destination)
    {
        std::vector<MeshPoint> path;
        algorithm->traceBack(destination, path);
        return path;
    }
    std::vector<MeshPoint> pathFrom(unsigned vertex) { return pathFrom(MeshPoint(&mesh.vertices[vertex])); }
    Mesh mesh;
    std::unique_ptr<GeodesicAlgorithmExact> algorithm;
    std::vector<MeshPoint> sources;
};

bool isVertex(const MeshPoint& p, unsigned id) { return p.type() == ElementType::VERTEX && p.element->id == id; }

} // namespace

TEST(geodesicTraceBack, unitSquareFollowsTheDiagonalEdgeOrCrossesTheOther)
{
    traced withEdge(geodesicTest::unitSquare(true), {0});
    const std::vector<MeshPoint> direct = withEdge.pathFrom(2);
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_TRUE(isVertex(direct[0], 2));
    EXPECT_TRUE(isVertex(direct[1], 0));

    traced across(geodesicTest::unitSquare(false), {0});
    const std::vector<MeshPoint> path = across.pathFrom(2);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_TRUE(isVertex(path[0], 2));
    ASSERT_EQ(path[1].type(), ElementType::EDGE);
    const MeshEdge* e = static_cast<const MeshEdge*>(path[1].element);
    EXPECT_EQ(e->v0()->id, 1u);
    EXPECT_EQ(e->v1()->id, 3u);
    EXPECT_NEAR(path[1].x, 0.5, 1e-12);
    EXPECT_NEAR(path[1].y, 0.5, 1e-12);
    EXPECT_TRUE(isVertex(path[2], 0));
    EXPECT_NEAR(geodesicTest::pathLength(path), std::sqrt(2.0), 1e-12);
    double distance = 0;
    MeshPoint target(&across.mesh.vertices[2]);
    EXPECT_EQ(across.algorithm->bestSource(target, distance), 0u);
    EXPECT_NEAR(distance, std::sqrt(2.0), 1e-12);
}

TEST(geodesicTraceBack, neighboursAndTheSourceItself)
{
    traced run(geodesicTest::flatGrid(3, 3, 1), {5});
    const std::vector<MeshPoint> same = run.pathFrom(5);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_TRUE(isVertex(same[0], 5));
    const std::vector<MeshPoint> neighbour = run.pathFrom(6);
    ASSERT_EQ(neighbour.size(), 2u);
    EXPECT_TRUE(isVertex(neighbour[0], 6));
    EXPECT_TRUE(isVertex(neighbour[1], 5));
}

TEST(geodesicTraceBack, pathThroughAVertexSnapsToIt)
{
    // Diagonals 1-3 in every square: the straight line from (0, 0) to (2, 2)
    // crosses edge middles and passes exactly through vertex (1, 1).
    traced run(geodesicTest::flatGrid(2, 2, 1, false), {0});
    const std::vector<MeshPoint> path = run.pathFrom(8);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_TRUE(isVertex(path[0], 8));
    EXPECT_EQ(path[1].type(), ElementType::EDGE);
    EXPECT_TRUE(isVertex(path[2], 4));
    EXPECT_EQ(path[3].type(), ElementType::EDGE);
    EXPECT_TRUE(isVertex(path[4], 0));
    EXPECT_NEAR(geodesicTest::pathLength(path), 2 * std::sqrt(2.0), 1e-12);
}

TEST(geodesicTraceBack, nearestOfSeveralSourcesAndPathsToIt)
{
    traced run(geodesicTest::flatGrid(6, 2, 1), {0, 6});
    const unsigned nearFirst = 1 * 7 + 2, nearSecond = 2 * 7 + 5;
    for (auto [vertex, source] : {std::pair{nearFirst, 0u}, std::pair{nearSecond, 1u}}) {
        MeshPoint p(&run.mesh.vertices[vertex]);
        double distance = 0;
        EXPECT_EQ(run.algorithm->bestSource(p, distance), source);
        EXPECT_NEAR(distance, p.distance(run.sources[source]), 1e-12);
        const std::vector<MeshPoint> path = run.pathFrom(vertex);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.back().element, run.sources[source].element);
        EXPECT_NEAR(geodesicTest::pathLength(path), distance, 1e-12);
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            EXPECT_NE(path[i].type(), ElementType::FACE);
    }
}

TEST(geodesicTraceBack, sourceInsideAFaceSeesPointsOfThatFaceStraight)
{
    meshData d = geodesicTest::flatGrid(2, 2, 1);
    Mesh mesh;
    mesh.initialize(d.coordinates, d.triangles);
    GeodesicAlgorithmExact exact(&mesh);
    MeshFace* f = &mesh.faces[3];
    const auto inside = [f](double a, double b) {
        const MeshVertex* v[3] = {f->adjacentVertices[0], f->adjacentVertices[1], f->adjacentVertices[2]};
        const double c = 1 - a - b;
        return MeshPoint(f, a * v[0]->x + b * v[1]->x + c * v[2]->x, a * v[0]->y + b * v[1]->y + c * v[2]->y, 0);
    };
    std::vector<MeshPoint> sources{inside(0.3, 0.3)};
    exact.propagate(sources);
    MeshPoint destination = inside(0.6, 0.2);
    std::vector<MeshPoint> path;
    exact.traceBack(destination, path);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].element, f);
    EXPECT_EQ(path[1].element, f);
    double distance = 0;
    exact.bestSource(destination, distance);
    EXPECT_NEAR(distance, destination.distance(sources[0]), 1e-12);
}

TEST(geodesicTraceBack, unreachedDestinationGivesNoPath)
{
    // Two separate triangles.
    meshData d;
    d.addVertex(0, 0);
    d.addVertex(1, 0);
    d.addVertex(0, 1);
    d.addVertex(5, 0);
    d.addVertex(6, 0);
    d.addVertex(5, 1);
    d.addTriangle(0, 1, 2);
    d.addTriangle(3, 4, 5);
    traced run(d, {0});
    EXPECT_TRUE(run.pathFrom(4).empty());
    double distance = 0;
    MeshPoint p(&run.mesh.vertices[4]);
    run.algorithm->bestSource(p, distance);
    EXPECT_EQ(distance, INFINITE_DISTANCE);

    // Stopped early: vertices farther than where the propagation stopped
    // are unreached, even those whose edges already carry windows.
    Mesh flat;
    const meshData g = geodesicTest::flatGrid(6, 6, 1.0);
    flat.initialize(g.coordinates, g.triangles);
    GeodesicAlgorithmExact early(&flat);
    std::vector<MeshPoint> source{MeshPoint(&flat.vertices[0])}, stop{MeshPoint(&flat.vertices[1])};
    early.propagate(source, 0.5, &stop);
    const double stopped = early.propagationDistanceStopped;
    ASSERT_LT(stopped, 3.0);
    unsigned beyond = 0;
    for (MeshVertex& v : flat.vertices) {
        MeshPoint q(&v);
        if (q.distance(source[0]) <= stopped + 1e-9)
            continue;
        ++beyond;
        std::vector<MeshPoint> path;
        early.traceBack(q, path);
        EXPECT_TRUE(path.empty()) << v.id;
        early.bestSource(q, distance);
        EXPECT_EQ(distance, INFINITE_DISTANCE) << v.id;
    }
    EXPECT_GT(beyond, 0u);
}

// The walk back used to repeat without a bound while no source was in sight,
// and to carry on when no candidate edge held a window. Either way a partial
// path would cut the wrong region: the path is empty and one console line
// says why.
TEST(geodesicTraceBack, walkThatReachesNoSourceGivesNoPath)
{
    {
        // No window to follow: the windows of the edge the walk must cross
        // are gone.
        traced run(geodesicTest::unitSquare(false), {0});
        run.algorithm->windowList(3).first = nullptr; // edge 1-3
        geodesicTest::consoleCapture capture;
        EXPECT_TRUE(run.pathFrom(2).empty());
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_NE(capture.lines[0].find("no window"), std::string::npos);
    }
    {
        // Windows that send the walk back and forth between edges 1-3 and
        // 1-2 without ever seeing a source.
        Mesh mesh;
        const meshData d = geodesicTest::unitSquare(false);
        mesh.initialize(d.coordinates, d.triangles);
        GeodesicAlgorithmExact exact(&mesh);
        for (unsigned e : {2u, 3u, 4u}) {
            CandidateWindow c;
            c.edge = &mesh.edges[e];
            c.start = 0;
            c.stopX = c.edge->length;
            c.d = 0;
            c.pseudoX = c.edge->length / 2;
            c.pseudoY = 0;
            c.direction = WindowDirection::VIA_FACE_0;
            exact.mergeCandidates(exact.windowList(e), &c, 1);
        }
        MeshPoint middle(&mesh.edges[3], 0.5);
        std::vector<MeshPoint> path{middle};
        geodesicTest::consoleCapture capture;
        exact.traceBack(middle, path);
        EXPECT_TRUE(path.empty());
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_NE(capture.lines[0].find("did not reach a source"), std::string::npos);
    }
}

TEST(geodesicTraceBack, candidateEdgesAtEqualDistancesGoToTheFirstOfThem)
{
    // A right triangle 0, 1, 2 with its corner at (0, 0) and a source vertex
    // across each leg, the two mirror images in the line y = x. The point
    // (0.5, 0.5) is √2.5 from both, through the legs at 2/3 of the way from
    // the corner; the leg 0-1 is the face's first edge and wins. Numbering
    // the legs the other way round turns the path to the other source.
    for (bool legAlongX : {true, false}) {
        meshData d;
        d.addVertex(0, 0);
        legAlongX ? d.addVertex(2, 0) : d.addVertex(0, 2);
        legAlongX ? d.addVertex(0, 2) : d.addVertex(2, 0);
        legAlongX ? d.addVertex(1, -1) : d.addVertex(-1, 1); // across 0-1
        legAlongX ? d.addVertex(-1, 1) : d.addVertex(1, -1); // across 0-2
        // Counter-clockwise seen from +z whichever way the legs are numbered.
        const auto triangle
            = [&](unsigned a, unsigned b, unsigned c) { legAlongX ? d.addTriangle(a, b, c) : d.addTriangle(a, c, b); };
        triangle(0, 1, 2);
        triangle(1, 0, 3);
        triangle(0, 2, 4);
        traced run(d, {3, 4});
        MeshPoint destination(&run.mesh.faces[0], 0.5, 0.5, 0);
        const std::vector<MeshPoint> path = run.pathFrom(destination);
        ASSERT_EQ(path.size(), 3u) << legAlongX;
        ASSERT_EQ(path[1].type(), ElementType::EDGE);
        const MeshEdge* e = static_cast<const MeshEdge*>(path[1].element);
        EXPECT_EQ(e->v0()->id, 0u);
        EXPECT_EQ(e->v1()->id, 1u);
        EXPECT_NEAR(path[1].distance(&run.mesh.vertices[0]), 2.0 / 3, 1e-12);
        EXPECT_TRUE(isVertex(path[2], 3)) << legAlongX;
        EXPECT_NEAR(geodesicTest::pathLength(path), std::sqrt(2.5), 1e-12);
    }
}
