// Meshes of a window's mesh storage drawn by renderGL under Xvfb: built on
// the first draw, released through the discard lists.
#include "engine/storages/meshStorage.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <GL/glew.h>

using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;
using matrix4f = VYR::MATH::matrix4<float>;

namespace {

// Draws with the fixed-function state cut down so far that a vertex position and its colour reach
// the window unchanged, which lets the test predict single pixels.
class MeshStorageDisplay : public testing_support::renderGLFixture {
protected:
    void SetUp() override
    {
        renderGLFixture::SetUp();
        // Returning early from the base SetUp does not leave this override, so a skipped or failed
        // base has to be checked here before any GL call runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        // With identity view and projection, mesh positions are clip coordinates: x = -1 is the
        // left edge of the window and x = 1 the right one.
        gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
        VYR::RENDERING::RENDERSTATE::viewportstate window(
            0, 0, clientWidth, clientHeight, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        gl.setViewportState(window);
        VYR::RENDERING::RENDERSTATE::scissorstate all(0, 0, clientWidth, clientHeight, false, false);
        gl.setScissorState(all);
        // Lighting would replace the vertex colours, and culling or the depth test could drop the
        // quad.
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        gl.clearFrame(0, 0, 0);
    }
};

TEST_F(MeshStorageDisplay, aQuadShowsItsFourCornerColours)
{
    VYR::CORE::meshStorage meshes(&gl);
    // Corners c0 top left, c1 bottom left, c2 bottom right, c3 top right.
    const VYR::MATH::point4<float> corners[4] = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};
    const VYR::CORE::color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    ASSERT_TRUE(meshes.loadQuad(VC::VC_POS3F | VC::VC_COL4B, "bk", corners, colours));
    // A plain pointer out of the shared resource. It does not keep the mesh alive, so it is not
    // used after the erase below.
    VYR::MESH::mesh* quad = meshes.getEntry("bk")->getSharedResource().get();
    EXPECT_FALSE(quad->isCached());
    quad->render();
    EXPECT_TRUE(quad->isCached());

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "meshQuadCorners");
    // Samples lie one pixel inside the window, with row 0 at the bottom. Interpolation has already
    // mixed in a little of the other corners there, hence the limits 230 and 25 instead of 255 and
    // 0.
    const int right = clientWidth - 2, top = clientHeight - 2;
    const std::array<int, 3> topLeft = capture.rgb(1, top), bottomLeft = capture.rgb(1, 1),
                             bottomRight = capture.rgb(right, 1), topRight = capture.rgb(right, top);
    EXPECT_GT(topLeft[0], 230);
    EXPECT_LT(topLeft[1], 25);
    EXPECT_GT(bottomLeft[1], 230);
    EXPECT_LT(bottomLeft[0], 25);
    EXPECT_GT(bottomRight[2], 230);
    EXPECT_LT(bottomRight[1], 25);
    EXPECT_GT(topRight[0], 230);
    EXPECT_GT(topRight[1], 230);
    EXPECT_GT(topRight[2], 230);

    // Erasing the entry queues the GPU copy; the next frame frees it.
    const GLuint positions = quad->getVertexBuffer().getComponentId(1);
    // Both buffer names are read before the erase, because the mesh that holds them may be gone
    // afterwards.
    const GLuint indices = quad->getLevels()[0]->triangleBuffer.getGlName();
    ASSERT_TRUE(glIsBufferARB(positions));
    ASSERT_TRUE(glIsBufferARB(indices));
    EXPECT_TRUE(meshes.erase("bk"));
    // Called directly here in place of a next frame.
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsBufferARB(positions));
    EXPECT_FALSE(glIsBufferARB(indices));
}

} // namespace
