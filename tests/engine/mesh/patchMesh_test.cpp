#include "engine/mesh/patchMesh.h"

#include "engine/rendering/renderingContext.h"
#include "tests/engine/mesh/geometryRenderer.h"

#include <gtest/gtest.h>

#include <vector>

using VYR::MESH::patchBorderIndexTable;
using VYR::MESH::patchMesh;
using V = std::vector<std::uint32_t>;

namespace {

TEST(patchBorderIndexTable, bordersOfTheFirstLevels)
{
    EXPECT_EQ(patchBorderIndexTable::list(2, 0), (V{0, 1}));
    EXPECT_EQ(patchBorderIndexTable::list(4, 0), (V{2, 3}));
    EXPECT_EQ(patchBorderIndexTable::list(5, 0), (V{0, 2}));
    EXPECT_EQ(patchBorderIndexTable::list(3, 0), (V{1, 3}));
    EXPECT_EQ(patchBorderIndexTable::list(0, 0), (V{3, 2}));
    EXPECT_EQ(patchBorderIndexTable::list(7, 0), (V{3, 1}));
    EXPECT_EQ(patchBorderIndexTable::list(8, 0), (V{0, 0}));
    EXPECT_EQ(patchBorderIndexTable::list(9, 0), (V{0, 0}));
    EXPECT_EQ(patchBorderIndexTable::list(0, 1), (V{8, 7, 6}));
    EXPECT_EQ(patchBorderIndexTable::list(1, 1), (V{6, 3, 0}));
    EXPECT_EQ(patchBorderIndexTable::list(8, 1), (V{1, 3, 1}));
    EXPECT_EQ(patchBorderIndexTable::list(9, 1), (V{1, 3, 1}));
    EXPECT_EQ(patchBorderIndexTable::list(8, 2), (V{2, 5, 8, 1, 2}));
    EXPECT_EQ(patchBorderIndexTable::list(9, 2), (V{2, 1, 8, 5, 2}));
    EXPECT_EQ(patchBorderIndexTable::list(6, 8).size(), 257u);
    EXPECT_EQ(patchBorderIndexTable::get(6, 8, 0), 256u);
}

void addSubPatch(patchMesh& m, std::uint8_t level, std::uint16_t resolution)
{
    auto sub = std::make_unique<VYR::MESH::patchSubPatch>();
    sub->level = level;
    VYR::MESH::patchGrid grid;
    grid.resolution = resolution;
    sub->grids.push_back(std::move(grid));
    m.subPatches.push_back(std::move(sub));
}

TEST(patchMesh, gridListsComeFromTheFirstSubPatchOfEachKind)
{
    patchMesh m;
    addSubPatch(m, 2, 5);
    addSubPatch(m, 1, 3);
    addSubPatch(m, 1, 9);
    m.indexLists[0] = {99};
    VYR::MESH::buildPatchGridIndices(m);
    ASSERT_EQ(m.indexLists[0].size(), 24u);
    EXPECT_EQ(V(m.indexLists[0].begin(), m.indexLists[0].begin() + 6), (V{0, 1, 4, 3, 0, 4}));
    EXPECT_EQ(m.indexLists[1], (V{0, 2, 8, 6, 0, 8}));
    EXPECT_EQ(m.indexLists[2].size(), 16u * 6u);

    patchMesh single;
    addSubPatch(single, 1, 1);
    VYR::MESH::buildPatchGridIndices(single);
    EXPECT_TRUE(single.indexLists[0].empty());
    EXPECT_TRUE(single.indexLists[1].empty());
    EXPECT_TRUE(single.indexLists[2].empty());
    // An even side never indexes past its grid.
    patchMesh even;
    addSubPatch(even, 1, 4);
    VYR::MESH::buildPatchGridIndices(even);
    for (std::uint32_t i : even.indexLists[1])
        EXPECT_LT(i, 16u);
}

// A grid's normals and colours may come on coarser grids of their own: each
// vertex takes the value at the nearest of their vertices. A grid of side 5
// with normals on a side of 3 and colours on a side of 2: where the coarse
// vertices fall on the grid's (every second row and column for the normals,
// the corners for the colours) the grid takes their values, row and column
// alike.
TEST(patchMesh, coarserNormalsAndColoursAreSampledAtTheNearestVertex)
{
    using P = VYR::MATH::point3<float>;
    patchMesh m;
    addSubPatch(m, 1, 5);
    VYR::MESH::patchGrid& g = m.subPatches[0]->grids[0];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            g.positions.push_back({float(c), float(r), 0});
    g.normalResolution = 3;
    for (int k = 0; k < 9; ++k)
        g.normals.push_back({float(k), 0, 1});
    g.colorResolution = 2;
    g.colors = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}};
    testing_support::bufferRenderer renderer;
    VYR::RENDERING::renderingContext context(&renderer, nullptr);
    ASSERT_TRUE(m.cacheBuffers(&context));
    ASSERT_EQ(m.stagingBatches.size(), 1u);
    const auto* batch = &m.stagingBatches[0]->vertices;
    const auto normals = renderer.component<P>(batch, VYR::RENDERING::vertexDeclaration::VC_NOR3F);
    const auto colours = renderer.component<VYR::CORE::color>(batch, VYR::RENDERING::vertexDeclaration::VC_COL4B);
    ASSERT_EQ(normals.size(), 25u);
    ASSERT_EQ(colours.size(), 25u);
    for (int r = 0; r < 5; r += 2)
        for (int c = 0; c < 5; c += 2)
            EXPECT_EQ(normals[std::size_t(5 * r + c)].x, float(3 * (r / 2) + c / 2)) << r << ", " << c;
    for (int r = 0; r < 5; r += 4)
        for (int c = 0; c < 5; c += 4) {
            const VYR::CORE::color want = g.colors[std::size_t(2 * (r / 4) + c / 4)];
            const VYR::CORE::color got = colours[std::size_t(5 * r + c)];
            EXPECT_EQ(std::vector<int>({got.r, got.g, got.b, got.a}), std::vector<int>({want.r, want.g, want.b, 127}))
                << r << ", " << c;
        }
}

// The optional list goes with the patch mesh only when the mesh owns it;
// otherwise its owner keeps it, readable after the mesh is gone.
TEST(patchMesh, anOptionalListIsDeletedWithTheMeshOnlyWhenOwned)
{
    struct countedHolder : VYR::MESH::patchListHolder {
        int* deletions;
        explicit countedHolder(int* n) : deletions(n) { }
        ~countedHolder() override { ++*deletions; }
    };
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        int deletions = 0;
        auto* holder = new countedHolder(&deletions);
        holder->list = {4, 5, 6};
        {
            patchMesh m;
            addSubPatch(m, 1, 3);
            m.optionalList = holder;
            m.ownsOptionalList = owned;
        }
        EXPECT_EQ(deletions, owned ? 1 : 0);
        if (!owned && deletions == 0) {
            EXPECT_EQ(holder->list, (V{4, 5, 6}));
            delete holder;
        }
    }
}

} // namespace
