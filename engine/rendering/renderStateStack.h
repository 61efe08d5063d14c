// Per channel, the stack of render states currently in force, and the
// sending of a channel's top to the renderer whenever it changes. Every
// channel with a default starts with a default state owned by the stack;
// every other entry is borrowed and must stay alive until popped. A pop at
// a channel's bottom entry does nothing, so every channel with a default
// always has a top.
//
// Used on the drawing thread only, inside a frame's render or GUI drawing.
#pragma once

#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderstate.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/viewportStates.h"

#include <array>
#include <memory>
#include <vector>

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::RENDERING::RENDERSTATE {

class renderStateStack {
public:
    using RENDER_STATE = renderstate::RENDER_STATE;

    // Pushes one default entry on each channel that has one; nothing
    // reaches the renderer.
    explicit renderStateStack(renderer* render);
    renderStateStack(const renderStateStack&) = delete;
    renderStateStack& operator=(const renderStateStack&) = delete;
    // clear, then deletes the owned defaults.
    virtual ~renderStateStack();

    // Puts state on top of channel and, with apply, sends the new top to the
    // renderer; returns the application's result (true without apply). A
    // channel outside 0 to 255, or a state whose class is not the channel's,
    // is refused: false and nothing pushed (the caller then skips the pop).
    bool pushState(RENDER_STATE channel, renderstate* state, bool apply);
    bool pushState(int channel, renderstate* state, bool apply);
    // Removes the top of channel and, with apply, sends the new top. A pop at
    // the bottom entry does nothing.
    void popState(RENDER_STATE channel, bool apply);
    void popState(int channel, bool apply);
    // Pops every channel down to its bottom entry; nothing is sent.
    void clear();

    // Whether state is the top of channel.
    bool isTop(int channel, const renderstate* state) const;
    // Number of entries on a channel (0 for one outside 0 to 255).
    std::size_t getDepth(int channel) const;

    const alphastate& getCurrentAlphaState() const;
    const blendstate& getCurrentBlendState() const;
    const cullstate& getCurrentCullState() const;
    const lightingstate& getCurrentLightingState() const;
    const fogState& getCurrentFogState() const;
    // index 0 to 23.
    const lightstate& getCurrentLightState(lightstate::LIGHT_SOURCE index) const;
    const colorMaterialstate& getCurrentColorMaterialState() const;
    const materialstate& getCurrentMaterialState() const;
    // unit 0 to 32.
    const INSTANCING::textureInstance& getCurrentTextureState(INSTANCING::textureInstance::TEXTURE_ACTIVE unit) const;
    const colorbufferstate& getCurrentColorBufferState() const;
    const zbufferstate& getCurrentZbufferState() const;
    const viewportstate& getCurrentViewportState() const;
    const scissorstate& getCurrentScissorState() const;
    const wireframestate& getCurrentWireFrameState() const;
    // plane 0 to 5.
    const clipPlanestate& getCurrentClipPlaneState(clipPlanestate::CLIP_PLANE plane) const;

    // Whether a state of this class may travel on channel.
    static bool accepts(int channel, const renderstate* state);

private:
    renderStateStack();

    bool applyCurrentState(RENDER_STATE channel, bool clearTarget);
    renderstate* getCurrentState(RENDER_STATE channel);
    const renderstate* getCurrentState(RENDER_STATE channel) const;
    template <class T> const T& top(int channel) const;
    // Applies a render target: caches its bound target, begins the scene and,
    // with clearTarget, clears it. An instance with a non-zero target and no
    // bound render target neither begins nor clears.
    void applyRenderTarget(INSTANCING::renderTargetInstance& instance, bool clearTarget);

    std::array<std::vector<renderstate*>, renderstate::RS_CHANNEL_COUNT> channels;
    std::vector<std::unique_ptr<renderstate>> owned;
    renderer* render = nullptr;
};

} // namespace VYR::RENDERING::RENDERSTATE
