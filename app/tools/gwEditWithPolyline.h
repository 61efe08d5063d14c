// The polyline cut: the user lays a closed polyline of control points on a
// model (Shift and a double click adds a point, a Shift drag moves one),
// then double-clicks without Shift on the part to remove. A worker cuts the
// model along geodesic paths between the points, keeps the part that does
// not hold the clicked face, cleans it and shows it as the current model.
// Every polyline edit and every cut is an undo step; Next writes the current
// model over the first edited model's PLY file and returns to the work view.
//
// `gwWizardContainerEditWithPolyline` is the frame of the tool (state 1089);
// its `winPlugin` lists carry the model to cut (edited list, set 0, entry 0)
// and the models drawn beside it (context list, set 0). The host fills them
// before the first activation. `gwEditWithPolyline` is the tool window.
//
// Threads: the activation, the cut and the save each run on a worker while
// BUSY is set; workers only compute (read files, clean and cut meshes,
// write the file). Widgets, fields, undo records, boxes and the polyline
// change on the main thread only, handed there by the worker at its end.
// While BUSY the tool neither draws its models nor picks.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/polylineCutComputation.h"
#include "app/tools/toolFrame.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/system/field.h"
#include "engine/system/thread.h"
#include "engine/system/undoRedoStack.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace VYR::GUI {
class item;
class widgetgroup;
} // namespace VYR::GUI
namespace VYR::SYSTEM {
class callBack;
}

class gwWizardContainerEditWithPolyline;

class gwEditWithPolyline : public gwAppWindowInterface {
public:
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;
    using polylineDescriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;

    static constexpr unsigned long STATE_ID = 1089;
    // A cut needs at least this many control points.
    static constexpr unsigned MIN_CUT_POINTS = 8;
    // Texts: help title, help body (two parts), the refused cut, tooltips.
    static constexpr int TEXT_HELP_TITLE = 55;
    static constexpr int TEXT_HELP = 327;
    static constexpr int TEXT_HELP_MORE = 361;
    static constexpr int TEXT_CUT_REFUSED = 330;
    static constexpr int TEXT_CUT_ENCLOSES_NOTHING = 331;
    static constexpr int TEXT_CUT_CROSSES_ITSELF = 332;
    static constexpr int TEXT_CUT_SEPARATE_PIECES = 333;
    static constexpr int TEXT_CLEAR = 4;
    static constexpr int TEXT_UNDO = 5;
    static constexpr int TEXT_REDO = 6;
    // A save that failed.
    static constexpr int TEXT_SAVE_FAILED = 279;

    gwEditWithPolyline(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner);
    ~gwEditWithPolyline() override;

    // --- window operations --------------------------------------------------------------------------
    // The engine's draw hook.
    void draw() override { render(); }
    using VYR::GUI::window::render;
    bool initScene() override;
    void applyLanguage() override;
    // The models centred and scaled to a diagonal of 0.5, x mirrored (kept
    // as it was while BUSY), then the scene.
    void render() override;
    // Binds the trackball, shows the window, shows the help toolbox; the
    // container then runs the activation worker.
    void activate() override;
    // Drops the current model, the polyline and the whole history.
    void reset() override;
    bool loadGui() override;
    void renderOverlay() override;
    // Next: the save worker.
    void onWizardNext(const inputEvent* event) override;
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    // --- the activation (run by the container) ----------------------------------------------------
    // Worker part: reads pending models and cleans the model to cut.
    void prepareOnWorker(VYR::SYSTEM::callBack* progress);
    // Main-thread part: sizes, polyline on the prepared model, base record.
    void finishActivation();

    // --- model preparation --------------------------------------------------------------------------
    // The cleaning passes (any thread; the node is not drawn meanwhile).
    static void cleanModel(editMeshNode& model, VYR::SYSTEM::callBack* progress);
    // Main thread: the model's look follows the settings, the modifier's
    // sizes follow its box, the polyline starts empty on it and a record is
    // pushed.
    void adoptModel(editMeshNode& model, VYR::SYSTEM::callBack* progress);

    // --- polyline and history ------------------------------------------------------------------------
    // Pushes a record unless the top record holds the same point positions.
    void pushPolylineUndoRecord();
    void applyPolylineUndoRecord(polylineDescriptor* stored);
    // The stack's disposer: deletes the record and, when no other record
    // refers to its model and the model is not an edited entry, the model.
    void deleteMeshIfUnreferenced(VYR::SYSTEM::undoRedoRecordBase* record);
    void onClearClick(const inputEvent* event);
    // Clear: in the tool's state, no worker, a point selected.
    void computeDeletePointEnabled(VYR::SYSTEM::engine<bool>* target);
    void onUndoClick(const inputEvent* event) { undo(event); }
    void onRedoClick(const inputEvent* event) { redo(event); }

    // --- the cut -------------------------------------------------------------------------------------
    // A plain double click on the model: the cut worker with that point.
    void onMousePick(const inputEvent* event);
    // Starts the cut worker for a model point (as a double click there
    // does); false when a worker runs or there is no model.
    bool startCut(const VYR::MATH::point3<float>& point);
    // Starts the save worker; false while a worker runs.
    bool startSave();

    // The model the polyline lies on (its mesh list entry 0), or null.
    editMeshNode* polylineModel() const;

    gwWizardContainerEditWithPolyline* container = nullptr;
    // The model shown and cut; null after a reset and until the first cut,
    // undo or redo.
    VYR::SYSTEM::field<editMeshNode*> currentModel{nullptr};
    VYR::MATH::point3<float> pickedPoint{0, 0, 0};
    polylineDescriptor polyline;
    // The model distance within which a new point goes into the segment
    // under it (d / 512 of the model's box diagonal d); each render turns it
    // into the modifier's pixel tolerance.
    float insertionTolerance = 0;
    VYR::SYSTEM::undoRedoStack undoStack;
    VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier modifier{false};

    VYR::GUI::widgetgroup* toolsGroup = nullptr;
    VYR::GUI::item* clearItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;

private:
    void bindStateEngines();
    // The insertion tolerance in window pixels about the model's centre.
    void updatePickTolerance();
    void fitPolylineThreadRun();
    void applyThreadRun();
    // Ends a worker on the main thread: BUSY cleared, the modifier enabled.
    void endWork();
    // The text index of the message that says why a cut was refused.
    static int refusalText(polylineCut::cutRefusal why);
    bool busy() const;
    void setBusy(bool value);
    VYR::SYSTEM::callBack* progress() const;
    // Models a disposal must never delete: the edited entries' meshes.
    bool isEditedModel(const VYR::MESH::meshInterface* model) const;

    std::unique_ptr<VYR::SYSTEM::thread> cutThread;
    std::unique_ptr<VYR::SYSTEM::thread> saveThread;
    toolEngines engines;
    std::unique_ptr<VYR::SYSTEM::engine<bool>> clearEngine;
    // Guards against a second worker while one runs.
    std::atomic<bool> working{false};
    // Results handed from a worker to the main thread.
    std::unique_ptr<editMeshNode> cutResult;
    bool saveSucceeded = false;
    std::string savePath;
    // The edited entries' meshes, by address only: they may be gone (with
    // their container) before the records are disposed of.
    std::set<const VYR::MESH::meshInterface*> editedNodes;
    // How many records of the stack refer to each model.
    std::map<const VYR::MESH::meshInterface*, unsigned> recordsOf;
};

class gwWizardContainerEditWithPolyline : public gwToolContainer, public winPlugin {
public:
    // The frame's widget prefix, unique among the tool containers.
    static constexpr const char* NAME = "gEWP";

    gwWizardContainerEditWithPolyline(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerEditWithPolyline() override;

    void applyLanguage() override;
    // Shown, trackball display hidden, then the tool's activation on a
    // worker (BUSY while it runs).
    void activate() override;
    void reset() override;
    bool loadGui() override;
    void onNextClick(const inputEvent* event) override;

    // The activation worker's body.
    void onToolJobFinished();
    // Whether the activation worker runs.
    bool activating() const { return activationRunning.load(); }

    gwEditWithPolyline* tool = nullptr;

private:
    void computeNextEnabled(VYR::SYSTEM::engine<bool>* target);

    std::unique_ptr<VYR::SYSTEM::thread> activationThread;
    std::unique_ptr<VYR::SYSTEM::engine<bool>> nextEngine;
    std::atomic<bool> activationRunning{false};
};
