// Cutting a model along a closed polyline: a ring round a sphere splits it,
// printing nothing, into the cap that holds the seed and the rest; control
// points reuse corners and move onto the triangles a split face left; several
// path points on one edge go in along the edge; a path point that lies on no
// edge fails the cut instead of cutting along a vertex that is not there.
#include "app/tools/polylineCutComputation.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/mesh/editMesh.h"
#include "engine/system/console.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iostream>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using P = VYR::MATH::point3<float>;
using polylineCut::pathRecord;

namespace {

double liveArea(const editMesh& m)
{
    double area = 0;
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f) {
        if (!m.isFaceLive(f))
            continue;
        const auto& poly = m.face[f];
        const P& a = m.vert[m.fv[poly.firstCorner].vertex].position;
        for (std::uint32_t k = 1; k + 1 < poly.cornerCount; ++k) {
            const P& b = m.vert[m.fv[poly.firstCorner + k].vertex].position;
            const P& c = m.vert[m.fv[poly.firstCorner + k + 1].vertex].position;
            area += 0.5 * (b - a).cross(c - a).length();
        }
    }
    return area;
}

std::uint32_t liveFaces(const editMesh& m)
{
    std::uint32_t n = 0;
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        n += m.isFaceLive(f) ? 1 : 0;
    return n;
}

// Positions of the vertices on edges with one live face.
std::set<std::tuple<float, float, float>> borderPositions(editMesh& m)
{
    m.computeEdges();
    std::set<std::tuple<float, float, float>> out;
    for (std::uint32_t e = 0; e < m.edgeCount(); ++e) {
        if (m.edge[e].faceCount() != 1)
            continue;
        for (std::uint32_t v : {m.edge[e].v0, m.edge[e].v1}) {
            const P& p = m.vert[v].position;
            out.insert({p.x, p.y, p.z});
        }
    }
    return out;
}

// Heights over the corners of the live faces.
float lowestY(const editMesh& m)
{
    float y = FLT_MAX;
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        if (m.isFaceLive(f))
            for (std::uint32_t k = 0; k < m.face[f].cornerCount; ++k)
                y = std::min(y, m.vert[m.fv[m.face[f].firstCorner + k].vertex].position.y);
    return y;
}

float highestY(const editMesh& m)
{
    float y = -FLT_MAX;
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        if (m.isFaceLive(f))
            for (std::uint32_t k = 0; k < m.face[f].cornerCount; ++k)
                y = std::max(y, m.vert[m.fv[m.face[f].firstCorner + k].vertex].position.y);
    return y;
}

// Everything call writes: console lines, error lines and the bytes that
// reach standard output and standard error by any other way.
template <class F> std::string printedBy(F&& call)
{
    std::string printed;
    const auto note = [&](std::string_view text) { printed += text; };
    auto lines = VYR::SYSTEM::setConsoleSink(note);
    auto errors = VYR::SYSTEM::setConsoleErrorSink(note);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    std::cout.flush();
    printed += testing::internal::GetCapturedStderr();
    printed += testing::internal::GetCapturedStdout();
    VYR::SYSTEM::setConsoleErrorSink(std::move(errors));
    VYR::SYSTEM::setConsoleSink(std::move(lines));
    return printed;
}

// A sphere of radius 0.5 about the origin, y up, 32 x 32.
void sphere(editMeshNode& node) { node.makeSphere(32, 32); }

// count points round the sphere at height y, each on its face.
polylineDescriptor ring(editMeshNode& node, unsigned count, float y)
{
    polylineDescriptor line;
    line.meshes.push_back(&node);
    const float r = std::sqrt(0.25f - y * y);
    for (unsigned k = 0; k < count; ++k) {
        const float a = 6.2831853f * float(k) / float(count) + 0.1f;
        float distance = 0;
        P closest;
        unsigned face = 0;
        EXPECT_TRUE(node.getClosestPoint(P{r * std::cos(a), y, r * std::sin(a)}, FLT_MAX, distance, closest, face));
        line.controlPoints.emplace_back(closest, face, 0u);
    }
    return line;
}

unsigned faceNear(editMeshNode& node, const P& p)
{
    float distance = 0;
    P closest;
    unsigned face = 0;
    EXPECT_TRUE(node.getClosestPoint(p, FLT_MAX, distance, closest, face));
    return face;
}

pathRecord edgePoint(std::uint32_t e, const P& p)
{
    pathRecord r;
    r.kind = VYR::MESH::ALGO::PATH::PATH_POINT_EDGE;
    r.index = static_cast<int>(e);
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    return r;
}

pathRecord vertexPoint(const editMesh& m, std::uint32_t v)
{
    pathRecord r;
    r.kind = VYR::MESH::ALGO::PATH::PATH_POINT_VERTEX;
    r.index = static_cast<int>(v);
    r.x = m.vert[v].position.x;
    r.y = m.vert[v].position.y;
    r.z = m.vert[v].position.z;
    return r;
}

// Two triangles over the unit square: (0, 1, 2) and (0, 2, 3).
void square(editMeshNode& node)
{
    editMesh& m = *node.getEditMesh();
    ASSERT_TRUE(m.buildFromPolygons({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}));
    m.computeEdges();
}

} // namespace

TEST(polylineCutComputation, ringRoundSphereSplitsCapWithSeedFromTheRest)
{
    editMeshNode source;
    sphere(source);
    const polylineDescriptor line = ring(source, 12, 0.2f);
    const unsigned seed = faceNear(source, P{0, 0.6f, 0});
    const std::uint32_t sourceVertices = source.vn(), sourceFaces = source.fn();
    const double sourceArea = liveArea(*source.getEditMesh());

    // The cut runs quietly: it prints nothing on the console.
    editMeshNode work, result;
    bool cut = false;
    EXPECT_EQ(printedBy([&] { cut = polylineCut::cutMeshAlongPolyline(line, source, seed, work, result); }), "");
    ASSERT_TRUE(cut);

    // The source is not touched.
    EXPECT_EQ(source.vn(), sourceVertices);
    EXPECT_EQ(source.fn(), sourceFaces);

    editMesh& w = *work.getEditMesh();
    editMesh& r = *result.getEditMesh();
    ASSERT_GT(liveFaces(w), 0u);
    ASSERT_GT(liveFaces(r), 0u);
    // The cap above the ring holds the seed (the top), the rest the bottom;
    // the paths between ring points bend towards the top, never below it.
    EXPECT_GT(lowestY(w), 0.2f - 0.01f);
    EXPECT_LT(highestY(r), 0.5f * 0.9f);
    EXPECT_LT(lowestY(r), -0.49f);
    EXPECT_GT(highestY(w), 0.49f);
    // Together the parts cover the sphere once, and they share their border.
    EXPECT_NEAR(liveArea(w) + liveArea(r), sourceArea, 1e-4 * sourceArea);
    const auto capBorder = borderPositions(w);
    EXPECT_GE(capBorder.size(), 12u);
    EXPECT_EQ(capBorder, borderPositions(r));
    // Both parts come out ready for picking and drawing: triangles only,
    // vertex trees, unit normals.
    for (editMeshNode* part : {&work, &result}) {
        editMesh& m = *part->getEditMesh();
        for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
            EXPECT_EQ(m.face[f].cornerCount, 3u);
        EXPECT_TRUE(part->hasVertexSpatial());
        EXPECT_NEAR(m.vert[0].normal.length(), 1.0f, 1e-4f);
        EXPECT_FALSE(part->computedBoundingBoxRef(false).isNull());
    }
}

TEST(polylineCutComputation, seedBelowTheRingKeepsTheBottomInTheWorkNode)
{
    editMeshNode source;
    sphere(source);
    const polylineDescriptor line = ring(source, 8, 0.2f);
    editMeshNode work, result;
    ASSERT_TRUE(polylineCut::cutMeshAlongPolyline(line, source, faceNear(source, P{0, -0.6f, 0}), work, result));
    EXPECT_LT(lowestY(*work.getEditMesh()), -0.49f);
    EXPECT_GT(highestY(*result.getEditMesh()), 0.49f);
    EXPECT_GT(liveArea(*work.getEditMesh()), liveArea(*result.getEditMesh()));
}

TEST(polylineCutComputation, refusesWhatCannotBeCut)
{
    editMeshNode source;
    sphere(source);
    editMeshNode work, result;
    const polylineDescriptor line = ring(source, 8, 0.2f);
    // A seed that names no face.
    EXPECT_FALSE(polylineCut::cutMeshAlongPolyline(line, source, source.fn(), work, result));
    // Two points make no loop.
    polylineDescriptor two = line;
    two.controlPoints.resize(2);
    EXPECT_FALSE(polylineCut::cutMeshAlongPolyline(two, source, 0, work, result));
    // A point whose face is not on the model.
    polylineDescriptor lost = line;
    lost.controlPoints[3].faceIndex = source.fn() + 5;
    EXPECT_FALSE(polylineCut::cutMeshAlongPolyline(lost, source, 0, work, result));
}

TEST(polylineCutComputation, refusalsSayWhy)
{
    using polylineCut::cutRefusal;
    editMeshNode source;
    sphere(source);
    const polylineDescriptor line = ring(source, 8, 0.2f);
    const unsigned top = faceNear(source, P{0, 0.6f, 0});
    editMeshNode work, result;
    cutRefusal why = cutRefusal::none;
    EXPECT_TRUE(polylineCut::cutMeshAlongPolyline(line, source, top, work, result, why));
    EXPECT_EQ(why, cutRefusal::none);

    // Every point on one vertex of the model.
    polylineDescriptor spot = line;
    const editMesh& m = *source.getEditMesh();
    const std::uint32_t corner = m.fv[m.face[top].firstCorner].vertex;
    for (auto& p : spot.controlPoints) {
        p.position = m.vert[corner].position;
        p.faceIndex = top;
    }
    // The ring's points in a figure-of-eight order.
    polylineDescriptor eight = line;
    for (unsigned k = 0; k < 4; ++k)
        eight.controlPoints[4 + k] = line.controlPoints[7 - k];
    // Points along one line.
    polylineDescriptor straight = line;
    for (unsigned k = 0; k < 8; ++k) {
        const float x = -0.3f + 0.6f * float(k) / 7.0f;
        straight.controlPoints[k].position = P{x, 0.2f, 0.0f};
    }
    struct refusal {
        const char* name;
        const polylineDescriptor* polyline;
        cutRefusal why;
    };
    for (const refusal& k : {refusal{"one spot", &spot, cutRefusal::enclosesNothing},
             refusal{"figure of eight", &eight, cutRefusal::crossesItself},
             refusal{"one line", &straight, cutRefusal::enclosesNothing}}) {
        why = cutRefusal::none;
        EXPECT_FALSE(polylineCut::cutMeshAlongPolyline(*k.polyline, source, top, work, result, why)) << k.name;
        EXPECT_EQ(why, k.why) << k.name;
    }
    // A loop slanted to the axes (long along x = y, low in z) encloses an
    // area all the same.
    EXPECT_EQ(polylineCut::checkPolylineShape({{1, 1, 0.1f}, {-1, -1, 0.1f}, {-1, -1, -0.1f}, {1, 1, -0.1f}}),
        cutRefusal::none);
    // So does a 4 x 2 rectangle in z = 0 at any turn, also one just off a
    // diagonal, where the plane's own axes come out nearly along x = +-y.
    for (const double degrees : {0.0, 30.0, 44.9, 45.0, 134.9}) {
        const double c = std::cos(degrees * std::numbers::pi / 180), s = std::sin(degrees * std::numbers::pi / 180);
        std::vector<P> loop;
        for (const auto& [x, y] :
            {std::pair{2.0, 1.0}, std::pair{-2.0, 1.0}, std::pair{-2.0, -1.0}, std::pair{2.0, -1.0}})
            loop.push_back(P{float(c * x - s * y), float(s * x + c * y), 0.0f});
        EXPECT_EQ(polylineCut::checkPolylineShape(loop), cutRefusal::none) << degrees << " degrees";
    }

    // Two spheres that do not touch, half of the points on each.
    editMeshNode pair;
    sphere(pair);
    {
        editMesh& a = *pair.getEditMesh();
        std::vector<P> points;
        std::vector<std::uint32_t> tris;
        for (std::uint32_t v = 0; v < a.vertexCount(); ++v)
            points.push_back(a.vert[v].position + P{0, 3, 0});
        for (std::uint32_t f = 0; f < a.polygonCount(); ++f)
            for (std::uint32_t k = 2; k < a.face[f].cornerCount; ++k)
                tris.insert(tris.end(),
                    {a.fv[a.face[f].firstCorner].vertex, a.fv[a.face[f].firstCorner + k - 1].vertex,
                        a.fv[a.face[f].firstCorner + k].vertex});
        ASSERT_TRUE(a.buildFromTriangles(points, tris));
        a.computeEdges();
    }
    polylineDescriptor apart = ring(pair, 8, 0.2f);
    for (unsigned k = 4; k < 8; ++k) {
        const P p = apart.controlPoints[k].position + P{0, 3, 0};
        apart.controlPoints[k].position = p;
        apart.controlPoints[k].faceIndex = faceNear(pair, p);
    }
    why = cutRefusal::none;
    EXPECT_FALSE(polylineCut::cutMeshAlongPolyline(apart, pair, 0, work, result, why));
    EXPECT_EQ(why, cutRefusal::separatePieces);
}

TEST(polylineCutComputation, controlPointOnACornerReusesIt)
{
    editMeshNode node;
    square(node);
    polylineDescriptor line;
    line.meshes.push_back(&node);
    line.controlPoints.emplace_back(P{1, 1, 0}, 0u, 0u);
    line.controlPoints.emplace_back(P{1 - 1e-6f, 1 - 2e-6f, 0}, 0u, 0u);
    std::vector<std::uint32_t> vertices;
    ASSERT_TRUE(polylineCut::addPolylineVertsToMesh(line, node, vertices));
    // The corner is reused; a point a few millionths off it is not.
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(vertices[0], 2u);
    EXPECT_EQ(vertices[1], 4u);
    EXPECT_EQ(node.vn(), 5u);
    EXPECT_EQ(node.getEditMesh()->vert[4].position, (P{1 - 1e-6f, 1 - 2e-6f, 0}));
}

TEST(polylineCutComputation, secondPointOnASplitFaceMovesOntoItsTriangle)
{
    editMeshNode node;
    square(node);
    polylineDescriptor line;
    line.meshes.push_back(&node);
    // Both inside triangle (0, 1, 2).
    line.controlPoints.emplace_back(P{0.6f, 0.2f, 0}, 0u, 0u);
    line.controlPoints.emplace_back(P{0.8f, 0.5f, 0}, 0u, 0u);
    std::vector<std::uint32_t> vertices;
    ASSERT_TRUE(polylineCut::addPolylineVertsToMesh(line, node, vertices));
    const editMesh& m = *node.getEditMesh();
    EXPECT_EQ(vertices, (std::vector<std::uint32_t>{4, 5}));
    // Three triangles for the first point, one of them split in three for
    // the second, and the other half of the square: six triangles that
    // still cover the square once.
    EXPECT_EQ(liveFaces(m), 6u);
    EXPECT_NEAR(liveArea(m), 1.0, 1e-6);
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        EXPECT_EQ(m.face[f].cornerCount, 3u);
}

TEST(polylineCutComputation, pointsOnOneEdgeGoInFromItsFirstVertex)
{
    editMeshNode node;
    square(node);
    editMesh& m = *node.getEditMesh();
    m.computeVertexEdgeAdjacency();
    const std::uint32_t diagonal = m.findEdge(0, 2);
    ASSERT_LT(diagonal, m.edgeCount());
    const std::uint32_t from = m.edge[diagonal].v0, to = m.edge[diagonal].v1;
    const P a = m.vert[from].position, b = m.vert[to].position;
    // Two paths cross the diagonal; the farther crossing comes first.
    std::vector<std::vector<pathRecord>> kept = {
        {vertexPoint(m, 1), edgePoint(diagonal, a + (b - a) * 0.75f), vertexPoint(m, 3)},
        {vertexPoint(m, 1), edgePoint(diagonal, a + (b - a) * 0.25f), vertexPoint(m, 3)},
    };
    std::vector<std::vector<std::uint32_t>> vertices;
    ASSERT_TRUE(polylineCut::insertPathPointsIntoMesh(m, kept, vertices));
    ASSERT_EQ(vertices.size(), 2u);
    const std::uint32_t near = vertices[1][1], far = vertices[0][1];
    EXPECT_EQ(near, 4u);
    EXPECT_EQ(far, 5u);
    EXPECT_EQ(m.vert[near].position, a + (b - a) * 0.25f);
    // Along the old diagonal the vertices now run first, near, far, second.
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    EXPECT_LT(m.findEdge(from, near), m.edgeCount());
    EXPECT_LT(m.findEdge(near, far), m.edgeCount());
    EXPECT_LT(m.findEdge(far, to), m.edgeCount());
    EXPECT_GE(m.findEdge(from, far), m.edgeCount());
    // The paths became edges: 1 - crossing - 3 on both.
    EXPECT_LT(m.findEdge(1, near), m.edgeCount());
    EXPECT_LT(m.findEdge(far, 3), m.edgeCount());
    EXPECT_NEAR(liveArea(m), 1.0, 1e-6);
}

TEST(polylineCutComputation, pathPointOnNoEdgeFailsTheCut)
{
    editMeshNode node;
    square(node);
    editMesh& m = *node.getEditMesh();
    const std::uint32_t faces = m.polygonCount(), edges = m.edgeCount();
    // The first index past the edges, and one farther on.
    for (const std::uint32_t e : {edges, edges + 3}) {
        std::vector<std::vector<pathRecord>> kept
            = {{vertexPoint(m, 1), edgePoint(e, P{0.5f, 0.5f, 0}), vertexPoint(m, 3)}};
        std::vector<std::vector<std::uint32_t>> vertices;
        EXPECT_FALSE(polylineCut::insertPathPointsIntoMesh(m, kept, vertices)) << e;
        EXPECT_EQ(m.polygonCount(), faces) << e;
        EXPECT_EQ(m.edgeCount(), edges) << e;
    }
}

TEST(polylineCutComputation, facePointsAreDropped)
{
    std::vector<pathRecord> path(4), kept;
    path[0].kind = 0;
    path[1].kind = 1;
    path[2].kind = 2;
    path[2].index = 7;
    path[3].kind = 1;
    polylineCut::dropFacePathPoints(kept, path);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].kind, 0);
    EXPECT_EQ(kept[1].index, 7);
}
