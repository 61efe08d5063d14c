/*
 * Cleans triangle meshes and closes their holes on a worker thread while the main thread keeps
 * drawing them. A path given to the container becomes a model entry at once, but its file is read
 * by the next render, which then records the face flags of the whole list as an undo step. Fill
 * marks the application busy, starts the worker and returns; the worker locks one model at a time.
 * The busy state holds back user commands, while the separate running flag tells the main thread
 * when the model list may change. Whatever drops models must therefore join the worker first and
 * clear the history that points at them.
 */
#include "app/tools/gwHoleFilling.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/viewPresets.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/editingUndoRecords.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshRepair.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/system/callBack.h"
#include "engine/system/thread.h"
#include "platform/window/mainThread.h"

#include <chrono>
#include <iostream>
#include <thread>

using namespace VYR;
using GUI::layout;
using MESH::EDITING::editMeshNode;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;

// --- the tool window ---------------------------------------------------------------------------------------

gwHoleFilling::gwHoleFilling(CAM::trackballNode* camera, SYSTEM::winBase* owner, gwWizardContainerHoleFilling* frame)
    : gwAppWindowInterface(camera, owner)
    , frame(frame)
{
}

void gwHoleFilling::activate()
{
    gwAppWindowInterface::activate();
    // Only the x component goes back in, so the camera gets a single factor from a scale that is
    // held per component.
    if (camera)
        camera->setScaleFactor(camera->getScaleFactor().x);
}

void gwHoleFilling::render()
{
    setProjection(isPerspective());
    if (frame) {
        // Reading comes before the box is built, so a model loaded in this call already counts in
        // the fit of the same frame.
        frame->applyFinishedModels();
        // While busy, the worker may be changing the very vertices a box is computed from. The
        // previous box stays in use, which also keeps the view from jumping during a fill.
        if (!toolFrame::busy(application)) {
            box.setNull();
            for (const auto& model : frame->models)
                box.add(model->computedBoundingBoxRef(false));
        }
    }
    if (modelTransform)
        modelTransform->world() = viewFitTransform(box);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwHoleFilling::renderOverlay()
{
    if (!frame)
        return;
    // A model the worker holds is skipped by its own render.
    for (const auto& model : frame->models)
        model->render(getRenderingContext());
}

void gwHoleFilling::undo(const inputEvent*)
{
    // The container's handler ignores the event, so null is enough. Going through it rather than
    // straight to the history applies the same state and busy test as a click on the item.
    if (frame)
        frame->onUndoClick(nullptr);
}

void gwHoleFilling::redo(const inputEvent*)
{
    if (frame)
        frame->onRedoClick(nullptr);
}

// --- the container -------------------------------------------------------------------------------------------

gwWizardContainerHoleFilling::gwWizardContainerHoleFilling(
    SYSTEM::winBase* owner, CAM::trackballNode* trackball, const std::string& name)
    : gwToolContainer(owner, name, trackball, STATE_ID)
{
}

gwWizardContainerHoleFilling::~gwWizardContainerHoleFilling()
{
    // The worker runs a method of this object and walks its models, so it has to end before any
    // member is destroyed.
    joinWorker();
    // The records point at the models.
    history.clear();
}

void gwWizardContainerHoleFilling::joinWorker()
{
    // Polls instead of blocking, because the queued main-thread calls must still be served: worker
    // code waiting for one of them would otherwise never finish, and neither would this loop.
    // Without a running worker the loop is skipped and only the finished thread object, if there
    // is one, is released.
    while (running.load()) {
        plat::drainMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.reset();
}

bool gwWizardContainerHoleFilling::loadGui()
{
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    if (RENDERING::renderingContext* context = getRenderingContext())
        context->getTextureStorage()->loadTextureResourceFromResourceFileZip(
            "winHoleFillingRes.zip", "zip", "winHoleFillingRes.arc");
    if (!gui->openFromResource("winHoleFillingRes.aui", "aui", this, PREFIX, true))
        return false;
    const std::string p = PREFIX;
    toolboxWidget = gui->getToolbox(p + "gToolbox");
    commandWidgets = gui->getWidgetgroup(p + "gWGCommand");
    fillItem = gui->getItem(p + "gFill");
    editSeparator = gui->getSeparator(p + "gEditSeparator");
    undoRedoPanel = gui->getPanel(p + "gPanelUndoRedo");
    undoItem = gui->getItem(p + "gUndo");
    redoItem = gui->getItem(p + "gRedo");
    if (!toolboxWidget || !commandWidgets || !fillItem || !editSeparator || !undoRedoPanel || !undoItem || !redoItem)
        return false;

    tool = new gwHoleFilling(trackball, this, this);
    tools.push_back(tool);
    if (!loadToolFrame())
        return false;
    childList.push_back(toolboxWidget);
    if (commandGroup)
        commandGroup->addWidget(toolboxWidget);
    applyLanguage();
    // This empties the model list, so models have to be added after loadGui has succeeded; earlier
    // ones would be dropped here.
    reset();

    engines.bindCommand(application, fillItem->enabled, STATE_ID);
    engines.bindUndo(application, undoItem->enabled, STATE_ID, history);
    engines.bindRedo(application, redoItem->enabled, STATE_ID, history);
    // Cancel only while no worker edits the models.
    if (application && application->stateManager && application->stateManager->notBusy)
        cancelItem->enabled.connect(application->stateManager->notBusy, true);
    toolFrame::onClick(fillItem, inputEventDelegate::fromMethod<&gwWizardContainerHoleFilling::onFillClick>(this));
    toolFrame::onClick(undoItem, inputEventDelegate::fromMethod<&gwWizardContainerHoleFilling::onUndoClick>(this));
    toolFrame::onClick(redoItem, inputEventDelegate::fromMethod<&gwWizardContainerHoleFilling::onRedoClick>(this));
    return true;
}

void gwWizardContainerHoleFilling::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    // After a successful loadGui all the widgets exist together, so testing the toolbox stands for
    // the items used below.
    if (application && toolboxWidget) {
        toolboxWidget->setCaption(application->getText(TEXT_FILL), true);
        fillItem->setCaption(application->getText(TEXT_FILL), true);
        fillItem->refresh();
        undoItem->setCaption(application->getText(TEXT_UNDO), true);
        undoItem->refresh();
        redoItem->setCaption(application->getText(TEXT_REDO), true);
        redoItem->refresh();
        commandWidgets->refresh();
        toolboxWidget->autosize();
    }
    refreshPanels();
}

void gwWizardContainerHoleFilling::activate()
{
    history.clear();
    gwWizardContainer::activate();
    if (application && application->settings)
        application->settings->trackballVisible = false;
    if (tool)
        tool->activate();
    refreshPanels();
}

void gwWizardContainerHoleFilling::reset()
{
    // The worker iterates over the models and holds a lock inside one of them, so it must be
    // finished before the lists are cleared.
    joinWorker();
    gwWizardContainer::reset();
    pendingLoads.clear();
    // Cleared ahead of the models, because the records keep plain pointers to them.
    history.clear();
    models.clear();
    sourcePaths.clear();
}

void gwWizardContainerHoleFilling::addModel(const std::string& plyPath)
{
    // The three lists run in parallel: index i names the same model in each, so they grow and
    // shrink together. Nothing is read here, and a bad path shows up only at the next render. The
    // call must not come while the worker runs, since growing the vector would invalidate the
    // range it is walking.
    models.push_back(std::make_unique<editMeshNode>());
    sourcePaths.push_back(plyPath);
    pendingLoads.push_back(true);
}

void gwWizardContainerHoleFilling::onCancel(const inputEvent*)
{
    if (!toolFrame::askCancel(application))
        return;
    // Joins the worker and drops the models before the state changes, so the start page is entered
    // with no fill in progress.
    reset();
    if (application->settings)
        application->settings->trackballVisible = true;
    if (application->stateManager)
        application->stateManager->setState(STATE_START, 0);
}

void gwWizardContainerHoleFilling::onFillClick(const inputEvent*)
{
    if (!application || !application->stateManager)
        return;
    // A worker at its very end (BUSY already cleared) is let finish.
    joinWorker();
    // Set here as well as in the worker, so that a second command is already held back before the
    // new thread gets its first time slice.
    application->stateManager->setBusy(true);
    worker = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwWizardContainerHoleFilling::fillHolesThreadRun>(this)));
    worker->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    // Must precede resume. A very short run could otherwise clear the flag before it is set here;
    // it would then stay true with no worker left, and joinWorker would loop forever.
    running = true;
    worker->resume();
}

void gwWizardContainerHoleFilling::onUndoClick(const inputEvent*)
{
    if (inStateAndIdle())
        history.undo();
}

void gwWizardContainerHoleFilling::onRedoClick(const inputEvent*)
{
    if (inStateAndIdle())
        history.redo();
}

// Works in place on one mesh, and the order matters. Duplicates and degenerate faces go first,
// since coincident but separate vertices leave edges that look like open borders and would be
// taken for holes. The non-manifold face pass is repeated after the vertex pass and after the
// repair, because both can change how faces connect. Unreferenced vertices are dropped once the
// removals are over. A null progress is accepted and simply reports nothing.
void gwWizardContainerHoleFilling::fillModel(MESH::meshInterface* mesh, SYSTEM::callBack* progress)
{
    auto step = [progress](float value) {
        if (progress)
            progress->setValue(value);
    };
    step(1);
    mesh->removeDuplicateFaces();
    step(10);
    mesh->removeDuplicateVertices();
    step(15);
    mesh->removeDegenerateFace();
    step(20);
    mesh->removeZeroAreaFace();
    step(25);
    mesh->removeNotManifoldFlagFaces();
    step(30);
    mesh->removeNotManifoldVertices();
    step(35);
    mesh->removeNotManifoldFlagFaces();
    step(40);
    MESH::POSTPROCESSING::repairMesh(mesh, mesh);
    step(60);
    mesh->removeNotManifoldFlagFaces();
    step(65);
    mesh->removeDuplicateVertices();
    step(70);
    mesh->removeUnReferenceVertex();
    step(75);
    // No step is announced from here on, so the display stays at 75 for the whole filling, until
    // the caller reports 99.
    mesh->computeVertexFaceNormalizedNormals(true);
    // Every hole, whatever its size, triangulated only.
    MESH::POSTPROCESSING::fillHoles(mesh, ~0u, mesh, true);
    // Filling has changed the geometry, so the box and the normals are asked for again after it.
    mesh->computedBoundingBoxRef(true);
    mesh->computeVertexFaceNormalizedNormals(true);
}

void gwWizardContainerHoleFilling::fillHolesThreadRun()
{
    applicationStateManager* states = application ? application->stateManager : nullptr;
    SYSTEM::callBack* progress = states ? &states->progress : nullptr;
    if (states)
        states->setBusy(true);
    // Progress counts within one model, not over the list: with two models it climbs from 1 to 75,
    // goes to 99, falls back to 1 and climbs again, and 100 comes only after the last.
    for (const auto& model : models) {
        {
            // A draw skips the model until it is done.
            editMeshNode::editLock lock(*model);
            fillModel(model.get(), progress);
        }
        if (progress)
            progress->setValue(99);
    }
    if (progress) {
        progress->setValue(100);
        progress->setValue(100);
    }
    if (states)
        states->setBusy(false);
    // Has to be the last statement. Once it is false, the main thread may destroy the thread
    // object and change the models, so nothing of this object may be touched afterwards.
    running = false;
}

void gwWizardContainerHoleFilling::applyFinishedModels()
{
    // The list stays as it is while the worker walks it.
    if (running.load())
        return;
    bool loaded = false;
    // The index advances only when an entry is kept. With three pending files of which the second
    // is unreadable, index 1 is erased, the third entry moves down to 1 and is read in the next
    // pass, and two models remain. An erased model was still pending, so no history record can
    // point at it.
    for (size_t i = 0; i < models.size() && i < pendingLoads.size();) {
        if (!pendingLoads[i]) {
            ++i;
            continue;
        }
        // Cleared before the read, so each file is tried once and not again on every frame.
        pendingLoads[i] = false;
        editMeshNode& node = *models[i];
        if (!node.readPlyFromFile(sourcePaths[i], nullptr)) {
            // An unreadable file leaves the model out.
            std::cerr << "holeFilling: cannot read " << sourcePaths[i] << "\n";
            models.erase(models.begin() + static_cast<std::ptrdiff_t>(i));
            sourcePaths.erase(sourcePaths.begin() + static_cast<std::ptrdiff_t>(i));
            pendingLoads.erase(pendingLoads.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        toolFrame::dressModel(application, node);
        node.faceSelectionColor = CORE::color(255, 50, 50, 150);
        loaded = true;
        ++i;
    }
    if (!loaded)
        return;
    // One record covers the whole list, including models loaded earlier, so a batch of files adds
    // a single history step.
    std::vector<editMeshNode*> nodes;
    for (const auto& model : models)
        nodes.push_back(model.get());
    history.push(new MESH::EDITING::undoRedoRecordEditMeshFaceFlags(MESH::EDITING::editMeshFaceFlagsRecord(nodes)));
}

bool gwWizardContainerHoleFilling::inStateAndIdle() const
{
    const applicationStateManager* states = application ? application->stateManager : nullptr;
    // A missing application or state manager counts as not idle, which turns undo and redo into
    // no-ops.
    return states && states->currentState.cV() == STATE_ID && !states->busy.cV();
}
