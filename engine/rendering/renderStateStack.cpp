/*
 * Keeps one stack of render states per channel and passes the tops to the renderer. The
 * constructor puts an owned default at the bottom of the channels it serves; later pushes store
 * borrowed pointers, which must outlive their pop. A push checks the state's class, stores it and,
 * if asked, applies it; a pop uncovers the entry below and can apply that one again. A render
 * target moves three channels at once, because its scissor and viewport go on and come off with
 * it. The typed getters read the tops without a further class check.
 */
#include "engine/rendering/renderStateStack.h"

#include "engine/rendering/renderer.h"

#include <cassert>

namespace VYR::RENDERING::RENDERSTATE {

using INSTANCING::renderTargetInstance;
using INSTANCING::textureInstance;

namespace {

// Guards the entry points that take a plain int, since a channel is used directly as an array
// index.
bool inRange(int channel) { return channel >= 0 && channel < renderstate::RS_CHANNEL_COUNT; }

} // namespace

renderStateStack::renderStateStack() = default;

renderStateStack::renderStateStack(renderer* r) : render(r)
{
    // The raw pointer must be taken before the move, which leaves state null. The channel then
    // only refers to the default, while owned keeps it alive.
    auto own = [&](int channel, std::unique_ptr<renderstate> state) {
        channels[static_cast<std::size_t>(channel)].push_back(state.get());
        owned.push_back(std::move(state));
    };
    own(renderstate::RS_ALPHA, std::make_unique<alphastate>());
    own(renderstate::RS_BLEND, std::make_unique<blendstate>());
    own(renderstate::RS_CULL, std::make_unique<cullstate>());
    own(renderstate::RS_LIGHTING, std::make_unique<lightingstate>());
    own(renderstate::RS_FOG, std::make_unique<fogState>());
    // Each default light carries its own number, so applying the bottom entry addresses the right
    // light. Light 23 lands on channel 10 + 23 = 33, just below the colour material on 34.
    for (int light = 0; light < 24; ++light) {
        auto state = std::make_unique<lightstate>();
        state->lightSource = static_cast<unsigned>(light);
        own(renderstate::RS_LIGHT0 + light, std::move(state));
    }
    own(renderstate::RS_COLOR_MATERIAL, std::make_unique<colorMaterialstate>());
    own(renderstate::RS_MATERIAL, std::make_unique<materialstate>());
    own(renderstate::RS_POINT_SIZE, std::make_unique<pointSizestate>());
    // The upper bound is inclusive: units 0 to 32 make 33 channels, the same range that accepts()
    // and applyCurrentState() test.
    for (int unit = 0; unit <= 32; ++unit) {
        std::unique_ptr<textureInstance> state(new textureInstance());
        state->unit = unit;
        own(renderstate::RS_TEXTURE0 + unit, std::move(state));
    }
    own(renderstate::RS_COLOR_BUFFER, std::make_unique<colorbufferstate>());
    own(renderstate::RS_ZBUFFER, std::make_unique<zbufferstate>());
    own(renderstate::RS_VIEWPORT, std::make_unique<viewportstate>());
    own(renderstate::RS_SCISSOR, std::make_unique<scissorstate>());
    own(renderstate::RS_WIREFRAME, std::make_unique<wireframestate>());
    own(renderstate::RS_RENDER_TARGET, std::make_unique<renderTargetInstance>());
    for (int plane = 0; plane < 6; ++plane) {
        auto state = std::make_unique<clipPlanestate>();
        state->plane = static_cast<clipPlanestate::CLIP_PLANE>(plane);
        own(renderstate::RS_CLIP_PLANE0 + plane, std::move(state));
    }
}

renderStateStack::~renderStateStack()
{
    // The channels are emptied before owned, so no channel is left holding a pointer to a
    // destroyed default.
    clear();
    for (auto& channel : channels)
        channel.clear();
    owned.clear();
}

// Decides whether state may sit on channel. The other methods downcast with static_cast and no
// test, so a wrong class let through here would be undefined behaviour there. Null is refused for
// every channel, and a class derived from the expected one passes.
bool renderStateStack::accepts(int channel, const renderstate* state)
{
    if (!state || !inRange(channel))
        return false;
    // The light, texture and clip plane channels are ranges that share one class each, so they are
    // tested before the switch. Only the class is compared, not whether the state's own light,
    // unit or plane number matches the channel.
    if (channel >= renderstate::RS_LIGHT0 && channel <= renderstate::RS_LIGHT23)
        return dynamic_cast<const lightstate*>(state) != nullptr;
    if (channel >= renderstate::RS_TEXTURE0 && channel <= renderstate::RS_TEXTURE32)
        return dynamic_cast<const textureInstance*>(state) != nullptr;
    if (channel >= renderstate::RS_CLIP_PLANE0 && channel <= renderstate::RS_CLIP_PLANE5)
        return dynamic_cast<const clipPlanestate*>(state) != nullptr;
    switch (channel) {
    case renderstate::RS_ALPHA:
        return dynamic_cast<const alphastate*>(state) != nullptr;
    case renderstate::RS_BLEND:
        return dynamic_cast<const blendstate*>(state) != nullptr;
    case renderstate::RS_CULL:
        return dynamic_cast<const cullstate*>(state) != nullptr;
    case renderstate::RS_LIGHTING:
        return dynamic_cast<const lightingstate*>(state) != nullptr;
    case renderstate::RS_FOG:
        return dynamic_cast<const fogState*>(state) != nullptr;
    case renderstate::RS_COLOR_MATERIAL:
        return dynamic_cast<const colorMaterialstate*>(state) != nullptr;
    case renderstate::RS_MATERIAL:
        return dynamic_cast<const materialstate*>(state) != nullptr;
    case renderstate::RS_POINT_SIZE:
        return dynamic_cast<const pointSizestate*>(state) != nullptr;
    case renderstate::RS_COLOR_BUFFER:
        return dynamic_cast<const colorbufferstate*>(state) != nullptr;
    case renderstate::RS_ZBUFFER:
        return dynamic_cast<const zbufferstate*>(state) != nullptr;
    case renderstate::RS_VIEWPORT:
        return dynamic_cast<const viewportstate*>(state) != nullptr;
    case renderstate::RS_SCISSOR:
        return dynamic_cast<const scissorstate*>(state) != nullptr;
    case renderstate::RS_WIREFRAME:
        return dynamic_cast<const wireframestate*>(state) != nullptr;
    case renderstate::RS_RENDER_TARGET:
        return dynamic_cast<const renderTargetInstance*>(state) != nullptr;
    default:
        return true; // channels that carry no state accept anything
    }
}

// The channel must already be in range, as it indexes the array unchecked. Null means the channel
// is empty, which happens when it has no default and nothing is pushed.
renderstate* renderStateStack::getCurrentState(RENDER_STATE channel)
{
    auto& entries = channels[static_cast<std::size_t>(channel)];
    return entries.empty() ? nullptr : entries.back();
}

const renderstate* renderStateStack::getCurrentState(RENDER_STATE channel) const
{
    const auto& entries = channels[static_cast<std::size_t>(channel)];
    return entries.empty() ? nullptr : entries.back();
}

// The unchecked cast rests on accepts() having tested each pushed state and on the constructor
// having put the right class at the bottom. The reference is to the live state, not a copy.
template <class T> const T& renderStateStack::top(int channel) const
{
    // Channels with a default always have a top of their class.
    return *static_cast<const T*>(channels[static_cast<std::size_t>(channel)].back());
}

// Compares addresses, not contents: an equal but separate state is not the top. An empty or
// out-of-range channel gives false.
bool renderStateStack::isTop(int channel, const renderstate* state) const
{
    return inRange(channel) && !channels[static_cast<std::size_t>(channel)].empty()
        && channels[static_cast<std::size_t>(channel)].back() == state;
}

std::size_t renderStateStack::getDepth(int channel) const
{
    return inRange(channel) ? channels[static_cast<std::size_t>(channel)].size() : 0;
}

// Callers must have checked that render is set, as it is used here without a test. A push passes
// clearTarget as true to start with a wiped target; a pop passes false to keep what the enclosing
// target already holds.
void renderStateStack::applyRenderTarget(renderTargetInstance& instance, bool clearTarget)
{
    // A texture target bound to no render target has nothing to draw into:
    // the target below stays in force and is not wiped.
    if (!instance.prepareTarget())
        return;
    // The scene begins on the instance before the clear, so that the clear falls on the new target
    // and not on the one below.
    render->beginScene(instance);
    if (clearTarget)
        render->clear(instance);
}

// Sends the top of one channel to the renderer. It returns false only when a viewport or scissor
// cannot compute its size; an empty channel or a missing renderer counts as success with nothing
// sent.
bool renderStateStack::applyCurrentState(RENDER_STATE channel, bool clearTarget)
{
    renderstate* state = getCurrentState(channel);
    if (!state || !render)
        return true;
    const int c = channel;
    if (c >= renderstate::RS_LIGHT0 && c <= renderstate::RS_LIGHT23) {
        render->setLightState(*static_cast<lightstate*>(state));
        return true;
    }
    if (c >= renderstate::RS_TEXTURE0 && c <= renderstate::RS_TEXTURE32) {
        auto* instance = static_cast<textureInstance*>(state);
        // The resource is cached before the renderer is given the instance.
        instance->cacheResource();
        render->setTextureState(*instance);
        return true;
    }
    if (c >= renderstate::RS_CLIP_PLANE0 && c <= renderstate::RS_CLIP_PLANE5) {
        render->setClipPlaneState(*static_cast<clipPlanestate*>(state));
        return true;
    }
    switch (c) {
    case renderstate::RS_ALPHA:
        render->setAlphaState(*static_cast<alphastate*>(state));
        break;
    case renderstate::RS_BLEND:
        render->setBlendState(*static_cast<blendstate*>(state));
        break;
    case renderstate::RS_CULL:
        render->setCullState(*static_cast<cullstate*>(state));
        break;
    case renderstate::RS_LIGHTING:
        render->setLightingState(*static_cast<lightingstate*>(state));
        break;
    case renderstate::RS_FOG:
        render->setFogState(*static_cast<fogState*>(state));
        break;
    case renderstate::RS_COLOR_MATERIAL:
        render->setColorMaterialState(*static_cast<colorMaterialstate*>(state));
        break;
    case renderstate::RS_MATERIAL:
        render->setMaterialState(*static_cast<materialstate*>(state));
        break;
    case renderstate::RS_POINT_SIZE:
        render->setPointSizeState(*static_cast<pointSizestate*>(state));
        break;
    case renderstate::RS_COLOR_BUFFER:
        render->setColorBufferState(*static_cast<colorbufferstate*>(state));
        break;
    case renderstate::RS_ZBUFFER:
        render->setZbufferState(*static_cast<zbufferstate*>(state));
        break;
    case renderstate::RS_VIEWPORT: {
        auto* viewport = static_cast<viewportstate*>(state);
        // The size is worked out against the renderer at the time of applying. If that fails, the
        // renderer keeps the viewport it had, although this state is already the top.
        if (!viewport->computeSize(render))
            return false;
        render->setViewportState(*viewport);
        break;
    }
    case renderstate::RS_SCISSOR: {
        auto* scissor = static_cast<scissorstate*>(state);
        if (!scissor->computeSize(render))
            return false;
        render->setScissorState(*scissor);
        break;
    }
    case renderstate::RS_WIREFRAME:
        render->setWireFrameState(*static_cast<wireframestate*>(state));
        break;
    case renderstate::RS_RENDER_TARGET:
        applyRenderTarget(*static_cast<renderTargetInstance*>(state), clearTarget);
        break;
    default:
        break;
    }
    return true;
}

// Puts state on its channel and, with apply, sends it on. A true result means it was pushed, and
// the caller owes one pop. False can mean a refused state, which was not pushed, or a viewport or
// scissor whose size could not be computed, which was pushed and still needs its pop.
bool renderStateStack::pushState(RENDER_STATE channel, renderstate* state, bool apply)
{
    if (!accepts(channel, state))
        return false;
    if (channel != renderstate::RS_RENDER_TARGET) {
        channels[static_cast<std::size_t>(channel)].push_back(state);
        return apply ? applyCurrentState(channel, true) : true;
    }
    // A render target carries its own scissor and viewport, pushed after it.
    auto* instance = static_cast<renderTargetInstance*>(state);
    // All three entries go on whatever apply says and whether or not a size can be computed,
    // because the matching pop removes one entry from each of the three channels. For example,
    // depths of 1, 1 and 1 become 2, 2 and 2, and one pop brings them back.
    channels[renderstate::RS_RENDER_TARGET].push_back(instance);
    if (apply && render)
        applyRenderTarget(*instance, true);
    // The stack points at the scissor inside the instance, so the instance must stay alive until
    // the target is popped.
    channels[renderstate::RS_SCISSOR].push_back(&instance->scissor);
    // Unlike a scissor pushed alone, a failed size here does not change the result: the renderer
    // just is not told.
    if (apply && render && instance->scissor.computeSize(render))
        render->setScissorState(instance->scissor);
    channels[renderstate::RS_VIEWPORT].push_back(&instance->viewport);
    if (apply && render && instance->viewport.computeSize(render))
        render->setViewportState(instance->viewport);
    return true;
}

bool renderStateStack::pushState(int channel, renderstate* state, bool apply)
{
    // The range is tested before the conversion, so the enum overload never sees a number outside
    // the channel table.
    if (!inRange(channel))
        return false;
    return pushState(static_cast<RENDER_STATE>(channel), state, apply);
}

namespace {

// Removes the top unless it is the bottom entry of a channel that has one
// (channels without a default may be emptied).
bool popEntry(std::vector<renderstate*>& entries, bool hasDefault)
{
    // With a default, a depth of 2 may drop to 1 but 1 stays, which keeps top() valid. Without
    // one, a depth of 1 may drop to 0.
    if (entries.empty() || (hasDefault && entries.size() == 1)) {
        // The assert passes for an empty channel without a default, so that pop is a quiet no-op.
        // A pop at a default stops a debug build and is ignored in a release build.
        assert(entries.empty() && !hasDefault && "render-state pop at a channel's bottom entry");
        return false;
    }
    entries.pop_back();
    return true;
}

bool hasDefault(int channel)
{
    // This list has to follow what the constructor fills. If a channel with a default were left
    // out, its last entry could be popped and top() would read the back of an empty vector.
    return channel <= renderstate::RS_FOG
        || (channel >= renderstate::RS_LIGHT0 && channel <= renderstate::RS_POINT_SIZE)
        || (channel >= renderstate::RS_TEXTURE0 && channel <= renderstate::RS_WIREFRAME)
        || channel == renderstate::RS_RENDER_TARGET
        || (channel >= renderstate::RS_CLIP_PLANE0 && channel <= renderstate::RS_CLIP_PLANE5);
}

} // namespace

// Removes the top of channel and, with apply, sends the uncovered state to the renderer. For a
// render target it also takes the top scissor and viewport, whichever they are, so anything pushed
// on those two channels inside the target must be popped first.
void renderStateStack::popState(RENDER_STATE channel, bool apply)
{
    if (channel != renderstate::RS_RENDER_TARGET) {
        // The pop stands first in the condition, so it happens even when apply is false or there
        // is no renderer; those only skip the sending. On a channel emptied by the pop,
        // applyCurrentState() finds no state and sends nothing.
        if (!popEntry(channels[static_cast<std::size_t>(channel)], hasDefault(channel)) || !apply || !render)
            return;
        // The viewport and scissor below were computed when they were pushed.
        if (channel == renderstate::RS_SCISSOR)
            render->setScissorState(*static_cast<scissorstate*>(getCurrentState(channel)));
        else if (channel == renderstate::RS_VIEWPORT)
            render->setViewportState(*static_cast<viewportstate*>(getCurrentState(channel)));
        else
            applyCurrentState(channel, false);
        return;
    }
    // Leaving a render target begins the enclosing target again without
    // clearing it, then restores the enclosing scissor and viewport,
    // recomputed, in the order a push sets them. Beginning the target last
    // would leave the renderer with the window target's whole rectangle and
    // no scissor while the stack's tops say otherwise.
    if (channels[renderstate::RS_RENDER_TARGET].size() <= 1) {
        // Returning here also leaves the scissor and viewport alone, so the three channels cannot
        // drift apart.
        assert(false && "render-target pop at the bottom entry");
        return;
    }
    channels[renderstate::RS_RENDER_TARGET].pop_back();
    if (apply && render)
        applyRenderTarget(*static_cast<renderTargetInstance*>(getCurrentState(renderstate::RS_RENDER_TARGET)), false);
    // popEntry() is evaluated before apply and render, so the entry comes off in every case. Here
    // the size is computed again, unlike after a lone scissor pop, because the enclosing target
    // has just been begun anew.
    if (popEntry(channels[renderstate::RS_SCISSOR], true) && apply && render) {
        auto* scissor = static_cast<scissorstate*>(getCurrentState(renderstate::RS_SCISSOR));
        if (scissor->computeSize(render))
            render->setScissorState(*scissor);
    }
    // If the size cannot be computed, the renderer is not given this viewport, but the stack has
    // already returned to it.
    if (popEntry(channels[renderstate::RS_VIEWPORT], true) && apply && render) {
        auto* viewport = static_cast<viewportstate*>(getCurrentState(renderstate::RS_VIEWPORT));
        if (viewport->computeSize(render))
            render->setViewportState(*viewport);
    }
}

void renderStateStack::popState(int channel, bool apply)
{
    // The enum overload indexes the channel table without a test, so an out-of-range number has to
    // be stopped here.
    if (!inRange(channel))
        return;
    popState(static_cast<RENDER_STATE>(channel), apply);
}

// Drops entries down to the oldest of each channel and sends nothing, so the renderer keeps its
// last settings until something is applied. Borrowed states are only forgotten, not deleted.
void renderStateStack::clear()
{
    for (auto& entries : channels)
        while (entries.size() > 1)
            entries.pop_back();
}

const alphastate& renderStateStack::getCurrentAlphaState() const { return top<alphastate>(renderstate::RS_ALPHA); }
const blendstate& renderStateStack::getCurrentBlendState() const { return top<blendstate>(renderstate::RS_BLEND); }
const cullstate& renderStateStack::getCurrentCullState() const { return top<cullstate>(renderstate::RS_CULL); }
const lightingstate& renderStateStack::getCurrentLightingState() const
{
    return top<lightingstate>(renderstate::RS_LIGHTING);
}
const fogState& renderStateStack::getCurrentFogState() const { return top<fogState>(renderstate::RS_FOG); }
const lightstate& renderStateStack::getCurrentLightState(lightstate::LIGHT_SOURCE index) const
{
    assert(index <= 23);
    // With asserts compiled out, the remainder keeps the channel among the lights: index 25 reads
    // light 1.
    return top<lightstate>(renderstate::RS_LIGHT0 + static_cast<int>(index % 24));
}
const colorMaterialstate& renderStateStack::getCurrentColorMaterialState() const
{
    return top<colorMaterialstate>(renderstate::RS_COLOR_MATERIAL);
}
const materialstate& renderStateStack::getCurrentMaterialState() const
{
    return top<materialstate>(renderstate::RS_MATERIAL);
}
const textureInstance& renderStateStack::getCurrentTextureState(textureInstance::TEXTURE_ACTIVE unit) const
{
    assert(unit >= 0 && unit <= 32);
    // With asserts compiled out, a unit outside 0 to 32 falls back to unit 0, so 40 reads the same
    // state as 0 and the lookup stays on a texture channel.
    return top<textureInstance>(renderstate::RS_TEXTURE0 + (unit < 0 || unit > 32 ? 0 : unit));
}
const colorbufferstate& renderStateStack::getCurrentColorBufferState() const
{
    return top<colorbufferstate>(renderstate::RS_COLOR_BUFFER);
}
const zbufferstate& renderStateStack::getCurrentZbufferState() const
{
    return top<zbufferstate>(renderstate::RS_ZBUFFER);
}
const viewportstate& renderStateStack::getCurrentViewportState() const
{
    return top<viewportstate>(renderstate::RS_VIEWPORT);
}
const scissorstate& renderStateStack::getCurrentScissorState() const
{
    return top<scissorstate>(renderstate::RS_SCISSOR);
}
const wireframestate& renderStateStack::getCurrentWireFrameState() const
{
    return top<wireframestate>(renderstate::RS_WIREFRAME);
}
const clipPlanestate& renderStateStack::getCurrentClipPlaneState(clipPlanestate::CLIP_PLANE plane) const
{
    const int p = static_cast<int>(plane);
    assert(p >= 0 && p <= 5);
    // The same fallback as for texture units: with asserts compiled out, plane 7 reads plane 0
    // rather than a channel past the clip planes.
    return top<clipPlanestate>(renderstate::RS_CLIP_PLANE0 + (p < 0 || p > 5 ? 0 : p));
}

// ---- the render protocol of every state -------------------------------------------
} // namespace VYR::RENDERING::RENDERSTATE
