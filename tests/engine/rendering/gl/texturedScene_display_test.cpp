// Texture instances bound to the window's texture storage, drawn through the
// stacks: a lit, textured cube with a line of bitmap text on top, read back
// from GL under Xvfb with llvmpipe.
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/vertexBuffer.h"
#include "platform/font/font.h"
#include "tests/engine/rendering/gl/cubeNode.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"
#include "tests/support/pinnedFonts.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using VD = vertexDeclaration;
using matrix4f = VYR::MATH::matrix4<float>;
using point3f = VYR::MATH::point3<float>;
using color = VYR::CORE::color;
using TI = INSTANCING::textureInstance;

// Lists glyphs and draws one line of text in window pixels after the scene.
struct textNode : VYR::SG::node {
    void render(renderingContext*) override
    {
        gl->setCameraState(pixels, matrix4f::IDENTITY());
        gl->renderGlyphLists(lists, text, x, y, 255, 255, 0, 255);
    }
    renderGL* gl = nullptr;
    std::uint32_t lists = 0;
    matrix4f pixels = matrix4f::IDENTITY();
    std::string text;
    int x = 0, y = 0;
};

class TexturedScene : public testing_support::renderGLFixture {
protected:
    static void SetUpTestSuite() { plat::testing::pinTestFonts(); }

    void SetUp() override
    {
        renderGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A 2 x 2 nearest-sampled texture: a colour per quadrant.
        ASSERT_TRUE(textures.loadEmptyTexture(
            2, 2, 24, "quadrants", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
        VYR::TEXTURE::texture* t = textures.getEntry("quadrants")->getSharedResource().get();
        for (int i = 0; i < 4; ++i)
            t->setPixel(quadrant[i], i % 2, i / 2);
    }

    // The settings of a texture node on unit 0 that multiplies the texture
    // with the lit colour.
    static void modulate(TI& node, const std::string& id, int unit = 0)
    {
        node.set(true, unit, id, TI::MODULATE, TI::CLAMP_TO_EDGE, TI::CLAMP_TO_EDGE, color(0, 0, 0, 0), TI::CF_REPLACE,
            TI::CF_REPLACE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
            TI::SRC_TEXTURE, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
            TI::OP_SRC_COLOR, TI::SCALE_1, TI::SCALE_1);
    }

    VYR::CORE::textureStorage textures{&gl};
    // Texels in image order: (0, 0), (1, 0), (0, 1), (1, 1).
    const color quadrant[4]
        = {color(255, 0, 0, 255), color(0, 255, 0, 255), color(0, 0, 255, 255), color(255, 255, 255, 255)};
};

TEST_F(TexturedScene, aLitTexturedCubeAndALineOfTextReadBack)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;

    INSTANCING::renderTargetInstance target;
    const color background(0, 0, 64, 255);
    target.set(0, "", 0, clientWidth, 0, clientHeight, background, 1.0f, 0, true, true, false, true, true);
    cameraState camera;
    const float aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    camera.initProjectionMatrix(true, 60.0f, aspect, 0.5f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
    transformState place;
    const matrix4f world = matrix4f::getRotateDeg(25.0f, 0, 1, 0);
    place.world() = world;
    lightingstate lighting(true, false);
    lightstate light;
    testing_support::setLightAlongView(light, 255);
    colorMaterialstate noColourMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    materialstate white;
    testing_support::setWhiteDiffuse(white);
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    TI texture(&textures);
    modulate(texture, "quadrants");
    ASSERT_FALSE(texture.isNull());
    testing_support::cubeNode cube(&gl);

    // Text drawn after the cube, on top of it, in window pixels.
    std::unique_ptr<plat::font::face> face = plat::font::face::open("Tahoma", 12, false, false);
    ASSERT_TRUE(face);
    textNode text;
    text.gl = &gl;
    ASSERT_TRUE(gl.cacheGlyphLists(*face, text.lists));
    text.pixels.m[0] = 2.0f / static_cast<float>(clientWidth);
    text.pixels.m[5] = 2.0f / static_cast<float>(clientHeight);
    text.pixels.m[12] = -1.0f;
    text.pixels.m[13] = -1.0f;
    text.text = "VYR3D";
    text.x = 12;
    text.y = clientHeight - 24;

    camera.connect(&target, true);
    depth.connect(&camera, true);
    lighting.connect(&depth, true);
    light.connect(&lighting, true);
    noColourMaterial.connect(&light, true);
    white.connect(&noColourMaterial, true);
    place.connect(&white, true);
    texture.connect(&place, true);
    cube.connect(&texture, true);
    text.connect(&target, true);

    target.render(&context);
    ASSERT_TRUE(cube.drawn);
    EXPECT_TRUE(cube.textured);
    // The texture node restores unit 0 below it: texturing is off again.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(textures.isCached("quadrants"));

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "texturedCube");

    // Each quadrant of the front face shows its texel, lit by cos 25 degrees.
    const viewportstate viewport(0, 0, clientWidth, clientHeight, false, viewportstate::VIEWPORT_FREE);
    const float lit = std::cos(25.0f * 3.14159265f / 180.0f);
    const float corner[4][2] = {{-.25f, -.25f}, {.25f, -.25f}, {-.25f, .25f}, {.25f, .25f}};
    for (int i = 0; i < 4; ++i) {
        point3f window;
        renderer::project(world, camera.view().cV(), camera.proj().cV(), viewport,
            point3f(corner[i][0], corner[i][1], -0.5f), window);
        const auto pixel = capture.rgb(static_cast<int>(window.x), static_cast<int>(window.y));
        const int expected[3] = {quadrant[i].r, quadrant[i].g, quadrant[i].b};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixel[static_cast<std::size_t>(k)], expected[k] * lit, 6)
                << "quadrant " << i << " channel " << k;
    }
    // The side face in view turns towards the light by 25 degrees less: its
    // red texel is darker. World normal z of the +x face is m[2].
    const float sideX = world.m[2] < 0 ? 0.5f : -0.5f;
    point3f side;
    renderer::project(
        world, camera.view().cV(), camera.proj().cV(), viewport, point3f(sideX, -0.25f, -sideX / 2), side);
    const auto sidePixel = capture.rgb(static_cast<int>(side.x), static_cast<int>(side.y));
    EXPECT_NEAR(sidePixel[0], 255 * std::fabs(world.m[2]), 8);
    EXPECT_LT(sidePixel[1], 8);

    // The text lies inside its measured box; the corners are the clear colour.
    const int width = face->textWidth(text.text);
    const int descent = 4;
    int inside = 0, outside = 0;
    for (int py = clientHeight / 2; py < clientHeight; ++py) {
        for (int px = 0; px < clientWidth; ++px) {
            const auto p = capture.rgb(px, py);
            if (!(p[0] > 200 && p[1] > 200 && p[2] < 60))
                continue;
            const bool inBox = px >= text.x && px < text.x + width && py >= text.y - descent
                && py < text.y - descent + face->getPixelHeight();
            (inBox ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    const std::array<int, 3> clearColour{background.r, background.g, background.b};
    EXPECT_EQ(capture.rgb(clientWidth - 4, 4), clearColour);
    EXPECT_EQ(capture.rgb(clientWidth - 4, clientHeight / 2 + 60), clearColour);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.addGlyphListsToDiscardList(text.lists);
    gl.emptyDiscardList();
}

// A combining unit that replaces both colour and alpha: the colour is the
// texel's scaled by two, not the half-grey lit colour, and the alpha one
// minus the constant's 64 (its first operand), scaled by one: neither 64
// itself nor the product with the second source that modulating would give.
// The result is blended over the clear colour.
TEST_F(TexturedScene, aCombineThatReplacesTakesTheTexelAndTheConstantAlpha)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    ASSERT_TRUE(textures.loadEmptyTexture(
        2, 2, 24, "plain", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
    const color texel(100, 50, 20, 255);
    VYR::TEXTURE::texture* t = textures.getEntry("plain")->getSharedResource().get();
    for (int i = 0; i < 4; ++i)
        t->setPixel(texel, i % 2, i / 2);

    INSTANCING::renderTargetInstance target;
    const color background(0, 0, 64, 255);
    target.set(0, "", 0, clientWidth, 0, clientHeight, background, 1.0f, 0, true, true, false, true, true);
    cameraState camera;
    camera.initProjectionMatrix(
        true, 60.0f, static_cast<float>(clientWidth) / static_cast<float>(clientHeight), 0.5f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
    // The near face is drawn first; the depth test keeps the far one out.
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    blendstate blend(true, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    lightingstate lighting(true, false);
    lightstate light;
    testing_support::setLightAlongView(light, 128);
    colorMaterialstate noColourMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    materialstate white;
    testing_support::setWhiteDiffuse(white);
    TI texture(&textures);
    texture.set(true, 0, "plain", TI::COMBINE, TI::CLAMP_TO_EDGE, TI::CLAMP_TO_EDGE, color(0, 0, 0, 64), TI::CF_REPLACE,
        TI::CF_REPLACE, TI::SRC_TEXTURE, TI::SRC_PRIMARY_COLOR, TI::SRC_PRIMARY_COLOR, TI::SRC_CONSTANT,
        TI::SRC_CONSTANT, TI::SRC_PRIMARY_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::OP_ONE_MINUS_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::SCALE_2, TI::SCALE_1);
    testing_support::cubeNode cube(&gl);
    camera.connect(&target, true);
    depth.connect(&camera, true);
    blend.connect(&depth, true);
    lighting.connect(&blend, true);
    light.connect(&lighting, true);
    noColourMaterial.connect(&light, true);
    white.connect(&noColourMaterial, true);
    texture.connect(&white, true);
    cube.connect(&texture, true);
    target.render(&context);
    ASSERT_TRUE(cube.drawn);

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "combineReplace");
    // The near face fills the middle of the window.
    const auto pixel = capture.rgb(clientWidth / 2, clientHeight / 2);
    // The colour is scaled by two, the alpha by one.
    const float a = 1.0f - 64.0f / 255.0f;
    EXPECT_NEAR(pixel[0], 2 * texel.r * a + background.r * (1 - a), 3);
    EXPECT_NEAR(pixel[1], 2 * texel.g * a + background.g * (1 - a), 3);
    EXPECT_NEAR(pixel[2], 2 * texel.b * a + background.b * (1 - a), 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TexturedScene, theBindingFollowsTheStorage)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    testing_support::cubeNode cube(&gl);

    // An id the storage does not hold leaves the node unbound: unit 1 is
    // switched off while the children draw, on channel 41.
    TI missing(&textures);
    modulate(missing, "absent", 1);
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.getResourceId(), "");
    EXPECT_EQ(missing.getTexture(), nullptr);

    // A bound node caches the texture on first use and follows a rename.
    TI bound(&textures);
    modulate(bound, "quadrants", 1);
    EXPECT_EQ(bound.getTexture(), textures.getEntry("quadrants")->getSharedResource().get());
    EXPECT_FALSE(textures.isCached("quadrants"));
    struct probe : VYR::SG::node {
        void render(renderingContext*) override
        {
            glActiveTextureARB(GL_TEXTURE1_ARB);
            on = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
            glActiveTextureARB(GL_TEXTURE0_ARB);
        }
        bool on = false;
        GLint name = 0;
    } seen;
    seen.connect(&bound, true);
    bound.render(&context);
    EXPECT_TRUE(seen.on);
    ASSERT_TRUE(textures.isCached("quadrants"));
    EXPECT_EQ(static_cast<GLuint>(seen.name), textures.getEntry("quadrants")->getSharedResource()->glName);
    EXPECT_EQ(context.getRenderStateStack()->getDepth(renderstate::RS_TEXTURE0 + 1), 1u);

    ASSERT_TRUE(textures.renameEntry("quadrants", "tiles"));
    EXPECT_EQ(bound.getResourceId(), "tiles");
    EXPECT_NE(bound.getTexture(), nullptr);

    // A copy keeps the id and settings but is not connected.
    TI copy(bound);
    EXPECT_EQ(copy.getResourceId(), "tiles");
    EXPECT_EQ(copy.unit, 1);
    EXPECT_TRUE(copy.isNull());

    // Erasing the entry unbinds the node: texturing goes off on its unit.
    ASSERT_TRUE(textures.erase("tiles"));
    EXPECT_EQ(bound.getResourceId(), "");
    EXPECT_EQ(bound.getTexture(), nullptr);
    bound.render(&context);
    EXPECT_FALSE(seen.on);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
