// A render-target node bound to the window's render-target storage: its
// subtree (camera, viewport, light, material and texture nodes over a cube)
// is drawn into a texture, which a texture node then shows in the window.
// Read back from GL under Xvfb with llvmpipe.
#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderTarget.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/rendering/gl/cubeNode.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using VD = vertexDeclaration;
using matrix4f = VYR::MATH::matrix4<float>;
using color = VYR::CORE::color;
using TI = INSTANCING::textureInstance;

void bindTexture(TI& node, const std::string& id, TI::APPLY_MODE mode)
{
    node.set(true, 0, id, mode, TI::CLAMP_TO_EDGE, TI::CLAMP_TO_EDGE, color(0, 0, 0, 0), TI::CF_REPLACE, TI::CF_REPLACE,
        TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
        TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::SCALE_1, TI::SCALE_1);
}

// A quad over the left half of the window in clip coordinates, showing the
// whole texture.
struct leftHalf : VYR::SG::node {
    void render(renderingContext*) override
    {
        float positions[12] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};
        float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        gl->cacheVertexBufferElement(&vb, VD::VC_POS3F, positions, 4);
        gl->cacheVertexBufferElement(&vb, VD::VC_TC02F, coordinates, 4);
        gl->renderGeometry(&decl, &vb, renderer::DRAW_TRIANGLE_STRIP, 0, 4);
        gl->discardVertexBuffer(&vb);
    }
    renderGL* gl = nullptr;
    vertexDeclaration decl{VD::VC_POS3F | VD::VC_TC02F};
    vertexBuffer vb{VD::VC_POS3F | VD::VC_TC02F};
};

class RenderTargetScene : public testing_support::renderGLFixture { };

TEST_F(RenderTargetScene, aTargetNodeDrawsItsSubtreeIntoATextureTheWindowThenShows)
{
    if (!gl.isSupportRenderTargetOnTexture())
        GTEST_SKIP() << "no framebuffer objects";
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::textureStorage& textures = *context.getTextureStorage();
    VYR::CORE::renderTargetStorage targets(&textures);
    ASSERT_TRUE(textures.loadEmptyTexture(
        2, 2, 24, "quadrants", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
    VYR::TEXTURE::texture* quadrants = textures.getEntry("quadrants")->getSharedResource().get();
    const color texel[4]
        = {color(255, 0, 0, 255), color(0, 255, 0, 255), color(0, 0, 255, 255), color(255, 255, 255, 255)};
    for (int i = 0; i < 4; ++i)
        quadrants->setPixel(texel[i], i % 2, i / 2);
    ASSERT_TRUE(
        targets.addRenderTargetOnTexture("offscreen", 256, 256, "offscreenColour", VYR::TEXTURE::FILTER_NEAREST, 1.0f));

    // The window: cleared blue; the target node first, then the left half
    // showing what it drew.
    INSTANCING::renderTargetInstance window;
    const color windowColour(0, 0, 128, 255);
    window.set(0, "", 0, clientWidth, 0, clientHeight, windowColour, 1.0f, 0, true, true, false, true, true);

    // The target: cleared dark green, a square camera over the lit cube.
    INSTANCING::renderTargetInstance offscreen(&targets);
    const color targetColour(0, 64, 0, 255);
    offscreen.set(1, "offscreen", 0, 256, 0, 256, targetColour, 1.0f, 0, true, true, false, true, true);
    ASSERT_FALSE(offscreen.isNull());
    EXPECT_FALSE(targets.isCached("offscreen"));
    viewportstate square(0, 0, 256, 256, false, viewportstate::VIEWPORT_FREE);
    cameraState camera;
    camera.initProjectionMatrix(true, 60.0f, 1.0f, 0.5f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    lightingstate lighting(true, false);
    lightstate light;
    testing_support::setLightAlongView(light, 255);
    colorMaterialstate noColourMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    materialstate white;
    testing_support::setWhiteDiffuse(white);
    TI cubeTexture(&textures);
    bindTexture(cubeTexture, "quadrants", TI::MODULATE);
    testing_support::cubeNode cube(&gl);

    square.connect(&offscreen, true);
    camera.connect(&square, true);
    depth.connect(&camera, true);
    lighting.connect(&depth, true);
    light.connect(&lighting, true);
    noColourMaterial.connect(&light, true);
    white.connect(&noColourMaterial, true);
    cubeTexture.connect(&white, true);
    cube.connect(&cubeTexture, true);

    TI shown(&textures);
    bindTexture(shown, "offscreenColour", TI::REPLACE);
    leftHalf quad;
    quad.gl = &gl;
    offscreen.connect(&window, true);
    shown.connect(&window, true);
    quad.connect(&shown, true);

    window.render(&context);
    ASSERT_TRUE(cube.drawn);
    EXPECT_TRUE(targets.isCached("offscreen"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "renderTargetNode");
    // Texture point (u, v) of the target, as the left half shows it.
    const auto at = [&](float u, float v) {
        return capture.rgb(static_cast<int>(u * static_cast<float>(clientWidth / 2)),
            static_cast<int>(v * static_cast<float>(clientHeight)));
    };
    // The cube's front face spans the middle quarter of the target; each of
    // its quadrants shows its texel, fully lit.
    const float uv[4][2] = {{0.45f, 0.45f}, {0.55f, 0.45f}, {0.45f, 0.55f}, {0.55f, 0.55f}};
    for (int i = 0; i < 4; ++i) {
        const auto p = at(uv[i][0], uv[i][1]);
        EXPECT_NEAR(p[0], texel[i].r, 6) << i;
        EXPECT_NEAR(p[1], texel[i].g, 6) << i;
        EXPECT_NEAR(p[2], texel[i].b, 6) << i;
    }
    // Round the cube, the target's clear colour; the window's right half was
    // cleared once and not wiped by the target.
    const std::array<int, 3> targetClear{targetColour.r, targetColour.g, targetColour.b};
    const std::array<int, 3> windowClear{windowColour.r, windowColour.g, windowColour.b};
    EXPECT_EQ(at(0.1f, 0.1f), targetClear);
    EXPECT_EQ(at(0.9f, 0.8f), targetClear);
    EXPECT_EQ(capture.rgb(clientWidth * 3 / 4, clientHeight / 2), windowClear);
    // Every channel is back at its bottom entry and the window is the target.
    EXPECT_EQ(context.getRenderStateStack()->getDepth(renderstate::RS_RENDER_TARGET), 1u);
    EXPECT_EQ(context.getRenderStateStack()->getDepth(renderstate::RS_VIEWPORT), 1u);
    EXPECT_EQ(gl.getCurrentRenderTargetState().getTarget(), 0);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
}

// What OpenGL's viewport and scissor switch are while a node renders.
struct viewportProbe : VYR::SG::node {
    void render(renderingContext*) override
    {
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        scissorOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        rendered = true;
    }
    std::array<GLint, 4> viewport{};
    bool scissorOn = true;
    bool rendered = false;
};

// A texture target drawn inside a viewport node: once it is done, the
// nodes after it draw in that viewport and scissor again, as the nodes before
// it did, not in the window's whole rectangle without a scissor that
// beginning the window target sets.
TEST_F(RenderTargetScene, afterATargetTheEnclosingViewportIsInForceAgain)
{
    if (!gl.isSupportRenderTargetOnTexture())
        GTEST_SKIP() << "no framebuffer objects";
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::textureStorage& textures = *context.getTextureStorage();
    VYR::CORE::renderTargetStorage targets(&textures);
    ASSERT_TRUE(
        targets.addRenderTargetOnTexture("offscreen", 64, 64, "offscreenColour", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    INSTANCING::renderTargetInstance window;
    window.set(0, "", 0, clientWidth, 0, clientHeight, color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    viewportstate band(10, 20, clientWidth / 2, clientHeight / 2, false, viewportstate::VIEWPORT_FREE);
    INSTANCING::renderTargetInstance offscreen(&targets);
    offscreen.set(1, "offscreen", 0, 64, 0, 64, color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    viewportProbe before, after;
    band.connect(&window, true);
    before.connect(&band, true);
    offscreen.connect(&band, true);
    after.connect(&band, true);

    window.render(&context);
    ASSERT_TRUE(before.rendered && after.rendered);
    EXPECT_EQ(before.viewport, (std::array<GLint, 4>{10, 20, clientWidth / 2, clientHeight / 2}));
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.scissorOn, before.scissorOn);
}

// Draws a red quad over the right half of clip space at z 0.2 (depth 0.6),
// then a green one over all of it at z 0.6 (depth 0.8), and reads back
// what the bound framebuffer holds.
struct nearThenFar : VYR::SG::node {
    static constexpr int width = 64, height = 32;
    void render(renderingContext*) override
    {
        gl->setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
        quad(0, 0.2f, 255, 0);
        quad(-1, 0.6f, 0, 255);
        depth.assign(width * height, -1.0f);
        rgb.assign(3 * width * height, 7);
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    void quad(float left, float z, unsigned char red, unsigned char green)
    {
        float positions[12] = {left, -1, z, 1, -1, z, left, 1, z, 1, 1, z};
        unsigned char colours[16];
        for (int v = 0; v < 4; ++v) {
            const unsigned char c[4] = {red, green, 0, 255};
            std::copy(c, c + 4, colours + 4 * v);
        }
        vertexBuffer vb{VD::VC_POS3F | VD::VC_COL4B};
        gl->cacheVertexBufferElement(&vb, VD::VC_POS3F, positions, 4);
        gl->cacheVertexBufferElement(&vb, VD::VC_COL4B, colours, 4);
        gl->renderGeometry(&decl, &vb, renderer::DRAW_TRIANGLE_STRIP, 0, 4);
        gl->discardVertexBuffer(&vb);
    }
    renderGL* gl = nullptr;
    vertexDeclaration decl{VD::VC_POS3F | VD::VC_COL4B};
    std::vector<float> depth;
    std::vector<unsigned char> rgb;
};

// A target twice as wide as high gets a depth buffer of its own size: the
// depth test keeps the near quad over the whole right half, and every
// pixel's depth is the quad's that won there.
TEST_F(RenderTargetScene, aWideTargetTestsDepthOverItsWholeTexture)
{
    if (!gl.isSupportRenderTargetOnTexture())
        GTEST_SKIP() << "no framebuffer objects";
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::textureStorage& textures = *context.getTextureStorage();
    VYR::CORE::renderTargetStorage targets(&textures);
    const int w = nearThenFar::width, h = nearThenFar::height;
    ASSERT_TRUE(targets.addRenderTargetOnTexture("wide", w, h, "wideColour", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    INSTANCING::renderTargetInstance wide(&targets);
    wide.set(1, "wide", 0, w, 0, h, color(0, 0, 255, 255), 1.0f, 0, true, true, false, true, true);
    viewportstate whole(0, 0, w, h, false, viewportstate::VIEWPORT_FREE);
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    lightingstate unlit(false, false);
    nearThenFar quads;
    quads.gl = &gl;
    whole.connect(&wide, true);
    depth.connect(&whole, true);
    unlit.connect(&depth, true);
    quads.connect(&unlit, true);

    wide.render(&context);
    ASSERT_TRUE(targets.isCached("wide"));
    ASSERT_EQ(quads.depth.size(), std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const std::size_t i = std::size_t(y * w + x);
            ASSERT_NEAR(quads.depth[i], right ? 0.6f : 0.8f, 1e-4f) << x << ", " << y;
            ASSERT_EQ(quads.rgb[3 * i], right ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(quads.rgb[3 * i + 1], right ? 0 : 255) << x << ", " << y;
        }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetScene, aDiscardedTargetDeletesItsFramebufferAndDepthBuffer)
{
    if (!gl.isSupportRenderTargetOnTexture())
        GTEST_SKIP() << "no framebuffer objects";
    renderingContext context(&gl, nullptr);
    VYR::CORE::textureStorage& textures = *context.getTextureStorage();
    ASSERT_TRUE(textures.loadEmptyTexture(
        64, 64, 32, "colour", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
    renderTargetOnTexture target(&gl, &textures, "colour");
    ASSERT_TRUE(target.cache());
    const GLuint framebuffer = target.getFramebuffer(), depth = target.getDepthBuffer();
    ASSERT_TRUE(glIsFramebufferEXT(framebuffer));
    ASSERT_TRUE(glIsRenderbufferEXT(depth));
    EXPECT_TRUE(target.discard());
    EXPECT_FALSE(target.isCached());
    EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
    EXPECT_FALSE(glIsRenderbufferEXT(depth));
}

TEST_F(RenderTargetScene, anUnboundTextureTargetNeitherBeginsNorClears)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::renderTargetStorage targets(context.getTextureStorage());
    INSTANCING::renderTargetInstance window;
    window.set(0, "", 0, clientWidth, 0, clientHeight, color(0, 0, 128, 255), 1.0f, 0, true, true, false, true, true);
    INSTANCING::renderTargetInstance missing(&targets);
    missing.set(1, "absent", 0, 64, 0, 64, color(255, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.getRenderTarget(), nullptr);
    // Its children draw into the window below, which is not wiped red.
    struct probe : VYR::SG::node {
        void render(renderingContext*) override { ++calls; }
        int calls = 0;
    } child;
    child.connect(&missing, true);
    missing.connect(&window, true);
    window.render(&context);
    EXPECT_EQ(child.calls, 1);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    EXPECT_EQ(capture.rgb(10, 10), (std::array<int, 3>{0, 0, 128}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
