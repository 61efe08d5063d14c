/*
 * Holds two scene nodes. The shell node sends update and render to an internal node in place of
 * its own children, letting that node reach the shell through a pointer set just for the call. The
 * pick ray node stores the mouse position as events arrive and turns it into a ray when it is
 * rendered, because it needs the viewport in force at that moment.
 */
#include "engine/scene/shellNode.h"

#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/inputEvent.h"
#include "engine/windows/winBase.h"

namespace VYR::SG {

// ---- shellNode --------------------------------------------------------------

shellNode::shellNode() { passThrough = false; }

// The copy points to the same internal node, so one internal node can serve several shells.
shellNode::shellNode(const shellNode& other)
    : node(other)
    , internalNode(other.internalNode)
    , passThrough(static_cast<bool>(other.passThrough))
{
}

shellNode& shellNode::operator=(const shellNode& other)
{
    node::operator=(other);
    internalNode = other.internalNode;
    passThrough = static_cast<bool>(other.passThrough);
    return *this;
}

shellNode::~shellNode() = default;

namespace {

// Sets the internal node's shell for one call and clears it afterwards.
struct shellScope {
    node* inner;
    shellScope(node* inner, node* shell) : inner(inner) { inner->shell = shell; }
    ~shellScope() { inner->shell = nullptr; }
};

} // namespace

void shellNode::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    // Without an internal node, or when passing through, the shell acts as a plain node.
    if (!internalNode || passThrough) {
        node::update(ctx, uctx);
        return;
    }
    shellScope scope(internalNode, this);
    internalNode->update(ctx, uctx);
}

void shellNode::render(RENDERING::renderingContext* ctx)
{
    if (!internalNode || passThrough) {
        node::render(ctx);
        return;
    }
    shellScope scope(internalNode, this);
    internalNode->render(ctx);
}

// ---- pickRayNode --------------------------------------------------------------

namespace {

// Drags arrive as event types of their own, so move events alone would miss them. Registering and
// unregistering share this list and so stay matched.
constexpr SYSTEM::INPUT::EVENT_TYPE pickRayEvents[] = {SYSTEM::INPUT::MOUSE_MOVE, SYSTEM::INPUT::MOUSE_LEFT_DRAG,
    SYSTEM::INPUT::MOUSE_MIDDLE_DRAG, SYSTEM::INPUT::MOUSE_RIGHT_DRAG};

} // namespace

pickRayNode::pickRayNode()
{
    active = true;
    rayOrigin = MATH::point3<float>(0, 0, 0);
    rayDirection = MATH::point3<float>(0, 0, 0);
    mouseX = 0.0f;
    mouseY = 0.0f;
}

pickRayNode::pickRayNode(SYSTEM::winBase* w) : pickRayNode()
{
    // The window must be set first, as registerCallbacks does nothing without one.
    window = w;
    registerCallbacks(true);
}

// Copies the last position and ray but neither the window nor the registrations, so mouse events
// do not reach the copy.
pickRayNode::pickRayNode(const pickRayNode& other)
    : node(other)
    , active(static_cast<bool>(other.active))
    , rayOrigin(other.rayOrigin.cV())
    , rayDirection(other.rayDirection.cV())
    , mouseX(static_cast<float>(other.mouseX))
    , mouseY(static_cast<float>(other.mouseY))
{
}

pickRayNode& pickRayNode::operator=(const pickRayNode& other)
{
    // The target keeps its own window and callbacks.
    node::operator=(other);
    active = static_cast<bool>(other.active);
    rayOrigin = other.rayOrigin.cV();
    rayDirection = other.rayDirection.cV();
    mouseX = static_cast<float>(other.mouseX);
    mouseY = static_cast<float>(other.mouseY);
    return *this;
}

// The callbacks are bound to this object and must go before it does, so the window has to be alive
// here.
pickRayNode::~pickRayNode() { registerCallbacks(false); }

void pickRayNode::registerCallbacks(bool on)
{
    if (!window)
        return;
    auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<&pickRayNode::onMouseMove>(this);
    for (SYSTEM::INPUT::EVENT_TYPE type : pickRayEvents) {
        if (on)
            window->registerAbsoluteInputEventCallBack(type, d);
        else
            window->unRegisterAbsoluteInputEventCallBack(type, d);
    }
}

void pickRayNode::onMouseMove(const SYSTEM::INPUT::inputEvent* event)
{
    if (!event)
        return;
    mouseX = event->x;
    mouseY = event->y;
}

void pickRayNode::render(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (active && r) {
        const RENDERING::RENDERSTATE::viewportstate& viewport = r->getCurrentViewportState();
        // Window coordinates become viewport coordinates, with fractions cut off: mouse 300.7 and
        // viewport start 100 give 200. Nothing is clamped, so mouse 50 gives -50.
        const int x = static_cast<int>(static_cast<float>(mouseX)) - static_cast<int>(viewport.computedX);
        const int y = static_cast<int>(static_cast<float>(mouseY)) - static_cast<int>(viewport.computedY);
        r->pickRay(x, y, rayOrigin.V(), rayDirection.V());
    }
    // Children render whether or not a ray was computed; when inactive, the last ray stays.
    node::render(ctx);
}

} // namespace VYR::SG
