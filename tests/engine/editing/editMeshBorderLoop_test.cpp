// The border loop of the selected faces.
#include "engine/editing/editMeshBorderLoop.h"

#include "engine/editing/editMeshNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;

namespace {

// n x n unit cells in z = 0; vertex (i, j) is j * (n + 1) + i. Cell (i, j)
// is quad j * n + i, or with triangles the faces 2 (j * n + i) and the next
// one, split along the diagonal from (i, j) to (i + 1, j + 1).
void grid(editMesh& m, unsigned n, bool triangles)
{
    std::vector<P> points;
    std::vector<std::vector<std::uint32_t>> polygons;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({float(i), float(j), 0});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            if (triangles) {
                polygons.push_back({a, b, c});
                polygons.push_back({a, c, d});
            } else {
                polygons.push_back({a, b, c, d});
            }
        }
    m.buildFromPolygons(points, polygons);
}

// Every border edge of the loop is walked in order and the loop closes.
void expectFollowsBorder(editMesh& m, const std::vector<std::uint32_t>& loop)
{
    ASSERT_GE(loop.size(), 3u);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const std::uint32_t a = loop[i], b = loop[(i + 1) % loop.size()];
        const std::uint32_t e = m.findEdge(a, b);
        ASSERT_LT(e, m.edgeCount()) << a << "-" << b;
        unsigned selected = 0;
        for (std::uint32_t j = 0; j < m.edge[e].faceCount(); ++j) {
            const std::uint32_t p = editMesh::entryPolygon(m.ef[m.edge[e].faceStart() + j]);
            selected += (m.fflag[p] & editMesh::FACE_SELECTED) && !(m.fflag[p] & editMesh::FACE_DELETED);
        }
        EXPECT_EQ(selected, 1u) << a << "-" << b << " is not a border edge";
    }
}

} // namespace

TEST(editMeshBorderLoop, oneQuadGivesItsCornersFromTheSmallest)
{
    editMesh m;
    grid(m, 3, false);
    m.selectFace(4);
    std::vector<std::uint32_t> loop;
    EXPECT_TRUE(m.getSelectionBoundaryLoops(loop));
    ASSERT_EQ(loop.size(), 4u);
    // Against the face (5, 6, 10, 9), whose first edge 5-6 runs from the
    // edge's vertex 0 to its vertex 1.
    EXPECT_EQ(loop, (std::vector<std::uint32_t>{5, 9, 10, 6}));
    expectFollowsBorder(m, loop);
}

TEST(editMeshBorderLoop, regionsThatFailOrShrink)
{
    // Two regions apart: the loop of the one with the smallest border vertex.
    editMesh two;
    grid(two, 3, false);
    two.selectFace(0);
    two.selectFace(8);
    std::vector<std::uint32_t> loop;
    EXPECT_FALSE(two.getSelectionBoundaryLoops(loop));
    EXPECT_EQ(std::set<std::uint32_t>(loop.begin(), loop.end()), (std::set<std::uint32_t>{0, 1, 4, 5}));

    // A closed mesh selected whole has no border.
    editMesh closed;
    closed.makeCube();
    for (std::uint32_t f = 0; f < 6; ++f)
        closed.selectFace(f);
    loop.clear();
    EXPECT_FALSE(closed.getSelectionBoundaryLoops(loop));
    EXPECT_TRUE(loop.empty());

    // Nothing selected.
    editMesh none;
    grid(none, 2, false);
    EXPECT_FALSE(none.getSelectionBoundaryLoops(loop));

    // A deleted face with the selected bit is not in the region; a face on
    // the mesh border counts its outer edges.
    editMesh deleted;
    grid(deleted, 3, false);
    deleted.selectFace(0);
    deleted.fflag[1] |= editMesh::FACE_SELECTED | editMesh::FACE_DELETED;
    loop.clear();
    EXPECT_TRUE(deleted.getSelectionBoundaryLoops(loop));
    EXPECT_EQ(std::set<std::uint32_t>(loop.begin(), loop.end()), (std::set<std::uint32_t>{0, 1, 4, 5}));
}

TEST(editMeshBorderLoop, lShapeOnTrianglesFollowsTheBorder)
{
    // Cells (0,0), (1,0), (2,0), (0,1), (0,2) of a 4 x 4 triangle grid: every
    // vertex of the L is on its border and the diagonals are chords between
    // border vertices, which the walk must not take.
    editMesh m;
    grid(m, 4, true);
    for (auto [i, j] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 0u}, {0u, 1u}, {0u, 2u}}) {
        m.selectFace(2 * (j * 4 + i));
        m.selectFace(2 * (j * 4 + i) + 1);
    }
    std::vector<std::uint32_t> loop{99};
    EXPECT_TRUE(m.getSelectionBoundaryLoops(loop));
    EXPECT_EQ(loop.front(), 99u);
    loop.erase(loop.begin());
    EXPECT_EQ(loop.size(), 12u);
    EXPECT_EQ(loop.front(), 0u);
    expectFollowsBorder(m, loop);
}

TEST(editMeshBorderLoop, throughTheNode)
{
    VYR::SYSTEM::sharedPointer<editMeshNode> node(new editMeshNode);
    grid(*node->getEditMesh(), 3, false);
    node->getEditMesh()->selectFace(4);
    std::vector<std::uint32_t> loop;
    EXPECT_TRUE(VYR::MESH::EDITING::getNodeSelectionBoundaryLoops(node, loop));
    EXPECT_EQ(loop.size(), 4u);
    EXPECT_FALSE(VYR::MESH::EDITING::getNodeSelectionBoundaryLoops({}, loop));
}
