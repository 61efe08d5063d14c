#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/core/fontStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/font.h"
#include "tests/engine/rendering/fixedFace.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

namespace {

using namespace VYR::RENDERING;
using matrix4f = VYR::MATH::matrix4<float>;
using point3f = VYR::MATH::point3<float>;
using testing_support::recordingRenderer;

using testing_support::fixedFace;

void expectNear(const matrix4f& a, const matrix4f& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << i;
}

TEST(renderStacks, productsAbsoluteNodesAndBottomEntries)
{
    recordingRenderer r;
    cameraStack cameras(&r);
    const matrix4f V = matrix4f::getTranslate(1, 2, 3);
    const matrix4f P = matrix4f::getProjectionMatrix(true, 60.0f, 1.0f, 0.5f, 50.0f);
    cameraState outer;
    outer.initViewMatrix(V);
    cameraState inner;
    inner.initProjectionMatrix(P); // its view stays relative
    cameras.pushCameraState(&outer, false);
    cameras.pushCameraState(&inner, true);
    matrix4f proj, view;
    cameras.getCurrentCameraState(proj, view);
    EXPECT_EQ(proj, P);
    EXPECT_EQ(view, V);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"camera"}));
    EXPECT_EQ(cameras.getCurrentCameraState(), &inner);
    // Relative matrices that are not the identity multiply on the right of
    // the enclosing ones.
    const matrix4f R = matrix4f::getRotateDeg(30.0f, 0, 1, 0);
    const matrix4f Q = matrix4f::getTranslate(0.5f, 0, 0);
    cameraState nested;
    nested.view() = R;
    nested.proj() = Q;
    cameras.pushCameraState(&nested, false);
    cameras.getCurrentCameraState(proj, view);
    expectNear(view, V * R);
    expectNear(proj, P * Q);
    // A pop that applies hands the renderer the enclosing camera again.
    cameras.popCameraState(true);
    EXPECT_EQ(r.camera.proj().cV(), P);
    EXPECT_EQ(r.camera.view().cV(), V);

    transformStack transforms(&r);
    const matrix4f A = matrix4f::getTranslate(5, 0, 0);
    const matrix4f B = matrix4f::getRotateDeg(90.0f, 0, 0, 1);
    transformState a, b;
    a.world() = A;
    b.world() = B;
    transforms.pushTransformState(a, false);
    transforms.pushTransformState(b, false);
    matrix4f world;
    transforms.getCurrentTransformState(world);
    expectNear(world, A * B);
    transforms.getTopTransformState(world);
    EXPECT_EQ(world, B);
    const transformStack& readOnly = transforms;
    EXPECT_EQ(readOnly.getCurrentTransformState().world().cV(), B);
    transforms.popTransformState(false);
    b.initWorldMatrix(B);
    transforms.pushTransformState(b, false);
    transforms.getCurrentTransformState(world);
    EXPECT_EQ(world, B);

    // Five entries cleared to the bottom ones, silently.
    for (int i = 0; i < 3; ++i)
        transforms.pushTransformState(a, false);
    r.calls.clear();
    transforms.clear();
    cameras.clear();
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(transforms.size(), 1u);
    EXPECT_EQ(cameras.size(), 1u);
    transforms.getCurrentTransformState(world);
    EXPECT_EQ(world, matrix4f::IDENTITY());
    EXPECT_TRUE(transforms.getCurrentTransformState().isInitWorld());
    EXPECT_TRUE(cameras.getCurrentCameraState()->isInitView());

    // A pop at the bottom does nothing.
    EXPECT_DEBUG_DEATH(transforms.popTransformState(true), "without a matching push");
    EXPECT_DEBUG_DEATH(cameras.popCameraState(true), "without a matching push");
    EXPECT_EQ(transforms.size(), 1u);
}

TEST(renderStacks, updateLeavesTheRendererAloneAndRenderCallsItOnPushAndPop)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    cameraState camera;
    transformState transform;
    transform.world() = matrix4f::getTranslate(1, 2, 3);
    transform.connect(&camera, true);
    // A leaf under both sees the camera during update and the transform's
    // world during render.
    struct probe : VYR::SG::node {
        renderingContext* c = nullptr;
        std::size_t camerasAtUpdate = 0;
        matrix4f worldAtRender;
        void update(renderingContext*, VYR::SYSTEM::updateContext*) override
        {
            camerasAtUpdate = c->getCameraStack()->size();
        }
        void render(renderingContext*) override { c->getTransformStack()->getCurrentTransformState(worldAtRender); }
    } leaf;
    leaf.c = &context;
    leaf.connect(&transform, true);
    camera.update(&context, nullptr);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(leaf.camerasAtUpdate, 2u);
    camera.render(&context);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"camera", "transform", "transform", "camera"}));
    EXPECT_EQ(leaf.worldAtRender, matrix4f::getTranslate(1, 2, 3));
    EXPECT_EQ(context.getCameraStack()->size(), 1u);

    // A copy shares the stacks and storages; discard clears them and x, y
    // but not the size.
    renderingContext shared(context);
    EXPECT_EQ(shared.getRenderStateStack(), context.getRenderStateStack());
    ASSERT_NE(context.getTextureStorage(), nullptr);
    EXPECT_EQ(shared.getTextureStorage(), context.getTextureStorage());
    EXPECT_EQ(context.getTextureStorage()->getRender(), &r);
    ASSERT_NE(context.getFontStorage(), nullptr);
    EXPECT_EQ(shared.getFontStorage(), context.getFontStorage());
    EXPECT_EQ(context.getFontStorage()->getRender(), &r);
    const VYR::GUI::font::faceLoader installed = VYR::GUI::font::getFaceLoader();
    VYR::GUI::font::setFaceLoader(&fixedFace::load);
    EXPECT_EQ(context.getFontStorage()->addFont("ID_FONT1", "Arial", 8, false, false), "ID_FONT1");
    VYR::GUI::font::setFaceLoader(installed);
    ASSERT_TRUE(context.getTextureStorage()->loadEmptyTexture(
        4, 4, 24, "t", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    context.x = 5;
    context.width = 640;
    context.getTransformStack()->pushTransformState(transform, false);
    EXPECT_TRUE(context.discard());
    EXPECT_EQ(context.x, 0);
    EXPECT_EQ(context.width, 640);
    EXPECT_EQ(shared.getTransformStack()->size(), 1u);
    EXPECT_EQ(shared.getTextureStorage()->getEntryCount(), 0);
    EXPECT_EQ(shared.getFontStorage()->getEntryCount(), 0);

    // Assigning takes the other's stacks and its rectangle.
    context.x = 7;
    context.y = 8;
    context.height = 480;
    renderingContext assigned(&r, nullptr);
    assigned = context;
    EXPECT_EQ((std::vector<int>{assigned.x, assigned.y, assigned.width, assigned.height}),
        (std::vector<int>{7, 8, 640, 480}));
    EXPECT_EQ(assigned.getTransformStack(), context.getTransformStack());

    // A storage maker installed after a context was made: the context holds
    // no such storage, and its discard empties none.
    static int particleClears = 0;
    auto& particles = renderingContext::particleSystemStorageMaker;
    const auto particleMaker = particles;
    particles.clear = [](VYR::CORE::particleSystemStorage&) { ++particleClears; };
    EXPECT_EQ(context.getParticleSystemStorage(), nullptr);
    EXPECT_TRUE(context.discard());
    particles = particleMaker;
    EXPECT_EQ(particleClears, 0);

    // A context inside a host window drops its own and takes the host's;
    // the host's storage outlives the host while the guest holds it.
    auto host = std::make_unique<renderingContext>(&r, nullptr);
    VYR::CORE::textureStorage* hostTextures = host->getTextureStorage();
    ASSERT_TRUE(hostTextures->loadEmptyTexture(
        2, 2, 24, "skin", VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    shared.shareFrom(*host);
    host.reset();
    EXPECT_EQ(shared.getTextureStorage(), hostTextures);
    EXPECT_TRUE(shared.getTextureStorage()->isValid("skin"));
}

TEST(renderStacks, projectionsRoundTripAndIgnoreTheViewportOffset)
{
    RENDERSTATE::viewportstate viewport(100, 50, 400, 300, false, RENDERSTATE::viewportstate::VIEWPORT_FREE);
    const matrix4f world = matrix4f::getTranslate(0.5f, 0, 0);
    const matrix4f view = matrix4f::getLookAtLH(point3f(0, 0, -5), point3f(0, 0, 0), point3f(0, 1, 0));
    const matrix4f proj = matrix4f::getProjectionMatrix(true, 60.0f, 4.0f / 3.0f, 1.0f, 100.0f);

    const point3f in(0.25f, -0.5f, 1.0f);
    point3f window, back;
    renderer::project(world, view, proj, viewport, in, window);
    renderer::unproject(world, view, proj, viewport, window, back);
    EXPECT_NEAR(back.x, in.x, 1e-4f);
    EXPECT_NEAR(back.y, in.y, 1e-4f);
    EXPECT_NEAR(back.z, in.z, 1e-4f);

    // The viewport's left edge is window x 0, not 100; the origin projects to
    // the centre.
    point3f centre;
    renderer::project(matrix4f::IDENTITY(), view, proj, viewport, point3f(0, 0, 0), centre);
    EXPECT_NEAR(centre.x, 200.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 150.0f, 1e-3f);

    // A clip w of exactly 0 is not divided by: identity matrices, w = 1
    // always, so build a matrix whose fourth column is zero.
    matrix4f flat = matrix4f::IDENTITY();
    flat.m[15] = 0.0f;
    point3f unscaled;
    renderer::project(matrix4f::IDENTITY(), matrix4f::IDENTITY(), flat, viewport, point3f(0.5f, 0.5f, 0.5f), unscaled);
    EXPECT_FLOAT_EQ(unscaled.x, 400.0f * 1.5f * 0.5f);
    EXPECT_FLOAT_EQ(unscaled.z, 0.75f);

    // The pick ray through the centre runs along the view axis, starting on it
    // at NDC depth -1.
    point3f origin, direction;
    renderer::pickRay(200, 150, matrix4f::IDENTITY(), view, proj, viewport, origin, direction);
    EXPECT_NEAR(direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-4f);
}

// Node products keep this node's settings and multiply its matrices on the
// left of the other's; the node forms of the projections read the world,
// view and projection fields in that role.
TEST(renderStacks, nodeProductsAndTheNodeFormsOfTheProjections)
{
    const matrix4f V1 = matrix4f::getTranslate(1, 2, 3), V2 = matrix4f::getRotateDeg(40.0f, 1, 0, 0);
    const matrix4f P1 = matrix4f::getProjectionMatrix(true, 50.0f, 1.5f, 0.5f, 80.0f);
    const matrix4f P2 = matrix4f::getTranslate(0.25f, 0, 0);
    cameraState left, right;
    left.initViewMatrix(V1).initProjectionMatrix(P1);
    right.view() = V2;
    right.proj() = P2;
    const cameraState product = left * right;
    expectNear(product.view().cV(), V1 * V2);
    expectNear(product.proj().cV(), P1 * P2);
    EXPECT_TRUE(product.isInitView());
    EXPECT_TRUE(product.isInitProj());
    const cameraState reversed = right * left;
    EXPECT_FALSE(reversed.isInitView());
    expectNear(reversed.view().cV(), V2 * V1);

    transformState a, b;
    a.world() = V1;
    b.initWorldMatrix(V2);
    const transformState ab = a * b;
    expectNear(ab.world().cV(), V1 * V2);
    EXPECT_FALSE(ab.isInitWorld());

    // A new camera, or one given a bare matrix, is not a perspective one.
    cameraState bare;
    EXPECT_FALSE(bare.isInitProjectionPerspective());
    bare.initProjectionMatrix(P1);
    EXPECT_FALSE(bare.isInitProjectionPerspective());
    cameraState perspective;
    perspective.initProjectionMatrix(true, 60.0f, 1.25f, 1.0f, 90.0f);
    EXPECT_TRUE(perspective.isInitProj());
    EXPECT_TRUE(perspective.isInitProjectionPerspective());
    EXPECT_EQ(perspective.proj().cV(), matrix4f::getProjectionMatrix(true, 60.0f, 1.25f, 1.0f, 90.0f));
    cameraState flat;
    flat.initProjectionMatrix(false, 4.0f, 3.0f, 1.0f, 90.0f);
    EXPECT_FALSE(flat.isInitProjectionPerspective());

    RENDERSTATE::viewportstate viewport(0, 0, 300, 200, false, RENDERSTATE::viewportstate::VIEWPORT_FREE);
    const point3f in(0.3f, -0.2f, 2.0f);
    point3f byMatrices, byNodes, backByNodes, originM, directionM, originN, directionN;
    renderer::project(V2, V1, P1, viewport, in, byMatrices);
    transformState world;
    world.world() = V2;
    cameraState camera;
    camera.view() = V1;
    camera.proj() = P1;
    renderer::project(world, camera, viewport, in, byNodes);
    EXPECT_EQ(byNodes, byMatrices);
    renderer::unproject(world, camera, viewport, byNodes, backByNodes);
    EXPECT_NEAR(backByNodes.x, in.x, 1e-4f);
    EXPECT_NEAR(backByNodes.y, in.y, 1e-4f);
    EXPECT_NEAR(backByNodes.z, in.z, 1e-4f);
    renderer::pickRay(40, 170, V2, V1, P1, viewport, originM, directionM);
    renderer::pickRay(40, 170, viewport, camera, world, originN, directionN);
    EXPECT_EQ(originN, originM);
    EXPECT_EQ(directionN, directionM);
}

} // namespace
