// The decimation tool (state 1094): the user enters a target face count, or
// takes one of four presets, and presses OK; a worker decimates every model
// of the tool to that target by quadric edge collapse, cleans the result and
// puts it in place of the model. Each run is one undo step holding full
// copies of the decimated models; activation pushes the base record of the
// models as read.
//
// The container owns the models (read from PLY files at the first draw after
// they were added), their mesh mutex, the worker and the history;
// `gwDeci` draws them. The mesh mutex is held by the worker only while it
// swaps a model's geometry (and by undo and redo while they restore one),
// and by the drawing thread while it draws each decimated model.
//
// Nothing in the application opens the tool: a builder adds the models with
// addDecimatedModel / addContextModel before the first activation.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/system/mutex.h"
#include "engine/system/sharedPointer.h"
#include "engine/system/undoRedoRecord.h"
#include "engine/system/undoRedoStack.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class item;
class label;
class textedit;
class toolbox;
} // namespace VYR::GUI
namespace VYR::MESH::POSTPROCESSING {
class triMesh;
}
namespace VYR::SYSTEM {
class callBack;
class thread;
} // namespace VYR::SYSTEM

class gwWizardContainerDeci;

// The tool window: the decimated models, then the context models drawn
// without depth writes, in a view fitted to all of them.
class gwDeci : public gwToolView {
public:
    gwDeci(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    ~gwDeci() override;

    void applyLanguage() override { }
    void draw() override { render(); }
    // Pending models read, the view fitted (the previous box while a worker
    // runs), the scene drawn.
    void render() override;
    using VYR::GUI::window::render;
    void reset() override { }
    void renderOverlay() override;
    // The keys Z and Y: undo and redo of the container, not while BUSY.
    void undo(const inputEvent*) override;
    void redo(const inputEvent*) override;

    gwWizardContainerDeci* container = nullptr;
    VYR::MATH::axisAlignedBox3<float> sceneBox;
};

class gwWizardContainerDeci : public gwToolContainer {
public:
    using triMesh = VYR::MESH::POSTPROCESSING::triMesh;
    using modelList = std::vector<VYR::SYSTEM::sharedPointer<triMesh>>;
    using record = VYR::SYSTEM::undoRedoRecord<modelList>;

    static constexpr unsigned long STATE = 1094;
    // The targets of the presets 30K, 50K, 100K and 150K.
    static constexpr unsigned PRESETS[4] = {30000, 50000, 100000, 150000};
    // The smallest target the tool accepts.
    static constexpr unsigned MIN_TARGET = 4;
    // Texts: caption and OK tooltip, label, the refusal.
    static constexpr int TEXT_TITLE = 277, TEXT_LABEL = 278, TEXT_NOTHING_TO_DO = 279;

    gwWizardContainerDeci(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    // Waits for a running worker.
    ~gwWizardContainerDeci() override;

    // --- models (before activation) ---------------------------------------------------------
    // A model to decimate, read from the PLY file at the next draw.
    void addDecimatedModel(const std::string& plyFile);
    // A model drawn with the others and never changed.
    void addContextModel(const std::string& plyFile);
    const modelList& decimatedModels() const { return decimated; }
    const modelList& contextModels() const { return context; }

    // --- the frame ----------------------------------------------------------------------------
    void applyLanguage() override;
    void activate() override;
    // Models, names, pending flags and history forgotten.
    void reset() override;
    bool loadGui() override;
    void onPrevClick(const inputEvent*) override { }
    // Asks; on Yes the trackball display shown, reset, CURRENT_STATE 0.
    void onCancel(const inputEvent* event) override;

    // --- handlers ----------------------------------------------------------------------------
    void onTargetPresetClick(const inputEvent* event);
    // Starts the worker when the target is at least 4 and some model has more
    // faces; else text 279 in a box.
    void onDecimateClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);
    // Reads every pending model; pushes the base record when one was read.
    void loadPendingModels();

    // --- the work -------------------------------------------------------------------------------
    // Half the smallest face count of the models that have faces,
    // (2^32 - 1) / 2 without one.
    static unsigned proposedTarget(const modelList& models);
    // Whether some model has more faces than target.
    static bool anyAbove(const modelList& models, unsigned target);
    // The worker's steps for every model in order: quadric decimation of a
    // copy to target (its own progress 1 .. 100), cleaning (10, 20, 30, 40),
    // the swap under meshMutex (80, 90; a failed or empty result keeps the
    // model), a copy of the model into copies, 1. The caller reports the 1
    // before and the 100 after.
    static void decimateModels(modelList& models, unsigned target, VYR::SYSTEM::mutex& meshMutex,
        VYR::SYSTEM::callBack* progress, modelList& copies);
    // Undo and redo: every model takes its stored copy, under the mesh mutex;
    // the proposal becomes half the smallest count.
    void applyDecimationRecord(modelList* copies);
    // Wait (pumping the main thread's queue) until no worker runs; tests and
    // the destructor.
    void waitForWorker();

    VYR::SYSTEM::mutex meshMutex;
    VYR::SYSTEM::undoRedoStack undoStack;
    gwDeci* tool = nullptr;
    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::item* presets[4] = {};
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    VYR::GUI::textedit* targetField = nullptr;
    VYR::GUI::item* okItem = nullptr;
    VYR::GUI::label* label = nullptr;

private:
    friend class gwDeci;
    void decimationThreadRun();
    void pushModelsRecord(const modelList& copies);
    void setProposal(unsigned value);

    std::unique_ptr<VYR::SYSTEM::thread> worker;
    // Set by the worker as its last step; the target read on the main thread.
    std::atomic<bool> workerDone{true};
    unsigned workerTarget = 0;
    std::vector<std::string> decimatedNames;
    modelList decimated;
    std::vector<std::string> contextNames;
    modelList context;
    std::vector<bool> decimatedPending;
    std::vector<bool> contextPending;
};
