#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::CORE::color;
using matrix = VYR::MATH::matrix4<float>;

TEST(triMesh, newMeshIsEmptyWithNullBoxesAndIdentity)
{
    triMesh m;
    EXPECT_EQ(m.vn(), 0u);
    EXPECT_EQ(m.fn(), 0u);
    EXPECT_FALSE(m.hasVN() || m.hasFN() || m.hasVC() || m.hasFaceFlags() || m.hasFF());
    EXPECT_FALSE(m.hasBBRef() || m.hasBBVert() || m.isCached());
    EXPECT_TRUE(m.world().cV() == matrix());
}

// Optional arrays count by length only: each row adds one element to a mesh
// whose arrays all fit, and names which presence tests still hold.
TEST(triMesh, presenceFollowsLengths)
{
    auto full = [] {
        triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        m.computeVertexFaceNormals(true);
        m.setVertexColor(color(1, 2, 3, 4));
        m.computeFaceFlags();
        return m;
    };
    triMesh m = full();
    EXPECT_TRUE(m.hasVN() && m.hasFN() && m.hasVC() && m.hasFaceFlags());

    m.addVertex(5, 5, 5);
    EXPECT_FALSE(m.hasVN());
    EXPECT_FALSE(m.hasVC());
    EXPECT_TRUE(m.hasFN() && m.hasFaceFlags());
    m.getVertexNormalVector().push_back({0, 0, 1});
    EXPECT_TRUE(m.hasVN());

    triMesh n = full();
    n.addTriFace(0, 2, 1);
    EXPECT_FALSE(n.hasFN() || n.hasFaceFlags());
    EXPECT_TRUE(n.hasVN() && n.hasVC());
}

TEST(triMesh, addOperationsNumberAndSplitQuads)
{
    triMesh m;
    EXPECT_EQ(m.addVertex(0, 0, 0), 0u);
    EXPECT_EQ(m.addVertex(point(1, 0, 0)), 1u);
    EXPECT_EQ(m.addVertex(1, 1, 0), 2u);
    m.addVertex(0, 1, 0);
    m.addQuadFace(0, 1, 2, 3);
    EXPECT_EQ(faces(m), (std::vector<std::vector<unsigned>>{{0, 1, 2}, {0, 2, 3}}));

    // A corner of a face reads its vertex, through a read-only mesh too:
    // corner 2 of face 0 is vertex 2, of face 1 vertex 3.
    m.getVertexNormalVector() = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    m.getVertexColorVector() = {color(1, 0, 0, 0), color(2, 0, 0, 0), color(3, 0, 0, 0), color(4, 0, 0, 0)};
    VYR::MESH::meshInterface& readWrite = m;
    const VYR::MESH::meshInterface& readOnly = m;
    const unsigned char red[2] = {3, 4};
    const point position[2] = {{1, 1, 0}, {0, 1, 0}}, normal[2] = {{0, 0, 1}, {0, 0, -1}};
    for (unsigned f = 0; f < 2; ++f) {
        EXPECT_EQ(readWrite.vPos(f, 2), position[f]) << f;
        EXPECT_EQ(readOnly.vPos(f, 2), position[f]) << f;
        EXPECT_EQ(readWrite.vNor(f, 2), normal[f]) << f;
        EXPECT_EQ(readOnly.vNor(f, 2), normal[f]) << f;
        EXPECT_EQ(readWrite.vCol(f, 2).r, red[f]) << f;
        EXPECT_EQ(readOnly.vCol(f, 2).r, red[f]) << f;
    }
}

TEST(triMesh, boxesAreCachedUntilForced)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    EXPECT_TRUE(m.computedBoundingBoxRef(false).isNull());
    m.addTriFace(0, 1, 2);
    m.addVertex(10, 10, 10); // unused: grows the Vert box only
    EXPECT_EQ(m.computedBoundingBoxRef(true).maximum.x, 1.0f);
    EXPECT_EQ(m.computedBoundingBoxVert(false).maximum.x, 10.0f);
    m.addVertex(20, 0, 0);
    EXPECT_EQ(m.computedBoundingBoxVert(false).maximum.x, 10.0f);
    EXPECT_EQ(m.computedBoundingBoxVert(true).maximum.x, 20.0f);
}

// The boxes grew from the first position in plain floats, so a NaN there
// stayed in both corners for good. A position with a NaN or infinite
// coordinate, first, in the middle or last, leaves both boxes as the finite
// positions make them.
TEST(triMesh, boxesLeaveOutPositionsThatAreNotFinite)
{
    const std::vector<point> finite = {{1, 2, 3}, {-4, 0, 2}, {0, 7, -1}, {2, -3, 5}, {1, 1, 1}};
    const VYR::MATH::axisAlignedBox3<float> clean(-4, -3, -1, 2, 7, 5);
    const float nan = std::nanf(""), inf = HUGE_VALF;
    for (const point bad : {point(nan, 0, 0), point(0, -inf, 0), point(0, 0, inf)})
        for (const std::size_t at : {std::size_t(0), finite.size() / 2, finite.size()}) {
            SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z << " at " << at);
            std::vector<point> positions = finite;
            positions.insert(positions.begin() + std::ptrdiff_t(at), bad);
            triMesh m = makeMesh(positions, {{0, 1, 2}, {3, 4, 5}});
            EXPECT_EQ(m.computedBoundingBoxRef(true), clean);
            EXPECT_EQ(m.computedBoundingBoxVert(true), clean);
        }
}

// transform: positions by (p, 1) M / w, normals by (n, 0) M unnormalised.
TEST(triMesh, transformMovesPositionsAndNormalsAsDirections)
{
    struct row {
        const char* name;
        matrix m;
        point position;
        point normal;
    };
    matrix projective;
    projective.m[15] = 2.0f; // w = 2 for every point
    matrix shear;
    shear.m[8] = 1.0f; // x += z: a row vector times the matrix, not its transpose
    const std::vector<row> rows = {
        {"translation", matrix::getTranslate(5, 0, 0), {6, 2, 3}, {0, 0, 1}},
        {"scale 2", matrix::getScale(2, 2, 2), {2, 4, 6}, {0, 0, 2}},
        {"projective", projective, {0.5f, 1, 1.5f}, {0, 0, 1}},
        {"shear", shear, {4, 2, 3}, {1, 0, 1}},
    };
    for (const row& r : rows) {
        triMesh m = makeMesh({{1, 2, 3}, {2, 2, 3}, {1, 3, 3}}, {{0, 1, 2}});
        m.computeVertexFaceNormalizedNormals(true);
        m.computeFABBTree(1);
        m.transform(r.m);
        EXPECT_EQ(m.vPos(0).x, r.position.x) << r.name;
        EXPECT_EQ(m.vPos(0).y, r.position.y) << r.name;
        EXPECT_EQ(m.vPos(0).z, r.position.z) << r.name;
        EXPECT_TRUE(m.vNor(0) == r.normal) << r.name;
        EXPECT_TRUE(m.fNor(0) == r.normal) << r.name;
        EXPECT_FALSE(m.hasBBRef()) << r.name;
        EXPECT_TRUE(m.hasBBVert()) << r.name;
        EXPECT_FALSE(m.hasFaceSpatial()) << r.name;
        EXPECT_TRUE(m.world().cV() == matrix()) << r.name;
    }
}

TEST(triMesh, swapExchangesGeometryAndDropsTrees)
{
    triMesh a = tetrahedron();
    triMesh b = grid(2);
    a.world() = matrix::getTranslate(1, 2, 3);
    a.computedBoundingBoxVert(true);
    a.computeFABBTree(1);
    b.computeVABBTree(1);
    a.swap(b);
    EXPECT_EQ(a.fn(), 8u);
    EXPECT_EQ(b.fn(), 4u);
    EXPECT_TRUE(b.world().cV() == matrix::getTranslate(1, 2, 3));
    EXPECT_TRUE(b.hasBBVert());
    EXPECT_FALSE(a.hasBBVert());
    EXPECT_FALSE(a.hasFaceSpatial() || a.hasVertexSpatial() || b.hasFaceSpatial() || b.hasVertexSpatial());

    // With itself: geometry kept, trees gone.
    triMesh c = tetrahedron();
    c.computeFABBTree(1);
    c.swap(c);
    EXPECT_EQ(faces(c), faces(tetrahedron()));
    EXPECT_EQ(c.vn(), 4u);
    EXPECT_FALSE(c.hasFaceSpatial());
}

// Flags, topology and the view states kept for picking go with the
// geometry they belong to.
TEST(triMesh, swapExchangesFlagsTopologyAndViewStates)
{
    struct viewed : triMesh {
        using meshInterface::viewport;
    };
    viewed a, b;
    static_cast<triMesh&>(a) = tetrahedron();
    static_cast<triMesh&>(b) = grid(2);
    a.computeFaceFlags();
    a.fFlags(1).setFlag(1);
    a.computeFaceFaceTopology();
    a.viewport = VYR::RENDERING::RENDERSTATE::viewportstate(
        0, 0, 200, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    const int otherWidth = b.getViewportState().width.cV();
    ASSERT_NE(otherWidth, 200);
    a.swap(b);
    EXPECT_TRUE(b.hasFaceFlags() && b.hasFF());
    EXPECT_TRUE(b.isFaceSelected(1));
    EXPECT_FALSE(b.isFaceSelected(0));
    EXPECT_FALSE(a.hasFaceFlags() || a.hasFF());
    EXPECT_EQ(b.getViewportState().width.cV(), 200);
    EXPECT_EQ(a.getViewportState().width.cV(), otherWidth);
}

TEST(triMesh, copiesNeverShareTrees)
{
    triMesh a = tetrahedron();
    a.computeFABBTree(1);
    triMesh b(a);
    EXPECT_FALSE(b.hasFaceSpatial());
    triMesh c;
    c = a;
    EXPECT_FALSE(c.hasFaceSpatial());
    EXPECT_EQ(faces(c), faces(a));
    EXPECT_TRUE(a.hasFaceSpatial());
}

TEST(triMesh, twoColourFormColoursSelectedCorners)
{
    triMesh m = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    const color base(10, 20, 30, 255), sel(200, 0, 0, 255);
    m.setVertexColor(base, sel);
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(m.vCol(v).r, 10);
    m.computeFaceFlags();
    m.fFlags(1).setFlag(1);
    m.setVertexColor(10, 20, 30, 0x1FF, 200, 0, 0, 255);
    EXPECT_EQ(m.vCol(0).r, 10);
    EXPECT_EQ(m.vCol(0).a, 255); // the low byte of 0x1FF
    EXPECT_EQ(m.vCol(1).r, 200); // shared by a selected and an unselected face
    EXPECT_EQ(m.vCol(3).r, 200);

    // Face 0 selected in place of face 1: its corners 0, 1, 2 turn, 3 not.
    m.fFlags(1).clearFlag(1);
    m.fFlags(0).setFlag(1);
    m.setVertexColor(base, sel);
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(m.vCol(v).r, v < 3 ? 200 : 10) << v;
}

TEST(triMesh, clearReleasesEverythingAndResetsTheWorld)
{
    triMesh m = tetrahedron();
    m.computeVertexFaceNormals(true);
    m.computeFaceFaceTopology();
    m.computeFABBTree(1);
    m.world() = matrix::getTranslate(1, 0, 0);
    EXPECT_FALSE(m.clear()); // without a renderer there is no GPU copy to discard
    EXPECT_EQ(m.vn() + m.fn(), 0u);
    EXPECT_FALSE(m.hasFF() || m.hasFaceSpatial() || m.hasBBRef() || m.hasBBVert());
    EXPECT_TRUE(m.world().cV() == matrix());
    EXPECT_EQ(m.getVertexPositionVector().capacity(), 0u);
}
