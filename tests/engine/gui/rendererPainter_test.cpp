#include "engine/gui/rendererPainter.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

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
    std::vector<indexBuffer*> discardedIndices;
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

} // namespace
