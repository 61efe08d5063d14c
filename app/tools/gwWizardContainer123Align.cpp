/*
 * Aligns a moving model to a fixed one, first by points picked in two panes and then by an
 * automatic refinement. A pick in a pane updates the container's match matrix, under which the
 * upper window draws the moving side over the fixed one. Fine alignment runs on a worker thread
 * with its own copies; the windows poll for its end while rendering, and the first to see it
 * finished stores the result in match and releases BUSY. Model files are likewise loaded during
 * rendering, once modelsChanged is raised, and read failures are kept for update to report.
 */
#include "app/tools/gwWizardContainer123Align.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"
#include "engine/system/thread.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"

#include <cmath>
#include <string>

using namespace VYR;
using GUI::layout;
using MESH::POSTPROCESSING::triMesh;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

namespace {

constexpr int KEY_SHIFT = 0x10;
// Point tags: the number in black on a pale panel at alpha 150, placed
// this many pixels up and right of the point.
const CORE::color TAG_COLOUR(255, 255, 225, 150);
constexpr float TAG_OFFSET = 5.0f;
constexpr float MARKER_SCALE = 0.45f;

// The tool views' fit of the box; an empty box leaves the models unmoved.
matrix4f fittedOrIdentity(const MATH::axisAlignedBox3<float>& box)
{
    return box.isNull() ? matrix4f() : fitTransform(box, 0.5f);
}

// A mesh without vertices, such as one whose file could not be read, adds nothing. The box
// therefore stays null when nothing is loaded, and fittedOrIdentity handles that case.
void addBox(MATH::axisAlignedBox3<float>& box, triMesh& mesh)
{
    if (mesh.vn() > 0)
        box.add(mesh.computedBoundingBoxRef(false));
}

// Draws mesh under world (replacing the current transform) when pushed.
void renderUnder(RENDERING::renderingContext* context, triMesh& mesh, const matrix4f& world)
{
    RENDERING::transformStack* stack = context->getTransformStack();
    if (!stack)
        return;
    RENDERING::transformState placement;
    placement.world() = world;
    // Push and pop must stay paired around the draw, or whatever is drawn next would inherit this
    // placement.
    stack->pushTransformState(placement, true);
    mesh.render(context);
    stack->popTransformState(true);
}

// Holds a depth state on the render stack for the life of a local variable. The stack is given the
// address of the member depth, so the object must outlive the push, which popping in the
// destructor ensures.
class depthTestOnly {
public:
    explicit depthTestOnly(RENDERING::renderingContext* context)
        : states(context->getRenderStateStack())
        , depth(true, RENDERING::RENDERSTATE::zbufferstate::LEQUAL, false, false)
    {
        pushed = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, &depth, true);
    }
    ~depthTestOnly()
    {
        // Pops only after a successful push; otherwise it would remove a state belonging to
        // someone else.
        if (pushed)
            states->popState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, true);
    }

private:
    RENDERING::RENDERSTATE::renderStateStack* states;
    RENDERING::RENDERSTATE::zbufferstate depth;
    bool pushed = false;
};

// Writes the field only when the value changes, since the pane's overlay calls this for each tag
// on each draw.
void setVisible(GUI::widget* w, bool shown)
{
    if (w && w->visible.cV() != shown)
        w->visible = shown;
}

} // namespace

// --- container --------------------------------------------------------------------------------

gwWizardContainer123Align::gwWizardContainer123Align(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "g123", trackball, STATE)
{
}

// The worker runs a method of this object, so it has to end before any member goes. The engines
// watch the undo stack and drive the command items, so they are cleared while the stack still
// exists. BUSY is left untouched here.
gwWizardContainer123Align::~gwWizardContainer123Align()
{
    stopFineAlign(false);
    engines.clear();
}

// Order matters: the tool is created and listed before loadToolFrame, and the command items are
// bound to engines and handlers only once the frame has loaded.
bool gwWizardContainer123Align::loadGui()
{
    if (!loadToolResources("win123AlignRes"))
        return false;
    GUI::guiController* gui = getController();
    toolboxWidget = gui->getToolbox("g123AlignToolbox");
    clearFixItem = gui->getItem("g123AlignClearFixPoints");
    clearMovItem = gui->getItem("g123AlignClearMovPoints");
    fineAlignItem = gui->getItem("g123AlignFineAlign");
    undoItem = gui->getItem("g123AlignUndo");
    redoItem = gui->getItem("g123AlignRedo");
    if (!toolboxWidget || !clearFixItem || !clearMovItem || !fineAlignItem || !undoItem || !redoItem)
        return false;
    toolboxWidget->autosize();

    tool = new gw123Align(trackball, static_cast<SYSTEM::winBase*>(this));
    // Set before the frame is loaded, because the tool's initScene passes this pointer on to both
    // panes.
    tool->container = this;
    tools.push_back(tool);

    if (!loadToolFrame(false))
        return false;
    // An empty list means the tool did not survive the loading of the frame. The pointer is nulled
    // because the other methods test it before use.
    if (tools.empty()) {
        tool = nullptr;
        return false;
    }
    childList.push_back(toolboxWidget);
    if (commandGroup)
        commandGroup->visible = true;
    if (commandPanel)
        commandPanel->visible = false;
    // Previous is not among the commands given an engine below, so it keeps this disabled state,
    // unlike Next and Cancel.
    prevItem->enabled = false;

    applyLanguage();
    reset();

    for (GUI::item* command : {clearFixItem, clearMovItem, fineAlignItem, nextItem, cancelItem})
        engines.bindCommand(application, command->enabled, STATE);
    // Undo and Redo are bound separately because their availability depends on the undo stack as
    // well as on the state.
    engines.bindUndo(application, undoItem->enabled, STATE, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE, undoStack);
    const SYSTEM::INPUT::EVENT_TYPE click = SYSTEM::INPUT::MOUSE_LEFT_CLICK;
    auto clearFix = inputEventDelegate::fromMethod<&gwWizardContainer123Align::onClearFixPointsClick>(this);
    auto clearMov = inputEventDelegate::fromMethod<&gwWizardContainer123Align::onClearMovPointsClick>(this);
    auto fine = inputEventDelegate::fromMethod<&gwWizardContainer123Align::onFineAlignClick>(this);
    auto undo = inputEventDelegate::fromMethod<&gwWizardContainer123Align::onUndoClick>(this);
    auto redo = inputEventDelegate::fromMethod<&gwWizardContainer123Align::onRedoClick>(this);
    clearFixItem->registerInputEventCallBack(click, clearFix);
    clearMovItem->registerInputEventCallBack(click, clearMov);
    fineAlignItem->registerInputEventCallBack(click, fine);
    undoItem->registerInputEventCallBack(click, undo);
    redoItem->registerInputEventCallBack(click, redo);
    return true;
}

void gwWizardContainer123Align::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    if (!application)
        return;
    if (toolboxWidget)
        toolboxWidget->setToolTip(application->getText(43));
    const std::pair<GUI::item*, int> tips[]
        = {{clearFixItem, 291}, {clearMovItem, 292}, {fineAlignItem, 293}, {undoItem, 5}, {redoItem, 6}};
    for (const auto& [it, text] : tips)
        if (it)
            it->setToolTip(application->getText(text));
    if (toolboxWidget)
        toolboxWidget->autosize();
    refreshPanels();
}

void gwWizardContainer123Align::activate()
{
    activateToolFrame();
    // Undo history does not carry over from an earlier visit to the tool.
    undoStack.clear();
    if (tool)
        tool->activate();
    refreshPanels();
}

// Ends a fine alignment without using its result. With no worker it returns at once, so a BUSY
// state set for something else is not released by mistake.
void gwWizardContainer123Align::stopFineAlign(bool releaseBusy)
{
    if (!worker)
        return;
    // Deleting the thread waits for a body that is running; its result is
    // dropped, and BUSY, set for it, goes with it.
    worker.reset();
    // Freed only after the thread has gone, since runFineAlign works through a plain pointer to
    // this job.
    job.reset();
    if (releaseBusy && application && application->stateManager) {
        application->stateManager->progress.setValue(100);
        application->stateManager->setBusy(false);
    }
}

// Stops the worker first, releasing BUSY, and then forgets models, paths, companions and range
// maps. With modelsChanged lowered and the paths empty, the next render has nothing to load.
void gwWizardContainer123Align::reset()
{
    stopFineAlign(true);
    gwWizardContainer::reset();
    modelsChanged = false;
    for (int side : {FIXED, MOVING}) {
        companionNames[side].clear();
        companions[side].clear();
    }
    fixedModel.clear();
    fixedPath.clear();
    movingModel.clear();
    movingPath.clear();
    fixedRangeMap.clear();
    movingRangeMap.clear();
    match = matrix4f();
    undoStack.clear();
}

// Empties this side's points only. match is not recomputed, so the moving model stays where it was
// until another point is placed.
void gwWizardContainer123Align::onClearFixPointsClick(const inputEvent*)
{
    if (tool && tool->panes[FIXED])
        tool->panes[FIXED]->reset();
}

void gwWizardContainer123Align::onClearMovPointsClick(const inputEvent*)
{
    if (tool && tool->panes[MOVING])
        tool->panes[MOVING]->reset();
}

void gwWizardContainer123Align::onUndoClick(const inputEvent*) { undoStack.undo(); }

void gwWizardContainer123Align::onRedoClick(const inputEvent*) { undoStack.redo(); }

// Recomputes match from the points currently set in both panes, writing straight into the member
// that the upper window draws with. onMousePick calls it after a point has been placed.
void gwWizardContainer123Align::updateMatch()
{
    if (!tool || !tool->panes[FIXED] || !tool->panes[MOVING])
        return;
    pointAlignment::computeMatch(
        tool->panes[FIXED]->entries.setPoints(), tool->panes[MOVING]->entries.setPoints(), match);
}

void gwWizardContainer123Align::loadModel(triMesh& mesh, const std::string& path)
{
    // An empty path leaves the mesh's geometry as it is, so only the display setup below is
    // applied. A given path always replaces the old contents.
    if (!path.empty()) {
        mesh.clear();
        if (!mesh.readPlyFromFile(path, nullptr)) {
            // Drops whatever a failed read left behind, so the model counts as empty everywhere.
            // The path is remembered and reported by update.
            mesh.clear();
            SYSTEM::consoleLine("1-2-3 alignment: cannot read " + path);
            unreadFiles.push_back(path);
        }
    }
    RENDERING::renderingContext* context = getRenderingContext();
    mesh.setRender(context ? context->getRenderer() : nullptr);
    if (applicationSettings* settings = application ? application->settings : nullptr) {
        // Connected rather than copied, so that later changes to the display settings reach models
        // already loaded.
        mesh.surfaceDisplayMode.connect(&settings->displayShading, true);
        mesh.renderFlags.connect(&settings->displayRenderFlags, true);
    }
    if (application)
        application->applyModelMaterial(&mesh);
    if (mesh.vn() > 0)
        mesh.computeVertexFaceNormalizedNormals(false);
}

bool gwWizardContainer123Align::update()
{
    const bool result = gwToolContainer::update();
    if (!unreadFiles.empty() && application) {
        // Reported here, outside the draw that read them.
        std::string text = application->getText(TEXT_NOT_COMPLETED);
        for (const std::string& file : unreadFiles)
            text += "\n" + file;
        // Emptied before the message box opens, so that an update running while the box is up
        // would not report the same files again.
        unreadFiles.clear();
        winMainInterface* main = application->getMainWindow();
        plat::dialog::messageBox(
            main ? main->getHWnd() : 0, text, application->title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
    }
    return result;
}

// The upper window and both panes check modelsChanged in their render methods; lowering it here
// first means whichever draws first does the loading for all three.
void gwWizardContainer123Align::reloadModels()
{
    modelsChanged = false;
    loadModel(fixedModel, fixedPath);
    loadModel(movingModel, movingPath);
    for (int side : {FIXED, MOVING}) {
        companions[side].clear();
        for (const std::string& name : companionNames[side]) {
            // One mesh is added per name even when its file cannot be read, so companions and
            // companionNames keep matching positions.
            auto mesh = std::make_unique<triMesh>();
            loadModel(*mesh, name);
            companions[side].push_back(std::move(mesh));
        }
    }
}

void gwWizardContainer123Align::onFineAlignClick(const inputEvent*)
{
    // An existing worker also blocks a second start, because a finished one stays until
    // collectFineAlign has taken its result.
    if (busy() || worker || !application || !application->stateManager)
        return;
    applicationStateManager* states = application->stateManager;
    states->setBusy(true);
    // The worker gets copies: the panes go on drawing the models.
    job = std::make_unique<fineAlignJob>();
    // A range map with faces takes precedence over the full model. Each side decides for itself,
    // so a range map may be aligned against a model.
    if (fixedRangeMap.fn() != 0) {
        SYSTEM::consoleLine("use fix rangemap vn: " + std::to_string(fixedRangeMap.vn()));
        job->fixed = fixedRangeMap;
    } else {
        job->fixed = fixedModel;
    }
    if (movingRangeMap.fn() != 0) {
        SYSTEM::consoleLine("use mov rangemap vn: " + std::to_string(movingRangeMap.vn()));
        job->moving = movingRangeMap;
    } else {
        job->moving = movingModel;
    }
    // Refinement starts from the match found by the picked points, or from the previous fine
    // alignment, so repeated clicks build on each other.
    job->start = match;
    job->settings.sampleCount = icpSampleCount;
    job->settings.errorBound = errorBound;
    // A fixed mark, not a measured share: in this class progress stays at 40 until the result is
    // collected or the job is stopped, and then goes to 100.
    states->progress.setValue(40);
    auto body = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gwWizardContainer123Align::runFineAlign>(this));
    worker = std::make_unique<SYSTEM::thread>(body, true);
    worker->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    // Called last, after the job is completely filled and the priority is set.
    worker->resume();
}

// Runs on the worker thread and touches only the job, never the models, the match or the GUI.
void gwWizardContainer123Align::runFineAlign()
{
    fineAlignJob* j = job.get();
    if (!j)
        return;
    j->aligned = pointAlignment::fineAlign(j->fixed, j->moving, j->start, j->settings, j->result, j->error);
    // Must remain the last write. The render thread reads the result only after seeing this flag,
    // so raising it earlier would expose a half-written matrix.
    j->done = true;
}

// Polled from the render methods of all three windows. Before the worker is done it returns at
// once; afterwards the first caller takes the result and the others find no worker.
void gwWizardContainer123Align::collectFineAlign()
{
    if (!worker || !job || !job->done.load())
        return;
    worker.reset();
    // Moving the job out leaves the member null, which together with the reset worker allows the
    // next fine alignment to start.
    std::unique_ptr<fineAlignJob> finished = std::move(job);
    SYSTEM::consoleLine(
        pointAlignment::fineAlignLine(finished->settings.sampleCount, finished->settings.errorBound, finished->error));
    // A failed alignment keeps the earlier match. The steps below still run, so BUSY is released
    // in either case.
    if (finished->aligned)
        match = finished->result;
    for (triMesh* m : {&fixedModel, &movingModel, &fixedRangeMap, &movingRangeMap})
        m->world().V() = matrix4f();
    if (application && application->stateManager) {
        application->stateManager->progress.setValue(100);
        application->stateManager->setBusy(false);
    }
}

// --- tool window ------------------------------------------------------------------------------

gw123Align::gw123Align(CAM::trackballNode* trackball, SYSTEM::winBase* owner) : gwToolView(trackball, owner) { }

// Puts both panes on a translucent panel across the lower half of the window. The loop number is
// also the side: it chooses the pane's model, companions, caption and position.
bool gw123Align::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    panesPanel = gui->addPanel(this);
    if (!panesPanel)
        return false;
    panesPanel->setColorNormal(CORE::color(0, 0, 0, 150));
    layout& pl = panesPanel->getLayout();
    pl.setWidthSizeLayout(layout::W_FILL, 0, false);
    pl.setHorizontalAlignment(layout::H_CENTER, 0, false);
    pl.setHeightSizeLayout(layout::HT_HALF, 0, false);
    pl.setVerticalAlignment(layout::V_BOTTOM, 0, false);
    for (int i = 0; i < 2; ++i) {
        auto* pane = new gw123AlignPreview(static_cast<SYSTEM::winBase*>(this),
            std::string("Gw123AlignPreview").append(std::to_string(i)), container, i);
        // Set before the pane is handed to the GUI, because the pane's initScene takes its caption
        // text and marker materials from the application and does without them when it is null.
        pane->application = application;
        if (!gui->addWidget(std::unique_ptr<GUI::widget>(pane), this))
            return false;
        pane->connect(panesPanel, true);
        layout& l = pane->getLayout();
        l.setWidthSizeLayout(layout::W_HALF, -6, false);
        l.setHeightSizeLayout(layout::HT_FILL, -8, false);
        // The offsets 4 and -4 mirror each other, giving the two panes equal margins at their
        // outer edges.
        l.setHorizontalAlignment(i == 0 ? layout::H_LEFT : layout::H_RIGHT, i == 0 ? 4 : -4, false);
        l.setVerticalAlignment(layout::V_CENTER, 0, false);
        panes[i] = pane;
    }
    reset();
    return true;
}

// Collects a finished alignment first, so the frame already uses the new match. While BUSY it
// draws only the scene with its last placement and puts off reloading models until later.
void gw123Align::render()
{
    setProjection(isPerspective());
    SG::node* root = sceneController.getRoot();
    if (container) {
        container->collectFineAlign();
        if (container->busy()) {
            if (root && !root->disabled.cV())
                root->render(getRenderingContext());
            return;
        }
        if (container->modelsChanged)
            container->reloadModels();
        sceneBox.setNull();
        addBox(sceneBox, container->movingModel);
        for (auto& c : container->companionsOf(gwWizardContainer123Align::MOVING))
            addBox(sceneBox, *c);
        // Only the moving side is in the box at this point, so only it is shifted by match. With
        // moving and fixed both spanning 0 to 10 in x and a match of +20, the moving box becomes
        // 20 to 30 and the total 0 to 30. Adding the fixed side earlier would shift it too and
        // give 20 to 30.
        if (!sceneBox.isNull())
            sceneBox.transform(container->match);
        addBox(sceneBox, container->fixedModel);
        for (auto& c : container->companionsOf(gwWizardContainer123Align::FIXED))
            addBox(sceneBox, *c);
        // The fit is stored in the scene's transform, from which renderOverlay reads it back as
        // its view matrix.
        if (modelTransform)
            modelTransform->world() = fittedOrIdentity(sceneBox);
    }
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gw123Align::reset()
{
    for (gw123AlignPreview* pane : panes)
        if (pane)
            pane->reset();
}

void gw123Align::renderOverlay()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!container || !context || container->busy() || !modelTransform || !application)
        return;
    const matrix4f view = modelTransform->world().cV();
    // renderUnder replaces the current transform, so this product must contain both steps: match
    // first, then the fit of the whole scene. The fixed side is drawn under the current transform
    // without match.
    const matrix4f moved = container->match * view;
    application->applyDisplayMaterial1(&container->movingModel);
    renderUnder(context, container->movingModel, moved);
    application->applyDisplayMaterial0Blended(&container->fixedModel);
    container->fixedModel.render(context);
    for (auto& c : container->companionsOf(gwWizardContainer123Align::FIXED)) {
        application->applyDisplayMaterial0Blended(c.get());
        c->render(context);
    }
    for (auto& c : container->companionsOf(gwWizardContainer123Align::MOVING)) {
        application->applyDisplayMaterial1Blended(c.get());
        renderUnder(context, *c, moved);
    }
}

// Null is passed because the container's handler ignores its event.
void gw123Align::undo(const inputEvent*)
{
    if (container)
        container->onUndoClick(nullptr);
}

void gw123Align::redo(const inputEvent*)
{
    if (container)
        container->onRedoClick(nullptr);
}

// --- pane -------------------------------------------------------------------------------------

gw123AlignPreview::gw123AlignPreview(
    SYSTEM::winBase* owner, const std::string& name, gwWizardContainer123Align* container, int index)
    : gwPreview(owner, name)
    , index(index)
    , container(container)
{
}

// The flag is raised at the very end of initScene, so a pane whose setup stopped early does not
// unregister a callback it never added.
gw123AlignPreview::~gw123AlignPreview()
{
    if (pickRegistered) {
        auto pick = inputEventDelegate::fromMethod<&gw123AlignPreview::onMousePick>(this);
        unRegisterInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, pick);
    }
}

bool gw123AlignPreview::initScene()
{
    if (!gwPreview::initScene())
        return false;
    if (camera) {
        // Disconnected first, because a master field could otherwise switch the manipulator on
        // again after it is hidden.
        camera->manipulatorVisible.disconnectFromAllMaster();
        camera->manipulatorVisible = false;
        camera->setScaleFactor(PRESET_SCALE);
    }
    resetView();
    showOnlyClientArea(true);
    showButtonRestore(false);
    showButtonMinimized(false);
    setResizable(false);
    setDesktopColorNormal(CORE::color(0, 0, 0, 0));
    if (toolbar)
        toolbar->visible = false;
    if (auto* quad = sceneController.getGeometryNode("gquad"))
        quad->disconnectToResourceStorage();

    GUI::guiController* gui = getController();
    RENDERING::renderingContext* context = getRenderingContext();
    if (!gui)
        return false;
    caption = gui->addLabel(this);
    if (caption) {
        caption->setRedirect(this);
        caption->setTextColorNormal(CORE::color(255, 255, 255, 255));
        const std::string text = application ? application->getText(index == 0 ? 289 : 290) : std::string();
        caption->setCaptionAutosize(text, "ID_FONT_123_ALIGN", "Arial", 8, true, false, true);
        caption->setHeight(32);
        caption->getLayout().setHorizontalAlignment(layout::H_LEFT, 8, false);
        caption->getLayout().setVerticalAlignment(layout::V_TOP, 0, false);
    }
    // Creates a hidden numbered tag and a marker sphere for each possible point up front;
    // renderOverlay later only shows, hides and moves them.
    for (unsigned i = 0; i < pointAlignment::ENTRY_COUNT; ++i) {
        tag& t = tags[i];
        t.panel = gui->addPanel(this);
        t.label = gui->addLabel(this);
        if (!t.panel || !t.label)
            return false;
        t.panel->setColorNormal(TAG_COLOUR);
        t.panel->setShadow(GUI::WIDGET_SHADOW(2));
        t.panel->setRedirect(this);
        t.label->connect(t.panel, true);
        t.label->setRedirect(t.panel);
        t.label->setTextColorNormal(CORE::color(0, 0, 0, 255));
        // Entries count from 0 but the user sees numbers from 1, so entry 0 carries the label "1".
        t.label->setCaptionAutosize(std::to_string(i + 1), true);
        t.label->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        t.label->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
        // The panel is sized from the finished caption, so this must follow setCaptionAutosize. A
        // label of 8 by 14 gives a panel of 28 by 24.
        t.panel->setSize(t.label->getWidth() + 20, t.label->getHeight() + 10);
        t.panel->visible = false;
        t.marker = std::make_unique<triMesh>(context ? context->getRenderer() : nullptr);
        t.marker->makeSphere(16, 16);
        t.marker->transform(matrix4f::getScale(MARKER_SCALE, MARKER_SCALE, MARKER_SCALE));
        t.marker->computeVertexFaceNormalizedNormals(false);
        if (application) {
            // The marker gets the display material of the other side, the opposite of what
            // renderOverlay gives this pane's own model, so the points stand out from the surface.
            if (index == 0)
                application->applyDisplayMaterial1(t.marker.get());
            else
                application->applyDisplayMaterial0(t.marker.get());
        }
    }
    auto pick = inputEventDelegate::fromMethod<&gw123AlignPreview::onMousePick>(this);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, pick);
    pickRegistered = true;
    return true;
}

// Unlike the upper window, a pane does not stop at BUSY and keeps drawing during a fine alignment.
// Its box leaves match out, because each pane shows its side in its own position.
void gw123AlignPreview::render()
{
    setProjection(isPerspective());
    if (container) {
        container->collectFineAlign();
        if (container->modelsChanged)
            container->reloadModels();
        MATH::axisAlignedBox3<float> box;
        addBox(box, container->model(index));
        for (auto& c : container->companionsOf(index))
            addBox(box, *c);
        if (modelTransform)
            modelTransform->world() = fittedOrIdentity(box);
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

// Hides the tags at once instead of waiting for the next overlay draw. The container's match is
// left as it is.
void gw123AlignPreview::reset()
{
    entries.clearAll();
    for (tag& t : tags)
        setVisible(t.panel, false);
}

void gw123AlignPreview::resetView()
{
    gwPreview::resetView();
    // Applied after the base class has reset the view, so the pane's own scale is the one that
    // remains.
    if (camera)
        camera->setScaleFactor(PRESET_SCALE);
}

// Draws the set points with their tags first, then the pane's model, then its companions.
void gw123AlignPreview::renderOverlay()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!container || !context || !modelTransform)
        return;
    const matrix4f view = modelTransform->world().cV();
    RENDERING::renderer* r = context->getRenderer();
    for (unsigned i = 0; i < pointAlignment::ENTRY_COUNT; ++i) {
        tag& t = tags[i];
        const bool set = entries.isSet(i);
        // Runs for unset entries too, so a tag disappears when its point is removed.
        setVisible(t.panel, set);
        if (!set || !t.marker)
            continue;
        const point3f& p = entries.position(i);
        // The marker moves to the picked point first and then through the same fit as the model,
        // which keeps it on the surface as the fit changes.
        renderUnder(context, *t.marker, matrix4f::getTranslate(p) * view);
        if (r && t.panel) {
            point3f at;
            r->project(p, at);
            // Rounded to whole pixels: a point projected to x = 100.4 puts the tag at 105. The
            // comparison below then skips the move while the tag stays on the same pixel.
            const float x = std::round(at.x + TAG_OFFSET), y = std::round(at.y + TAG_OFFSET);
            if (t.panel->getPositionX() != x || t.panel->getPositionY() != y)
                t.panel->setPosition(x, y);
        }
    }
    if (!application)
        return;
    triMesh& own = container->model(index);
    if (index == 0)
        application->applyDisplayMaterial0(&own);
    else
        application->applyDisplayMaterial1(&own);
    own.render(context);
    // Has to be a named variable: it lasts to the end of the function and so covers all
    // companions, while a temporary would pop the state at once. The pane's own model is drawn
    // before it takes effect.
    const depthTestOnly depth(context);
    for (auto& c : container->companionsOf(index)) {
        if (index == 0)
            application->applyDisplayMaterial0Blended(c.get());
        else
            application->applyDisplayMaterial1Blended(c.get());
        c->render(context);
    }
}

void gw123AlignPreview::undo()
{
    if (container)
        container->onUndoClick(nullptr);
}

void gw123AlignPreview::redo()
{
    if (container)
        container->onRedoClick(nullptr);
}

// Places a point on Shift + double click. Clicks are ignored while BUSY, so match cannot change
// under a running fine alignment.
void gw123AlignPreview::onMousePick(const inputEvent* event)
{
    if (!event || !container || container->busy())
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    if (!input || !input->keys[KEY_SHIFT].cV())
        return;
    point3f hit;
    triMesh& own = container->model(index);
    // Only the pane's own model can be hit, not its companions. The event's coordinates are
    // rounded to the nearest pixel, 10.6 to 11, and a click beside the model changes nothing.
    if (own.fn() == 0
        || !own.getRayIntersect(static_cast<int>(std::lround(event->x)), static_cast<int>(std::lround(event->y)), hit))
        return;
    unsigned entry = 0;
    // Any outcome other than PLACED leaves match as it was.
    if (entries.pick(hit, entry) == pointAlignment::pointEntries::PLACED)
        container->updateMatch();
}
