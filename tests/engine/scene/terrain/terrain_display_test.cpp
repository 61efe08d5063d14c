// The terrain and a particle system drawn by renderGL on a real window under
// Xvfb with llvmpipe: frustum culling as a brute-force plane test sees it,
// the height-band colours where their points project, and a particle quad
// at the projection of velocity x time.
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scenegraph/frustum.h"
#include "engine/scene/effects/particleSystem.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/system/updateContext.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <array>
#include <cstdlib>

namespace {

using namespace VYR;
using matrix4f = MATH::matrix4<float>;
using p3 = MATH::point3<float>;
using CORE::color;

class TerrainDisplay : public testing_support::renderGLFixture {
protected:
    void SetUp() override
    {
        renderGLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        context = std::make_unique<RENDERING::renderingContext>(&gl, nullptr);
        context->width = clientWidth;
        context->height = clientHeight;
        target.set(0, "", 0, clientWidth, 0, clientHeight, color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
        camera.initProjectionMatrix(true, 60.0f, float(clientWidth) / clientHeight, 1.0f, 500.0f);
        camera.connect(&target, true);
    }
    void TearDown() override
    {
        context.reset();
        renderGLFixture::TearDown();
    }
    void look(const p3& eye, const p3& at) { camera.view() = matrix4f::getLookAtLH(eye, at, p3(0, 1, 0)); }
    // The window pixel (y up) where p lands under the camera.
    std::array<int, 2> pixelOf(const p3& p) const
    {
        const auto c = p.xyz1() * (camera.view().cV() * camera.proj().cV());
        return {int((c.x / c.w + 1) * 0.5f * clientWidth), int((c.y / c.w + 1) * 0.5f * clientHeight)};
    }
    plat::testing::Capture frame(const std::string& name)
    {
        plat::testing::Capture capture;
        EXPECT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
        plat::testing::writeArtifact(capture, "engine_scene", name);
        return capture;
    }

    std::unique_ptr<RENDERING::renderingContext> context;
    RENDERING::INSTANCING::renderTargetInstance target;
    CAM::freeCamNode camera{nullptr};
};

float ramp(unsigned x, unsigned) { return 0.45f * float(x); } // 0 to 57.6 along x

TEST_F(TerrainDisplay, bandedTerrainIsCulledLikeABruteForcePlaneTestAndShowsItsBands)
{
    TERRAIN::MAP::heightMap h;
    TERRAIN::MAP::colorMap c;
    h.set(7, 0.0f);
    c.set(7, color(255, 255, 255, 255));
    for (unsigned z = 0; z < 129; ++z)
        for (unsigned x = 0; x < 129; ++x)
            h.setValue(x, z, ramp(x, z));
    h.compute();
    const color red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    ASSERT_TRUE(c.setColorHeight(h, 0, 20, red, red));
    ASSERT_TRUE(c.setColorHeight(h, 20, 40, green, green));
    ASSERT_TRUE(c.setColorHeight(h, 40, 60, blue, blue));
    TERRAIN::terrain ground(nullptr);
    ASSERT_TRUE(ground.createTerrain(h, c, 4));
    ground.connect(&camera, true);

    // From above the near edge, looking into the middle: some leaves behind
    // the camera and beside the view are culled.
    look(p3(64, 90, -20), p3(64, 20, 50));
    target.render(context.get());
    const CAM::frustumPlane* planes = gl.getFrustumPlane();
    int kept = 0;
    for (const auto& column : ground.leaves)
        for (const TERRAIN::tNode* leaf : column)
            kept += CAM::frustum::AABBvsFrustumPN(leaf->box, planes) != CAM::frustum::FRUSTUM_OUTSIDE;
    EXPECT_EQ(ground.renderedLeaves, kept);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 64);

    const auto capture = frame("terrainBands");
    const struct {
        unsigned x;
        std::array<int, 3> rgb;
    } probes[] = {
        {20, {255, 0, 0}},
        {64, {0, 255, 0}},
        {110, {0, 0, 255}},
    };
    for (const auto& p : probes) {
        const auto px = pixelOf(p3(float(p.x) + 0.5f, ramp(p.x, 0) + 0.225f, 40.0f));
        ASSERT_GE(px[0], 0);
        ASSERT_LT(px[0], clientWidth);
        ASSERT_GE(px[1], 0);
        ASSERT_LT(px[1], clientHeight);
        EXPECT_EQ(capture.rgb(px[0], px[1]), p.rgb) << "x " << p.x << " at " << px[0] << ", " << px[1];
    }

    // Looking at the sky draws no leaf.
    look(p3(64, 90, 64), p3(64, 200, 80));
    target.render(context.get());
    EXPECT_EQ(ground.renderedLeaves, 0);
    ground.discard();
    gl.emptyDiscardList();
}

TEST_F(TerrainDisplay, aParticleQuadAppearsWhereItsVelocityCarriesIt)
{
    EFFECT::particleSystem sparks(static_cast<RENDERING::renderer*>(&gl));
    const color red(255, 0, 0, 255);
    // 0.002 units per ms for 1000 ms of a 10 s life: the centre at (2, 0, 0).
    ASSERT_TRUE(sparks.createParticleSystem(1, p3(0.002f, 0, 0), p3(0.002f, 0, 0), 10000, 10000, red, red, 0.5f, 0.5f));
    SYSTEM::updateContext time;
    time.totalTime = 1000u;
    sparks.update(context.get(), &time);
    struct holder : SG::node {
        EFFECT::particleSystem* system = nullptr;
        void render(RENDERING::renderingContext* ctx) override { system->render(ctx); }
    } node;
    node.system = &sparks;
    // Billboards carry no normals: drawn unlit, like the terrain.
    RENDERING::RENDERSTATE::lightingstate unlit(false, false);
    unlit.connect(&camera, true);
    node.connect(&unlit, true);
    look(p3(0, 0, -10), p3(0, 0, 0));
    target.render(context.get());

    const auto capture = frame("particleQuad");
    const auto at = pixelOf(p3(2, 0, 0));
    const auto origin = pixelOf(p3(0, 0, 0));
    EXPECT_EQ(capture.rgb(at[0], at[1]), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(capture.rgb(origin[0], origin[1]), (std::array<int, 3>{0, 0, 0}));
    // The quad is 0.5 wide: a quarter unit beyond its centre is background.
    const auto beyond = pixelOf(p3(2.35f, 0, 0));
    EXPECT_EQ(capture.rgb(beyond[0], beyond[1]), (std::array<int, 3>{0, 0, 0}));
    sparks.discard();
    gl.emptyDiscardList();
}

} // namespace
