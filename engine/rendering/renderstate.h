// Base of every render state. A render state is a scene node whose settings
// are in force for its subtree: while it renders it pushes itself on its
// channel of the rendering context's render-state stack, renders its
// children, and pops itself. Drawing code that works without nodes pushes
// and pops a state object of its own around a draw the same way.
#pragma once

#include "engine/scenegraph/node.h"

namespace VYR::RENDERING::RENDERSTATE {

class renderstate : public SG::node {
public:
    // The 256 channels of the render-state stack.
    enum RENDER_STATE {
        RS_ALPHA = 0,
        RS_BLEND = 1,
        RS_CULL = 2,
        RS_LIGHTING = 3,
        RS_FOG = 4,
        RS_LIGHT0 = 10, // lights 0 to 23 on 10 to 33
        RS_LIGHT23 = 33,
        RS_COLOR_MATERIAL = 34,
        RS_MATERIAL = 35,
        RS_POINT_SIZE = 36,
        RS_TEXTURE0 = 40, // texture units 0 to 32 on 40 to 72
        RS_TEXTURE32 = 72,
        RS_COLOR_BUFFER = 73,
        RS_ZBUFFER = 74,
        RS_VIEWPORT = 75,
        RS_SCISSOR = 76,
        RS_WIREFRAME = 77,
        RS_RENDER_TARGET = 79,
        RS_CLIP_PLANE0 = 180, // clip planes 0 to 5 on 180 to 185
        RS_CLIP_PLANE5 = 185,
        RS_CHANNEL_COUNT = 256,
    };

    renderstate() = default;
    renderstate(const renderstate&) = default;
    renderstate& operator=(const renderstate&) = default;
    ~renderstate() override = default;

protected:
    // The render protocol of every state: push on channel with application,
    // render the children, pop with application. A channel outside 0 to 255,
    // or one the stack refuses for this class, renders only the children.
    void renderOnChannel(RENDERING::renderingContext* context, int channel);
};

} // namespace VYR::RENDERING::RENDERSTATE
