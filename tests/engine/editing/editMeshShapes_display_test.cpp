// Handle shapes drawn lit by the OpenGL renderer under Xvfb: a light from
// the eye makes a face bright in proportion to how squarely it faces the
// eye, so outward normals show as a bright centre fading to the rim, and
// turned-in normals as a dark shape.
#include "engine/editing/editMeshNode.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <cmath>
#include <functional>

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using namespace gui_display;
using P = VYR::MATH::point3<float>;
using VYR::RENDERING::RENDERSTATE::renderstate;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

int brightness(const std::array<int, 3>& c) { return (c[0] + c[1] + c[2]) / 3; }

class EditMeshShapesDisplay : public guiDisplayFixture {
protected:
    EditMeshShapesDisplay() : guiDisplayFixture("EDIT_MESH_SHAPES_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        camera.initProjectionMatrix(VYR::MATH::matrix4<float>());
        camera.initViewMatrix(VYR::MATH::matrix4<float>());
        // White light from the eye (where it comes from, in eye space).
        light.set(0, VYR::RENDERING::RENDERSTATE::lightstate::DIRECTIONAL, true, VYR::CORE::color(0, 0, 0, 255),
            VYR::CORE::color(255, 255, 255, 255), VYR::CORE::color(0, 0, 0, 255), {0, 0, 1}, {0, 0, 0}, 0, 180, 1, 0, 0,
            VYR::MATH::matrix4<float>::IDENTITY(), VYR::MATH::matrix4<float>::IDENTITY(), true);
        window->scene = [this] {
            VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
            auto* states = rc->getRenderStateStack();
            rc->getCameraStack()->pushCameraState(&camera, true);
            const bool z = states->pushState(renderstate::RS_ZBUFFER, &depth, true);
            const bool l = states->pushState(renderstate::RS_LIGHTING, &lighting, true);
            const bool s = states->pushState(renderstate::RS_LIGHT0, &light, true);
            node.render(rc);
            if (s)
                states->popState(renderstate::RS_LIGHT0, true);
            if (l)
                states->popState(renderstate::RS_LIGHTING, true);
            if (z)
                states->popState(renderstate::RS_ZBUFFER, true);
            rc->getCameraStack()->popCameraState(true);
            ++drawn;
        };
    }
    void TearDown() override
    {
        if (window)
            window->scene = nullptr;
        guiDisplayFixture::TearDown();
    }
    pt::Capture frame()
    {
        const int target = drawn + 2;
        EXPECT_TRUE(pumpUntil([&] { return drawn >= target; }));
        return screen();
    }
    // The node's shape, white, flat-shaded (each face lit by its own
    // normal), scaled by s and turned by m about the origin.
    void show(const std::function<void(VYR::MESH::meshInterface&)>& build, float s,
        const VYR::MATH::matrix4<float>& turn = VYR::MATH::matrix4<float>::IDENTITY())
    {
        build(node);
        editMesh* m = node.getEditMesh();
        m->scale(s);
        m->transform(turn);
        node.computeVertexFaceNormalizedNormals(true);
        node.setVertexColor(VYR::CORE::color(255, 255, 255, 255));
        node.setSurfaceDisplayMode(VYR::MESH::meshInterface::MESH_SHADING_FLAT);
    }
    // Pixel of the model point (x, y) with identity matrices.
    std::array<int, 3> at(const pt::Capture& c, float x, float y) const
    {
        return c.rgb(static_cast<int>(std::lround((x + 1) * 0.5f * c.width)),
            static_cast<int>(std::lround((y + 1) * 0.5f * c.height)));
    }

    VYR::RENDERING::cameraState camera;
    VYR::RENDERING::RENDERSTATE::zbufferstate depth{
        true, VYR::RENDERING::RENDERSTATE::zbufferstate::LEQUAL, true, false};
    VYR::RENDERING::RENDERSTATE::lightingstate lighting{true, false};
    VYR::RENDERING::RENDERSTATE::lightstate light;
    editMeshNode node;
    int drawn = 0;
};

} // namespace

TEST_F(EditMeshShapesDisplay, sphereIsBrightInTheMiddleAndDarkAtTheRim)
{
    show([](VYR::MESH::meshInterface& m) { m.makeSphere(16, 16); }, 1.2f);
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "sphere_lit");
    const int centre = brightness(at(c, 0, 0));
    const int rim = brightness(at(c, 0.56f, 0));
    EXPECT_GT(centre, 200);
    EXPECT_LT(rim, centre - 60);
    EXPECT_NE(at(c, 0.56f, 0), cleared);
    EXPECT_EQ(at(c, 0.9f, 0.9f), cleared);

    // Turned-in normals leave the side facing the eye dark.
    editMesh* m = node.getEditMesh();
    m->flipFaceNormals();
    m->flipVertexNormals();
    m->invalidateRenderCaches(true);
    const pt::Capture flipped = frame();
    pt::writeArtifact(flipped, "engine_editing", "sphere_flipped");
    EXPECT_LT(brightness(at(flipped, 0, 0)), centre - 100);
}

TEST_F(EditMeshShapesDisplay, turnedCubeShowsTwoEquallyLitFaces)
{
    // Half a turn about Y shows the +X and -Z faces (and the +Z face only
    // from behind) at 45 degrees to the light.
    VYR::MATH::matrix4<float> turn = VYR::MATH::matrix4<float>::IDENTITY();
    const float a = 3.14159265f / 4;
    turn.m[0] = std::cos(a);
    turn.m[2] = -std::sin(a);
    turn.m[8] = std::sin(a);
    turn.m[10] = std::cos(a);
    show([](VYR::MESH::meshInterface& m) { m.makeCube(); }, 1.0f, turn);
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "cube_lit");
    const int left = brightness(at(c, -0.3f, 0));
    const int right = brightness(at(c, 0.3f, 0));
    EXPECT_NEAR(left, right, 3);
    // Lit at cos 45: between the unlit and the square-on brightness.
    EXPECT_GT(left, 120);
    EXPECT_LT(left, 200);
    EXPECT_EQ(at(c, 0.8f, 0), cleared);
}

TEST_F(EditMeshShapesDisplay, handleShapesFaceTheLight)
{
    // Each shape seen along its axis of symmetry or face-on: the middle of
    // what faces the eye is lit, never dark.
    // (a cone's side at cos = 0.45 to the light, the others square on).
    struct row {
        std::string name;
        std::function<void(VYR::MESH::meshInterface&)> build;
        int least;
    };
    const std::vector<row> shapes{
        {"cylinder", [](VYR::MESH::meshInterface& m) { m.makeCylinder(6, 24, 0, 0, -1); }, 200},
        {"cone", [](VYR::MESH::meshInterface& m) { m.makeCone(24, 0, 0, -1); }, 90},
        {"quad",
            [](VYR::MESH::meshInterface& m) {
                m.makeQuad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
            },
            200},
    };
    for (const auto& [name, build, least] : shapes) {
        SCOPED_TRACE(name);
        show(build, 1.0f);
        const pt::Capture c = frame();
        pt::writeArtifact(c, "engine_editing", "shape_" + name);
        EXPECT_GT(brightness(at(c, 0.1f, 0.05f)), least) << name;
        EXPECT_EQ(at(c, 0.9f, 0.9f), cleared);
    }
}
