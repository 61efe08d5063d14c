/*
 * Lets the mouse rotate, pan and zoom the scene below a camera node. Drags change the trackball's
 * rotation and pan, the wheel changes scaleFactor; update combines them into one world matrix
 * about the pivot, puts it in front of the node's view and updates the children under that camera,
 * and render draws them with it. Mouse steps work on pick rays, which computeRays casts from the
 * last pointer position through the matrices of the last update, so the rays have to be cast
 * before the trackball's beginDrag or drag runs.
 */
#include "engine/scene/cameras/trackballNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/math/mathBase.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/gui/widget.h"
#include "engine/system/inputContext.h"
#include "engine/system/inputEvent.h"
#include "engine/windows/winBase.h"

namespace VYR::CAM {

using namespace SYSTEM::INPUT;
using RENDERING::renderer;
using RENDERING::RENDERSTATE::renderstate;

namespace {

// 128 segments need 129 points, because a line strip closes only when the first point is repeated
// at the end.
constexpr unsigned ringPoints = 129;
constexpr int ringMask = RENDERING::vertexDeclaration::VC_POS3F | RENDERING::vertexDeclaration::VC_NOR3F;

// Null without a context, so callers test the one returned pointer.
renderer* rendererOf(RENDERING::renderingContext* ctx) { return ctx ? ctx->getRenderer() : nullptr; }

// Between frames the renderer holds no viewport of a view: input events cast
// their rays through the drawing area of the view's context, where its
// frames cast them. False without one.
bool drawingArea(const RENDERING::renderingContext* ctx, RENDERING::RENDERSTATE::viewportstate& area)
{
    // An empty area would give no usable ray; on false the callers fall back to the viewport held
    // by the renderer.
    if (!ctx || ctx->width.cV() <= 0 || ctx->height.cV() <= 0)
        return false;
    area.set(ctx->x.cV(), ctx->y.cV(), ctx->width.cV(), ctx->height.cV(), false,
        RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    return true;
}

} // namespace

trackballNode::trackballNode(
    SYSTEM::winBase* window, SYSTEM::INPUT::inputContext* input, RENDERING::renderingContext* ctx)
{
    init(window, input);
    setRenderingContext(ctx);
}

// The handlers are bound to this object, so they have to be withdrawn from the windows and widgets
// that remain before it goes.
trackballNode::~trackballNode()
{
    // Both loops walk a copy, since registerOn(…, false) erases from the very list being read.
    for (SYSTEM::winBase* w : std::vector<SYSTEM::winBase*>(registeredWindows))
        registerOn(w, false);
    for (GUI::widget* w : std::vector<GUI::widget*>(registeredWidgets))
        registerOn(w, false);
    if (renderer* r = rendererOf(context)) {
        r->addVertexDeclarationToDiscardList(&manipulatorDeclaration);
        r->addVertexBufferToDiscardList(&manipulatorBuffer);
    }
}

void trackballNode::init(SYSTEM::winBase* window, SYSTEM::INPUT::inputContext* input)
{
    inputContext = input;
    scaleFactor = point3f(1, 1, 1);
    // The smallest positive normal float: by default the clamp lifts a zero or negative factor to
    // a positive one, which the trackball can divide by and scaleMatrix can be inverted with.
    minScaleFactor = FLT_MIN;
    maxScaleFactor = FLT_MAX;
    manipulatorVisible = false;
    manipulatorColor = CORE::color(0, 255, 0, 255);
    inputEnabled = true;
    trackballRadius.V() = 0.2f;
    rotationCenter.V() = point3f(0, 0, 0);
    trackball = std::make_unique<trackballMath>();
    rotateInputEvent = LEFT;
    panInputEvent = LEFT_SHIFT;
    rotationType = ROTATION_FREE;
    if (input) {
        altKey.connect(&input->keys[18], true);
        ctrlKey.connect(&input->keys[17], true);
        shiftKey.connect(&input->keys[16], true);
    }
    // Registered last, because the handlers dereference trackball without a test and read the
    // fields set above.
    registerEventToWinBase(window);
}

// One table serves both directions, so withdrawing names exactly the pairs that were registered;
// an entry added here needs no second place. The three buttons share onMouseDrag because the
// operation was already chosen when the drag was entered.
template <class TARGET> void trackballNode::registerMouseHandlers(TARGET* target, bool on)
{
    using D = inputEventDelegate;
    struct entry {
        EVENT_TYPE type;
        D handler;
    } const handlers[] = {
        {MOUSE_WHEEL, D::fromMethod<&trackballNode::onMouseWheel>(this)},
        {MOUSE_MOVE, D::fromMethod<&trackballNode::onMouseMove>(this)},
        {MOUSE_LEFT_DRAG_ENTER, D::fromMethod<&trackballNode::onMouseLeftDragEnter>(this)},
        {MOUSE_LEFT_DRAG, D::fromMethod<&trackballNode::onMouseDrag>(this)},
        {MOUSE_MIDDLE_DRAG_ENTER, D::fromMethod<&trackballNode::onMouseMiddleDragEnter>(this)},
        {MOUSE_MIDDLE_DRAG, D::fromMethod<&trackballNode::onMouseDrag>(this)},
        {MOUSE_RIGHT_DRAG_ENTER, D::fromMethod<&trackballNode::onMouseRightDragEnter>(this)},
        {MOUSE_RIGHT_DRAG, D::fromMethod<&trackballNode::onMouseDrag>(this)},
    };
    for (entry e : handlers) {
        if (on)
            target->registerInputEventCallBack(e.type, e.handler);
        else
            target->unRegisterInputEventCallBack(e.type, e.handler);
    }
}

void trackballNode::registerOn(SYSTEM::winBase* window, bool on)
{
    registerMouseHandlers(window, on);
    if (on) {
        registeredWindows.push_back(window);
    } else {
        std::erase(registeredWindows, window);
    }
}

void trackballNode::registerOn(GUI::widget* w, bool on)
{
    auto destroyed = inputEventDelegate::fromMethod<&trackballNode::onWidgetDestroy>(this);
    registerMouseHandlers(w, on);
    // The destruction watch goes on the widget's own list: a GUI window hands
    // its handlers to its client area, whose end is never reported, and
    // that may go first.
    if (on) {
        // The widget:: qualifier calls the base class's own function even where a derived class
        // overrides it; the withdrawal below must use the same form to reach the same list.
        w->widget::registerInputEventCallBack(WIDGET_DESTROY, destroyed);
        registeredWidgets.push_back(w);
    } else {
        w->widget::unRegisterInputEventCallBack(WIDGET_DESTROY, destroyed);
        std::erase(registeredWidgets, w);
    }
}

// Null and already listed widgets are ignored, so a widget carries one set of handlers and one
// list entry.
void trackballNode::registerEventToWidget(GUI::widget* w)
{
    if (w && std::find(registeredWidgets.begin(), registeredWidgets.end(), w) == registeredWidgets.end())
        registerOn(w, true);
}

// Only forgets the pointer: the destructor would otherwise withdraw handlers from a widget that no
// longer exists.
void trackballNode::onWidgetDestroy(const inputEvent* event)
{
    // The widget itself reports with no source; widgets it redirects to get
    // a copy naming it as the source and stay registered.
    if (event && !event->sourceWidget)
        std::erase(registeredWidgets, event->widget);
}

void trackballNode::registerEventToWinBase(SYSTEM::winBase* window)
{
    if (window)
        registerOn(window, true);
}

// The axis counts for ROTATION_AXIS only. A type other than the three tested is stored but leaves
// the trackball's mode as it was.
void trackballNode::setRotationType(int type, const point3f& axis)
{
    rotationType = type;
    if (type == ROTATION_AXIS) {
        trackball->rotationMode = trackballMath::AXIS_GIVEN;
        // normalize works in place, hence the copy of the caller's axis.
        point3f unit = axis;
        trackball->rotationAxis = unit.normalize();
    } else if (type == ROTATION_FREE) {
        trackball->rotationMode = trackballMath::FREE;
    } else if (type == ROTATION_NONE) {
        trackball->rotationMode = trackballMath::LOCKED;
    }
}

// Tests x alone because the factor is kept uniform. The upper limit is applied last and wins if
// the two cross: with limits 3 and 2, a factor of 1 becomes 3, then 2. The trackball needs the
// result to size its surface.
void trackballNode::clampAndPublishScale()
{
    const float lo = minScaleFactor;
    const float hi = maxScaleFactor;
    if (lo > scaleFactor.x)
        scaleFactor = point3f(lo, lo, lo);
    if (hi < scaleFactor.x)
        scaleFactor = point3f(hi, hi, hi);
    trackball->scale = scaleFactor.x;
}

void trackballNode::setScaleFactor(float s)
{
    scaleFactor = point3f(s, s, s);
    clampAndPublishScale();
}

// Goes through the wheel handler, so the same limits apply, and so do its conditions: with input
// disabled or a key held down the zoom stays as it is.
void trackballNode::magnify(float amount)
{
    const inputEvent e(EVENT_TYPE_COUNT, 0, 0, 0, 0, amount);
    onMouseWheel(&e);
}

// Undoes rotation, pan and zoom; the zoom limits, pivot and radius keep their values.
void trackballNode::reset()
{
    trackball->resetMotion();
    scaleFactor = point3f(1, 1, 1);
    trackball->scale = 1.0f;
}

void trackballNode::resetTranslationVector()
{
    if (trackball)
        trackball->resetTranslationVector();
}

void trackballNode::clone(trackballNode& target) const
{
    // Without this test a node cloned onto itself would be reset before its state is read.
    if (&target == this)
        return;
    target.reset();
    target.value0 = static_cast<float>(value0);
    target.value1 = static_cast<float>(value1);
    target.value2 = static_cast<float>(value2);
    target.scaleFactor = scaleFactor;
    target.trackball->scale = static_cast<float>(trackball->scale);
    target.minScaleFactor = static_cast<float>(minScaleFactor);
    target.maxScaleFactor = static_cast<float>(maxScaleFactor);
    target.manipulatorVisible = static_cast<bool>(manipulatorVisible);
    target.manipulatorColor = manipulatorColor.cV();
    target.trackballRadius.V() = static_cast<float>(trackballRadius);
    target.rotationCenter.V() = rotationCenter.cV();
    target.rotateInputEvent = rotateInputEvent;
    target.panInputEvent = panInputEvent;
    target.rotationType = rotationType;
    // copyFrom also puts the target's sphere back to its defaults; the target's next update writes
    // the radius and pivot copied above into it.
    target.trackball->copyFrom(*trackball);
}

// ---- input --------------------------------------------------------------------------

void trackballNode::onMouseMove(const inputEvent* event)
{
    if (!event || !inputEnabled)
        return;
    // Only remembers the position; the rays follow at the next render or drag event.
    lastMouseX = event->x;
    lastMouseY = event->y;
}

// Chooses the operation from button and modifiers, then anchors the drag. With the defaults of
// init, a plain left drag rotates, shift with left pans, and a plain right drag matches nothing
// and stays NONE. The button indexes altPan, so it must be 0, 1 or 2.
void trackballNode::dragEnter(int button, const inputEvent* event)
{
    if (!event || !inputEnabled)
        return;
    const bool shift = shiftKey, ctrl = ctrlKey, alt = altKey;
    const bool plain = !shift && !ctrl && !alt;
    static constexpr int altPan[3] = {LEFT_CTRL, MIDDLE_ALT, RIGHT_ALT};
    // Later rules override earlier ones; the rotate rules come last.
    int operation = trackballMath::NONE;
    if (plain && panInputEvent == button)
        operation = trackballMath::PAN;
    if (plain && rotateInputEvent == button)
        operation = trackballMath::ROTATE;
    // Adding the button to the left value gives the middle and right ones, so the enumerators of a
    // modifier must follow each other in button order.
    if (shift && panInputEvent == LEFT_SHIFT + button)
        operation = trackballMath::PAN;
    if (ctrl && panInputEvent == LEFT_CTRL + button)
        operation = trackballMath::PAN;
    if (alt && panInputEvent == altPan[button])
        operation = trackballMath::PAN;
    if (shift && rotateInputEvent == LEFT_SHIFT + button)
        operation = trackballMath::ROTATE;
    if (ctrl && rotateInputEvent == LEFT_CTRL + button)
        operation = trackballMath::ROTATE;
    if (alt && rotateInputEvent == LEFT_CTRL + button)
        operation = trackballMath::ROTATE;
    // Stored even when nothing matched: NONE replaces the previous drag's operation, and the
    // following drag steps do nothing.
    trackball->dragOperation = operation;
    // The drag starts from the surface point under the event, not under the
    // last position a move reported: a pointer that entered the window, or
    // came from a child widget, without a move aimed at the desktop left
    // that position stale, and the first step would jump the whole way.
    lastMouseX = event->x;
    lastMouseY = event->y;
    // beginDrag takes its anchor from the stored rays, so they are cast first. With neither a
    // drawing area nor a renderer the previous rays remain.
    if (RENDERING::RENDERSTATE::viewportstate area; drawingArea(context, area))
        computeRays(area);
    else if (renderer* r = rendererOf(context))
        computeRays(*r);
    trackball->beginDrag(static_cast<int>(event->x), static_cast<int>(event->y));
}

void trackballNode::onMouseLeftDragEnter(const inputEvent* event) { dragEnter(LEFT, event); }
void trackballNode::onMouseMiddleDragEnter(const inputEvent* event) { dragEnter(MIDDLE, event); }
void trackballNode::onMouseRightDragEnter(const inputEvent* event) { dragEnter(RIGHT, event); }

void trackballNode::onMouseDrag(const inputEvent* event)
{
    if (!event || !inputEnabled)
        return;
    // Each step goes to the event's own place: the scene follows the
    // pointer, whatever the frames drawn since the last step.
    lastMouseX = event->x;
    lastMouseY = event->y;
    if (RENDERING::RENDERSTATE::viewportstate area; drawingArea(context, area))
        computeRays(area);
    else if (renderer* r = rendererOf(context))
        computeRays(*r);
    // The trackball moves its anchor along with the step, so several events between two frames add
    // up instead of measuring from the start of the drag.
    trackball->drag();
}

void trackballNode::onMouseWheel(const inputEvent* event)
{
    if (!event || !inputEnabled)
        return;
    // The wheel does nothing while a key is down; without an input context this check is skipped.
    if (inputContext && inputContext->getKeyDownCount() > 0)
        return;
    // Zoom steps multiply: a wheel value of 1 takes scale 1 to about 0.83, -1 takes it to 1.2, and
    // opposite steps cancel unless a limit cut one off. The power is positive, so the factor never
    // changes sign.
    const float f = std::pow(1.2f, -event->wheel);
    scaleFactor *= f;
    clampAndPublishScale();
}

// ---- traversal -------------------------------------------------------------------------

void trackballNode::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    float w = ctx ? static_cast<float>(static_cast<int>(ctx->width)) : 0.0f;
    float h = ctx ? static_cast<float>(static_cast<int>(ctx->height)) : 0.0f;
    // A missing context or an empty window counts as 1 pixel: 800 by 0 is stored as 800 by 1.
    trackball->viewportWidth = w == 0.0f ? 1.0f : w;
    trackball->viewportHeight = h == 0.0f ? 1.0f : h;
    // Copied from the fields at each update, so a direct change to the trackball's sphere lasts
    // only until the next one.
    trackball->sphere.radius = trackballRadius;
    trackball->sphere.center = rotationCenter.cV();

    rotationMatrix = trackball->rotationMatrix;
    translationMatrix = matrix4f::getTranslate(trackball->translation);
    scaleMatrix = matrix4f::getScale(scaleFactor);

    // Row vectors: the left factor applies first. Rotate and scale about
    // the pivot, then pan.
    const point3f c = trackball->sphere.center;
    const matrix4f toPivot = matrix4f::getTranslate(-c);
    const matrix4f fromPivot = matrix4f::getTranslate(c);
    // Kept without the rotation because computeRays needs zoom and pan alone. With pivot (1, 0,
    // 0), scale 2 and pan (0, 3, 0), the point (2, 0, 0) goes to (1, 0, 0), (2, 0, 0), (3, 0, 0)
    // and ends at (3, 3, 0).
    scaleTranslateMatrix = toPivot * scaleMatrix.cV() * fromPivot * translationMatrix.cV();
    transform.world() = toPivot * trackball->rotationMatrix * fromPivot * scaleTranslateMatrix;

    trackballCamera = static_cast<const RENDERING::cameraState&>(*this);
    // The trackball's motion applies before the node's own view. Writing the product to a separate
    // camera leaves the node's view unchanged, so the motion is not multiplied in again at the
    // next update.
    trackballCamera.view() = transform.world().cV() * view().cV();
    trackballCamera.proj() = proj().cV();

    RENDERING::cameraStack* cameras = ctx ? ctx->getCameraStack() : nullptr;
    if (cameras)
        cameras->pushCameraState(&trackballCamera, false);
    SG::node::update(ctx, uctx);
    if (cameras)
        cameras->popCameraState(false);
}

void trackballNode::render(RENDERING::renderingContext* ctx)
{
    renderer* r = rendererOf(ctx);
    RENDERING::cameraStack* cameras = ctx ? ctx->getCameraStack() : nullptr;
    // The children are still rendered when there is no camera to push.
    if (!r || !cameras) {
        SG::node::render(ctx);
        return;
    }
    // The projection in force now: a trackball shared by windows of other
    // shapes gets each one's projection just before that window draws.
    trackballCamera.proj() = proj().cV();
    cameras->pushCameraState(&trackballCamera, true);
    // Follows the push, since the planes have to belong to the camera the children are drawn with.
    r->updateFrustum();
    if (manipulatorVisible)
        renderManipulator(ctx);

    // Refreshes the rays for this frame's matrices and viewport, even if the pointer has not
    // moved.
    computeRays(*r);
    SG::node::render(ctx);
    cameras->popCameraState(true);
}

void trackballNode::computeRays(const renderer& r)
{
    // The viewport in force: the renderer's copy of the one last applied.
    computeRays(r.getCurrentViewportState());
}

void trackballNode::computeRays(const RENDERING::RENDERSTATE::viewportstate& viewport)
{
    // Local rays inside the zoom and pan (the rotated scene's coordinates),
    // world ones outside everything.
    RENDERING::transformState local;
    local.world() = scaleTranslateMatrix;
    const int mx = static_cast<int>(lastMouseX), my = static_cast<int>(lastMouseY);
    // Passes the node itself as camera, whose view lacks the trackball's motion; local adds back
    // zoom and pan only. The ray thus lies between rotation and zoom, where turning the model does
    // not move the surface being dragged.
    renderer::pickRay(mx, my, viewport, *this, local, trackball->localRayOrigin, trackball->localRayDirection);
    renderer::unproject(local, *this, viewport, point3f(0, 0, 0), trackball->eyePoint);

    const RENDERING::transformState identity;
    // Pan rays leave the zoom out: translation is the last factor of the world matrix, so a plane
    // hit that moves by 0.5 shifts the scene by 0.5 at any scale.
    renderer::pickRay(mx, my, viewport, *this, identity, trackball->worldRayOrigin, trackball->worldRayDirection);
    const float cx = static_cast<float>(static_cast<int>(viewport.computedWidth)) / 2;
    const float cy = static_cast<float>(static_cast<int>(viewport.computedHeight)) / 2;
    point3f nearPoint, farPoint;
    // Two depths on the viewport's centre line give the viewing direction. Its sign does not
    // matter for panning, as a reversed normal describes the same plane.
    renderer::unproject(identity, *this, viewport, point3f(cx, cy, -1), nearPoint);
    renderer::unproject(identity, *this, viewport, point3f(cx, cy, 1), farPoint);
    trackball->viewDirection = (farPoint - nearPoint).normalize();
}

// Draws three rings around the pivot that show the trackball's radius. It relies on render having
// pushed trackballCamera, whose rotation turns the rings with the model.
void trackballNode::renderManipulator(RENDERING::renderingContext* ctx)
{
    renderer* r = rendererOf(ctx);
    RENDERING::transformStack* transforms = ctx ? ctx->getTransformStack() : nullptr;
    RENDERING::RENDERSTATE::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    if (!r || !transforms || !states)
        return;
    using VD = RENDERING::vertexDeclaration;
    // The unit circle is built only while the renderer does not hold it; radius and pivot go into
    // the matrices, so changing them needs no new buffer.
    if (!r->isCachedVertexBuffer(&manipulatorBuffer)) {
        manipulatorDeclaration.setMaskComponent(ringMask);
        r->cacheVertexDeclaration(&manipulatorDeclaration);
        manipulatorBuffer.setMaskComponent(ringMask);
        float positions[ringPoints * 3], normals[ringPoints * 3];
        const float pi = MATH::mathBase<float>::PI();
        for (unsigned i = 0; i < ringPoints; ++i) {
            // The last point closes the strip on the first.
            const float a = 2 * pi * static_cast<float>(i % (ringPoints - 1)) / static_cast<float>(ringPoints - 1);
            point3f p(std::cos(a), std::sin(a), 0);
            if (i == ringPoints - 1)
                p = point3f(1, 0, 0);
            // On a circle about the origin the outward normal is the position itself.
            point3f n = p;
            n.normalize();
            positions[3 * i] = p.x, positions[3 * i + 1] = p.y, positions[3 * i + 2] = p.z;
            normals[3 * i] = n.x, normals[3 * i + 1] = n.y, normals[3 * i + 2] = n.z;
        }
        r->cacheVertexBufferElement(&manipulatorBuffer, VD::VC_POS3F, positions, ringPoints);
        r->cacheVertexBufferElement(&manipulatorBuffer, VD::VC_NOR3F, normals, ringPoints);
    }

    using RENDERING::RENDERSTATE::colorMaterialstate;
    // Turned off so that the diffuse colour set below counts, not a vertex colour.
    colorMaterialstate colorMaterial(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    RENDERING::RENDERSTATE::materialstate material;
    const CORE::color none(0, 0, 0, 0), ambient(50, 50, 50, 50), specular(200, 200, 200, 255);
    const CORE::color diffuse = manipulatorColor.cV();
    material.set(none, ambient, diffuse, specular, 1.0f, none, ambient, diffuse, specular, 1.0f);
    const bool colorMaterialPushed = states->pushState(renderstate::RS_COLOR_MATERIAL, &colorMaterial, true);
    const bool materialPushed = states->pushState(renderstate::RS_MATERIAL, &material, true);

    // The current camera holds W = T(-p)·R·S·T(p)·T(t); S⁻¹ undoes the zoom
    // (S is uniform, so S⁻¹·R·S = R): the rings keep radius r in world units.
    const float radius = trackballRadius;
    // With radius 0.2 and scale 4 the ring is drawn at 0.05, and the camera's zoom brings it back
    // to 0.2. The shift to the pivot comes last, so scaling does not move the centre.
    const matrix4f ring = matrix4f::getScale(radius, radius, radius) * scaleMatrix.cV().getInverse()
        * matrix4f::getTranslate(rotationCenter.cV());
    // The circle lies in the xy plane; the quarter turns put copies into the xz and yz planes.
    // They stand on the left to turn the circle about its own centre, before it is moved to the
    // pivot.
    const matrix4f worlds[3]
        = {ring, matrix4f::getRotateDeg(90, 1, 0, 0) * ring, matrix4f::getRotateDeg(90, 0, 1, 0) * ring};
    for (const matrix4f& world : worlds) {
        RENDERING::transformState t;
        t.world() = world;
        transforms->pushTransformState(t, true);
        r->renderGeometry(&manipulatorDeclaration, &manipulatorBuffer, renderer::DRAW_LINE_STRIP, 0, ringPoints);
        transforms->popTransformState(true);
    }
    // Undone in reverse order, and only where the push reported success, so a state pushed by
    // someone else is not popped.
    if (materialPushed)
        states->popState(renderstate::RS_MATERIAL, true);
    if (colorMaterialPushed)
        states->popState(renderstate::RS_COLOR_MATERIAL, true);
}

} // namespace VYR::CAM
