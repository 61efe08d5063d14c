/*
 * Checks how a built terrain is drawn, textured and coloured. Each case builds a small terrain
 * from generated maps and calls render on a context whose renderer records draws, locks and vertex
 * components instead of showing them, so the assertions compare those records with values worked
 * out by hand. Leaf state such as tileIndex persists between renders, and a later render writes
 * again just what has changed or been discarded. Camera, world matrix and frustum planes must be
 * in place before render is called, because culling reads them during the call. Splat weights are
 * tested first as a plain function and then through the texture filled from the heights.
 */
#include "engine/scene/terrain/terrain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/rendering/textureStorage.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/transformState.h"
#include "engine/scenegraph/frustum.h"
#include "tests/engine/scene/terrain/terrainFixture.h"

using namespace terrainTesting;
using VYR::CORE::color;
using VYR::TERRAIN::terrain;
using VYR::TERRAIN::tNode;
using VYR::TERRAIN::MAP::colorMap;
using VYR::TERRAIN::MAP::heightMap;
using p2 = VYR::MATH::point2<float>;
using p3 = VYR::MATH::point3<float>;
using VC = VYR::RENDERING::vertexDeclaration;

namespace {

float flat(unsigned, unsigned) { return 2.0f; }

// A terrain with its window, textures and source maps. The window is declared first because the
// texture storage and the terrain take its address, and reverse destruction lets it outlive both.
struct scene {
    bufferWindow window;
    VYR::CORE::textureStorage textures{&window.gl};
    terrain t{&window, &textures};
    heightMap h;
    colorMap c;
    // A map of level L has 2^L cells per side and a leaf of level K covers 2^K of them, so
    // scene(6, 4) gives 4 by 4 leaves of 17 by 17 vertices. The constructor uses EXPECT because a
    // fatal ASSERT needs a function it can return from.
    scene(int level, int leafLevel, float (*height)(unsigned, unsigned) = flat)
    {
        makeMaps(level, height, h, c);
        EXPECT_TRUE(t.createTerrain(h, c, leafLevel));
    }
    VYR::RENDERING::bufferRecordingRenderer& gl() { return window.gl; }
};

// Computes a leaf's coordinates afresh from its current tileIndex and tileRotation, as the
// reference for what render uploaded. updateUV writes into the caller's array, which needs two
// floats, u then v, for each vertex.
std::vector<float> uvsOf(const tNode& leaf)
{
    std::vector<float> out(2 * leaf.vertices.size());
    leaf.updateUV(out.data());
    return out;
}

} // namespace

TEST(terrainDrawing, atlasTilesMapALeafInsideAnEightPixelBorder)
{
    scene s(6, 4);
    tNode& leaf = *s.t.leaves[1][2];
    std::vector<float> uv = uvsOf(leaf);
    for (int z = 0; z < 17; ++z)
        for (int x = 0; x < 17; ++x) {
            // A tile is a quarter of the atlas wide. Taking the border of 8/1024 off both sides
            // leaves 0.25 - 2 * 0.0078125 = 0.234375, and 16 steps across it give 0.0146484375.
            // These are binary fractions that a float holds exactly, so plain equality works.
            ASSERT_EQ(uv[2 * (17 * z + x)], 0.0078125f + 0.0146484375f * float(x));
            ASSERT_EQ(uv[2 * (17 * z + x) + 1], 0.0078125f + 0.0146484375f * float(z));
        }
    // Index 2 * 16 is u at the end of the first row and back() is v of the last vertex. Both stop
    // one border short of the tile's edge: 0.25 - 0.0078125.
    EXPECT_EQ(uv[2 * 16], 0.2421875f);
    EXPECT_EQ(uv.back(), 0.2421875f);

    // Tiles are numbered row by row, four to a row, so 5 is row 1, column 1 and starts at 0.25 +
    // 0.0078125 on both axes. Tile 6 below has different row and column numbers, which would
    // expose a swap of u and v.
    leaf.tileIndex = 5u;
    uv = uvsOf(leaf);
    EXPECT_EQ(uv[0], 0.2578125f);
    EXPECT_EQ(uv[1], 0.2578125f);
    leaf.tileIndex = 6u; // row 1, column 2
    uv = uvsOf(leaf);
    EXPECT_EQ(uv[0], 0.5078125f);
    EXPECT_EQ(uv[1], 0.2578125f);
}

TEST(terrainDrawing, tileRotationTurnsTheCoordinatesAboutTheirCentre)
{
    scene s(5, 2);
    tNode& leaf = *s.t.leaves[0][0];
    leaf.tileIndex = 6u; // row 1, column 2: [0.5, 0.75] x [0.25, 0.5] inside an 8-pixel border
    // The side length comes from the vertex count, here 25 vertices and so 5 per side; the
    // assertion after it confirms that the grid is square.
    const std::size_t n = std::size_t(std::lround(std::sqrt(double(leaf.vertices.size()))));
    ASSERT_EQ(n * n, leaf.vertices.size());
    ASSERT_GT(n, 2u);
    // The usable width of the tile is split over the n - 1 gaps between vertices. The pivot
    // (0.625, 0.375) is the middle of the tile's ranges, not of the whole atlas.
    const double step = 0.234375 / double(n - 1), cu = 0.625, cv = 0.375;
    // The rotated set is taken first and the straight one after it, so the second also shows that
    // going back to 0 leaves no trace of the earlier turn.
    leaf.tileRotation = 90.0f;
    const std::vector<float> turned = uvsOf(leaf);
    leaf.tileRotation = 0.0f;
    const std::vector<float> straight = uvsOf(leaf);
    for (std::size_t z = 0; z < n; ++z)
        for (std::size_t x = 0; x < n; ++x) {
            const std::size_t i = 2 * (n * z + x);
            const double u = 0.5078125 + step * double(x), v = 0.2578125 + step * double(z);
            EXPECT_NEAR(straight[i], u, 1e-6) << x << " " << z;
            EXPECT_NEAR(straight[i + 1], v, 1e-6) << x << " " << z;
            // A quarter turn: (du, dv) about the tile's centre becomes (dv, -du).
            EXPECT_NEAR(turned[i], cu + (v - cv), 1e-6) << x << " " << z;
            // For the first vertex both offsets are -0.1171875, so it moves from (0.5078125,
            // 0.2578125) to (0.5078125, 0.4921875), the opposite v edge of the same tile.
            EXPECT_NEAR(turned[i + 1], cv - (u - cu), 1e-6) << x << " " << z;
        }
}

TEST(terrainDrawing, firstRenderUploadsEachLeafOnceAndWritesItsAtlasCoordinates)
{
    scene s(5, 3);
    s.t.render(s.window.ctx());
    EXPECT_EQ(s.t.renderedLeaves, 16);
    ASSERT_EQ(s.gl().draws.size(), 16u);
    for (const auto& d : s.gl().draws) {
        EXPECT_EQ(d.mode, VYR::RENDERING::renderer::DRAW_TRIANGLE_STRIP);
        // Nine vertices per side make 8 bands of 2 * 9 indices with one joining index between
        // neighbouring bands: 8 * 18 + 7 = 151, which is 9 * 17 - 2.
        EXPECT_EQ(d.count, 9u * 17 - 2);
        // The leaves share one index buffer, since their vertices are laid out alike and only the
        // vertex buffer differs from draw to draw.
        EXPECT_EQ(d.indices, &s.t.getIndexBuffer());
    }
    EXPECT_EQ(s.gl().indexLists[&s.t.getIndexBuffer()], s.t.getIndices());
    EXPECT_EQ(s.gl().textureStates, 2u); // pushed and popped
    EXPECT_EQ(s.gl().lightingStates, 2u);
    const tNode& leaf = *s.t.leaves[2][1];
    const auto* vb = &leaf.getVertexBuffer();
    // The coordinates stay in the vertex buffer and not in the leaf, whose update flag is cleared
    // once they are written.
    EXPECT_TRUE(leaf.uvs.empty());
    EXPECT_FALSE(leaf.state.isFlagSet(tNode::STATE_UPDATE_UV));
    const auto uv = s.gl().component<float>(vb, VC::VC_TC02F);
    EXPECT_EQ(uv, uvsOf(leaf));
    EXPECT_EQ(s.gl().component<p3>(vb, VC::VC_POS3F).size(), 81u);
    // Vertex 10 is the second of the second row of nine. Leaf [2][1] starts at x = 16, z = 8, so
    // the vertex is grid point (17, 9), and makeMaps stored those numbers as red and green.
    EXPECT_EQ(s.gl().component<color>(vb, VC::VC_COL4B)[10], color(17, 9, 7, 255));

    // A second draw with nothing changed must touch no buffer: neither the lock count nor the
    // number of recorded components may grow.
    const unsigned locks = s.gl().locks;
    const std::size_t components = s.gl().components.size();
    s.t.render(s.window.ctx());
    EXPECT_EQ(s.gl().locks, locks);
    EXPECT_EQ(s.gl().components.size(), components);

    // A new tile is written at the next draw.
    s.t.leaves[2][1]->tileIndex = 3u;
    s.t.render(s.window.ctx());
    // Exactly one more lock: only the leaf whose tile changed is rewritten, and the other fifteen
    // keep their buffers.
    EXPECT_EQ(s.gl().locks, locks + 1);
    EXPECT_EQ(s.gl().component<float>(vb, VC::VC_TC02F), uvsOf(leaf));
}

TEST(terrainDrawing, discardQueuesEveryBufferAndTheNextDrawRebuildsTheCoordinates)
{
    {
        bufferWindow window;
        terrain empty(&window);
        // A terrain that was never built has no leaves, so discarding it queues its index buffer
        // alone and still succeeds.
        EXPECT_TRUE(empty.discard());
        EXPECT_EQ(window.gl.discardedIndexBuffers.size(), 1u);
        EXPECT_TRUE(window.gl.discardedVertexBuffers.empty());
    }
    scene s(4, 2);
    s.t.render(s.window.ctx());
    ASSERT_TRUE(s.t.discard());
    EXPECT_EQ(s.gl().discardedIndexBuffers.size(), 1u);
    EXPECT_EQ(s.gl().discardedVertexBuffers.size(), 16u);
    // With no recorded contents left, whatever is found after the next render must have been
    // uploaded again by it.
    EXPECT_TRUE(s.gl().components.empty());

    s.t.render(s.window.ctx());
    const tNode& leaf = *s.t.leaves[3][0];
    const auto uv = s.gl().component<float>(&leaf.getVertexBuffer(), VC::VC_TC02F);
    // A leaf of level 2 has 5 by 5 vertices with two floats each.
    EXPECT_EQ(uv.size(), 50u);
    EXPECT_EQ(uv, uvsOf(leaf));
}

TEST(terrainDrawing, viewDistanceDropsLeavesFartherThanItFromTheEye)
{
    scene s(4, 4); // one leaf over [0, 16]^2 at height 2
    // Its sphere through the box's corners: centre (8, 2, 8), radius 8 sqrt 2.
    const p3 centre(8, 2, 8);
    // The ground is flat, so the box has no height and the radius is half the diagonal of a 16 by
    // 16 square, about 11.31.
    const float radius = 8 * std::sqrt(2.0f);
    const auto& sphere = s.t.getRoot()->boundingSphere;
    EXPECT_LT((sphere.center - centre).length(), 1e-5f);
    EXPECT_NEAR(sphere.radius, radius, 1e-5f);
    VYR::RENDERING::cameraState camera;
    // The stack is given the camera's address and the loop below moves that same object, so it
    // stays pushed across the cases and is popped at the end, while it still exists.
    s.window.ctx()->getCameraStack()->pushCameraState(&camera, false);
    s.t.viewDistance = 100.0f;
    // The gap runs from the eye to the sphere as the world matrix (a uniform
    // scale) places it: centre and radius both scaled. With the radius left
    // unscaled, an eye 90 past a doubled sphere would seem 101.3 away (leaf
    // dropped) and one 103 past a halved sphere 97.3 away (leaf drawn).
    const struct {
        float gap, scale;
        bool drawn;
    } cases[] = {{150, 1, false}, {50, 1, true}, {99.5f, 1, true}, {100.5f, 1, false}, {90, 2, true}, {110, 2, false},
        {103, 0.5f, false}, {97, 0.5f, true}};
    for (const auto& c : cases) {
        VYR::MATH::matrix4<float> scale;
        scale.m[0] = scale.m[5] = scale.m[10] = c.scale;
        VYR::RENDERING::transformState world;
        world.initWorldMatrix(scale);
        s.window.ctx()->getTransformStack()->pushTransformState(world, false);
        // The eye sits on the +x side, level with the scaled centre. At scale 2 and gap 90 that is
        // x = 2 * 19.31 + 90 = 128.63; the centre is at 16, 112.63 away, and taking off the scaled
        // radius 22.63 leaves 90, under the limit of 100, so the leaf is drawn.
        camera.value0 = c.scale * (centre.x + radius) + c.gap;
        camera.value1 = c.scale * centre.y;
        camera.value2 = c.scale * centre.z;
        s.gl().draws.clear();
        s.t.render(s.window.ctx());
        s.window.ctx()->getTransformStack()->popTransformState(false);
        // The count stays 1 even where the leaf is too far away: it tells what passed the frustum
        // test, and the distance limit shows only in the number of draws.
        EXPECT_EQ(s.t.renderedLeaves, 1);
        EXPECT_EQ(s.gl().draws.size(), c.drawn ? 1u : 0u) << c.gap << " at scale " << c.scale;
    }
    s.t.viewDistance = FLT_MAX;
    s.gl().draws.clear();
    s.t.render(s.window.ctx());
    EXPECT_EQ(s.gl().draws.size(), 1u);
    s.window.ctx()->getCameraStack()->popCameraState(false);
}

TEST(terrainDrawing, renderedLeavesAreThoseTheFrustumPlanesKeep)
{
    // Heights from 0 to 6 that vary from point to point give the 64 leaves boxes with real
    // vertical extent.
    scene s(6, 3, [](unsigned x, unsigned z) { return float((x * 3 + z) % 7); });
    const auto view = VYR::MATH::matrix4<float>::getLookAtLH(p3(10, 30, -20), p3(40, 0, 40), p3(0, 1, 0));
    const auto proj = VYR::MATH::matrix4<float>::getPerspectiveLHDeg(40, 1.0f, 1.0f, 200.0f);
    // The planes must be in the renderer before render, and the loop below tests each leaf's box
    // against the same array. Agreement therefore means that walking the tree neither loses a
    // visible leaf nor keeps one that lies outside.
    VYR::CAM::frustum::planesFromMatrix(view * proj, s.gl().planes.data());
    s.t.render(s.window.ctx());
    int expected = 0;
    for (const auto& column : s.t.leaves)
        for (const tNode* leaf : column)
            expected += VYR::CAM::frustum::AABBvsFrustumPN(leaf->box, s.gl().planes.data())
                != VYR::CAM::frustum::FRUSTUM_OUTSIDE;
    // These bounds make sure that the view cuts through the terrain; with all leaves kept or none,
    // the comparison would prove little.
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 64);
    EXPECT_EQ(s.t.renderedLeaves, expected);
    EXPECT_EQ(s.gl().draws.size(), std::size_t(expected));
}

TEST(terrainDrawing, splatWeightsBlendAdjacentBandsAndSumTo255)
{
    // Consecutive pairs are the full-weight ranges: 0 to 10 fills byte 2, 20 to 30 byte 1, 40 to
    // 50 byte 0 and 60 to 70 byte 3. In the gaps two neighbours blend: height 15 is halfway from
    // 10 to 20, so byte 1 gets ceil(127.5) = 128 and byte 2 the remaining 127. Heights below 0 or
    // above 70 give four zeros.
    const unsigned char bands[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    const struct {
        float p;
        unsigned char b[4];
    } cases[] = {
        {15, {0, 128, 127, 0}},
        {80, {0, 0, 0, 0}},
        {5, {0, 0, 255, 0}},
        {25, {0, 255, 0, 0}},
        {35, {128, 127, 0, 0}},
        {45, {255, 0, 0, 0}},
        {55, {127, 0, 0, 128}},
        {65, {0, 0, 0, 255}},
        {70, {0, 0, 0, 255}},
        {-1, {0, 0, 0, 0}},
        {10, {0, 0, 255, 0}},
    };
    for (const auto& c : cases) {
        unsigned char out[4];
        terrain::splatWeights(c.p, bands, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(int(out[i]), int(c.b[i])) << "height " << c.p << " byte " << i;
    }
}

TEST(terrainDrawing, splattingFillsANewOrResizedTextureFromTheHeights)
{
    scene s(3, 1, [](unsigned x, unsigned z) { return float(x * 10 + z); });
    ASSERT_TRUE(s.t.setTextureSplatting("splat", VYR::TEXTURE::FILTER_NEAREST, 0, 10, 20, 30, 40, 50, 60, 70));
    ASSERT_TRUE(s.textures.isValid("splat"));
    const auto& tex = s.textures.getEntry("splat")->getSharedResource();
    // The texture has one texel per grid point, 2^3 + 1 = 9 per side, and not a power of two.
    EXPECT_EQ(tex->getWidth(), 9);
    EXPECT_EQ(tex->getColorBits(), 32);
    ASSERT_EQ(s.gl().updatedPixels.size(), 1u);
    EXPECT_EQ(s.t.splatTexture.getResourceId(), "splat");
    EXPECT_TRUE(s.t.splatTexture.enabled);
    // Texel j * 9 + k weighs grid point x = k, z = j: texel 2 * 9 + 1 has the
    // height of x = 1, z = 2, which is 12.
    const auto& texels = s.gl().lastPixels;
    ASSERT_EQ(texels.size(), 9u * 9 * 4);
    // Height 10 k + j: ceil(255 (h - lo) / 10) for the upper band of a
    // blend, the rest of 255 for the lower one.
    const struct {
        unsigned j, k;
        unsigned char b[4];
    } texelCases[] = {
        {5, 0, {0, 0, 255, 0}},   // 5: first band only
        {2, 1, {0, 51, 204, 0}},  // 12: 255 * 2 / 10
        {7, 3, {179, 76, 0, 0}},  // 37: ceil(178.5)
        {5, 5, {127, 0, 0, 128}}, // 55: ceil(127.5)
        {4, 6, {0, 0, 0, 255}},   // 64: top band
        {0, 7, {0, 0, 0, 255}},   // 70: top of the top band
        {8, 8, {0, 0, 0, 0}},     // 88: above every band
    };
    for (const auto& c : texelCases)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(int(texels[(c.j * 9 + c.k) * 4 + b]), int(c.b[b])) << c.j << ", " << c.k << " byte " << b;

    // An existing texture of another size is rebuilt at the map's side.
    ASSERT_TRUE(
        s.textures.loadEmptyTexture(4, 4, 24, "small", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    // The 4 by 4 texture of 24 bits has to become 9 by 9 with 32 bits, because a texel needs four
    // weight bytes.
    ASSERT_TRUE(s.t.setTextureSplatting("small", VYR::TEXTURE::FILTER_NEAREST, 0, 10, 20, 30, 40, 50, 60, 70));
    const auto& small = s.textures.getEntry("small")->getSharedResource();
    EXPECT_EQ(small->getWidth(), 9);
    EXPECT_EQ(small->getHeight(), 9);
    EXPECT_EQ(small->getColorBits(), 32);

    // Without createTerrain there are no heights to weigh, so the call is refused.
    terrain bare(&s.window);
    EXPECT_FALSE(bare.setTextureSplatting("x", VYR::TEXTURE::FILTER_NEAREST, 0, 1, 2, 3, 4, 5, 6, 7));
}

TEST(terrainDrawing, textureIdBindsOnlyIdsTheStorageHolds)
{
    scene s(3, 1);
    // An id that the storage doesn't hold leaves the texture switched off. The same call takes
    // effect below, once a texture of that name has been loaded.
    s.t.setTextureId("missing");
    EXPECT_FALSE(s.t.texture.enabled);
    ASSERT_TRUE(
        s.textures.loadEmptyTexture(8, 8, 32, "atlas", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    s.t.setTextureId("atlas");
    EXPECT_TRUE(s.t.texture.enabled);
    EXPECT_EQ(s.t.texture.unit, 0);
    EXPECT_EQ(s.t.texture.applyMode, VYR::RENDERING::INSTANCING::textureInstance::MODULATE);
    EXPECT_EQ(s.t.texture.wrapS, VYR::RENDERING::INSTANCING::textureInstance::REPEAT);
    EXPECT_EQ(s.t.texture.wrapT, VYR::RENDERING::INSTANCING::textureInstance::REPEAT);
    EXPECT_EQ(s.t.texture.getResourceId(), "atlas");
}

TEST(terrainDrawing, leafColoursReloadFromAColourMap)
{
    scene s(4, 2);
    s.t.render(s.window.ctx());
    colorMap fresh;
    // The replacement map must have the terrain's own level, 4. It holds a single colour, so
    // checking the last of the 25 vertices shows that the upload reached the end of the leaf.
    fresh.set(4, color(1, 2, 3, 4));
    tNode* leaf = s.t.leaves[1][1];
    ASSERT_TRUE(s.t.updateNodeColor(leaf, fresh, 5));
    const auto cols = s.gl().component<color>(&leaf->getVertexBuffer(), VC::VC_COL4B);
    ASSERT_EQ(cols.size(), 25u);
    EXPECT_EQ(cols[24], color(1, 2, 3, 4));
    // The root of this terrain is an inner node without vertices of its own, so it can't take
    // colours.
    EXPECT_FALSE(s.t.updateNodeColor(s.t.getRoot(), fresh, 5));
    colorMap other;
    other.set(3, color());
    EXPECT_FALSE(s.t.updateNodeColor(leaf, other, 5));
    // With the right leaf and a matching map, a failed buffer lock alone must still be reported as
    // false.
    s.gl().failLock = true;
    EXPECT_FALSE(s.t.updateNodeColor(leaf, fresh, 5));
}
