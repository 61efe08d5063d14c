// The patch mesh node through a renderer that keeps its buffers in memory:
// batches sharing two 32-bit index lists, in-place rewrites of changed
// grids, border lines, the console lines, and a refused index list.
#include "engine/editing/patchMeshNode.h"

#include "engine/rendering/renderStacks.h"
#include "tests/engine/editing/nodeRenderer.h"
#include "tests/engine/system/consoleCapture.h"

#include <gtest/gtest.h>

#include <vector>

using VYR::MESH::patchBorder;
using VYR::MESH::patchGrid;
using VYR::MESH::patchMesh;
using VYR::MESH::patchSubPatch;
using VYR::MESH::EDITING::patchMeshNode;
using P = VYR::MATH::point3<float>;
using VD = VYR::RENDERING::vertexDeclaration;
using V = std::vector<unsigned>;

namespace {

struct patchRenderer : testing_support::nodeRenderer {
    std::map<const VYR::RENDERING::indexBuffer*, std::vector<unsigned>> wideLists;
    struct call {
        const VYR::RENDERING::vertexBuffer* vertices;
        const VYR::RENDERING::indexBuffer* indices;
        unsigned count;
    };
    std::vector<call> triangles;
    std::vector<VYR::MATH::matrix4<float>> worldAtDraw; // per triangle draw
    unsigned lineVertices = 0;
    std::vector<unsigned> lineFirsts; // the first vertex of each line draw
    bool refuseIndices = false;
    bool cacheIndexBuffer(VYR::RENDERING::indexBuffer* b, unsigned int* indices, unsigned count) override
    {
        if (refuseIndices)
            return false;
        wideLists[b].assign(indices, indices + count);
        return true;
    }
    bool renderIndexedGeometry(const VYR::RENDERING::vertexDeclaration*, const VYR::RENDERING::vertexBuffer* v,
        const VYR::RENDERING::indexBuffer* i, DRAW_MODE mode, unsigned count) override
    {
        triangles.push_back({v, i, count});
        worldAtDraw.push_back(transform.world().cV());
        return true;
    }
    bool renderGeometry(const VYR::RENDERING::vertexDeclaration*, const VYR::RENDERING::vertexBuffer*, DRAW_MODE mode,
        unsigned first, unsigned count) override
    {
        if (mode == DRAW_LINES) {
            lineVertices += count;
            lineFirsts.push_back(first);
        }
        return true;
    }
};

// A grid of side 3 at height z.
patchGrid grid3(float z)
{
    patchGrid g;
    g.resolution = 3;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g.positions.push_back({float(c), float(r), z});
    g.normals.assign(1, P{0, 0, 1});
    g.normalResolution = 1;
    return g;
}

// Three single patches and one patch of two sub-patch grids.
std::unique_ptr<patchMesh> sample()
{
    auto m = std::make_unique<patchMesh>();
    for (int k = 0; k < 3; ++k) {
        auto p = std::make_unique<patchSubPatch>();
        p->grids.push_back(grid3(float(k)));
        m->subPatches.push_back(std::move(p));
    }
    auto split = std::make_unique<patchSubPatch>();
    split->level = 2;
    split->grids.push_back(grid3(10));
    split->grids.push_back(grid3(11));
    m->subPatches.push_back(std::move(split));
    return m;
}

// A child that records the world transform in effect while it is drawn.
struct transformProbe : VYR::SG::node {
    VYR::MATH::matrix4<float> seen;
    int draws = 0;
    void render(VYR::RENDERING::renderingContext* ctx) override
    {
        ctx->getTransformStack()->getCurrentTransformState(seen);
        ++draws;
    }
};

struct drawing {
    patchRenderer renderer;
    VYR::RENDERING::renderingContext context{&renderer, nullptr};
};

} // namespace

TEST(patchMeshNode, batchesShareTwoIndexListsAndChangedGridsAreRewrittenInPlace)
{
    drawing d;
    patchMeshNode node;
    node.setPatchMesh(sample());
    patchMesh& m = *node.getPatchMesh();
    VYR::TEST::consoleCapture console;
    node.render(&d.context);
    ASSERT_TRUE(m.built);
    EXPECT_NE(console.text.find("number of subpatches 2"), std::string::npos) << console.text;
    EXPECT_EQ(m.singleBatchCount, 1u);
    EXPECT_EQ(m.stagingBatches.size(), 2u);
    EXPECT_EQ(m.patchesPerBatch, 3u);
    // Two shared lists of 32-bit indices: 8 triangles a grid, per slot.
    ASSERT_EQ(d.renderer.wideLists.size(), 2u);
    EXPECT_EQ(d.renderer.wideLists[&m.batchIndexBuffer].size(), 3u * 24u);
    EXPECT_EQ(d.renderer.wideLists[&m.subBatchIndexBuffer].size(), 2u * 24u);
    EXPECT_EQ(d.renderer.wideLists[&m.batchIndexBuffer][24], 9u); // slot 1 starts at vertex 9
    ASSERT_EQ(d.renderer.triangles.size(), 2u);
    EXPECT_EQ(d.renderer.triangles[0].indices, &m.batchIndexBuffer);
    EXPECT_EQ(d.renderer.triangles[1].indices, &m.subBatchIndexBuffer);

    // Patch 1's grid changes: only its nine vertices are rewritten.
    const auto* batch = &m.stagingBatches[0]->vertices;
    const std::vector<float> before = d.renderer.floats(batch, VD::VC_POS3F);
    ASSERT_EQ(before.size(), 27u * 3u);
    EXPECT_EQ(before[9 * 3 + 2], 1.0f);
    // Grids without colours of their own are white, half transparent.
    const std::vector<std::uint8_t>& colors = d.renderer.components[{batch, VD::VC_COL4B}];
    ASSERT_EQ(colors.size(), 27u * 4u);
    for (unsigned v = 0; v < 27; ++v)
        EXPECT_EQ(std::vector<std::uint8_t>(colors.begin() + 4 * v, colors.begin() + 4 * v + 4),
            (std::vector<std::uint8_t>{255, 255, 255, 127}))
            << v;
    patchGrid& g = m.subPatches[1]->grids[0];
    for (P& p : g.positions)
        p.z = 5;
    g.changed = true;
    node.render(&d.context);
    const std::vector<float> after = d.renderer.floats(batch, VD::VC_POS3F);
    for (unsigned v = 0; v < 27; ++v)
        EXPECT_EQ(after[v * 3 + 2], v >= 9 && v < 18 ? 5.0f : before[v * 3 + 2]) << v;
    EXPECT_FALSE(g.changed);
}

// Every rebuild refills the patch mesh's three grid lists from the patches
// it has then, and the shared index buffers repeat lists 0 and 2. The lists,
// worked by hand: the cells of a side-w grid row by row, each (v0, v1, v2),
// (v3, v0, v2) with v0 = r w + c, v1 = v0 + 1, v2 = v0 + w + 1, v3 = v0 + w.
TEST(patchMeshNode, everyRebuildRefillsTheGridListsFromItsPatches)
{
    drawing d;
    patchMeshNode node;
    node.setPatchMesh(sample());
    patchMesh& m = *node.getPatchMesh();
    m.indexLists[1] = {99}; // left from an earlier owner
    node.render(&d.context);
    ASSERT_TRUE(m.built);
    const V side3{0, 1, 4, 3, 0, 4, 1, 2, 5, 4, 1, 5, 3, 4, 7, 6, 3, 7, 4, 5, 8, 7, 4, 8};
    EXPECT_EQ(m.indexLists[0], side3);
    EXPECT_EQ(m.indexLists[1], (V{0, 2, 8, 6, 0, 8}));
    EXPECT_EQ(m.indexLists[2], side3);
    const V& shared = d.renderer.wideLists[&m.batchIndexBuffer];
    ASSERT_EQ(shared.size(), 3u * side3.size());
    for (std::size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(shared[i], side3[i % 24] + 9 * unsigned(i / 24)) << i;

    // New patches: single grids of side 2, the split patch's of side 5.
    m.release(&d.renderer);
    for (auto& p : m.subPatches)
        for (patchGrid& g : p->grids) {
            const int n = p->isSingle() ? 2 : 5;
            g.resolution = static_cast<std::uint16_t>(n);
            g.positions.assign(std::size_t(n) * n, P{0, 0, 0});
        }
    node.render(&d.context);
    ASSERT_TRUE(m.built);
    EXPECT_EQ(m.indexLists[0], (V{0, 1, 3, 2, 0, 3}));
    EXPECT_TRUE(m.indexLists[1].empty()); // no cell of two by two vertices in a side of 2
    ASSERT_EQ(m.indexLists[2].size(), 16u * 6u);
    EXPECT_EQ(V(m.indexLists[2].begin(), m.indexLists[2].begin() + 6), (V{0, 1, 6, 5, 0, 6}));
    EXPECT_EQ(V(m.indexLists[2].end() - 6, m.indexLists[2].end()), (V{18, 19, 24, 23, 18, 24}));
    EXPECT_EQ(d.renderer.wideLists[&m.batchIndexBuffer], (V{0, 1, 3, 2, 0, 3, 4, 5, 7, 6, 4, 7, 8, 9, 11, 10, 8, 11}));
    const V& subs = d.renderer.wideLists[&m.subBatchIndexBuffer];
    ASSERT_EQ(subs.size(), 2u * 96u);
    EXPECT_EQ(subs[96], 25u); // the second sub-grid's slot starts at vertex 25
}

TEST(patchMeshNode, bordersAreDrawnAsLinesAndRebuiltWhenFlagged)
{
    drawing d;
    patchMeshNode node;
    auto mesh = sample();
    mesh->showBorders = true;
    mesh->level = 1;
    mesh->borderSegmentVertices = 3;
    patchBorder b;
    b.patch = 0;
    b.kind = 2; // the top row... of grid 0, left to right
    mesh->borders.push_back(b);
    node.setPatchMesh(std::move(mesh));
    VYR::TEST::consoleCapture console;
    node.render(&d.context);
    EXPECT_NE(console.text.find("level 1"), std::string::npos);
    EXPECT_NE(console.text.find("border pivot 1"), std::string::npos);
    EXPECT_EQ(d.renderer.lineVertices, 4u);                      // two segments
    EXPECT_EQ(d.renderer.lineFirsts, std::vector<unsigned>{0u}); // from the buffer's first vertex
    patchMesh& m = *node.getPatchMesh();
    ASSERT_EQ(m.borderBuffers.size(), 1u);
    m.subPatches[0]->grids[0].positions[1].y = 5;
    m.subPatches[0]->grids[0].positions[1].z = 7;
    m.borders[0].flags |= patchBorder::REBUILD;
    node.render(&d.context);
    const std::vector<float> lines = d.renderer.floats(&m.borderBuffers[0]->vertices, VD::VC_POS3F);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], 5.0f); // end of the first segment
    EXPECT_EQ(lines[5], 7.0f);
    EXPECT_FALSE(m.borders[0].flags & patchBorder::REBUILD);
}

TEST(patchMeshNode, aRefusedIndexListLeavesNothingBuiltAndTheNextDrawRetries)
{
    drawing d;
    patchMeshNode node;
    node.setPatchMesh(sample());
    patchMesh& m = *node.getPatchMesh();
    d.renderer.refuseIndices = true;
    node.render(&d.context);
    EXPECT_FALSE(m.built);
    EXPECT_TRUE(m.stagingBatches.empty());
    EXPECT_TRUE(d.renderer.triangles.empty());
    d.renderer.refuseIndices = false;
    node.render(&d.context);
    EXPECT_TRUE(m.built);
    EXPECT_EQ(d.renderer.triangles.size(), 2u);

    // Without a patch mesh, or hidden: nothing of it is drawn.
    patchMeshNode empty;
    empty.render(&d.context);
    node.showPatchMesh = 0;
    d.renderer.triangles.clear();
    node.render(&d.context);
    EXPECT_TRUE(d.renderer.triangles.empty());
}

TEST(patchMeshNode, offsetMovesThePatchesAndChildrenBeforeTheCurrentTransform)
{
    using m4 = VYR::MATH::matrix4<float>;
    drawing d;
    m4 scale; // the current world: every coordinate doubled
    scale.m[0] = scale.m[5] = scale.m[10] = 2;
    VYR::RENDERING::transformState current;
    current.initWorldMatrix(scale);
    d.context.getTransformStack()->pushTransformState(current, true);

    patchMeshNode node;
    node.setPatchMesh(sample());
    node.offset = P(1, -3, 0.5f);
    transformProbe child;
    ASSERT_TRUE(child.connect(&node, true));
    node.render(&d.context);

    // A point p lands at 2 (p + offset): the offset is applied first.
    m4 expected = scale;
    expected.m[12] = 2;
    expected.m[13] = -6;
    expected.m[14] = 1;
    ASSERT_EQ(d.renderer.worldAtDraw.size(), 2u);
    for (const m4& w : d.renderer.worldAtDraw)
        EXPECT_EQ(w, expected);
    EXPECT_EQ(child.seen, expected);
    m4 after;
    d.context.getTransformStack()->getCurrentTransformState(after);
    EXPECT_EQ(after, scale);

    // Hidden, or without a patch mesh: the children only, without the offset.
    node.showPatchMesh = 0;
    d.renderer.triangles.clear();
    node.render(&d.context);
    EXPECT_TRUE(d.renderer.triangles.empty());
    EXPECT_EQ(child.seen, scale);
    EXPECT_EQ(child.draws, 2);
    patchMeshNode empty;
    empty.offset = P(4, 4, 4);
    transformProbe other;
    ASSERT_TRUE(other.connect(&empty, true));
    empty.render(&d.context);
    EXPECT_EQ(other.seen, scale);
    EXPECT_EQ(other.draws, 1);
}

// Only split patches: no single-patch batch, the sub-patch index list alone,
// the grids' own colours with alpha 127, an in-place rewrite of one changed
// sub-grid, and border walks over two grids that switch at the pivot.
TEST(patchMeshNode, splitPatchesOnlyColoursAndTwoGridBorders)
{
    drawing d;
    patchMeshNode node;
    auto mesh = std::make_unique<patchMesh>();
    auto split = std::make_unique<patchSubPatch>();
    split->level = 2;
    split->grids.push_back(grid3(10));
    split->grids.push_back(grid3(11));
    split->grids[1].colors.assign(1, VYR::CORE::color(10, 20, 30, 255));
    split->grids[1].colorResolution = 1;
    mesh->subPatches.push_back(std::move(split));
    mesh->showBorders = true;
    mesh->level = 1; // pivot 1
    mesh->borderSegmentVertices = 3;
    struct walk {
        std::uint8_t kind;
        std::uint32_t grid;
        std::vector<float> heights; // z of each point: which grid it came from
    };
    const std::vector<walk> walks{
        {8, 0, {10, 10, 11}}, // after the pivot: the next grid
        {9, 0, {11, 10, 10}}, // before the pivot: the next grid
        {8, 1, {11, 11, 10}}, // the next grid of the last wraps to the first
        {2, 1, {11, 11, 11}}, // one-grid walks stay on their grid
    };
    for (const walk& w : walks) {
        patchBorder b;
        b.kind = w.kind;
        b.grid = w.grid;
        mesh->borders.push_back(b);
    }
    node.setPatchMesh(std::move(mesh));
    node.render(&d.context);
    patchMesh& m = *node.getPatchMesh();
    ASSERT_TRUE(m.built);
    EXPECT_EQ(m.singleBatchCount, 0u);
    EXPECT_FALSE(m.hasSinglePatches);
    EXPECT_TRUE(m.hasSubPatches);
    ASSERT_EQ(m.stagingBatches.size(), 1u);
    ASSERT_EQ(d.renderer.triangles.size(), 1u);
    EXPECT_EQ(d.renderer.triangles[0].indices, &m.subBatchIndexBuffer);
    EXPECT_EQ(d.renderer.triangles[0].count, 2u * 24u);

    const auto* batch = &m.stagingBatches[0]->vertices;
    const std::vector<std::uint8_t>& colors = d.renderer.components[{batch, VD::VC_COL4B}];
    ASSERT_EQ(colors.size(), 18u * 4u);
    for (unsigned v = 0; v < 18; ++v)
        EXPECT_EQ(std::vector<std::uint8_t>(colors.begin() + 4 * v, colors.begin() + 4 * v + 4),
            v < 9 ? (std::vector<std::uint8_t>{255, 255, 255, 127}) : (std::vector<std::uint8_t>{10, 20, 30, 127}))
            << v;

    ASSERT_EQ(m.borderPoints.size(), walks.size());
    for (std::size_t k = 0; k < walks.size(); ++k) {
        std::vector<float> heights;
        for (const P& p : m.borderPoints[k])
            heights.push_back(p.z);
        EXPECT_EQ(heights, walks[k].heights) << k;
    }
    // Every border line is red.
    ASSERT_EQ(m.borderBuffers.size(), 1u);
    const std::vector<std::uint8_t>& red = d.renderer.components[{&m.borderBuffers[0]->vertices, VD::VC_COL4B}];
    ASSERT_EQ(red.size(), walks.size() * 4u * 4u);
    for (std::size_t v = 0; v < red.size() / 4; ++v)
        EXPECT_EQ(std::vector<std::uint8_t>(red.begin() + 4 * v, red.begin() + 4 * v + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}))
            << v;

    // The second sub-grid changes: only its vertices are rewritten.
    const std::vector<float> before = d.renderer.floats(batch, VD::VC_POS3F);
    patchGrid& g = m.subPatches[0]->grids[1];
    for (P& p : g.positions)
        p.z = -4;
    g.changed = true;
    node.render(&d.context);
    const std::vector<float> after = d.renderer.floats(batch, VD::VC_POS3F);
    ASSERT_EQ(after.size(), 18u * 3u);
    for (unsigned v = 0; v < 18; ++v)
        EXPECT_EQ(after[v * 3 + 2], v >= 9 ? -4.0f : before[v * 3 + 2]) << v;
    EXPECT_FALSE(g.changed);
}
