// renderGL with its geometry in system memory (vertex processing 1), on a
// real GL context under Xvfb: buffers are the renderer's own arrays handed to
// GL as client pointers, written through locks, drawn indexed and not, and
// released through the discard lists.
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "tests/support/displayFixture.h"

#include <GL/glew.h>

#include <array>
#include <mutex>
#include <vector>

namespace {

using namespace VYR::RENDERING;
using VD = vertexDeclaration;
using matrix4f = VYR::MATH::matrix4<float>;

// A renderGL that tells how many system-memory copies its discard lists
// still hold.
class listedCopiesRenderGL : public renderGL {
public:
    std::size_t heldCopies()
    {
        std::scoped_lock lock(discardVertexBuffers.lock, discardIndexBuffers.lock);
        return discardVertexBuffers.arrays.size() + discardIndexBuffers.arrays.size();
    }
};

class SystemMemoryBuffers : public plat::testing::DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        if (IsSkipped())
            return;
        // Chosen before the context exists, as the window does.
        ASSERT_TRUE(gl.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
        bool recreate = false;
        ASSERT_TRUE(gl.createContext(hwnd_, hwnd_, recreate));
        ASSERT_TRUE(gl.init());
        ASSERT_EQ(gl.getCurrentVertexProcessingType(), renderer::VP_SYSTEM_MEMORY);
        RENDERSTATE::lightingstate unlit(false, false);
        gl.setLightingState(unlit);
        gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        gl.clearFrame(0, 0, 0);
    }
    void TearDown() override
    {
        if (gl.hasContext())
            gl.deleteContext();
        DisplayFixture::TearDown();
    }
    // Triangles 0-2 on the left (red), 3-5 on the right (blue).
    bool cacheRedLeftBlueRight(vertexBuffer& vb)
    {
        const float positions[18] = {-1, -1, 0.5f, 0, -1, 0.5f, -1, 1, 0.5f, 0, -1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f};
        const unsigned char colours[24]
            = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
        return gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, const_cast<float*>(positions), 6)
            && gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, const_cast<unsigned char*>(colours), 6);
    }
    std::array<int, 3> pixel(int x, int y)
    {
        plat::testing::Capture capture;
        EXPECT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
        return capture.rgb(x, y);
    }

    listedCopiesRenderGL gl;
};

// Two triangles over the left half of clip space, then over the right half.
const float leftHalf[12] = {-1, -1, 0.5f, 0, -1, 0.5f, -1, 1, 0.5f, 0, 1, 0.5f};
const float rightHalf[12] = {0, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f, 1, 1, 0.5f};

TEST_F(SystemMemoryBuffers, indexedGeometryDrawsFromTheRenderersOwnCopies)
{
    vertexDeclaration decl(VD::VC_POS3F | VD::VC_COL4B);
    vertexBuffer vb(VD::VC_POS3F | VD::VC_COL4B);
    std::vector<float> positions(leftHalf, leftHalf + 12);
    std::vector<unsigned char> colours(16, 0);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, positions.data(), 4));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, colours.data(), 4));
    EXPECT_TRUE(gl.isCachedVertexBuffer(&vb));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 4u * 12 + 4u * 4);
    // The caller's arrays are copied: changing them afterwards changes nothing.
    std::fill(positions.begin(), positions.end(), 0.0f);
    // Green through a lock of the colours.
    void* mapped = nullptr;
    ASSERT_TRUE(gl.lockVertexBufferElement(&vb, VD::VC_COL4B, mapped));
    ASSERT_NE(mapped, nullptr);
    for (int v = 0; v < 4; ++v) {
        static_cast<unsigned char*>(mapped)[4 * v + 1] = 255;
        static_cast<unsigned char*>(mapped)[4 * v + 3] = 255;
    }
    ASSERT_TRUE(gl.unlockVertexBufferElement(&vb, VD::VC_COL4B));

    indexBuffer ib;
    unsigned int indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, indices, 6));
    EXPECT_EQ(ib.getGlName(), 0u); // no buffer object in this mode
    ASSERT_TRUE(gl.renderIndexedGeometry(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 6));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "systemMemoryIndexed");
    EXPECT_EQ(capture.rgb(40, 120), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(capture.rgb(280, 120), (std::array<int, 3>{0, 0, 0}));

    // Re-caching the positions moves the quad to the right half; drawn
    // through a list of one index buffer, its six indices make both
    // triangles (the four vertices would make one).
    gl.clearFrame(0, 0, 0);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, const_cast<float*>(rightHalf), 4));
    const unsigned counts[1] = {6};
    ASSERT_TRUE(gl.renderIndexedGeometry(&decl, &vb, &ib, 1, renderer::DRAW_TRIANGLES, counts));
    EXPECT_EQ(pixel(40, 120), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(200, 60), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(280, 120), (std::array<int, 3>{0, 255, 0}));

    // Discarded: the renderer's copies and the memory they counted go.
    ASSERT_TRUE(gl.discardVertexBuffer(&vb));
    ASSERT_TRUE(gl.discardIndexBuffer(&ib));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 0u);
    EXPECT_FALSE(gl.isCachedVertexBuffer(&vb));
    EXPECT_FALSE(gl.renderIndexedGeometry(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 6));
}

// A run of a 16-bit index list, from the index given: a long list drawn in
// pieces draws what it would whole, and a run past the list draws nothing.
TEST_F(SystemMemoryBuffers, aRunOfAnIndexListDrawsThoseIndicesOnly)
{
    vertexDeclaration decl(VD::VC_POS3F | VD::VC_COL4B);
    vertexBuffer vb(VD::VC_POS3F | VD::VC_COL4B);
    ASSERT_TRUE(cacheRedLeftBlueRight(vb));
    indexBuffer ib;
    unsigned short indices[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, indices, 6));
    ASSERT_TRUE(gl.renderIndexedGeometryRange(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 3, 3));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel(20, 60), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(300, 200), (std::array<int, 3>{0, 0, 255}));
    gl.clearFrame(0, 0, 0);
    ASSERT_TRUE(gl.renderIndexedGeometryRange(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 0, 3));
    EXPECT_EQ(pixel(20, 60), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(300, 200), (std::array<int, 3>{0, 0, 0}));
    gl.clearFrame(0, 0, 0);
    EXPECT_FALSE(gl.renderIndexedGeometryRange(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 3, 4));
    EXPECT_FALSE(gl.renderIndexedGeometryRange(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 7, 0));
    EXPECT_EQ(pixel(300, 200), (std::array<int, 3>{0, 0, 0}));
    ASSERT_TRUE(gl.discardVertexBuffer(&vb));
    ASSERT_TRUE(gl.discardIndexBuffer(&ib));
}

TEST_F(SystemMemoryBuffers, plainGeometryDrawsARunOfVertices)
{
    vertexDeclaration decl(VD::VC_POS3F | VD::VC_COL4B);
    vertexBuffer vb(VD::VC_POS3F | VD::VC_COL4B);
    ASSERT_TRUE(cacheRedLeftBlueRight(vb));
    // Only the second triangle: the first vertex of the run is honoured.
    ASSERT_TRUE(gl.renderGeometry(&decl, &vb, renderer::DRAW_TRIANGLES, 3, 3));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "systemMemoryPlain");
    EXPECT_EQ(capture.rgb(20, 60), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(capture.rgb(300, 200), (std::array<int, 3>{0, 0, 255}));
    // The copies of both components and of an index list wait on the
    // discard lists and are freed with them.
    indexBuffer ib;
    unsigned short indices[3] = {0, 1, 2};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, indices, 3));
    gl.addVertexBufferToDiscardList(&vb);
    gl.addIndexBufferToDiscardList(&ib);
    EXPECT_EQ(gl.heldCopies(), 3u);
    gl.emptyDiscardList();
    EXPECT_FALSE(gl.isCachedVertexBuffer(&vb));
    EXPECT_EQ(gl.heldCopies(), 0u);
}

} // namespace
