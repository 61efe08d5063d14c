/*
 * Lets the user place points along one dental arch and reads off the length of the curve through
 * them. Activation copies the stored arch line of the current model set into a working polyline,
 * the point modifier edits that polyline in place, and each finished edit goes to the undo stack
 * as a record of the whole polyline. Every drawn overlay rebuilds the curve from the working
 * points and refreshes the length label from it. The edits reach the model set only when the
 * wizard's next step stores them, before the tool is reset. The container at the end hosts the
 * tool in the wizard frame and passes activation on to it.
 */
#include "app/tools/arcMeasures.h"

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gToolboxes.h"
#include "app/tools/measuresToolSupport.h"
#include "engine/editing/editingUndoRecords.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"

using namespace VYR;
using MESH::EDITING::MODIFIER::polylineUndoRedoRecord;
using SYSTEM::INPUT::inputEventDelegate;
using point3f = MATH::point3<float>;
using RS = RENDERING::RENDERSTATE::renderstate;

namespace {

// Passed when the layout is loaded and put before each widget name in the lookups of initScene, so
// the two must stay the same.
constexpr const char* PREFIX = "arcMeasures_";

// Same number of points at the same positions.
bool samePositions(const gwMeasuresArc::descriptor& a, const gwMeasuresArc::descriptor& b)
{
    // Decides whether an edit is worth an undo record. The comparison is exact and follows the
    // order of the points, so the same points in reverse count as a change; three points against
    // four differ at once, and two empty polylines are equal.
    if (a.controlPoints.size() != b.controlPoints.size())
        return false;
    for (std::size_t i = 0; i < a.controlPoints.size(); ++i)
        if (!(a.controlPoints[i].position == b.controlPoints[i].position))
            return false;
    return true;
}

} // namespace

// --- construction --------------------------------------------------------------------------------

gwMeasuresArc::gwMeasuresArc(CAM::trackballNode* camera, SYSTEM::winBase* owner) : gwAppWindowInterface(camera, owner)
{
    curve.lineColor = CURVE_COLOUR;
}

gwMeasuresArc::~gwMeasuresArc()
{
    // If the window goes while the pointer is over a point, the camera's input is still off, and
    // this turns it back on.
    resumeTrackball();
    pointModifier.unRegisterCallbacks(this);
    pointModifier.set(nullptr);
    // The records share the modifier's descriptor type only; they go first.
    undoStack.clear();
}

bool gwMeasuresArc::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    measuresTool::loadPictures(gui);
    if (!gui->openFromResource("arcMeasures.aui", "aui", this, PREFIX, true))
        return false;
    const std::string prefix = PREFIX;
    toolbox = gui->getToolbox(prefix + "gToolbox");
    commandGroup = gui->getWidgetgroup(prefix + "gWidgetgroupCommand");
    clearItem = gui->getItem(prefix + "gClear");
    undoItem = gui->getItem(prefix + "gUndo");
    redoItem = gui->getItem(prefix + "gRedo");
    showSegments = gui->getCheckbox(prefix + "gCheckboxShowSegment");
    lengthLabel = gui->getLabel(prefix + "gLabelLenght");
    // One widget missing from the layout fails the load, so code that runs once guiReady is set
    // can use these pointers without checking each.
    if (!toolbox || !commandGroup || !clearItem || !undoItem || !redoItem || !showSegments || !lengthLabel)
        return false;

    commandGroup->setShadow(GUI::WIDGET_SHADOW(3));
    toolbox->visible.connect(&visible, true);
    toolbox->gradient = 45;
    showSegments->checked = false;

    auto onClear = inputEventDelegate::fromMethod<&gwMeasuresArc::onClearClick>(this);
    auto onUndo = inputEventDelegate::fromMethod<&gwMeasuresArc::undo>(this);
    auto onRedo = inputEventDelegate::fromMethod<&gwMeasuresArc::redo>(this);
    auto onShow = inputEventDelegate::fromMethod<&gwMeasuresArc::onShowSegmentChange>(this);
    clearItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onClear);
    undoItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onUndo);
    redoItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onRedo);
    // Checked and unchecked share one handler, which reads the box itself rather than the event.
    showSegments->registerInputEventCallBack(SYSTEM::INPUT::CHECKED, onShow);
    showSegments->registerInputEventCallBack(SYSTEM::INPUT::UNCHECKED, onShow);

    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->stateSet.insert(STATE_ARCH_MEASURES);

    // The pointer over a point, when it arrives, moves or presses, stops
    // the trackball before a drag can begin.
    auto onMove = inputEventDelegate::fromMethod<&gwMeasuresArc::onMouseMoveOverPoints>(this);
    for (auto type : {SYSTEM::INPUT::MOUSE_MOVE_ENTER, SYSTEM::INPUT::MOUSE_MOVE, SYSTEM::INPUT::MOUSE_LEFT_DOWN,
             SYSTEM::INPUT::MOUSE_MOVE_LEAVE})
        registerInputEventCallBack(type, onMove);
    pointModifier.inputEnabled = true;
    pointModifier.addWhileDragging = false;
    pointModifier.displayFlags.setMask(DISPLAY_POINTS);
    pointModifier.clearManipWith();
    pointModifier.manipWith(modifier::LEFT_SHIFT);
    pointModifier.manipWith(modifier::LEFT);
    pointModifier.registerCallbacks(this);
    // A change is recorded once it is done: a placed or removed point with
    // its double click, a moved one at the end of its drag.
    pointModifier.onManipulationEnd = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwMeasuresArc::pushArchUndoRecord>(this));
    pointModifier.closedPolyline = false;
    // A case keeps no more.
    pointModifier.maxControlPoints = orthoModelSet::MAX_ARCH_POINTS;

    engines.bindUndo(application, undoItem->enabled, STATE_ARCH_MEASURES, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE_ARCH_MEASURES, undoStack);
    // Must come before applyLanguage, which returns without setting a text while the flag is
    // false.
    guiReady = true;
    applyLanguage();
    reset();
    return true;
}

int gwMeasuresArc::showModelMode() const { return toolFrame::showModelMode(application); }

// --- language and lifecycle ------------------------------------------------------------------------

void gwMeasuresArc::applyLanguage()
{
    if (!guiReady || !application)
        return;
    toolbox->setCaption(application->getText(TEXT_TOOLBOX), true);
    clearItem->setToolTip(application->getText(TEXT_CLEAR));
    undoItem->setToolTip(application->getText(TEXT_UNDO));
    redoItem->setToolTip(application->getText(TEXT_REDO));
    showSegments->setCaption(application->getText(TEXT_SHOW_SEGMENTS), true);
    toolbox->autosize();
    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->showHelp(0, application->getText(TEXT_HELP_TITLE), application->getText(TEXT_HELP), true);
}

void gwMeasuresArc::render() { toolFrame::fitModelsToView(*this); }

void gwMeasuresArc::activate()
{
    // Mode 1 picks arch 1 and any other mode arch 0. onWizardNext writes back to this same index,
    // so it has to be settled before the points are loaded.
    activeArch = showModelMode() == 1 ? 1 : 0;
    gwAppWindowInterface::activate();
    // The help toolbox is shared: it shows this tool's help again.
    applyLanguage();
    gToolboxHelp* help = toolFrame::helpToolbox(application);
    // The list is assigned afresh rather than extended, so repeated activations do not pile up
    // toolboxes in it.
    childList = {toolbox};
    if (help && help->toolbox)
        childList.push_back(help->toolbox);
    if (help) {
        help->setSamplePanelVisible(true);
        if (help->samplePicture)
            help->samplePicture->setPicture("RES_ORTHO_ARCH_MEASURES_SAMPLE");
    }
    if (container)
        container->refreshPanels();
    if (application && application->settings)
        application->settings->trackballVisible = false;

    // The reset has to precede the loading below, because it empties the working polyline and the
    // undo stack. With no current model set the tool then starts on an empty polyline.
    reset();
    orthoModelSet* set = toolFrame::currentModelSet(application);
    if (set)
        measuresTool::toDescriptor(set->archLines[activeArch], &set->mesh(activeArch), arch);
    arch.updateControlPoint();
    pointModifier.set(&arch);
    resetView();
    measuresTool::lookAtOcclusalSide(camera, showModelMode() == 0 ? 0 : 1);
    // The loaded polyline becomes the first record on the emptied stack, the state that the first
    // edit can be undone to.
    pushArchUndoRecord();
}

// Drops the working points without storing them, so anything to be kept must be in the model set
// beforehand.
void gwMeasuresArc::reset()
{
    resumeTrackball();
    pointModifier.clear();
    arch.meshes.clear();
    arch.controlPoints.clear();
    pointModifier.set(&arch);
    undoStack.clear();
    // The checkbox is null until initScene has found it, so an earlier reset skips the display
    // part. The mask is set here directly and so does not depend on the checkbox's event.
    if (showSegments) {
        if (showSegments->checked.cV())
            showSegments->checked = false;
        pointModifier.displayFlags.setMask(DISPLAY_POINTS);
    }
}

void gwMeasuresArc::onShowSegmentChange(const inputEvent*)
{
    pointModifier.displayFlags.setMask(
        showSegments && showSegments->checked.cV() ? DISPLAY_POINTS_AND_LINE : DISPLAY_POINTS);
}

// --- undo ------------------------------------------------------------------------------------------------

void gwMeasuresArc::pushArchUndoRecord()
{
    // An edit that leaves every position as in the top record adds nothing, such as a drag that
    // ends where it began. Without this, an undo step could appear to do nothing.
    if (const auto* top = dynamic_cast<const polylineUndoRedoRecord*>(undoStack.getTopRecord()))
        if (samePositions(top->getPolyline(), arch))
            return;
    // One delegate serves both directions, since undo and redo alike put a whole stored polyline
    // back.
    const SYSTEM::sharedPointer<SYSTEM::delegate> apply(
        SYSTEM::delegate1::fromMethod<&gwMeasuresArc::applyArchUndoRecord>(this));
    undoStack.push(new polylineUndoRedoRecord(arch, apply, apply));
}

void gwMeasuresArc::applyArchUndoRecord(const descriptor* stored)
{
    if (!stored)
        return;
    // The modifier is detached while the polyline it edits is overwritten, then attached again to
    // work on the restored points.
    pointModifier.set(nullptr);
    arch = *stored;
    pointModifier.set(&arch);
}

void gwMeasuresArc::undo(const inputEvent*) { undoStack.undo(); }

void gwMeasuresArc::redo(const inputEvent*) { undoStack.redo(); }

// Clearing is itself an undoable edit. With five points, the top record holds five against none
// now, so an empty polyline is pushed; a second click compares none with none and pushes nothing.
void gwMeasuresArc::onClearClick(const inputEvent*)
{
    arch.controlPoints.clear();
    pointModifier.clear();
    pointModifier.set(&arch);
    pushArchUndoRecord();
}

// --- the trackball over points ------------------------------------------------------------------------

void gwMeasuresArc::onMouseMoveOverPoints(const inputEvent* event)
{
    if (!event || !camera)
        return;
    // Once the pointer leaves the window or the modifier takes no input, no later hit test can be
    // relied on to release the camera, so it is released here.
    if (event->type == SYSTEM::INPUT::MOUSE_MOVE_LEAVE || !pointModifier.inputEnabled.cV()) {
        resumeTrackball();
        return;
    }
    MATH::ray3<float> r;
    RENDERING::renderer::pickRay(static_cast<int>(event->x), static_cast<int>(event->y),
        pointModifier.getCurrentViewportState(), pointModifier.getCurrentManipCameraState(),
        pointModifier.getCurrentManipTransformState(), r.origin, r.direction);
    std::vector<MESH::EDITING::MANIPULATOR::hitPoint> hits;
    pointModifier.intersectRay(r, hits);
    const bool over = !hits.empty();
    // The camera is touched only on a change between over and not over a point. Ten moves across
    // one point switch its input off once, and the first move that misses switches it on again.
    if (over && !trackballSuspended) {
        trackballSuspended = true;
        camera->inputEnabled = false;
    } else if (!over && trackballSuspended) {
        resumeTrackball();
    }
}

// Gives back only what this tool took: without the flag set it does nothing, so it can be called
// from reset, the destructor and the mouse handler alike without enabling a camera that was
// disabled elsewhere.
void gwMeasuresArc::resumeTrackball()
{
    if (!trackballSuspended)
        return;
    trackballSuspended = false;
    if (camera)
        camera->inputEnabled = true;
}

// --- drawing --------------------------------------------------------------------------------------------

void gwMeasuresArc::renderOverlay()
{
    if (!toolFrame::renderShownArches(*this))
        return;
    RENDERING::renderingContext* context = getRenderingContext();
    pointModifier.render(context);

    std::vector<point3f> positions;
    positions.reserve(arch.controlPoints.size());
    for (const auto& p : arch.controlPoints)
        positions.push_back(p.position);
    // Rebuilding from the current points on each draw lets drags, undo and clear show up without
    // telling the curve. It must also precede curveLength below, which measures this curve.
    curve.init(positions, {}, {}, false);
    using RENDERING::RENDERSTATE::zbufferstate;
    // The ALWAYS depth test keeps the curve visible where the model would hide it. The state is
    // popped only if the push succeeded, which keeps the stack balanced.
    zbufferstate overModel(false, zbufferstate::ALWAYS, true, false);
    auto* states = context->getRenderStateStack();
    const bool pushed = states && states->pushState(RS::RS_ZBUFFER, &overModel, true);
    curve.render(context);
    if (pushed)
        states->popState(RS::RS_ZBUFFER, true);

    if (lengthLabel) {
        const std::string text
            = application->getText(TEXT_LENGTH) + ": " + measuresTool::streamFormat(curveLength()) + " mm";
        // The caption is set only when the text differs, so an unchanged length does not touch the
        // label on every frame.
        if (lengthLabel->getCaption() != text)
            lengthLabel->setCaption(text, true);
    }
}

float gwMeasuresArc::curveLength() const
{
    // Two points are measured as a straight line from the points themselves: (0,0,0) and (3,4,0)
    // give 5. Any other count uses the curve as last built by renderOverlay.
    if (arch.controlPoints.size() == 2)
        return (arch.controlPoints[1].position - arch.controlPoints[0].position).length();
    return curve.computeLenght();
}

void gwMeasuresArc::onWizardNext(const inputEvent*)
{
    if (!application)
        return;
    // Storing comes before the return to the work view, whose callback resets the tool and would
    // empty the points first. Without a current model set they are not stored.
    if (orthoModelSet* set = toolFrame::currentModelSet(application))
        measuresTool::toStored(arch, set->archLines[activeArch]);
    toolFrame::returnToWorkView(application, [this] {
        if (container)
            container->reset();
        else
            reset();
    });
}

// --- the container ------------------------------------------------------------------------------------

gwWizardContainerArcMS::gwWizardContainerArcMS(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, NAME, trackball, STATE_ARCH_MEASURES)
{
}

bool gwWizardContainerArcMS::loadGui()
{
    tool = new gwMeasuresArc(trackball, static_cast<SYSTEM::winBase*>(this));
    // The tool reaches its host through this pointer, to refresh the panels on activation and to
    // reset the container when the wizard moves on, so it is set before the frame is loaded.
    tool->container = this;
    tools.push_back(tool);
    if (!loadToolFrame())
        return false;
    applyLanguage();
    reset();
    return true;
}

void gwWizardContainerArcMS::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    refreshPanels();
}

void gwWizardContainerArcMS::activate()
{
    gwWizardContainer::activate();
    if (tool)
        tool->activate();
}
