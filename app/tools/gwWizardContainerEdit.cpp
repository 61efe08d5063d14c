/*
 * Selects faces of editable meshes with a dragged rectangle and deletes, clears or inverts the
 * selection, with a shared history. A drag travels from the window's input handlers into the
 * selection rectangle, then as two corner points to the models, and ends as a record on the
 * container's undo stack. Drawing runs alongside: each draw first reads models still pending,
 * refits the view while no work is running, then draws models and rectangle. Window and container
 * share the model lists, the undo stack and the busy state, which blocks edits and history steps.
 * loadGui has to succeed before the tool window exists.
 */
#include "app/tools/gwWizardContainerEdit.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/editingUndoRecords.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"

#include <cmath>

using namespace VYR;
using VYR::SYSTEM::INPUT::inputEventDelegate;

using toolFrame::listen;
using VD = RENDERING::vertexDeclaration;
using VYR::MESH::EDITING::editMeshNode;
namespace RS = VYR::RENDERING::RENDERSTATE;

// --- selectionTool -------------------------------------------------------------------------------------------------

selectionTool::selectionTool()
    : declaration(VD::VC_POS3F | VD::VC_COL4B)
    , outline(VD::VC_POS3F | VD::VC_COL4B)
    , lighting(false, false)
    , depth(false, RS::zbufferstate::LEQUAL, false, false)
{
    // Hidden until a drag starts; onDragStart and onDrag of the window turn it on, onDragEnd off.
    disabled = true;
    // The view stays identity because the projection set in render already maps window pixels
    // directly.
    camera.initViewMatrix(MATH::matrix4<float>());
    placement.initWorldMatrix(MATH::matrix4<float>());
}

selectionTool::~selectionTool() = default;

void selectionTool::render(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (disabled.cV() || !r) {
        return;
    }
    // The unit square's outline, closed, in opaque red.
    float positions[] = {-1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Five vertices because a line strip does not close itself: the last one repeats the first.
    unsigned char colours[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    r->cacheVertexBufferElement(&outline, VD::VC_POS3F, positions, 5);
    r->cacheVertexBufferElement(&outline, VD::VC_COL4B, colours, 5);

    // Absolute differences and the midpoint make the result the same whichever corner the drag
    // began at.
    const float w = std::fabs(end[0] - start[0]), h = std::fabs(end[1] - start[1]);
    const float cx = (start[0] + end[0]) * 0.5f, cy = (start[1] + end[1]) * 0.5f;
    const RS::viewportstate& viewport = r->getCurrentViewportState();
    // One unit equals one pixel of the current viewport, rebuilt on each draw so that a resized
    // window keeps the rectangle under the pointer.
    camera.initProjectionMatrix(MATH::matrix4<float>::getOrthoLH(
        0, float(viewport.computedWidth.cV()), 0, float(viewport.computedHeight.cV()), 0, 1));
    // The square spans -1 to 1, so it is scaled by half the size and then moved to the centre;
    // moving first would scale the offset too. A drag from (100, 50) to (300, 150) gives w 200, h
    // 100 and centre (200, 100), so corner (-1, -1) lands on (100, 50) and (1, 1) on (300, 150).
    placement.initWorldMatrix(
        MATH::matrix4<float>::getScale(w * 0.5f, h * 0.5f, 1) * MATH::matrix4<float>::getTranslate(cx, cy, 0));

    RENDERING::transformStack* transforms = ctx->getTransformStack();
    RENDERING::cameraStack* cameras = ctx->getCameraStack();
    RS::renderStateStack* states = ctx->getRenderStateStack();
    if (transforms)
        transforms->pushTransformState(placement, true);
    if (cameras)
        cameras->pushCameraState(&camera, true);
    // Whether each push succeeded is remembered, so that only states really pushed are popped
    // below, in reverse order. An unmatched pop would take away a state belonging to the caller.
    const bool lit = states && states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
    const bool depthPushed = states && states->pushState(RS::renderstate::RS_ZBUFFER, &depth, true);
    r->renderGeometry(&declaration, &outline, RENDERING::renderer::DRAW_LINE_STRIP, 0, 5);
    if (depthPushed)
        states->popState(RS::renderstate::RS_ZBUFFER, true);
    if (lit)
        states->popState(RS::renderstate::RS_LIGHTING, true);
    if (cameras)
        cameras->popCameraState(true);
    if (transforms)
        transforms->popTransformState(true);
    SG::node::render(ctx);
}

// --- gwEdit ------------------------------------------------------------------------------------------------------------

gwEdit::gwEdit(CAM::trackballNode* camera, SYSTEM::winBase* owner) : gwToolView(camera, owner) { }

gwEdit::~gwEdit()
{
    // The handlers exist only if initScene ran to its end; this removes exactly the four it added.
    if (handlersRegistered) {
        listen<&gwEdit::onDragStart>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG_ENTER, this, false);
        listen<&gwEdit::onDrag>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG, this, false);
        listen<&gwEdit::onDragEnd>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG_LEAVE, this, false);
        listen<&gwEdit::onKeyDown>(this, SYSTEM::INPUT::KEY_DOWN, this, false);
    }
}

bool gwEdit::initScene()
{
    // The base scene comes first, and the flag is set only after all four handlers are in place,
    // so a failed base leaves nothing for the destructor to remove.
    if (!gwToolView::initScene())
        return false;
    listen<&gwEdit::onDragStart>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG_ENTER, this);
    listen<&gwEdit::onDrag>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG, this);
    listen<&gwEdit::onDragEnd>(this, SYSTEM::INPUT::MOUSE_LEFT_DRAG_LEAVE, this);
    listen<&gwEdit::onKeyDown>(this, SYSTEM::INPUT::KEY_DOWN, this);
    handlersRegistered = true;
    return true;
}

void gwEdit::render()
{
    setProjection(isPerspective());
    if (container) {
        // Runs on every draw, but after the first pass over new models it is only a scan of the
        // pending flags.
        container->loadPendingModels();
        if (!container->busy()) {
            MATH::axisAlignedBox3<float> box;
            // Hidden models and models without vertices do not influence the framing.
            for (size_t i = 0; i < container->models.size(); ++i)
                if (!container->hidden[i] && container->models[i]->vn() > 0)
                    box.add(container->models[i]->computedBoundingBoxRef(false));
            viewBox = box;
        }
    }
    // With nothing to frame, the transform of the last fit stays in place.
    if (modelTransform && !viewBox.isNull()) {
        modelTransform->world() = fitTransform(viewBox, 0.5f);
        modelTransform->world().touch();
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwEdit::renderOverlay()
{
    if (!container)
        return;
    // A zero timeout polls the event without blocking the draw. While it is set, neither the
    // models nor the rectangle are drawn.
    if (container->modelsEvent.wait(0) == 0) {
        container->onModelsSignalled();
        return;
    }
    RENDERING::renderingContext* ctx = getRenderingContext();
    // A hidden model is not drawn, yet its render matrix is kept current.
    for (size_t i = 0; i < container->models.size(); ++i) {
        if (container->hidden[i])
            container->models[i]->updateRenderMatrix(ctx);
        else
            container->models[i]->render(ctx);
    }
    selection.render(ctx);
}

void gwEdit::onWizardNext(const inputEvent*)
{
    // Counterpart of loadPendingModels, which sets this flag so that the models show their
    // selection colours.
    if (application && application->settings)
        application->settings->displayRenderFlags.V().clearFlag(applicationSettings::RENDER_FACE_EDIT);
}

void gwEdit::undo(const inputEvent*)
{
    if (container && !container->busy())
        container->undoStack.undo();
}

void gwEdit::redo(const inputEvent*)
{
    if (container && !container->busy())
        container->undoStack.redo();
}

void gwEdit::viewportPosition(const inputEvent* event, float& x, float& y) const
{
    // The window's events come in its own pixels, which the models'
    // viewport fills.
    x = event->x;
    y = event->y;
}

void gwEdit::onDragStart(const inputEvent* event)
{
    if (!event || !container || container->busy())
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    // Shift is tested only here. Without it DRAGGING stays clear, and onDrag and onDragEnd then
    // leave the selection alone for the rest of that drag.
    if (!input || !input->keys[KEY_SHIFT].cV())
        return;
    viewportPosition(event, selection.start[0], selection.start[1]);
    // Both corners start at the same point, so the rectangle has no size until the first onDrag.
    selection.end[0] = selection.start[0];
    selection.end[1] = selection.start[1];
    selection.disabled = false;
    selection.state.setFlag(selectionTool::DRAGGING);
}

void gwEdit::onDrag(const inputEvent* event)
{
    if (!event || !container || container->busy())
        return;
    if (selection.state.isFlagSet(selectionTool::DRAGGING)) {
        viewportPosition(event, selection.end[0], selection.end[1]);
        selection.disabled = false;
    } else {
        selection.disabled = true;
        selection.state.clearFlag(selectionTool::DRAGGING);
    }
}

void gwEdit::onDragEnd(const inputEvent* event)
{
    if (!event || !container || container->busy() || !selection.state.isFlagSet(selectionTool::DRAGGING))
        return;
    viewportPosition(event, selection.end[0], selection.end[1]);
    selection.disabled = true;
    selection.state.clearFlag(selectionTool::DRAGGING);
    // A checked back-faces button means that faces turned away count too, hence the negation.
    const bool frontOnly = !container->backFacesMode();
    unsigned total = 0;
    // The rectangle is applied to every model in the list, the hidden ones included.
    for (editMeshNode* model : container->models) {
        const unsigned n = model->selectFacesWithRect(
            selection.start[0], selection.start[1], selection.end[0], selection.end[1], frontOnly);
        SYSTEM::consoleLine("selected faces: " + std::to_string(n));
        total += n;
    }
    // One record covers all models, and a rectangle that hit nothing adds no empty undo step.
    if (total > 0)
        container->pushFaceFlagsRecord();
}

void gwEdit::onKeyDown(const inputEvent* event)
{
    if (!event || !container || event->key != KEY_DELETE)
        return;
    // The key obeys the same enabled state as the toolbox item, which loadGui binds to the undo
    // stack.
    if (container->deleteItem && container->deleteItem->enabled.cV())
        container->onDeleteSelectionClick(event);
}

// --- gwWizardContainerEdit --------------------------------------------------------------------------------------------

gwWizardContainerEdit::gwWizardContainerEdit(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "gEdit", trackball, STATE)
{
}

gwWizardContainerEdit::~gwWizardContainerEdit()
{
    // The list holds owning raw pointers; the nodes are created in addModel and freed here or in
    // reset.
    for (editMeshNode* model : models)
        delete model;
}

bool gwWizardContainerEdit::backFacesMode() const { return backFacesButton && backFacesButton->checked.cV(); }

// The four vectors are parallel: index i describes one model in each of them, so they must grow
// together here and be emptied together in reset. The file itself is read later, by
// loadPendingModels.
void gwWizardContainerEdit::addModel(const std::string& plyFile, bool hide)
{
    fileNames.push_back(plyFile);
    models.push_back(new editMeshNode());
    hidden.push_back(hide);
    pending.push_back(true);
}

void gwWizardContainerEdit::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    if (application) {
        const std::pair<GUI::widget*, int> tips[] = {{deleteItem, TEXT_DELETE}, {invertItem, TEXT_INVERT},
            {clearItem, TEXT_CLEAR}, {backFacesButton, TEXT_BACK_FACES}, {undoItem, 5}, {redoItem, 6}};
        // The widget pointers are null until loadGui has found them, so each is tested before use.
        for (const auto& [w, text] : tips)
            if (w) {
                w->setToolTip(application->getText(text));
                w->refresh();
            }
    }
    refreshPanels();
}

bool gwWizardContainerEdit::loadGui()
{
    if (!loadToolResources("winEditRes"))
        return false;
    GUI::guiController* gui = getController();
    toolbox = gui->getToolbox("gEditToolbox");
    deleteItem = gui->getItem("gEditDeleteSel");
    clearItem = gui->getItem("gEditClearSel");
    invertItem = gui->getItem("gEditInvertSel");
    backFacesButton = gui->getButton("gEditBackFacesMode");
    undoItem = gui->getItem("gEditUndo");
    redoItem = gui->getItem("gEditRedo");
    // All widgets must be found before the tool window is created, as the code after this uses
    // them without further tests.
    if (!toolbox || !deleteItem || !clearItem || !invertItem || !backFacesButton || !undoItem || !redoItem)
        return false;
    toolbox->autosize();
    // Selection goes through to the faces turned away by default.
    backFacesButton->checked = true;

    tool = new gwEdit(trackball, static_cast<SYSTEM::winBase*>(this));
    tool->container = this;
    tools.push_back(tool);

    if (!loadToolFrame())
        return false;
    // The frame shows the container's own widgets in its command column.
    childList.push_back(toolbox);

    listen<&gwWizardContainerEdit::onDeleteSelectionClick>(deleteItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerEdit::onClearSelectionClick>(clearItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerEdit::onInvertSelectionClick>(invertItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerEdit::onUndoClick>(undoItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    listen<&gwWizardContainerEdit::onRedoClick>(redoItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, this);
    applyLanguage();
    // This empties the model lists as well, so models have to be added after loadGui.
    reset();

    // Delete and clear share the undo item's binding, so the three follow the same condition on
    // the history. Back faces and invert below are bound without the stack.
    for (GUI::widget* w : {undoItem, deleteItem, clearItem})
        engines.bindUndo(application, w->enabled, STATE, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE, undoStack);
    for (GUI::widget* w : std::initializer_list<GUI::widget*>{backFacesButton, invertItem})
        engines.bindCommand(application, w->enabled, STATE);
    return true;
}

void gwWizardContainerEdit::activate()
{
    // The history starts empty; the base record follows at the first draw that reads a pending
    // model.
    undoStack.clear();
    activateToolFrame();
    if (tool)
        tool->activate();
    refreshPanels();
}

// Leaves the container ready for new addModel calls: all four parallel lists are emptied, and the
// null view box makes the window keep its transform until a new model is framed.
void gwWizardContainerEdit::reset()
{
    gwWizardContainer::reset();
    pending.clear();
    hidden.clear();
    for (editMeshNode* model : models)
        delete model;
    models.clear();
    fileNames.clear();
    undoStack.clear();
    modelsEvent.reset();
    if (tool)
        tool->viewBox = MATH::axisAlignedBox3<float>();
}

void gwWizardContainerEdit::onCancel(const inputEvent*)
{
    // The busy test comes first, so no question is asked while work is running. The flag is
    // cleared only once the cancel went through.
    if (busy() || !toolFrame::cancelToWorkView(*this))
        return;
    if (application && application->settings)
        application->settings->displayRenderFlags.V().clearFlag(applicationSettings::RENDER_FACE_EDIT);
}

void gwWizardContainerEdit::loadPendingModels()
{
    bool read = false;
    for (size_t i = 0; i < models.size(); ++i) {
        if (!pending[i])
            continue;
        // Cleared before the read, so each file is tried once and not again on every draw.
        pending[i] = false;
        editMeshNode* model = models[i];
        // The models show the selection's face colours.
        if (application && application->settings)
            application->settings->displayRenderFlags.V().setFlag(applicationSettings::RENDER_FACE_EDIT);
        toolFrame::readModel(application, *model, fileNames[i], "face edit");
        read = true;
        model->faceSelectionColor = CORE::color(255, 50, 50, 150);
        model->faceSelectionColor.touch();
    }
    // A single record for all models read in this pass; it is the state that undoing the first
    // edit returns to.
    if (read)
        pushFaceFlagsRecord();
}

// Called after a change, so a record holds the flags as they are now, not as they were. That is
// why loadPendingModels has to push a base record before any edit.
void gwWizardContainerEdit::pushFaceFlagsRecord()
{
    undoStack.push(new MESH::EDITING::undoRedoRecordEditMeshFaceFlags(MESH::EDITING::editMeshFaceFlagsRecord(models)));
}

void gwWizardContainerEdit::onDeleteSelectionClick(const inputEvent*)
{
    if (models.empty() || busy())
        return;
    unsigned total = 0;
    for (editMeshNode* model : models) {
        // The count is taken before the erase, which may change it. With 3 selected faces in one
        // model and none in another the total is 3 and one record is pushed; with none anywhere
        // the history stays as it is.
        total += model->getEditMesh()->selectedFaceCount;
        model->eraseSelectedFaces();
    }
    if (total > 0)
        pushFaceFlagsRecord();
}

void gwWizardContainerEdit::onClearSelectionClick(const inputEvent*)
{
    if (models.empty() || busy())
        return;
    unsigned total = 0;
    for (editMeshNode* model : models) {
        // Read before deselecting, since afterwards there would be nothing left to count.
        total += model->getEditMesh()->selectedFaceCount;
        model->deselectAllFaces();
    }
    if (total > 0)
        pushFaceFlagsRecord();
}

void gwWizardContainerEdit::onInvertSelectionClick(const inputEvent*)
{
    if (busy())
        return;
    for (editMeshNode* model : models)
        model->invertSelectedFaces();
    // No total is checked here: inverting an empty selection selects faces, so it is a change
    // worth a step too.
    pushFaceFlagsRecord();
}

void gwWizardContainerEdit::onUndoClick(const inputEvent*)
{
    // The same guard as in gwEdit::undo, which steps the same stack; flags must not be written
    // back into the models during running work.
    if (!busy())
        undoStack.undo();
}

void gwWizardContainerEdit::onRedoClick(const inputEvent*)
{
    if (!busy())
        undoStack.redo();
}
