// What every tool container and tool window shares beyond the wizard frame:
// the engines that show a container while CURRENT_STATE is its state and
// enable its buttons only while no worker runs, the fitted view of the open
// case's shown arches, the Cancel question that returns to the work view,
// the reading of a tool's own PLY models, a tool window base (`gwToolView`)
// and a container base (`gwToolContainer`) that wires all of these the same
// way for each tool.
//
// Every engine reads its inputs by name ("CURRENT_STATE", "BUSY",
// "UNDO_SIZE", "REDO_SIZE") and drives one widget field as its master; the
// pure truth tables below are what the engines compute.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/gwWizardContainer.h"
#include "engine/math/matrix4.h"
#include "engine/system/engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class undoRedoStack;
}
namespace VYR::GUI {
class widget;
}
namespace VYR::MESH {
class meshInterface;
}

class applicationInterface;
class applicationStateManager;
class gToolboxHelp;
class gToolboxTeeth;
class orthoModelSet;
class orthoWorkSheet;

// --- the truth tables ----------------------------------------------------------------------

namespace toolFrame {

// A container (or a tool window with its own state engine) shows in its state.
inline bool shownIn(unsigned long state, unsigned long stateId) { return state == stateId; }
// The tool's main command: in its state and no worker running.
inline bool commandEnabled(unsigned long state, bool busy, unsigned long stateId) { return !busy && state == stateId; }
// Undo needs two records: the top one is the state shown.
inline bool undoEnabled(unsigned long state, bool busy, unsigned undoSize, unsigned long stateId)
{
    return !busy && state == stateId && undoSize >= 2;
}
inline bool redoEnabled(unsigned long state, bool busy, unsigned redoSize, unsigned long stateId)
{
    return !busy && state == stateId && redoSize != 0;
}

// Widths every tool container allows its command column.
constexpr float PANEL_MIN_WIDTH = 296.0f;
constexpr float PANEL_MAX_WIDTH = 400.0f;
// Texts of the frame: the cancel question.
constexpr int TEXT_CANCEL_QUESTION = 8;

// --- the open case ---------------------------------------------------------------------------

// The case's worksheet, or null without an application or case.
orthoWorkSheet* workSheet(applicationInterface* application);
// The worksheet's SHOW_MODEL_MODE (0 upper, 1 lower, 2 both); 0 without one.
int showModelMode(applicationInterface* application);
// The current model set with both arches, loaded first when it is not; null
// when there is none.
orthoModelSet* currentModelSet(applicationInterface* application);

// The view fit: translation by minus the centre c of the shown arches' box,
// then the scale (-0.5/L, 0.5/L, 0.5/L) with L the box's diagonal, so the
// arches fill a sphere of diameter 0.5 with x mirrored (points are row
// vectors: first the translation). The box is that of SHOW_MODEL_MODE with
// the opened-mouth transforms while the worksheet's flag asks for them. An
// empty or flat-to-a-point box fits as one of diagonal 1 at the origin.
VYR::MATH::matrix4<float> modelSetFitTransform(applicationInterface* application);

// The render of the tools with a fitted view: the projection the main window
// shows, modelSetFitTransform into the window's model-transform node
// (notified), then the window's scene root unless it is disabled.
void fitModelsToView(gwAppWindowInterface& window);

// The shown arches of the current model set drawn as the work view draws
// them (the model material, the opened-mouth transforms while the
// worksheet asks for them) under the window's model transform. False, and
// nothing drawn, without a case or a rendering context.
bool renderShownArches(gwAppWindowInterface& window);

// The main window's toolboxes; null without a main window.
gToolboxHelp* helpToolbox(applicationInterface* application);
gToolboxTeeth* teethToolbox(applicationInterface* application);

// The cancel question: text 8 in a Yes/No box with the application title,
// question icon, No the default. True for Yes.
bool askCancel(applicationInterface* application);
// The way back to the work view: the settings' trackball display shown
// again, reset, CURRENT_STATE 0.
void returnToWorkView(applicationInterface* application, const std::function<void()>& reset);
// The common Cancel of the tool containers: askCancel; on Yes
// returnToWorkView with the container's reset. True when it went back to
// the work view.
bool cancelToWorkView(gwWizardContainer& container);

// Registers handler for the widget's clicks (event 17); nothing for null.
void onClick(VYR::GUI::widget* w, VYR::SYSTEM::INPUT::inputEventDelegate handler);

// Registers (or with on false withdraws) Method of owner as target's
// handler of events of the type.
template <auto Method, class Target, class Owner>
void listen(Target* target, VYR::SYSTEM::INPUT::EVENT_TYPE type, Owner* owner, bool on = true)
{
    auto d = VYR::SYSTEM::INPUT::inputEventDelegate::fromMethod<Method>(owner);
    if (on)
        target->registerInputEventCallBack(type, d);
    else
        target->unRegisterInputEventCallBack(type, d);
}

// A worker runs: the state manager's BUSY; false without one.
bool busy(applicationInterface* application);

// A tool's own model drawn like the case's arches: it follows the settings'
// shading and render flags, takes the model material (the blended one when
// asked) and gets its normals.
void dressModel(applicationInterface* application, VYR::MESH::meshInterface& mesh, bool blended = false);
// Reads a tool's model from a PLY file and dresses it. A file that does not
// read leaves the model empty, with the console line "<tool>: cannot read
// <file>" and the error box (text 3 and the file's name); false then.
bool readModel(applicationInterface* application, VYR::MESH::meshInterface& mesh, const std::string& file,
    const std::string& tool, bool blended = false);

} // namespace toolFrame

// --- the engines ---------------------------------------------------------------------------

// One engine of a tool: its kind picks the truth table, stateId the state
// it tests, and a state engine runs onShown each time it computes true.
class toolEngine : public VYR::SYSTEM::engine<bool> {
public:
    enum KIND : int { STATE = 0, COMMAND = 1, UNDO = 2, REDO = 3 };

    toolEngine(KIND kind, unsigned long stateId, std::function<void()> onShown = {});
    ~toolEngine() override;

    const KIND kind;
    const unsigned long stateId;
    std::function<void()> onShown;

private:
    void compute(VYR::SYSTEM::engine<bool>* self);
};

// The engines of one container or tool window, each the master of the
// widget field it was bound to. The set owns its engines; deleting one
// releases its field, and a field that goes first releases its engine.
class toolEngines {
public:
    toolEngines() = default;
    ~toolEngines();
    toolEngines(const toolEngines&) = delete;
    toolEngines& operator=(const toolEngines&) = delete;

    // visible follows CURRENT_STATE == stateId; each time the engine finds
    // it true, onShown runs (the window's activate).
    toolEngine* bindState(applicationInterface* application, VYR::SYSTEM::field<bool>& visible, unsigned long stateId,
        std::function<void()> onShown);
    // enabled follows not BUSY and CURRENT_STATE == stateId.
    toolEngine* bindCommand(
        applicationInterface* application, VYR::SYSTEM::field<bool>& enabled, unsigned long stateId);
    // enabled follows not BUSY, the state, and the stack's UNDO_SIZE >= 2.
    toolEngine* bindUndo(applicationInterface* application, VYR::SYSTEM::field<bool>& enabled, unsigned long stateId,
        VYR::SYSTEM::undoRedoStack& stack);
    // enabled follows not BUSY, the state, and REDO_SIZE != 0.
    toolEngine* bindRedo(applicationInterface* application, VYR::SYSTEM::field<bool>& enabled, unsigned long stateId,
        VYR::SYSTEM::undoRedoStack& stack);
    // Every driven field released, every engine deleted.
    void clear();

    const std::vector<std::unique_ptr<toolEngine>>& engines() const { return owned; }

private:
    toolEngine* add(std::unique_ptr<toolEngine> e, applicationInterface* application, VYR::SYSTEM::field<bool>& driven,
        bool withBusy);
    std::vector<std::unique_ptr<toolEngine>> owned;
};

// --- the tool window base --------------------------------------------------------------------

// A tool window that resets itself once its scene is made and at each
// activation, and keeps the trackball's zoom across the activation.
class gwToolView : public gwAppWindowInterface {
public:
    using gwAppWindowInterface::gwAppWindowInterface;

    // The shared scene, then reset. False when the scene fails.
    bool initScene() override;
    // The window's activation with the zoom it had, then reset.
    void activate() override;
};

// --- the container base ----------------------------------------------------------------------

// A wizard container of one tool state: the state engine on its visible
// flag, the column limits 296..400, the step bar shown, Next (and Prev when
// asked) routed to the visible tool window and Cancel to the common
// question that returns to the work view.
//
// A subclass's loadGui creates its tool windows (appending them to `tools`),
// then calls loadToolFrame, then builds its own engines and calls
// applyLanguage and reset.
class gwToolContainer : public gwWizardContainer {
public:
    gwToolContainer(VYR::SYSTEM::winBase* owner, const std::string& name, VYR::CAM::trackballNode* trackball,
        unsigned long stateId);
    ~gwToolContainer() override;

    // The frame's loadGui, the limits, the step bar, the Next/Cancel (and
    // with prev the Prev) clicks, the state engine; Next and Cancel enabled,
    // Prev disabled. False when the frame's descriptor does not load.
    bool loadToolFrame(bool prev = false);
    // The container's state engine on CURRENT_STATE (done by loadToolFrame).
    void bindStateEngine();
    // Asks; on Yes the trackball display shown again, reset, CURRENT_STATE 0.
    void onCancel(const inputEvent* event) override;

    // The container's texture pack "<name>.zip" (listed by "<name>.arc")
    // and its GUI descriptor "<name>.aui" (ids without prefix). False when
    // the controller, the texture storage, the pack or the descriptor is
    // missing.
    bool loadToolResources(const std::string& name);
    // What every activation of a container with its own tool windows begins
    // with: the shown tool windows hidden, the frame's activation, the
    // trackball display hidden.
    void activateToolFrame();
    // A worker runs (BUSY).
    bool busy() const { return toolFrame::busy(application); }

    const unsigned long stateId;
    toolEngines engines;
};
