// renderGL on a real window under Xvfb with Mesa's software GL.
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderingContext.h"
#include "tests/support/displayFixture.h"

#include <GL/glew.h>

using VYR::RENDERING::renderer;
using VYR::RENDERING::renderGL;

namespace {

class RenderGLDisplay : public plat::testing::DisplayFixture { };

TEST_F(RenderGLDisplay, initSetsTheDefaultStateAndTheFrameReadsBack)
{
    renderGL gl;
    bool recreate = true;
    ASSERT_TRUE(gl.createContext(hwnd_, hwnd_, recreate));
    EXPECT_FALSE(recreate);
    ASSERT_TRUE(gl.init());
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_GT(gl.getPointSizeMax(), 0.0f);
    EXPECT_LE(gl.getPointSizeMin(), gl.getPointSizeMax());
    EXPECT_GT(gl.getMaxTextureSize(), 0u);
    EXPECT_GT(gl.getMaxLight(), 0u);

    // Processing and multisampling are fixed once the context exists.
    EXPECT_FALSE(gl.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
    EXPECT_FALSE(gl.setCurrentMultiSampleType(renderer::MS_4));

    VYR::RENDERING::renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    gl.resetDevice(&context);
    gl.clearFrame(1.0f, 0.5f, 0.0f);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "clearFrame");
    const auto p = capture.rgb(5, 5);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    gl.swapBuffers();
    EXPECT_EQ(gl.getTriangleCount(), 0u);
    EXPECT_TRUE(gl.deleteContext());
    EXPECT_FALSE(gl.hasContext());
    EXPECT_TRUE(makeCurrent());
}

} // namespace
