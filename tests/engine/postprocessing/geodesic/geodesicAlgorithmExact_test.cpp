/*
 * Checks the exact geodesic algorithm on small meshes whose answers follow from plane geometry.
 * Some tests run the whole path: a fixture builds the mesh, sources are propagated over it, and
 * distances, paths or windows are read back. Others skip propagation and hand made-up windows
 * straight to the merging, candidate-building and intersection steps, so that one rule shows on
 * its own. Source and target points refer to elements of the mesh inside the run object, so each
 * run has to outlive the points taken from it.
 */
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

using namespace geodesic;
using geodesicTest::meshData;

namespace {

// Owns a mesh together with an algorithm that works on it by address. Moving a run elsewhere would
// leave the algorithm pointing at the old mesh, so the tests construct it in place and keep it
// there.
struct exactRun {
    explicit exactRun(const meshData& d)
    {
        mesh.initialize(d.coordinates, d.triangles);
        algorithm = std::make_unique<GeodesicAlgorithmExact>(&mesh);
    }
    // Gives a meaningful distance only after propagate; a point that no front has reached comes
    // back as INFINITE_DISTANCE.
    double distanceTo(MeshPoint p)
    {
        double d = 0;
        algorithm->bestSource(p, d);
        return d;
    }
    // Declared before the algorithm because members are destroyed in reverse order: the algorithm
    // goes first, while the mesh it points to still exists.
    Mesh mesh;
    std::unique_ptr<GeodesicAlgorithmExact> algorithm;
};

} // namespace

TEST(geodesicExact, singleTriangleFromOneVertex)
{
    meshData d;
    d.addVertex(0, 0);
    d.addVertex(2, 0.5);
    d.addVertex(0.7, 1.6);
    d.addTriangle(0, 1, 2);
    exactRun run(d);
    std::vector<MeshPoint> sources{MeshPoint(&run.mesh.vertices[0])};
    run.algorithm->propagate(sources, INFINITE_DISTANCE, nullptr);
    // With no stop distance and no stop points the run ends by exhausting its queue, which is
    // reported as an infinite stopping distance.
    EXPECT_EQ(run.algorithm->propagationDistanceStopped, INFINITE_DISTANCE);
    EXPECT_EQ(run.algorithm->queueSize(), 0u);

    for (const MeshEdge& e : run.mesh.edges) {
        const Window* w = run.algorithm->windowList(e.id).first;
        ASSERT_NE(w, nullptr) << e.id;
        // Relies on v0 being the lower-numbered end here: edges 0-1 and 0-2 take this branch, edge
        // 1-2 the other. It also puts the source at position 0 of its edges, hence the zero
        // pseudo-source coordinates below.
        if (e.v0()->id == 0) {
            // The two edges at the source: one window each, pseudo-source at
            // the source, minimum 0.
            EXPECT_EQ(w->next, nullptr);
            EXPECT_EQ(w->direction, WindowDirection::FROM_SOURCE_POINT);
            EXPECT_EQ(w->pseudoX, 0);
            EXPECT_EQ(w->pseudoY, 0);
            EXPECT_EQ(w->min, 0);
        } else {
            // The opposite edge gives the straight-line distance everywhere.
            for (double a : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
                // A mesh point on an edge takes a fraction from 0 to 1, while windows are
                // addressed by length along the edge, hence a * e.length below. The ends 0.0 and
                // 1.0 must be covered too.
                const MeshPoint p(const_cast<MeshEdge*>(&e), a);
                const Window* c = run.algorithm->windowList(e.id).covering(a * e.length);
                ASSERT_NE(c, nullptr);
                EXPECT_NEAR(c->distanceAt(a * e.length), p.distance(&run.mesh.vertices[0]), 1e-12) << a;
            }
        }
    }
}

// Also for the same grid in metres or micrometres: the distances scale with it.
TEST(geodesicExact, flatConvexRegionGivesStraightLineDistances)
{
    // The tolerance shrinks and grows with the mesh, so a fixed absolute threshold inside the
    // algorithm would show up at one of the scales.
    for (const double scale : {1.0, 1e-3, 1e3}) {
        const double tolerance = 1e-9 * scale;
        // Seven by five cells give eight vertices a row, so index 2 * 8 + 3 is row 2, column 3.
        // The rectangle is convex, so the straight line between two points stays on the mesh and
        // is the geodesic.
        const meshData d = geodesicTest::flatGrid(7, 5, 0.3 * scale);
        exactRun run(d);
        struct sourceCase {
            const char* name;
            MeshPoint source;
        };
        const sourceCase cases[] = {
            {"corner vertex", MeshPoint(&run.mesh.vertices[0])},
            {"interior vertex", MeshPoint(&run.mesh.vertices[2 * 8 + 3])},
            {"edge point", MeshPoint(&run.mesh.edges[17], 0.3)},
            {"face point", MeshPoint(&run.mesh.faces[23], 0, 0, 0)},
        };
        for (const sourceCase& c : cases) {
            MeshPoint source = c.source;
            // The face case starts with placeholder coordinates. Corner weights 1/4, 2/4 and 1/4
            // put it strictly inside the triangle but away from the centroid, so the test does not
            // depend on a symmetric position.
            if (source.type() == ElementType::FACE) {
                const MeshFace* f = static_cast<const MeshFace*>(source.element);
                source.x = (f->adjacentVertices[0]->x + 2 * f->adjacentVertices[1]->x + f->adjacentVertices[2]->x) / 4;
                source.y = (f->adjacentVertices[0]->y + 2 * f->adjacentVertices[1]->y + f->adjacentVertices[2]->y) / 4;
            }
            std::vector<MeshPoint> sources{source};
            // The same run is propagated again for each source, so windows left over from the
            // previous source would give distances that are too short.
            run.algorithm->propagate(sources);
            for (MeshVertex& v : run.mesh.vertices)
                EXPECT_NEAR(run.distanceTo(MeshPoint(&v)), source.distance(&v), tolerance)
                    << scale << " " << c.name << " vertex " << v.id;
        }

        // Two sources: each vertex is as far as the nearer one, also where the
        // fronts of the two meet halfway.
        std::vector<MeshPoint> two{MeshPoint(&run.mesh.vertices[1 * 8 + 1]), MeshPoint(&run.mesh.vertices[3 * 8 + 6])};
        run.algorithm->propagate(two);
        for (MeshVertex& v : run.mesh.vertices)
            EXPECT_NEAR(run.distanceTo(MeshPoint(&v)), std::min(two[0].distance(&v), two[1].distance(&v)), tolerance)
                << scale << " two sources, vertex " << v.id;
        // Points inside the edges also catch a wrong cut between the two sources' windows, which
        // the vertices alone could miss.
        for (MeshEdge& e : run.mesh.edges)
            for (double a : {0.25, 0.5, 0.75}) {
                MeshPoint p(&e, a);
                EXPECT_NEAR(run.distanceTo(p), std::min(two[0].distance(p), two[1].distance(p)), tolerance)
                    << scale << " two sources, edge " << e.id << " at " << a;
            }
    }
}

// Unfolding two neighbouring cube faces gives a 1 by 2 rectangle whose diagonal is sqrt(1 + 4),
// about 2.236. That beats a cube edge plus a face diagonal, 1 + 1.414, and crosses the shared cube
// edge at its middle.
TEST(geodesicExact, cubeOppositeCornersAreRootFiveApartOverAnEdgeMiddle)
{
    exactRun run(geodesicTest::unitCube());
    std::vector<MeshPoint> sources{MeshPoint(&run.mesh.vertices[0])};
    run.algorithm->propagate(sources);
    MeshPoint target(&run.mesh.vertices[7]);
    EXPECT_NEAR(run.distanceTo(target), std::sqrt(5.0), 1e-12);
    std::vector<MeshPoint> path;
    run.algorithm->traceBack(target, path);
    ASSERT_GE(path.size(), 3u);
    // The path runs backwards, from the target to the source.
    EXPECT_EQ(path.front().element, target.element);
    EXPECT_EQ(path.back().element, sources[0].element);
    EXPECT_NEAR(geodesicTest::pathLength(path), std::sqrt(5.0), 1e-12);
    unsigned cubeEdgeMiddles = 0;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        ASSERT_EQ(path[i].type(), ElementType::EDGE);
        const MeshEdge* e = static_cast<const MeshEdge*>(path[i].element);
        // Length 1 marks a real cube edge. The diagonals that split the faces have length sqrt 2
        // and may be crossed anywhere, so they are not checked.
        if (std::fabs(e->length - 1) < 1e-12) {
            EXPECT_NEAR(path[i].distance(e->v0()), 0.5, 1e-12);
            ++cubeEdgeMiddles;
        }
    }
    EXPECT_EQ(cubeEdgeMiddles, 1u);
}

// The list must cover the whole edge without gaps: a candidate on 0.4 to 1.1 leaves unreached
// windows on 0 to 0.4 and on 1.1 to sqrt 2.
TEST(geodesicExact, candidateInsideAnEmptyListGivesThreeWindows)
{
    exactRun run(geodesicTest::unitSquare(true));
    MeshEdge& edge = run.mesh.edges[1]; // length sqrt 2
    CandidateWindow c;
    c.start = 0.4;
    c.stopX = 1.1;
    c.d = 0.25;
    c.pseudoX = 0.6;
    c.pseudoY = -0.3;
    c.edge = &edge;
    c.sourceIndex = 0;
    c.direction = WindowDirection::VIA_FACE_0;
    run.algorithm->mergeCandidates(run.algorithm->windowList(1), &c, 1);
    const Window* w = run.algorithm->windowList(1).first;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->next, nullptr);
    ASSERT_NE(w->next->next, nullptr);
    EXPECT_EQ(w->next->next->next, nullptr);
    EXPECT_EQ(w->start, 0);
    EXPECT_EQ(w->d, INFINITE_DISTANCE);
    EXPECT_EQ(w->direction, WindowDirection::NO_DIRECTION);
    EXPECT_EQ(w->next->start, 0.4);
    // The pseudo-source's foot at 0.6 lies inside the window, so the minimum is the offset plus
    // the perpendicular distance: 0.25 + 0.3 = 0.55.
    EXPECT_DOUBLE_EQ(w->next->min, 0.25 + 0.3);
    EXPECT_EQ(w->next->next->start, 1.1);
    EXPECT_EQ(w->next->next->d, INFINITE_DISTANCE);
    EXPECT_DOUBLE_EQ(w->next->next->stop(), std::sqrt(2.0));
    // Only the candidate is queued.
    ASSERT_EQ(run.algorithm->queueSize(), 1u);
    EXPECT_EQ(*run.algorithm->windowQueue().begin(), w->next);
}

// The first candidate is only 0.5e-6 wide on an edge of length 1. Its stretch goes to the second,
// whose offset 0.125 survives, and the merged result moves to the front of the array.
TEST(geodesicExact, slivercandidateIsAbsorbedByItsNeighbour)
{
    exactRun run(geodesicTest::unitSquare(true));
    MeshEdge& edge = run.mesh.edges[0]; // 0-1, length 1
    CandidateWindow c[2];
    for (CandidateWindow& w : c) {
        w.edge = &edge;
        w.d = 0;
        w.pseudoX = 0.5;
        w.pseudoY = -1;
    }
    c[0].start = 0;
    c[0].stopX = 0.5e-6;
    c[1].start = 0.5e-6;
    c[1].stopX = 1;
    c[1].d = 0.125;
    // Only the source index matters here: the surviving candidate must inherit 3 from the window
    // it was propagated from.
    Window from;
    from.sourceIndex = 3;
    const unsigned n = run.algorithm->buildCandidates(c, 2, &edge, edge.adjacentFaces[0], from, false);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(c[0].start, 0);
    EXPECT_EQ(c[0].stopX, 1);
    EXPECT_EQ(c[0].d, 0.125);
    EXPECT_EQ(c[0].sourceIndex, 3u);
    EXPECT_EQ(c[0].direction, WindowDirection::VIA_FACE_0);
}

// The pseudo-source lies before the start of each window, so the minimum is 1 + sqrt 2 whatever
// the edge's length, and the keys tie exactly. Inserting as 4, 0, 2 shows that the order does not
// come from insertion.
TEST(geodesicExact, equalQueueKeysLeaveByEdgeId)
{
    exactRun run(geodesicTest::unitSquare(true));
    for (unsigned e : {4u, 0u, 2u}) {
        CandidateWindow c;
        c.edge = &run.mesh.edges[e];
        c.start = 0;
        c.stopX = c.edge->length;
        c.d = 1;
        c.pseudoX = -1; // min at start: 1 + sqrt(1 + 1)
        c.pseudoY = -1;
        run.algorithm->mergeCandidates(run.algorithm->windowList(e), &c, 1);
    }
    std::vector<unsigned> order;
    for (const Window* w : run.algorithm->windowQueue())
        order.push_back(w->edge->id);
    EXPECT_EQ(order, (std::vector<unsigned>{0, 2, 4}));
}

// Where |x0 - x1| equals the distance offset the equal-distance equation is
// linear, 2 B x + K = 0; taking -K / B put the cut at twice its place and
// handed part of the edge to the farther window.
TEST(geodesicExact, linearEqualDistancePointCutsWhereDistancesMeet)
{
    exactRun run(geodesicTest::unitSquare(true));
    MeshEdge& edge = run.mesh.edges[1]; // length sqrt 2
    Window z;
    z.edge = &edge;
    z.start = 0;
    z.d = 1;
    z.pseudoX = 0;
    z.pseudoY = -1;
    z.min = z.minFor(edge.length);
    CandidateWindow q;
    q.edge = &edge;
    q.start = 0;
    q.stopX = edge.length;
    q.d = 0;
    q.pseudoX = 1;
    q.pseudoY = -2;
    unsigned owner[5];
    double start[6];
    const unsigned n = run.algorithm->intersect(z, q, owner, start);
    ASSERT_EQ(n, 2u);
    // Owner 0 is the existing window and 1 the candidate. At the start the existing window is
    // nearer, 2 against sqrt 5, so it keeps the first piece.
    EXPECT_EQ(owner[0], 0u);
    EXPECT_EQ(owner[1], 1u);
    EXPECT_NEAR(start[1], 5.0 / 12.0, 1e-12);
    EXPECT_NEAR(z.distanceAt(start[1]), q.distanceAt(start[1]), 1e-12);
}

// Distances that meet within a millionth of the edge of where the two
// windows start to overlap cut no sliver off: the nearer one takes it all.
TEST(geodesicExact, equalDistanceWithinTheToleranceOfTheOverlapCutsNothing)
{
    exactRun run(geodesicTest::unitSquare(true));
    MeshEdge& edge = run.mesh.edges[0]; // 0-1, length 1
    Window z;
    z.edge = &edge;
    z.start = 0;
    z.d = 0;
    z.pseudoX = -0.5;
    // Lowering the squared height by 1e-6 makes the existing window slightly nearer at 0. The
    // squared distances differ by 2x - 1e-6, so they meet at x = 0.5e-6.
    z.pseudoY = -std::sqrt(1 - 1e-6);
    z.min = z.minFor(edge.length);
    CandidateWindow q;
    q.edge = &edge;
    q.start = 0;
    q.stopX = edge.length;
    q.d = 0;
    q.pseudoX = 0.5;
    q.pseudoY = -1;
    unsigned owner[5];
    double start[6];
    // Equal at x = 0.5e-6; beyond it the candidate is nearer.
    ASSERT_EQ(run.algorithm->intersect(z, q, owner, start), 1u);
    EXPECT_EQ(owner[0], 1u);
    EXPECT_EQ(start[0], 0);
}

TEST(geodesicExact, stopDistanceAndStopVertexEndThePropagationEarly)
{
    const meshData d = geodesicTest::flatGrid(30, 30, 0.05);
    exactRun run(d);
    std::vector<MeshPoint> sources{MeshPoint(&run.mesh.vertices[0])};
    MeshVertex* stopVertex = &run.mesh.vertices[3 * 31 + 2]; // (0.1, 0.15)
    std::vector<MeshPoint> stops{MeshPoint(stopVertex)};
    // The stop vertex is about 0.18 from the source, inside the stop distance, so the propagation
    // must still go on to at least 0.2. The looser bound of 0.5 leaves room for the stop being
    // checked only now and then.
    run.algorithm->propagate(sources, 0.2, &stops);
    const double stopped = run.algorithm->propagationDistanceStopped;
    EXPECT_LT(stopped, INFINITE_DISTANCE);
    EXPECT_GE(stopped, 0.2);
    EXPECT_LT(stopped, 0.5);
    EXPECT_NEAR(run.distanceTo(MeshPoint(stopVertex)), std::hypot(0.1, 0.15), 1e-12);
    // The far corner is beyond the stop: unreached, and no path.
    MeshPoint far(&run.mesh.vertices.back());
    EXPECT_EQ(run.distanceTo(far), INFINITE_DISTANCE);
    // Starts non-empty so that the check below proves traceBack clears the path when the target
    // was not reached.
    std::vector<MeshPoint> path{far};
    run.algorithm->traceBack(far, path);
    EXPECT_TRUE(path.empty());

    // Without a stop the queue runs empty and everything is reached.
    run.algorithm->propagate(sources);
    EXPECT_EQ(run.algorithm->propagationDistanceStopped, INFINITE_DISTANCE);
    EXPECT_NEAR(run.distanceTo(far), std::hypot(1.5, 1.5), 1e-9);
}

TEST(geodesicExact, stopCheckRunsBeforeEveryTenthWindow)
{
    // Stop distance 0 and a stop point next to the source: the first check,
    // before the 10th window, already ends the propagation.
    const meshData d = geodesicTest::flatGrid(6, 6, 1);
    exactRun run(d);
    MeshVertex* centre = &run.mesh.vertices[3 * 7 + 3];
    std::vector<MeshPoint> sources{MeshPoint(centre)};
    MeshEdge* e = centre->adjacentEdges[0];
    // The fraction counts from v0, so the end at which the centre sits decides the formula. Either
    // way the stop point lies 1e-3 from the source; on an edge of length 1 that is 0.001 or 0.999.
    const double a = e->v0() == centre ? 1e-3 / e->length : 1 - 1e-3 / e->length;
    std::vector<MeshPoint> stops{MeshPoint(e, a)};
    run.algorithm->propagate(sources, 0, &stops);
    EXPECT_EQ(run.algorithm->iterations, 10u);
    EXPECT_LT(run.algorithm->propagationDistanceStopped, INFINITE_DISTANCE);
}

TEST(geodesicExact, statisticsLinesKeepTheirFormat)
{
    exactRun run(geodesicTest::flatGrid(3, 3, 1));
    std::vector<MeshPoint> sources{MeshPoint(&run.mesh.vertices[0])};
    run.algorithm->propagate(sources);
    // Set up after propagate so that the captured lines are those of printStatistics.
    geodesicTest::consoleCapture capture;
    run.algorithm->printStatistics();
    ASSERT_EQ(capture.lines.size(), 5u);
    // Each line: fixed words around numbers in the stream's default format.
    const auto fields = [](const std::string& line, const char* before, const char* after) {
        const std::size_t b = std::string(before).size();
        const std::size_t a = std::string(after).size();
        if (line.size() < a + b || line.compare(0, b, before) != 0 || line.compare(line.size() - a, a, after) != 0)
            return std::string("<mismatch>");
        return line.substr(b, line.size() - a - b);
    };
    const auto isNumber = [](const std::string& s) {
        std::istringstream in(s);
        double v = 0;
        in >> v;
        // Reaching the end of the text rules out trailing characters: "12" passes, "12 s" does
        // not.
        return !in.fail() && in.eof();
    };
    EXPECT_TRUE(isNumber(fields(capture.lines[0], "propagation step took ", " seconds \n"))) << capture.lines[0];
    EXPECT_TRUE(isNumber(fields(capture.lines[1], "uses about ", "Mb of memory\n"))) << capture.lines[1];
    const std::string counts = fields(capture.lines[2], "", " intervals per edge\n");
    const std::size_t split = counts.find(" total intervals, or ");
    ASSERT_NE(split, std::string::npos) << capture.lines[2];
    EXPECT_EQ(counts.substr(0, split), std::to_string(run.algorithm->windowCount()));
    // 21 is the length of the separator " total intervals, or ", so the rest is the average per
    // edge.
    EXPECT_TRUE(isNumber(counts.substr(split + 21)));
    EXPECT_EQ(capture.lines[3], "maximum interval queue size is " + std::to_string(run.algorithm->maxQueueSize) + "\n");
    EXPECT_EQ(
        capture.lines[4], "number of interval propagations is " + std::to_string(run.algorithm->iterations) + "\n");
    EXPECT_EQ(run.algorithm->name(), "exact");

    // The time taken, from the process clock's milliseconds, in seconds;
    // the clock's 32 bits wrap between the two readings.
    EXPECT_DOUBLE_EQ(secondsBetween(1000, 3500), 2.5);
    // 0xFFFFFE0C is 500 below 2^32, so the unsigned difference to 500 is 1000 milliseconds.
    EXPECT_DOUBLE_EQ(secondsBetween(0xFFFFFE0Cu, 500), 1.0);
}
