// Cutting a model along a closed polyline: a ring round a sphere splits it,
// printing nothing, into the cap that holds the seed and the rest; control
// points reuse corners and move onto the triangles a split face left; several
// path points on one edge go in along the edge; a path point that lies on no
// edge fails the cut instead of cutting along a vertex that is not there;
// loops on flat squares, fixed and random, leave their own area on one side;
// pairs of path vertices the first cuts leave apart are joined, and a loop
// that stays open is reported.
#include "app/tools/polylineCutComputation.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/mesh/editMesh.h"
#include "engine/system/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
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

// A cut along a loop must leave the loop's own area on one side and the rest
// on the other. On a flat square the geodesic paths are the straight
// segments, so the shoelace area of the control points is that area. Two
// things went wrong here: where the points of neighbouring paths met in one
// face, the second path's pieces of that face were left uncut, the loop had
// a gap and the fill reported the whole square as one side; and a control
// point on a slanted edge of its face made a triangle of no area that no
// path could cross, whether it fell a rounding beside the edge (a fan round
// it) or on it (the faces beside the split edge fanned from a corner next
// to the point).
namespace {

using xy = std::array<double, 2>;

// Fixed-seed numbers in [0, 1), the same on every standard library.
struct unitRandom {
    std::uint32_t state;
    double operator()()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / 16777216.0;
    }
};

// The square [0, 8] x [0, 8] at z = 0 of cells x cells squares, cell (i, j)
// holding the faces 2 (j cells + i) and 2 (j cells + i) + 1, split along
// rising diagonals (corner (i, j) to corner (i + 1, j + 1)) or falling ones.
// Inner corners may be moved at random by up to wobble cells in x and y.
struct flatGrid {
    static constexpr double SIZE = 8;
    std::vector<P> points;
    std::vector<std::uint32_t> tris;

    flatGrid(unsigned cells, bool rising, double wobble = 0, std::uint32_t seed = 1)
    {
        unitRandom random{seed};
        const double h = SIZE / cells;
        for (unsigned j = 0; j <= cells; ++j)
            for (unsigned i = 0; i <= cells; ++i) {
                double x = i * h, y = j * h;
                if (i > 0 && j > 0 && i < cells && j < cells) {
                    x += (2 * random() - 1) * wobble * h;
                    y += (2 * random() - 1) * wobble * h;
                }
                points.push_back(P{float(x), float(y), 0});
            }
        for (std::uint32_t j = 0; j < cells; ++j)
            for (std::uint32_t i = 0; i < cells; ++i) {
                const std::uint32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
                if (rising)
                    tris.insert(tris.end(), {a, b, d, a, d, c});
                else
                    tris.insert(tris.end(), {a, b, c, b, d, c});
            }
    }

    void build(editMeshNode& node) const
    {
        editMesh& m = *node.getEditMesh();
        ASSERT_TRUE(m.buildFromTriangles(points, tris));
        m.computeEdges();
    }

    xy corner(unsigned f, unsigned k) const { return {points[tris[3 * f + k]].x, points[tris[3 * f + k]].y}; }

    // The face that holds p: of all faces, the one whose smallest
    // barycentric coordinate of p is largest.
    unsigned faceAt(const xy& p) const
    {
        unsigned best = 0;
        double bestSmallest = -DBL_MAX;
        for (unsigned f = 0; f < tris.size() / 3; ++f) {
            const xy a = corner(f, 0), b = corner(f, 1), c = corner(f, 2);
            const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            const double u = ((b[0] - p[0]) * (c[1] - p[1]) - (b[1] - p[1]) * (c[0] - p[0])) / area;
            const double v = ((c[0] - p[0]) * (a[1] - p[1]) - (c[1] - p[1]) * (a[0] - p[0])) / area;
            const double smallest = std::min({u, v, 1 - u - v});
            if (smallest > bestSmallest) {
                bestSmallest = smallest;
                best = f;
            }
        }
        return best;
    }

    xy centreOf(unsigned f) const
    {
        const xy a = corner(f, 0), b = corner(f, 1), c = corner(f, 2);
        return {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3};
    }
};

double shoelace(const std::vector<xy>& loop)
{
    double twice = 0;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const xy& a = loop[k];
        const xy& b = loop[(k + 1) % loop.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::fabs(0.5 * twice);
}

// Even-odd rule.
bool inside(const std::vector<xy>& loop, const xy& p)
{
    bool in = false;
    for (std::size_t k = 0, l = loop.size() - 1; k < loop.size(); l = k++) {
        const xy& a = loop[k];
        const xy& b = loop[l];
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]))
            in = !in;
    }
    return in;
}

// Cuts grid along loop with the seed face at seed and checks the seed's
// side against the loop's area; the message names what failed. The first
// point names firstFace when one is given, the face that holds it if not.
::testing::AssertionResult cutsIntoLoopAndRest(
    const flatGrid& grid, const std::vector<xy>& loop, const xy& seed, int firstFace = -1)
{
    editMeshNode source;
    grid.build(source);
    polylineDescriptor line;
    line.meshes.push_back(&source);
    for (const xy& p : loop)
        line.controlPoints.emplace_back(P{float(p[0]), float(p[1]), 0}, grid.faceAt(p), 0u);
    if (firstFace >= 0)
        line.controlPoints[0].faceIndex = unsigned(firstFace);
    const unsigned seedFace = grid.faceAt(seed);
    const double total = flatGrid::SIZE * flatGrid::SIZE, enclosed = shoelace(loop);
    const double seedSide = inside(loop, grid.centreOf(seedFace)) ? enclosed : total - enclosed;

    editMeshNode work, result;
    polylineCut::cutRefusal why = polylineCut::cutRefusal::none;
    if (!polylineCut::cutMeshAlongPolyline(line, source, seedFace, work, result, why))
        return ::testing::AssertionFailure() << "no cut, refusal " << int(why);
    const double workArea = liveArea(*work.getEditMesh()), resultArea = liveArea(*result.getEditMesh());
    const double tolerance = 1e-4 * total;
    if (std::fabs(workArea - seedSide) > tolerance || std::fabs(resultArea - (total - seedSide)) > tolerance)
        return ::testing::AssertionFailure() << "seed side " << workArea << " and rest " << resultArea << ", expected "
                                             << seedSide << " and " << total - seedSide;
    return ::testing::AssertionSuccess();
}

// count points round centre at angles spread evenly with some jitter and at
// radii between low and high: a loop that winds once and never crosses
// itself.
std::vector<xy> starLoop(unitRandom& random, unsigned count, const xy& centre, double low, double high)
{
    std::vector<xy> loop;
    const double step = 2 * std::numbers::pi / count, start = random() * step;
    for (unsigned k = 0; k < count; ++k) {
        const double a = start + step * (k + 0.8 * random()), r = low + (high - low) * random();
        loop.push_back({centre[0] + r * std::cos(a), centre[1] + r * std::sin(a)});
    }
    return loop;
}

} // namespace

TEST(polylineCutComputation, loopOnAFlatSquareLeavesItsOwnAreaOnOneSide)
{
    const std::vector<xy> winding
        = {{3.9, 3.0}, {0.5, 3.3}, {0.6, 7.5}, {4.01, 7.5}, {7.5, 7.4}, {7.5, 0.6}, {0.5, 0.6}, {0.5, 2.7}};
    // Loops whose first point lies on the diagonal of the corner cell, rising
    // or falling, named with either face of the cell.
    const std::vector<xy> onRising = {{0.5, 0.5}, {7.5, 0.6}, {7.4, 7.5}, {0.6, 7.4}};
    const std::vector<xy> onFalling = {{0.4, 1.6}, {7.5, 0.6}, {7.4, 7.5}, {0.6, 7.4}};
    struct loopCase {
        const char* name;
        bool rising;
        const std::vector<xy>* loop;
        xy seed;
        int firstFace = -1;
    };
    for (const loopCase& c : {loopCase{"falling diagonals", false, &winding, {6, 6}},
             loopCase{"rising diagonals", true, &winding, {6, 6}}, loopCase{"seed outside", false, &winding, {2, 5}},
             loopCase{"point on a rising diagonal, lower face", true, &onRising, {4, 4}, 0},
             loopCase{"point on a rising diagonal, upper face", true, &onRising, {4, 4}, 1},
             loopCase{"point on a falling diagonal, lower face", false, &onFalling, {4, 4}, 0},
             loopCase{"point on a falling diagonal, upper face", false, &onFalling, {4, 4}, 1}})
        EXPECT_TRUE(cutsIntoLoopAndRest(flatGrid(4, c.rising), *c.loop, c.seed, c.firstFace)) << c.name;
}

TEST(polylineCutComputation, randomLoopsLeaveTheirOwnAreaOnOneSide)
{
    unitRandom random{20261217u};
    // Loops of 8 to 14 points on a coarse grid and on a fine one whose inner
    // corners are moved about.
    for (const unsigned cells : {4u, 16u})
        for (int trial = 0; trial < 30; ++trial) {
            const xy centre = {3.5 + random(), 3.5 + random()};
            const unsigned count = 8 + unsigned(random() * 7);
            const std::vector<xy> loop = starLoop(random, count, centre, 0.8, 3.2);
            const flatGrid grid(cells, trial % 2 == 0, cells > 4 ? 0.2 : 0.0, 7u + trial);
            EXPECT_TRUE(cutsIntoLoopAndRest(grid, loop, centre)) << cells << " cells, trial " << trial;
        }
    // Smooth circles whose points lie about one face apart, as the cut tool
    // lays them.
    for (int trial = 0; trial < 20; ++trial) {
        const xy centre = {3.5 + random(), 3.5 + random()};
        const double r = 2.2 + 0.4 * random();
        const std::vector<xy> loop = starLoop(random, 60, centre, r, r);
        EXPECT_TRUE(cutsIntoLoopAndRest(flatGrid(32, trial % 2 == 0), loop, centre)) << "circle, trial " << trial;
    }
}

TEST(polylineCutComputation, pairsTheFirstCutsLeftApartAreJoinedOrTheLoopIsOpen)
{
    // One octagon, corners 0 ... 7. The loop runs 0 - 4 across it, then
    // 4 - 3 - 1 - 0 back. Cutting 0 - 4 leaves corners 1 and 3 in the new
    // part, which nothing reaches from them before the edges are rebuilt.
    editMesh m;
    std::vector<P> corners;
    for (int k = 0; k < 8; ++k) {
        const double a = std::numbers::pi * k / 4;
        corners.push_back(P{float(std::cos(a)), float(std::sin(a)), 0});
    }
    ASSERT_TRUE(m.buildFromPolygons(corners, {{0, 1, 2, 3, 4, 5, 6, 7}}));
    m.computeEdges();
    // Records run opposite to the loop.
    const std::vector<std::vector<pathRecord>> kept = {{vertexPoint(m, 4), vertexPoint(m, 0)},
        {vertexPoint(m, 0), vertexPoint(m, 1), vertexPoint(m, 3), vertexPoint(m, 4)}};
    std::vector<std::vector<std::uint32_t>> vertices;
    ASSERT_TRUE(polylineCut::insertPathPointsIntoMesh(m, kept, vertices));
    const std::vector<std::vector<std::uint32_t>> loop = {{0, 4}, {4, 3, 1, 0}};
    EXPECT_TRUE(polylineCut::closeCutLoop(m, kept, loop));
    for (const auto& [u, w] : {std::pair{0u, 4u}, std::pair{3u, 1u}})
        EXPECT_LT(m.findEdge(u, w), m.edgeCount()) << u << " - " << w;
    // Three pieces of the octagon, which they still cover once.
    EXPECT_EQ(liveFaces(m), 3u);
    EXPECT_NEAR(liveArea(m), 2 * std::sqrt(2.0), 1e-5);

    // In the square's two triangles, corners 1 and 3 share no face: no cut
    // joins them, and the loop 0 - 1 - 3 - 0 stays open.
    editMeshNode node;
    square(node);
    editMesh& q = *node.getEditMesh();
    const std::vector<std::vector<pathRecord>> across = {{vertexPoint(q, 1), vertexPoint(q, 0)},
        {vertexPoint(q, 3), vertexPoint(q, 1)}, {vertexPoint(q, 0), vertexPoint(q, 3)}};
    ASSERT_TRUE(polylineCut::insertPathPointsIntoMesh(q, across, vertices));
    EXPECT_FALSE(polylineCut::closeCutLoop(q, across, {{0, 1}, {1, 3}, {3, 0}}));
    EXPECT_EQ(liveFaces(q), 2u);
}
