/*
 * Gives tool windows and containers their common path from opening to leaving. A state engine
 * bound to a container's visible field recomputes from the current state and, when the result is
 * true, calls the container's activate; command, undo and redo engines drive enabled fields in the
 * same way. Drawing goes through the open case's worksheet to its current model set, whose fit
 * becomes the window's model transform. Cancelling asks first, then resets the tool and hands the
 * state back to the work view. The free functions accept a null application and fall back to null,
 * zero or false.
 */
#include "app/tools/toolFrame.h"

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/mesh/meshInterface.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/transformState.h"
#include "engine/scenegraph/node.h"
#include "engine/system/console.h"
#include "engine/system/undoRedoStack.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"

using namespace VYR;
using matrix4f = MATH::matrix4<float>;
using box3f = MATH::axisAlignedBox3<float>;
using SYSTEM::INPUT::inputEventDelegate;

namespace toolFrame {

orthoWorkSheet* workSheet(applicationInterface* application)
{
    return application ? application->getWorkSheet() : nullptr;
}

int showModelMode(applicationInterface* application)
{
    orthoWorkSheet* sheet = workSheet(application);
    return sheet ? static_cast<int>(sheet->showModelMode.cV()) : 0;
}

// Null also covers a set of another type or with fewer than two meshes, so callers may use mesh(0)
// and mesh(1) unchecked. A set not yet flagged LOADED is read from its folder here, so the first
// call can be slow even when it comes from drawing.
orthoModelSet* currentModelSet(applicationInterface* application)
{
    orthoWorkSheet* sheet = workSheet(application);
    if (!sheet || sheet->modelSets.empty())
        return nullptr;
    auto* set = dynamic_cast<orthoModelSet*>(&sheet->getCurrentModelSet());
    if (!set || set->meshCount() < 2)
        return nullptr;
    if (!set->hasFlag(modelSet::LOADED))
        set->loadFromFiles(false, set->baseFolder);
    return set;
}

matrix4f modelSetFitTransform(applicationInterface* application)
{
    box3f box;
    // A non-null set implies a worksheet, since currentModelSet looks the set up through it; that
    // is why sheet is used below without a test. With no set the box stays as constructed, and
    // viewFitTransform has to cope with it.
    if (orthoModelSet* set = currentModelSet(application)) {
        orthoWorkSheet* sheet = workSheet(application);
        computeModelSetBoundingBox(&set->mesh(0), sheet->openedMouth.cV(), box,
            static_cast<int>(sheet->showModelMode.cV()), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower);
    }
    return viewFitTransform(box);
}

void fitModelsToView(gwAppWindowInterface& window)
{
    winMainInterface* main = window.application ? window.application->getMainWindow() : nullptr;
    window.setProjection(main ? main->isPerspective() : false);
    // Written before the root renders, because renderShownArches reads this node's matrix; the
    // other order would draw with the previous fit.
    if (window.modelTransform)
        window.modelTransform->world() = modelSetFitTransform(window.application);
    SG::node* root = window.sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(window.getRenderingContext());
}

bool renderShownArches(gwAppWindowInterface& window)
{
    applicationInterface* application = window.application;
    orthoWorkSheet* sheet = workSheet(application);
    orthoModelSet* set = currentModelSet(application);
    RENDERING::renderingContext* context = window.getRenderingContext();
    // All three are tested before the first material is applied, so a false return leaves the
    // meshes untouched.
    if (!sheet || !set || !context)
        return false;
    application->applyModelMaterial(&set->mesh(0));
    application->applyModelMaterial(&set->mesh(1));
    gwAppWindowInterface::renderModelPair(sheet->openedMouth.cV(), context, static_cast<int>(sheet->showModelMode.cV()),
        &set->mesh(0), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower,
        window.modelTransform ? window.modelTransform->world().cV() : matrix4f());
    return true;
}

gToolboxHelp* helpToolbox(applicationInterface* application)
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    return main ? main->getHelpToolbox() : nullptr;
}

gToolboxTeeth* teethToolbox(applicationInterface* application)
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    return main ? main->getTeethToolbox() : nullptr;
}

bool askCancel(applicationInterface* application)
{
    if (!application)
        return false;
    winMainInterface* main = application->getMainWindow();
    const int answer = plat::dialog::messageBox(main ? main->getHWnd() : 0, application->getText(TEXT_CANCEL_QUESTION),
        application->title, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
    // Any answer other than IDYES keeps the tool open, and without an application the question is
    // not put at all.
    return answer == plat::win::IDYES;
}

void returnToWorkView(applicationInterface* application, const std::function<void()>& reset)
{
    if (application && application->settings)
        application->settings->trackballVisible = true;
    // The reset comes before the state change, so the tool is emptied while its own state is still
    // current and the engines that react to the new state find it already cleared.
    if (reset)
        reset();
    if (application && application->stateManager)
        application->stateManager->setState(STATE_WORK, 0);
}

bool cancelToWorkView(gwWizardContainer& container)
{
    if (!askCancel(container.application))
        return false;
    // Capturing the container by reference is sound because returnToWorkView runs the callback
    // before it returns and does not keep it.
    returnToWorkView(container.application, [&container] { container.reset(); });
    return true;
}

void onClick(GUI::widget* w, inputEventDelegate handler)
{
    if (w)
        w->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, handler);
}

bool busy(applicationInterface* application)
{
    return application && application->stateManager && application->stateManager->busy.cV();
}

void dressModel(applicationInterface* application, MESH::meshInterface& mesh, bool blended)
{
    if (applicationSettings* settings = application ? application->settings : nullptr) {
        // Connected rather than copied, so a later change of the display settings reaches the mesh
        // without dressing it again.
        mesh.surfaceDisplayMode.connect(&settings->displayShading, true);
        mesh.renderFlags.connect(&settings->displayRenderFlags, true);
    }
    if (application) {
        if (blended)
            application->applyModelMaterialBlended(&mesh);
        else
            application->applyModelMaterial(&mesh);
    }
    // Normals come from the geometry present at this moment, so the mesh must be filled before it
    // is dressed; readModel keeps that order.
    mesh.computeVertexFaceNormalizedNormals(false);
}

bool readModel(applicationInterface* application, MESH::meshInterface& mesh, const std::string& file,
    const std::string& tool, bool blended)
{
    const bool read = mesh.readPlyFromFile(file, nullptr);
    if (!read) {
        // Reported, and left empty: an empty model is neither drawn nor
        // worked on.
        SYSTEM::consoleLine(tool + ": cannot read " + file);
        // Emptied before the message box opens, so a repaint while the box is up finds no
        // half-read geometry.
        mesh.clear();
        winMainInterface* main = application ? application->getMainWindow() : nullptr;
        plat::dialog::messageBox(main ? main->getHWnd() : 0, application ? application->getText(3) + "\n" + file : file,
            application ? application->title : std::string(), plat::win::MB_OK | plat::win::MB_ICONERROR);
    }
    // Runs after a failed read too, so the empty mesh still gets its material and its links to the
    // settings. The caller learns of the failure from the return value alone.
    dressModel(application, mesh, blended);
    return read;
}

} // namespace toolFrame

// --- engines -----------------------------------------------------------------------------------

toolEngine::toolEngine(KIND kind, unsigned long stateId, std::function<void()> onShown)
    : kind(kind)
    , stateId(stateId)
    , onShown(std::move(onShown))
{
    // The delegate stores this object's address, so an engine must stay where it was built;
    // toolEngines therefore holds engines by unique_ptr, and growing its vector moves the
    // pointers, not the engines.
    computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&toolEngine::compute>(this, static_cast<SYSTEM::engine<bool>*>(this)));
}

toolEngine::~toolEngine() = default;

namespace {
// A missing entry, or one whose field has another type than T, reads as zero or false instead of
// failing. The type must match exactly: UNDO_SIZE is read as unsigned int, CURRENT_STATE as
// unsigned long. With no state manager the state reads 0, so an engine for state 8 computes false.
template <class T> T input(SYSTEM::engine<bool>* e, const char* name)
{
    if (!e->isValid(name))
        return T();
    auto* f = dynamic_cast<SYSTEM::field<T>*>(e->getEntry(name));
    return f ? f->cV() : T();
}
} // namespace

void toolEngine::compute(SYSTEM::engine<bool>*)
{
    const unsigned long state = input<unsigned long>(this, "CURRENT_STATE");
    const bool busy = input<bool>(this, "BUSY");
    bool value = false;
    switch (kind) {
    case STATE:
        value = toolFrame::shownIn(state, stateId);
        break;
    case COMMAND:
        value = toolFrame::commandEnabled(state, busy, stateId);
        break;
    case UNDO:
        // For example, in the right state with no worker running, UNDO_SIZE 1 gives false and 2
        // gives true; a redo engine already gives true at REDO_SIZE 1.
        value = toolFrame::undoEnabled(state, busy, input<unsigned int>(this, "UNDO_SIZE"), stateId);
        break;
    case REDO:
        value = toolFrame::redoEnabled(state, busy, input<unsigned int>(this, "REDO_SIZE"), stateId);
        break;
    }
    setValue(value);
    // The value is set first, so the engine already holds true when the callback runs. The
    // callback follows every true result, not just a change from false, so it must tolerate being
    // repeated.
    if (kind == STATE && value && onShown)
        onShown();
}

toolEngines::~toolEngines() { clear(); }

// An engine unlinks its driven field as it goes, and a field destroyed
// first unlinks itself from its engine, so either may go first.
void toolEngines::clear() { owned.clear(); }

toolEngine* toolEngines::add(
    std::unique_ptr<toolEngine> e, applicationInterface* application, SYSTEM::field<bool>& field, bool withBusy)
{
    if (application && application->stateManager) {
        // Inputs are added before the field is connected, so any evaluation the connection sets
        // off already sees them; bindUndo and bindRedo add their size entry earlier still for the
        // same reason.
        e->addEntry("CURRENT_STATE", &application->stateManager->currentState);
        if (withBusy)
            e->addEntry("BUSY", &application->stateManager->busy);
    }
    field.connect(e.get(), true);
    owned.push_back(std::move(e));
    return owned.back().get();
}

toolEngine* toolEngines::bindState(applicationInterface* application, SYSTEM::field<bool>& visible,
    unsigned long stateId, std::function<void()> onShown)
{
    // BUSY is left out on purpose of the inputs: visibility does not depend on it, and as an input
    // it could recompute the engine and run onShown again whenever a worker starts or stops.
    return add(
        std::make_unique<toolEngine>(toolEngine::STATE, stateId, std::move(onShown)), application, visible, false);
}

toolEngine* toolEngines::bindCommand(
    applicationInterface* application, SYSTEM::field<bool>& enabled, unsigned long stateId)
{
    return add(std::make_unique<toolEngine>(toolEngine::COMMAND, stateId), application, enabled, true);
}

toolEngine* toolEngines::bindUndo(applicationInterface* application, SYSTEM::field<bool>& enabled,
    unsigned long stateId, SYSTEM::undoRedoStack& stack)
{
    auto e = std::make_unique<toolEngine>(toolEngine::UNDO, stateId);
    // The engine refers to the stack's own size field, so the stack must outlive the engine.
    // gwMeasuresTeeth keeps this rule by declaring undoStack before engines, as members are
    // destroyed in reverse order.
    e->addEntry("UNDO_SIZE", &stack.undoSize);
    return add(std::move(e), application, enabled, true);
}

toolEngine* toolEngines::bindRedo(applicationInterface* application, SYSTEM::field<bool>& enabled,
    unsigned long stateId, SYSTEM::undoRedoStack& stack)
{
    auto e = std::make_unique<toolEngine>(toolEngine::REDO, stateId);
    e->addEntry("REDO_SIZE", &stack.redoSize);
    return add(std::move(e), application, enabled, true);
}

// --- the tool window base --------------------------------------------------------------------------

bool gwToolView::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    reset();
    return true;
}

void gwToolView::activate()
{
    // Taken before the base activation, which may change the zoom. The x factor stands for all
    // axes. PRESET_SCALE merely fills the variable when there is no camera, as the value is then
    // not applied.
    const float scale = camera ? camera->getScaleFactor().x : PRESET_SCALE;
    gwAppWindowInterface::activate();
    if (camera)
        camera->setScaleFactor(scale);
    reset();
}

// --- the container base --------------------------------------------------------------------------

gwToolContainer::gwToolContainer(
    SYSTEM::winBase* owner, const std::string& name, CAM::trackballNode* trackball, unsigned long stateId)
    : gwWizardContainer(owner, name, trackball)
    , stateId(stateId)
{
}

// The state engine's callback holds this container and its field is the inherited visible flag, so
// the engines go first, while both still exist.
gwToolContainer::~gwToolContainer() { engines.clear(); }

bool gwToolContainer::loadToolFrame(bool prev)
{
    if (!gwWizardContainer::loadGui())
        return false;
    setPanelWidthLimits(toolFrame::PANEL_MIN_WIDTH, toolFrame::PANEL_MAX_WIDTH);
    setExpanded(true);
    toolFrame::onClick(nextItem, inputEventDelegate::fromMethod<&gwWizardContainer::onNextClick>(this));
    // onCancel is virtual, so naming the base method still reaches the override of this class or
    // of a subclass.
    toolFrame::onClick(cancelItem, inputEventDelegate::fromMethod<&gwWizardContainer::onCancel>(this));
    if (prev)
        toolFrame::onClick(prevItem, inputEventDelegate::fromMethod<&gwWizardContainer::onPrevClick>(this));
    // Binding may run activate at once if the tool's state is already current, so the base GUI and
    // the tool windows must exist by now. The button flags are set afterwards and so have the last
    // word; Prev starts disabled even when its click was registered.
    bindStateEngine();
    nextItem->enabled = true;
    prevItem->enabled = false;
    cancelItem->enabled = true;
    return true;
}

void gwToolContainer::bindStateEngine()
{
    // The call to activate is virtual, so a subclass's override runs each time the container is
    // shown.
    engines.bindState(application, visible, stateId, [this] { activate(); });
}

void gwToolContainer::onCancel(const inputEvent*) { toolFrame::cancelToWorkView(*this); }

bool gwToolContainer::loadToolResources(const std::string& name)
{
    GUI::guiController* gui = getController();
    RENDERING::renderingContext* context = getRenderingContext();
    if (!gui || !context || !context->getTextureStorage())
        return false;
    // The textures are loaded before the descriptor is opened, so that images it refers to can be
    // found. If the descriptor then fails, the textures stay loaded.
    if (!context->getTextureStorage()->loadTextureResourceFromResourceFileZip(name + ".zip", "zip", name + ".arc"))
        return false;
    return gui->openFromResource(name + ".aui", "aui", this, "", true);
}

void gwToolContainer::activateToolFrame()
{
    // Hidden before the frame's activation, so a subclass starts with no tool window shown and
    // makes the one it wants visible afterwards.
    for (gwAppWindowInterface* t : tools)
        if (t->visible.cV())
            t->visible = false;
    gwWizardContainer::activate();
    // The counterpart is in returnToWorkView; a way out of the tool that bypasses it must turn the
    // trackball display on again itself.
    if (application && application->settings)
        application->settings->trackballVisible = false;
}
