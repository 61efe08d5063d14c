/*
 * Checks a mesh from its containers to what it hands the renderer. Vertices go into arrays picked
 * by the declaration mask, faces hold an index per declared component and corner, and caching
 * turns those index tuples into GPU vertices and one index list. Tests of the containers and of
 * the geometry maths pass a null renderer, while tests of uploads pass a geometryRenderer and
 * compare its log, arrays and index lists with results worked out by hand. The order matters in
 * the upload tests: the declaration comes first, then vertices and faces, then cache or render.
 */
#include "engine/mesh/mesh.h"

#include "tests/engine/mesh/geometryRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using VYR::MESH::faceContainer;
using VYR::MESH::mesh;
using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;
using point2f = mesh::point2f;
using point3f = mesh::point3f;
using point4f = mesh::point4f;
using testing_support::geometryRenderer;

namespace {

// The tolerance is absolute and applies to each component alone, so it suits the small coordinates
// used here. A mismatch does not stop the test, and it is reported at the lines of this helper
// rather than at the caller's.
void expectNear(const point3f& a, const point3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The corners run upper left, lower left, lower right, upper right. Several expectations depend on
// this order: with the face (0, 2, 1) the edges are (2, -2, 0) and (0, -2, 0), whose cross product
// is (0, 0, -4), so the quad's normals point down the z axis.
const point4f quadCorners[4] = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};

TEST(meshContainers, arraysFollowTheDeclaration)
{
    mesh m(nullptr, VC::VC_POS3F | VC::VC_NOR3F | VC::VC_COL4B);
    auto& v = m.vertices();
    // The typed adder refuses a width the declaration lacks and must leave the array empty.
    EXPECT_FALSE(v.addPos2f(point2f(1, 2)));
    EXPECT_EQ(v.getPos2fSize(), 0u);
    // The generic adder behaves differently for positions: although the call names the 2-float
    // component, the point lands in the declared 3-float array and loses its fourth value.
    EXPECT_TRUE(v.addPos(VC::VC_POS2F, point4f(1, 2, 3, 4)));
    expectNear(v.getPos3f(0), point3f(1, 2, 3));
    EXPECT_EQ(v.getVertexComponentsSize(VC::VC_POS3F), 1u);
    EXPECT_EQ(v.getVertexComponentsSize(VC::VC_NONE), 0u);
    // A mask with two bits set names no single array, so its size is reported as zero.
    EXPECT_EQ(v.getVertexComponentsSize(0x3), 0u);
    EXPECT_FALSE(v.vertexComponentsReseve(VC::VC_NONE, 4));
    EXPECT_FALSE(v.tc02fReserve(4));
    EXPECT_TRUE(v.col4bReserve(4));
    EXPECT_TRUE(v.addCol4b(1, 2, 3, 4));
    EXPECT_FALSE(v.addTc(VC::VC_TC03F, point4f(1, 2, 3, 4)));

    // Texture set 0 with 3 floats takes the 3-float bit only.
    mesh t(nullptr, VC::VC_POS3F | VC::VC_TC03F);
    EXPECT_TRUE(t.vertices().addTc(VC::VC_TC03F, point4f(5, 6, 7, 8)));
    expectNear(t.vertices().getTc03f(0), point3f(5, 6, 7));
    // Unlike addPos, addTc does not fall back to the declared width of the same set: the 2-float
    // bit is refused although set 0 exists with 3 floats.
    EXPECT_FALSE(t.vertices().addTc(VC::VC_TC02F, point4f(5, 6, 7, 8)));
    EXPECT_FALSE(t.vertices().addTc2f(0, point2f(1, 1)));
    EXPECT_TRUE(t.vertices().addTc3f(0, point3f(1, 1, 1)));
    // Texture sets are numbered 0 to 4, so 5 is the first number out of range.
    EXPECT_FALSE(t.vertices().addTc3f(5, point3f(1, 1, 1)));
}

TEST(meshContainers, everyTextureSetAndWidthHasItsOwnArray)
{
    // Bits: 0x20000 << S for 2 floats, 0x400000 << S for 3, 0x8000000 << S for 4.
    const std::array<unsigned, 3> firstBit{0x20000u, 0x400000u, 0x8000000u};
    for (unsigned width = 2; width <= 4; ++width)
        for (unsigned set = 0; set < 5; ++set) {
            // For example, width 3 and set 2 give 0x400000 << 2 = 0x1000000. The three groups of
            // five bits adjoin without overlapping, and the last one, width 4 with set 4, is the
            // top bit 0x80000000.
            const unsigned bit = firstBit[width - 2] << set;
            mesh m(nullptr, VC::VC_POS3F | bit);
            auto& v = m.vertices();
            const point4f p(1.0f + float(set), 2, 3, 4);
            EXPECT_TRUE(v.addTc(bit, p)) << std::hex << bit;
            if (width == 2)
                EXPECT_TRUE(v.addTc2f(set, point2f(p.x, p.y)));
            else if (width == 3)
                EXPECT_TRUE(v.addTc3f(set, point3f(p.x, p.y, p.z)));
            else
                EXPECT_TRUE(v.addTc4f(set, p));
            // Reserving must not change the number of elements, which is why it comes before the
            // counts are taken.
            EXPECT_TRUE(v.vertexComponentsReseve(bit, 8));
            // Both values went to the array the bit names and to no other.
            unsigned total = 0;
            // The bit has to be unsigned: after 0x80000000 the next shift drops it and gives 0,
            // which ends the loop after all 15 texture bits.
            for (unsigned other = 0x20000u; other != 0; other <<= 1)
                total += v.getVertexComponentsSize(other);
            EXPECT_EQ(v.getVertexComponentsSize(bit), 2u) << std::hex << bit;
            EXPECT_EQ(total, 2u) << std::hex << bit;
        }
    mesh m(nullptr, VC::VC_POS3F | VC::VC_TC13F | VC::VC_TC23F);
    // Two sets of the same width receive different values, so a mix-up of set numbers would show
    // in the values and not just in the counts.
    EXPECT_TRUE(m.vertices().addTc3f(1, point3f(1, 2, 3)));
    EXPECT_TRUE(m.vertices().addTc3f(2, point3f(4, 5, 6)));
    expectNear(m.vertices().getTc13f(0), point3f(1, 2, 3));
    expectNear(m.vertices().getTc23f(0), point3f(4, 5, 6));
}

TEST(meshContainers, facesHoldOneIndexPerSlotAndAFixedMaskOrder)
{
    mesh m(nullptr, VC::VC_POS3F | VC::VC_NOR3F | VC::VC_COL4B);
    // Slots: colour 0, normal 1, position 2.
    EXPECT_EQ(m.getVertexDeclaration().getVertexComponentPosition(VC::VC_COL4B), 0);
    EXPECT_EQ(m.getVertexDeclaration().getVertexComponentPosition(VC::VC_POS3F), 2);
    auto& f = m.faces();
    // Two faces are added at once, and their indices and normals start at zero. Later tests rely
    // on this when they set some components and leave the others at index 0.
    f.addFace(2);
    EXPECT_EQ(f.fn(), 2u);
    EXPECT_EQ(f.get(1, 2, VC::VC_POS3F), 0u);
    expectNear(f.getNormal(1), point3f(0, 0, 0));
    // This form fills corners 0, 1 and 2 of the face in one call; the next one sets a single
    // corner.
    f.set(1, VC::VC_POS3F, 7, 8, 9);
    f.set(1, 2, VC::VC_NOR3F, 4);
    f.set(1, VC::VC_TC02F, 1, 1, 1); // undeclared: nothing
    EXPECT_EQ(f.get(1, 1, VC::VC_POS3F), 8u);
    std::vector<int> mask;
    f.getMaskIndex(1, 2, mask);
    // The mask has ten entries: position, normal, tangent, binormal, texture sets 0 to 4, colour.
    // An undeclared component reads -1, while the colour here reads 0 because it is declared but
    // was never set.
    EXPECT_EQ(mask, (std::vector<int>{9, 4, -1, -1, -1, -1, -1, -1, -1, 0}));

    mesh t(nullptr, VC::VC_POS3F | VC::VC_TC02F);
    t.faces().addFace(1);
    t.faces().set(0, VC::VC_POS3F, 5, 6, 7);
    t.faces().set(0, VC::VC_TC02F, 1, 2, 3);
    t.faces().getMaskIndex(0, 0, mask);
    // Position index 5 comes first and texture index 1 fifth, the entry of set 0. The vector still
    // held the previous mask, so the call must replace its contents rather than append.
    EXPECT_EQ(mask, (std::vector<int>{5, -1, -1, -1, 1, -1, -1, -1, -1, -1}));

    // Every component at once, each with its own index: the mask keeps its
    // fixed order whatever the slot order (colour first, position last).
    mesh all(nullptr,
        VC::VC_POS4F | VC::VC_NOR3F | VC::VC_TAN3F | VC::VC_BIN3F | VC::VC_TC02F | VC::VC_TC13F | VC::VC_TC24F
            | VC::VC_TC32F | VC::VC_TC43F | VC::VC_COL4B);
    all.faces().addFace(3);
    const unsigned components[] = {VC::VC_POS4F, VC::VC_NOR3F, VC::VC_TAN3F, VC::VC_BIN3F, VC::VC_TC02F, VC::VC_TC13F,
        VC::VC_TC24F, VC::VC_TC32F, VC::VC_TC43F, VC::VC_COL4B};
    for (unsigned i = 0; i < 10; ++i)
        all.faces().set(2, 1, components[i], 10 + i);
    all.faces().getMaskIndex(2, 1, mask);
    EXPECT_EQ(mask, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    all.faces().getMaskIndex(2, 0, mask);
    // Corner 0 of the same face was never set, so its ten entries keep their initial 0. The
    // parentheses matter: braces would make a vector of the two values 10 and 0.
    EXPECT_EQ(mask, (std::vector<int>(10, 0)));

    t.vertices().addPos3f(point3f(1, 1, 1));
    t.faces().clear();
    t.vertices().clear();
    EXPECT_EQ(t.faces().fn(), 0u);
    EXPECT_EQ(t.vertices().getPos3fSize(), 0u);
}

TEST(meshResource, declarationsWithoutAPositionAreRefused)
{
    mesh m(nullptr, VC::VC_POS3F);
    m.vertices().addPos3f(point3f(1, 2, 3));
    // Two position widths at once are refused just like none at all, since a mesh has one position
    // array.
    EXPECT_FALSE(m.setVertexDeclarationMaskComponent(VC::VC_POS2F | VC::VC_POS3F));
    EXPECT_FALSE(m.setVertexDeclarationMaskComponent(VC::VC_NOR3F));
    // A refused declaration leaves the mesh and its vertices untouched, whereas the accepted one
    // below drops the geometry stored under the old layout.
    EXPECT_EQ(m.vertices().getPos3fSize(), 1u);
    EXPECT_TRUE(m.setVertexDeclarationMaskComponent(VC::VC_POS4F));
    EXPECT_EQ(m.vertices().getPos3fSize(), 0u);
    // The constructor cannot return a failure, so a refused declaration shows as a zero mask, and
    // building a shape on it then fails.
    mesh empty(nullptr, VC::VC_NOR3F);
    EXPECT_EQ(empty.getVertexDeclaration().getMaskComponent(), 0);
    EXPECT_FALSE(empty.makeQuad(quadCorners, nullptr));
    // No renderer: nothing caches or draws, nothing fails.
    mesh quad(nullptr, VC::VC_POS3F);
    ASSERT_TRUE(quad.makeQuad(quadCorners, nullptr));
    EXPECT_FALSE(quad.cache());
    EXPECT_FALSE(quad.discard());
    quad.render();
    // Nothing was ever cached: no GPU vertices, nor in a copy.
    EXPECT_EQ(quad.getGpuVertexCount(), 0u);
    EXPECT_EQ(mesh(quad).getGpuVertexCount(), 0u);
}

TEST(meshResource, theQuadDeindexesToFourVerticesInUploadOrder)
{
    geometryRenderer r;
    mesh m(&r, VC::VC_POS3F | VC::VC_TC02F | VC::VC_NOR3F | VC::VC_COL4B);
    ASSERT_TRUE(m.makeQuad(quadCorners, nullptr));
    EXPECT_EQ(m.vertices().getPos3fSize(), 4u);
    // Corner by corner: the picture upright on the quad.
    EXPECT_EQ(m.vertices().tc02fData(), (std::vector<point2f>{{0, 1}, {0, 0}, {1, 0}, {1, 1}}));
    // There is no earlier call to cache: the first draw builds and uploads the buffers itself.
    m.render();
    EXPECT_EQ(m.getGpuVertexCount(), 4u);
    ASSERT_EQ(r.indexLists.size(), 1u);
    // Corners are numbered in the order the faces first use them. The faces (0, 2, 1) and (0, 3,
    // 2) turn corner 0 into 0, 2 into 1, 1 into 2 and 3 into 3, so the second face becomes 0, 3,
    // 1.
    EXPECT_EQ(r.indexLists[0], (std::vector<std::uint32_t>{0, 1, 2, 0, 3, 1}));
    const auto first = std::find(r.log.begin(), r.log.end(), "declaration");
    ASSERT_LE(first + 6, r.log.end());
    const std::vector<std::string> uploads(first, first + 6);
    // Arrays are uploaded as position, colour, normal, texture, which is not the slot order of the
    // face indices. The array numbers 0 to 3 read below follow this upload order.
    EXPECT_EQ(uploads,
        (std::vector<std::string>{
            "declaration", "element 2048", "element 65536", "element 8192", "element 131072", "indices 6"}));
    EXPECT_EQ(r.log.back(), "draw 3 6");
    // GPU vertex 1 is corner 2: (1, -1, 0), texture (1, 0); all normals (0, 0, -1); white.
    const auto positions = r.array<float>(0);
    EXPECT_EQ(positions[3], 1.0f);
    EXPECT_EQ(positions[4], -1.0f);
    const auto colours = r.array<std::uint8_t>(1);
    // No colours were passed to makeQuad, so all four vertices get 255 in each of their four
    // bytes.
    EXPECT_EQ(colours, std::vector<std::uint8_t>(16, 255));
    const auto normals = r.array<float>(2);
    for (int i = 0; i < 4; ++i)
        expectNear(point3f(normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]), point3f(0, 0, -1));
    const auto uv = r.array<float>(3);
    EXPECT_EQ(uv[2], 1.0f);
    EXPECT_EQ(uv[3], 0.0f);

    // A second draw finds it cached; after discard the next draw rebuilds level 0.
    const std::size_t uploadsBefore = r.arrays.size();
    m.render();
    EXPECT_EQ(r.arrays.size(), uploadsBefore);
    EXPECT_EQ(r.draws, 2u);
    // The address is kept to show that discarding releases the buffers but keeps the level object,
    // which the next draw fills again instead of adding a second one.
    const auto* level = m.getLevels()[0].get();
    EXPECT_TRUE(m.discard());
    EXPECT_FALSE(m.isCached());
    m.render();
    // The recorder keeps the arrays of the first upload, so a full rebuild doubles their number.
    EXPECT_EQ(r.arrays.size(), 2 * uploadsBefore);
    EXPECT_EQ(m.getLevels().size(), 1u);
    EXPECT_EQ(m.getLevels()[0].get(), level);
}

TEST(meshResource, aRefusedUploadLeavesNothingCached)
{
    // The first round refuses the normal array, after the positions have been taken; the second,
    // marked by 0, refuses the indices, after all vertex arrays. Both must fail as a whole.
    for (unsigned refused : {unsigned(VC::VC_NOR3F), 0u}) {
        geometryRenderer r;
        r.refuseComponent = refused;
        r.refuseIndices = refused == 0;
        mesh m(&r, VC::VC_POS3F | VC::VC_NOR3F);
        ASSERT_TRUE(m.makeQuad(quadCorners, nullptr));
        EXPECT_FALSE(m.cache());
        EXPECT_FALSE(m.isCached());
        // Buffers accepted before the refusal have to be released again, or they would stay behind
        // with no cached mesh to own them.
        EXPECT_TRUE(r.cachedBuffers.empty()) << refused;
        m.render();
        EXPECT_EQ(r.draws, 0u);
    }
}

TEST(meshResource, sharedPositionsWithOtherNormalsStayApart)
{
    geometryRenderer r;
    mesh m(&r, VC::VC_POS3F | VC::VC_NOR3F);
    for (int i = 0; i < 4; ++i)
        m.vertices().addPos3f(point3f(float(i), float(i * i), 0));
    m.vertices().addNor3f(point3f(0, 0, 1));
    m.vertices().addNor3f(point3f(0, 1, 0));
    m.faces().addFace(2);
    m.faces().set(0, VC::VC_POS3F, 0, 1, 2);
    m.faces().set(1, VC::VC_POS3F, 2, 1, 3);
    // Face 0 keeps normal index 0 from addFace. Positions 1 and 2 are shared by both faces but now
    // pair with normal 0 in one and normal 1 in the other, so nothing can be merged and 3 + 3 = 6
    // GPU vertices remain.
    m.faces().set(1, VC::VC_NOR3F, 1, 1, 1);
    ASSERT_TRUE(m.cache());
    EXPECT_EQ(m.getGpuVertexCount(), 6u);
    EXPECT_EQ(r.indexLists[0], (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(meshResource, tangentAndBinormalTravelInTheirOwnArrays)
{
    geometryRenderer r;
    mesh m(&r, VC::VC_POS3F | VC::VC_TAN3F | VC::VC_BIN3F);
    for (int i = 0; i < 3; ++i) {
        m.vertices().addPos3f(point3f(float(i), float(i * i), 0));
        m.vertices().addTan3f(point3f(1, float(i), 0));
        m.vertices().addBin3f(point3f(0, -1, float(i) + 10));
    }
    m.faces().addFace(1);
    for (unsigned c : {unsigned(VC::VC_POS3F), unsigned(VC::VC_TAN3F), unsigned(VC::VC_BIN3F)})
        m.faces().set(0, c, 0, 1, 2);
    ASSERT_TRUE(m.cache());
    const auto first = std::find(r.log.begin(), r.log.end(), "declaration");
    ASSERT_LE(first + 4, r.log.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 4),
        (std::vector<std::string>{"element 2048", "element 32768", "element 16384"}));
    ASSERT_EQ(r.arrays.size(), 3u);
    // The binormals arrive before the tangents, the reverse of the order in which they were added.
    // The distinct values, 10 to 12 in the last binormal component, would reveal swapped arrays.
    EXPECT_EQ(r.array<float>(1), (std::vector<float>{0, -1, 10, 0, -1, 11, 0, -1, 12}));
    EXPECT_EQ(r.array<float>(2), (std::vector<float>{1, 0, 0, 1, 1, 0, 1, 2, 0}));
}

TEST(meshNormals, vertexNormalsAreSumsOfTheFaceNormalsThatUseThem)
{
    mesh m(nullptr, VC::VC_POS3F | VC::VC_NOR3F);
    for (const point3f& p : {point3f(0, 0, 0), point3f(1, 0, 0), point3f(0, 1, 0), point3f(0, 0, 2)})
        m.vertices().addPos3f(p);
    for (int i = 0; i < 3; ++i)
        m.vertices().addNor3f(point3f(5, 5, 5)); // stale values: replaced, not added to
    m.faces().addFace(2);
    m.faces().set(0, VC::VC_POS3F, 0, 1, 2); // face normal (0, 0, 1)
    m.faces().set(0, VC::VC_NOR3F, 0, 1, 2);
    m.faces().set(1, VC::VC_POS3F, 0, 2, 3); // face normal (2, 0, 0)
    // Two corners of this face name normal 2, so its face normal is added there twice: (0, 0, 1) +
    // 2 * (2, 0, 0) = (4, 0, 1). Normal 0 gets it once and becomes (2, 0, 1).
    m.faces().set(1, VC::VC_NOR3F, 0, 2, 2);
    // The second pass must give the same sums, which shows that they restart from zero on each
    // call.
    for (int pass = 0; pass < 2; ++pass) {
        m.computeFaceVertexNormal(false, false);
        expectNear(m.vertices().getNor3f(0), point3f(2, 0, 1));
        expectNear(m.vertices().getNor3f(1), point3f(0, 0, 1));
        expectNear(m.vertices().getNor3f(2), point3f(4, 0, 1));
        expectNear(m.faces().getNormal(1), point3f(2, 0, 0));
    }
    // The flags ask for unit length and for the opposite direction. Face normals are scaled before
    // they are summed: normal 0 is (0, 0, -1) + (-1, 0, 0), then normalised. Summing the unscaled
    // ones would give the direction (-2, 0, -1) instead.
    m.computeFaceVertexNormal(true, true);
    const float r2 = 1.0f / std::sqrt(2.0f);
    expectNear(m.vertices().getNor3f(0), point3f(-r2, 0, -r2));
    expectNear(m.vertices().getNor3f(1), point3f(0, 0, -1));
    expectNear(m.faces().getNormal(1), point3f(-1, 0, 0));
}

TEST(meshNormals, faceNormalsAndTangentFrames)
{
    point3f n;
    mesh::computeFaceNormal(point3f(0, 0, 0), point3f(1, 0, 0), point3f(0, 1, 0), n, true, false);
    expectNear(n, point3f(0, 0, 1));
    mesh::computeFaceNormal(point3f(0, 0, 0), point3f(2, 0, 0), point3f(0, 1, 0), n, false, true);
    expectNear(n, point3f(0, 0, -2));
    // Plane points are treated as lying on z = 0. Without normalising, the length is twice the
    // triangle's area, here 2 * 3 = 6.
    mesh::computeFaceNormal(point2f(0, 0), point2f(2, 0), point2f(0, 3), n, false, false);
    expectNear(n, point3f(0, 0, 6));

    point3f t, b, nn;
    const point3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const point2f same[3] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    // Equal texture coordinates span no area and so give no direction for a tangent, yet the
    // result must still be a usable frame, here the three axes.
    mesh::computeTBNMatrix(p, same, t, b, nn);
    expectNear(t, point3f(1, 0, 0));
    expectNear(b, point3f(0, 1, 0));
    expectNear(nn, point3f(0, 0, 1));
    // Texture axes along the edges: the frame is the edge frame.
    const point2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh::computeTBNMatrix(p, uv, t, b, nn);
    expectNear(t, point3f(1, 0, 0));
    expectNear(b, point3f(0, 1, 0));
    expectNear(nn, point3f(0, 0, 1));
    // A scaled, sheared frame: the outputs are normalised.
    const point3f q[3] = {{0, 0, 0}, {2, 0, 0}, {1, 3, 0}};
    mesh::computeTBNMatrix(q, uv, t, b, nn);
    EXPECT_NEAR(t.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(b.length(), 1.0f, 1e-5f);
    expectNear(nn, point3f(0, 0, 1));
    // A slanted triangle, where every entry counts: edges T (1, 1, 0) and
    // B (0, 1, 1), N = T x B, determinant 3. The three vectors are not the
    // rows of the inverse: the tangent's and the normal's middle entries
    // and the binormal's outer ones have the other sign.
    const point3f slanted[3] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    mesh::computeTBNMatrix(slanted, uv, t, b, nn);
    const float r6 = 1.0f / std::sqrt(6.0f), r3 = 1.0f / std::sqrt(3.0f);
    // With T, B and N as rows, the inverse times 3 has the rows (2, -1, 1), (1, 1, -1) and (-1, 2,
    // 1). Changing the signs described above gives (2, 1, 1), (-1, 1, 1) and (-1, -2, 1), which
    // are then divided by their lengths, the roots of 6, 3 and 6.
    expectNear(t, point3f(2 * r6, r6, r6));
    expectNear(b, point3f(-r3, r3, r3));
    expectNear(nn, point3f(-r6, -2 * r6, r6));
}

TEST(meshPrimitives, cubeCornersNormalsAndCounts)
{
    geometryRenderer r;
    mesh m(&r, VC::VC_POS3F | VC::VC_NOR3F);
    ASSERT_TRUE(m.makeCube(point3f(0, 0, 0), point3f(1, 2, 3), VYR::CORE::color(1, 2, 3, 4)));
    // The corner number works as three bits, x in the lowest, then y, then z. Corner 5 is binary
    // 101, so it takes the maximum in x and z and the minimum in y.
    expectNear(m.vertices().getPos3f(5), point3f(1, 0, 3));
    expectNear(m.bBox().minimum, point3f(0, 0, 0));
    expectNear(m.bBox().maximum, point3f(1, 2, 3));
    // There is one normal per side, shared by the two triangles f and f + 1 of that side, hence
    // the division by 2. The sides come as z maximum, z minimum, y maximum, y minimum, x maximum,
    // x minimum.
    const std::array<point3f, 6> inward{{{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}}};
    for (unsigned f = 0; f < 12; ++f)
        expectNear(m.vertices().getNor3f(f), inward[f / 2]);
    ASSERT_TRUE(m.cache());
    // The two triangles of a side have equal normals but under different indices, and vertices
    // merge by index and not by value. So none are shared and 12 * 3 = 36 remain.
    EXPECT_EQ(m.getGpuVertexCount(), 36u);
    EXPECT_EQ(r.indexLists[0].size(), 36u);

    mesh mapped(&r);
    ASSERT_TRUE(mapped.makeNormalMappedCube(point3f(0, 0, 0), point3f(1, 1, 1)));
    // This mesh was given no declaration; the call sets its own. The mask is 0x800 for positions,
    // 0x20000 for set 0 with 2 floats, and 0x800000, 0x1000000 and 0x2000000 for sets 1 to 3 with
    // 3 floats.
    EXPECT_EQ(mapped.getVertexDeclaration().getMaskComponent(), 0x3820800);
    EXPECT_EQ(mapped.vertices().getTc13fSize(), 12u);
    EXPECT_EQ(mapped.vertices().getNor3fSize(), 0u);
    // The frame vectors are stored once per face, so all three corners of face 7 use index 7.
    EXPECT_EQ(mapped.faces().get(7, 2, VC::VC_TC33F), 7u);
    // Face 0 lies on z = 1 with texture (1,0), (0,0), (0,1) on x, y: a unit frame.
    EXPECT_NEAR(mapped.vertices().getTc33f(0).length(), 1.0f, 1e-5f);
    // Per face: tangent in set 1, binormal in set 2, normal in set 3.
    // Face 0 (corners 4, 5, 7; texture 0, 1, 2) and face 8 (corners 1, 3, 7;
    // texture 1, 2, 3), worked by hand from the tangent-frame formula.
    expectNear(mapped.vertices().getTc13f(0), point3f(-1, 0, 0));
    expectNear(mapped.vertices().getTc23f(0), point3f(0, 1, 0));
    expectNear(mapped.vertices().getTc33f(0), point3f(0, 0, -1));
    expectNear(mapped.vertices().getTc13f(8), point3f(0, 0, -1));
    expectNear(mapped.vertices().getTc23f(8), point3f(0, 1, 0));
    expectNear(mapped.vertices().getTc33f(8), point3f(1, 0, 0));
}

// Both boxes map one texture square onto every side: the four coordinates
// and each face's position and texture indices as the box table gives them,
// in every declared texture set.
TEST(meshPrimitives, boxTextureCoordinatesFollowTheBoxTable)
{
    struct corners {
        unsigned position[3], texture[3];
    };
    // The two triangles of a side agree on their shared corners: faces 0 and 1 both give corner 4
    // texture 0 and corner 7 texture 2, so the picture runs on across the diagonal.
    const corners table[12]
        = {{{4, 5, 7}, {0, 1, 2}}, {{6, 4, 7}, {3, 0, 2}}, {{0, 2, 3}, {1, 2, 3}}, {{1, 0, 3}, {0, 1, 3}},
            {{2, 6, 7}, {3, 0, 1}}, {{3, 2, 7}, {2, 3, 1}}, {{0, 1, 5}, {2, 3, 0}}, {{4, 0, 5}, {1, 2, 0}},
            {{1, 3, 7}, {1, 2, 3}}, {{5, 1, 7}, {0, 1, 3}}, {{0, 4, 6}, {0, 1, 2}}, {{2, 0, 6}, {3, 0, 2}}};
    const std::vector<point2f> square{{1, 0}, {0, 0}, {0, 1}, {1, 1}};

    mesh cube(nullptr, VC::VC_POS3F | VC::VC_TC02F | VC::VC_TC22F);
    ASSERT_TRUE(cube.makeCube(point3f(0, 0, 0), point3f(1, 2, 3), VYR::CORE::color()));
    mesh mapped(nullptr);
    ASSERT_TRUE(mapped.makeNormalMappedCube(point3f(0, 0, 0), point3f(1, 2, 3)));
    struct box {
        const char* what;
        const mesh& m;
        std::vector<unsigned> sets;
    };
    // For the normal-mapped cube just set 0 is compared, since its sets 1 to 3 carry tangent
    // frames rather than the texture square.
    for (const box& b : {box{"cube, sets 0 and 2", cube, {VC::VC_TC02F, VC::VC_TC22F}},
             box{"normal-mapped cube, set 0", mapped, {VC::VC_TC02F}}}) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(b.m.vertices().tc02fData(), square);
        for (unsigned f = 0; f < 12; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                EXPECT_EQ(b.m.faces().get(f, k, VC::VC_POS3F), table[f].position[k]) << f << " " << k;
                for (unsigned set : b.sets)
                    EXPECT_EQ(b.m.faces().get(f, k, set), table[f].texture[k]) << f << " " << k << " " << set;
            }
    }
    EXPECT_EQ(cube.vertices().tc22fData(), square);
}

// makeQuad gives every declared texture set, whatever its width, the corner
// coordinates (0, 1), (0, 0), (1, 0), (1, 1) with 1 as third and fourth
// value, and the faces (0, 2, 1), (0, 3, 2).
TEST(meshPrimitives, quadCoordinatesReachAllFiveTextureSets)
{
    // The widths are mixed on purpose, 2, 3, 2, 4 and 2 floats, so that one call has to fill
    // arrays of each width.
    mesh q(nullptr, VC::VC_POS3F | VC::VC_TC02F | VC::VC_TC13F | VC::VC_TC22F | VC::VC_TC34F | VC::VC_TC42F);
    ASSERT_TRUE(q.makeQuad(quadCorners, nullptr));
    const std::vector<point2f> uv{{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const auto& v = q.vertices();
    EXPECT_EQ(v.tc02fData(), uv);
    EXPECT_EQ(v.tc22fData(), uv);
    EXPECT_EQ(v.tc42fData(), uv);
    ASSERT_EQ(v.getTc13fSize(), 4u);
    ASSERT_EQ(v.getTc34fSize(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(v.getTc13f(i), point3f(uv[i].x, uv[i].y, 1)) << i;
        EXPECT_EQ(v.getTc34f(i), point4f(uv[i].x, uv[i].y, 1, 1)) << i;
    }
    const unsigned faces[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (unsigned set : {VC::VC_TC02F, VC::VC_TC13F, VC::VC_TC22F, VC::VC_TC34F, VC::VC_TC42F})
        for (unsigned f = 0; f < 2; ++f)
            for (unsigned k = 0; k < 3; ++k)
                EXPECT_EQ(q.faces().get(f, k, set), faces[f][k]) << std::hex << set << std::dec << " " << f << k;
}

TEST(meshPrimitives, quadColoursSkyPlaneAndSkyDome)
{
    mesh q(nullptr, VC::VC_POS3F | VC::VC_COL4B);
    const VYR::CORE::color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    ASSERT_TRUE(q.makeQuad(quadCorners, colours));
    EXPECT_EQ(q.vertices().getCol4b(2).b, 255);
    // The second face is (0, 3, 2) and colours use the same indices as positions, so its middle
    // corner takes colour 3.
    EXPECT_EQ(q.faces().get(1, 1, VC::VC_COL4B), 3u);

    mesh plane(nullptr, VC::VC_POS3F | VC::VC_TC02F);
    ASSERT_TRUE(plane.makeSkyPlane(1, 0, 2, 3, 5, VYR::CORE::color()));
    ASSERT_EQ(plane.vertices().getPos3fSize(), 4u);
    expectNear(plane.vertices().getPos3f(0), point3f(-2, -4, -2));
    expectNear(plane.vertices().getPos3f(3), point3f(2, -4, 2));
    EXPECT_EQ(plane.faces().fn(), 2u);
    EXPECT_EQ(plane.faces().get(1, 0, VC::VC_POS3F), 1u);
    EXPECT_EQ(plane.faces().get(1, 1, VC::VC_POS3F), 3u);
    // The last two arguments, 3 and 5, set how far the texture runs: the first coordinate falls
    // from 3 to 0 between vertices 0 and 2, and the second rises from 0 to 5 between vertices 0
    // and 1.
    const std::array<point2f, 4> uv{{{3, 0}, {3, 5}, {0, 0}, {0, 5}}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(plane.vertices().getTc02f(i).x, uv[i].x);
        EXPECT_FLOAT_EQ(plane.vertices().getTc02f(i).y, uv[i].y);
    }
    EXPECT_FALSE(plane.makeSkyPlane(0, 0, 2, 1, 1, VYR::CORE::color()));
    // A refused shape still empties the mesh, so the four vertices built before are gone. The dome
    // below behaves the same way.
    EXPECT_EQ(plane.vertices().getPos3fSize(), 0u);

    mesh dome(nullptr, VC::VC_POS3F | VC::VC_NOR3F | VC::VC_TC02F | VC::VC_TC23F);
    ASSERT_TRUE(dome.makeSkyDome(10, 90, 45, 1, 1, VYR::CORE::color()));
    EXPECT_EQ(dome.vertices().getPos3fSize(), 32u);
    EXPECT_EQ(dome.faces().fn(), 30u);
    expectNear(dome.vertices().getPos3f(0), point3f(0, 10, 0));
    // Face k is (k, k + 1, k + 2) in positions and every texture set.
    EXPECT_EQ(dome.vertices().getTc23fSize(), 32u);
    for (unsigned k = 0; k < 30; ++k)
        for (unsigned c = 0; c < 3; ++c)
            for (unsigned component : {VC::VC_POS3F, VC::VC_TC02F, VC::VC_TC23F})
                EXPECT_EQ(dome.faces().get(k, c, component), k + c) << k << " " << c << " " << std::hex << component;
    // Steps below 1 would never end; other steps take N from what was made.
    EXPECT_FALSE(dome.makeSkyDome(10, 0.5f, 45, 1, 1, VYR::CORE::color()));
    EXPECT_EQ(dome.vertices().getPos3fSize(), 0u);
    ASSERT_TRUE(dome.makeSkyDome(10, 100, 50, 1, 1, VYR::CORE::color()));
    // Steps of 100 and 50 do not divide 90 and 360 evenly, so no fixed count is expected. What
    // must hold is the strip rule: each face starts one vertex further on, and N vertices give N -
    // 2 faces.
    EXPECT_EQ(dome.faces().fn() + 2, dome.vertices().getPos3fSize());
}

} // namespace
