// What every tool container and tool window shares beyond the wizard frame:
// the engines that show a container while CURRENT_STATE is its state and
// enable its buttons only while no worker runs, the fitted view of the open
// case's shown arches, the Cancel question that returns to the work view,
// and a container base (`gwToolContainer`) that wires all of these the same
// way for each tool.
//
// Every engine reads its inputs by name ("CURRENT_STATE", "BUSY",
// "UNDO_SIZE", "REDO_SIZE") and drives one widget field as its master; the
// pure truth tables below are what the engines compute.
#pragma once

#include "app/frame/gwWizardContainer.h"
#include "engine/math/matrix4.h"
#include "engine/system/engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace VYR::SYSTEM {
class undoRedoStack;
}
namespace VYR::GUI {
class widget;
}

class applicationInterface;
class applicationStateManager;
class gwAppWindowInterface;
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

// The main window's toolboxes; null without a main window.
gToolboxHelp* helpToolbox(applicationInterface* application);
gToolboxTeeth* teethToolbox(applicationInterface* application);

// The cancel question: text 8 in a Yes/No box with the application title,
// question icon, No the default. True for Yes.
bool askCancel(applicationInterface* application);
// The common Cancel of the tool containers: askCancel; on Yes the settings'
// trackball display shown again, the container reset and CURRENT_STATE 0.
// True when it went back to the work view.
bool cancelToWorkView(gwWizardContainer& container);

// Registers handler for the widget's clicks (event 17); nothing for null.
void onClick(VYR::GUI::widget* w, VYR::SYSTEM::INPUT::inputEventDelegate handler);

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

    const unsigned long stateId;
    toolEngines engines;
};
