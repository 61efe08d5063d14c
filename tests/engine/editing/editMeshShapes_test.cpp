// The primitive shapes: counts, numbering and dimensions the handles rely
// on, outward normals, the state a builder leaves behind, and the node's
// primitive commands.
#include "engine/editing/editMeshNode.h"
#include "tests/engine/editing/editMeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;

using editMeshTest::corners;

namespace {

const float PI = static_cast<float>(4.0 * std::atan(1.0));

// Corner count -> number of polygons with it.
std::map<std::uint32_t, std::uint32_t> polygonSizes(const editMesh& m)
{
    // The map compares equal only if no other polygon size occurs, so a stray triangle in a cube
    // fails the test. The index operator starts a new key at zero; an 8-sided, one-step cylinder
    // gives {4: 8, 8: 2}.
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& p : m.face)
        ++out[p.cornerCount];
    return out;
}

// A tolerance of 0 demands equal components, which callers use where the builder should store the
// value unrounded. NaN fails at whatever tolerance is passed.
void expectNear(const P& a, const P& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A mesh of a few coloured, selected triangles to build shapes over.
void busyMesh(editMesh& m)
{
    // The strip has 12 vertices and 10 triangles, more than a cube's 8 and 6. Building a cube over
    // it therefore has to shrink the arrays, while a sphere has to grow them.
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned i = 0; i < 12; ++i)
        points.push_back({float(i), float(i % 3), 0});
    for (unsigned i = 0; i + 2 < 12; ++i)
        tris.insert(tris.end(), {i, i + 1, i + 2});
    m.buildFromTriangles(points, tris);
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    // Four distinct non-zero channels let later tests tell a kept colour (r 10, a 40) from a
    // cleared one (0).
    for (unsigned i = 0; i < 12; ++i)
        m.vert[i].color = VYR::CORE::color(10, 20, 30, 40);
    // Faces 1 and 3 are selected and 2 is not, so a test can see whether flag bytes survive at
    // their own index.
    m.selectFace(1);
    m.selectFace(3);
}

// One expected result: build runs on a mesh that already has content, sizes maps corner count to
// number of polygons, and edges counts each shared edge once.
struct shapeRow {
    std::string name;
    std::function<void(editMesh&)> build;
    std::uint32_t vertices;
    std::map<std::uint32_t, std::uint32_t> sizes;
    std::uint32_t edges;
};

} // namespace

TEST(editMeshShapes, countsOfEveryBuilder)
{
    const P u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
    // The sphere has 16 slices of 15 rings, so 240 vertices, 16 * 14 = 224 quads and two 16-corner
    // caps; its edges are 240 around the rings plus 224 along the slices. The 6x3 cylinder has 4
    // rings of 6, giving 24 edges around plus 18 upwards, 42 in all.
    const std::vector<shapeRow> rows{
        {"sphere16", [](editMesh& m) { m.makeSphere(16, 16); }, 240, {{4, 224}, {16, 2}}, 240 + 224},
        {"cube", [](editMesh& m) { m.makeCube(); }, 8, {{4, 6}}, 12},
        {"unitSquare", [](editMesh& m) { m.makeUnitSquare(); }, 4, {{4, 1}}, 4},
        {"quad",
            [](editMesh& m) {
                m.makeQuad({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0});
            },
            4, {{4, 1}}, 4},
        {"disc", [&](editMesh& m) { m.makeDisc(u, v, w, 2.0f); }, 33, {{3, 32}}, 64},
        {"torus", [&](editMesh& m) { m.makeTorus(u, v, w, 1.0f, 0.1f); }, 256, {{4, 256}}, 512},
        {"axisRing", [](editMesh& m) { m.makeAxisRing(false, true, false, 1.0f, 0.1f); }, 128, {{4, 128}}, 256},
        {"axisArrow", [](editMesh& m) { m.makeAxisArrow(0, 0, 1); }, 17, {{3, 16}, {16, 1}}, 32},
        {"cone12",
            [](editMesh& m) {
                m.makeCone(12, {1, 1, 0});
            },
            13, {{3, 12}, {12, 1}}, 24},
        {"cylinder8x1", [](editMesh& m) { m.makeCylinder(8, 1); }, 16, {{4, 8}, {8, 2}}, 24},
        {"cylinder6x3", [](editMesh& m) { m.makeCylinder(6, 3); }, 24, {{4, 18}, {6, 2}}, 42},
        // No height segment: both caps on the one ring.
        {"cylinder8x0", [](editMesh& m) { m.makeCylinder(8, 0); }, 8, {{8, 2}}, 8},
    };
    for (const shapeRow& row : rows) {
        SCOPED_TRACE(row.name);
        editMesh m;
        // Building over old content makes leftover vertices, faces or edges show up in the counts
        // below.
        busyMesh(m);
        row.build(m);
        EXPECT_EQ(m.vertexCount(), row.vertices);
        EXPECT_EQ(polygonSizes(m), row.sizes);
        EXPECT_EQ(m.edgeCount(), row.edges);
        // Closed shapes: every edge has two faces.
        if (row.name != "unitSquare" && row.name != "quad" && row.name != "disc") {
            // The three shapes left out have a border whose edges belong to one face; the disc's
            // 64 edges are 32 spokes and 32 such rim edges.
            for (const auto& e : m.edge)
                EXPECT_EQ(e.faceCount(), 2u);
        }
        // The finishing sequence: adjacency, flags, unit normals, clean box.
        EXPECT_FALSE(m.vertexEdgeAdjacencyDirty);
        // Vertex and face flags may be longer than their arrays, but must cover every index; edge
        // flags must match exactly.
        EXPECT_GE(m.vflag.size(), m.vert.size());
        EXPECT_GE(m.fflag.size(), m.face.size());
        EXPECT_EQ(m.eflag.size(), m.edge.size());
        EXPECT_FALSE(m.boundingBoxDirty);
        EXPECT_FALSE(m.boundingBox.isNull());
        for (const auto& p : m.face)
            EXPECT_NEAR(p.normal.length(), 1.0f, 1e-4f);
        EXPECT_FALSE(m.renderCacheValid[editMesh::CACHE_SURFACE]);
        // Looking up an edge by its end points must lead back to the same index. A duplicate edge,
        // or a lookup still holding the previous mesh, would break this round trip.
        for (std::uint32_t e = 0; e < m.edgeCount(); ++e)
            EXPECT_EQ(m.findEdge(m.edge[e].v0, m.edge[e].v1), e);
    }
}

// For a convex shape, a face normal points outward when it has a positive dot product with the
// vector from an inner point to the face centre. That fails for the torus, whose inner faces look
// towards the middle, so it is measured from its tube instead.
TEST(editMeshShapes, closedShapesFaceOutward)
{
    const std::vector<std::pair<std::string, std::function<void(editMesh&)>>> rows{
        {"sphere", [](editMesh& m) { m.makeSphere(16, 16); }},
        {"sphere5x4", [](editMesh& m) { m.makeSphere(5, 4); }},
        {"cube", [](editMesh& m) { m.makeCube(); }},
        {"arrowX", [](editMesh& m) { m.makeAxisArrow(1, 0, 0); }},
        {"arrowY", [](editMesh& m) { m.makeAxisArrow(0, -1, 0); }},
        {"arrowZ", [](editMesh& m) { m.makeAxisArrow(0, 0, 1); }},
        {"cone",
            [](editMesh& m) {
                m.makeCone(16, {0.3f, -1, 0.2f});
            }},
        {"cylinder", [](editMesh& m) { m.makeCylinder(16, 4); }},
    };
    for (const auto& [name, build] : rows) {
        SCOPED_TRACE(name);
        editMesh m;
        build(m);
        const P centre = m.getCenter();
        for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
            EXPECT_GT(m.face[f].normal.dot(m.getFaceCenter(f) - centre), 0.0f) << "face " << f;
    }
    // The torus faces away from its tube's centre line.
    editMesh t;
    t.makeTorus({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, 0.2f);
    for (std::uint32_t f = 0; f < t.polygonCount(); ++f) {
        // Dropping z and normalising gives the nearest point of the tube's centre line, which
        // works because the ring has radius 1 in the XY plane. A face centre at (1.2, 0, 0) gives
        // (1, 0, 0), so the outward vector is (0.2, 0, 0).
        P c = t.getFaceCenter(f);
        P axis{c.x, c.y, 0};
        axis.normalize();
        EXPECT_GT(t.face[f].normal.dot(c - axis), 0.0f) << "torus face " << f;
    }
}

TEST(editMeshShapes, sphereHasNoPolesAndNumbersItsRings)
{
    editMesh m;
    m.makeSphere(16, 16);
    // Both start beyond the opposite end of the sphere's range of -0.5 to 0.5, so the first vertex
    // replaces them.
    float top = -1, bottom = 1;
    for (const auto& v : m.vert) {
        EXPECT_LT(std::fabs(v.position.y), 0.5f);
        top = std::max(top, v.position.y);
        bottom = std::min(bottom, v.position.y);
        EXPECT_NEAR(v.position.length(), 0.5f, 1e-5f);
    }
    // The outermost rings lie pi / 16 from the poles, at a height of cos(pi / 16) / 2, about
    // 0.490. Flat caps close the sphere there.
    EXPECT_NEAR(top, std::cos(PI / 16) / 2, 1e-6f);
    EXPECT_NEAR(bottom, -std::cos(PI / 16) / 2, 1e-6f);
    // Vertex (i, j) is i * 15 + j - 1: slice 1, ring 1 lies at angle 2 pi / 16.
    const P v = m.vert[1 * 15 + 0].position;
    EXPECT_NEAR(std::atan2(v.z, v.x), 2 * PI / 16, 1e-5f);
    EXPECT_NEAR(v.y, -std::cos(PI / 16) / 2, 1e-6f);
    // Quads slice by slice, then the top cap backwards and the bottom cap.
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{1, 16, 15, 0}));
    // The top cap starts at slice 15, ring 15 (index 239) and runs down to slice 0 (index 14). The
    // bottom cap runs up through the slices from 0 to 15 and on; the opposite order makes both
    // caps face outward.
    EXPECT_EQ(corners(m, 224).front(), 15u * 15 + 14);
    EXPECT_EQ(corners(m, 224).back(), 14u);
    EXPECT_EQ(corners(m, 225).front(), 0u);
    EXPECT_EQ(corners(m, 225)[1], 15u);
}

TEST(editMeshShapes, cubeNumberingFlagsAndBox)
{
    editMesh m;
    busyMesh(m);
    m.makeCube();
    const std::vector<P> expected{{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
        {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    for (unsigned i = 0; i < 8; ++i) {
        expectNear(m.vert[i].position, expected[i], 0);
        // Records that existed keep their colour.
        EXPECT_EQ(m.vert[i].color.a, 40);
    }
    // In order: bottom, +Z, +X, -Z, -X, top. Corners run counter-clockwise seen from outside: in
    // face 1, 0 to 1 goes along +X and 1 to 5 along +Y, so the normal is +Z.
    const std::vector<std::vector<std::uint32_t>> quads{
        {3, 2, 1, 0}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    for (unsigned f = 0; f < 6; ++f)
        EXPECT_EQ(corners(m, f), quads[f]);
    // Comparing whole vectors checks length and content together: the 10 old face flags must
    // shrink to 6, with the selection of faces 1 and 3 gone.
    EXPECT_EQ(m.fflag, std::vector<unsigned char>(6, 0));
    EXPECT_EQ(m.vflag, std::vector<unsigned char>(8, 0));
    EXPECT_EQ(m.eflag, std::vector<unsigned char>(12, 0));
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    expectNear(m.getCenter(), {0, 0, 0}, 0);
    expectNear(m.boundingBox.minimum, {-0.5f, -0.5f, -0.5f}, 0);
    expectNear(m.boundingBox.maximum, {0.5f, 0.5f, 0.5f}, 0);
    expectNear(m.face[1].normal, {0, 0, 1});
    expectNear(m.face[2].normal, {1, 0, 0});
}

TEST(editMeshShapes, squareKeepsColoursQuadClearsThem)
{
    editMesh m;
    busyMesh(m);
    m.makeUnitSquare();
    // The square's corners run backwards and so it faces -Z, whereas the quad below keeps the
    // order of its arguments.
    EXPECT_EQ(corners(m, 0), (std::vector<std::uint32_t>{3, 2, 1, 0}));
    expectNear(m.vert[2].position, {1, 1, 0}, 0);
    expectNear(m.face[0].normal, {0, 0, -1});
    EXPECT_EQ(m.vert[3].color.r, 10);
    EXPECT_EQ(m.selectedFaceCount, 0u);

    editMesh q;
    busyMesh(q);
    q.makeQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});
    EXPECT_EQ(corners(q, 0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(q.vert[0].color.r, 0);
    EXPECT_EQ(q.vert[3].color.a, 0);
    expectNear(q.vert[2].position, {1, 0, 1}, 0);
}

TEST(editMeshShapes, discCentreIsTheRimMean)
{
    editMesh m;
    // Axes not perpendicular: an ellipse; W does not enter.
    m.makeDisc({2, 0, 0}, {1, 1, 0}, {5, 5, 5}, 1.5f);
    // Float addition depends on order and the centre is compared with zero tolerance, so the rim
    // is summed in index order.
    P sum{0, 0, 0};
    for (unsigned i = 0; i < 32; ++i) {
        sum += m.vert[i].position;
        EXPECT_EQ(m.vert[i].position.z, 0.0f);
    }
    expectNear(m.vert[32].position, sum / 32.0f, 0);
    // Rim vertex 0 is radius * U = 1.5 * (2, 0, 0). Vertex 8 is a quarter of the 32 steps further,
    // at radius * V = 1.5 * (1, 1, 0).
    expectNear(m.vert[0].position, {3, 0, 0});
    expectNear(m.vert[8].position, {1.5f, 1.5f, 0});
    EXPECT_EQ(corners(m, 31), (std::vector<std::uint32_t>{31, 0, 32}));
    // Facing along U x V.
    for (unsigned f = 0; f < 32; ++f)
        EXPECT_GT(m.face[f].normal.z, 0.99f);
}

TEST(editMeshShapes, torusAndRingNumbering)
{
    editMesh t;
    const float R = 1.0f, r = 0.25f;
    t.makeTorus({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, R, r);
    for (unsigned i : {0u, 5u, 31u})
        for (unsigned k = 0; k < 8; ++k) {
            // The tube angle runs backwards as k grows. For i = 0 and k = 2 psi is -pi / 2, so rho
            // is 1 and the vertex lies at (1, 0, -0.25).
            const float phi = 2 * PI / 32 * i, psi = -2 * PI / 8 * k, rho = R + r * std::cos(psi);
            expectNear(
                t.vert[8 * i + k].position, {rho * std::cos(phi), rho * std::sin(phi), r * std::sin(psi)}, 1e-5f);
        }
    // Ring 31 joins ring 0.
    EXPECT_EQ(corners(t, 255), (std::vector<std::uint32_t>{255, 248, 0, 7}));
    EXPECT_EQ(corners(t, 0), (std::vector<std::uint32_t>{0, 1, 9, 8}));

    struct frame {
        bool x, y, z;
        P a, b, e;
    };
    // When several flags are set, the first in the order x, y, z decides: x and y give a ring
    // about X (b is the X axis), y and z a ring about Y.
    const std::vector<frame> frames{{true, true, false, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {false, true, true, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {false, false, true, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
    for (const frame& f : frames) {
        editMesh m;
        m.makeAxisRing(f.x, f.y, f.z, R, r);
        // (i, k) = rho cos phi A + rho sin phi E + r sin psi B, psi step -pi/2.
        expectNear(m.vert[0].position, f.a * (R + r));
        expectNear(m.vert[1].position, f.a * R - f.b * r);
        expectNear(m.vert[2].position, f.a * (R - r));
        // The axis ring has 4 vertices per ring step, so index 32 is step 8 of 32, a quarter turn
        // from A to E.
        expectNear(m.vert[4 * 8].position, f.e * (R + r));
        // Comparing a value with itself looks empty, but NaN minus NaN is NaN and fails, so this
        // catches undefined positions.
        for (const auto& v : m.vert)
            EXPECT_NEAR(v.position.dot(f.b), v.position.dot(f.b), 0) << "finite";
        EXPECT_EQ(corners(m, 127), (std::vector<std::uint32_t>{127, 124, 0, 3}));
    }
}

TEST(editMeshShapes, arrowIgnoresSignAndConeTurnsAboutCentroid)
{
    editMesh plus, minus;
    plus.makeAxisArrow(1, 0, 0);
    // Neither the sign nor the length of the component may change the arrow; its tip stays on the
    // positive side.
    minus.makeAxisArrow(-3, 0, 0);
    ASSERT_EQ(plus.vertexCount(), 17u);
    for (unsigned i = 0; i < 17; ++i)
        expectNear(plus.vert[i].position, minus.vert[i].position, 0);
    expectNear(plus.vert[16].position, {0.5f, 0, 0}, 0);
    expectNear(plus.vert[4].position, {-0.5f, 0, 0.5f});
    // The base lists the ring from 15 down to 0, so that it faces away from the tip.
    std::vector<std::uint32_t> base;
    for (int i = 15; i >= 0; --i)
        base.push_back(i);
    EXPECT_EQ(corners(plus, 16), base);
    EXPECT_EQ(corners(plus, 15), (std::vector<std::uint32_t>{15, 0, 16}));
    expectNear(plus.face[16].normal, {-1, 0, 0});
    EXPECT_EQ(plus.vflag.size(), 17u);
    EXPECT_EQ(plus.fflag.size(), 17u);

    const unsigned n = 8;
    editMesh up, side;
    up.makeCone(n, {0, 1, 0});
    expectNear(up.vert[n].position, {0, 0.5f, 0});
    expectNear(up.vert[0].position, {0, -0.5f, 0.5f});
    side.makeCone(n, {2, 0, 0});
    // The mean height of n ring vertices at -0.5 and an apex at 0.5; for n = 8 it is -3.5 / 9,
    // about -0.389. Turning about that point carries the apex, 0.889 above it, to (0.889, -0.389,
    // 0) and leaves the centre where it was.
    const float cy = (0.5f - n / 2.0f) / (n + 1);
    expectNear(side.vert[n].position, {0.5f - cy, cy, 0});
    expectNear(side.getCenter(), up.getCenter());
}

TEST(editMeshShapes, cylinderTopCapIsFaceZero)
{
    const unsigned n = 8;
    editMesh m;
    m.makeCylinder(n, 1);
    ASSERT_EQ(m.vertexCount(), 2 * n);
    ASSERT_EQ(m.polygonCount(), n + 2);
    const auto top = corners(m, 0);
    const auto bottom = corners(m, 1);
    ASSERT_EQ(top.size(), n);
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_EQ(bottom[i], i);
        // The top ring copies (0, n - 1, ..., 1) one unit up.
        const P below = m.vert[i == 0 ? 0 : n - i].position;
        // For n = 8, top[1] stands above vertex 7 and top[2] above vertex 6. The reversed order
        // turns the top cap's normal up while the bottom cap, in rising order, faces down.
        expectNear(m.vert[top[i]].position, below + P{0, 1, 0});
        EXPECT_NEAR(m.vert[top[i]].position.y, 0.5f, 1e-6f);
    }
    expectNear(m.face[0].normal, {0, 1, 0});
    expectNear(m.face[1].normal, {0, -1, 0});
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
    // Just the selection bit is tested; other bits in the flag byte are not constrained here.
    for (unsigned char f : m.vflag)
        EXPECT_EQ(f & editMesh::VERTEX_SELECTED, 0);

    // Rings at -1/2 + k/h.
    editMesh tall;
    tall.makeCylinder(5, 4);
    std::map<int, int> rings;
    // Maps heights -0.5, -0.25, 0, 0.25 and 0.5 to ring numbers 0 to 4; rounding absorbs float
    // error.
    for (const auto& v : tall.vert)
        ++rings[static_cast<int>(std::lround((v.position.y + 0.5f) * 4))];
    EXPECT_EQ(rings, (std::map<int, int>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
}

TEST(editMeshShapes, normalizeSizeScalesToDiagonalTwo)
{
    editMesh m;
    m.makeCube();
    // The stretched cube has a diagonal of sqrt(9 + 1 + 4), about 3.74, so normalizeSize has to
    // scale by about 0.53 as well as recentre it.
    m.scale(P{3, 1, 2});
    m.translate({5, -4, 1});
    m.normalizeSize();
    // normalizeSize leaves the box marked stale, so it must be updated before its corners are
    // read.
    EXPECT_TRUE(m.boundingBoxDirty);
    m.updateBoundingBox();
    EXPECT_NEAR((m.boundingBox.maximum - m.boundingBox.minimum).length(), 2.0f, 1e-5f);
    expectNear(m.boundingBox.getCenter(), {0, 0, 0});
    expectNear(m.face[2].normal, {1, 0, 0});
}

TEST(editMeshShapes, undefinedInputsLeaveTheMesh)
{
    editMesh m;
    m.makeCube();
    const auto before = m.vert;
    // With no axis chosen there is no ring to build, and the cube's 8 vertices must remain.
    m.makeAxisRing(false, false, false, 1, 0.1f);
    ASSERT_EQ(m.vertexCount(), 8u);
    // Collapsing the cube to a point gives a diagonal of 0; dividing by it would fill the
    // positions with NaN.
    m.scale(0.0f);
    m.normalizeSize();
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_FALSE(std::isnan(m.vert[i].position.x));
        expectNear(m.vert[i].position, {0, 0, 0}, 0);
    }
    editMesh empty;
    empty.normalizeSize();
    EXPECT_EQ(empty.vertexCount(), 0u);
}

TEST(editMeshShapes, selectionBookkeepingFollowsTheFlags)
{
    // Builders that empty the flag arrays empty the counters with them.
    const std::vector<std::pair<std::string, std::function<void(editMesh&)>>> emptying{
        {"disc",
            [](editMesh& m) {
                m.makeDisc({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1);
            }},
        {"torus",
            [](editMesh& m) {
                m.makeTorus({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f);
            }},
        {"cylinder", [](editMesh& m) { m.makeCylinder(8, 2); }},
        {"ring", [](editMesh& m) { m.makeAxisRing(true, false, false, 1, 0.1f); }},
        {"cone",
            [](editMesh& m) {
                m.makeCone(8, {0, 1, 0});
            }},
        {"arrow", [](editMesh& m) { m.makeAxisArrow(0, 1, 0); }},
    };
    for (const auto& [name, build] : emptying) {
        SCOPED_TRACE(name);
        editMesh m;
        busyMesh(m);
        // Without a selection to begin with, the zero counters checked after the build would prove
        // nothing.
        ASSERT_GT(m.selectedFaceCount, 0u);
        build(m);
        EXPECT_EQ(m.selectedFaceCount, 0u);
        EXPECT_EQ(m.selectedVertexCount, 0u);
        EXPECT_EQ(m.selectedCornerCount, 0u);
        expectNear(m.selectionPositionSum, {0, 0, 0});
        for (unsigned char f : m.fflag)
            EXPECT_EQ(f, 0);
    }
    // The sphere keeps the flag bytes at their indices.
    editMesh s;
    busyMesh(s);
    s.makeSphere(8, 8);
    // busyMesh selected faces 1 and 3, so after the build bit 3 is still set and bit 2 still
    // clear, although the faces themselves are new.
    EXPECT_TRUE(s.fflag[3] & editMesh::FACE_SELECTED);
    EXPECT_FALSE(s.fflag[2] & editMesh::FACE_SELECTED);
}

TEST(editMeshShapes, frozenCachesStayMarked)
{
    editMesh m;
    m.renderCacheValid.fill(true);
    // While this is set, a builder must not clear the valid marks, even though the geometry
    // changed. Once it is reset, the next build clears them again.
    m.keepRenderCaches.V() = true;
    m.makeSphere(8, 8);
    EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_SURFACE]);
    EXPECT_TRUE(m.renderCacheValid[editMesh::CACHE_POINTS]);
    m.keepRenderCaches.V() = false;
    m.makeCube();
    EXPECT_FALSE(m.renderCacheValid[editMesh::CACHE_SURFACE]);
    EXPECT_FALSE(m.renderCacheValid[editMesh::CACHE_EDGES]);
}

TEST(editMeshShapes, nodePrimitivesThroughMeshInterface)
{
    editMeshNode node;
    VYR::MESH::meshInterface& mi = node;
    mi.makeSphere(16, 16);
    EXPECT_EQ(mi.vn(), 240u);
    EXPECT_EQ(mi.fn(), 226u);
    EXPECT_TRUE(mi.hasFN());
    for (unsigned v = 0; v < mi.vn(); ++v)
        EXPECT_NEAR(mi.vNor(v).length(), 1.0f, 1e-4f);

    mi.makeCube();
    EXPECT_EQ(mi.vn(), 8u);
    mi.makeQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_EQ(mi.fn(), 1u);
    expectNear(mi.fNor(0), {0, 0, 1});

    mi.makeCone(8, 0, 0, 1);
    // Vertex 8 is the apex, after the 8 ring vertices. Measured from the vertex mean it lies about
    // 0.889 along the direction, hence a parallel vector with z above 0.5.
    const P apex = node.getEditMesh()->vert[8].position - node.getEditMesh()->getCenter();
    expectNear(apex.cross({0, 0, 1}), {0, 0, 0});
    EXPECT_GT(apex.z, 0.5f);

    // (a, b): b segments, a height steps; along the direction, centred.
    mi.makeCylinder(3, 10, 0, 1, 0);
    EXPECT_EQ(mi.vn(), 10u * 4);
    EXPECT_EQ(mi.fn(), 10u * 3 + 2);
    editMesh* m = node.getEditMesh();
    // Marking the box stale makes the update measure the turned vertices rather than rely on a
    // stored box.
    m->boundingBoxDirty = true;
    m->updateBoundingBox();
    expectNear(m->boundingBox.getCenter(), {0, 0, 0});
    mi.makeCylinder(2, 16, 1, 0, 0);
    m->boundingBoxDirty = true;
    m->updateBoundingBox();
    EXPECT_NEAR(m->boundingBox.minimum.x, -0.5f, 1e-5f);
    EXPECT_NEAR(m->boundingBox.maximum.x, 0.5f, 1e-5f);
    EXPECT_LT(m->boundingBox.maximum.y, 0.51f);
    // Face 0 is the top cap, so its normal shows which way the cylinder's axis was turned.
    expectNear(mi.fNor(0), {1, 0, 0}, 1e-4f);
}
