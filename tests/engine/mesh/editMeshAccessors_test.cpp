/*
 * Checks the edit mesh's per-element accessors against polygons small enough to work out by hand.
 * Two tests start from a shared builder whose polygons take consecutive vertices, so a corner's
 * vertex index follows by addition. They cover fan triangles, the copying of a vertex's edges once
 * adjacency is computed, and writes through returned references, which must show up in the mesh's
 * own records. The last test checks the values a new vertex record starts with.
 */
#include "engine/mesh/editMesh.h"

#include <gtest/gtest.h>

#include <vector>

using VYR::MESH::editMesh;
using p3 = VYR::MATH::point3<float>;

namespace {

// A triangle, a quad and a pentagon sharing nothing, and one lone vertex.
editMesh threePolygons()
{
    editMesh m;
    std::vector<p3> points;
    // The polygons use 3 + 4 + 5 = 12 points, which leaves index 12 as the lone vertex. No two
    // positions are equal, so matching positions mean the same vertex.
    for (int i = 0; i < 13; ++i)
        points.emplace_back(float(i), float(i * i), 0);
    EXPECT_TRUE(m.buildFromPolygons(points, {{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10, 11}}));
    return m;
}

} // namespace

TEST(editMeshAccessors, fanTrianglesOfPolygons)
{
    editMesh m = threePolygons();
    EXPECT_EQ(m.getPolygonCornerCount(1), 4u);
    EXPECT_EQ(m.getPolygonTriangleCount(0), 1u);
    EXPECT_EQ(m.getPolygonTriangleCount(1), 2u);
    EXPECT_EQ(m.getPolygonTriangleCount(2), 3u);
    p3 a, b, c;
    // The quad's second triangle uses its corners 0, 2 and 3.
    m.getFanTriangle(1, 1, a, b, c);
    // The quad starts at vertex 3, so its corners 0, 2 and 3 are vertices 3, 5 and 6.
    EXPECT_EQ(a, m.getVertexPosition(3));
    EXPECT_EQ(b, m.getVertexPosition(5));
    EXPECT_EQ(c, m.getVertexPosition(6));
    m.getFanTriangle(2, 2, a, b, c);
    EXPECT_EQ(a, m.getVertexPosition(7));
    EXPECT_EQ(c, m.getVertexPosition(11));

    // Polygons of two corners or fewer have no triangle.
    m.getPolygon(0).cornerCount = 2;
    EXPECT_EQ(m.getPolygonTriangleCount(0), 0u);
    // Counts of 1 and 0 lie below the two that a fan subtracts; the result must stay at 0 and not
    // wrap.
    m.getPolygon(0).cornerCount = 1;
    EXPECT_EQ(m.getPolygonTriangleCount(0), 0u);
    m.getPolygon(0).cornerCount = 0;
    EXPECT_EQ(m.getPolygonTriangleCount(0), 0u);
}

TEST(editMeshAccessors, vertexEdgesAndRecords)
{
    editMesh m = threePolygons();
    ASSERT_GT(m.getEdgeCount(), 0u);
    m.computeVertexEdgeAdjacency();
    // Vertex 3 is a quad corner: two edges, both touching it.
    const editMesh::vertexRecord& v = m.getVertex(3);
    ASSERT_EQ(v.edgeCount, 2u);
    std::uint32_t edges[4] = {99, 99, 99, 99};
    m.getVertexEdges(3, edges);
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(m.edge[edges[k]].v0 == 3 || m.edge[edges[k]].v1 == 3);
    // Only edgeCount entries may be written, so the slots after them keep their 99.
    EXPECT_EQ(edges[2], 99u);
    // The lone vertex has no edge and copies nothing.
    std::uint32_t none[1] = {77};
    m.getVertexEdges(12, none);
    EXPECT_EQ(none[0], 77u);

    m.getVertexColor(4) = VYR::CORE::color(1, 2, 3, 4);
    EXPECT_EQ(m.vert[4].color, VYR::CORE::color(1, 2, 3, 4));
    m.getVertexPosition(4) = p3(9, 9, 9);
    EXPECT_EQ(m.getVertex(4).position, p3(9, 9, 9));
}

TEST(editMeshAccessors, vertexRecordConstructors)
{
    const editMesh::vertexRecord atOrigin;
    const editMesh::vertexRecord at(p3(1, -2, 3));
    for (const editMesh::vertexRecord* r : {&atOrigin, &at}) {
        EXPECT_EQ(r->color, VYR::CORE::color(0, 0, 0, 0));
        EXPECT_EQ(r->edgeCount, 0u);
    }
    EXPECT_EQ(atOrigin.position, p3(0, 0, 0));
    EXPECT_EQ(at.position, p3(1, -2, 3));
    editMesh m;
    m.addVertex(4, 5, 6);
    m.addVertex(p3(7, 8, 9));
    ASSERT_EQ(m.vert.size(), 2u);
    EXPECT_EQ(m.getVertexPosition(0), p3(4, 5, 6));
    EXPECT_EQ(m.getVertexPosition(1), p3(7, 8, 9));
    EXPECT_EQ(m.getVertexColor(1), VYR::CORE::color(0, 0, 0, 0));
}
