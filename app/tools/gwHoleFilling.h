// The hole filling (state 1092): the container holds its own models, read
// from PLY files, and Fill runs a worker that cleans every model and closes
// all of its holes by triangulation, reporting progress to the main window.
// No command opens the tool; whoever builds the container hands it models
// with addModel and sets the state.
//
// The container owns the command widgets ("winHoleFillingRes.aui", prefix
// "gHoleFilling_"), the undo stack, the models and the worker; the tool
// window draws the models fitted to its view. Models are read on the main
// thread by the window's render, which then pushes one face-flags record
// as the base of the history; the fill itself records nothing.
//
// Threads: the worker holds each model's render mutex while it works on it,
// so a draw skips that model; BUSY keeps Fill, Undo, Redo and Cancel off
// meanwhile, and the window keeps the last box while BUSY. Destroying the
// container waits for a running worker.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/system/undoRedoStack.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class separator;
class toolbox;
} // namespace VYR::GUI
namespace VYR::MESH {
class meshInterface;
}
namespace VYR::SYSTEM {
class callBack;
class thread;
} // namespace VYR::SYSTEM

class gwWizardContainerHoleFilling;

class gwHoleFilling : public gwAppWindowInterface {
public:
    gwHoleFilling(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner, gwWizardContainerHoleFilling* frame);

    void draw() override { render(); }
    // Projection, models read, box (kept while BUSY), fit, scene.
    void render() override;
    using VYR::GUI::window::render;
    void renderOverlay() override;
    void activate() override;
    void reset() override { }
    void applyLanguage() override { }
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    gwWizardContainerHoleFilling* frame = nullptr;
    // The models' box; empty until the first render without BUSY.
    VYR::MATH::axisAlignedBox3<float> box;
};

class gwWizardContainerHoleFilling : public gwToolContainer {
public:
    static constexpr unsigned long STATE_ID = 1092;
    static constexpr int TEXT_FILL = 64;
    static constexpr int TEXT_UNDO = 5;
    static constexpr int TEXT_REDO = 6;
    static constexpr const char* PREFIX = "gHoleFilling_";

    // name: the frame's id prefix, unique among the main window's frames.
    gwWizardContainerHoleFilling(
        VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball, const std::string& name = "gHF");
    ~gwWizardContainerHoleFilling() override;

    bool loadGui() override;
    // Base texts, then the toolbox, Fill, Undo and Redo captions.
    void applyLanguage() override;
    // History cleared, shown, trackball display off, the window activated.
    void activate() override;
    // Base reset, then the models, their paths, pending reads and history
    // dropped.
    void reset() override;
    void onPrevClick(const inputEvent*) override { }
    // Asks text 8; Yes resets, shows the trackball display again and goes
    // to the start page (1000).
    void onCancel(const inputEvent* event) override;

    // Hands the tool a model: read from path by the next render.
    void addModel(const std::string& plyPath);
    void onFillClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);
    // The worker's body.
    void fillHolesThreadRun();
    // Main thread: reads the pending models and pushes the base record.
    void applyFinishedModels();
    // True while the worker runs.
    bool isRunning() const { return running.load(); }
    // Waits for a running worker, serving the main thread's queue meanwhile.
    void joinWorker();

    // The clean-up and filling of one model, each step announced to
    // progress first (1, 10, 15, ... 75).
    static void fillModel(VYR::MESH::meshInterface* mesh, VYR::SYSTEM::callBack* progress);

    std::vector<std::unique_ptr<VYR::MESH::EDITING::editMeshNode>> models;
    std::vector<std::string> sourcePaths;
    std::vector<bool> pendingLoads;
    VYR::SYSTEM::undoRedoStack history;
    std::unique_ptr<VYR::SYSTEM::thread> worker;
    gwHoleFilling* tool = nullptr;

    VYR::GUI::toolbox* toolboxWidget = nullptr;
    VYR::GUI::widgetgroup* commandWidgets = nullptr;
    VYR::GUI::item* fillItem = nullptr;
    VYR::GUI::separator* editSeparator = nullptr;
    VYR::GUI::panel* undoRedoPanel = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;

private:
    bool inStateAndIdle() const;

    std::atomic<bool> running{false};
};
