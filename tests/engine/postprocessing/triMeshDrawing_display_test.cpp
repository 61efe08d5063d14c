// A triangle mesh drawn by the OpenGL renderer under Xvfb: a lit, flat-shaded
// cube with its wireframe over the faces.
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderTarget.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/viewportStates.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <GL/glew.h>

#include <array>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = VYR::MATH::matrix4<float>;
using color = VYR::CORE::color;
using VYR::MESH::POSTPROCESSING::triMesh;

class TriMeshDrawing : public testing_support::renderGLFixture { };

// Renders one frame through a chain of states, then reads pixels back from the back buffer. Sample
// positions come from projecting points of the cube with the frame's own camera, so they follow a
// change of window size or view.
TEST_F(TriMeshDrawing, aCubeShowsLitFacesWithItsWireframeOnTop)
{
    renderingContext context(&gl, nullptr);
    context.width = clientWidth;
    context.height = clientHeight;
    INSTANCING::renderTargetInstance window;
    const color background(0, 0, 64, 255);
    window.set(0, "", 0, clientWidth, 0, clientHeight, background, 1.0f, 0, true, true, false, true, true);
    // Less-or-equal also accepts a fragment at the depth already stored, which matters for lines
    // lying in the plane of a face.
    zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
    lightingstate lighting(true, false);
    lightstate light;
    testing_support::setLightAlongView(light, 255);
    cameraState camera;
    camera.initProjectionMatrix(true, 45.0f, static_cast<float>(clientWidth) / clientHeight, 0.5f, 20.0f);
    // The eye sits at z = -4 looking towards +z, so the near face is the one at z = -0.5.
    camera.initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));

    triMesh cube(&gl);
    cube.makeCube();
    cube.renderFlags = VYR::SYSTEM::flags<int>(1 | 2);
    cube.surfaceDisplayMode = 0; // flat: the near face evenly lit
    cube.edgeColor = color(255, 0, 0, 255);

    // Each state is connected to the one before it, from the window down to the cube, so that
    // rendering the window reaches the cube with depth, camera and light in place.
    depth.connect(&window, true);
    camera.connect(&depth, true);
    lighting.connect(&camera, true);
    light.connect(&lighting, true);
    cube.connect(&light, true);
    window.render(&context);
    EXPECT_TRUE(cube.isCached());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_postprocessing", "triMeshCube");

    const viewportstate viewport(0, 0, clientWidth, clientHeight, false, viewportstate::VIEWPORT_FREE);
    auto at = [&](float x, float y, float z) {
        VYR::MATH::point3<float> p;
        renderer::project(matrix4f::IDENTITY(), camera.view().cV(), camera.proj().cV(), viewport, {x, y, z}, p);
        return std::array<int, 2>{static_cast<int>(p.x), static_cast<int>(p.y)};
    };
    // The near face: the material's diffuse (86, 220, 255), fully lit, plus
    // GL's default scene ambient (0.2 of white) on the colour-tracked ambient.
    const auto face = at(0.2f, 0.1f, -0.5f);
    const std::array<int, 3> faceColour = capture.rgb(face[0], face[1]);
    // Red is 86 + 51 = 137. Green would be 220 + 51 = 271 and saturates at 255, as blue does.
    EXPECT_NEAR(faceColour[0], 86 + 51, 8);
    EXPECT_NEAR(faceColour[1], 255, 8);
    EXPECT_NEAR(faceColour[2], 255, 8);
    // Red wire along the near face's right edge.
    const auto edge = at(0.5f, 0.0f, -0.5f);
    int red = 0;
    // Five pixels across the edge allow for rounding in the projection and the line drawing.
    // Neither the face colour, with green at 255, nor the background, with no red, passes the test
    // for red.
    for (int dx = -2; dx <= 2; ++dx) {
        const std::array<int, 3> c = capture.rgb(edge[0] + dx, edge[1]);
        red += c[0] > 150 && c[1] < 80 && c[2] < 80;
    }
    EXPECT_GE(red, 1);
    // Outside the cube: the clear colour.
    EXPECT_EQ(capture.rgb(2, 2), (std::array<int, 3>{background.r, background.g, background.b}));
    cube.discard();
}

} // namespace
