/*
 * Checks surface paths between two vertices of an edit mesh. Each test builds a small mesh whose
 * shortest path can be worked out by hand, copies it into a context's own geodesic mesh, gives the
 * context an algorithm and asks for the path. The order is fixed: the algorithm works on the
 * context's mesh, so that mesh is filled first. The resulting records run from target to source
 * and must name vertices, edges and polygons by the edit mesh's numbers, even where deleted
 * polygons make the two face numberings differ. The last tests cover input that has no path.
 */
#include "engine/postprocessing/geodesic/geodesicPath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"
#include "tests/engine/postprocessing/geodesic/geodesicFixtures.h"

using namespace VYR::MESH;
using namespace VYR::MESH::POSTPROCESSING;
using VYR::MESH::ALGO::PATH::geodesicVert;

namespace {

// An edit mesh of the fixture's triangles, with its edges built.
editMesh editMeshOf(const geodesicTest::meshData& d)
{
    editMesh m;
    for (std::size_t i = 0; i < d.coordinates.size(); i += 3)
        m.addVertex(float(d.coordinates[i]), float(d.coordinates[i + 1]), float(d.coordinates[i + 2]));
    for (std::size_t i = 0; i < d.triangles.size(); i += 3)
        m.addTriangle(d.triangles[i], d.triangles[i + 1], d.triangles[i + 2], false);
    m.computeEdges();
    return m;
}

// Builds a new context for every call, so nothing carries over from an earlier query. The type is
// set before createGeodesicAlgorithm, which chooses the algorithm from it.
std::vector<geodesicVert> pathOf(editMesh& m, unsigned target, unsigned source, int algorithmType = 0)
{
    geodesicPathContext context;
    context.algorithmType = algorithmType;
    initGeodesicMeshFromEditMesh(m, context);
    createGeodesicAlgorithm(context);
    std::vector<geodesicVert> out;
    computeGeodesicPath(target, source, context, m, out);
    return out;
}

// The kinds checked in these tests are 0 for a vertex, 1 for a face and 2 for an edge; index
// counts within that kind.
bool isVertexRecord(const geodesicVert& r, int vertex) { return r.kind == 0 && r.index == vertex; }

} // namespace

TEST(geodesicPath, sameVertexAndNeighboursGiveVertexRecordsTargetFirst)
{
    // Four vertices to a row, x running fastest: vertex 5 is (1, 1) and vertex 6 is (2, 1).
    editMesh m = editMeshOf(geodesicTest::flatGrid(3, 3, 1));
    std::vector<geodesicVert> out = pathOf(m, 5, 5);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(isVertexRecord(out[0], 5));
    out = pathOf(m, 6, 5);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(isVertexRecord(out[0], 6));
    EXPECT_TRUE(isVertexRecord(out[1], 5));
    EXPECT_EQ(out[0].x, 2.f);
    EXPECT_EQ(out[0].y, 1.f);
}

TEST(geodesicPath, edgeCrossingNamesTheEditMeshEdge)
{
    editMesh m = editMeshOf(geodesicTest::unitSquare(false));
    // The square is split along 1-3, so the straight way from 0 to 2 has to cross that diagonal at
    // its middle.
    const std::vector<geodesicVert> out = pathOf(m, 2, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(isVertexRecord(out[0], 2));
    EXPECT_EQ(out[1].kind, 2);
    EXPECT_EQ(out[1].index, int(m.findEdge(1, 3)));
    // The cast turns a negative index into a huge one, so an edge that was not found fails here
    // even if both sides of the check above agreed on -1.
    EXPECT_LT(std::uint32_t(out[1].index), m.edgeCount());
    EXPECT_FLOAT_EQ(out[1].x, 0.5f);
    EXPECT_FLOAT_EQ(out[1].y, 0.5f);
    EXPECT_TRUE(isVertexRecord(out[2], 0));
}

TEST(geodesicPath, deletedPolygonsAreWalkedAround)
{
    // A 4 x 4 grid whose four centre squares are deleted: the path from
    // corner to corner goes round the hole.
    const geodesicTest::meshData d = geodesicTest::flatGrid(4, 4, 1);
    editMesh m = editMeshOf(d);
    m.fitFlagArrays();
    // Squares 5, 6, 9 and 10, two triangles each: polygons 10 to 13 and 18 to 21.
    for (unsigned j = 1; j < 3; ++j)
        for (unsigned i = 1; i < 3; ++i)
            for (unsigned t = 0; t < 2; ++t)
                m.fflag[2 * (j * 4 + i) + t] = editMesh::FACE_DELETED;
    geodesicPathContext context;
    initGeodesicMeshFromEditMesh(m, context);
    createGeodesicAlgorithm(context);
    EXPECT_EQ(context.mesh.faces.size(), 32u - 8u);
    EXPECT_EQ(context.faceMap[0], 0u);
    // faceMap leads from a face of the compacted geodesic mesh to its polygon. Squares 0 to 4 fill
    // faces 0 to 9, so face 10 is the first one after the gap.
    EXPECT_EQ(context.faceMap[10], 14u); // squares 5 and 6 are gone
    std::vector<geodesicVert> out;
    computeGeodesicPath(24, 0, context, m, out);
    ASSERT_GE(out.size(), 3u);
    // Only the path's points are tested against the hole, not the segments between them. The
    // length covers those: a cut through the hole would be shorter than the two legs of sqrt(10),
    // about 6.32 together, down to 5.66 for the straight diagonal.
    double length = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_NE(out[k].kind, 1);
        // The margin lets points lie on the hole's rim, where the shortest path touches it.
        const bool inHole = out[k].x > 1 + 1e-4 && out[k].x < 3 - 1e-4 && out[k].y > 1 + 1e-4 && out[k].y < 3 - 1e-4;
        EXPECT_FALSE(inHole) << k;
        if (k > 0)
            length += std::hypot(out[k].x - out[k - 1].x, out[k].y - out[k - 1].y);
    }
    // Round the hole's corner (1, 3) or (3, 1).
    EXPECT_NEAR(length, 2 * std::hypot(1.0, 3.0), 1e-5);
}

TEST(geodesicPath, aDeletedVertexKeepsItsPlaceAndLeavesAHole)
{
    // Vertex 12 at (2, 2) deleted with its four triangles: a hole shaped as
    // the square of corners (2, 1), (3, 2), (2, 3), (1, 2). The vertices
    // after it keep their numbers, and the shortest way from (1, 1) to
    // (3, 3) runs round the hole: (1, 1), (2, 1), (3, 2), (3, 3) or its
    // mirror, 2 + sqrt(2) long.
    editMesh m = editMeshOf(geodesicTest::flatGrid(4, 4, 1));
    m.fitFlagArrays();
    m.computeVertexEdgeAdjacency();
    m.markVertexDeleted(12);
    ASSERT_EQ(m.deletedFaceCount, 4u);
    // From (1, 1) to (3, 3), whose straight line would pass through the deleted vertex.
    const std::vector<geodesicVert> out = pathOf(m, 18, 6);
    ASSERT_GE(out.size(), 3u);
    EXPECT_TRUE(isVertexRecord(out.front(), 18));
    EXPECT_TRUE(isVertexRecord(out.back(), 6));
    double length = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        // The record's index is looked up in the edit mesh directly. If the deleted vertex were
        // squeezed out of the numbering, records past 12, such as 18, would name the wrong
        // position.
        if (out[k].kind == 0) {
            EXPECT_EQ(out[k].x, m.vert[out[k].index].position.x) << k;
            EXPECT_EQ(out[k].y, m.vert[out[k].index].position.y) << k;
        }
        // The hole is where |x - 2| + |y - 2| is below 1: its corner (2, 1) gives exactly 1, the
        // start (1, 1) gives 2.
        EXPECT_GE(std::fabs(out[k].x - 2) + std::fabs(out[k].y - 2), 1 - 1e-5) << k;
        if (k > 0)
            length += std::hypot(out[k].x - out[k - 1].x, out[k].y - out[k - 1].y);
    }
    EXPECT_NEAR(length, 2 + std::sqrt(2.0), 1e-5);
}

TEST(geodesicPath, dijkstraGivesOnlyVertexRecords)
{
    editMesh m = editMeshOf(geodesicTest::flatGrid(4, 4, 1));
    const std::vector<geodesicVert> out = pathOf(m, 24, 0, 2);
    // An edge advances at most one square in x and in y, so (0, 0) to (4, 4) takes at least four
    // edges and five vertices.
    ASSERT_GE(out.size(), 5u);
    for (const geodesicVert& r : out)
        EXPECT_EQ(r.kind, 0);
    EXPECT_TRUE(isVertexRecord(out.front(), 24));
    EXPECT_TRUE(isVertexRecord(out.back(), 0));
}

TEST(geodesicPath, contextAlgorithmTypesMapOntoTheAlgorithms)
{
    struct typeCase {
        int contextType;
        geodesic::AlgorithmType type;
        const char* name;
    };
    const typeCase cases[] = {
        {0, geodesic::AlgorithmType::EXACT, "exact"},
        {1, geodesic::AlgorithmType::SUBDIVISION, "subdivision"},
        {2, geodesic::AlgorithmType::DIJKSTRA, "dijkstra"},
        {3, geodesic::AlgorithmType::UNDEFINED, nullptr},
        {-1, geodesic::AlgorithmType::UNDEFINED, nullptr},
    };
    editMesh m = editMeshOf(geodesicTest::unitSquare(true));
    for (const typeCase& c : cases) {
        EXPECT_EQ(algorithmTypeOf(c.contextType), c.type);
        geodesicPathContext context;
        context.algorithmType = c.contextType;
        initGeodesicMeshFromEditMesh(m, context);
        createGeodesicAlgorithm(context);
        // A null name marks a type without an algorithm. The context's pointer then stays null,
        // and the checks below would dereference it.
        if (!c.name) {
            EXPECT_EQ(context.algorithm, nullptr);
            continue;
        }
        ASSERT_NE(context.algorithm, nullptr);
        EXPECT_EQ(context.algorithm->type, c.type);
        EXPECT_EQ(context.algorithm->name(), c.name);
    }
    const auto made = createGeodesicPathContext(m);
    EXPECT_EQ(made->algorithmType, 0);
    ASSERT_NE(made->algorithm, nullptr);
    EXPECT_EQ(made->algorithm->type, geodesic::AlgorithmType::EXACT);
}

TEST(geodesicPath, propagationStopsAtSinglePrecisionPointTwo)
{
    // Squares of 0.05 make a sheet of side 1. The target, vertex 43, is at (0.05, 0.1), about
    // 0.112 from the source and so within the limit.
    editMesh m = editMeshOf(geodesicTest::flatGrid(20, 20, 0.05));
    const auto context = createGeodesicPathContext(m);
    std::vector<geodesicVert> out;
    computeGeodesicPath(2 * 21 + 1, 0, *context, m, out);
    // This is 0.2f widened to double; the double 0.2 would fail the exact comparison.
    EXPECT_EQ(context->algorithm->maxPropagationDistance, 0.20000000298023224);
    EXPECT_GE(context->algorithm->propagationDistanceStopped, 0.20000000298023224);
    // The far corner is about 1.41 away, so a stop below 1 shows that the sheet was not covered to
    // its end.
    EXPECT_LT(context->algorithm->propagationDistanceStopped, 1.0);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(isVertexRecord(out.front(), 2 * 21 + 1));
    EXPECT_TRUE(isVertexRecord(out.back(), 0));
}

TEST(geodesicPath, quadsContributeTheirFirstThreeCorners)
{
    editMesh m;
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(1, 1, 0);
    m.addVertex(0, 1, 0);
    m.addQuad(0, 1, 2, 3, false);
    m.computeEdges();
    geodesicPathContext context;
    initGeodesicMeshFromEditMesh(m, context);
    ASSERT_EQ(context.mesh.faces.size(), 1u);
    EXPECT_EQ(context.mesh.faces[0].adjacentVertices[2]->id, 2u);
    // Corner 3 stays in the vertex list, which keeps the numbering in step, but no edge reaches
    // it.
    EXPECT_TRUE(context.mesh.vertices[3].adjacentEdges.empty());
}

namespace {

// Hands back a path through a face, which the exact algorithm never gives
// between two vertices.
class facePathAlgorithm : public geodesic::GeodesicAlgorithmBase {
public:
    using GeodesicAlgorithmBase::GeodesicAlgorithmBase;
    // Does nothing, because traceBack returns a fixed path that needs no windows or distances.
    void propagate(std::vector<geodesic::MeshPoint>&, double, std::vector<geodesic::MeshPoint>*) override { }
    void traceBack(geodesic::MeshPoint& destination, std::vector<geodesic::MeshPoint>& path) override
    {
        path = {
            destination, geodesic::MeshPoint(&mesh->faces[1], 0.25, 0.5, 0), geodesic::MeshPoint(&mesh->vertices[0])};
    }
    unsigned bestSource(geodesic::MeshPoint&, double& distance) override
    {
        distance = 0;
        return 0;
    }
};

} // namespace

TEST(geodesicPath, facePointsNameTheirPolygonAndWriteAMarker)
{
    editMesh m = editMeshOf(geodesicTest::unitSquare(true));
    m.fitFlagArrays();
    // With polygon 0 deleted below, the diagonal 0-2 still has just two live faces. Geodesic faces
    // 0 and 1 then stand for polygons 1 and 2, so the fake path's faces[1] must be reported as 2,
    // not 1.
    m.addTriangle(0, 1, 2, false); // polygon 0 again, as polygon 2
    m.fitFlagArrays();
    m.fflag[0] = editMesh::FACE_DELETED;
    geodesicPathContext context;
    initGeodesicMeshFromEditMesh(m, context);
    ASSERT_EQ(context.faceMap, (std::vector<unsigned>{1, 2}));
    // Put in place of createGeodesicAlgorithm's choice; it points into the context's mesh, so both
    // live in the same context.
    context.algorithm = std::make_unique<facePathAlgorithm>(&context.mesh);
    geodesicTest::consoleCapture capture;
    std::vector<geodesicVert> out;
    computeGeodesicPath(2, 0, context, m, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].kind, 1);
    EXPECT_EQ(out[1].index, 2);
    EXPECT_EQ(out[1].x, 0.25f);
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"./.\n"}));
}

// Guards on the endpoints: an index past the vertices leaves out as it was
// (the source used to be read unchecked); a target that no live polygon uses
// has no distance to read and gives an empty path without propagating.
TEST(geodesicPath, endpointsOutsideTheSurfaceGiveNoPath)
{
    geodesicTest::meshData d = geodesicTest::unitSquare(true);
    d.addVertex(5, 5); // vertex 4: no polygon
    editMesh m = editMeshOf(d);
    const auto context = createGeodesicPathContext(m);
    // Two records beforehand tell the outcomes apart: size 2 means out was not touched, size 0
    // that it was cleared.
    const std::vector<geodesicVert> before(2);
    struct endpointCase {
        unsigned target;
        unsigned source;
        bool unchanged;
    };
    // The mesh has vertices 0 to 4, so 5 is the first index past the end, while 4 is valid but
    // isolated.
    const endpointCase cases[] = {{5, 0, true}, {0, 5, true}, {900, 900, true}, {4, 0, false}, {0, 4, false}};
    for (const endpointCase& c : cases) {
        std::vector<geodesicVert> out = before;
        computeGeodesicPath(c.target, c.source, *context, m, out);
        EXPECT_EQ(out.size(), c.unchanged ? 2u : 0u) << c.target << " " << c.source;
    }
}

// A non-manifold edit mesh cannot be walked: one console line, no path.
TEST(geodesicPath, meshWithAThreeFacedEdgeGivesNoPath)
{
    geodesicTest::meshData d = geodesicTest::unitSquare(true);
    d.addVertex(0.5, 0.5, 1);
    // Third triangle on the diagonal 0-2, which both halves of the square already share.
    d.addTriangle(0, 2, 4);
    editMesh m = editMeshOf(d);
    const auto context = createGeodesicPathContext(m);
    EXPECT_FALSE(context->mesh.isValid());
    // Capturing starts after the context is made, so the single line counted below comes from the
    // path query itself.
    geodesicTest::consoleCapture capture;
    std::vector<geodesicVert> out(3);
    computeGeodesicPath(2, 0, *context, m, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(capture.lines.size(), 1u);
}
