/*
 * Checks the base state of an editable object: its flags, name, type and transform, and how
 * construction, copying and assignment treat them. The flags are fields that can carry change
 * delegates or follow a master field, so the tests separate three routes: setters write in place,
 * copies take the shown value, and assignment also notifies. The transform test hangs a probe node
 * below an object and runs update, then render, through a recording renderer. The probe stores
 * what it sees during each pass, and the assertions read it afterwards.
 */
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
    // The call goes from the delegate through c to calls, so a notification raises the local
    // integer that the assertions read.
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> d(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&c));
    a.visible.registerEventOnChangeValue(d);
    a.setVisible(false); // in place: no delegate
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(calls, 0);
    editableObject b;
    // The fresh b is visible while a was just hidden, so the assignment really changes the value
    // from false to true and the delegate runs once.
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
    // The seen pair comes from the context's transform stack and the applied pair from the
    // renderer. Keeping both shows whether a pass only pushed the transform or also handed it to
    // the renderer.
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
    // Three different non-zero offsets, so a swapped axis or a lost sign would not compare equal.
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
    // Both places must be back at the identity after rendering, otherwise the object's translation
    // would leak into whatever is drawn next with this context.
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
    // Every flag connected to a master that shows the opposite of the
    // flag's own value: the copy takes what the source shows.
    struct flag {
        const char* name;
        // A pointer to member lets the loops below run the same checks on the matching flag of
        // src, copy and dst.
        VYR::SYSTEM::field<bool> editableObject::*member;
    };
    const flag flags[] = {{"visible", &editableObject::visible}, {"active", &editableObject::active},
        {"modifiable", &editableObject::modifiable}, {"spare", &editableObject::spareFlag}};
    editableObject src;
    VYR::SYSTEM::field<bool> masters[4];
    for (int i = 0; i < 4; ++i) {
        // The master must be set before connecting, while V() still reads the flag's own value. A
        // visible flag of true gets a master of false, so a later read of false can only have come
        // through the master.
        masters[i].V() = !(src.*flags[i].member).V();
        ASSERT_TRUE((src.*flags[i].member).connect(&masters[i], true)) << flags[i].name;
    }
    EXPECT_FALSE(src.isVisible()); // read through the master
    EXPECT_FALSE(src.isActive());

    const editableObject copy(src);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((copy.*flags[i].member).cV(), masters[i].cV()) << flags[i].name;
    EXPECT_FALSE(copy.isVisible());
    EXPECT_FALSE(copy.isActive());
    EXPECT_FALSE(copy.isModifiable());

    // An assignment takes the same values and runs each flag's delegates.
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
    // The three counted flags of dst start true and the masters show false, so each one changes
    // and its delegate runs exactly once.
    dst = src;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((dst.*flags[i].member).cV(), masters[i].cV()) << flags[i].name;
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);

    // Neither is a slave of the source's masters.
    for (auto& master : masters)
        master.V() = !master.cV();
    // After the masters flip, copy and dst keep the old values and so differ from them, while src
    // still follows. A copy that had linked itself would match its master here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE((copy.*flags[i].member).cV(), masters[i].cV()) << flags[i].name;
        EXPECT_NE((dst.*flags[i].member).cV(), masters[i].cV()) << flags[i].name;
        EXPECT_EQ((src.*flags[i].member).cV(), masters[i].cV()) << flags[i].name;
    }
}
