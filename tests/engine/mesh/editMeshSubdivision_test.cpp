#include "engine/mesh/editMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using VYR::MESH::editMesh;
using P = VYR::MATH::point3<float>;

namespace {

// A mesh of the given points and polygons with its edges and adjacency.
void build(editMesh& m, const std::vector<P>& points, const std::vector<std::vector<std::uint32_t>>& polygons)
{
    for (const P& p : points)
        m.addVertex(p);
    for (const auto& polygon : polygons)
        m.addPolygon(polygon, false);
    m.computeEdges();
    m.fitFlagArrays();
    m.computeVertexEdgeAdjacency();
}

std::vector<std::uint32_t> corners(const editMesh& m, std::uint32_t p)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 0; c < m.face[p].cornerCount; ++c)
        out.push_back(m.fv[m.face[p].firstCorner + c].vertex);
    return out;
}

void expectNear(const P& a, const P& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(editMeshSubdivision, aTriangleBecomesThreeQuadsAroundC1C0C2)
{
    editMesh m;
    build(m, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    // Edges by first appearance: (0,1) 0, (1,2) 1, (0,2) 2 -> vertices 3, 4, 5; face vertex 6.
    m.midpointSubdivide();
    ASSERT_EQ(m.vertexCount(), 7u);
    ASSERT_EQ(m.polygonCount(), 3u);
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{3, 1, 4, 6}));
    EXPECT_EQ(corners(m, 1), (std::vector<std::uint32_t>{5, 0, 3, 6}));
    EXPECT_EQ(corners(m, 2), (std::vector<std::uint32_t>{4, 2, 5, 6}));
    expectNear(m.vert[1].position, P(2, 0, 0));
    expectNear(m.vert[4].position, P(1, 1, 0));
    expectNear(m.vert[6].position, P(2.0f / 3, 2.0f / 3, 0));
    EXPECT_EQ(m.vert[6].color.a, 0);
    expectNear(m.vert[6].normal, P(0, 0, 1));
}

// Appended vertices start transparent black whatever the colours of the
// ends they lie between; the old vertices keep theirs.
TEST(editMeshSubdivision, newVerticesStartTransparentBlack)
{
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "catmull-clark" : "midpoint");
        editMesh m;
        build(m, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 1, 0}}, {{0, 1, 2, 3}, {1, 4, 2}});
        for (std::uint32_t v = 0; v < 5; ++v)
            m.vert[v].color = VYR::CORE::color(200, 100 + v, 50, 255);
        smooth ? m.catmullClarkSubdivide() : m.midpointSubdivide();
        ASSERT_EQ(m.vertexCount(), 5u + 6u + 2u);
        for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
            EXPECT_EQ(m.vert[v].color, v < 5 ? VYR::CORE::color(200, 100 + v, 50, 255) : VYR::CORE::color(0, 0, 0, 0))
                << v;
    }
}

TEST(editMeshSubdivision, aQuadBecomesFourQuadsStartingAtC1)
{
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    m.midpointSubdivide();
    EXPECT_EQ(m.vertexCount(), 9u);
    ASSERT_EQ(m.polygonCount(), 4u);
    EXPECT_EQ(corners(m, 0)[1], 1u);
    EXPECT_EQ(corners(m, 1)[1], 2u);
    EXPECT_EQ(corners(m, 2)[1], 0u);
    EXPECT_EQ(corners(m, 3)[1], 3u);
    expectNear(m.vert[8].position, P(0.5f, 0.5f, 0));
}

TEST(editMeshSubdivision, selectionAndDeletionCarryOver)
{
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {1, 3, 2}});
    m.selectFace(1);
    m.fflag[0] |= editMesh::FACE_DELETED;
    m.vflag[4] |= editMesh::VERTEX_DELETED;
    const std::uint32_t edges = m.edgeCount();
    m.midpointSubdivide();
    // Every old edge gives a vertex, the deleted polygon no face vertex and no quads.
    EXPECT_EQ(m.vertexCount(), 5u + edges + 1u);
    ASSERT_EQ(m.polygonCount(), 3u);
    EXPECT_EQ(m.selectedFaceCount, 3u);
    for (std::uint32_t p = 0; p < 3; ++p)
        EXPECT_TRUE(m.fflag[p] & editMesh::FACE_SELECTED);
    EXPECT_TRUE(m.vflag[4] & editMesh::VERTEX_DELETED);
    EXPECT_FALSE(m.vflag[4] & editMesh::VERTEX_SELECTED);
    EXPECT_FALSE(m.vflag[0] & editMesh::VERTEX_SELECTED); // only on the deleted triangle
    EXPECT_TRUE(m.vflag[3] & editMesh::VERTEX_SELECTED);
}

TEST(editMeshSubdivision, catmullClarkBordersFollowTheirCurve)
{
    // An open strip of two quads: every vertex is on the border.
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    std::vector<P> before;
    for (const auto& v : m.vert)
        before.push_back(v.position);
    m.catmullClarkSubdivide();
    // Vertex 1 has border neighbours 0 and 2 (edge 1-4 is interior).
    expectNear(m.vert[1].position, before[1] * 0.75f + before[0] * 0.125f + before[2] * 0.125f);
    // Corner 0 has border neighbours 1 and 3.
    expectNear(m.vert[0].position, before[0] * 0.75f + before[1] * 0.125f + before[3] * 0.125f);
    EXPECT_EQ(m.polygonCount(), 8u);
}

// The eight corners of the cube [-1, 1]^3 and its six faces, outward.
void cube(editMesh& m)
{
    build(m, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

TEST(editMeshSubdivision, aClosedCubeGetsTheCatmullClarkPositions)
{
    editMesh m;
    cube(m);
    m.catmullClarkSubdivide();
    ASSERT_EQ(m.polygonCount(), 24u);
    ASSERT_EQ(m.vertexCount(), 8u + 12u + 6u);
    // Corner: n = 3, Q = mean of the face points (±1/3), R = mean of the
    // edge midpoints (±2/3): (Q + 2R) / 3 = 5/9.
    expectNear(m.vert[6].position, P(5.0f / 9, 5.0f / 9, 5.0f / 9));
    // Edge point: mean of its ends and the two face points: (1, 0.75, 0.75) style.
    for (std::uint32_t v = 8; v < 20; ++v) {
        const P& p = m.vert[v].position;
        const float big = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        EXPECT_NEAR(big, 0.75f, 1e-5f);
    }
    // Face points stay at the face centres.
    expectNear(m.vert[21].position, P(0, 0, 1));
    // A hard edge inside the closed cube acts as a border.
    editMesh hard;
    cube(hard);
    const std::uint32_t e = hard.findEdge(4, 5);
    hard.eflag[e] |= editMesh::EDGE_HARD;
    hard.catmullClarkSubdivide();
    expectNear(hard.vert[8 + e].position, P(0, -1, 1));
}

// Two triangles touching at one vertex, (10, 0, 0), where four border edges meet.
void bowtie(editMesh& m)
{
    build(m, {{10, 0, 0}, {11, 1, 0}, {11, -1, 0}, {9, 1, 0}, {9, -1, 0}}, {{0, 2, 1}, {0, 3, 4}});
}

void hardCube(editMesh& m, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& hardEdges)
{
    cube(m);
    for (const auto& [a, b] : hardEdges)
        m.eflag[m.findEdge(a, b)] |= editMesh::EDGE_HARD;
}

TEST(editMeshSubdivision, catmullClarkVertexRulesByBorderEdgeCount)
{
    using builder = std::function<void(editMesh&)>;
    struct rule {
        const char* name;
        builder make;
        std::uint32_t vertex;
        P expected;
    };
    // The smooth position of a cube corner, as in the closed cube.
    const float s = 5.0f / 9;
    const rule rules[] = {
        // More than two border edges: a corner, which stays.
        {"bowtie", bowtie, 0, P(10, 0, 0)},
        {"three hard edges",
            [](editMesh& m) {
                hardCube(m, {{4, 5}, {4, 7}, {0, 4}});
            },
            4, P(-1, -1, 1)},
        // Exactly two: the crease rule along them.
        {"two hard edges",
            [](editMesh& m) {
                hardCube(m, {{4, 5}, {4, 7}});
            },
            4, P(-1, -1, 1) * 0.75f + P(1, -1, 1) * 0.125f + P(-1, 1, 1) * 0.125f},
        // One: smooth, as if the edge were soft.
        {"one hard edge",
            [](editMesh& m) {
                hardCube(m, {{4, 5}});
            },
            4, P(-s, -s, s)},
        {"open strip",
            [](editMesh& m) {
                build(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                    {{0, 1, 4, 3}, {1, 2, 5, 4}});
            },
            1, P(1, 0, 0)},
    };
    const P shift(100, -50, 100);
    for (const rule& r : rules) {
        SCOPED_TRACE(r.name);
        editMesh m;
        r.make(m);
        m.catmullClarkSubdivide();
        expectNear(m.vert[r.vertex].position, r.expected);
        // Every rule keeps its weights summing to one: subdividing a moved
        // mesh gives the moved result.
        editMesh moved;
        r.make(moved);
        for (auto& v : moved.vert)
            v.position += shift;
        moved.catmullClarkSubdivide();
        ASSERT_EQ(moved.vertexCount(), m.vertexCount());
        for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
            expectNear(moved.vert[v].position, m.vert[v].position + shift, 1e-3f);
    }
}

TEST(editMeshSubdivision, quadsLeftOutDoNotShiftTheSelection)
{
    // Edge 0-1 deleted: the quads around c0 and c1 need it and are left out.
    editMesh m;
    build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}});
    m.eflag[m.findEdge(0, 1)] |= editMesh::EDGE_DELETED;
    m.computeVertexEdgeAdjacency();
    m.selectFace(1);
    m.midpointSubdivide();
    ASSERT_EQ(m.polygonCount(), 2u + 4u);
    EXPECT_EQ(m.deletedEdgeCount, 0u); // 0 and 1 are no longer joined
    // Exactly the four quads of the selected polygon are selected.
    EXPECT_EQ(m.selectedFaceCount, 4u);
    for (std::uint32_t p = 0; p < 6; ++p)
        EXPECT_EQ((m.fflag[p] & editMesh::FACE_SELECTED) != 0, p >= 2) << p;
}

TEST(editMeshSubdivision, boxAndDrawingCachesFollowTheNewVertices)
{
    for (const bool smooth : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(smooth ? "catmull-clark" : "midpoint") + (keep ? ", caches kept" : ""));
            // A tetrahedron: smoothing pulls its apex (0, 0, 1) inwards.
            editMesh m;
            build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
            m.keepRenderCaches = keep;
            m.updateBoundingBox();
            EXPECT_FLOAT_EQ(m.boundingBox.maximum.z, 1.0f);
            m.renderCacheValid.fill(true);
            smooth ? m.catmullClarkSubdivide() : m.midpointSubdivide();
            for (int cache : {editMesh::CACHE_POINTS, editMesh::CACHE_EDGES, editMesh::CACHE_SURFACE_SELECTION,
                     editMesh::CACHE_SURFACE})
                EXPECT_EQ(m.renderCacheValid[cache], keep) << cache;
            EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_OVERLAY]);
            m.updateBoundingBox();
            float top = -1;
            for (const auto& v : m.vert)
                top = std::max(top, v.position.z);
            EXPECT_EQ(m.boundingBox.maximum.z, top);
            EXPECT_EQ(top < 0.99f, smooth);
        }
    }
}

TEST(editMeshSubdivision, aTwoCornerPolygonGivesTwoQuads)
{
    editMesh m;
    build(m, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1}, {0, 1, 2}});
    const std::uint32_t e = m.findEdge(0, 1);
    m.midpointSubdivide();
    // 3 old, 3 edge vertices, then the face vertex of the two-corner polygon and of the triangle.
    ASSERT_EQ(m.vertexCount(), 3u + 3u + 2u);
    expectNear(m.vert[6].position, P(1, 0, 0));
    // Steps around c0, then c1; both use the one edge 0-1.
    ASSERT_EQ(m.polygonCount(), 2u + 3u);
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{3 + e, 0, 3 + e, 6}));
    EXPECT_EQ(corners(m, 1), (std::vector<std::uint32_t>{3 + e, 1, 3 + e, 6}));
}

} // namespace
