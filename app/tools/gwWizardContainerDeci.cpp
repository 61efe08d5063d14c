/*
 * Reduces the face count of one or more models on a worker thread and shows them in a 3D view
 * together with context models that stay unchanged. Paths are queued first, and the files are read
 * on activation or by the next render. A click on Ok checks the target, sets BUSY and starts the
 * worker, which swaps each result in under meshMutex and then hands the history record and the
 * next proposal to the main thread. Undo and redo put back full copies of the models. Undo, redo
 * and Cancel are ignored while busy, and the worker has to be waited for before the models or the
 * thread object go.
 */
#include "app/tools/gwWizardContainerDeci.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gAxis.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/simpleStates.h"
#include "engine/system/callBack.h"
#include "engine/system/thread.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

using namespace VYR;
using VYR::SYSTEM::INPUT::inputEventDelegate;

using toolFrame::listen;
using VYR::MESH::POSTPROCESSING::triMesh;

namespace {

// Accepts null, so that decimateModels also runs without a progress display, as it does when there
// is no state manager.
void report(SYSTEM::callBack* progress, float value)
{
    if (progress)
        progress->setValue(value);
}

// Locks a mutex for a scope (waiting without limit).
class meshLock {
public:
    explicit meshLock(SYSTEM::mutex& m) : m(m) { m.wait(0xFFFFFFFFu); }
    ~meshLock() { m.release(); }
    // A copy would release the mutex a second time, so the lock stays with one scope.
    meshLock(const meshLock&) = delete;
    meshLock& operator=(const meshLock&) = delete;

private:
    SYSTEM::mutex& m;
};

} // namespace

// --- gwDeci ------------------------------------------------------------------------------------------------------------

gwDeci::gwDeci(CAM::trackballNode* camera, SYSTEM::winBase* owner) : gwToolView(camera, owner) { }

gwDeci::~gwDeci() = default;

// Reads queued models first, so that their box already counts in this frame. The box covers
// decimated and context models alike, which keeps them in one common frame under a single
// modelTransform.
void gwDeci::render()
{
    setProjection(isPerspective());
    if (container) {
        container->loadPendingModels();
        // A worker swapping a model's arrays would make its box meaningless
        // meanwhile: keep the last box until it is done.
        if (!container->busy() || sceneBox.isNull()) {
            // Built in a local: when no model has vertices yet, the previous sceneBox stays in
            // place instead of being replaced by a null box.
            MATH::axisAlignedBox3<float> box;
            for (const auto* list : {&container->decimated, &container->context})
                for (const auto& m : *list)
                    if (m->vn() > 0)
                        box.add(m->computedBoundingBoxRef(false));
            if (!box.isNull())
                sceneBox = box;
        }
    }
    if (modelTransform && !sceneBox.isNull()) {
        modelTransform->world() = fitTransform(sceneBox, 0.5f);
        modelTransform->world().touch();
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

// Draws the decimated models one by one under meshMutex, then the context models with their own
// depth state. The worker changes only the decimated list, so the context models need no lock.
void gwDeci::renderOverlay()
{
    if (!container)
        return;
    RENDERING::renderingContext* ctx = getRenderingContext();
    // The models are read without a renderer: they draw with this window's
    // (a mesh without one draws nothing).
    RENDERING::renderer* renderer = ctx ? ctx->getRenderer() : nullptr;
    auto draw = [&](triMesh& m) {
        // Checked at each draw, so models queued and read later get the renderer too. One that is
        // already set is kept.
        if (!m.getRender())
            m.setRender(renderer);
        m.render(ctx);
    };
    for (const auto& m : container->decimated) {
        meshLock guard(container->meshMutex);
        draw(*m);
    }
    // The stack receives the address of this local, so it has to stay alive until popState below.
    RENDERING::RENDERSTATE::zbufferstate depth(true, RENDERING::RENDERSTATE::zbufferstate::LEQUAL, false, false);
    RENDERING::RENDERSTATE::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    const bool pushed = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, &depth, true);
    for (const auto& m : container->context)
        draw(*m);
    // Popped only if the push succeeded; otherwise a state belonging to someone else would come
    // off the stack.
    if (pushed)
        states->popState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, true);
}

// Ignored while busy, because applyDecimationRecord rewrites the same meshes the worker is
// reading.
void gwDeci::undo(const inputEvent*)
{
    if (container && !container->busy())
        container->undoStack.undo();
}

void gwDeci::redo(const inputEvent*)
{
    if (container && !container->busy())
        container->undoStack.redo();
}

// --- gwWizardContainerDeci ------------------------------------------------------------------------------------------

gwWizardContainerDeci::gwWizardContainerDeci(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "gDeci", trackball, STATE)
    , meshMutex(true)
{
}

// The worker runs on this object's members, so it has to finish before any of them is destroyed.
gwWizardContainerDeci::~gwWizardContainerDeci()
{
    waitForWorker();
    worker.reset();
}

// Main thread only, since it serves that thread's calls. It returns at once when no worker exists
// or the last one has set workerDone; it does not free the thread object, which is left to the
// caller.
void gwWizardContainerDeci::waitForWorker()
{
    // The worker hands its last steps to the main thread: keep serving them.
    while (worker && worker->isCreate() && !workerDone.load()) {
        // decimationThreadRun sets workerDone only after its call to the main thread, so a wait
        // that did not serve such calls could leave that step undone and never end.
        plat::drainMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Only queues the path: the model stays empty until loadPendingModels reads it. Names, models and
// pending flags are parallel lists sharing one index, so all three must grow together. Call it
// after loadGui, whose reset empties the lists.
void gwWizardContainerDeci::addDecimatedModel(const std::string& plyFile)
{
    decimatedNames.push_back(plyFile);
    decimated.emplace_back(new triMesh());
    decimatedPending.push_back(true);
}

void gwWizardContainerDeci::addContextModel(const std::string& plyFile)
{
    contextNames.push_back(plyFile);
    context.emplace_back(new triMesh());
    contextPending.push_back(true);
}

// The toolbox caption and the Ok button's tooltip use the same text, so a change to TEXT_TITLE
// shows in both.
void gwWizardContainerDeci::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    if (application) {
        if (toolbox) {
            toolbox->setCaption(application->getText(TEXT_TITLE), true);
            toolbox->refresh();
        }
        if (okItem) {
            okItem->setToolTip(application->getText(TEXT_TITLE));
            okItem->refresh();
        }
        if (label) {
            label->setCaption(application->getText(TEXT_LABEL), true);
            label->refresh();
        }
        if (undoItem) {
            undoItem->setToolTip(application->getText(5));
            undoItem->refresh();
        }
        if (redoItem) {
            redoItem->setToolTip(application->getText(6));
            redoItem->refresh();
        }
    }
    refreshPanels();
}

// Fails as soon as the resources, one of the named widgets or the frame is missing. The handlers
// are attached only after the null check, and the tool is in the tools list before the frame is
// loaded.
bool gwWizardContainerDeci::loadGui()
{
    if (!loadToolResources("winDeciRes"))
        return false;
    GUI::guiController* gui = getController();
    toolbox = gui->getToolbox("gDeciToolbox");
    // Keep this order in step with PRESETS: onTargetPresetClick uses the index of the clicked item
    // to pick the value.
    const char* presetIds[4] = {"gDeci30K", "gDeci50K", "gDeci100K", "gDeci150K"};
    for (int i = 0; i < 4; ++i)
        presets[i] = gui->getItem(presetIds[i]);
    undoItem = gui->getItem("gDeciUndo");
    redoItem = gui->getItem("gDeciRedo");
    targetField = gui->getTextedit("gDeciTextedit");
    okItem = gui->getItem("gDeciOk");
    label = gui->getLabel("gDeciLabel");
    if (!toolbox || !undoItem || !redoItem || !targetField || !okItem || !label
        || std::find(std::begin(presets), std::end(presets), nullptr) != std::end(presets))
        return false;
    targetField->acceptOnlyNumber = true;
    toolbox->autosize();
    for (GUI::item* preset : presets)
        listen<&gwWizardContainerDeci::onTargetPresetClick>(preset, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerDeci::onDecimateClick>(okItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);

    tool = new gwDeci(trackball, static_cast<SYSTEM::winBase*>(this));
    tool->container = this;
    tools.push_back(tool);

    if (!loadToolFrame())
        return false;
    // The frame shows the container's own widgets in its command column.
    childList.push_back(toolbox);
    applyLanguage();
    // Drops any model queued before this point, so models have to be added after loadGui has
    // returned.
    reset();

    engines.bindUndo(application, undoItem->enabled, STATE, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE, undoStack);
    for (GUI::widget* w : std::initializer_list<GUI::widget*>{presets[0], presets[1], presets[2], presets[3], undoItem,
             redoItem, targetField, okItem, nextItem, cancelItem})
        engines.bindCommand(application, w->enabled, STATE);
    listen<&gwWizardContainerDeci::onUndoClick>(undoItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerDeci::onRedoClick>(redoItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    return true;
}

// Starts a new history, reads what is queued and proposes a target. The proposal comes last
// because it depends on the face counts of the models just read.
void gwWizardContainerDeci::activate()
{
    undoStack.clear();
    activateToolFrame();
    if (tool)
        tool->activate();
    loadPendingModels();
    // Models read before this activation (a second activation) start the
    // history here, so that the first decimation can be undone.
    if (undoStack.undoSize.cV() == 0 && !decimated.empty()) {
        modelList copies;
        for (const auto& m : decimated) {
            copies.emplace_back(new triMesh());
            copies.back()->add(m.get());
        }
        pushModelsRecord(copies);
    }
    setProposal(proposedTarget(decimated));
    refreshPanels();
}

// Waits first, because the worker holds a reference to the decimated list. Names, models and flags
// are cleared together to keep their indices matching.
void gwWizardContainerDeci::reset()
{
    waitForWorker();
    gwWizardContainer::reset();
    decimatedPending.clear();
    contextPending.clear();
    decimatedNames.clear();
    contextNames.clear();
    decimated.clear();
    context.clear();
    undoStack.clear();
    // A null box makes the next render compute a new one instead of fitting to the dropped models.
    if (tool)
        tool->sceneBox = MATH::axisAlignedBox3<float>();
}

// While busy the click goes no further, so the frame's cancel handling cannot start during a run.
void gwWizardContainerDeci::onCancel(const inputEvent* event)
{
    if (busy())
        return;
    gwToolContainer::onCancel(event);
}

// Called by every render, so it does nothing once no flag is set. After reading anything it pushes
// one record with copies of all decimated models, including those read earlier, since records are
// matched to models by index.
void gwWizardContainerDeci::loadPendingModels()
{
    bool read = false;
    for (size_t i = 0; i < decimated.size(); ++i)
        if (decimatedPending[i]) {
            // Cleared before the read and whatever its outcome, so a file that fails is not tried
            // again in each frame.
            decimatedPending[i] = false;
            toolFrame::readModel(application, *decimated[i], decimatedNames[i], "decimation");
            read = true;
        }
    for (size_t i = 0; i < context.size(); ++i)
        if (contextPending[i]) {
            contextPending[i] = false;
            toolFrame::readModel(application, *context[i], contextNames[i], "decimation", true);
            read = true;
        }
    if (read) {
        modelList copies;
        for (const auto& m : decimated) {
            copies.emplace_back(new triMesh());
            copies.back()->add(m.get());
        }
        pushModelsRecord(copies);
    }
}

// One delegate serves both directions: a record holds complete models, not a difference, so undo
// and redo both just put its copies in place.
void gwWizardContainerDeci::pushModelsRecord(const modelList& copies)
{
    auto undo = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwWizardContainerDeci::applyDecimationRecord>(this));
    undoStack.push(new record(copies, undo, undo));
}

void gwWizardContainerDeci::setProposal(unsigned value)
{
    if (targetField)
        targetField->setCaption(std::to_string(value), true);
}

// Half the face count of the smallest model that has faces, rounded down: models of 120000, 80001
// and 0 faces give 80001 >> 1 = 40000. If no model has faces, the starting value is halved and the
// result is 2147483647.
unsigned gwWizardContainerDeci::proposedTarget(const modelList& models)
{
    unsigned smallest = 4294967295u;
    // A model whose file could not be read is empty and left out.
    for (const auto& m : models)
        if (m->fn() > 0)
            smallest = std::min(smallest, m->fn());
    return smallest >> 1;
}

// Strictly greater: a model with exactly target faces does not count. With 80000 and 200000 faces
// and a target of 100000 the answer is true because of the second model alone.
bool gwWizardContainerDeci::anyAbove(const modelList& models, unsigned target)
{
    return std::any_of(models.begin(), models.end(), [&](const auto& m) { return m->fn() > target; });
}

// Only fills the field; nothing is decimated until Ok is clicked. An event without a widget, or
// from another widget, changes nothing.
void gwWizardContainerDeci::onTargetPresetClick(const inputEvent* event)
{
    const GUI::widget* source = event ? event->widget : nullptr;
    for (int i = 0; i < 4; ++i)
        if (source && source == presets[i])
            setProposal(PRESETS[i]);
}

void gwWizardContainerDeci::onDecimateClick(const inputEvent*)
{
    if (busy() || !targetField)
        return;
    const int entered = targetField->getCaption2Int(0);
    // Negative input becomes 0 here; cast directly to unsigned it would turn into a huge target.
    const unsigned target = entered > 0 ? unsigned(entered) : 0u;
    // Refused when the target is below the minimum or no model has more faces than that. One
    // larger model is enough to start, and decimateModels then goes through the whole list,
    // smaller models included.
    if (target < MIN_TARGET || !anyAbove(decimated, target)) {
        winMainInterface* main = application ? application->getMainWindow() : nullptr;
        plat::dialog::messageBox(main ? main->getHWnd() : 0,
            application ? application->getText(TEXT_NOTHING_TO_DO) : "",
            application ? application->title : std::string(), plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
        return;
    }
    if (application && application->stateManager)
        application->stateManager->setBusy(true);
    // The previous worker clears BUSY a few steps before it sets workerDone, so it is waited for
    // before its thread object is freed.
    waitForWorker();
    worker.reset();
    // Both values are set before the thread is resumed. A workerDone left true from the last run
    // would make waitForWorker return while the new worker is still going, and workerTarget keeps
    // the run independent of later edits to the field.
    workerDone = false;
    workerTarget = target;
    worker = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwWizardContainerDeci::decimationThreadRun>(this)));
    worker->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    worker->resume();
}

// Decimates and cleans each model into a local result without holding the mutex, so drawing is
// blocked only for the swap. copies receives one entry per model in list order, even for a model
// left unchanged, because applyDecimationRecord pairs the k-th copy with the k-th model.
void gwWizardContainerDeci::decimateModels(
    modelList& models, unsigned target, SYSTEM::mutex& mutex, SYSTEM::callBack* progress, modelList& copies)
{
    for (auto& model : models) {
        triMesh result;
        const bool reached = MESH::POSTPROCESSING::editing::decimate(*model, target, result, progress);
        report(progress, 10);
        result.removeDuplicateFaces();
        report(progress, 20);
        result.removeNotManifoldFlagFaces();
        report(progress, 30);
        result.removeNotManifoldVertices();
        report(progress, 40);
        // A failed run or one that left no face keeps the model as it was.
        const bool usable = reached && result.fn() > 0;
        if (usable)
            result.computeVertexFaceNormalizedNormals(true);
        {
            meshLock guard(mutex);
            if (usable)
                model->buildFrom(std::vector<triMesh*>{&result}, nullptr);
        }
        // Reported after the release: the progress handler may wait for the
        // main thread, which may be waiting for this mutex to draw.
        report(progress, 80);
        report(progress, 90);
        copies.emplace_back(new triMesh());
        copies.back()->add(model.get());
        // Sets the display back to the start for the next model: progress runs per model, not over
        // the whole list.
        report(progress, 1);
    }
}

// Runs on the worker thread. The order at the end matters: record and proposal first, then BUSY is
// cleared, and workerDone comes last.
void gwWizardContainerDeci::decimationThreadRun()
{
    SYSTEM::callBack* progress
        = application && application->stateManager ? &application->stateManager->progress : nullptr;
    report(progress, 1);
    const unsigned target = workerTarget;
    modelList copies;
    decimateModels(decimated, target, meshMutex, progress, copies);
    // The history, the field and BUSY belong to the main thread.
    plat::runOnMainThread([&] {
        // copies and target live on the worker's stack and are captured by reference, so this call
        // has to be finished before decimationThreadRun goes on to return.
        pushModelsRecord(copies);
        // Proposes half of the target just used, so a run at 50000 leaves 25000 in the field for a
        // further step.
        setProposal(target >> 1);
    });
    if (application && application->stateManager)
        application->stateManager->setBusy(false);
    report(progress, 100);
    // Has to stay the last access to this object: once it is set, waitForWorker returns and the
    // destructor may go on to destroy the members.
    workerDone = true;
}

// Puts the k-th copy into the k-th model and stops at the shorter list, so models without a copy
// keep their state. The lock is taken per model, and the record's own copies stay unchanged for
// the next undo or redo.
void gwWizardContainerDeci::applyDecimationRecord(modelList* copies)
{
    if (!copies)
        return;
    for (size_t k = 0; k < copies->size() && k < decimated.size(); ++k) {
        meshLock guard(meshMutex);
        triMesh& model = *decimated[k];
        // Emptied first, so that nothing of the current mesh remains beside the restored one.
        model.clear();
        model.add((*copies)[k].get());
        if (!model.hasVN())
            model.computeVertexFaceNormalizedNormals(true);
    }
    // Follows the restored face counts: going back from 50000 to a single model of 200000 faces
    // proposes 100000 again.
    setProposal(proposedTarget(decimated));
}

void gwWizardContainerDeci::onUndoClick(const inputEvent*)
{
    if (!busy())
        undoStack.undo();
}

void gwWizardContainerDeci::onRedoClick(const inputEvent*)
{
    if (!busy())
        undoStack.redo();
}
