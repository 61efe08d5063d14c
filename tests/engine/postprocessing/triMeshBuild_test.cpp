/*
 * Checks the ways a triMesh gets its content: merging meshes or files, adding one mesh to another,
 * taking a subset, importing raw arrays and decimating in place. Most tests fill small sources,
 * run one operation and compare indices, positions and attributes with values worked out by hand.
 * Merging bakes each source's matrix into the vertices, so the result ends with an identity world
 * matrix, and later sources have their indices shifted by the vertices already placed. Normals
 * need computing on the sources before a merge if the result is to carry them.
 */
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::CORE::color;
using matrix = VYR::MATH::matrix4<float>;

namespace {

// The two sources differ in size, so offsets show up: after this quad's 4 vertices and 2 faces,
// the triangle's content starts at vertex 4 and face 2.
triMesh quad4() { return makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}); }
triMesh tri3() { return makeMesh({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}); }

} // namespace

TEST(triMeshBuild, mergeOffsetsIndicesAndTransformsBySourceMatrix)
{
    triMesh a = quad4(), b = tri3();
    a.computeVertexFaceNormals(true);
    b.computeVertexFaceNormals(true);
    triMesh out;
    // A placement set before the build must not survive it; the identity check below would catch
    // the 9s.
    out.world() = matrix::getTranslate(9, 9, 9);
    out.buildFrom(std::vector<triMesh*>{&a, &b}, {matrix(), matrix::getTranslate(10, 0, 0)}, nullptr);
    EXPECT_EQ(out.vn(), 7u);
    EXPECT_EQ(faces(out).back(), (std::vector<unsigned>{4, 5, 6}));
    EXPECT_EQ(out.vPos(4).x, 10.0f);
    // Normals are directions: the translation along x leaves every component
    // as it was, the x that a position-like transform would move included.
    for (const point& n : {out.vNor(4), out.vNor(6), out.fNor(2)}) {
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 0.0f);
        EXPECT_EQ(n.z, 1.0f);
    }
    EXPECT_TRUE(out.hasVN() && out.hasFN());
    EXPECT_TRUE(out.world().cV() == matrix());
    // Boxes bound the transformed result.
    EXPECT_EQ(out.getBoxVert().maximum.x, 11.0f);
    EXPECT_EQ(out.getBoxRef().maximum.x, 11.0f);
}

// Each source's normals turn with that source's own matrix: a quarter turn
// about x (row vectors: z goes to y, y to -z) on the second source only.
TEST(triMeshBuild, normalsTurnWithTheirOwnSourceMatrix)
{
    triMesh a = quad4(), b = tri3();
    a.computeVertexFaceNormals(true);
    b.computeVertexFaceNormals(true);
    matrix quarter;
    // Starting from the identity, elements 4 to 6 are where the y axis goes and 8 to 10 where z
    // goes. With entries of 0, 1 and -1 the results are exact, so plain equality works below.
    quarter.m[5] = quarter.m[10] = 0;
    quarter.m[6] = -1;
    quarter.m[9] = 1;
    triMesh out;
    out.buildFrom(std::vector<triMesh*>{&a, &b}, {matrix(), quarter}, nullptr);
    ASSERT_TRUE(out.hasFN() && out.hasVN());
    auto same = [](const point& a, const point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    EXPECT_TRUE(same(out.fNor(0), point(0, 0, 1))); // the quad keeps its facing
    EXPECT_TRUE(same(out.fNor(2), point(0, 1, 0)));
    EXPECT_TRUE(same(out.vNor(4), point(0, 1, 0)));
    EXPECT_TRUE(same(out.vPos(5), point(1, 1, 0))); // (1, 0, 1) turned
}

// The second source has normals and colours in both rows, so what the result carries depends on
// the first source: an attribute missing from one source is dropped for the whole merge.
TEST(triMeshBuild, attributesAreCarriedAllOrNothing)
{
    struct row {
        bool aNormals, aColours;
        bool vn, fn, vc;
    };
    for (const row& r : std::vector<row>{{true, true, false, false, false}, {false, false, false, false, false}}) {
        triMesh a = quad4(), b = tri3();
        b.computeVertexFaceNormals(true);
        b.setVertexColor(color(1, 2, 3, 4));
        if (r.aNormals)
            a.computeVertexFaceNormals(true);
        if (r.aColours)
            a.setVertexColor(color(5, 6, 7, 8));
        triMesh out;
        out.buildFrom(std::vector<triMesh*>{&a, &b}, nullptr);
        EXPECT_EQ(out.hasVN(), r.aNormals);
        EXPECT_EQ(out.hasFN(), r.aNormals);
        EXPECT_EQ(out.hasVC(), r.aColours);
    }
}

TEST(triMeshBuild, progressRunsThroughBothPhases)
{
    triMesh a = quad4(), b = tri3();
    // Two phases over two sources make four steps of 25. Within a step the value grows by item and
    // is cut to a whole number: the quad's second vertex gives 25 * 1 / 4 = 6.25, sent as 6.
    progressRecorder p;
    triMesh out;
    out.buildFrom(std::vector<triMesh*>{&a, &b}, &p);
    // step 25: vertices of a 0, 6, 12, 18; of b 25, 33, 41; faces of a
    // 50, 62; of b 75; then 100. Only changes are sent.
    const std::vector<float> expected = {1, 0, 6, 12, 18, 25, 33, 41, 50, 62, 75, 100};
    EXPECT_EQ(p.values, expected);

    progressRecorder empty;
    // Building from no sources still reports start and end, and empties the 7 vertices left by the
    // build above.
    out.buildFrom(std::vector<triMesh*>{}, &empty);
    EXPECT_EQ(empty.values, (std::vector<float>{1, 100}));
    EXPECT_EQ(out.vn(), 0u);
}

// Both world matrices are applied to the positions: the added quad moves by 2 in x and comes
// first, while the triangle at z = 1 moves by 5 to z = 6 and starts at vertex 4.
TEST(triMeshBuild, addKeepsOwnContentLastInItsWorld)
{
    triMesh own = tri3();
    own.world() = matrix::getTranslate(0, 0, 5);
    triMesh other = quad4();
    other.world() = matrix::getTranslate(2, 0, 0);
    own.add(&other);
    ASSERT_EQ(own.vn(), 7u);
    EXPECT_EQ(own.vPos(0).x, 2.0f);
    EXPECT_EQ(own.vPos(4).z, 6.0f);
    EXPECT_EQ(faces(own).back(), (std::vector<unsigned>{4, 5, 6}));
    EXPECT_TRUE(own.world().cV() == matrix());
    EXPECT_EQ(own.getBoxVert().maximum.z, 6.0f);
}

TEST(triMeshBuild, subsetNumbersVerticesByFirstUse)
{
    triMesh src = grid(2); // 9 vertices, 8 faces
    src.setVertexColor(color(9, 9, 9, 9));
    triMesh out = tri3();
    triMesh::subset(src, {}, out, true);
    EXPECT_EQ(out.vn(), 3u); // unchanged

    // The result replaces the old triangle instead of extending it: three listed faces give 3, not
    // 4. The first face's corners are the first vertices met, hence 0, 1, 2.
    triMesh::subset(src, {5, 2, 5}, out, true);
    const auto f5 = faces(src)[5];
    EXPECT_EQ(faces(out)[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(out.vPos(0).x, src.vPos(f5[0]).x);
    EXPECT_EQ(out.fn(), 3u); // listed twice, appended twice
    EXPECT_TRUE(out.hasVC());

    triMesh sel = tri3();
    // With no flags, or with flags but no selected face, the target keeps its old content. Flag 1
    // is the one that marks a face as selected.
    triMesh::subsetFromSelectedFace(src, sel, false); // no flags
    EXPECT_EQ(sel.vn(), 3u);
    src.computeFaceFlags();
    triMesh::subsetFromSelectedFace(src, sel, false); // none selected
    EXPECT_EQ(sel.vn(), 3u);
    src.fFlags(7).setFlag(1);
    triMesh::subsetFromSelectedFace(src, sel, false);
    EXPECT_EQ(sel.fn(), 1u);
}

TEST(triMeshBuild, normalsAreAreaWeightedCrossProducts)
{
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), twice the area of 2.
    // Each vertex touches one face and so gets the same vector.
    triMesh big = makeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    big.computeVertexFaceNormals(false);
    EXPECT_EQ(big.fNor(0).z, 4.0f);
    EXPECT_EQ(big.vNor(0).z, 4.0f);
    big.computeVertexFaceNormalizedNormals(false); // both present: nothing
    EXPECT_EQ(big.fNor(0).z, 4.0f);
    big.computeVertexFaceNormalizedNormals(true);
    EXPECT_EQ(big.fNor(0).z, 1.0f);
    EXPECT_EQ(big.vNor(2).z, 1.0f);

    // Passing true leaves normals that match the new winding; passing false leaves the mesh
    // without them.
    big.reverseFaceOrder(true);
    EXPECT_EQ(faces(big)[0], (std::vector<unsigned>{2, 1, 0}));
    EXPECT_EQ(big.fNor(0).z, -1.0f);
    big.reverseFaceOrder(false);
    EXPECT_FALSE(big.hasFN() || big.hasVN());
}

TEST(triMeshBuild, importFromCopiesRawArrays)
{
    const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const unsigned idx[] = {0, 1, 2};
    const unsigned char col[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    triMesh m = grid(1);
    // The second count is of indices, so 3 make one face. Colours take four bytes per vertex,
    // which puts the last alpha at byte 11, value 12. The grid's own 4 vertices are replaced.
    m.importFrom(pos, 3, idx, 3, col, 3);
    EXPECT_EQ(m.vn(), 3u);
    EXPECT_EQ(m.fn(), 1u);
    EXPECT_EQ(m.vCol(2).a, 12);
    EXPECT_FALSE(m.hasBBRef());
}

TEST(triMeshBuild, buildFromFilesSkipsUnreadableFiles)
{
    const auto path = tempFile("one.ply");
    ASSERT_TRUE(quad4().writeToFile(path.string(), false, nullptr));
    triMesh m;
    m.buildFromFiles({tempFile("missing.stl").string(), path.string()});
    EXPECT_EQ(m.vn(), 4u);
    EXPECT_EQ(faces(m), faces(quad4()));

    // A second readable file's faces follow on after the first one's vertices.
    const auto second = tempFile("two.ply");
    ASSERT_TRUE(tri3().writeToFile(second.string(), false, nullptr));
    // The mesh is rebuilt from scratch, 4 + 3 vertices, and the missing file in between shifts no
    // index.
    m.buildFromFiles({path.string(), tempFile("missing.stl").string(), second.string()});
    ASSERT_EQ(m.vn(), 7u);
    EXPECT_EQ(faces(m).back(), (std::vector<unsigned>{4, 5, 6}));
    EXPECT_EQ(m.vPos(4).z, 1.0f);
}

TEST(triMeshBuild, decimateInPlaceRebuildsTheMeshWithIdentityPlacement)
{
    // The grid has 6 * 6 * 2 = 72 faces, well above the target of 20. The target is an upper
    // limit, so the test accepts a smaller count but not an empty mesh.
    triMesh m = grid(6);
    m.world() = matrix::getTranslate(1, 0, 0);
    EXPECT_TRUE(m.decimate(20, nullptr));
    EXPECT_LE(m.fn(), 20u);
    EXPECT_GT(m.fn(), 0u);
    EXPECT_TRUE(m.world().cV() == matrix());
}
