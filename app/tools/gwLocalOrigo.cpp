/*
 * Lets the user place a coordinate frame on the two meshes of the current model set and then makes
 * that frame their origin. Activation puts the handle at identity and records that as the base of
 * the history; each finished drag adds the handle's full matrix, and undo or redo writes a stored
 * matrix back. Fitting the handle resets it, so wherever a transform is to be shown the fit comes
 * first. Next applies the inverse matrix to the model set and leaves the tool, which also empties
 * the history. The container creates the tool window, hosts it and passes activation on to it.
 */
#include "app/tools/gwLocalOrigo.h"

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gToolboxes.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/system/undoRedoRecord.h"

#include <cstring>

using namespace VYR;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;
using record = SYSTEM::undoRedoRecord<matrix4f>;

// --- the tool window -------------------------------------------------------------------------------

gwLocalOrigo::gwLocalOrigo(CAM::trackballNode* trackball, SYSTEM::winBase* owner)
    : gwAppWindowInterface(trackball, owner)
{
}

gwLocalOrigo::~gwLocalOrigo()
{
    // The delegates call methods of this window, so they are detached before its members go. The
    // engines follow, and the stack they were bound to is cleared after them.
    if (hoverHandler)
        manipulator.highlighted.removeEventOnChangeValue(hoverHandler);
    manipulator.onManipulationEnd = {};
    engines.clear();
    stack.clear();
}

void gwLocalOrigo::render() { toolFrame::fitModelsToView(*this); }

bool gwLocalOrigo::loadGui()
{
    if (!gwAppWindowInterface::loadGui())
        return false;
    GUI::guiController* gui = getController();
    const std::string prefix = "localOrigo_";
    if (!gui || !gui->openFromResource("localOrigo.aui", "aui", this, prefix, true))
        return false;
    toolbox = gui->getToolbox(prefix + "gToolbox");
    commandGroup = gui->getWidgetgroup(prefix + "gWidgetgroupCommand");
    resetItem = gui->getItem(prefix + "gReset");
    undoItem = gui->getItem(prefix + "gUndo");
    redoItem = gui->getItem(prefix + "gRedo");
    if (!toolbox || !commandGroup || !resetItem || !undoItem || !redoItem)
        return false;
    commandGroup->setShadow(GUI::WIDGET_SHADOW(3));
    toolbox->gradient = 45;

    toolFrame::onClick(resetItem, inputEventDelegate::fromMethod<&gwLocalOrigo::onResetClick>(this));
    toolFrame::onClick(undoItem, inputEventDelegate::fromMethod<&gwLocalOrigo::onUndoClick>(this));
    toolFrame::onClick(redoItem, inputEventDelegate::fromMethod<&gwLocalOrigo::onRedoClick>(this));

    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->stateSet.insert(static_cast<int>(STATE_ID));

    // The handle takes the left button alone; its labels are this window's.
    manipulator.clearManipWith();
    manipulator.manipWith(MESH::EDITING::MANIPULATOR::manipulator::LEFT);
    manipulator.registerCallbacks(this);
    manipulator.setGuiController(gui, this);
    // Runs when a manipulation ends, so a whole drag becomes one undo step instead of one for
    // every mouse move.
    manipulator.onManipulationEnd = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwLocalOrigo::pushTransformUndoRecord>(this));
    manipulator.inputEnabled = true;
    manipulator.active = true;
    manipulator.visible = true;
    // Kept in a member because the destructor needs this same delegate to unregister it.
    hoverHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwLocalOrigo::mirrorInvertedFlag>(this));
    manipulator.highlighted.registerEventOnChangeValue(hoverHandler);

    engines.bindUndo(application, undoItem->enabled, STATE_ID, stack);
    engines.bindRedo(application, redoItem->enabled, STATE_ID, stack);
    return true;
}

void gwLocalOrigo::applyLanguage()
{
    if (!application)
        return;
    if (toolbox) {
        toolbox->setCaption(application->getText(TEXT_TITLE), true);
        resetItem->setToolTip(application->getText(TEXT_RESET));
        undoItem->setToolTip(application->getText(TEXT_UNDO));
        redoItem->setToolTip(application->getText(TEXT_REDO));
        toolbox->autosize();
    }
    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->showHelp(0, application->getText(TEXT_HELP), std::string(), false);
    manipulator.setXAxisCaption(application->getText(TEXT_X_AXIS));
    manipulator.setYAxisCaption(application->getText(TEXT_Y_AXIS));
    manipulator.setZAxisCaption(application->getText(TEXT_Z_AXIS));
}

void gwLocalOrigo::activate()
{
    gwAppWindowInterface::activate();
    gToolboxHelp* help = toolFrame::helpToolbox(application);
    // Rebuilt on each activation; without the clear, the toolboxes would be listed again every
    // time the tool is entered.
    childList.clear();
    if (toolbox)
        childList.push_back(toolbox);
    if (help && help->toolbox)
        childList.push_back(help->toolbox);
    if (help) {
        help->setSamplePanelVisible(true);
        help->setKeyPanelVisible(false);
        if (help->samplePicture)
            help->samplePicture->setPicture("RES_ORTHO_LOCAL_ORIGO_SAMPLE");
    }
    if (container) {
        container->rebuildCommandPanel(0);
        container->refreshPanels();
    }
    if (application && application->settings)
        application->settings->trackballVisible = false;
    // The order counts: reset empties the stack and sets identity, and the push below then stores
    // that identity as the first record. Pushing first would lose the base to the reset.
    reset();
    applyLanguage();
    pushTransformUndoRecord();
}

void gwLocalOrigo::reset()
{
    manipulator.reset();
    stack.clear();
    fitManipulatorToModels();
    manipulator.transform(matrix4f::IDENTITY());
    // If the handle was hovered, this change fires the hover handler, which gives the mouse back
    // to the trackball. No record is pushed here, so the stack stays empty until activate adds the
    // base.
    manipulator.highlighted = false;
    fitManipulatorToModels();
}

void gwLocalOrigo::renderOverlay()
{
    toolFrame::renderShownArches(*this);
    manipulator.render(getRenderingContext());
}

// Only the extent of the box is used, not its position: corners (-30, -20, 0) and (30, 25, 10)
// give a size of (60, 45, 10). Null boxes are left out of the union, and when both are null the
// handle is reset but not scaled. Callers that want a certain frame must set the transform
// afterwards.
void gwLocalOrigo::fitManipulatorToModels()
{
    MATH::axisAlignedBox3<float> box;
    if (orthoModelSet* set = toolFrame::currentModelSet(application))
        for (unsigned i = 0; i < 2; ++i) {
            const MATH::axisAlignedBox3<float> part = set->mesh(i).computedBoundingBoxRef(false);
            if (!part.isNull())
                box.add(part);
        }
    manipulator.reset();
    if (!box.isNull())
        manipulator.scaleManip(box.maximum - box.minimum);
}

void gwLocalOrigo::onResetClick(const inputEvent* event)
{
    fitManipulatorToModels();
    manipulator.transform(matrix4f::IDENTITY());
    // A call with a null event moves the handle without touching the history. A second click in a
    // row adds nothing either, since the identity is then already on top.
    if (event)
        pushTransformUndoRecord();
}

void gwLocalOrigo::pushTransformUndoRecord()
{
    const matrix4f m = manipulator.manipMatrix.cV();
    // The cast yields null when there is no top record of this type, and the matrix is then pushed
    // without a comparison. The comparison is bytewise, so a click that leaves the handle where it
    // was adds no step, while the slightest difference does.
    if (auto* top = dynamic_cast<record*>(stack.getTopRecord()))
        if (std::memcmp(&top->getRecord(), &m, sizeof(matrix4f)) == 0)
            return;
    // A record holds the complete matrix and not a change from the one before, so a single
    // callback serves both undo and redo.
    auto apply = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwLocalOrigo::applyTransformRecord>(this));
    stack.push(new record(m, apply, apply));
}

void gwLocalOrigo::applyTransformRecord(matrix4f* transform)
{
    // The fit resets the handle and must come before the transform, or it would wipe out the
    // restored frame. Nothing is pushed here, so undo and redo do not record themselves.
    fitManipulatorToModels();
    if (transform)
        manipulator.transform(*transform);
}

void gwLocalOrigo::mirrorInvertedFlag()
{
    if (!camera)
        return;
    // While the pointer is on the handle the camera ignores input; otherwise one drag would move
    // the handle and turn the view together.
    camera->inputEnabled = !manipulator.highlighted.cV();
}

void gwLocalOrigo::applyLocalOrigin(const inputEvent*)
{
    orthoModelSet* set = toolFrame::currentModelSet(application);
    if (set) {
        // The handle's matrix leads from the origin to the chosen frame, so its inverse brings
        // that frame to the origin. With the handle moved by (10, 0, 0), the models shift by (-10,
        // 0, 0) and the chosen point lands on zero.
        matrix4f inverse = manipulator.manipMatrix.cV();
        inverse.setInverse();
        set->transform(inverse);
        set->setFlag(modelSet::LOCAL_ORIGIN);
    }
    // Runs even without a model set, so Next still leaves the tool. The reset also drops the
    // recorded frames, which were placed against the models' former position.
    toolFrame::returnToWorkView(application, [this] { reset(); });
}

// --- the container ----------------------------------------------------------------------------------

gwWizardContainerLO::gwWizardContainerLO(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "gLO", trackball, gwLocalOrigo::STATE_ID)
{
}

gwWizardContainerLO::~gwWizardContainerLO() = default;

bool gwWizardContainerLO::loadGui()
{
    tool = new gwLocalOrigo(trackball, this);
    // The window's activate reaches the command panel through this pointer and skips that part
    // when it is null, so it is set before the window is put to use.
    tool->container = this;
    tools.push_back(tool);
    if (!loadToolFrame(true))
        return false;
    // The tool has a single step, so there is nothing to go back to.
    prevItem->enabled = false;
    applyLanguage();
    reset();
    return true;
}

void gwWizardContainerLO::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    refreshPanels();
}

void gwWizardContainerLO::activate()
{
    gwWizardContainer::activate();
    // The container is activated first; the tool then fills its widget list and rebuilds the
    // command panel, and the refresh comes last to take in both.
    if (tool)
        tool->activate();
    refreshPanels();
}
