#include "engine/rendering/renderstate.h"

#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"

namespace VYR::RENDERING::RENDERSTATE {

void renderstate::renderOnChannel(RENDERING::renderingContext* context, int channel)
{
    renderStateStack* stack = context ? context->getRenderStateStack() : nullptr;
    // A refused push leaves nothing to pop. A viewport or scissor whose
    // rectangle could not be computed was still pushed and is popped.
    bool pushed = false;
    if (stack) {
        stack->pushState(channel, this, true);
        pushed = stack->isTop(channel, this);
    }
    SG::node::render(context);
    if (pushed)
        stack->popState(channel, true);
}

} // namespace VYR::RENDERING::RENDERSTATE
