/*
 * Supplies the default frame steps and camera commands that windows inherit. In each frame, update
 * passes the host's contexts down the scene tree, and render sets the projection before drawing
 * it. The toolbar handlers turn the clicked widget's value into a call of the matching virtual
 * operation, so a subclass that overrides the operation also changes what the button does. Camera
 * and host may be null, and the methods that need them then do nothing.
 */
#include "app/frame/winInterface.h"

#include "engine/gui/widget.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/renderingContext.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/system/inputEvent.h"
#include "engine/windows/winBase.h"

#include <cmath>

using namespace VYR;
using point3f = MATH::point3<float>;

namespace {

// The up vector must not be parallel to the eye, which is why the top and bottom rows use z. Rows
// are indexed by VIEW_PRESET and must keep its order.
struct axisView {
    point3f eye;
    point3f up;
};

// Eye on the axis at the preset distance, looking at the origin.
const axisView axisViews[winInterface::VIEW_PRESET_COUNT] = {
    {{0, winInterface::PRESET_DISTANCE, 0}, {0, 0, -1}}, // top
    {{0, -winInterface::PRESET_DISTANCE, 0}, {0, 0, 1}}, // bottom
    {{winInterface::PRESET_DISTANCE, 0, 0}, {0, 1, 0}},  // right
    {{-winInterface::PRESET_DISTANCE, 0, 0}, {0, 1, 0}}, // left
    {{0, 0, winInterface::PRESET_DISTANCE}, {0, 1, 0}},  // front
    {{0, 0, -winInterface::PRESET_DISTANCE}, {0, 1, 0}}, // rear
};

} // namespace

winInterface::winInterface(SYSTEM::winBase* host, CAM::trackballNode* camera)
    : camera(camera)
    , sceneController(host)
    , host(host)
{
}

// The controller is replaced as a whole, so this has to run before any node is added to the scene.
void winInterface::setHost(SYSTEM::winBase* window)
{
    host = window;
    sceneController = SG::sgController(window);
}

void winInterface::setCameraProjection(bool perspective)
{
    if (!camera || !host || !host->getRenderingContext())
        return;
    const RENDERING::renderingContext* context = host->getRenderingContext();
    const float width = static_cast<float>(context->width.cV());
    const float height = static_cast<float>(context->height.cV());
    // A drawing area of 1200 by 800 gives 1.5; a zero height would divide by zero.
    const float aspect = (height != 0.0f && width != 0.0f) ? width / height : 1.0f;
    camera->initProjectionMatrix(perspective, 45.0f, aspect, 0.01f, 20.0f);
}

winInterface::~winInterface()
{
    childList.clear();
    childList.shrink_to_fit();
    // The scene can hold modelRoot's address through its "cube" node. modelRoot is declared after
    // the controller and so is destroyed before it, hence the scene is given up here while both
    // still exist.
    sceneController.discard();
}

bool winInterface::update()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV() && host)
        root->update(host->getRenderingContext(), host->getUpdateContext());
    return true;
}

void winInterface::render()
{
    // Repeated in each frame with the present mode, so a changed drawing area gets its new aspect
    // ratio.
    setProjection(isPerspective());
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV() && host)
        root->render(host->getRenderingContext());
}

bool winInterface::isPerspective() { return camera && camera->isInitProjectionPerspective(); }

void winInterface::setViewPreset(int view, bool constrained)
{
    if (!camera || view < 0 || view >= VIEW_PRESET_COUNT)
        return;
    const axisView& preset = axisViews[view];
    camera->reset();
    camera->initViewMatrix(MATH::matrix4<float>::getLookAtLH(preset.eye, point3f(0, 0, 0), preset.up));
    camera->resetTranslationVector();
    camera->setScaleFactor(PRESET_SCALE);
    // The eye doubles as the axis, since it lies on the line through the origin: (3, 0, 0) for the
    // right view.
    if (constrained)
        camera->setRotationType(CAM::trackballNode::ROTATION_AXIS, preset.eye);
    else
        camera->setRotationType(CAM::trackballNode::ROTATION_FREE, preset.eye);
}

void winInterface::magnifyStep(bool direction) { magnify(direction ? 1.0f : -1.0f); }

void winInterface::magnify(float amount)
{
    if (camera)
        camera->magnify(amount);
}

void winInterface::resetView()
{
    if (!camera)
        return;
    // Read before the reset, which would otherwise lose them.
    const int rotationType = camera->getRotationType();
    const point3f axis = camera->getRotationAxis();
    camera->reset();
    camera->resetTranslationVector();
    if (rotationType != CAM::trackballNode::ROTATION_FREE)
        camera->setRotationType(rotationType, axis);
    camera->setScaleFactor(PRESET_SCALE);
}

float winInterface::clickedValue(const inputEvent* event)
{
    return (event && event->widget) ? event->widget->value.cV() : 0.0f;
}

void winInterface::onViewPresetClick(const inputEvent* event)
{
    // A value of 2.9 selects preset 2. An event without a widget reads as 0, the top view.
    setViewPreset(static_cast<int>(std::trunc(clickedValue(event))), false);
}

void winInterface::onViewPresetConstrainedClick(const inputEvent* event)
{
    setViewPreset(static_cast<int>(std::trunc(clickedValue(event))), true);
}

void winInterface::onProjectionClick(const inputEvent* event) { setProjection(clickedValue(event) != 0.0f); }

void winInterface::onMagnifyClick(const inputEvent* event) { magnifyStep(clickedValue(event) != 0.0f); }

void winInterface::onResetViewClick(const inputEvent*) { resetView(); }
