// Geometry instances bound to the window's mesh storage, drawn through the
// stacks under Xvfb with llvmpipe: two nodes show one shared box, each at
// its own place; every node draws its children, an unbound one nothing
// else; and a box under a viewport, light, material and texture nodes shows
// all of them.
#include "engine/storages/meshStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/scene/geometryInstance.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/viewportStates.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <GL/glew.h>

#include <array>
#include <cstdlib>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using VD = vertexDeclaration;
using matrix4f = VYR::MATH::matrix4<float>;
using color = VYR::CORE::color;

class GeometryInstance : public testing_support::renderGLFixture { };

TEST_F(GeometryInstance, twoNodesShowOneSharedMeshAndAnUnboundNodeOnlyItsChildren)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::meshStorage meshes(&gl);
    const color boxColour(255, 128, 0, 255);
    ASSERT_TRUE(
        meshes.loadBox3(VD::VC_POS3F | VD::VC_COL4B, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, boxColour));

    INSTANCING::renderTargetInstance window;
    const color background(0, 0, 64, 255);
    window.set(0, "", 0, clientWidth, 0, clientHeight, background, 1.0f, 0, true, true, false, true, true);
    lightingstate unlit(false, false);
    cameraState camera;
    camera.initProjectionMatrix(true, 60.0f, static_cast<float>(clientWidth) / clientHeight, 0.5f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    transformState leftPlace, rightPlace;
    leftPlace.world() = matrix4f::getTranslate(-1.2f, 0, 0);
    rightPlace.world() = matrix4f::getTranslate(1.2f, 0, 0);
    INSTANCING::geometryInstance leftBox(&meshes), rightBox(&meshes), unbound(&meshes);
    ASSERT_TRUE(leftBox.connectToResourceStorage("box"));
    ASSERT_TRUE(rightBox.connectToResourceStorage("box"));
    EXPECT_EQ(leftBox.getMesh(), rightBox.getMesh());
    EXPECT_FALSE(unbound.connectToResourceStorage("absent"));
    EXPECT_EQ(unbound.getMesh(), nullptr);
    struct probe : VYR::SG::node {
        void render(renderingContext*) override { ++calls; }
        int calls = 0;
    } child, boundChild;

    unlit.connect(&window, true);
    camera.connect(&unlit, true);
    leftPlace.connect(&camera, true);
    rightPlace.connect(&camera, true);
    leftBox.connect(&leftPlace, true);
    rightBox.connect(&rightPlace, true);
    unbound.connect(&camera, true);
    child.connect(&unbound, true);
    boundChild.connect(&leftBox, true);

    window.render(&context);
    // Bound or not, a node draws its children.
    EXPECT_EQ(child.calls, 1);
    EXPECT_EQ(boundChild.calls, 1);
    EXPECT_TRUE(meshes.isCached("box"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "geometryInstances");

    // The box at each place, the clear colour between them (where the
    // unbound node would have drawn).
    const std::array<int, 3> box{boxColour.r, boxColour.g, boxColour.b};
    const std::array<int, 3> clear{background.r, background.g, background.b};
    const viewportstate viewport(0, 0, clientWidth, clientHeight, false, viewportstate::VIEWPORT_FREE);
    for (const float x : {-1.2f, 1.2f}) {
        VYR::MATH::point3<float> at;
        renderer::project(matrix4f::IDENTITY(), camera.view().cV(), camera.proj().cV(), viewport, {x, 0, -0.5f}, at);
        EXPECT_EQ(capture.rgb(static_cast<int>(at.x), static_cast<int>(at.y)), box) << x;
    }
    EXPECT_EQ(capture.rgb(clientWidth / 2, clientHeight / 2), clear);

    // Erasing the mesh unbinds both nodes: the next frame shows no box.
    ASSERT_TRUE(meshes.erase("box"));
    EXPECT_EQ(leftBox.getMesh(), nullptr);
    window.render(&context);
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    int boxPixels = 0;
    for (int y = 0; y < clientHeight; ++y)
        for (int x = 0; x < clientWidth; ++x)
            boxPixels += capture.rgb(x, y) == box;
    EXPECT_EQ(boxPixels, 0);
}

TEST_F(GeometryInstance, aLitTexturedBoxSeenFromInsideFillsOnlyItsViewportWithTheTexture)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    VYR::CORE::meshStorage meshes(&gl);
    // A box's normals point inwards: it is seen from inside, as a sky box.
    ASSERT_TRUE(meshes.loadBox3(
        VD::VC_POS3F | VD::VC_NOR3F | VD::VC_TC02F, "box", {-2, -2, -2}, {2, 2, 2}, color(255, 255, 255, 255)));
    // One colour in every texel, so the texture coordinates do not matter.
    VYR::CORE::textureStorage textures(&gl);
    ASSERT_TRUE(
        textures.loadEmptyTexture(2, 2, 24, "tint", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_DISCARD_UNUSED));
    const color tint(0, 200, 100, 255);
    for (int i = 0; i < 4; ++i)
        textures.getEntry("tint")->getSharedResource()->setPixel(tint, i % 2, i / 2);

    INSTANCING::renderTargetInstance window;
    const color background(0, 0, 64, 255);
    window.set(0, "", 0, clientWidth, 0, clientHeight, background, 1.0f, 0, true, true, false, true, true);
    viewportstate leftHalf(0, 0, clientWidth / 2, clientHeight, true, viewportstate::VIEWPORT_FREE);
    // A half-grey light along the view, a white diffuse material without
    // ambient: the far face is lit to one half, and so is the texture.
    lightingstate lighting(true, false);
    lightstate light;
    testing_support::setLightAlongView(light, 128);
    colorMaterialstate noColourMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    materialstate white;
    testing_support::setWhiteDiffuse(white);
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    cameraState camera;
    camera.initProjectionMatrix(true, 60.0f, static_cast<float>(clientWidth / 2) / clientHeight, 0.1f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    INSTANCING::textureInstance texture(&textures);
    using TI = INSTANCING::textureInstance;
    texture.set(true, 0, "tint", TI::MODULATE, TI::CLAMP_TO_EDGE, TI::CLAMP_TO_EDGE, color(0, 0, 0, 0), TI::CF_REPLACE,
        TI::CF_REPLACE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
        TI::SRC_TEXTURE, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::OP_SRC_COLOR, TI::SCALE_1, TI::SCALE_1);
    INSTANCING::geometryInstance box(&meshes);
    ASSERT_TRUE(box.connectToResourceStorage("box"));

    leftHalf.connect(&window, true);
    depth.connect(&leftHalf, true);
    camera.connect(&depth, true);
    lighting.connect(&camera, true);
    light.connect(&lighting, true);
    noColourMaterial.connect(&light, true);
    white.connect(&noColourMaterial, true);
    texture.connect(&white, true);
    box.connect(&texture, true);

    window.render(&context);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "litTexturedBoxInViewport");

    // The far face fills the left half in the half-lit tint; the right
    // half keeps the clear colour.
    const std::array<int, 3> tinted{0, 100, 50};
    const std::array<int, 3> clear{background.r, background.g, background.b};
    int off = 0;
    for (int y = 0; y < clientHeight; y += 4)
        for (int x = 0; x < clientWidth; x += 4) {
            const std::array<int, 3> seen = capture.rgb(x, y);
            const std::array<int, 3>& expected = x < clientWidth / 2 ? tinted : clear;
            for (int c = 0; c < 3; ++c)
                off += std::abs(seen[c] - expected[c]) > 2;
        }
    EXPECT_EQ(off, 0) << capture.rgb(clientWidth / 4, clientHeight / 2)[1];
}

} // namespace
