#include "engine/gui/rendererPainter.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/vertexDeclaration.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

using namespace VYR::GUI;
using namespace VYR::RENDERING;

// Keeps every buffer it is asked to and lists the index buffers handed back
// to be discarded.
class bufferKeepingRenderer : public testing_support::recordingRenderer {
public:
    bool cacheIndexBuffer(indexBuffer*, unsigned short*, unsigned) override { return true; }
    bool cacheVertexBufferElement(vertexBuffer*, vertexComponents, void*, unsigned) override { return true; }
    void addIndexBufferToDiscardList(indexBuffer* buffer) override { discardedIndices.push_back(buffer); }
    // Each component maps to an array of its own, filled with a guard byte
    // well past the grid's size.
    bool lockVertexBufferElement(vertexBuffer*, vertexComponents component, void*& data) override
    {
        auto& bytes = mapped[static_cast<int>(component)];
        if (bytes.empty())
            bytes.assign(256, GUARD);
        data = bytes.data();
        return true;
    }
    bool unlockVertexBufferElement(vertexBuffer*, vertexComponents) override { return true; }
    static constexpr std::uint8_t GUARD = 0xA5;
    std::vector<indexBuffer*> discardedIndices;
    std::map<int, std::vector<std::uint8_t>> mapped;
};

// The index buffer the painter shares between its grids is the renderer's
// to free once the painter goes (a window's GUI closed while its renderer
// lives on), and not before.
TEST(rendererPainter, handsItsIndexBufferBackWhenItGoes)
{
    bufferKeepingRenderer r;
    renderingContext context(&r, nullptr);
    {
        rendererPainter painter(&context);
        gridGeometry grid;
        ASSERT_TRUE(painter.cacheGrid(grid));
        painter.drawGrid(grid, nullptr);
        painter.discardGrid(grid);
        EXPECT_TRUE(r.discardedIndices.empty());
    }
    EXPECT_EQ(r.discardedIndices.size(), 1u);
}

// A grid's 16 vertices upload as 16 x 2 floats of position (128 bytes),
// 16 x 4 bytes of colour (64) and 16 x 2 floats of texture coordinates
// (128), each into its own buffer and not a byte further, when a widget
// has rewritten all three since the grid was cached.
TEST(rendererPainter, uploadsEachPartOfAGridIntoItsOwnBufferExactly)
{
    bufferKeepingRenderer r;
    renderingContext context(&r, nullptr);
    rendererPainter painter(&context);
    gridGeometry grid;
    ASSERT_TRUE(painter.cacheGrid(grid));
    for (int i = 0; i < 32; ++i) {
        grid.positions[i] = static_cast<float>(i + 1);
        grid.texCoords[i] = static_cast<float>(i + 1) / 64;
    }
    for (int i = 0; i < 64; ++i)
        grid.colors[i] = static_cast<std::uint8_t>(i + 1);
    grid.dirty = gridGeometry::ALL;
    painter.drawGrid(grid, nullptr);
    const struct {
        int component;
        const void* data;
        std::size_t bytes;
    } parts[] = {
        {vertexDeclaration::VC_POS2F, grid.positions, 128},
        {vertexDeclaration::VC_COL4B, grid.colors, 64},
        {vertexDeclaration::VC_TC02F, grid.texCoords, 128},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.component);
        ASSERT_EQ(r.mapped.count(part.component), 1u);
        const std::vector<std::uint8_t>& got = r.mapped[part.component];
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + static_cast<long>(part.bytes)),
            std::vector<std::uint8_t>(
                static_cast<const std::uint8_t*>(part.data), static_cast<const std::uint8_t*>(part.data) + part.bytes));
        for (std::size_t i = part.bytes; i < got.size(); ++i)
            ASSERT_EQ(got[i], bufferKeepingRenderer::GUARD) << "byte " << i << " written past the part";
    }
    EXPECT_EQ(grid.dirty, 0u);
    painter.discardGrid(grid);
}

} // namespace
