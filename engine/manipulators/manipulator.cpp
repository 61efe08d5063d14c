/*
 * Turns a window's mouse events into pick rays in the manipulator's own space and hands them to
 * the overloads that take x, y and a ray. Rendering comes first: it stores the camera, transform
 * and viewport states from which later events build their rays. registerCallbacks connects the
 * modifier keys and the handlers; an event then passes the input, button and modifier tests, and
 * its ray goes to the matching overload. A drag holds one of three button flags from enter to
 * leave, and a per-button mark keeps the click that ends such a press from counting as a click of
 * its own.
 */
#include "engine/manipulators/manipulator.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "engine/windows/winBase.h"

namespace VYR::MESH::EDITING::MANIPULATOR {

using namespace SYSTEM::INPUT;

namespace {

// Indices into the input context's key table, used to connect the modifier fields.
constexpr int VK_SHIFT_KEY = 0x10;
constexpr int VK_CONTROL_KEY = 0x11;
constexpr int VK_ALT_KEY = 0x12;

// Widens each element so that the matrix products and inverses of the projection code run in
// double precision.
MATH::matrix4<double> toDouble(const MATH::matrix4<float>& m)
{
    MATH::matrix4<double> d;
    for (int k = 0; k < 16; ++k)
        d.m[k] = m.m[k];
    return d;
}

// The row vector (x, y, z, 1) times m, divided by its w unless that is 0.
MATH::point3<double> rowTimes(const MATH::point3<double>& p, const MATH::matrix4<double>& m)
{
    // Row 3 of m holds the translation, because the point is a row vector with an implied w of 1.
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = p.x * m(0, j) + p.y * m(1, j) + p.z * m(2, j) + m(3, j);
    if (r[3] != 0.0)
        return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
    return {r[0], r[1], r[2]};
}

} // namespace

// Input starts disabled, so nothing reacts until inputEnabled is set; from then on the plain right
// button is the activating one.
manipulator::manipulator(bool)
{
    activationMask.V().setMask(RIGHT);
    altKey.V() = false;
    ctrlKey.V() = false;
    shiftKey.V() = false;
    position.V() = point3f(0, 0, 0);
    inputEnabled.V() = false;
    manipMatrix.V() = matrix4f::IDENTITY();
}

// Copies the drag flags too, so a copy made during a drag refuses to begin another until the
// matching leave event reaches it. No handlers are registered here: the copy gets no events before
// its own registerCallbacks call.
manipulator::manipulator(const manipulator& other)
    : manipulatorWidget(other)
    , spare(other.spare)
    , leftDragging(other.leftDragging)
    , middleDragging(other.middleDragging)
    , rightDragging(other.rightDragging)
    , compositeFlag(other.compositeFlag)
    , compositeMatrix(other.compositeMatrix)
    , compositeValue1(other.compositeValue1)
    , compositeValue2(other.compositeValue2)
    , onManipulationEnd(other.onManipulationEnd)
    , onManipulationChange(other.onManipulationChange)
    , currentViewportState(other.currentViewportState)
    , currentManipCameraState(other.currentManipCameraState)
    , currentManipTransformState(other.currentManipTransformState)
{
    activationMask.V() = other.activationMask.cV();
    altKey.V() = other.altKey.cV();
    ctrlKey.V() = other.ctrlKey.cV();
    shiftKey.V() = other.shiftKey.cV();
    position.V() = other.position.cV();
    compositeScalar.V() = other.compositeScalar.cV();
    inputEnabled.V() = other.inputEnabled.cV();
    manipMatrix.V() = other.manipMatrix.cV();
}

// The registered delegates point to this object, so they have to go before it does. The window
// must still exist at this point.
manipulator::~manipulator()
{
    if (window)
        unRegisterCallbacks(window);
}

void manipulator::addManipulatorWidget(manipulatorWidget* w)
{
    if (w)
        w->connect(this, true);
}

// --- registration ----------------------------------------------------------------------

void manipulator::registerHandlers(SYSTEM::winBase* win, bool on)
{
    using D = inputEventDelegate;
    using eventHandler = void (manipulator::*)(const inputEvent*);
    // The handler names are overloaded with forms taking x, y and a ray; the eventHandler type
    // selects the form that takes an event.
    constexpr eventHandler enter = &manipulator::onMouseDragEnter;
    constexpr eventHandler drag = &manipulator::onMouseDrag;
    constexpr eventHandler leave = &manipulator::onMouseDragLeave;
    constexpr eventHandler move = &manipulator::onMouseMove;
    constexpr eventHandler click = &manipulator::onMouseClick;
    constexpr eventHandler doubleClick = &manipulator::onMouseDoubleClick;
    // One table serves both directions, so whatever is registered is also removed. The three
    // buttons share handlers, which tell them apart by the event type.
    struct entry {
        EVENT_TYPE type;
        D handler;
    } const handlers[] = {
        {MOUSE_MOVE, D::fromMethod<move>(this)},
        {MOUSE_LEFT_DRAG_ENTER, D::fromMethod<enter>(this)},
        {MOUSE_LEFT_DRAG_LEAVE, D::fromMethod<leave>(this)},
        {MOUSE_LEFT_DRAG, D::fromMethod<drag>(this)},
        {MOUSE_LEFT_CLICK, D::fromMethod<click>(this)},
        {MOUSE_LEFT_DOUBLE_CLICK, D::fromMethod<doubleClick>(this)},
        {MOUSE_MIDDLE_DRAG_ENTER, D::fromMethod<enter>(this)},
        {MOUSE_MIDDLE_DRAG_LEAVE, D::fromMethod<leave>(this)},
        {MOUSE_MIDDLE_DRAG, D::fromMethod<drag>(this)},
        {MOUSE_MIDDLE_CLICK, D::fromMethod<click>(this)},
        {MOUSE_MIDDLE_DOUBLE_CLICK, D::fromMethod<doubleClick>(this)},
        {MOUSE_RIGHT_DRAG_ENTER, D::fromMethod<enter>(this)},
        {MOUSE_RIGHT_DRAG_LEAVE, D::fromMethod<leave>(this)},
        {MOUSE_RIGHT_DRAG, D::fromMethod<drag>(this)},
        {MOUSE_RIGHT_CLICK, D::fromMethod<click>(this)},
        {MOUSE_RIGHT_DOUBLE_CLICK, D::fromMethod<doubleClick>(this)},
        {MOUSE_LEFT_DOWN, D::fromMethod<&manipulator::onMouseDown>(this)},
        {MOUSE_MIDDLE_DOWN, D::fromMethod<&manipulator::onMouseDown>(this)},
        {MOUSE_RIGHT_DOWN, D::fromMethod<&manipulator::onMouseDown>(this)},
    };
    for (entry e : handlers) {
        if (on)
            win->registerInputEventCallBack(e.type, e.handler);
        else
            win->unRegisterInputEventCallBack(e.type, e.handler);
    }
}

void manipulator::registerCallbacks(SYSTEM::winBase* win)
{
    window = win;
    if (!win)
        return;
    // Connecting the fields lets the handlers read the modifier state through cV() when an event
    // arrives. Without an input context they keep the values they have.
    if (inputContext* input = win->getInputContext()) {
        altKey.connect(&input->keys[VK_ALT_KEY], true);
        ctrlKey.connect(&input->keys[VK_CONTROL_KEY], true);
        shiftKey.connect(&input->keys[VK_SHIFT_KEY], true);
    }
    registerHandlers(win, true);
}

// Removes the handlers only; window and the key connections stay as they are.
void manipulator::unRegisterCallbacks(SYSTEM::winBase* win)
{
    if (win)
        registerHandlers(win, false);
}

// --- events ------------------------------------------------------------------------------

manipulator::ray manipulator::eventRay(const inputEvent* e, int& x, int& y) const
{
    // Fractions are cut off towards zero: 10.9 becomes 10. The same whole pixel goes to the caller
    // and into the ray.
    x = static_cast<int>(e->x);
    y = static_cast<int>(e->y);
    ray r;
    // Uses the states stored by the last captureRenderStates call, so the ray matches the picture
    // last drawn.
    manipPickRay(
        x, y, currentViewportState, currentManipCameraState, currentManipTransformState, r.origin, r.direction);
    return r;
}

void manipulator::onMouseDragEnter(const inputEvent* e)
{
    // One drag at a time: while any button's flag is set, a second button can't start another.
    if (!inputEnabled.cV() || leftDragging || middleDragging || rightDragging)
        return;
    const SYSTEM::flags<int> mask = activationMask.cV();
    const bool shift = shiftKey.cV(), ctrl = ctrlKey.cV(), alt = altKey.cV();
    // A button's plain flag accepts the drag whatever modifiers are held; a combined flag needs
    // its key. With only LEFT_SHIFT in the mask, a left drag starts only with shift down.
    // Modifiers are tested here alone, so letting go of the key later doesn't stop the drag.
    auto matches = [&](int alone, int withShift, int withCtrl, int withAlt) {
        return mask.isFlagSet(alone) || (mask.isFlagSet(withShift) && shift) || (mask.isFlagSet(withCtrl) && ctrl)
            || (mask.isFlagSet(withAlt) && alt);
    };
    if (e->type == MOUSE_LEFT_DRAG_ENTER && matches(LEFT, LEFT_SHIFT, LEFT_CTRL, LEFT_ALT))
        leftDragging = 1;
    else if (e->type == MOUSE_MIDDLE_DRAG_ENTER && matches(MIDDLE, MIDDLE_SHIFT, MIDDLE_CTRL, MIDDLE_ALT))
        middleDragging = 1;
    else if (e->type == MOUSE_RIGHT_DRAG_ENTER && matches(RIGHT, RIGHT_SHIFT, RIGHT_CTRL, RIGHT_ALT))
        rightDragging = 1;
    else
        return;
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseDragEnter(x, y, r);
}

// Disabling input during a drag suspends its steps but leaves the button flag set; the leave event
// still ends it.
void manipulator::onMouseDrag(const inputEvent* e)
{
    if (!inputEnabled.cV())
        return;
    const bool ours = (e->type == MOUSE_LEFT_DRAG && leftDragging) || (e->type == MOUSE_MIDDLE_DRAG && middleDragging)
        || (e->type == MOUSE_RIGHT_DRAG && rightDragging);
    if (!ours)
        return;
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseDrag(x, y, r);
    // Invoked after the overload, so listeners see the state this step produced.
    if (onManipulationChange)
        onManipulationChange->invoke();
}

void manipulator::onMouseDragLeave(const inputEvent* e)
{
    // No input test: a drag that began always ends.
    if (e->type == MOUSE_LEFT_DRAG_LEAVE && leftDragging)
        leftDragging = 0, dragEndedPress[0] = 1;
    else if (e->type == MOUSE_MIDDLE_DRAG_LEAVE && middleDragging)
        middleDragging = 0, dragEndedPress[1] = 1;
    else if (e->type == MOUSE_RIGHT_DRAG_LEAVE && rightDragging)
        rightDragging = 0, dragEndedPress[2] = 1;
    else
        return;
    // The button flag is already cleared here, so the overload and the end listeners see the drag
    // as over.
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseDragLeave(x, y, r);
    if (onManipulationEnd)
        onManipulationEnd->invoke();
}

// Runs during drags as well, since the drag flags aren't tested, and notifies no listener.
void manipulator::onMouseMove(const inputEvent* e)
{
    if (!inputEnabled.cV())
        return;
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseMove(x, y, r);
}

// Expects button 0, 1 or 2, in the order buttonOf returns; the tables below are indexed by it.
bool manipulator::clickAccepted(int button) const
{
    static constexpr int alone[3] = {LEFT, MIDDLE, RIGHT};
    static constexpr int withShift[3] = {LEFT_SHIFT, MIDDLE_SHIFT, RIGHT_SHIFT};
    static constexpr int withCtrl[3] = {LEFT_CTRL, MIDDLE_CTRL, RIGHT_CTRL};
    static constexpr int withAlt[3] = {LEFT_ALT, MIDDLE_ALT, RIGHT_ALT};
    const SYSTEM::flags<int> mask = activationMask.cV();
    const bool shift = shiftKey.cV(), ctrl = ctrlKey.cV(), alt = altKey.cV();
    // The plain right flag counts only with no modifier held, unlike in onMouseDragEnter. With
    // just RIGHT in the mask, ctrl and a right click is refused, while with LEFT set, ctrl and a
    // left click is accepted.
    if (mask.isFlagSet(alone[button]) && (button != 2 || (!shift && !ctrl && !alt)))
        return true;
    return (mask.isFlagSet(withShift[button]) && shift) || (mask.isFlagSet(withCtrl[button]) && ctrl)
        || (mask.isFlagSet(withAlt[button]) && alt);
}

namespace {

// 0, 1, 2 for the left, middle and right event of a kind, else -1.
int buttonOf(EVENT_TYPE type, EVENT_TYPE left, EVENT_TYPE middle, EVENT_TYPE right)
{
    return type == left ? 0 : type == middle ? 1 : type == right ? 2 : -1;
}

} // namespace

// A new press drops a mark left by an earlier drag whose click never came, so that the next real
// click isn't swallowed. This happens even with input disabled.
void manipulator::onMouseDown(const inputEvent* e)
{
    const int button = buttonOf(e->type, MOUSE_LEFT_DOWN, MOUSE_MIDDLE_DOWN, MOUSE_RIGHT_DOWN);
    if (button >= 0)
        dragEndedPress[button] = 0;
}

void manipulator::onMouseClick(const inputEvent* e)
{
    const int button = buttonOf(e->type, MOUSE_LEFT_CLICK, MOUSE_MIDDLE_CLICK, MOUSE_RIGHT_CLICK);
    if (button < 0)
        return;
    // The click that closes a drag's press belongs to the drag, which has
    // ended already.
    if (dragEndedPress[button]) {
        dragEndedPress[button] = 0;
        return;
    }
    if (!inputEnabled.cV() || !clickAccepted(button))
        return;
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseClick(x, y, r);
    // A click is a complete manipulation by itself: it reports an end without any change before
    // it.
    if (onManipulationEnd)
        onManipulationEnd->invoke();
}

void manipulator::onMouseDoubleClick(const inputEvent* e)
{
    if (!inputEnabled.cV())
        return;
    const int button = buttonOf(e->type, MOUSE_LEFT_DOUBLE_CLICK, MOUSE_MIDDLE_DOUBLE_CLICK, MOUSE_RIGHT_DOUBLE_CLICK);
    if (button < 0 || !clickAccepted(button))
        return;
    int x = 0, y = 0;
    ray r = eventRay(e, x, y);
    onMouseDoubleClick(x, y, r);
    if (onManipulationEnd)
        onManipulationEnd->invoke();
}

// --- projection ---------------------------------------------------------------------------

manipulator::point3f& manipulator::manipUnproject(const RENDERING::transformState& transform,
    const RENDERING::cameraState& camera, const RENDERING::RENDERSTATE::viewportstate& viewport, const point3f& in,
    point3f& out)
{
    const double width = viewport.computedWidth.cV();
    const double height = viewport.computedHeight.cV();
    // Maps window coordinates and depth 0..1 to -1..1. At width 800, x = 0 gives -1, 400 gives 0
    // and 800 gives 1. y isn't flipped, so y = 0 maps to -1. Width and height are divisors and
    // must not be 0.
    const MATH::point3<double> ndc(2.0 * in.x / width - 1.0, 2.0 * in.y / height - 1.0, 2.0 * in.z - 1.0);
    // Row vectors go through world, view and projection in that order, so the inverses are
    // multiplied in reverse. Undoing world as well puts the result in the manipulator's space. All
    // three matrices must be invertible.
    const MATH::matrix4<double> m = toDouble(camera.proj().cV()).getInverse()
        * toDouble(camera.view().cV()).getInverse() * toDouble(transform.world().cV()).getInverse();
    const MATH::point3<double> q = rowTimes(ndc, m);
    out = point3f(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
    return out;
}

// Unprojects the pixel at depth 0 and at depth 1. The ray starts at the first point and its unit
// direction leads to the second.
void manipulator::manipPickRay(int x, int y, const RENDERING::RENDERSTATE::viewportstate& viewport,
    const RENDERING::cameraState& camera, const RENDERING::transformState& transform, point3f& origin,
    point3f& direction)
{
    point3f farPoint;
    manipUnproject(transform, camera, viewport, point3f(static_cast<float>(x), static_cast<float>(y), 0.0f), origin);
    manipUnproject(transform, camera, viewport, point3f(static_cast<float>(x), static_cast<float>(y), 1.0f), farPoint);
    direction = farPoint - origin;
    direction.normalize();
}

// Inverse of projectPoint, for the same captured states: in is a window position with depth.
void manipulator::unProjectPoint(const point3f& in, point3f& out) const
{
    manipUnproject(currentManipTransformState, currentManipCameraState, currentViewportState, in, out);
}

void manipulator::projectPoint(const point3f& in, point3f& out) const
{
    // The forward order of the chain that manipUnproject inverts; the two must stay in step.
    const MATH::matrix4<double> m = toDouble(currentManipTransformState.world().cV())
        * toDouble(currentManipCameraState.view().cV()) * toDouble(currentManipCameraState.proj().cV());
    const MATH::point3<double> q = rowTimes(MATH::point3<double>(in.x, in.y, in.z), m);
    const double width = currentViewportState.computedWidth.cV();
    const double height = currentViewportState.computedHeight.cV();
    // At width 800, a projected x of 0.5 lands on 600, and manipUnproject takes 600 back to 0.5.
    out = point3f(static_cast<float>(width * (q.x + 1.0) * 0.5), static_cast<float>(height * (q.y + 1.0) * 0.5),
        static_cast<float>((q.z + 1.0) * 0.5));
}

// --- traversal and picking ------------------------------------------------------------------

void manipulator::render(RENDERING::renderingContext* ctx)
{
    if (!ctx || !ctx->getTransformStack())
        return;
    // Paired with the pop at the end, which therefore has to run for invisible manipulators too.
    pushLocal(ctx, true);
    if (const RENDERING::renderer* r = ctx->getRenderer())
        worldTransform = r->getCurrentTransformState();
    // Must happen while the local transform is pushed, so that the stored world matrix includes it
    // and pick rays land in manipulator space. It comes before the visibility test, so the states
    // stay current while hidden.
    captureRenderStates(ctx);
    if (visible.cV())
        SG::node::render(ctx);
    ctx->getTransformStack()->popTransformState(true);
}

// Moves grab to the line's closest point to the ray and returns the step in delta. Steps add up
// over a drag: with grab at x = 2, a closest point at 5 gives delta 3, and a following one at 6
// gives 1. On failure it returns false and leaves grab and delta alone.
bool manipulator::stepAlongLine(MATH::line3<float> line, const ray& r, point3f& grab, point3f& delta)
{
    ray copy = r;
    point3f p;
    if (!closestPointToRay(line, copy, p))
        return false;
    delta = p - grab;
    grab = p;
    return true;
}

void manipulator::captureRenderStates(RENDERING::renderingContext* ctx)
{
    const RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    // Without a renderer the earlier states stay in use.
    if (!r)
        return;
    currentManipCameraState = r->getCurrentCameraState();
    currentManipTransformState.world() = r->getCurrentTransformState().world().cV();
    currentViewportState = r->getCurrentViewportState();
}

// Converts the ray to manipulator space before the widgets test it, so hit positions are in that
// space. With input disabled, hits is left untouched and no child is tested.
void manipulator::intersectRay(ray& r, std::vector<hitPoint>& hits)
{
    if (!inputEnabled.cV())
        return;
    ray local = getManipSpaceRay(r);
    manipulatorWidget::intersectRay(local, hits);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
