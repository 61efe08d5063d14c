// renderGL on a real window under Xvfb with Mesa's software GL.
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/vertexBuffer.h"
#include "tests/support/displayFixture.h"

#include <GL/glew.h>

#include <array>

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
    // The driver's own range of point sizes.
    GLfloat pointSizes[2] = {-1, -1};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    EXPECT_EQ(gl.getPointSizeMin(), pointSizes[0]);
    EXPECT_EQ(gl.getPointSizeMax(), pointSizes[1]);
    EXPECT_GT(gl.getMaxTextureSize(), 0u);
    EXPECT_GT(gl.getMaxLight(), 0u);

    // Processing and multisampling are fixed once the context exists.
    EXPECT_FALSE(gl.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
    EXPECT_FALSE(gl.setCurrentMultiSampleType(renderer::MS_4));

    VYR::RENDERING::renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    gl.resetDevice(&context);
    EXPECT_EQ(gl.getDeviceWidth(), clientWidth);
    EXPECT_EQ(gl.getDeviceHeight(), clientHeight);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
        (std::array<GLint, 4>{0, 0, clientWidth, clientHeight}));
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

// The fixture's driver offers no multisample format (its sample counts are
// capped at 0): a request for 16 comes down to the samples the context
// really has, 0, and multisampling stays off. Deleting the context forgets
// what was chosen for it.
TEST_F(RenderGLDisplay, aSampleCountTheDriverLacksComesDownToWhatItOffers)
{
    renderGL gl;
    ASSERT_TRUE(gl.setCurrentMultiSampleType(renderer::MS_16));
    ASSERT_TRUE(gl.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
    bool recreate = true;
    ASSERT_TRUE(gl.createContext(hwnd_, hwnd_, recreate));
    EXPECT_FALSE(recreate);
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(static_cast<GLint>(gl.getCurrentMultiSampleType()), samples);
    EXPECT_EQ(gl.getCurrentMultiSampleType(), gl.getMaxMultiSampleType());
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    ASSERT_TRUE(gl.init());
    EXPECT_EQ(gl.getCurrentVertexProcessingType(), renderer::VP_SYSTEM_MEMORY);
    EXPECT_TRUE(gl.deleteContext());
    EXPECT_EQ(gl.getCurrentMultiSampleType(), renderer::MS_NONE);
    EXPECT_EQ(gl.getCurrentVertexProcessingType(), renderer::VP_BUFFER_OBJECTS);
    EXPECT_TRUE(makeCurrent());
}

// Two renderers on one window: each answers from its own context, and one
// without a context answers nothing although another's is current.
TEST_F(RenderGLDisplay, eachRendererAnswersFromItsOwnContext)
{
    renderGL first;
    bool recreate = false;
    ASSERT_TRUE(first.createContext(hwnd_, hwnd_, recreate));
    ASSERT_TRUE(first.init());
    ASSERT_TRUE(first.isSupportRenderTargetOnTexture());
    VYR::RENDERING::vertexBuffer vb(VYR::RENDERING::vertexDeclaration::VC_POS3F);
    float positions[9] = {};
    ASSERT_TRUE(first.cacheVertexBufferElement(&vb, VYR::RENDERING::vertexDeclaration::VC_POS3F, positions, 3));
    EXPECT_TRUE(first.isCachedVertexBuffer(&vb));

    renderGL none;
    EXPECT_FALSE(none.isSupportRenderTargetOnTexture());
    EXPECT_FALSE(none.isCachedVertexBuffer(&vb));
    EXPECT_EQ(none.getMaxTextureSize(), 0u);
    VYR::RENDERING::vertexDeclaration layout(VYR::RENDERING::vertexDeclaration::VC_POS3F);
    EXPECT_FALSE(none.setVertexDeclaration(&layout));
    EXPECT_FALSE(first.setVertexDeclaration(nullptr));
    EXPECT_TRUE(first.setVertexDeclaration(&layout));

    // Nor does it upload into or delete the other's texture: that keeps its
    // blue texels until its own renderer sends the white ones.
    VYR::TEXTURE::texture t(&first, 4, 1, 24);
    for (int x = 0; x < 4; ++x)
        t.setPixel(VYR::CORE::color(0, 0, 255, 255), x, 0);
    ASSERT_TRUE(first.cacheTexture(&t));
    const auto levelZero = [&t] {
        std::array<unsigned char, 12> rgb{};
        glBindTexture(GL_TEXTURE_2D, t.glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgb;
    };
    std::array<unsigned char, 12> white{}, blue{};
    white.fill(255);
    for (std::size_t i = 2; i < blue.size(); i += 3)
        blue[i] = 255;
    EXPECT_FALSE(none.updateTexture(&t, white.data()));
    EXPECT_FALSE(first.updateTexture(nullptr, white.data()));
    EXPECT_EQ(levelZero(), blue);
    EXPECT_TRUE(first.updateTexture(&t, white.data()));
    EXPECT_EQ(levelZero(), white);
    const GLuint textureName = t.glName;
    EXPECT_FALSE(none.discardTexture(&t));
    EXPECT_FALSE(first.discardTexture(nullptr));
    EXPECT_EQ(t.glName, textureName);
    EXPECT_TRUE(glIsTexture(textureName));
    EXPECT_TRUE(first.discardTexture(&t));

    // A second context made and deleted leaves none current.
    // Its choice of system-memory arrays lasts as long as its context.
    renderGL second;
    ASSERT_TRUE(second.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
    ASSERT_TRUE(second.createContext(hwnd_, hwnd_, recreate));
    EXPECT_EQ(second.getCurrentVertexProcessingType(), renderer::VP_SYSTEM_MEMORY);
    EXPECT_TRUE(second.deleteContext());
    EXPECT_EQ(second.getCurrentVertexProcessingType(), renderer::VP_BUFFER_OBJECTS);
    EXPECT_EQ(first.getVertexProcessingType(), renderer::VP_BUFFER_OBJECTS);
    EXPECT_TRUE(first.isCachedVertexBuffer(&vb));
    EXPECT_TRUE(first.discardVertexBuffer(&vb));
    EXPECT_TRUE(first.deleteContext());
    EXPECT_TRUE(makeCurrent());
}

} // namespace
