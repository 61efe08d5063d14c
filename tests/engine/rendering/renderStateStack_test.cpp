/*
 * Exercises the per-channel stacks of render states against a recording renderer that logs its
 * calls as strings. A push puts a caller-owned state on top of its channel, and a pop uncovers the
 * one below, down to a default that stays at the bottom. When the apply flag is set, both hand the
 * resulting top to the renderer, so the log shows what was sent and in which order. Some tests
 * drive the stack directly, others render nodes that push before their children and pop
 * afterwards. Render targets are the compound case, as one push also moves the viewport and
 * scissor channels.
 */
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using INSTANCING::renderTargetInstance;
using INSTANCING::textureInstance;
using testing_support::recordingRenderer;
using calls = std::vector<std::string>;

TEST(renderStateStack, constructionSendsNothingAndEveryChannelShowsItsDefault)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    EXPECT_TRUE(r.calls.empty());

    EXPECT_FALSE(stack.getCurrentAlphaState().enabled);
    EXPECT_EQ(stack.getCurrentAlphaState().alphaFunc, alphastate::ALWAYS);
    EXPECT_EQ(stack.getCurrentAlphaState().alphaRef, 0.0f);
    EXPECT_FALSE(stack.getCurrentLightState(5).enabled);
    // Defaults of indexed channels carry their own index, so applying light 5's default addresses
    // light 5 and not light 0.
    EXPECT_EQ(stack.getCurrentLightState(5).lightSource, 5u);
    EXPECT_EQ(stack.getCurrentClipPlaneState(clipPlanestate::PLANE3).plane, clipPlanestate::PLANE3);
    EXPECT_FALSE(stack.getCurrentClipPlaneState(clipPlanestate::PLANE3).enabled);
    EXPECT_EQ(stack.getCurrentTextureState(2).unit, 2);
    EXPECT_FALSE(stack.getCurrentTextureState(2).enabled);
    // Units run from 0 to 32, so this is the last of the 33.
    EXPECT_EQ(stack.getCurrentTextureState(32).unit, 32);
    EXPECT_EQ(stack.getCurrentZbufferState().depthFunc, zbufferstate::LEQUAL);
    EXPECT_EQ(stack.getCurrentViewportState().computedWidth, 320);
    EXPECT_EQ(stack.getCurrentMaterialState().frontAmbient.cV(), VYR::CORE::color(50, 50, 50, 50));
    EXPECT_EQ(stack.getCurrentColorMaterialState().colorMaterial, colorMaterialstate::AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(stack.getCurrentWireFrameState().fillMode, wireframestate::FILLED);
    EXPECT_TRUE(stack.getCurrentColorBufferState().colorWrite);
    EXPECT_TRUE(stack.getCurrentLightingState().enabled);
    EXPECT_FALSE(stack.getCurrentFogState().enabled);
    EXPECT_FALSE(stack.getCurrentBlendState().enabled);
    EXPECT_FALSE(stack.getCurrentCullState().enabled);
    EXPECT_FALSE(stack.getCurrentScissorState().enabled);

    // One owned default per channel that has one: 24 lights, 33 units,
    // 6 planes, 1 target and 13 single-channel states.
    std::size_t defaults = 0;
    // Channels without a default must report depth 0 rather than fail, because the sum visits all
    // 256 and has to come to 77.
    for (int channel = 0; channel < 256; ++channel)
        defaults += stack.getDepth(channel);
    EXPECT_EQ(defaults, 24u + 33u + 6u + 1u + 13u);
}

TEST(renderStateStack, pushAndPopReachTheRendererOnlyWithApply)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    blendstate blend(true, blendstate::SRC_ONE, blendstate::DST_ONE);

    // The push succeeds although nothing is sent: the return value is about the entry being
    // accepted, not about a renderer call.
    EXPECT_TRUE(stack.pushState(renderstate::RS_BLEND, &blend, false));
    stack.popState(renderstate::RS_BLEND, false);
    EXPECT_TRUE(r.calls.empty());

    EXPECT_TRUE(stack.pushState(renderstate::RS_BLEND, &blend, true));
    // The addresses match because the stack keeps the pointer it was given. A pushed state
    // therefore has to outlive its entry.
    EXPECT_EQ(&stack.getCurrentBlendState(), &blend);
    stack.popState(renderstate::RS_BLEND, true);
    // The second application is the previous top, the default.
    EXPECT_EQ(r.calls, (calls{"blend on", "blend off"}));
    // The recorder's copy holds the default's factor again, not the pushed SRC_ONE, so the pop
    // really sent the lower entry and not the one it removed.
    EXPECT_EQ(r.blend.srcBlend, blendstate::SRC_SRC_ALPHA);
}

TEST(renderStateStack, indexedStatesTravelOnTheirOwnChannels)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    renderStateStack& stack = *context.getRenderStateStack();

    // The probe samples the depths in the middle of the traversal, the only moment at which the
    // three pushes are all in place.
    struct probe : VYR::SG::node {
        renderStateStack* stack;
        std::vector<std::size_t> depths;
        void render(renderingContext*) override
        {
            for (int channel : {15, 182, 43})
                depths.push_back(stack->getDepth(channel));
        }
    };
    lightstate light;
    light.lightSource = 5;
    clipPlanestate plane(true, clipPlanestate::PLANE2, 0, 1, 0, 0);
    textureInstance unit3(nullptr);
    unit3.unit = 3;
    probe leaf;
    leaf.stack = &stack;
    leaf.connect(&unit3, true);
    unit3.connect(&plane, true);
    // The light is the root and the probe the innermost leaf, so rendering goes light, plane,
    // unit, probe and unwinds in reverse. Light 5 travels on channel 15, plane 2 on 182 and unit 3
    // on 43.
    plane.connect(&light, true);
    light.render(&context);
    // Depth 2 is the default plus the one pushed entry.
    EXPECT_EQ(leaf.depths, (std::vector<std::size_t>{2, 2, 2}));
    // The first three calls are the pushes on the way down, the last three the defaults sent again
    // on the way up. The unit reads "off" both times, since its instance was made with a null
    // texture.
    EXPECT_EQ(r.calls, (calls{"light 5", "clipPlane 2", "texture 3 off", "texture 3 off", "clipPlane 2", "light 5"}));
    for (int channel : {15, 182, 43})
        EXPECT_EQ(stack.getDepth(channel), 1u);

    // Plane 0, the first of its band, travels on channel 180.
    clipPlanestate first(true, clipPlanestate::PLANE0, 0, 0, 1, 0);
    r.calls.clear();
    first.render(&context);
    EXPECT_EQ(r.calls, (calls{"clipPlane 0", "clipPlane 0"}));
}

TEST(renderStateStack, statesBeyondTheirChannelsAndForeignClassesAreRefused)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    renderStateStack& stack = *context.getRenderStateStack();

    // Light 24 would land on channel 34, the colour material's.
    lightstate light24;
    // Valid lights end at 23 and valid units at 32, so both values lie one past the end.
    light24.lightSource = 24;
    textureInstance unit33(nullptr);
    unit33.unit = 33;
    struct leafNode : VYR::SG::node {
        int renders = 0;
        void render(renderingContext*) override { ++renders; }
    } leaf;
    leaf.connect(&light24, true);
    light24.render(&context);
    // A refused state must not cut off its subtree: the child is still rendered, just without the
    // state.
    EXPECT_EQ(leaf.renders, 1);
    leaf.disconnect();
    leaf.connect(&unit33, true);
    unit33.render(&context);
    EXPECT_EQ(leaf.renders, 2);
    EXPECT_TRUE(r.calls.empty());
    // Still only the default here, so the light did not spill over into the neighbouring channel.
    EXPECT_EQ(stack.getDepth(renderstate::RS_COLOR_MATERIAL), 1u);

    blendstate blend;
    // A channel accepts only its own class of state. The getters return typed references, so a
    // blend state stored here would later be read as an alpha state.
    EXPECT_FALSE(stack.pushState(renderstate::RS_ALPHA, &blend, true));
    // 256 and -1 are the nearest values outside the channel range 0 to 255.
    EXPECT_FALSE(stack.pushState(256, &blend, true));
    EXPECT_FALSE(stack.pushState(-1, &blend, true));
    EXPECT_EQ(stack.getDepth(renderstate::RS_ALPHA), 1u);
    EXPECT_TRUE(r.calls.empty());
}

TEST(renderStateStack, popAtTheBottomKeepsTheDefault)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    const alphastate* bottom = &stack.getCurrentAlphaState();
    // In a debug build the statement runs in a child process that dies, leaving this process's
    // stack untouched. With NDEBUG it runs right here and has to return harmlessly.
    EXPECT_DEBUG_DEATH(stack.popState(renderstate::RS_ALPHA, true), "bottom entry");
#ifdef NDEBUG
    // Worth checking only where the pop ran in this process. The same address shows that the
    // default itself survived and was not replaced by an equal one.
    EXPECT_EQ(&stack.getCurrentAlphaState(), bottom);
#endif
    EXPECT_EQ(stack.getDepth(renderstate::RS_ALPHA), 1u);
    (void)bottom;
    // The last channel of each band of channels with a default.
    for (int channel :
        {renderstate::RS_FOG, renderstate::RS_POINT_SIZE, renderstate::RS_WIREFRAME, renderstate::RS_CLIP_PLANE5}) {
        EXPECT_DEBUG_DEATH(stack.popState(channel, true), "bottom entry");
        EXPECT_EQ(stack.getDepth(channel), 1u) << channel;
    }
}

TEST(renderStateStack, eachStateReachesTheRendererThroughItsOwnCall)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    alphastate alpha;
    cullstate cull;
    lightingstate lighting;
    fogState fog;
    colorMaterialstate colourMaterial;
    materialstate material;
    pointSizestate pointSize;
    colorbufferstate colourBuffer;
    zbufferstate zbuffer;
    wireframestate wireframe;
    // Pairs a channel with a state of its class and the name the recorder logs for it. A new
    // single-channel state can be covered by adding a row.
    const struct {
        int channel;
        renderstate* state;
        const char* call;
    } rows[] = {{renderstate::RS_ALPHA, &alpha, "alpha"}, {renderstate::RS_CULL, &cull, "cull"},
        {renderstate::RS_LIGHTING, &lighting, "lighting"}, {renderstate::RS_FOG, &fog, "fog"},
        {renderstate::RS_COLOR_MATERIAL, &colourMaterial, "colorMaterial"},
        {renderstate::RS_MATERIAL, &material, "material"}, {renderstate::RS_POINT_SIZE, &pointSize, "pointSize"},
        {renderstate::RS_COLOR_BUFFER, &colourBuffer, "colorBuffer"}, {renderstate::RS_ZBUFFER, &zbuffer, "zbuffer"},
        {renderstate::RS_WIREFRAME, &wireframe, "wireframe"}};
    for (const auto& row : rows) {
        r.calls.clear();
        // Asserting stops the test when a push is refused; going on would pop the channel's
        // default in the next line.
        ASSERT_TRUE(stack.pushState(row.channel, row.state, true)) << row.call;
        stack.popState(row.channel, true);
        // The name appears twice, once for the pushed state and once for the default that the pop
        // uncovers.
        EXPECT_EQ(r.calls, (calls{row.call, row.call}));
    }
}

TEST(renderStateStack, aRenderTargetBeginsClearsThenSetsScissorAndViewportAndRestoresOnPop)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    renderTargetInstance outer;
    // The four numbers are x, width, y, height, while the recorder logs x, y, width, height. The
    // inner target's 10, 200, 20, 100 thus shows up as "10 20 200 100".
    outer.set(0, "", 0, 640, 0, 480, VYR::CORE::color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    renderTargetInstance inner;
    inner.set(0, "", 10, 200, 20, 100, VYR::CORE::color(0, 0, 0, 255), 1.0f, 0, true, false, false, true, true);

    EXPECT_TRUE(stack.pushState(renderstate::RS_RENDER_TARGET, &outer, true));
    r.calls.clear();
    EXPECT_TRUE(stack.pushState(renderstate::RS_RENDER_TARGET, &inner, true));
    EXPECT_EQ(r.calls,
        (calls{"beginScene 10 20 200 100", "clear 10 20 200 100", "scissor 10 20 200 100", "viewport 10 20 200 100"}));
    // Pushing the target also put its own viewport member on the viewport channel, so the target
    // must stay alive for that entry too.
    EXPECT_EQ(&stack.getCurrentViewportState(), &inner.viewport);
    r.calls.clear();

    // Moving the enclosing target meanwhile shows the recomputation on pop.
    outer.x = 5;
    stack.popState(renderstate::RS_RENDER_TARGET, true);
    // The new x of 5 appears in all three calls, so the enclosing rectangle is worked out afresh.
    // There is no "clear", which would wipe what the outer target had already drawn.
    EXPECT_EQ(r.calls, (calls{"beginScene 5 0 640 480", "scissor 5 0 640 480", "viewport 5 0 640 480"}));
    stack.popState(renderstate::RS_RENDER_TARGET, true);
    // The three channels must come back to their defaults together; an entry left on the viewport
    // or scissor channel would point into a target that is no longer current.
    EXPECT_EQ(stack.getDepth(renderstate::RS_RENDER_TARGET), 1u);
    EXPECT_EQ(stack.getDepth(renderstate::RS_VIEWPORT), 1u);
    EXPECT_EQ(stack.getDepth(renderstate::RS_SCISSOR), 1u);
}

TEST(renderStateStack, aTextureTargetWithoutARenderTargetNeitherBeginsNorClears)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    renderTargetInstance unbound;
    unbound.set(1, "RT", 0, 64, 0, 64, VYR::CORE::color(255, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    EXPECT_TRUE(stack.pushState(renderstate::RS_RENDER_TARGET, &unbound, true));
    // Scissor and viewport are still set from the target's rectangle, although beginScene and
    // clear are left out.
    EXPECT_EQ(r.calls, (calls{"scissor 0 0 64 64", "viewport 0 0 64 64"}));
    r.calls.clear();
    stack.popState(renderstate::RS_RENDER_TARGET, true);
    // The default window target below is begun again, without a clear.
    EXPECT_EQ(r.calls, (calls{"beginScene 0 0 320 300", "scissor 0 0 320 240", "viewport 0 0 320 240"}));
}

TEST(renderStateStack, poppingAViewportResendsTheEnclosingOneWithoutRecomputing)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    viewportstate outer(0, 0, 1280, 1024, false, viewportstate::VIEWPORT_16_9);
    viewportstate inner(10, 10, 100, 100, false, viewportstate::VIEWPORT_FREE);
    stack.pushState(renderstate::RS_VIEWPORT, &outer, true);
    stack.pushState(renderstate::RS_VIEWPORT, &inner, true);
    // A change now would show if the pop recomputed the band.
    outer.width = 640;
    r.calls.clear();
    stack.popState(renderstate::RS_VIEWPORT, true);
    // 1280 wide at 16:9 is 720 high, and (1024 - 720) / 2 = 152 centres the band. Recomputing with
    // the width of 640 would have given a height of 360. Render targets differ here, as they do
    // recompute on pop.
    EXPECT_EQ(r.calls, (calls{"viewport 0 152 1280 720"}));
    stack.popState(renderstate::RS_VIEWPORT, false);
}

TEST(renderStateStack, clearSendsNothingAndLeavesTheDefaults)
{
    recordingRenderer r;
    renderStateStack stack(&r);
    alphastate a, b, c;
    stack.pushState(renderstate::RS_ALPHA, &a, true);
    stack.pushState(renderstate::RS_ALPHA, &b, true);
    stack.pushState(renderstate::RS_ALPHA, &c, true);
    r.calls.clear();
    // Drops three entries at once, where popping them with apply would have made three renderer
    // calls. The renderer keeps the last state it was sent until something is applied again.
    stack.clear();
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(stack.getDepth(renderstate::RS_ALPHA), 1u);
    EXPECT_NE(&stack.getCurrentAlphaState(), &c);
}

TEST(renderStateStack, aFailedViewportComputationIsNotSentAndStillPopped)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    // Written straight into the recorder, so no call is logged. This viewport spans x 100 to 300,
    // and the 301 below starts just past its right edge.
    r.viewport.set(100, 100, 200, 200, false, viewportstate::VIEWPORT_FREE);
    viewportstate beyond(301, 150, 50, 50, true, viewportstate::VIEWPORT_FREE);
    // False has a second meaning here. Unlike a state of the wrong class, this one stays on the
    // channel although it was not sent, so the caller still owes a pop.
    EXPECT_FALSE(context.getRenderStateStack()->pushState(renderstate::RS_VIEWPORT, &beyond, true));
    EXPECT_TRUE(r.calls.empty());
    context.getRenderStateStack()->popState(renderstate::RS_VIEWPORT, false);

    // The node form has to balance itself: its render pops the entry even though the computation
    // failed, which leaves the default alone on the channel.
    beyond.render(&context);
    EXPECT_EQ(context.getRenderStateStack()->getDepth(renderstate::RS_VIEWPORT), 1u);
}

} // namespace
