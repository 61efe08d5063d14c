/*
 * Lets the user place models by hand, seen in one, two or four views at once. The container holds
 * what the views share: the transforms in editedModels, the undo stack and the display switches. A
 * view's own Shift or Ctrl drag goes through setModelTransform, while a handle drag changes
 * manipMatrix, which calls onViewTransformChange; both write the entry's transform and then
 * rebuild the manipulators bound in other views. Matrices act on row vectors, so the left factor
 * applies first: a model's transform, then the view's fit. A view needs its container pointer
 * before loadGui and must be detached before the container goes.
 */
#include "app/tools/gwObjPosition.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gAxis.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/polylineCutIcons.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/transformState.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

using namespace VYR;
using MESH::EDITING::editMeshNode;
using SYSTEM::INPUT::inputEventDelegate;
using box3f = MATH::axisAlignedBox3<float>;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;
using RENDERING::renderer;
using RENDERING::RENDERSTATE::viewportstate;

// --- the drag arithmetic ------------------------------------------------------------------------------

namespace objectPosition {

// Points on an axis belong to the non-negative side, so the four cases cover the plane without
// gaps: (0, 5) is in 1, (-3, 0) in 2, (0, -2) in 4, and the centre itself in 1.
int quadrantOf(float x, float y)
{
    if (x >= 0 && y >= 0)
        return 1;
    if (x < 0 && y >= 0)
        return 2;
    if (x < 0 && y < 0)
        return 3;
    return 4;
}

// Gives the direction of the turn from u to v, which acos alone cannot tell: 1 for
// counter-clockwise, -1 for clockwise, 0 when the caller has to start again from v.
int rotationSign(const point3f& u, const point3f& v)
{
    const int a = quadrantOf(u.x, u.y), b = quadrantOf(v.x, v.y);
    // Within one quadrant the height decides. Right of the centre a rising y is counter-clockwise,
    // left of it a falling one is: from (50, 0) to (40, 40) gives 1, from (-50, 10) to (-40, 40)
    // gives -1. Equal heights get a sign too, which is harmless for equal vectors because their
    // angle is 0.
    if (a == b) {
        if (a == 1 || a == 4)
            return u.y < v.y ? 1 : -1;
        return u.y < v.y ? -1 : 1;
    }
    // One quadrant on, counter-clockwise or clockwise; 4 to 1 and every
    // jump across the centre start the turn again.
    if ((a == 1 && b == 2) || (a == 2 && b == 3) || (a == 3 && b == 4))
        return 1;
    if ((a == 2 && b == 1) || (a == 3 && b == 2) || (a == 4 && b == 3))
        return -1;
    return 0;
}

// Expects unit vectors. Rounding can bring their dot product to slightly more than 1, where acos
// yields NaN and would spoil the whole matrix, hence the clamp. The result lies in 0 to pi and has
// no direction.
float angleBetween(const point3f& u, const point3f& v) { return std::acos(std::clamp(u.dot(v), -1.0f, 1.0f)); }

// Both c and axis are in the model's own coordinates, because the turn is applied before start.
// The point c is carried to the origin, turned and carried back, so it ends up where start alone
// would put it.
matrix4f turnedAbout(const point3f& c, float angle, const point3f& axis, const matrix4f& start)
{
    return matrix4f::getTranslate(-c) * matrix4f::getRotateRad(angle, axis) * matrix4f::getTranslate(c) * start;
}

// The shift d is in the model's own coordinates, before m. If m scales by 2, a d of 2 along x
// moves the model by 4.
matrix4f movedBy(const point3f& d, const matrix4f& m) { return matrix4f::getTranslate(d) * m; }

} // namespace objectPosition

// --- the view ------------------------------------------------------------------------------------------

gwObjPosition::gwObjPosition(CAM::trackballNode* trackball, SYSTEM::winBase* owner, const std::string& name, bool main)
    : gwAppWindowInterface(trackball, owner)
    , viewName(name)
    , isMainView(main ? 1 : 0)
{
}

// Whichever of the view, its parent, its sub-views or the container goes first, the ones left must
// not keep a pointer to it. The sub-views are not deleted here, since the GUI owns them.
gwObjPosition::~gwObjPosition()
{
    // The GUI destroys windows in any order: every pointer to this view goes.
    if (parentView)
        for (gwObjPosition*& sub : parentView->subViews)
            if (sub == this)
                sub = nullptr;
    for (gwObjPosition* sub : subViews)
        if (sub)
            sub->parentView = nullptr;
    if (container && container->mainView == this)
        container->mainView = nullptr;
    detachContainer();
    if (highlightHandler)
        manipulator.highlighted.removeEventOnChangeValue(highlightHandler);
}

// Cuts the ties in both directions and may run twice, once from the container's destructor and
// once from the view's. The handler has to be unregistered while it is still held, because it
// calls into the container. Afterwards isBound() is false, so drags and handle changes do nothing.
void gwObjPosition::detachContainer()
{
    if (transformHandler)
        manipulator.manipMatrix.removeEventOnChangeValue(transformHandler);
    transformHandler = {};
    manipulator.onManipulationEnd = {};
    container = nullptr;
}

// True while the application reports work in progress. Input handlers check it first, so that
// transforms do not change under a running operation; without an application or state manager the
// answer is false.
bool gwObjPosition::busy() const
{
    return application && application->stateManager && application->stateManager->busy.cV();
}

bool gwObjPosition::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    if (!isMainView) {
        // Sub-views draw over the main view's area: depth cleared, colour
        // kept, no background of their own.
        if (auto* target = sceneController.getRenderTargetStateNode("RENDER_TARGET"))
            target->set(0, "", 0, 0, 0, 0, CORE::color(0, 0, 0, 255), 1.0f, 0, false, true, false, true, true);
        // The background quad leaves the chain; what hung below it hangs
        // below its parent. (Disabling it would skip the whole scene under
        // it, models included.)
        if (SG::node* quad = sceneController.getNode("gquad")) {
            SYSTEM::linker* parent = quad->getFrontMaster();
            // A copy of the list, because disconnecting a child changes the quad's own list while
            // the loop runs.
            const SYSTEM::linker::linkerList below = quad->getSlaves();
            for (SYSTEM::linker* child : below) {
                child->disconnect(quad);
                if (parent)
                    child->connectAfter(parent, quad, true);
            }
            if (parent)
                quad->disconnect(parent);
        }
        setDesktopColorNormal(CORE::color(0, 0, 0, 0));
    }
    auto down = inputEventDelegate::fromMethod<&gwObjPosition::onMouseDown>(this);
    auto dragStart = inputEventDelegate::fromMethod<&gwObjPosition::onDragStart>(this);
    auto drag = inputEventDelegate::fromMethod<&gwObjPosition::onDrag>(this);
    auto dragEnd = inputEventDelegate::fromMethod<&gwObjPosition::onDragEnd>(this);
    auto press = inputEventDelegate::fromMethod<&gwObjPosition::onPress>(this);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOWN, press);
    // Despite its name, onMouseDown answers the double click. Picking a model to bind the handles
    // therefore takes a double click, while a single press goes to onPress.
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, down);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_ENTER, dragStart);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG, drag);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_LEAVE, dragEnd);
    return true;
}

// Runs for the main view and for its sub-views alike. False means that the base window, the
// resource or one of the named widgets could not be had, and the pointers may then be partly
// filled.
bool gwObjPosition::loadGui()
{
    manipulator.registerCallbacks(this);
    if (!gwAppWindowInterface::loadGui())
        return false;
    manipulator.clearManipWith();
    manipulator.manipWith(MESH::EDITING::MANIPULATOR::manipulator::LEFT);
    manipulator.onManipulationEnd
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&gwObjPosition::onHandlesDone>(this));
    // The handles stay off until bindManipulatorToModel gives them a model.
    manipulator.inputEnabled = false;
    manipulator.active = false;
    if (container) {
        // The six visibility flags are linked to the container's switches, so one switch acts on
        // the manipulators of all the views linked to it.
        SYSTEM::field<bool>* flags[6]
            = {&manipulator.renderShape, &manipulator.renderControlPoints, &manipulator.renderScaleArrows,
                &manipulator.renderTranslationArrows, &manipulator.renderRotationCircles, &manipulator.renderCenter};
        for (int i = 0; i < 6; ++i)
            flags[i]->connect(&container->displaySwitches[i], true);
        // The handler carries this view as its argument, which tells the container whose
        // manipulator moved.
        transformHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&gwWizardContainerObjPosition::onViewTransformChange>(container, this));
        manipulator.manipMatrix.registerEventOnChangeValue(transformHandler);
    }
    highlightHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwObjPosition::mirrorInvertedFlag>(this));
    manipulator.highlighted.registerEventOnChangeValue(highlightHandler);

    GUI::guiController* gui = getController();
    if (!gui || !gui->openFromResource("winObjPosition.aui", "aui", this, viewName, true))
        return false;
    // The views load the same resource, so the view's name is put before the widget names to keep
    // them apart: the first sub-view finds its top button as gwObjPosition_0gTopView.
    toolbarView = gui->getWidgetgroup(viewName + "gToolbarView");
    frontView = gui->getItem(viewName + "gFrontView");
    rearView = gui->getItem(viewName + "gRearView");
    rightView = gui->getItem(viewName + "gRightView");
    leftView = gui->getItem(viewName + "gLeftView");
    topView = gui->getItem(viewName + "gTopView");
    bottomView = gui->getItem(viewName + "gBottomView");
    constrain = gui->getItem(viewName + "gConstrain");
    if (!toolbarView || !frontView || !rearView || !rightView || !leftView || !topView || !bottomView || !constrain)
        return false;
    toolbarView->setColorNormal(CORE::color(0, 0, 0, 25));
    toolbarView->gradient = 45;
    toolbarView->checked = true;
    const std::pair<GUI::item*, int> presets[] = {{topView, VIEW_TOP}, {bottomView, VIEW_BOTTOM},
        {rightView, VIEW_RIGHT}, {leftView, VIEW_LEFT}, {frontView, VIEW_FRONT}, {rearView, VIEW_REAR}};
    // The button carries its preset number as its value, which lets one handler serve all six;
    // onViewButtonClick casts it back to int.
    for (const auto& [button, preset] : presets) {
        button->value = static_cast<float>(preset);
        toolFrame::onClick(button, inputEventDelegate::fromMethod<&gwObjPosition::onViewButtonClick>(this));
    }
    toolFrame::onClick(constrain, inputEventDelegate::fromMethod<&gwObjPosition::onConstrainClick>(this));

    if (isMainView) {
        for (int i = 0; i < SUB_VIEWS; ++i) {
            // Loading again keeps the sub-views that already exist.
            if (subViews[i])
                continue;
            // Created with main set to false, so a sub-view makes no sub-views of its own and the
            // nesting stops here. The container is filled in before the widget is handed over,
            // because loadGui links the switches and the transform handler only if it finds one.
            auto* sub = new gwObjPosition(nullptr, host, viewName + "_" + std::to_string(i), false);
            sub->application = application;
            sub->container = container;
            sub->ownerWindowHandle = ownerWindowHandle;
            sub->parentView = this;
            // Ownership passes to the GUI with this call, and subViews keeps a plain pointer that
            // the sub-view's destructor clears. If the GUI refuses the widget, the slot stays
            // null, which is why users of subViews test for null.
            if (!gui->addWidget(std::unique_ptr<GUI::widget>(sub), this))
                continue;
            sub->visible = false;
            subViews[i] = sub;
        }
    }
    return true;
}

void gwObjPosition::applyLanguage()
{
    // toolbarView stands for all the widgets here: loadGui fails if any of them is missing, and
    // before loadGui there is nothing to label.
    if (!application || !toolbarView)
        return;
    frontView->setToolTip(application->getText(TEXT_FRONT));
    rearView->setToolTip(application->getText(TEXT_REAR));
    rightView->setToolTip(application->getText(TEXT_RIGHT));
    leftView->setToolTip(application->getText(TEXT_LEFT));
    topView->setToolTip(application->getText(TEXT_TOP));
    bottomView->setToolTip(application->getText(TEXT_BOTTOM));
    constrain->setToolTip(application->getText(TEXT_CONSTRAIN));
    toolbarView->autosize();
}

// Sets the projection and the fit before the scene is drawn. Both are recomputed on each call, so
// a model that is hidden or shown changes the fit with the next drawing.
void gwObjPosition::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    box3f box;
    if (container) {
        for (const winPlugin::modelList* list : {&container->editedModels, &container->contextModels})
            for (const auto& set : *list)
                for (const winPlugin::modelEntry& entry : set)
                    if (entry.mesh && entry.mesh->getVisible()) {
                        // The box is taken without the entry's transform. The fit therefore stays
                        // still while a model is dragged; otherwise the scene would rescale under
                        // the pointer and distort the drag.
                        const box3f& part = entry.mesh->computedBoundingBoxRef(false);
                        if (!part.isNull())
                            box.add(part);
                    }
    }
    // An empty box is (1, 1, 1) .. (-1, -1, -1): centre 0, diagonal sqrt 12.
    if (modelTransform)
        modelTransform->world() = fitTransform(box, 0.5f);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwObjPosition::renderOverlay()
{
    // The checked state of the toolbar doubles as the switch for drawing models. setDrawsModels
    // turns it off in the main view when sub-views cover it, so the models are not drawn there a
    // second time.
    if (!toolbarView || !toolbarView->checked.cV() || !container)
        return;
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return;
    const matrix4f fit = modelTransform ? modelTransform->world().cV() : matrix4f();
    RENDERING::transformStack* stack = context->getTransformStack();
    for (const auto& set : container->editedModels)
        for (const winPlugin::modelEntry& entry : set) {
            if (!entry.mesh)
                continue;
            if (application)
                application->applyModelMaterial(entry.mesh.get());
            if (stack) {
                // Absolute: the model's transform, then the view's fit.
                RENDERING::transformState placement;
                placement.initWorldMatrix(entry.transform * fit);
                stack->pushTransformState(placement, true);
            }
            entry.mesh->render(context);
            if (stack)
                stack->popTransformState(true);
        }
    // Context models have no placement applied here and cannot be picked or moved: they are
    // scenery around the edited ones.
    for (const auto& set : container->contextModels)
        for (const winPlugin::modelEntry& entry : set)
            if (entry.mesh) {
                if (application)
                    application->applyModelMaterial(entry.mesh.get());
                entry.mesh->render(context);
            }
    // Drawn after the models and left out while the application is busy, when the handles could
    // not be used anyway.
    if (!busy() && manipulator.active.cV() && isBound())
        manipulator.render(context);
}

void gwObjPosition::activate()
{
    gwAppWindowInterface::activate();
    applyLanguage();
}

// Also drops a drag in progress. The flags must go, since a leftover translating or rotating would
// keep the handles deaf at the next bind.
void gwObjPosition::reset()
{
    if (camera) {
        camera->rotationCenter = point3f(0, 0, 0);
        camera->setScaleFactor(PRESET_SCALE);
    }
    translating = rotating = modelDragPress = false;
    if (isMainView)
        layoutOneView();
}

// The container's handler does not check for a running operation, so the check is made here.
void gwObjPosition::undo(const inputEvent*)
{
    if (container && !busy()) {
        container->onUndoClick(nullptr);
        refresh();
    }
}

void gwObjPosition::redo(const inputEvent*)
{
    if (container && !busy()) {
        container->onRedoClick(nullptr);
        refresh();
    }
}

// --- layouts ---------------------------------------------------------------------------------------------

void gwObjPosition::setDrawsModels(bool on)
{
    // Hides the models and the axis gizmo together; the view itself stays in place as the parent
    // of its sub-views.
    if (toolbarView)
        toolbarView->checked = on;
    if (axisGizmo)
        axisGizmo->visible = on;
}

// onConstrainClick toggles, so it is called only when the wanted state differs from the present
// one. The null event makes it use the middle of the view.
void gwObjPosition::setConstrained(bool on)
{
    if (constrain && constrain->checked.cV() != on)
        onConstrainClick(nullptr);
}

// The button is set directly and not through onConstrainClick, which would replace the constraint
// just chosen by setViewPreset with an axis taken from the screen.
void gwObjPosition::setPreset(int preset, bool constrained)
{
    setViewPreset(preset, constrained);
    if (constrain)
        constrain->checked = constrained;
}

// Position and size are ignored for a hidden view, so callers pass zeros. A slot that could not be
// filled is passed over.
void gwObjPosition::placeSubView(int i, bool shown, float x, float y, float w, float h)
{
    gwObjPosition* sub = subViews[i];
    if (!sub)
        return;
    sub->visible = shown;
    if (!shown)
        return;
    sub->setPosition(x, y);
    sub->setWidth(w);
    sub->setHeight(h);
    sub->activate();
}

// The state that reset() returns to: the main view alone, drawing the models itself, seen from the
// front and turning freely.
void gwObjPosition::layoutOneView()
{
    setDrawsModels(true);
    for (int i = 0; i < SUB_VIEWS; ++i) {
        placeSubView(i, false, 0, 0, 0, 0);
        if (subViews[i])
            subViews[i]->applyLanguage();
    }
    applyLanguage();
    if (constrain && constrain->checked.cV())
        constrain->checked = false;
    setPreset(VIEW_FRONT, false);
}

void gwObjPosition::layoutTwoViews()
{
    setDrawsModels(false);
    const float w = getWidth(), h = getHeight();
    // Side by side at full height. A main view of 800 by 600 gives two views of 400 by 600, at x =
    // 0 and x = 400.
    placeSubView(0, true, 0, 0, w / 2, h);
    placeSubView(1, true, w / 2, 0, w / 2, h);
    placeSubView(2, false, 0, 0, 0, 0);
    placeSubView(3, false, 0, 0, 0, 0);
    applyLanguage();
    if (subViews[0])
        subViews[0]->setPreset(VIEW_FRONT, false);
    if (subViews[1])
        subViews[1]->setPreset(VIEW_TOP, true);
}

void gwObjPosition::layoutFourViews()
{
    setDrawsModels(false);
    const float w = getWidth(), h = getHeight();
    // y grows upwards: the top row sits at h / 2.
    placeSubView(0, true, 0, h / 2, w / 2, h / 2);
    placeSubView(1, true, w / 2, h / 2, w / 2, h / 2);
    placeSubView(2, true, 0, 0, w / 2, h / 2);
    placeSubView(3, true, w / 2, 0, w / 2, h / 2);
    // In the order of the slots: top left, top right, bottom left, bottom right. In a main view of
    // 800 by 600 they start at (0, 300), (400, 300), (0, 0) and (400, 0), each 400 by 300. The
    // bottom left view is the one that turns freely.
    const std::pair<int, bool> presets[SUB_VIEWS]
        = {{VIEW_FRONT, true}, {VIEW_RIGHT, true}, {VIEW_FRONT, false}, {VIEW_TOP, true}};
    for (int i = 0; i < SUB_VIEWS; ++i)
        if (subViews[i])
            subViews[i]->setPreset(presets[i].first, presets[i].second);
    applyLanguage();
}

// Takes the index of the selected button. Any value other than 1 or 2, such as a negative one for
// no selection, gives the single view.
void gwObjPosition::layout(int choice)
{
    if (choice == 1)
        layoutTwoViews();
    else if (choice == 2)
        layoutFourViews();
    else
        layoutOneView();
}

// --- the manipulator ---------------------------------------------------------------------------------------

bool gwObjPosition::isBound() const { return container && container->editedEntry(boundSet, boundModel) != nullptr; }

// Rebuilds the handles around a model from its entry; the entry is read and not changed. An index
// pair without a mesh leaves the earlier binding as it was. The pair arrives by value, so callers
// may pass boundModel and boundSet although they are reset on the way.
void gwObjPosition::bindManipulatorToModel(int model, int set)
{
    winPlugin::modelEntry* entry = container ? container->editedEntry(set, model) : nullptr;
    if (!entry || !entry->mesh)
        return;
    manipulator.active = true;
    // While this view drags the model itself the handles stay deaf: each
    // drag step binds again, and a manipulator taking the same drag would
    // move the model a second time.
    manipulator.inputEnabled = !translating && !rotating;
    const box3f box = entry->mesh->computedBoundingBoxRef(false);
    // Unbound while it is rebuilt: these changes are not the user's.
    boundSet = boundModel = -1;
    manipulator.reset();
    // The handles are sized and centred in model coordinates first, and the entry's transform
    // comes last so that it carries both along. A box from (0, 0, 0) to (2, 4, 6) gives a size of
    // (2, 4, 6) times BOX_MARGIN around (1, 2, 3). An empty mesh keeps the size left by reset().
    if (!box.isNull()) {
        manipulator.scaleManip((box.maximum - box.minimum) * BOX_MARGIN);
        manipulator.translateManip((box.minimum + box.maximum) * 0.5f);
    }
    manipulator.transform(entry->transform);
    boundSet = set;
    boundModel = model;
}

// While the pointer is over a handle the camera takes no input, so dragging the handle does not
// turn the view as well.
void gwObjPosition::mirrorInvertedFlag()
{
    if (camera)
        camera->inputEnabled = !manipulator.highlighted.cV();
}

// --- picking and drags ----------------------------------------------------------------------------------

void gwObjPosition::modelStates(
    int set, int model, matrix4f& world, matrix4f& view, matrix4f& projection, viewportstate& viewport)
{
    // The main view shares its camera with the main window, whose draws
    // leave their own aspect in it: this view's projection first.
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    winPlugin::modelEntry* entry = container ? container->editedEntry(set, model) : nullptr;
    const matrix4f fit = modelTransform ? modelTransform->world().cV() : matrix4f();
    // The same product as renderOverlay uses, so picking agrees with what is drawn. Without an
    // entry the fit alone remains, which lets onConstrainClick work with no model loaded.
    world = entry ? entry->transform * fit : fit;
    if (camera) {
        view = camera->getTrackballCamera().view().cV();
        // The projection just set: the trackball's copy may still hold
        // another window's.
        projection = camera->proj().cV();
    }
    const RENDERING::renderingContext* context = getRenderingContext();
    const int w = context ? context->width.cV() : static_cast<int>(getWidth());
    const int h = context ? context->height.cV() : static_cast<int>(getHeight());
    viewport = viewportstate(0, 0, w, h, false, viewportstate::VIEWPORT_FREE);
}

// From the model's own coordinates to the window: x and y in pixels, z the depth.
// unprojectModelPoint is the inverse and needs that depth to find its way back.
gwObjPosition::point3f gwObjPosition::projectModelPoint(int set, int model, const point3f& p)
{
    matrix4f world, view, projection;
    viewportstate viewport;
    modelStates(set, model, world, view, projection, viewport);
    point3f out;
    renderer::project(world, view, projection, viewport, p, out);
    return out;
}

gwObjPosition::point3f gwObjPosition::unprojectModelPoint(int set, int model, const point3f& window)
{
    matrix4f world, view, projection;
    viewportstate viewport;
    modelStates(set, model, world, view, projection, viewport);
    point3f out;
    renderer::unproject(world, view, projection, viewport, window, out);
    return out;
}

// Finds the visible edited model nearest to the viewer under the pointer. On success set and model
// hold its indices and hit the point in its own coordinates; without a hit these three keep what
// the caller put in.
bool gwObjPosition::pickModel(float x, float y, int& set, int& model, point3f& hit)
{
    if (!container)
        return false;
    bool found = false;
    float best = 0;
    int total = 0;
    std::ostringstream line;
    for (int s = 0; s < static_cast<int>(container->editedModels.size()); ++s) {
        const auto& list = container->editedModels[s];
        total += static_cast<int>(list.size());
        line << "gv[j] " << total << " ";
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            editMeshNode* node = list[i].mesh.get();
            if (!node || !node->getVisible() || node->fn() == 0)
                continue;
            matrix4f world, view, projection;
            viewportstate viewport;
            modelStates(s, i, world, view, projection, viewport);
            point3f origin, direction;
            renderer::pickRay(
                static_cast<int>(x), static_cast<int>(y), world, view, projection, viewport, origin, direction);
            point3f at;
            unsigned face = 0;
            if (!node->getRayIntersect(MATH::ray3<float>(origin, direction), at, face))
                continue;
            // The rays run in each model's own space, where lengths depend on that model's
            // transform and cannot be compared. The window depth is common to all, and the smaller
            // one is nearer. At equal depth the model found first stays.
            const float d = projectModelPoint(s, i, at).z;
            if (!found || d < best) {
                found = true;
                best = d;
                set = s;
                model = i;
                hit = at;
            }
        }
    }
    line << "totalMesh " << total << " res: " << found;
    if (found)
        line << " G " << set << "  i: " << model;
    SYSTEM::consoleLine(line.str());
    return found;
}

// Makes the model under the pointer the one the handles act on and lets the camera turn about its
// middle. A miss leaves both as they were.
void gwObjPosition::onMouseDown(const inputEvent* event)
{
    if (!event || busy())
        return;
    int set = -1, model = -1;
    point3f hit;
    if (!pickModel(event->x, event->y, set, model, hit))
        return;
    winPlugin::modelEntry* entry = container->editedEntry(set, model);
    const box3f box = entry->mesh->computedBoundingBoxRef(false);
    const point3f centre = (box.minimum + box.maximum) * 0.5f;
    if (camera) {
        const matrix4f fit = modelTransform ? modelTransform->world().cV() : matrix4f();
        // The camera needs the centre as drawn, so the box centre passes through the model's
        // transform and then the fit.
        camera->rotationCenter = centre * (entry->transform * fit);
        camera->resetTranslationVector();
    }
    bindManipulatorToModel(model, set);
}

void gwObjPosition::onDragStart(const inputEvent* event)
{
    if (!event || busy())
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    // Exactly one key may be down: Shift moves the model, Ctrl turns it. Both together do neither,
    // so the order of the tests below does not matter.
    if (!input || input->getKeyDownCount() != 1)
        return;
    const bool shift = input->keys[KEY_SHIFT].cV(), ctrl = input->keys[KEY_CTRL].cV();
    if (!shift && !ctrl)
        return;
    int set = -1, model = -1;
    point3f hit;
    if (!pickModel(event->x, event->y, set, model, hit))
        return;
    if (shift)
        startTranslation(event->x, event->y, set, model, hit);
    else
        startRotation(event->x, event->y, set, model);
}

void gwObjPosition::startTranslation(float, float, int set, int model, const point3f& hit)
{
    // Set before the model is bound, because bindManipulatorToModel reads the drag flags to decide
    // whether the handles listen.
    translating = true;
    modelDragPress = true;
    // The view does not turn under a model drag.
    if (camera)
        camera->inputEnabled = false;
    manipulator.inputEnabled = false;
    if (boundSet != set || boundModel != model)
        bindManipulatorToModel(model, set);
    // The grabbed point is kept in window coordinates. Its depth stays fixed for the whole drag,
    // so the model moves parallel to the screen.
    grabPoint = projectModelPoint(set, model, hit);
}

void gwObjPosition::startRotation(float x, float y, int set, int model)
{
    rotating = true;
    modelDragPress = true;
    if (camera)
        camera->inputEnabled = false;
    manipulator.inputEnabled = false;
    bindManipulatorToModel(model, set);
    // The angle is later measured from the anchor and applied to this stored transform, not added
    // step by step. Rounding errors do not pile up, and bringing the pointer back within the same
    // stretch brings the model back.
    rotationStart = container->editedEntry(set, model)->transform;
    rotationAnchor = point3f(x, y, 0);
    point3f axis
        = unprojectModelPoint(set, model, point3f(x, y, 0)) - unprojectModelPoint(set, model, point3f(x, y, 1));
    // The vector runs from depth 1 to depth 0 under the pointer, which is towards the viewer along
    // the line of sight, in the model's own coordinates as turnedAbout expects.
    axis.normalize();
    rotationAxis = axis;
}

void gwObjPosition::onDrag(const inputEvent* event)
{
    if (!event || busy())
        return;
    // Both steps are called, and each returns at once unless its own flag is set.
    translateStep(event->x, event->y);
    rotateStep(event->x, event->y);
}

// Moves the model by the way the pointer went since the last step. If the binding was lost during
// the drag, for example because the models were cleared, nothing happens.
void gwObjPosition::translateStep(float x, float y)
{
    if (!translating || !isBound())
        return;
    manipulator.inputEnabled = false;
    // Both points are unprojected anew with the present transform, since the last step has changed
    // it. Their difference is in model coordinates: under a transform that scales by 2, a pointer
    // move worth 4 units after scaling comes out as 2, and movedBy turns it into 4 again.
    const point3f p1 = unprojectModelPoint(boundSet, boundModel, point3f(x, y, grabPoint.z));
    const point3f p0 = unprojectModelPoint(boundSet, boundModel, grabPoint);
    grabPoint = point3f(x, y, grabPoint.z);
    const matrix4f moved = objectPosition::movedBy(p1 - p0, container->editedEntry(boundSet, boundModel)->transform);
    container->setModelTransform(boundSet, boundModel, this, moved);
    const matrix4f& m = container->editedEntry(boundSet, boundModel)->transform;
    std::ostringstream line;
    // Elements 12 to 14 hold the translation in this row-vector layout.
    line << "tr: " << m.m[12] << "  " << m.m[13] << "   " << m.m[14];
    SYSTEM::consoleLine(line.str());
}

// Turns the model by the angle that the pointer has swept around the centre of its box on screen
// since the anchor.
void gwObjPosition::rotateStep(float x, float y)
{
    if (!rotating || !isBound())
        return;
    manipulator.inputEnabled = false;
    winPlugin::modelEntry* entry = container->editedEntry(boundSet, boundModel);
    const box3f box = entry->mesh->computedBoundingBoxRef(false);
    const point3f c = (box.minimum + box.maximum) * 0.5f;
    // A turn about c leaves c in place, so this screen point stays the same throughout a rotation
    // drag.
    const point3f s = projectModelPoint(boundSet, boundModel, c);
    // With the centre at (100, 100), the anchor at (150, 100) and the pointer at (140, 140), the
    // vectors are (50, 0) and (40, 40): sign 1 and about 45 degrees. The z part is the same in
    // both and tiny beside such pixel distances.
    point3f u(rotationAnchor.x - s.x, rotationAnchor.y - s.y, 0 - s.z);
    point3f v(x - s.x, y - s.y, 0 - s.z);
    u.normalize();
    v.normalize();
    const int sign = objectPosition::rotationSign(u, v);
    // The direction is unclear, so the turn reached so far becomes the new start and the pointer
    // the new anchor. With the anchor in quadrant 1 and the pointer in 3 or 4, this step does not
    // turn the model and the next one measures from here. It also keeps a measured sweep within
    // half a turn, all that acos can express.
    if (sign == 0) {
        rotationStart = entry->transform;
        rotationAnchor = point3f(x, y, 0);
        return;
    }
    const float angle = static_cast<float>(sign) * objectPosition::angleBetween(u, v);
    container->setModelTransform(
        boundSet, boundModel, this, objectPosition::turnedAbout(c, angle, rotationAxis, rotationStart));
}

void gwObjPosition::onDragEnd(const inputEvent*)
{
    if (busy())
        return;
    // Read before the flags are cleared, as the camera is given back only after a model drag.
    const bool moved = rotating || translating;
    if (rotating) {
        rotating = false;
        manipulator.inputEnabled = true;
    }
    if (translating) {
        translating = false;
        manipulator.inputEnabled = true;
    }
    // The camera listens again unless the pointer rests on a handle, the same rule as in
    // mirrorInvertedFlag.
    if (moved && camera)
        camera->inputEnabled = !manipulator.highlighted.cV();
    // A view drag records nothing: the next record (a handle drag's end, a
    // Reset or an activation) takes the transforms as they are then.
}

void gwObjPosition::onHandlesDone()
{
    // The manipulator hears every left drag and click, those of the view's
    // own Shift or Ctrl drags too: their ends, and the click that closes
    // their press, record nothing.
    if (translating || rotating || modelDragPress || !container)
        return;
    // A click on a handle that moved nothing leaves no record, because the container compares with
    // the top record first.
    container->pushTransformUndoRecord();
}

// Keeps the present constraint: only the direction of view changes, not the state of the button.
void gwObjPosition::onViewButtonClick(const inputEvent* event)
{
    if (!event || !event->widget)
        return;
    const int preset = static_cast<int>(event->widget->value.cV());
    setViewPreset(preset, constrain && constrain->checked.cV());
}

// Toggles between free turning and turning about one axis, and keeps the button in step. A null
// event is allowed and comes from setConstrained.
void gwObjPosition::onConstrainClick(const inputEvent* event)
{
    if (!constrain || !camera)
        return;
    if (constrain->checked.cV()) {
        constrain->checked = false;
        camera->setRotationType(CAM::trackballNode::ROTATION_FREE, point3f(0, 0, 1));
        return;
    }
    constrain->checked = true;
    // The axis is the line of sight through the click, or through the middle of the view when
    // there is no event.
    const float x = event ? event->x : getWidth() / 2, y = event ? event->y : getHeight() / 2;
    point3f axis = unprojectModelPoint(0, 0, point3f(x, y, 0)) - unprojectModelPoint(0, 0, point3f(x, y, 1));
    axis.normalize();
    camera->setRotationType(CAM::trackballNode::ROTATION_AXIS, axis);
}

// --- the container -------------------------------------------------------------------------------------

gwWizardContainerObjPosition::gwWizardContainerObjPosition(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, NAME, trackball, gwObjPosition::STATE_ID)
{
    // All parts of the manipulator are shown at first; views link their flags to these fields in
    // loadGui.
    for (auto& s : displaySwitches)
        s = true;
}

// The views may outlive the container, and their handlers point into it, so they are detached
// while collectViews can still reach them. The engines go before the undo stack, to which loadGui
// has bound them.
gwWizardContainerObjPosition::~gwWizardContainerObjPosition()
{
    for (gwObjPosition* view : collectViews())
        view->detachContainer();
    engines.clear();
    undoStack.clear();
}

// Turns a pair of indices into an entry, or null when either is out of range, -1 included. Views
// keep the indices and not the pointer, so a binding whose model has gone simply stops being
// bound.
winPlugin::modelEntry* gwWizardContainerObjPosition::editedEntry(int set, int model)
{
    if (set < 0 || model < 0 || set >= static_cast<int>(editedModels.size())
        || model >= static_cast<int>(editedModels[set].size()))
        return nullptr;
    return &editedModels[set][model];
}

bool gwWizardContainerObjPosition::loadGui()
{
    // A repeated load keeps the existing view. The container is set at once, since the view's
    // loadGui needs it to link switches and handlers.
    if (!mainView) {
        mainView = new gwObjPosition(trackball, this, "gwObjPosition", true);
        mainView->container = this;
        tools.push_back(mainView);
    }
    if (!loadToolFrame(false))
        return false;
    setExpanded(true);
    loadPolylineCutIcons(*this);
    GUI::guiController* gui = getController();
    const std::string prefix = "gwWizardContainerObjPosition_";
    if (!gui || !gui->openFromResource("gwWizardContainerObjPosition.aui", "aui", this, prefix, true))
        return false;
    toolbox = gui->getToolbox(prefix + "gWcToolbox");
    positionCommands = gui->getWidgetgroup(prefix + "gWcWidgetgroupCommand");
    resetItem = gui->getItem(prefix + "gReset");
    undoItem = gui->getItem(prefix + "gUndo");
    redoItem = gui->getItem(prefix + "gRedo");
    viewChoice = gui->getButtongroup(prefix + "gButtongroup");
    win1 = gui->getItem(prefix + "gWin1");
    win2 = gui->getItem(prefix + "gWin2");
    win4 = gui->getItem(prefix + "gWin4");
    if (!toolbox || !positionCommands || !resetItem || !undoItem || !redoItem || !viewChoice || !win1 || !win2 || !win4)
        return false;
    positionCommands->setShadow(GUI::WIDGET_SHADOW(3));
    toolbox->gradient = 45;
    viewChoice->setSkinAsItem(true);
    childList.push_back(toolbox);
    refreshPanels();
    if (application && application->settings)
        application->settings->trackballVisible = false;
    setExpanded(true);
    prevItem->enabled = false;
    nextItem->enabled = false;

    toolFrame::onClick(resetItem, inputEventDelegate::fromMethod<&gwWizardContainerObjPosition::onResetClick>(this));
    toolFrame::onClick(undoItem, inputEventDelegate::fromMethod<&gwWizardContainerObjPosition::onUndoClick>(this));
    toolFrame::onClick(redoItem, inputEventDelegate::fromMethod<&gwWizardContainerObjPosition::onRedoClick>(this));
    auto select = inputEventDelegate::fromMethod<&gwWizardContainerObjPosition::onViewCountSelect>(this);
    viewChoice->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, select);
    applyLanguage();
    // Starts with no models, no records and a single view. It comes after the widgets have been
    // found, and the buttons are then bound to an empty stack.
    reset();
    engines.bindUndo(application, undoItem->enabled, stateId, undoStack);
    // Reset shares the binding of Undo, so the two buttons are enabled and disabled together.
    engines.bindUndo(application, resetItem->enabled, stateId, undoStack);
    engines.bindRedo(application, redoItem->enabled, stateId, undoStack);
    nextItem->enabled = true;
    cancelItem->enabled = true;
    return true;
}

void gwWizardContainerObjPosition::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    // A check of the toolbox is enough for the items below: loadGui fails unless all of them were
    // found.
    if (application && toolbox) {
        toolbox->setCaption(application->getText(TEXT_TITLE), true);
        resetItem->setToolTip(application->getText(TEXT_RESET));
        undoItem->setToolTip(application->getText(TEXT_UNDO));
        redoItem->setToolTip(application->getText(TEXT_REDO));
        toolbox->autosize();
    }
    refreshPanels();
}

void gwWizardContainerObjPosition::activate()
{
    gwWizardContainer::activate();
    if (application && application->settings)
        application->settings->trackballVisible = false;
    if (mainView)
        mainView->activate();
    // Records the transforms as they are before the user moves anything, so that undo has a first
    // state to go back to. reset() empties the stack, so the next activation records a new one.
    if (undoStack.undoSize.cV() == 0)
        pushTransformUndoRecord();
    rebuildCommandPanel(0);
    refreshPanels();
}

// Empties the tool for the next use.
void gwWizardContainerObjPosition::reset()
{
    gwWizardContainer::reset();
    winPlugin::clear();
    undoStack.clear();
    for (gwObjPosition* view : collectViews()) {
        // A leftover pair of indices would bind the handles to whatever model takes that place
        // later. Hidden sub-views are unbound too.
        view->boundSet = view->boundModel = -1;
        view->manipulator.active = false;
        view->manipulator.inputEnabled = false;
    }
    if (mainView)
        mainView->layoutOneView();
}

// Does nothing if the user declines the question. Otherwise the work is dropped, the trackball
// that loadGui and activate had hidden is shown again, and the application returns to its work
// state.
void gwWizardContainerObjPosition::onCancel(const inputEvent*)
{
    if (!toolFrame::askCancel(application))
        return;
    reset();
    if (application && application->settings)
        application->settings->trackballVisible = true;
    if (application && application->stateManager)
        application->stateManager->setState(STATE_WORK, 0);
}

// The main view comes first, then the sub-views that exist, hidden ones included, so their handles
// are up to date when a layout shows them.
std::vector<gwObjPosition*> gwWizardContainerObjPosition::collectViews()
{
    std::vector<gwObjPosition*> views;
    if (!mainView)
        return views;
    views.push_back(mainView);
    for (gwObjPosition* sub : mainView->subViews)
        if (sub)
            views.push_back(sub);
    return views;
}

// Brings the handles back in line after transforms were changed from outside them. Views may be
// bound to different models; each keeps its own.
void gwWizardContainerObjPosition::rebindManipulators()
{
    for (gwObjPosition* view : collectViews())
        if (view->isBound())
            view->bindManipulatorToModel(view->boundModel, view->boundSet);
}

// The way in for changes that do not come from a handle. The entry is written first because
// binding reads the transform from it. The given view is bound to this model even if it held
// another; null binds no further view.
void gwWizardContainerObjPosition::setModelTransform(int set, int model, gwObjPosition* view, const matrix4f& m)
{
    winPlugin::modelEntry* entry = editedEntry(set, model);
    if (!entry)
        return;
    entry->transform = m;
    if (view)
        view->bindManipulatorToModel(model, set);
    rebindManipulators();
}

// Runs when a view's manipMatrix changes. A view that is being rebuilt counts as unbound and is
// turned away here, which keeps a rebind from calling itself back without end.
void gwWizardContainerObjPosition::onViewTransformChange(gwObjPosition* view)
{
    if (!view || !view->isBound())
        return;
    winPlugin::modelEntry* entry = editedEntry(view->boundSet, view->boundModel);
    entry->transform = view->manipulator.manipMatrix.cV();
    // The view that sent the change is left out, as a rebuild would reset the handle in the user's
    // hand. Rebinding the others changes their matrices too, and those calls end at the test
    // above.
    for (gwObjPosition* other : collectViews())
        if (other != view && other->isBound())
            other->bindManipulatorToModel(other->boundModel, other->boundSet);
}

// Copies the transforms in the shape of editedModels, one inner list for each set, empty sets
// included, so the indices match when the record is applied.
gwWizardContainerObjPosition::transformList gwWizardContainerObjPosition::currentTransforms() const
{
    transformList out;
    for (const auto& set : editedModels) {
        out.emplace_back();
        for (const winPlugin::modelEntry& entry : set)
            out.back().push_back(entry.transform);
    }
    return out;
}

// Records the present state, after a change and not before it. Nothing is pushed when the top
// record already holds the same transforms.
void gwWizardContainerObjPosition::pushTransformUndoRecord()
{
    const transformList now = currentTransforms();
    // An empty stack or a record of another type gives null here, and the new record is pushed
    // without a comparison.
    if (auto* top = dynamic_cast<transformRecord*>(undoStack.getTopRecord())) {
        const transformList& stored = top->getRecord();
        // A record of another shape (models added or removed) differs.
        bool same = stored.size() == now.size();
        for (size_t s = 0; same && s < now.size(); ++s) {
            same = stored[s].size() == now[s].size();
            // Compares bytes, not values within a tolerance: the smallest change of a number
            // counts as a difference.
            for (size_t i = 0; same && i < now[s].size(); ++i)
                same = std::memcmp(&stored[s][i], &now[s][i], sizeof(matrix4f)) == 0;
        }
        if (same)
            return;
    }
    // One delegate serves undo and redo, because a record holds complete transforms and not a
    // difference; applying it is the same act in both directions.
    auto apply = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwWizardContainerObjPosition::applyTransformRecord>(this));
    undoStack.push(new transformRecord(now, apply, apply));
}

void gwWizardContainerObjPosition::applyTransformRecord(transformList* stored)
{
    if (!stored)
        return;
    // Bounded by both shapes, since models may have been added or removed since the record was
    // made. If it holds two models of a set that now has three, the third keeps its transform.
    for (size_t s = 0; s < stored->size() && s < editedModels.size(); ++s)
        for (size_t i = 0; i < (*stored)[s].size() && i < editedModels[s].size(); ++i)
            editedModels[s][i].transform = (*stored)[s][i];
    rebindManipulators();
}

// Puts all edited models back to their unmoved place, not just the bound one.
void gwWizardContainerObjPosition::onResetClick(const inputEvent*)
{
    if (application && application->stateManager && application->stateManager->busy.cV())
        return;
    for (auto& set : editedModels)
        for (winPlugin::modelEntry& entry : set)
            entry.transform = matrix4f::IDENTITY();
    // Pushed after the change like the other records, so Reset can itself be undone. If all the
    // models were already unmoved and the top record says so, nothing is added.
    pushTransformUndoRecord();
    rebindManipulators();
}

void gwWizardContainerObjPosition::onUndoClick(const inputEvent*)
{
    undoStack.undo();
    refresh();
}

void gwWizardContainerObjPosition::onRedoClick(const inputEvent*)
{
    undoStack.redo();
    refresh();
}

// The index of the chosen button decides the layout, with 0 for the single view.
void gwWizardContainerObjPosition::onViewCountSelect(const inputEvent*)
{
    if (mainView && viewChoice)
        mainView->layout(viewChoice->getItemSelect());
}
