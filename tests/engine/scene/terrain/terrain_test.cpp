/*
 * Checks the terrain's structure and the questions asked of it: the tree of leaves, their vertices
 * and boxes, the shared index strip, point and ray queries, refused input, rebuilding and creation
 * through the scene controller. Most cases build a terrain from a height function and compare it
 * with a simpler calculation, such as a walk over the whole tree or a loop that steps down by
 * hand. The queries depend on a successful createTerrain. On a terrain without one, the ray query
 * answers false and the root stays null.
 */
#include "engine/scene/terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/engine/scene/terrain/terrainFixture.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/scene/sgController.h"
#include "engine/scene/shellNode.h"
#include "tests/engine/system/consoleCapture.h"

using namespace terrainTesting;
using VYR::MATH::axisAlignedBox3;
using VYR::MATH::ray3;
using VYR::TERRAIN::terrain;
using VYR::TERRAIN::tNode;
using VYR::TERRAIN::MAP::colorMap;
using VYR::TERRAIN::MAP::heightMap;
using p3 = VYR::MATH::point3<float>;

namespace {

// Smooth ground between 4 and 16. The x and z waves differ, so an exchange of the two axes changes
// the heights.
float hills(unsigned x, unsigned z) { return 10.0f + 6.0f * std::sin(0.2f * float(x)) * std::cos(0.13f * float(z)); }

// A built terrain with the maps it came from. The window is declared ahead of the terrain that
// takes its address, and a refused build is reported from the constructor without stopping the
// test.
struct built {
    bufferWindow window;
    terrain t{&window};
    heightMap h;
    colorMap c;
    built(int level, int leafLevel, float (*height)(unsigned, unsigned) = hills)
    {
        makeMaps(level, height, h, c);
        EXPECT_TRUE(t.createTerrain(h, c, leafLevel));
    }
};

// Visits a node before its children, down to the leaves. The cast relies on the children of a
// terrain node being terrain nodes themselves.
void forEachNode(const tNode* n, const std::function<void(const tNode*)>& f)
{
    f(n);
    for (const auto* child : n->getSlaves())
        forEachNode(static_cast<const tNode*>(child), f);
}

} // namespace

TEST(terrain, levelSevenWithLeafLevelFourGivesSixtyFourLeavesOfSeventeenSquaredVertices)
{
    // The capture has to exist before the terrain, because the line it checks is printed while
    // createTerrain runs inside the constructor.
    VYR::TEST::consoleCapture console;
    built b(7, 4);
    EXPECT_EQ(console.text, "leafLevel 4  leafNumber 64\n");
    EXPECT_EQ(b.t.leafNumber, 64u);
    EXPECT_EQ(b.t.leafLevel, 4u);
    // There are 2^(7 - 4) = 8 leaf columns of 8 leaves, each leaf with 2^4 + 1 = 17 vertices per
    // side.
    ASSERT_EQ(b.t.leaves.size(), 8u);
    int leafCount = 0;
    for (const auto& column : b.t.leaves)
        for (const tNode* leaf : column) {
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ(leaf->vertices.size(), 289u);
            EXPECT_EQ(leaf->colors.size(), 289u);
            EXPECT_TRUE(leaf->isLeaf());
        }
    // Counting through the tree as well shows that the leaves table and the tree agree on the
    // number of leaves.
    forEachNode(b.t.getRoot(), [&](const tNode* n) { leafCount += n->isLeaf(); });
    EXPECT_EQ(leafCount, 64);
    // 16 bands of 2 * 17 indices and 15 joins: 544 + 15 = 559.
    EXPECT_EQ(b.t.getIndices().size(), 559u);
    EXPECT_EQ(b.t.getDeclaration().getMaskComponent(), 0x30800);
}

TEST(terrain, stripOverThreeByThreeVerticesAlternatesBandsWithOneDegenerateJoin)
{
    std::vector<std::uint32_t> strip;
    terrain::computeStrip(1, 1, 3, strip);
    // The first band runs left to right (0 3 1 4 2 5) and the second comes back right to left (5 8
    // 4 7 3 6), with one extra 5 between them. That extra index starts the second band at an odd
    // position, where a strip flips its winding; this cancels the mirroring of the reversed
    // direction, so triangles of both bands face the same way.
    EXPECT_EQ(strip, (std::vector<std::uint32_t>{0, 3, 1, 4, 2, 5, 5, 5, 8, 4, 7, 3, 6}));
    // The vector still holds the first strip here, so the expected four indices also show that
    // computeStrip replaces old contents and doesn't append.
    terrain::computeStrip(0, 0, 2, strip);
    EXPECT_EQ(strip, (std::vector<std::uint32_t>{0, 2, 1, 3}));
}

TEST(terrain, leavesHoldTheirBlockRowByRowAndKnowTheirNeighbours)
{
    built b(7, 4);
    // The first index is the column along x and the second the row along z. With 16 cells per
    // leaf, this one covers x from 32 to 48 and z from 80 to 96, and its edge vertices are
    // repeated in the neighbouring leaves.
    const tNode* leaf = b.t.leaves[2][5];
    EXPECT_EQ(leaf->leafColumn, 2);
    EXPECT_EQ(leaf->leafRow, 5);
    const p3 first = leaf->vertices.front(), endOfRow = leaf->vertices[16], last = leaf->vertices.back();
    EXPECT_EQ(first.x, 32.0f);
    EXPECT_EQ(first.z, 80.0f);
    EXPECT_EQ(endOfRow.x, 48.0f);
    EXPECT_EQ(endOfRow.z, 80.0f);
    EXPECT_EQ(last.x, 48.0f);
    EXPECT_EQ(last.z, 96.0f);
    EXPECT_EQ(last.y, hills(48, 96));
    // Index 17 is the first vertex of the second row, grid point (32, 81), whose coordinates
    // makeMaps stored as red and green.
    EXPECT_EQ(leaf->colors[17], VYR::CORE::color(32, 81, 7, 255));
    EXPECT_EQ(leaf->previousX, b.t.leaves[1][5]);
    EXPECT_EQ(leaf->nextX, b.t.leaves[3][5]);
    EXPECT_EQ(leaf->previousZ, b.t.leaves[2][4]);
    EXPECT_EQ(leaf->nextZ, b.t.leaves[2][6]);
    // Leaves on the border of the terrain have null in place of the missing neighbour, so code
    // following these links must check for it.
    EXPECT_EQ(b.t.leaves[0][0]->previousX, nullptr);
    EXPECT_EQ(b.t.leaves[0][0]->previousZ, nullptr);
    EXPECT_EQ(b.t.leaves[7][7]->nextX, nullptr);
    EXPECT_EQ(b.t.leaves[7][7]->nextZ, nullptr);
}

TEST(terrain, boxesAreExactForLeavesAndUnionsAboveThem)
{
    built b(6, 3);
    forEachNode(b.t.getRoot(), [](const tNode* n) {
        axisAlignedBox3<float> expected;
        if (n->isLeaf()) {
            for (const p3& v : n->vertices)
                expected.add(v);
        } else {
            // The walk starts at the inner node itself, but only leaves add to the box, so the
            // expected value is built purely from leaf boxes.
            forEachNode(n, [&](const tNode* d) {
                if (d->isLeaf())
                    expected.add(d->box);
            });
        }
        ASSERT_EQ(n->box.minimum.x, expected.minimum.x);
        ASSERT_EQ(n->box.minimum.y, expected.minimum.y);
        ASSERT_EQ(n->box.maximum.y, expected.maximum.y);
        ASSERT_EQ(n->box.maximum.z, expected.maximum.z);
        // The point lies slightly inside the minimum corner. The corner itself may fall right on
        // the sphere, where rounding could put it on either side.
        ASSERT_TRUE(n->boundingSphere.contains(n->box.minimum * 0.999f + n->box.maximum * 0.001f));
    });
    const auto& box = b.t.getAxisAlignedBoundingBox();
    EXPECT_EQ(box.maximum.x, 64.0f);
    EXPECT_EQ(b.t.getRoot()->box.maximum.y, box.maximum.y);
}

TEST(terrain, leafLevelLimitsAndMismatchedMapsAreRefused)
{
    {
        // With the leaf level equal to the map level the tree is a single node, which is both the
        // root and the only leaf.
        built whole(4, 4);
        EXPECT_EQ(whole.t.leafNumber, 1u);
        EXPECT_TRUE(whole.t.getRoot()->isLeaf());
        EXPECT_EQ(whole.t.leaves[0][0], whole.t.getRoot());
        EXPECT_EQ(whole.t.getRoot()->vertices.size(), 289u);
    }
    bufferWindow window;
    terrain t(&window);
    heightMap h;
    colorMap c;
    makeMaps(
        9, [](unsigned, unsigned) { return 0.0f; }, h, c);
    // Level 8 is refused although the map, at level 9, is large enough, so the leaf level has a
    // limit of its own besides the map's size.
    EXPECT_FALSE(t.createTerrain(h, c, 8));
    EXPECT_FALSE(t.createTerrain(h, c, -1));
    heightMap small;
    colorMap smallColors;
    makeMaps(
        3, [](unsigned, unsigned) { return 0.0f; }, small, smallColors);
    // A leaf of level 4 would need 16 cells per side, and a map of level 3 has only 8.
    EXPECT_FALSE(t.createTerrain(small, smallColors, 4));
    EXPECT_FALSE(t.createTerrain(h, smallColors, 3)); // colour map of another level
    colorMap wide;
    wide.set(600u, 600u, VYR::CORE::color()); // level 9 too, another side
    EXPECT_FALSE(t.createTerrain(h, wide, 3));
    heightMap raw;
    raw.set(3, 1.0f); // sized, never computed
    EXPECT_FALSE(t.createTerrain(raw, smallColors, 1));
    heightMap none;
    EXPECT_FALSE(t.createTerrain(none, smallColors, 0));
    // The refusals all went to the same terrain, so these checks show that none of them left a
    // partial tree or changed the counters.
    EXPECT_EQ(t.getRoot(), nullptr);
    EXPECT_EQ(t.leafNumber, 0u);
    EXPECT_EQ(t.leafLevel, 0u);
}

TEST(terrain, getLeafFindsTheLeafUnderAPointAndNothingOutside)
{
    built b(6, 3);
    // Leaves are 8 units wide: 20.5 / 8 lies in column 2 and 41 / 8 in row 5.
    EXPECT_EQ(b.t.getLeaf(20.5f, 41.0f), b.t.leaves[2][5]);
    EXPECT_EQ(b.t.getLeaf(0.0f, 0.0f), b.t.leaves[0][0]);
    // The far edge belongs to the terrain, so (64, 64) finds the last leaf instead of falling
    // outside.
    EXPECT_EQ(b.t.getLeaf(64.0f, 64.0f), b.t.leaves[7][7]);
    // A shared edge gives the first child that contains it.
    EXPECT_EQ(b.t.getLeaf(8.0f, 3.0f), b.t.leaves[0][0]);
    // Children go (min x, min z), (max x, min z), (max x, max z), (min x, max z):
    // on the root's z = 32 the quarter below comes first, and inside it the
    // corner (40, 32) of four leaves lies first in its (max x, max z) quarter.
    EXPECT_EQ(b.t.getLeaf(40.0f, 32.0f), b.t.leaves[5][3]);
    for (const auto& q : {p3(-0.01f, 0, 5), p3(64.01f, 0, 5), p3(5, 0, -1), p3(5, 0, 70)})
        EXPECT_EQ(b.t.getLeaf(q.x, q.z), nullptr);
    // By the child order given above, the last child is the (min x, max z) quarter: x from 0 to
    // 32, z from 32 to 64. A search started there finds (5, 60) but not (60, 5), which is on the
    // terrain but outside that quarter.
    const tNode* inner = static_cast<const tNode*>(b.t.getRoot()->getSlaves().back());
    EXPECT_EQ(b.t.getLeaf(5.0f, 60.0f, inner), b.t.leaves[0][7]);
    EXPECT_EQ(b.t.getLeaf(60.0f, 5.0f, inner), nullptr);
}

TEST(terrain, stripTrianglesLieOnTheSurfaceTheHeightQueryAnswers)
{
    // Random heights leave the four corners of a cell generally out of plane, so the two ways of
    // splitting it give different surfaces. The centre of a triangle then matches the height query
    // only if strip and query use the same diagonal. The fixed seed repeats the sequence on each
    // run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 20.0f);
    bufferWindow window;
    terrain t(&window);
    heightMap h;
    colorMap c;
    makeMaps(
        4, [&](unsigned, unsigned) { return u(rng); }, h, c);
    ASSERT_TRUE(t.createTerrain(h, c, 2));
    const auto& strip = t.getIndices();
    for (const auto& column : t.leaves)
        for (const tNode* leaf : column)
            for (std::size_t i = 2; i < strip.size(); ++i) {
                // Each index from the third on closes a triangle with the two before it. Indices
                // are local to a leaf, so one strip serves them all.
                const p3 a = leaf->vertices[strip[i - 2]], b = leaf->vertices[strip[i - 1]],
                         d = leaf->vertices[strip[i]];
                const p3 n = (b - a).cross(d - a);
                if (n.squaredLength() == 0.0f)
                    continue; // the joins between bands
                const p3 centre = (a + b + d) * (1.0f / 3.0f);
                float height = 0;
                ASSERT_TRUE(t.getHeightMap().getLerpHeight(centre.x, centre.z, height));
                ASSERT_NEAR(height, centre.y, 1e-3f) << centre.x << ", " << centre.z;
            }
}

TEST(terrain, rayStraightDownReturnsTheFirstUnitStepAtOrBelowTheSurface)
{
    built b(5, 2);
    // A vertical ray enters the box at its top, and that is where the sampling begins; the
    // expected height is therefore counted from here and not from the ray's origin at 100.
    const float top = b.t.getAxisAlignedBoundingBox().maximum.y;
    for (const auto& q : {p3(10.5f, 0, 20.5f), p3(3.25f, 0, 7.75f), p3(30.9f, 0, 0.1f)}) {
        p3 hit;
        ASSERT_TRUE(b.t.getRayIntersect(ray3<float>(p3(q.x, 100, q.z), p3(0, -1, 0)), hit));
        float ground = 0;
        ASSERT_TRUE(b.t.getHeightMap().getLerpHeight(q.x, q.z, ground));
        // Repeats the march by hand: with a top of 16 and ground at 12.4, the samples 16, 15, 14
        // and 13 are still above and 12 is the answer. The hit can thus lie almost one unit below
        // the surface.
        float expected = top;
        while (expected > ground)
            expected -= 1.0f;
        EXPECT_EQ(hit.x, q.x);
        EXPECT_EQ(hit.z, q.z);
        EXPECT_NEAR(hit.y, expected, 1e-4f);
        EXPECT_LE(hit.y, ground);
        EXPECT_GT(hit.y + 1.0f, ground);
    }
    // On flat ground a ray, straight down or oblique, enters the box on the
    // surface itself: that first sample is the hit.
    built flat(3, 1, [](unsigned, unsigned) { return 3.0f; });
    const struct {
        p3 origin, direction, expected;
    } flatCases[] = {
        {p3(2.5f, 10, 4.25f), p3(0, -1, 0), p3(2.5f, 3, 4.25f)},
        {p3(1, 11, 2.5f), p3(0.6f, -0.8f, 0), p3(7, 3, 2.5f)},
    };
    // In the oblique case the ray falls 8 units at 0.8 per unit of length, which takes 10 units
    // and moves x from 1 to 1 + 10 * 0.6 = 7.
    for (const auto& c : flatCases) {
        p3 hit;
        ASSERT_TRUE(flat.t.getRayIntersect(ray3<float>(c.origin, c.direction), hit));
        EXPECT_NEAR(hit.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(hit.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(hit.z, c.expected.z, 1e-4f);
    }
}

TEST(terrain, rayMarchEndsForMissesUpwardRaysAndRaysLeavingTheBox)
{
    built b(5, 2);
    p3 hit(7, 7, 7);
    // Misses the box entirely; points away from it; vertical and upward from
    // above; horizontal above the highest point; leaving through the side.
    const ray3<float> misses[] = {
        {p3(-10, 50, -10), p3(-1, 0, 0)},
        {p3(16, 100, 16), p3(0, 1, 0)},
        {p3(16, 100, 16), p3(0.2f, 1, 0.1f)},
        {p3(-5, 40, 16), p3(1, 0, 0)},
        {p3(16, 30, 16), p3(0, 0, 0)},
    };
    // The last ray has a zero direction and starts at height 30, above ground that never exceeds
    // 16. Stepping along it would make no progress, so the query has to end with false.
    for (const auto& r : misses)
        EXPECT_FALSE(b.t.getRayIntersect(r, hit));
    // A ray starting under the ground hits where it starts.
    const float low = b.t.getAxisAlignedBoundingBox().minimum.y + 0.01f;
    // The start lies just inside the box, 0.01 above its lowest point, so it is the first sample
    // and comes back unchanged. That is why exact equality is expected.
    ASSERT_TRUE(b.t.getRayIntersect(ray3<float>(p3(12.5f, low, 12.5f), p3(1, 0, 0)), hit));
    EXPECT_EQ(hit.x, 12.5f);
    EXPECT_EQ(hit.y, low);
    // Below the whole box the ray misses it.
    EXPECT_FALSE(b.t.getRayIntersect(ray3<float>(p3(12.5f, low - 1.0f, 12.5f), p3(1, 0, 0)), hit));
    // An oblique ray from outside the box hits at or below the ground.
    ASSERT_TRUE(b.t.getRayIntersect(ray3<float>(p3(-20, 40, 16), p3(1, -1, 0.1f)), hit));
    float ground = 0;
    ASSERT_TRUE(b.t.getHeightMap().getLerpHeight(hit.x, hit.z, ground));
    // Only the upper bound is checked, because the unit steps usually pass the surface before a
    // sample lands at or below it.
    EXPECT_LE(hit.y, ground);
    EXPECT_FALSE(terrain(nullptr).getRayIntersect(ray3<float>(p3(1, 1, 1), p3(0, -1, 0)), hit));
}

TEST(terrain, aSecondBuildQueuesAndFreesTheOldTree)
{
    built b(5, 3);
    // Drawing first puts the buffers of all 16 leaves into use before the rebuild replaces them.
    b.t.render(b.window.ctx());
    ASSERT_EQ(b.t.renderedLeaves, 16);
    // The addresses must be collected before the second build frees the leaves. Afterwards they
    // are only compared as values and never followed.
    std::vector<const VYR::RENDERING::vertexBuffer*> old;
    for (const auto& column : b.t.leaves)
        for (const tNode* leaf : column)
            old.push_back(&leaf->getVertexBuffer());
    heightMap h;
    colorMap c;
    makeMaps(
        5, [](unsigned x, unsigned) { return float(x); }, h, c);
    ASSERT_TRUE(b.t.createTerrain(h, c, 2));
    // A copy is sorted, so the renderer's own list keeps its order. Sorting both sides makes the
    // comparison independent of the order in which the leaves were queued.
    auto discarded = b.window.gl.discardedVertexBuffers;
    std::sort(discarded.begin(), discarded.end());
    std::sort(old.begin(), old.end());
    EXPECT_EQ(discarded, old);
    EXPECT_EQ(b.window.gl.discardedIndexBuffers.size(), 1u);
    // The new tree has 2^(5 - 2) = 8 leaves per side, and the height at x = 3 comes from the new
    // map, where height equals x.
    EXPECT_EQ(b.t.leafNumber, 64u);
    EXPECT_EQ(b.t.getHeightMap().getValue(3u, 0u), 3.0f);
}

TEST(terrain, theSceneControllerBuildsAndFindsTerrainNodes)
{
    bufferWindow window;
    VYR::SG::sgController sg(&window);
    terrain* t = sg.addTerrainNode("ground");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWindow(), &window);
    EXPECT_EQ(t->getId(), "ground");
    EXPECT_EQ(sg.getTerrainNode("ground"), t);
    // An id can be used once: a second request for it returns null and doesn't hand out the
    // existing node.
    EXPECT_EQ(sg.addTerrainNode("ground"), nullptr);
    sg.addShellNode("shell");
    // The id exists but belongs to a shell node, so the lookup must check the kind of node as well
    // as the name.
    EXPECT_EQ(sg.getTerrainNode("shell"), nullptr);
    EXPECT_EQ(sg.getTerrainNode("none"), nullptr);
}
