/*
 * Runs one editing session on a mesh: activation cleans the first edited model, edits to the
 * polyline on it are recorded, a double click cuts it on a worker, and Next saves the result. Each
 * job has the same shape: the main thread sets BUSY and resumes a thread, the worker computes, and
 * a lambda queued with runOnMainThread publishes the result and clears BUSY. Models reach the
 * screen through the polyline, whose mesh entry 0 is what gets drawn, picked, cut and saved. Cut
 * results are owned by the undo history, which counts the records of each model and deletes it
 * with the last one.
 */
#include "app/tools/gwEditWithPolyline.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gToolboxes.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/polylineCutComputation.h"
#include "app/tools/polylineCutIcons.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/editingUndoRecords.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/postprocessing/meshRepair.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/spatial/spatialIndexingInterface.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace VYR;
using MESH::EDITING::editMeshNode;
using MESH::EDITING::MODIFIER::polylineDescriptor;
using MESH::EDITING::MODIFIER::polylineUndoRedoRecord;
using SYSTEM::INPUT::inputEventDelegate;
using box3f = MATH::axisAlignedBox3<float>;
using point3f = MATH::point3<float>;

namespace {

// Takes a null target, so the same passes can run with or without a progress display.
void report(SYSTEM::callBack* progress, float value)
{
    if (progress)
        progress->setValue(value);
}

// The size fields of the modifier, from the model's box diagonal d.
constexpr float MIN_STROKE_DIVISOR = 150.0f;
constexpr float MAX_STROKE_FACTOR = 24.0f;
// 1 / 512.
constexpr float INSERTION_TOLERANCE = 0.001953125f;

} // namespace

// --- the tool window -------------------------------------------------------------------------------

gwEditWithPolyline::gwEditWithPolyline(CAM::trackballNode* trackball, SYSTEM::winBase* owner)
    : gwAppWindowInterface(trackball, owner)
{
}

// The order matters: the undo engines are bound to the stack, so they go before it is cleared, and
// clearing calls deleteMeshIfUnreferenced, which still needs recordsOf and editedNodes.
gwEditWithPolyline::~gwEditWithPolyline()
{
    // The GUI destroys windows in any order: the container forgets this one.
    if (container)
        container->tool = nullptr;
    // Workers first: they touch the polyline and the stack.
    cutThread.reset();
    saveThread.reset();
    modifier.onManipulationEnd = {};
    modifier.set(nullptr);
    engines.clear();
    clearEngine.reset();
    // Every cut result no record shares any more goes with the records.
    undoStack.clear();
    // The disposer is bound to this object, so it is dropped only after the clear has used it.
    undoStack.setDisposer({});
}

// BUSY belongs to the whole application and is also set during the container's activation; the
// member working covers only this tool's cut and save. Code that starts a job or steps through the
// history therefore tests both.
bool gwEditWithPolyline::busy() const { return toolFrame::busy(application); }

void gwEditWithPolyline::setBusy(bool value)
{
    if (application && application->stateManager)
        application->stateManager->setBusy(value);
}

// Null without an application or state manager; report accepts that.
SYSTEM::callBack* gwEditWithPolyline::progress() const
{
    return application && application->stateManager ? &application->stateManager->progress : nullptr;
}

editMeshNode* gwEditWithPolyline::polylineModel() const
{
    // Every mesh of the tool's polylines is an edit-mesh node.
    return polyline.meshes.empty() ? nullptr : static_cast<editMeshNode*>(polyline.meshes[0]);
}

// Looks the address up without dereferencing it, so a pointer to a model that is already gone may
// be passed.
bool gwEditWithPolyline::isEditedModel(const MESH::meshInterface* model) const { return editedNodes.count(model) != 0; }

bool gwEditWithPolyline::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    // The polyline is edited only while no worker runs.
    if (application && application->stateManager && application->stateManager->notBusy)
        modifier.inputEnabled.connect(application->stateManager->notBusy, true);
    else
        modifier.inputEnabled = true;
    // The modifier's earlier key choices are dropped first, so that Shift is what it is
    // manipulated with and a double click without it is left to the cut.
    modifier.clearManipWith();
    modifier.manipWith(MESH::EDITING::MANIPULATOR::manipulator::LEFT_SHIFT);
    modifier.registerCallbacks(this);
    // Each finished edit (click, double click, end of a drag) may have
    // changed the points.
    modifier.onManipulationEnd = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwEditWithPolyline::pushPolylineUndoRecord>(this));
    // Must be in place before the first record is pushed, which happens in finishActivation; the
    // disposer is what keeps the counts in recordsOf in step and frees the cut results.
    undoStack.setDisposer(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwEditWithPolyline::deleteMeshIfUnreferenced>(this)));
    return true;
}

bool gwEditWithPolyline::loadGui()
{
    if (!gwAppWindowInterface::loadGui())
        return false;
    GUI::guiController* gui = getController();
    const std::string prefix = "gwEditWithPolyline_";
    if (!gui || !gui->openFromResource("gwEditWithPolyline.aui", "aui", this, prefix, true))
        return false;
    toolsGroup = gui->getWidgetgroup(prefix + "gWidgetgroupTools");
    clearItem = gui->getItem(prefix + "gClear");
    undoItem = gui->getItem(prefix + "gUndo");
    redoItem = gui->getItem(prefix + "gRedo");
    // The code below and bindStateEngines use these four pointers without a test, so one missing
    // widget makes the whole load fail.
    if (!toolsGroup || !clearItem || !undoItem || !redoItem)
        return false;
    toolsGroup->getLayout().setHorizontalAlignment(GUI::layout::H_LEFT, 0, false);
    toolsGroup->getLayout().setVerticalAlignment(GUI::layout::V_TOP, 0, false);
    toolsGroup->setShadow(GUI::WIDGET_SHADOW(3));
    toolsGroup->visible.connect(&visible, true);

    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->stateSet.insert(static_cast<int>(STATE_ID));

    toolFrame::onClick(clearItem, inputEventDelegate::fromMethod<&gwEditWithPolyline::onClearClick>(this));
    toolFrame::onClick(undoItem, inputEventDelegate::fromMethod<&gwEditWithPolyline::onUndoClick>(this));
    toolFrame::onClick(redoItem, inputEventDelegate::fromMethod<&gwEditWithPolyline::onRedoClick>(this));
    auto pick = inputEventDelegate::fromMethod<&gwEditWithPolyline::onMousePick>(this);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, pick);

    bindStateEngines();
    applyLanguage();
    return true;
}

// Without a state manager nothing is connected and the items keep the enabled state they were
// loaded with. The engine passed to the delegate is the one being filled here, so it has to exist
// before the delegate is made.
void gwEditWithPolyline::bindStateEngines()
{
    if (!application || !application->stateManager)
        return;
    applicationStateManager* states = application->stateManager;
    // Clear needs a selected point.
    clearEngine = std::make_unique<SYSTEM::engine<bool>>();
    clearEngine->addEntry("CURRENT_STATE", &states->currentState);
    clearEngine->addEntry("BUSY", &states->busy);
    clearEngine->addEntry("CURRENT_CP", &polyline.currentControlPoint);
    clearEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwEditWithPolyline::computeDeletePointEnabled>(this, clearEngine.get()));
    clearItem->enabled.connect(clearEngine.get(), true);
    engines.bindUndo(application, undoItem->enabled, STATE_ID, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE_ID, undoStack);
}

// The entry names and field types must match those given to addEntry in bindStateEngines. A wrong
// name or type gives a null cast, which does not crash but leaves Clear disabled.
void gwEditWithPolyline::computeDeletePointEnabled(SYSTEM::engine<bool>* target)
{
    auto* state = dynamic_cast<SYSTEM::field<unsigned long>*>(target->getEntry("CURRENT_STATE"));
    auto* isBusy = dynamic_cast<SYSTEM::field<bool>*>(target->getEntry("BUSY"));
    auto* current = dynamic_cast<SYSTEM::field<unsigned int>*>(target->getEntry("CURRENT_CP"));
    target->setValue(state && isBusy && current && !isBusy->cV() && state->cV() == STATE_ID
        && current->cV() != polylineDescriptor::NONE);
}

void gwEditWithPolyline::applyLanguage()
{
    if (!application || !toolsGroup)
        return;
    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->showHelp(120.0f, application->getText(TEXT_HELP_TITLE),
            application->getText(TEXT_HELP) + " " + application->getText(TEXT_HELP_MORE), true);
    clearItem->setToolTip(application->getText(TEXT_CLEAR));
    undoItem->setToolTip(application->getText(TEXT_UNDO));
    redoItem->setToolTip(application->getText(TEXT_REDO));
    toolsGroup->autosize();
}

// The scene root is drawn even while BUSY; just the fit and the pick tolerance are skipped then,
// so the last transform stays in use.
void gwEditWithPolyline::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    // While a worker runs the models may be half-built: the view stays.
    if (!busy() && modelTransform) {
        box3f box;
        auto add = [&](editMeshNode* node) {
            if (!node)
                return;
            const box3f& part = node->computedBoundingBoxRef(false);
            if (!part.isNull())
                box.add(part);
        };
        // The fit covers the union of the polyline's model and the context models, so a cut that
        // shrinks the model need not change the scale when larger context models surround it.
        add(polylineModel());
        if (container)
            for (const auto& set : container->contextModels)
                for (const winPlugin::modelEntry& entry : set)
                    add(entry.mesh.get());
        modelTransform->world() = fitTransform(box, 0.5f);
        // Has to follow the new world transform, because the tolerance is measured by projecting
        // through it.
        updatePickTolerance();
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

// Turns a length on the model into pixels by projecting the box centre and three points offset
// from it by the tolerance. Called on each render, so zooming and resizing are followed.
void gwEditWithPolyline::updatePickTolerance()
{
    editMeshNode* model = polylineModel();
    const RENDERING::renderingContext* context = getRenderingContext();
    // Written as a negated comparison so that a NaN tolerance is refused too. It is also 0 before
    // a model is adopted, or when the model's box is null, and the modifier then keeps its former
    // value.
    if (!model || !camera || !context || !modelTransform || !(insertionTolerance > 0))
        return;
    const box3f& box = model->computedBoundingBoxRef(false);
    if (box.isNull())
        return;
    const MATH::matrix4<float> world = modelTransform->world().cV();
    const RENDERING::cameraState& view = camera->getTrackballCamera();
    const RENDERING::RENDERSTATE::viewportstate viewport(
        0, 0, context->width.cV(), context->height.cV(), false, RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    const point3f c = (box.minimum + box.maximum) * 0.5f;
    point3f at;
    RENDERING::renderer::project(world, view.view().cV(), view.proj().cV(), viewport, c, at);
    // The longest of the tolerance along the three axes, as the screen
    // shows it there.
    float pixels = 0;
    // One axis alone would not do: seen end-on, its offset projects to almost nothing. With
    // offsets of 0.2, 3 and 2 pixels the result is 3.
    for (const point3f& axis : {point3f(1, 0, 0), point3f(0, 1, 0), point3f(0, 0, 1)}) {
        point3f to;
        RENDERING::renderer::project(
            world, view.view().cV(), view.proj().cV(), viewport, c + axis * insertionTolerance, to);
        pixels = std::max(pixels, std::hypot(to.x - at.x, to.y - at.y));
    }
    // At least one pixel, so that a model seen from far away can still be hit: a longest offset of
    // 0.3 pixels gives 1.
    modifier.pickTolerance = std::max(1.0f, pixels);
}

// Draws nothing while BUSY, because a worker may be changing the meshes: activation cleans the
// edited model in place, and the cut may build the pick tree of its source. The modifier comes
// last, after the models it lies on.
void gwEditWithPolyline::renderOverlay()
{
    if (busy())
        return;
    RENDERING::renderingContext* context = getRenderingContext();
    auto draw = [&](editMeshNode* node) {
        if (!node)
            return;
        if (application)
            application->applyModelMaterial(node);
        node->render(context);
    };
    draw(polylineModel());
    if (container)
        for (const auto& set : container->contextModels)
            for (const winPlugin::modelEntry& entry : set)
                draw(entry.mesh.get());
    modifier.render(context);
}

void gwEditWithPolyline::activate()
{
    gwAppWindowInterface::activate();
    gToolboxHelp* help = toolFrame::helpToolbox(application);
    // The child list is rebuilt on each activation, so the help toolbox is not entered twice.
    childList.clear();
    if (help) {
        help->setSamplePanelVisible(false);
        help->setKeyPanelVisible(true);
        if (help->toolbox)
            childList.push_back(help->toolbox);
    }
    applyLanguage();
}

// Pending models are loaded first, since the edited entry may get its mesh only then. Just entry 0
// of set 0 is cleaned, in place; the other edited entries and the context models stay as read.
void gwEditWithPolyline::prepareOnWorker(SYSTEM::callBack* p)
{
    if (!container)
        return;
    if (container->hasPendingModels())
        container->loadPendingModels(p);
    if (!container->editedModels.empty() && !container->editedModels[0].empty())
        if (editMeshNode* model = container->editedModels[0][0].mesh.get(); model && model->fn() > 0)
            cleanModel(*model, p);
}

// Gathers the meshes of every edited set, though only entry 0 of set 0 gets the polyline. The set
// must be complete before adoptModel pushes the first record, because a disposal treats a model
// that is not in it as a cut result and deletes it.
void gwEditWithPolyline::finishActivation()
{
    editedNodes.clear();
    if (container)
        for (const auto& set : container->editedModels)
            for (const winPlugin::modelEntry& entry : set)
                if (entry.mesh)
                    editedNodes.insert(static_cast<MESH::meshInterface*>(entry.mesh.get()));
    editMeshNode* model = nullptr;
    if (container && !container->editedModels.empty() && !container->editedModels[0].empty())
        model = container->editedModels[0][0].mesh.get();
    // With no model or no faces the polyline is left without a new mesh and only the progress is
    // completed.
    if (model && model->fn() > 0)
        adoptModel(*model, progress());
    else
        report(progress(), 100);
}

// Changes the mesh in place, so it needs sole use of it. The progress runs from 10 to 80 and
// adoptModel goes on from 90 to 100.
void gwEditWithPolyline::cleanModel(editMeshNode& m, SYSTEM::callBack* p)
{
    report(p, 10);
    m.removeIsolatePieces(100);
    report(p, 15);
    m.removeDuplicateFaces();
    report(p, 20);
    m.removeDuplicateVertices();
    report(p, 25);
    m.removeDegenerateFace();
    m.removeZeroAreaFace();
    report(p, 30);
    m.removeNotManifoldFlagFaces();
    report(p, 40);
    m.removeNotManifoldVertices();
    report(p, 45);
    // Run again because the vertex pass has changed the mesh since the first time, and once more
    // after the repair for the same reason.
    m.removeNotManifoldFlagFaces();
    report(p, 50);
    MESH::POSTPROCESSING::repairMesh(&m, &m);
    report(p, 60);
    m.removeNotManifoldFlagFaces();
    m.removeDuplicateVertices();
    // Comes after the last face removal, because removed faces can leave vertices that no face
    // uses. The normals follow at the very end, when faces and vertices no longer change.
    m.removeUnReferenceVertex();
    report(p, 80);
    m.computeVertexFaceNormalizedNormals(true);
}

// Shared by activation and cut: both end with a model that has an empty polyline and its own base
// record, so undo can lead back to the bare model.
void gwEditWithPolyline::adoptModel(editMeshNode& m, SYSTEM::callBack* p)
{
    report(p, 90);
    if (application && application->settings) {
        m.surfaceDisplayMode.connect(&application->settings->displayShading, true);
        m.renderFlags.connect(&application->settings->displayRenderFlags, true);
    }
    m.computedBoundingBoxRef(true);
    m.computeVertexFaceNormalizedNormals(true);
    if (application)
        application->applyModelMaterial(&m);

    const box3f& box = m.computedBoundingBoxRef(false);
    const float d = box.isNull() ? 0.0f : (box.maximum - box.minimum).length();
    // For a box diagonal of 300 the least point distance is 300 / 150 = 2, the greatest 2 * 24 =
    // 48, and the insertion tolerance 300 / 512 = about 0.59. A null box gives 0 for all three.
    modifier.minPointDistance = d / MIN_STROKE_DIVISOR;
    modifier.maxPointDistance = modifier.minPointDistance.cV() * MAX_STROKE_FACTOR;
    insertionTolerance = INSERTION_TOLERANCE * d;

    // The modifier holds a pointer to the polyline, so it is detached while the content is
    // replaced and attached again when the mesh is in.
    modifier.set(nullptr);
    polyline.clear();
    polyline.meshes.push_back(&m);
    modifier.set(&polyline);
    pushPolylineUndoRecord();
    report(p, 100);
}

void gwEditWithPolyline::reset()
{
    // Cleared before the history, whose disposal may delete the very model this field points to.
    currentModel = nullptr;
    modifier.set(nullptr);
    modifier.clear();
    polyline.clear();
    // Must come before editedNodes is cleared: the disposer consults that set, and with it empty
    // the edited models would be deleted as if they were cut results.
    undoStack.clear();
    editedNodes.clear();
}

// --- history -------------------------------------------------------------------------------------

void gwEditWithPolyline::pushPolylineUndoRecord()
{
    // Keeps clicks that move nothing out of the history. Only positions are compared, not the
    // mesh: a new cut result still gets its record because the cut polyline had at least 8 points
    // and the new one has 0. An empty stack gives a null cast, so the first record is always
    // pushed.
    if (auto* top = dynamic_cast<polylineUndoRedoRecord*>(undoStack.getTopRecord())) {
        const polylineDescriptor& stored = top->getPolyline();
        bool same = stored.controlPoints.size() == polyline.controlPoints.size();
        for (size_t i = 0; same && i < stored.controlPoints.size(); ++i)
            same = stored.controlPoints[i].position == polyline.controlPoints[i].position;
        if (same)
            return;
    }
    // One delegate serves undo and redo, since a record holds the whole polyline with its mesh
    // rather than a difference.
    auto apply = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwEditWithPolyline::applyPolylineUndoRecord>(this));
    // Counted before the push: should the push dispose of older records of the same model, the
    // count cannot fall to zero while the new record needs it.
    if (!polyline.meshes.empty() && polyline.meshes[0])
        ++recordsOf[polyline.meshes[0]];
    undoStack.push(new polylineUndoRedoRecord(polyline, apply, apply));
}

// Restores points and mesh together, so a step back over a cut brings the uncut model back with
// the points that cut it.
void gwEditWithPolyline::applyPolylineUndoRecord(polylineDescriptor* stored)
{
    if (!stored)
        return;
    modifier.set(nullptr);
    polyline = *stored;
    // The copy carries the handle mesh pointers of the stored points; they are cleared so that the
    // restored points do not use handles from the time of the record.
    for (auto& point : polyline.controlPoints)
        point.handleMesh = nullptr;
    currentModel = polylineModel();
    modifier.set(&polyline);
}

// The model is read from the record first and the record deleted last. With three records on one
// cut result, the first two disposals bring the count to 2 and 1, and the third reaches 0 and
// deletes the mesh. A record of another type is just deleted.
void gwEditWithPolyline::deleteMeshIfUnreferenced(SYSTEM::undoRedoRecordBase* record)
{
    auto* dropped = dynamic_cast<polylineUndoRedoRecord*>(record);
    // Compared by address only: an edited model may be gone already.
    const MESH::meshInterface* model = nullptr;
    if (dropped && !dropped->getPolyline().meshes.empty())
        model = dropped->getPolyline().meshes[0];
    // The tool counts the records of each model itself: the stack may have
    // taken every record out before it hands them over one by one.
    auto it = model ? recordsOf.find(model) : recordsOf.end();
    if (it != recordsOf.end() && --it->second == 0) {
        recordsOf.erase(it);
        if (!isEditedModel(model)) {
            // Every other model of a record is a cut result of this tool.
            auto* node = static_cast<editMeshNode*>(const_cast<MESH::meshInterface*>(model));
            std::ostringstream line;
            line << "vorrei deletere   fn: " << node->fn() << " emn pointer: " << static_cast<const void*>(node);
            SYSTEM::consoleLine(line.str());
            // The field feeds the Next engine, which reads the face count through it, so it must
            // not keep the address of a deleted mesh.
            if (currentModel.cV() == node)
                currentModel = nullptr;
            delete node;
        }
    }
    delete record;
}

void gwEditWithPolyline::undo(const inputEvent*)
{
    // The keys reach here too: nothing while a worker runs.
    if (busy() || working.load())
        return;
    undoStack.undo();
    refresh();
}

void gwEditWithPolyline::redo(const inputEvent*)
{
    if (busy() || working.load())
        return;
    undoStack.redo();
    refresh();
}

// Removes all points, not just the selected one. The mesh pointer is saved before the clear and
// put back after it, so the model stays, and the pushed record makes the step undoable.
void gwEditWithPolyline::onClearClick(const inputEvent*)
{
    if (polyline.meshes.empty() || busy())
        return;
    MESH::meshInterface* model = polyline.meshes[0];
    modifier.set(nullptr);
    polyline.clear();
    modifier.clear();
    polyline.meshes.push_back(model);
    modifier.set(&polyline);
    pushPolylineUndoRecord();
}

// --- the cut -------------------------------------------------------------------------------------

void gwEditWithPolyline::onMousePick(const inputEvent* event)
{
    if (!event || busy() || working.load())
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    if (input && input->keys[16].cV())
        return;
    editMeshNode* model = polylineModel();
    if (!model)
        return;
    point3f hit;
    // A double click beside the model ends here without a message.
    if (!model->getRayIntersect(static_cast<int>(event->x), static_cast<int>(event->y), hit))
        return;
    startCut(hit);
}

// Everything the worker reads, the picked point and the polyline, is settled before resume; BUSY
// then keeps both unchanged until the worker's lambda has run.
bool gwEditWithPolyline::startCut(const point3f& point)
{
    if (busy() || working.load() || !polylineModel())
        return false;
    pickedPoint = point;
    cutThread.reset();
    // Set apart from BUSY because setBusy does nothing without a state manager; this flag still
    // refuses a second job.
    working = true;
    cutThread = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwEditWithPolyline::fitPolylineThreadRun>(this)));
    cutThread->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    // BUSY goes up before the thread runs, so that drawing and point editing have stopped by the
    // time it touches the mesh.
    setBusy(true);
    cutThread->resume();
    return true;
}

// Finds the face to remove, cuts into a fresh mesh and cleans it, all without touching the
// polyline or the history. The source keeps its faces, so earlier records can still show it.
void gwEditWithPolyline::fitPolylineThreadRun()
{
    SYSTEM::callBack* p = progress();
    report(p, 10);
    editMeshNode* source = polylineModel();
    bool haveSeed = false;
    unsigned seed = 0;
    if (source && source->fn() > 0) {
        // The model's pick tree: a coarser one would stay behind for the
        // picks that place the points.
        if (!source->hasFaceSpatial())
            source->computeFABBTree(editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
        if (auto* tree = source->getFaceSpatial()) {
            float distance = 0;
            point3f closest;
            // The search has no distance limit (FLT_MAX) and yields the face nearest to the picked
            // point, which tells the cut which part to remove.
            haveSeed = tree->getClosestPoint(pickedPoint, FLT_MAX, distance, closest, seed);
        }
    }
    report(p, 20);

    bool cut = haveSeed && polyline.controlPoints.size() >= MIN_CUT_POINTS;
    // The reason when the cut is not even tried: with 7 points, or no face found, cut is false,
    // this value stays and refusalText gives the general text.
    polylineCut::cutRefusal why = polylineCut::cutRefusal::badInput;
    auto result = std::make_unique<editMeshNode>();
    if (cut) {
        editMeshNode work;
        cut = polylineCut::cutMeshAlongPolyline(polyline, *source, seed, work, *result, why);
        if (cut) {
            MESH::editMesh& m = *result->getEditMesh();
            m.triangulate();
            m.fitFlagArrays();
            report(p, 80);
            // A cut that leaves either mesh without faces counts as refused, so an empty model is
            // never adopted.
            cut = work.fn() > 0 && result->fn() > 0;
        }
    }
    if (cut) {
        report(p, 90);
        result->setRender(source->getRender());
        // Cleaned without progress, which would otherwise jump from 90 back to 10.
        cleanModel(*result, nullptr);
        cutResult = std::move(result);
    }
    // The mesh travels in the member cutResult, while the lambda takes copies of the two small
    // values, as the worker's locals are gone when it runs.
    plat::runOnMainThread([this, cut, why] {
        if (cut) {
            // From here the history owns the mesh: adoptModel pushes its first record, and
            // deleteMeshIfUnreferenced deletes it with the last one.
            editMeshNode* kept = cutResult.release();
            adoptModel(*kept, nullptr);
            currentModel = kept;
            report(progress(), 100);
        } else {
            // A refusal changes neither model nor polyline, so the user can move points and try
            // again. BUSY stays set while the message is open.
            winMainInterface* main = application ? application->getMainWindow() : nullptr;
            if (application)
                plat::dialog::messageBox(main ? main->getHWnd() : 0, application->getText(refusalText(why)),
                    application->title, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
            report(progress(), 100);
        }
        endWork();
        // Comes after endWork, because renderOverlay draws no models while BUSY.
        refresh();
    });
}

int gwEditWithPolyline::refusalText(polylineCut::cutRefusal why)
{
    switch (why) {
    case polylineCut::cutRefusal::enclosesNothing:
        return TEXT_CUT_ENCLOSES_NOTHING;
    case polylineCut::cutRefusal::crossesItself:
        return TEXT_CUT_CROSSES_ITSELF;
    case polylineCut::cutRefusal::separatePieces:
        return TEXT_CUT_SEPARATE_PIECES;
    // Takes badInput and any reason without a text of its own.
    default:
        return TEXT_CUT_REFUSED;
    }
}

// Runs on both outcomes of cut and save; a path that left it out would keep the tool locked, since
// each start tests these flags.
void gwEditWithPolyline::endWork()
{
    setBusy(false);
    working = false;
}

void gwEditWithPolyline::onWizardNext(const inputEvent*) { startSave(); }

// The path is copied here, on the main thread, so that the worker does not read the container's
// lists. It is the first edited entry's file even when the model to be saved is a cut result.
bool gwEditWithPolyline::startSave()
{
    if (busy() || working.load() || !container || container->editedModels.empty() || container->editedModels[0].empty()
        || !polylineModel())
        return false;
    savePath = container->editedModels[0][0].fileName;
    saveThread.reset();
    working = true;
    saveThread = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwEditWithPolyline::applyThreadRun>(this)));
    saveThread->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    setBusy(true);
    saveThread->resume();
    return true;
}

// A missing model or an empty path counts as a failed save. The result is stored before the lambda
// is queued, so the main thread reads a finished value.
void gwEditWithPolyline::applyThreadRun()
{
    editMeshNode* model = polylineModel();
    // Binary (big-endian), no colours; the writer goes through a temporary
    // file beside the target and renames it, so a failed save leaves the
    // old file.
    saveSucceeded = model && !savePath.empty() && model->writePlyToFile(savePath, false, true, progress());
    plat::runOnMainThread([this] {
        report(progress(), 100);
        endWork();
        if (!saveSucceeded) {
            SYSTEM::consoleLine("polyline cut: cannot write " + savePath);
            winMainInterface* main = application ? application->getMainWindow() : nullptr;
            if (application)
                plat::dialog::messageBox(main ? main->getHWnd() : 0, application->getText(TEXT_SAVE_FAILED),
                    application->title, plat::win::MB_OK | plat::win::MB_ICONERROR);
            // After a failure the tool stays open with model and history intact, so Next can be
            // tried again.
            return;
        }
        // Reached only once the file is written, because this discards the session. The trackball
        // display that the container's activate hid is shown again, and the state changes last.
        if (container) {
            container->reset();
            if (application && application->settings)
                application->settings->trackballVisible = true;
        } else {
            reset();
        }
        if (application && application->stateManager)
            application->stateManager->setState(STATE_WORK, 0);
    });
}

// --- the container ----------------------------------------------------------------------------------

gwWizardContainerEditWithPolyline::gwWizardContainerEditWithPolyline(
    SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, NAME, trackball, gwEditWithPolyline::STATE_ID)
{
}

// The engine goes before the tool is let go, as it reads the tool's currentModel. The tool pointer
// is null when the tool was destroyed first, because its destructor clears it.
gwWizardContainerEditWithPolyline::~gwWizardContainerEditWithPolyline()
{
    activationThread.reset();
    nextEngine.reset();
    // The tool may outlive this frame: its records let go of the cut results
    // while the edited models still exist, and it forgets this frame.
    if (tool) {
        tool->reset();
        tool->container = nullptr;
    }
}

bool gwWizardContainerEditWithPolyline::loadGui()
{
    // The tool gets its back pointer and its place in the list before the frame is loaded.
    tool = new gwEditWithPolyline(trackball, this);
    tool->container = this;
    tools.push_back(tool);
    if (!loadToolFrame(false))
        return false;
    setExpanded(true);
    // There is a single tool in this frame, so there is no step to go back to.
    prevItem->enabled = false;
    loadPolylineCutIcons(*this);
    applyLanguage();
    reset();

    // Next needs a current model with faces, and no worker running.
    if (application && application->stateManager) {
        applicationStateManager* states = application->stateManager;
        nextEngine = std::make_unique<SYSTEM::engine<bool>>();
        nextEngine->addEntry("CURRENT_STATE", &states->currentState);
        nextEngine->addEntry("BUSY", &states->busy);
        nextEngine->addEntry("gwEditWithPolyline.fieldEmnPointer", &tool->currentModel);
        nextEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&gwWizardContainerEditWithPolyline::computeNextEnabled>(
                this, nextEngine.get()));
        nextItem->enabled.connect(nextEngine.get(), true);
        if (states->notBusy)
            cancelItem->enabled.connect(states->notBusy, true);
    }
    return true;
}

// Next is off after activation, when currentModel is still null, and goes on with the first cut,
// undo or redo that sets a model with faces. As in the tool, the entry names and field types must
// match those added in loadGui.
void gwWizardContainerEditWithPolyline::computeNextEnabled(SYSTEM::engine<bool>* target)
{
    auto* state = dynamic_cast<SYSTEM::field<unsigned long>*>(target->getEntry("CURRENT_STATE"));
    auto* isBusy = dynamic_cast<SYSTEM::field<bool>*>(target->getEntry("BUSY"));
    auto* model = dynamic_cast<SYSTEM::field<editMeshNode*>*>(target->getEntry("gwEditWithPolyline.fieldEmnPointer"));
    target->setValue(state && isBusy && model && state->cV() == gwEditWithPolyline::STATE_ID && !isBusy->cV()
        && model->cV() && model->cV()->fn() != 0);
}

void gwWizardContainerEditWithPolyline::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    refreshPanels();
}

// Sets up the window and panels first, then leaves the slow loading and cleaning to a worker.
// BUSY, set before resume, keeps cut, save and undo away until the model is ready.
void gwWizardContainerEditWithPolyline::activate()
{
    gwWizardContainer::activate();
    if (application && application->settings)
        application->settings->trackballVisible = false;
    // A second activation while the first still runs changes nothing.
    if (!tool || activationRunning.load())
        return;
    tool->activate();
    rebuildCommandPanel(0);
    refreshPanels();
    activationThread.reset();
    activationRunning = true;
    activationThread = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwWizardContainerEditWithPolyline::onToolJobFinished>(this)));
    activationThread->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    if (application && application->stateManager)
        application->stateManager->setBusy(true);
    activationThread->resume();
}

// The tool's two halves run in a fixed order: prepareOnWorker here, then finishActivation on the
// main thread, which takes the cleaned mesh as it is.
void gwWizardContainerEditWithPolyline::onToolJobFinished()
{
    SYSTEM::callBack* p = application && application->stateManager ? &application->stateManager->progress : nullptr;
    tool->prepareOnWorker(p);
    plat::runOnMainThread([this] {
        tool->finishActivation();
        refreshPanels();
        // Cleared only after finishActivation, so no frame draws the model before its box, normals
        // and material are set; the refresh follows so that it draws the models.
        if (application && application->stateManager)
            application->stateManager->setBusy(false);
        activationRunning = false;
        tool->refresh();
    });
}

void gwWizardContainerEditWithPolyline::reset()
{
    gwWizardContainer::reset();
    winPlugin::clear();
}

// Passes the click to the window now shown, which for this tool starts the save; with none visible
// nothing happens.
void gwWizardContainerEditWithPolyline::onNextClick(const inputEvent* event)
{
    if (gwAppWindowInterface* visibleTool = findVisibleWindow())
        visibleTool->onWizardNext(event);
}
