#include "engine/scene/particleSystemInstance.h"

#include "engine/storages/meshStorage.h"
#include "engine/rendering/renderingContext.h"
#include "engine/scene/effects/particleSystem.h"
#include "engine/windows/winMain.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

namespace {

using namespace VYR;
using RENDERING::INSTANCING::particleSystemInstance;
using p3 = MATH::point3<float>;
using box3 = MATH::axisAlignedBox3<float>;

struct countingNode : SG::node {
    void render(RENDERING::renderingContext* ctx) override
    {
        ++renders;
        node::render(ctx);
    }
    int renders = 0;
};

box3 boxOf(const p3& a, const p3& b)
{
    box3 out;
    out.add(a);
    out.add(b);
    return out;
}

// Velocities from (-1, 0, 0) to (1, 2, 0), life times 100 to 200 ms.
bool addSmoke(CORE::particleSystemStorage& storage, const std::string& id)
{
    return storage.addParticleSystem(id, 8, p3(-1, 0, 0), p3(1, 2, 0), 100, 200, CORE::color(255, 0, 0, 255),
        CORE::color(0, 0, 255, 255), 0.5f, 1.0f);
}

// The mesh and particle-system storages come from the libraries above the
// renderer; a context of a program that links them holds both, shares them
// with its copies and empties them on discard.
TEST(particleSystemInstance, contextsHoldMeshAndParticleStoragesSharedByTheirCopies)
{
    testing_support::recordingRenderer r;
    RENDERING::renderingContext context(&r, nullptr);
    RENDERING::renderingContext shared(context);
    ASSERT_NE(context.getParticleSystemStorage(), nullptr);
    EXPECT_EQ(shared.getParticleSystemStorage(), context.getParticleSystemStorage());
    EXPECT_EQ(context.getParticleSystemStorage()->getRender(), &r);
    ASSERT_NE(context.getMeshStorage(), nullptr);
    EXPECT_EQ(shared.getMeshStorage(), context.getMeshStorage());
    EXPECT_EQ(context.getMeshStorage()->getRender(), &r);
    ASSERT_TRUE(addSmoke(*context.getParticleSystemStorage(), "smoke"));
    ASSERT_TRUE(context.getMeshStorage()->loadBox3(
        RENDERING::vertexDeclaration::VC_POS3F, "box", p3(0, 0, 0), p3(1, 1, 1), CORE::color(255, 255, 255, 255)));
    EXPECT_TRUE(context.discard());
    EXPECT_EQ(shared.getParticleSystemStorage()->getEntryCount(), 0);
    EXPECT_EQ(shared.getMeshStorage()->getEntryCount(), 0);
}

TEST(particleSystemInstance, aNewInstanceHasWhiteStillParticlesANullBoxAndRendersOnlyItsChildren)
{
    testing_support::recordingRenderer r;
    RENDERING::renderingContext ctx(&r, nullptr);
    particleSystemInstance instance(ctx.getParticleSystemStorage());
    EXPECT_EQ(instance.particleColor.cV(), CORE::color(255, 255, 255, 255));
    EXPECT_EQ(instance.particleVelocity.cV(), p3(0, 0, 0));
    EXPECT_TRUE(instance.bBox().isNull());
    EXPECT_EQ(instance.getShotTime(), 0u);

    // Bound or not, the node draws nothing of its own.
    ASSERT_TRUE(addSmoke(*ctx.getParticleSystemStorage(), "smoke"));
    ASSERT_TRUE(instance.connectToResourceStorage("smoke"));
    countingNode child;
    child.connect(&instance, true);
    r.calls.clear();
    instance.render(&ctx);
    EXPECT_EQ(child.renders, 1);
    EXPECT_TRUE(r.calls.empty());
    // Without a window behind the renderer there is no time to record.
    instance.shot();
    EXPECT_EQ(instance.getShotTime(), 0u);
}

TEST(particleSystemInstance, theBoxFollowsTheVelocityAndTheBinding)
{
    CORE::particleSystemStorage storage(nullptr);
    ASSERT_TRUE(addSmoke(storage, "smoke"));
    ASSERT_TRUE(storage.addParticleSystem(
        "spark", 4, p3(0, 0, 0), p3(0, 0, 1), 10, 10, CORE::color(), CORE::color(), 1.0f, 1.0f));
    particleSystemInstance instance(&storage);
    EXPECT_TRUE(instance.bBox().isNull());

    // Binding makes the box: (v + min) x minLife and (v + max) x maxLife.
    ASSERT_TRUE(instance.connectToResourceStorage("smoke"));
    EXPECT_EQ(instance.bBox(), boxOf(p3(-100, 0, 0), p3(200, 400, 0)));
    instance.particleVelocity = p3(1, 0, 0);
    EXPECT_EQ(instance.bBox(), boxOf(p3(0, 0, 0), p3(400, 400, 0)));
    // The colour does not move the particles.
    instance.particleColor = CORE::color(1, 2, 3, 4);
    EXPECT_EQ(instance.bBox(), boxOf(p3(0, 0, 0), p3(400, 400, 0)));

    // Another system, then none, then the first again.
    ASSERT_TRUE(instance.connectToResourceStorage("spark"));
    EXPECT_EQ(instance.bBox(), boxOf(p3(10, 0, 0), p3(10, 0, 10)));
    ASSERT_TRUE(instance.disconnectToResourceStorage());
    EXPECT_TRUE(instance.bBox().isNull());
    ASSERT_TRUE(instance.connectToResourceStorage("smoke"));
    EXPECT_EQ(instance.bBox(), boxOf(p3(0, 0, 0), p3(400, 400, 0)));

    // Erasing the entry unbinds the instance and empties its box.
    ASSERT_TRUE(storage.erase("smoke"));
    EXPECT_EQ(instance.getParticleSystem(), nullptr);
    EXPECT_TRUE(instance.bBox().isNull());
}

TEST(particleSystemInstance, aCopyHasTheValuesAndIdAndItsOwnChangeHandlers)
{
    CORE::particleSystemStorage storage(nullptr);
    ASSERT_TRUE(addSmoke(storage, "smoke"));
    particleSystemInstance instance(&storage);
    ASSERT_TRUE(instance.connectToResourceStorage("smoke"));
    instance.particleColor = CORE::color(9, 8, 7, 6);
    instance.particleVelocity = p3(1, 0, 0);

    particleSystemInstance copy(instance);
    EXPECT_EQ(copy.particleColor.cV(), CORE::color(9, 8, 7, 6));
    EXPECT_EQ(copy.particleVelocity.cV(), p3(1, 0, 0));
    EXPECT_EQ(copy.getResourceId(), "smoke");
    ASSERT_TRUE(copy.connectToResourceStorage(copy.getResourceId()));
    EXPECT_EQ(copy.bBox(), boxOf(p3(0, 0, 0), p3(400, 400, 0)));
    // The copy's velocity handler is its own: the original's box stays.
    const box3 original = instance.bBox();
    copy.particleVelocity = p3(0, 0, 0);
    EXPECT_EQ(copy.bBox(), boxOf(p3(-100, 0, 0), p3(200, 400, 0)));
    EXPECT_EQ(instance.bBox(), original);

    particleSystemInstance assigned(&storage);
    assigned = instance;
    EXPECT_EQ(assigned.particleVelocity.cV(), p3(1, 0, 0));
    EXPECT_EQ(assigned.getResourceId(), "smoke");
    ASSERT_TRUE(assigned.connectToResourceStorage(assigned.getResourceId()));
    EXPECT_EQ(assigned.bBox(), boxOf(p3(0, 0, 0), p3(400, 400, 0)));
}

} // namespace
