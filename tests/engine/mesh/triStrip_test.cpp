/*
 * Checks the index and geometry plumbing under a mesh: turning a triangle list into one strip, the
 * edge links between faces, a growing byte stream, an integer sort, and the caching and drawing of
 * detail levels. Strips are judged by decoding them back into oriented triangles and comparing
 * those with the input, so a different but equally valid strip still passes the random grid test.
 * The caching tests use a renderer double that records index uploads and draw calls, and its
 * record carries over between the levels of one test.
 */
#include "engine/mesh/triStrip.h"

#include "engine/mesh/lodGeometry.h"
#include "engine/mesh/mesh.h"
#include "tests/engine/mesh/geometryRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <random>
#include <vector>

using namespace VYR::MESH;
using V = std::vector<std::uint32_t>;

namespace {

TEST(triStrip, smallCases)
{
    V strip;
    const V two{0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(triStrip::computeStrip(two.data(), 2, strip));
    // Position 2 gives 3, 2, 1, a rotation of 2, 1, 3; position 3 is odd, so its first two swap to
    // give 1, 2, 0, a rotation of 0, 1, 2.
    EXPECT_EQ(strip, (V{3, 2, 1, 0}));
    const V one{0, 1, 2};
    ASSERT_TRUE(triStrip::computeStrip(one.data(), 1, strip));
    EXPECT_EQ(strip, (V{2, 0, 1}));
    ASSERT_TRUE(triStrip::computeStrip(nullptr, 0, strip));
    EXPECT_TRUE(strip.empty());
    // Three triangles on one edge.
    const V fan{0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(triStrip::computeStrip(fan.data(), 3, strip));
    EXPECT_TRUE(strip.empty());
}

TEST(triStrip, adjacencyLinksCarryTheNeighboursEdge)
{
    const V two{0, 1, 2, 2, 1, 3};
    triangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.build(two.data(), 2));
    EXPECT_EQ(adjacency.faces[0].link[2], 1);
    // A link packs the neighbour's face in the low bits and the neighbour's edge number in the top
    // two. Edge 0 joins corners 0 and 1, edge 2 joins corners 1 and 2. Face 0 across its edge 2
    // gives 0x80000000, which is negative, so "no neighbour" is exactly -1 and not any value below
    // zero.
    EXPECT_EQ(adjacency.faces[1].link[0], static_cast<std::int32_t>(0u | (2u << 30)));
    EXPECT_EQ(adjacency.faces[0].link[0], -1);
}

// Triangles of a strip with their orientation, degenerate ones dropped, as
// rotations starting at the smallest index.
std::multiset<std::array<std::uint32_t, 3>> decode(const V& strip)
{
    std::multiset<std::array<std::uint32_t, 3>> out;
    for (std::size_t i = 2; i < strip.size(); ++i) {
        // Winding flips with each step along a strip, so odd positions swap their first two
        // indices. Dropped degenerates still advance i and so count towards this parity.
        std::array<std::uint32_t, 3> t = i & 1 ? std::array<std::uint32_t, 3>{strip[i - 1], strip[i - 2], strip[i]}
                                               : std::array<std::uint32_t, 3>{strip[i - 2], strip[i - 1], strip[i]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Rotating keeps the cyclic order and with it the winding; sorting would make a flipped
        // triangle look equal.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

TEST(triStrip, theStripCoversEveryTriangleWithItsWinding)
{
    // The fixed seed gives the same grids on every run.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        const std::uint32_t w = 2 + random() % 12, h = 2 + random() % 12;
        V triangles;
        for (std::uint32_t y = 0; y + 1 < h; ++y)
            for (std::uint32_t x = 0; x + 1 < w; ++x) {
                const std::uint32_t a = y * w + x, b = a + 1, c = a + w, d = c + 1;
                if (random() % 5 == 0)
                    continue; // holes
                // Either diagonal splits the cell with the same winding, so no edge has more than
                // two triangles and a strip must be found.
                if (random() & 1)
                    triangles.insert(triangles.end(), {a, b, d, a, d, c});
                else
                    triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
        V strip;
        ASSERT_TRUE(triStrip::computeStrip(triangles.data(), triangles.size() / 3, strip));
        const V& copy = triangles;
        // A multiset also catches a triangle that the strip emits twice.
        std::multiset<std::array<std::uint32_t, 3>> want;
        for (std::size_t i = 0; i < copy.size(); i += 3) {
            std::array<std::uint32_t, 3> t{copy[i], copy[i + 1], copy[i + 2]};
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            want.insert(t);
        }
        EXPECT_EQ(decode(strip), want) << "trial " << trial;
    }
}

TEST(growableStream, blocksDoubleAndValuesNeverStraddle)
{
    growableStream s;
    EXPECT_EQ(s.collapse(), nullptr);
    for (int i = 0; i < 4096; ++i)
        s.storeByte(std::uint8_t(i));
    // An exactly full block does not open the next one; the following write does.
    EXPECT_EQ(s.blockCount(), 1u);
    s.storeByte(1);
    ASSERT_EQ(s.blockCount(), 2u);
    EXPECT_EQ(s.blockCapacity(1), 8192u);
    // Block 1 already holds one byte, so 8189 more bring it to 8190.
    for (int i = 0; i < 8190 - 1; ++i)
        s.storeByte(0);
    EXPECT_EQ(s.blockUsed(1), 8190u); // 2 bytes of room left
    s.storeDword(0x11223344);
    ASSERT_EQ(s.blockCount(), 3u);
    EXPECT_EQ(s.blockUsed(2), 4u);
    // The two bytes skipped at the end of block 1 are not counted: 4096 + 8190 + 4 = 12290.
    EXPECT_EQ(s.size(), 4096u + 8190u + 4u);

    growableStream bits;
    bits.storeBit(true);
    bits.storeBit(false);
    bits.storeBit(true);
    bits.storeByte(0x7F);
    bits.storeWord(0x0102);
    const std::uint8_t* bytes = bits.collapse();
    ASSERT_NE(bytes, nullptr);
    // Bits fill a byte from the top, so 1, 0, 1 becomes 10100000; the next whole byte starts
    // afresh after the padding.
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(bytes[1], 0x7F);
    // Words are laid down low byte first.
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x01);
}

TEST(radixSorter, stableAscendingWithNegativesFirst)
{
    radixSorter sorter;
    const std::int32_t values[] = {5, -3, 5, 0, -300000, 70000, -3};
    const V ranks = sorter.sort(values, 7);
    // The result holds input positions, not values. Equal values keep their input order: 1 before
    // 6 for -3, 0 before 2 for 5.
    EXPECT_EQ(ranks, (V{4, 1, 6, 3, 0, 2, 5}));
    EXPECT_TRUE(sorter.sort(values, 0).empty());
}

TEST(lodGeometry, aLevelCachesItsTriangleListOrEachOfItsStrips)
{
    lodGeometry none(nullptr);
    none.triangles = {0, 1, 2};
    EXPECT_FALSE(none.cache());
    EXPECT_FALSE(none.isCached());
    EXPECT_FALSE(none.discard());

    testing_support::geometryRenderer r;
    lodGeometry list(&r);
    list.triangles = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(list.cache());
    EXPECT_EQ(r.indexLists, (std::vector<V>{{0, 1, 2, 2, 1, 3}}));
    EXPECT_TRUE(list.isCached());
    EXPECT_TRUE(list.clear());
    EXPECT_TRUE(list.triangles.empty());
    EXPECT_FALSE(list.isCached());

    lodGeometry strips(&r);
    strips.strips = {{0, 1, 2, 3}, {4, 5, 6}};
    strips.stripLengths = {4, 3};
    ASSERT_TRUE(strips.cache());
    // The earlier triangle list is entry 0 of the shared record, so the two strips are entries 1
    // and 2.
    ASSERT_EQ(r.indexLists.size(), 3u);
    EXPECT_EQ(r.indexLists[1], (V{0, 1, 2, 3}));
    EXPECT_EQ(r.indexLists[2], (V{4, 5, 6}));
    EXPECT_TRUE(strips.isCached());
    // Every strip must be on the GPU, the last one too.
    r.cachedBuffers.erase(&strips.stripBuffers[1]);
    EXPECT_FALSE(strips.isCached());
    EXPECT_TRUE(strips.discard());
    EXPECT_EQ(r.cachedBuffers.count(&strips.stripBuffers[0]), 0u);

    // A refused strip leaves none of them cached.
    r.refuseIndices = true;
    lodGeometry refused(&r);
    refused.strips = {{0, 1, 2}, {1, 2, 3}};
    refused.stripLengths = {3, 3};
    EXPECT_FALSE(refused.cache());
    EXPECT_FALSE(refused.isCached());
}

TEST(lodGeometry, aMeshDrawsALevelWithStripsAsTriangleStrips)
{
    using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;
    testing_support::geometryRenderer r;
    mesh m(&r, VC::VC_POS3F);
    const mesh::point4f corners[4] = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};
    ASSERT_TRUE(m.makeQuad(corners, nullptr));
    m.render();
    EXPECT_EQ(r.log.back(), "draw 3 6");
    lodGeometry& level = *m.getLevels()[0];
    level.strips = {{0, 1, 2, 3}};
    level.stripLengths = {4};
    ASSERT_TRUE(level.cache());
    // The level was drawn as plain triangles above; once its strips are cached, the same mesh
    // switches to them.
    m.render();
    EXPECT_EQ(r.log.back(), "draw strips 4 1");
}

} // namespace
