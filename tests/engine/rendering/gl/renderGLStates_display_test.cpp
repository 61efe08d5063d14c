// The OpenGL state application, buffers, drawing and discard lists of
// renderGL, read back from GL on a real window under Xvfb with llvmpipe.
#include "engine/rendering/texture.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/vertexBuffer.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using VD = vertexDeclaration;
using matrix4f = VYR::MATH::matrix4<float>;

class RenderGLStates : public testing_support::renderGLFixture {
protected:
    static std::array<float, 16> matrixOf(GLenum which)
    {
        std::array<float, 16> m{};
        glGetFloatv(which, m.data());
        return m;
    }
};

TEST_F(RenderGLStates, matricesAreWrappedInFlipZ)
{
    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    const std::array<float, 16> flip{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    EXPECT_EQ(matrixOf(GL_PROJECTION_MATRIX), flip);
    EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), flip);

    const matrix4f P = matrix4f::getProjectionMatrix(true, 60.0f, 1.0f, 1.0f, 10.0f);
    const matrix4f V = matrix4f::getTranslate(0, 0, 4);
    const matrix4f W = matrix4f::getRotateDeg(30.0f, 0, 1, 0);
    gl.setCameraState(P, V);
    gl.setTransformState(W);
    matrix4f flipZ = matrix4f::IDENTITY();
    flipZ.m[10] = -1;
    const matrix4f modelView = (W * V) * flipZ;
    const matrix4f projection = flipZ * P;
    const auto mv = matrixOf(GL_MODELVIEW_MATRIX);
    const auto pr = matrixOf(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mv[static_cast<std::size_t>(i)], modelView.m[i], 1e-6f) << i;
        EXPECT_NEAR(pr[static_cast<std::size_t>(i)], projection.m[i], 1e-6f) << i;
    }

    // The frustum of an identity camera is the clip cube: left plane x >= -1,
    // near z >= 0 (depth in [0, 1]), normalised, in world space.
    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    gl.updateFrustum();
    const VYR::CAM::frustumPlane* planes = gl.getFrustumPlane();
    const float expected[6][4]
        = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (int j = 0; j < 6; ++j) {
        EXPECT_FLOAT_EQ(planes[j].a, expected[j][0]) << j;
        EXPECT_FLOAT_EQ(planes[j].b, expected[j][1]) << j;
        EXPECT_FLOAT_EQ(planes[j].c, expected[j][2]) << j;
        EXPECT_FLOAT_EQ(planes[j].d, expected[j][3]) << j;
    }
}

TEST_F(RenderGLStates, comparisonsDepthRangesAndTheLightVectors)
{
    alphastate alpha(true, alphastate::EQUAL, 0.5f);
    gl.setAlphaState(alpha);
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    gl.setZbufferState(depth);
    GLint func = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_EQUAL);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);

    // The fill mode overrides the depth state's range, and the depth state
    // sets its own again.
    GLfloat range[2];
    wireframestate lines(wireframestate::LINES);
    gl.setWireFrameState(lines);
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.0001f);
    EXPECT_FLOAT_EQ(range[1], 0.9999f);
    // Points narrow it a little more.
    wireframestate points(wireframestate::POINTS);
    gl.setWireFrameState(points);
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.00015f);
    EXPECT_FLOAT_EQ(range[1], 0.99989f);
    gl.setZbufferState(depth);
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);

    // Out-of-range values are stored and skip their GL call.
    alphastate odd(true, static_cast<alphastate::ALPHA_FUNC>(42), 0.0f);
    gl.setAlphaState(odd);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_EQUAL);
    EXPECT_EQ(gl.getCurrentAlphaState().alphaFunc, 42);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    lightstate light(2, lightstate::POSITIONAL, true, {}, {}, {}, {0.25f, 0.5f, 0.75f}, {1, 2, 3}, 0, 45, 1, 0, 0,
        matrix4f::IDENTITY(), matrix4f::IDENTITY(), false);
    gl.setLightState(light);
    GLfloat position[4], spot[3];
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    glGetLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, spot);
    // GL stores them in eye space with the identity model-view in force.
    EXPECT_FLOAT_EQ(position[0], 1);
    EXPECT_FLOAT_EQ(position[1], 2);
    EXPECT_FLOAT_EQ(position[2], -3);
    EXPECT_FLOAT_EQ(position[3], 1);
    EXPECT_FLOAT_EQ(spot[0], -0.25f);
    EXPECT_FLOAT_EQ(spot[1], -0.5f);
    EXPECT_FLOAT_EQ(spot[2], 0.75f);
    EXPECT_EQ(gl.getCurrentLightState(2).getCameraSpacePosition(), VYR::MATH::point3<float>(1, 2, -3));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    // GL's last light is still one of its eight. A directional light sits
    // at infinity against its direction, z turned for GL's right hand.
    lightstate sun(7, lightstate::DIRECTIONAL, true, {}, {}, {}, {0.6f, 0.0f, 0.8f}, {1, 2, 3}, 0, 180, 1, 0, 0,
        matrix4f::IDENTITY(), matrix4f::IDENTITY(), true);
    gl.setLightState(sun);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
    glGetLightfv(GL_LIGHT7, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], -0.6f);
    EXPECT_FLOAT_EQ(position[1], 0.0f);
    EXPECT_FLOAT_EQ(position[2], 0.8f);
    EXPECT_FLOAT_EQ(position[3], 0.0f);

    // A light beyond GL's eight is stored where the table has room only.
    lightstate far;
    far.lightSource = 12;
    far.enabled = true;
    gl.setLightState(far);
    EXPECT_TRUE(gl.getCurrentLightState(12).enabled);
    far.lightSource = 32;
    gl.setLightState(far);
    EXPECT_FALSE(gl.getCurrentLightState(32).enabled);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The view enters a directional light only without the view flag, and a
// positional light's vectors only with it; an unequal scale as the view
// shows each product. A disabled light is switched off and nothing more.
TEST_F(RenderGLStates, theViewFlagDecidesWhereTheViewEntersALight)
{
    const matrix4f view = matrix4f::getScale(2.0f, 3.0f, 4.0f);
    gl.setCameraState(matrix4f::IDENTITY(), view);
    struct lightCase {
        lightstate::LIGHT_TYPE type;
        bool viewFlag;
        std::array<float, 4> position; // as GL holds it
        std::array<float, 3> spot;
    };
    // Position (1, 2, 3) moved by (1, 0, 0), direction (0.25, 0.5, 0.75).
    const lightCase cases[] = {
        {lightstate::POSITIONAL, true, {4, 6, -12, 1}, {-0.5f, -1.5f, 3}},
        {lightstate::POSITIONAL, false, {2, 2, -3, 1}, {-0.25f, -0.5f, 0.75f}},
        {lightstate::DIRECTIONAL, false, {-0.5f, -1.5f, 3, 0}, {}},
        {lightstate::DIRECTIONAL, true, {-0.25f, -0.5f, 0.75f, 0}, {}},
    };
    for (const lightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.viewFlag);
        lightstate light(3, c.type, true, {}, {}, {}, {0.25f, 0.5f, 0.75f}, {1, 2, 3}, 0, 30, 1, 0, 0,
            matrix4f::getTranslate(1, 0, 0), matrix4f::IDENTITY(), c.viewFlag);
        gl.setLightState(light);
        GLfloat position[4], spot[3];
        glGetLightfv(GL_LIGHT3, GL_POSITION, position);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(position[i], c.position[static_cast<std::size_t>(i)]) << i;
        if (c.type == lightstate::POSITIONAL) {
            glGetLightfv(GL_LIGHT3, GL_SPOT_DIRECTION, spot);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(spot[i], c.spot[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(light.getCameraSpaceDirection(), VYR::MATH::point3<float>(c.spot[0], c.spot[1], c.spot[2]));
        }
    }
    // Switched off, the light keeps what GL had and its entry still follows.
    lightstate off(3, lightstate::POSITIONAL, false, {}, {255, 0, 0, 255}, {}, {0, 0, 1}, {9, 9, 9}, 0, 180, 1, 0, 0,
        matrix4f::IDENTITY(), matrix4f::IDENTITY(), false);
    gl.setLightState(off);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    GLfloat position[4];
    glGetLightfv(GL_LIGHT3, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], -0.25f);
    EXPECT_FALSE(gl.getCurrentLightState(3).enabled);
    EXPECT_EQ(gl.getCurrentLightState(3).position, VYR::MATH::point3<float>(9, 9, 9));
}

TEST_F(RenderGLStates, blendClipPlaneMaterialAndFillModeReachGL)
{
    blendstate blend(true, blendstate::SRC_ONE, blendstate::DST_ONE);
    gl.setBlendState(blend);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);

    clipPlanestate plane(true, clipPlanestate::PLANE2, 0, 1, 0, 0);
    gl.setClipPlaneState(plane);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));

    // Each face gets its own colours and shininess, each byte over 255 (with
    // colour material off, which would track ambient and diffuse).
    colorMaterialstate off(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    gl.setColorMaterialState(off);
    using C = VYR::CORE::color;
    materialstate twoSided;
    twoSided.set(C(255, 0, 51, 255), C(51, 102, 153, 204), C(102, 153, 204, 255), C(153, 204, 255, 0), 17,
        C(0, 51, 102, 153), C(204, 153, 102, 51), C(255, 204, 153, 102), C(0, 255, 0, 51), 99);
    gl.setMaterialState(twoSided);
    struct expected {
        GLenum face, what;
        std::array<float, 4> rgba;
    };
    for (const expected& e : {
             expected{GL_FRONT, GL_EMISSION, {1.0f, 0.0f, 0.2f, 1.0f}},
             expected{GL_FRONT, GL_AMBIENT, {0.2f, 0.4f, 0.6f, 0.8f}},
             expected{GL_FRONT, GL_DIFFUSE, {0.4f, 0.6f, 0.8f, 1.0f}},
             expected{GL_FRONT, GL_SPECULAR, {0.6f, 0.8f, 1.0f, 0.0f}},
             expected{GL_BACK, GL_EMISSION, {0.0f, 0.2f, 0.4f, 0.6f}},
             expected{GL_BACK, GL_AMBIENT, {0.8f, 0.6f, 0.4f, 0.2f}},
             expected{GL_BACK, GL_DIFFUSE, {1.0f, 0.8f, 0.6f, 0.4f}},
             expected{GL_BACK, GL_SPECULAR, {0.0f, 1.0f, 0.0f, 0.2f}},
         }) {
        GLfloat read[4] = {-1, -1, -1, -1};
        glGetMaterialfv(e.face, e.what, read);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(read[i], e.rgba[std::size_t(i)]) << std::hex << e.face << " " << e.what << " " << i;
    }
    GLfloat shininess[2] = {0, 0};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess[0]);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess[1]);
    EXPECT_EQ(shininess[0], 17.0f);
    EXPECT_EQ(shininess[1], 99.0f);

    wireframestate lines(wireframestate::LINES);
    gl.setWireFrameState(lines);
    EXPECT_EQ(gl.getCurrentWireFrameState().fillMode, wireframestate::LINES);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A depth state that clears on application clears to 1.0 even while depth
// writes are off, and leaves them off afterwards.
TEST_F(RenderGLStates, aClearingDepthStateClearsWithWritesOff)
{
    glDepthMask(GL_TRUE);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    std::vector<float> depth(std::size_t(clientWidth * clientHeight), -1.0f);
    glReadPixels(0, 0, clientWidth, clientHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    ASSERT_NEAR(depth[0], 0.25f, 1e-6f); // the window has a depth buffer

    zbufferstate readOnly(true, zbufferstate::LEQUAL, false, false);
    gl.setZbufferState(readOnly);
    zbufferstate clearing(true, zbufferstate::LEQUAL, false, true);
    gl.setZbufferState(clearing);
    glReadPixels(0, 0, clientWidth, clientHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    EXPECT_EQ(std::count(depth.begin(), depth.end(), 1.0f), clientWidth * clientHeight);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
}

TEST_F(RenderGLStates, clearWithoutFlagsClearsNothingAndTextureTargetsLeaveTheViewport)
{
    gl.clearFrame(0.0f, 1.0f, 0.0f);
    INSTANCING::renderTargetInstance none;
    none.set(0, "", 0, 320, 0, 240, VYR::CORE::color(255, 0, 0, 255), 1.0f, 0, false, false, false, false, true);
    gl.clear(none);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    EXPECT_EQ(capture.rgb(10, 10), (std::array<int, 3>{0, 255, 0}));
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);

    viewportstate small(5, 6, 7, 8, false, viewportstate::VIEWPORT_FREE);
    gl.setViewportState(small);
    INSTANCING::renderTargetInstance texture;
    texture.set(1, "RT", 0, 64, 0, 64, {}, 1.0f, 0, true, true, false, true, true);
    gl.beginScene(texture);
    gl.clear(texture); // bound to no render target: no clear
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 5);
    EXPECT_EQ(viewport[2], 7);
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    EXPECT_EQ(capture.rgb(10, 10), (std::array<int, 3>{0, 255, 0}));

    // A clear leaves the scissor box as it found it: a blue frame clear
    // afterwards lands inside (10, 20, 30 x 40) only, on the red target.
    gl.setViewportState(small);
    scissorstate box(10, 20, 30, 40, true, false);
    gl.setScissorState(box);
    INSTANCING::renderTargetInstance red;
    red.set(0, "", 0, clientWidth, 0, clientHeight, VYR::CORE::color(255, 0, 0, 102), 1.0f, 0, true, false, false, true,
        true);
    gl.clear(red);
    gl.clearFrame(0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    const std::array<int, 3> blue{0, 0, 255}, redPixel{255, 0, 0};
    EXPECT_EQ(capture.rgb(11, 21), blue);
    EXPECT_EQ(capture.rgb(38, 58), blue);
    EXPECT_EQ(capture.rgb(41, 25), redPixel);
    EXPECT_EQ(capture.rgb(15, 61), redPixel);
    EXPECT_EQ(capture.rgb(9, 21), redPixel);
    EXPECT_EQ(capture.rgb(11, 19), redPixel);
    // The clear colour's alpha lands in the window's alpha channel as it is.
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    ASSERT_GE(alphaBits, 8);
    GLubyte alpha = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(200, 150, 1, 1, GL_ALPHA, GL_UNSIGNED_BYTE, &alpha);
    EXPECT_NEAR(alpha, 102, 1);
}

TEST_F(RenderGLStates, theFrustumHoldsWhatTheCameraProjectsIntoTheClipVolume)
{
    // A turned, moved camera: a plane taken from a column where a row is due
    // (or the view and projection in the other order) leaves points in or out.
    const matrix4f view = matrix4f::getRotateDeg(35.0f, 0.3f, 1.0f, 0.2f) * matrix4f::getTranslate(2.0f, -1.0f, 6.0f);
    const matrix4f projection = matrix4f::getProjectionMatrix(true, 50.0f, 1.5f, 1.0f, 20.0f);
    gl.setCameraState(projection, view);
    gl.updateFrustum();
    const VYR::CAM::frustumPlane* planes = gl.getFrustumPlane();
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(planes[j].a * planes[j].a + planes[j].b * planes[j].b + planes[j].c * planes[j].c, 1.0f, 1e-4f)
            << "plane " << j << " is not normalised";

    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    int inside = 0, outside = 0;
    for (int k = 0; k < 4000; ++k) {
        const VYR::MATH::point4<float> world(coordinate(random), coordinate(random), coordinate(random), 1.0f);
        // Clip space of a row vector: x and y within w, depth from 0 to w.
        const VYR::MATH::point4<float> clip = world * view * projection;
        if (clip.w <= 0)
            continue;
        const float slack[6]
            = {clip.x + clip.w, clip.w - clip.x, clip.w - clip.y, clip.y + clip.w, clip.z, clip.w - clip.z};
        const float least = *std::min_element(slack, slack + 6);
        if (std::fabs(least) < 1e-3f * clip.w)
            continue; // too close to a side to tell
        const bool expected = least > 0;
        bool onEverySide = true;
        for (int j = 0; j < 6; ++j)
            onEverySide = onEverySide
                && planes[j].a * world.x + planes[j].b * world.y + planes[j].c * world.z + planes[j].d >= 0;
        EXPECT_EQ(onEverySide, expected) << "world (" << world.x << ", " << world.y << ", " << world.z << ")";
        ++(expected ? inside : outside);
    }
    // Both kinds of point were tried.
    EXPECT_GT(inside, 50);
    EXPECT_GT(outside, 50);
}

TEST_F(RenderGLStates, theTextureTableFollowsTheUnitsReported)
{
    GLint reported = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &reported);
    ASSERT_GE(reported, 2);
    ASSERT_EQ(gl.getMaxTextureUnits(), static_cast<unsigned>(reported));
    // Every unit on, then the default state again: it switches off every
    // unit but the last reported one, which it leaves as it was.
    for (GLint i = 0; i < reported; ++i) {
        glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(i));
        glEnable(GL_TEXTURE_2D);
    }
    // Colour writes off before: the default state writes colour again.
    colorbufferstate noColour(false);
    gl.setColorBufferState(noColour);
    ASSERT_TRUE(gl.init());
    EXPECT_TRUE(gl.getCurrentColorBufferState().colorWrite);
    GLboolean colourMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    EXPECT_TRUE(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3]);
    for (GLint i = 0; i < reported; ++i) {
        glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(i));
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), i + 1 == reported ? GL_TRUE : GL_FALSE) << "unit " << i;
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
    // The table holds at least 16 entries, each naming its unit, all off.
    for (int i = 0; i < std::max(16, static_cast<int>(reported)); ++i) {
        EXPECT_EQ(gl.getCurrentTextureState(i).unit, i);
        EXPECT_FALSE(gl.getCurrentTextureState(i).enabled) << i;
    }
    EXPECT_EQ(gl.getCurrentLightState(7).lightSource, 7u);
    // A unit's entry follows the state last applied to it.
    INSTANCING::textureInstance unit1(nullptr);
    unit1.unit = 1;
    unit1.applyMode = INSTANCING::textureInstance::DECAL;
    gl.setTextureState(unit1);
    EXPECT_EQ(gl.getCurrentTextureState(1).applyMode, INSTANCING::textureInstance::DECAL);
    // Beyond the table the default state answers.
    EXPECT_FALSE(gl.getCurrentTextureState(1000).enabled);
    EXPECT_FALSE(gl.getCurrentTextureState(-1).enabled);
}

// States whose values reach GL through tables: the winding, the fog, the
// colour material, the light model and a texture unit's matrix, wraps and
// mode. A colour-material mode outside the table is kept and sends nothing.
TEST_F(RenderGLStates, tableDrivenStatesReachGL)
{
    GLint value = 0;
    cullstate cull(true, cullstate::CW);
    gl.setCullState(cull);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);

    fogState fog(true, fogState::NICEST, fogState::EXP2, VYR::CORE::color(51, 102, 153, 255), 0.5f, 2.0f, 9.0f);
    gl.setFogState(fog);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    glGetIntegerv(GL_FOG_MODE, &value);
    EXPECT_EQ(value, GL_EXP2);
    glGetIntegerv(GL_FOG_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    GLfloat fogColour[4], density = 0, start = 0, end = 0;
    glGetFloatv(GL_FOG_COLOR, fogColour);
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(fogColour[0], 0.2f);
    EXPECT_FLOAT_EQ(fogColour[1], 0.4f);
    EXPECT_FLOAT_EQ(fogColour[2], 0.6f);
    EXPECT_EQ((std::array<float, 3>{density, start, end}), (std::array<float, 3>{0.5f, 2.0f, 9.0f}));

    colorMaterialstate ambientFront(colorMaterialstate::AMBIENT, colorMaterialstate::FRONT);
    gl.setColorMaterialState(ambientFront);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
    EXPECT_EQ(value, GL_AMBIENT);
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
    EXPECT_EQ(value, GL_FRONT);
    colorMaterialstate unknown(static_cast<colorMaterialstate::COLOR_MATERIAL>(6), colorMaterialstate::BACK);
    gl.setColorMaterialState(unknown);
    EXPECT_EQ(gl.getCurrentColorMaterialState().colorMaterial, 6);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
    EXPECT_EQ(value, GL_FRONT);
    colorMaterialstate off(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    gl.setColorMaterialState(off);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));

    lightingstate twoSided(false, true);
    gl.setLightingState(twoSided);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLfloat twoSide = 0, ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(twoSide, 1.0f);
    EXPECT_EQ((std::array<float, 4>{ambient[0], ambient[1], ambient[2], ambient[3]}),
        (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1.0f}));

    // A texture that a render target draws into has the third diagonal
    // element of its matrix turned; any other keeps the matrix as it is.
    using TI = INSTANCING::textureInstance;
    renderingContext context(&gl, nullptr);
    ASSERT_TRUE(context.getTextureStorage()->loadEmptyTexture(
        4, 4, 24, "t", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    TI unit(context.getTextureStorage());
    unit.set(true, 1, "t", TI::ADD, TI::REPEAT, TI::CLAMP_TO_EDGE, VYR::CORE::color(), TI::CF_REPLACE, TI::CF_REPLACE,
        TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
        TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::SCALE_1, TI::SCALE_1);
    ASSERT_NE(unit.getTexture(), nullptr);
    if (!unit.getTexture()->glName) {
        ASSERT_TRUE(gl.cacheTexture(unit.getTexture()));
    }
    unit.textureTransform.world() = matrix4f::getScale(2.0f, 3.0f, 4.0f);
    for (const bool target : {false, true}) {
        SCOPED_TRACE(target);
        unit.getTexture()->renderTargetTexture = target;
        gl.setTextureState(unit);
        glActiveTextureARB(GL_TEXTURE1_ARB);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        const auto m = matrixOf(GL_TEXTURE_MATRIX);
        EXPECT_EQ((std::array<float, 4>{m[0], m[5], m[10], m[15]}),
            (std::array<float, 4>{2.0f, 3.0f, target ? -4.0f : 4.0f, 1.0f}));
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        EXPECT_EQ(value, GL_ADD);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    }
    // Without a texture the unit is switched off and binds none.
    TI missing(context.getTextureStorage());
    missing.set(true, 1, "missing", TI::ADD, TI::REPEAT, TI::REPEAT, VYR::CORE::color(), TI::CF_REPLACE, TI::CF_REPLACE,
        TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
        TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::SCALE_1, TI::SCALE_1);
    gl.setTextureState(missing);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- buffers -------------------------------------------------------------------------

TEST_F(RenderGLStates, geometryCountersFollowTheCurrentBuffers)
{
    vertexBuffer vb(VD::VC_POS3F | VD::VC_NOR3F);
    std::vector<float> data(3 * 100, 0.5f);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, data.data(), 100));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 1200u);
    // Re-caching with another count keeps the sum of the current buffers.
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, data.data(), 50));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 600u);
    EXPECT_TRUE(gl.isCachedVertexBufferElement(&vb, VD::VC_POS3F));
    EXPECT_FALSE(gl.isCachedVertexBuffer(&vb)); // normals not cached yet
    EXPECT_FALSE(gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, data.data(), 10));
    EXPECT_FALSE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, nullptr, 10));
    EXPECT_FALSE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, data.data(), 0));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_NOR3F, data.data(), 50));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 1200u);
    EXPECT_TRUE(gl.isCachedVertexBuffer(&vb));
    ASSERT_TRUE(gl.discardVertexBuffer(&vb));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 0u);

    vertexBuffer empty(0);
    EXPECT_FALSE(gl.cacheVertexBufferElement(&empty, VD::VC_POS3F, data.data(), 10));
    EXPECT_FALSE(gl.isCachedVertexBuffer(&empty));
    void* mapped = nullptr;
    EXPECT_FALSE(gl.lockVertexBufferElement(&empty, VD::VC_POS3F, mapped));

    indexBuffer ib;
    unsigned short shorts[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, shorts, 6));
    EXPECT_TRUE(gl.isCachedIndexBuffer(&ib));
    EXPECT_EQ(ib.getType(), indexBuffer::IB_16BIT);
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 12u);
    // Re-caching replaces the buffer and its bytes, from either index size.
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, shorts, 3));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 6u);
    unsigned ints[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, ints, 6));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 24u);
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, shorts, 6));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 12u);
    ASSERT_TRUE(gl.discardIndexBuffer(&ib));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 0u);
    EXPECT_EQ(ib.getGlName(), 0u);
    EXPECT_FALSE(gl.isCachedIndexBuffer(&ib));
}

TEST_F(RenderGLStates, lockAndUnlockWriteThroughAndSixteenBitIndicesDraw)
{
    RENDERSTATE::lightingstate unlit(false, false);
    gl.setLightingState(unlit);
    gl.clearFrame(0, 0, 0);
    // Two triangles covering the left half of clip space, in red.
    vertexDeclaration decl(VD::VC_POS3F | VD::VC_COL4B);
    vertexBuffer vb(VD::VC_POS3F | VD::VC_COL4B);
    const float positions[12] = {-1, -1, 0.5f, 0, -1, 0.5f, -1, 1, 0.5f, 0, 1, 0.5f};
    const float collapsed[12] = {};
    const unsigned char black[16] = {};
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, const_cast<float*>(collapsed), 4));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, const_cast<unsigned char*>(black), 4));
    // Both components locked at once, each written through its own mapping
    // and unlocked in the order they were locked.
    void* mappedPositions = nullptr;
    void* mapped = nullptr;
    ASSERT_TRUE(gl.lockVertexBufferElement(&vb, VD::VC_POS3F, mappedPositions));
    ASSERT_TRUE(gl.lockVertexBufferElement(&vb, VD::VC_COL4B, mapped));
    std::copy(std::begin(positions), std::end(positions), static_cast<float*>(mappedPositions));
    auto* colours = static_cast<unsigned char*>(mapped);
    for (int v = 0; v < 4; ++v) {
        colours[4 * v] = 255;
        colours[4 * v + 3] = 255;
    }
    ASSERT_TRUE(gl.unlockVertexBufferElement(&vb, VD::VC_POS3F));
    ASSERT_TRUE(gl.unlockVertexBufferElement(&vb, VD::VC_COL4B));
    indexBuffer ib;
    unsigned short indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, indices, 6));
    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    ASSERT_TRUE(gl.renderIndexedGeometry(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 6));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "indexed16");
    EXPECT_EQ(capture.rgb(40, 120), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(capture.rgb(280, 120), (std::array<int, 3>{0, 0, 0}));
    // Unlocked, both lock again and hold what was written.
    ASSERT_TRUE(gl.lockVertexBufferElement(&vb, VD::VC_POS3F, mappedPositions));
    ASSERT_TRUE(gl.lockVertexBufferElement(&vb, VD::VC_COL4B, mapped));
    EXPECT_TRUE(std::equal(std::begin(positions), std::end(positions), static_cast<const float*>(mappedPositions)));
    EXPECT_EQ(static_cast<const unsigned char*>(mapped)[12], 255);
    ASSERT_TRUE(gl.unlockVertexBufferElement(&vb, VD::VC_COL4B));
    ASSERT_TRUE(gl.unlockVertexBufferElement(&vb, VD::VC_POS3F));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Leaving the colours off disables the colour array; adding normals
    // enables nothing until a buffer is set.
    vertexDeclaration positionsOnly(VD::VC_POS3F);
    ASSERT_TRUE(gl.setVertexDeclaration(&positionsOnly));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    vertexDeclaration withNormals(VD::VC_POS3F | VD::VC_NOR3F);
    ASSERT_TRUE(gl.setVertexDeclaration(&withNormals));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));

    // Geometry drawn with normals switches their array on; a declaration
    // without them switches it off again.
    vertexBuffer lit(VD::VC_POS3F | VD::VC_NOR3F);
    const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    ASSERT_TRUE(gl.cacheVertexBufferElement(&lit, VD::VC_POS3F, const_cast<float*>(positions), 4));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&lit, VD::VC_NOR3F, const_cast<float*>(normals), 4));
    ASSERT_TRUE(gl.renderIndexedGeometry(&withNormals, &lit, &ib, renderer::DRAW_TRIANGLES, 6));
    ASSERT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    ASSERT_TRUE(gl.setVertexDeclaration(&positionsOnly));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    gl.discardVertexBuffer(&lit);
    gl.discardVertexBuffer(&vb);
    gl.discardIndexBuffer(&ib);
}

// Coordinates of set 0 feed texture unit 0 even after geometry with only a
// second set has switched the client unit to 1: a quad spanning the window
// samples the red texel on the left and the green one on the right.
TEST_F(RenderGLStates, eachTextureCoordinateSetFeedsItsOwnUnit)
{
    RENDERSTATE::lightingstate unlit(false, false);
    gl.setLightingState(unlit);
    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    const float positions[12] = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
    const float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};

    vertexDeclaration secondSet(VD::VC_POS3F | VD::VC_TC12F);
    vertexBuffer before(VD::VC_POS3F | VD::VC_TC12F);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&before, VD::VC_POS3F, const_cast<float*>(positions), 4));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&before, VD::VC_TC12F, const_cast<float*>(coordinates), 4));
    ASSERT_TRUE(gl.renderGeometry(&secondSet, &before, renderer::DRAW_TRIANGLE_STRIP, 0, 4));

    VYR::TEXTURE::texture halves(&gl, 2, 1, 24);
    halves.setPixel(VYR::CORE::color(255, 0, 0, 255), 0, 0);
    halves.setPixel(VYR::CORE::color(0, 255, 0, 255), 1, 0);
    ASSERT_TRUE(gl.cacheTexture(&halves));
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, halves.glName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    gl.clearFrame(0, 0, 0);
    vertexDeclaration firstSet(VD::VC_POS3F | VD::VC_TC02F);
    vertexBuffer quad(VD::VC_POS3F | VD::VC_TC02F);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&quad, VD::VC_POS3F, const_cast<float*>(positions), 4));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&quad, VD::VC_TC02F, const_cast<float*>(coordinates), 4));
    ASSERT_TRUE(gl.renderGeometry(&firstSet, &quad, renderer::DRAW_TRIANGLE_STRIP, 0, 4));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "textureSet0");
    EXPECT_EQ(capture.rgb(clientWidth / 4, clientHeight / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(capture.rgb(3 * clientWidth / 4, clientHeight / 2), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.discardTexture(&halves);
    gl.discardVertexBuffer(&before);
    gl.discardVertexBuffer(&quad);
}

TEST_F(RenderGLStates, aBufferTheDriverCannotAllocateHoldsNothingAndIsNeverDrawn)
{
    // Uploads never asked the driver: a buffer it could not allocate kept
    // its name, counted as cached, and was drawn from later (a crash inside
    // the driver). Here uploads of 16 bytes and more are refused.
    RENDERSTATE::lightingstate unlit(false, false);
    gl.setLightingState(unlit);
    gl.setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    gl.clearFrame(0, 0, 0);
    vertexDeclaration decl(VD::VC_POS3F | VD::VC_COL4B);
    vertexBuffer vb(VD::VC_POS3F | VD::VC_COL4B);
    const float positions[12] = {-1, -1, 0.5f, 0, -1, 0.5f, -1, 1, 0.5f, 0, 1, 0.5f};
    const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    unsigned short shorts[6] = {0, 1, 2, 2, 1, 3};
    unsigned ints[6] = {0, 1, 2, 2, 1, 3};
    indexBuffer ib;
    unsigned short one[1] = {0};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, one, 1));
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, const_cast<float*>(positions), 4));
    const unsigned held = gl.getGeometryMemoryUsed();

    VYR::RENDERING::renderGL::refuseUploadsFrom(16);
    EXPECT_FALSE(gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, const_cast<unsigned char*>(red), 4));
    EXPECT_TRUE(gl.lastUploadRanOutOfMemory());
    EXPECT_FALSE(gl.isCachedVertexBufferElement(&vb, VD::VC_COL4B));
    EXPECT_EQ(vb.getComponentId(vb.getDeclaration().getVertexComponentPosition(VD::VC_COL4B)), 0u);
    EXPECT_FALSE(gl.cacheIndexBuffer(&ib, ints, 6));
    EXPECT_TRUE(gl.lastUploadRanOutOfMemory());
    EXPECT_FALSE(gl.isCachedIndexBuffer(&ib));
    EXPECT_EQ(ib.getGlName(), 0u);
    // The failed buffers count nothing; the earlier one-index buffer went
    // when it was replaced.
    EXPECT_EQ(gl.getGeometryMemoryUsed(), held - 2);
    // A small upload still goes through, and says so.
    EXPECT_TRUE(gl.cacheIndexBuffer(&ib, shorts, 6));
    EXPECT_FALSE(gl.lastUploadRanOutOfMemory());
    EXPECT_FALSE(gl.renderIndexedGeometry(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 6));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    EXPECT_EQ(capture.rgb(40, 120), (std::array<int, 3>{0, 0, 0}));

    // With memory enough the same buffers upload and draw.
    VYR::RENDERING::renderGL::refuseUploadsFrom(0);
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_COL4B, const_cast<unsigned char*>(red), 4));
    EXPECT_FALSE(gl.lastUploadRanOutOfMemory());
    ASSERT_TRUE(gl.renderIndexedGeometry(&decl, &vb, &ib, renderer::DRAW_TRIANGLES, 6));
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    EXPECT_EQ(capture.rgb(40, 120), (std::array<int, 3>{255, 0, 0}));
    gl.discardVertexBuffer(&vb);
    gl.discardIndexBuffer(&ib);
    EXPECT_EQ(gl.getGeometryMemoryUsed(), 0u);
}

TEST_F(RenderGLStates, discardListsTakeNamesFromAnyThreadAndFreeThemOnTheDrawingThread)
{
    vertexBuffer vb(VD::VC_POS3F);
    float data[9] = {};
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, data, 3));
    indexBuffer ib;
    unsigned int indices[3] = {0, 1, 2};
    ASSERT_TRUE(gl.cacheIndexBuffer(&ib, indices, 3));
    const GLuint vertexName = vb.getComponentId(0);
    const GLuint indexName = ib.getGlName();
    const unsigned counted = gl.getGeometryMemoryUsed();

    std::thread worker([&] {
        gl.addVertexBufferToDiscardList(&vb);
        gl.addIndexBufferToDiscardList(&ib);
        indexBuffer never; // a name of 0 is not queued
        gl.addIndexBufferToDiscardList(&never);
    });
    worker.join();
    EXPECT_EQ(vb.getComponentId(0), 0u);
    EXPECT_EQ(ib.getGlName(), 0u);
    EXPECT_TRUE(glIsBufferARB(vertexName));
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsBufferARB(vertexName));
    EXPECT_FALSE(glIsBufferARB(indexName));
    EXPECT_EQ(gl.getGeometryMemoryUsed(), counted); // the lists leave the counters alone
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- textures -------------------------------------------------------------------------

TEST_F(RenderGLStates, texturesUploadByDepthAndCountTheirMemoryByFilter)
{
    struct depthCase {
        int bits;
        GLint internalFormat;
    };
    // An 8-bit picture goes up as a 24-bit copy, never from its own bytes.
    for (const depthCase c : {depthCase{24, 3}, depthCase{32, 4}, depthCase{8, 3}}) {
        VYR::TEXTURE::texture t(&gl, 16, 8, c.bits);
        ASSERT_TRUE(gl.cacheTexture(&t)) << c.bits;
        EXPECT_TRUE(glIsTexture(t.glName));
        glBindTexture(GL_TEXTURE_2D, t.glName);
        GLint format = 0, width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(format, c.internalFormat) << c.bits;
        EXPECT_EQ(width, 16);
        EXPECT_EQ(gl.getTextureMemoryUsed(), static_cast<unsigned>(c.bits / 8 * 16 * 8));
        const GLuint name = t.glName;
        EXPECT_TRUE(gl.discardTexture(&t));
        EXPECT_FALSE(glIsTexture(name)) << c.bits;
        EXPECT_EQ(t.glName, 0u);
        EXPECT_EQ(gl.getTextureMemoryUsed(), 0u);
    }

    VYR::TEXTURE::texture mipmapped(&gl, 64, 64, 32);
    mipmapped.setFilter(VYR::TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR);
    ASSERT_TRUE(gl.cacheTexture(&mipmapped));
    const unsigned b = 4 * 64 * 64;
    EXPECT_EQ(gl.getTextureMemoryUsed(), b + b / 3);
    glBindTexture(GL_TEXTURE_2D, mipmapped.glName);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    // The memory used is both counters together.
    vertexBuffer vb(VD::VC_POS3F);
    float positions[9] = {};
    ASSERT_TRUE(gl.cacheVertexBufferElement(&vb, VD::VC_POS3F, positions, 3));
    EXPECT_EQ(gl.getMemoryUsed(), b + b / 3 + 36u);
    ASSERT_TRUE(gl.discardVertexBuffer(&vb));

    // Each filter samples as its row of the table says.
    struct filterCase {
        VYR::TEXTURE::FILTER filter;
        GLint mag, min;
    };
    for (const filterCase c : {filterCase{VYR::TEXTURE::FILTER_NEAREST, GL_NEAREST, GL_NEAREST},
             filterCase{VYR::TEXTURE::FILTER_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
             filterCase{VYR::TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}}) {
        VYR::TEXTURE::texture t(&gl, 8, 4, 24);
        t.setFilter(c.filter);
        ASSERT_TRUE(gl.cacheTexture(&t)) << c.filter;
        glBindTexture(GL_TEXTURE_2D, t.glName);
        GLint mag = 0, min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(mag, c.mag) << c.filter;
        EXPECT_EQ(min, c.min) << c.filter;
        EXPECT_TRUE(gl.discardTexture(&t));
    }

    // Discarding a texture that was never cached fails and counts nothing.
    VYR::TEXTURE::texture never(&gl, 8, 8, 24);
    EXPECT_FALSE(gl.discardTexture(&never));
    EXPECT_EQ(gl.getTextureMemoryUsed(), b + b / 3);

    // Handed over by another thread, deleted by the drawing thread; a name
    // of 0 is skipped.
    const GLuint name = mipmapped.glName;
    std::thread worker([&] {
        gl.addTextureToDiscardList(&mipmapped);
        gl.addTextureToDiscardList(&never);
    });
    worker.join();
    EXPECT_EQ(mipmapped.glName, 0u);
    EXPECT_TRUE(glIsTexture(name));
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- a scene through the stacks -------------------------------------------------------

TEST_F(RenderGLStates, aLitQuadThroughCameraTransformAndStateNodes)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;

    INSTANCING::renderTargetInstance target;
    target.set(0, "", 0, clientWidth, 0, clientHeight, VYR::CORE::color(0, 0, 64, 255), 1.0f, 0, true, true, false,
        true, true);
    cameraState camera;
    camera.initProjectionMatrix(true, 60.0f, static_cast<float>(clientWidth) / clientHeight, 0.5f, 20.0f);
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
    transformState place;
    place.world() = matrix4f::getTranslate(-1.0f, 0, 0);
    lightingstate lighting(true, false);
    lightstate light(0, lightstate::DIRECTIONAL, true, VYR::CORE::color(0, 0, 0, 255),
        VYR::CORE::color(255, 255, 255, 255), VYR::CORE::color(0, 0, 0, 255), {0, 0, 1}, {0, 0, 0}, 0, 180, 1, 0, 0,
        matrix4f::IDENTITY(), matrix4f::IDENTITY(), true);
    materialstate material;
    material.set({0, 0, 0, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}, 0, {0, 0, 0, 255}, {0, 0, 0, 255},
        {255, 0, 0, 255}, {0, 0, 0, 255}, 0);
    colorMaterialstate noColourMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);

    // A unit quad facing the camera (normal towards -z, the eye side).
    struct quad : VYR::SG::node {
        vertexDeclaration decl{VD::VC_POS3F | VD::VC_NOR3F};
        vertexBuffer vb{VD::VC_POS3F | VD::VC_NOR3F};
        renderGL* gl = nullptr;
        void render(renderingContext*) override
        {
            float positions[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
            float normals[12] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
            gl->cacheVertexBufferElement(&vb, VD::VC_POS3F, positions, 4);
            gl->cacheVertexBufferElement(&vb, VD::VC_NOR3F, normals, 4);
            gl->renderGeometry(&decl, &vb, renderer::DRAW_TRIANGLE_STRIP, 0, 4);
            gl->discardVertexBuffer(&vb);
        }
    } shape;
    shape.gl = &gl;

    camera.connect(&target, true);
    lighting.connect(&camera, true);
    light.connect(&lighting, true);
    // Colour material goes off before the material, which it would otherwise
    // override with the current colour.
    noColourMaterial.connect(&light, true);
    material.connect(&noColourMaterial, true);
    place.connect(&material, true);
    shape.connect(&place, true);

    target.render(&context);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "litQuad");
    // The quad sits left of centre, lit full red; the rest is the clear colour.
    const auto lit = capture.rgb(clientWidth / 2 - 60, clientHeight / 2);
    EXPECT_GT(lit[0], 200);
    EXPECT_LT(lit[1], 10);
    EXPECT_EQ(capture.rgb(clientWidth - 20, 20), (std::array<int, 3>{0, 0, 64}));
    // Every stack is back at its bottom entry.
    EXPECT_EQ(context.getRenderStateStack()->getDepth(renderstate::RS_LIGHT0), 1u);
    EXPECT_EQ(context.getCameraStack()->size(), 1u);
    EXPECT_EQ(context.getTransformStack()->size(), 1u);
}

} // namespace
