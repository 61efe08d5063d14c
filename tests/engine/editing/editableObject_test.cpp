#include "engine/editing/editableObject.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

using VYR::MESH::EDITING::editableObject;

TEST(editableObject, startsVisibleActiveModifiableAndCopiesValuesOnly)
{
    editableObject a;
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.isActive());
    EXPECT_TRUE(a.isModifiable());
    EXPECT_EQ(a.getType(), 0u);
    EXPECT_TRUE(a.getName().empty());

    int calls = 0;
    struct counter {
        int* n;
        void hit() { ++*n; }
    } c{&calls};
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> d(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&c));
    a.visible.registerEventOnChangeValue(d);
    a.setVisible(false); // in place: no delegate
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(calls, 0);
    editableObject b;
    a = b; // assignment notifies
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(calls, 1);
    a.setName("arch");
    a.setType(7);
    const editableObject copy(a);
    EXPECT_EQ(copy.getName(), "arch");
    EXPECT_EQ(copy.getType(), 7u);
}

namespace {

// A child that records the combined world transform it sees while it is
// updated and rendered, and the one the renderer holds then.
struct transformProbe : VYR::SG::node {
    VYR::MATH::matrix4<float> seenInUpdate, seenInRender, appliedInUpdate, appliedInRender;
    void update(VYR::RENDERING::renderingContext* ctx, VYR::SYSTEM::updateContext*) override
    {
        ctx->getTransformStack()->getCurrentTransformState(seenInUpdate);
        appliedInUpdate = ctx->getRenderer()->getCurrentTransformState().world().cV();
    }
    void render(VYR::RENDERING::renderingContext* ctx) override
    {
        ctx->getTransformStack()->getCurrentTransformState(seenInRender);
        appliedInRender = ctx->getRenderer()->getCurrentTransformState().world().cV();
    }
};

} // namespace

TEST(editableObject, appliesItsTransformToChildrenInUpdateAndRenderThenRestoresTheStack)
{
    using m4 = VYR::MATH::matrix4<float>;
    editableObject o;
    EXPECT_EQ(o.getTransformMatrix(), m4::IDENTITY());
    const m4 t = m4::getTranslate(2.f, -3.f, 5.f);
    o.setTransformMatrix(t);
    transformProbe child;
    ASSERT_TRUE(child.connect(&o, true));

    // The renderer gets the transform to draw with, not to update with.
    testing_support::recordingRenderer renderer;
    VYR::RENDERING::renderingContext ctx(&renderer, nullptr);
    o.update(&ctx, nullptr);
    o.render(&ctx);
    EXPECT_EQ(child.seenInUpdate, t);
    EXPECT_EQ(child.seenInRender, t);
    EXPECT_EQ(child.appliedInUpdate, m4::IDENTITY());
    EXPECT_EQ(child.appliedInRender, t);
    m4 after;
    ctx.getTransformStack()->getCurrentTransformState(after);
    EXPECT_EQ(after, m4::IDENTITY());
    EXPECT_EQ(renderer.transform.world().cV(), m4::IDENTITY());

    // Copies and assignments carry the transform.
    const editableObject copy(o);
    EXPECT_EQ(copy.getTransformMatrix(), t);
    editableObject assigned;
    assigned = o;
    EXPECT_EQ(assigned.getTransformMatrix(), t);
}

TEST(editableObject, copyReadsConnectedFlagsWithoutLinkingAndAssignmentNotifiesEveryFlag)
{
    VYR::SYSTEM::field<bool> master;
    master.V() = false;
    editableObject src;
    ASSERT_TRUE(src.active.connect(&master, true));
    EXPECT_FALSE(src.isActive()); // read through the master
    src.setModifiable(false);

    editableObject copy(src);
    EXPECT_FALSE(copy.isActive());
    EXPECT_FALSE(copy.isModifiable());
    master.V() = true; // the copy is not a slave of the source's master
    EXPECT_FALSE(copy.isActive());
    EXPECT_TRUE(src.isActive());

    int calls[3] = {0, 0, 0};
    struct counter {
        int* n;
        void hit() { ++*n; }
    } cv{&calls[0]}, ca{&calls[1]}, cm{&calls[2]};
    editableObject dst;
    using VYR::SYSTEM::delegate;
    using VYR::SYSTEM::sharedPointer;
    dst.visible.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&counter::hit>(&cv)));
    dst.active.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&counter::hit>(&ca)));
    dst.modifiable.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&counter::hit>(&cm)));
    dst = src;
    EXPECT_TRUE(dst.isActive());
    EXPECT_FALSE(dst.isModifiable());
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);
}
