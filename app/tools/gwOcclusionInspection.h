// The occlusion inspection (state 6): each arch of the current model set is
// coloured by its distance to the opposite arch, red where the teeth touch,
// through yellow, green, cyan and blue to the plain model colour at 3 mm and
// beyond. A legend of seven swatches (0 to 3 mm) stands right above the axis
// gizmo, and Shift with a double click on a model shows the distance at that
// point in a small tooltip beside the cursor.
//
// Threads: activation starts a starter thread that runs the upper arch's
// distance worker, waits for its event, then runs the lower arch's. BUSY
// stays set until both arches are done, so Cancel and the main window's
// commands stay off until then; a reset or a second activation first waits
// for running workers (pumping the main thread's queue, which the workers
// use). A worker writes only its own distance list and, under the node's
// render mutex, its own arch's vertex colours; the model style, the GPU
// data discard and the legend are handed to the main thread. A missing
// model is skipped: its list stays empty and picks on it are ignored.
//
// The tool changes no geometry and records no undo step. The vertex colours
// stay in the meshes after leaving; the other views turn colour material off
// when they draw, so the colours no longer show there.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/core/color.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class label;
class panel;
class richtextbox;
class textedit;
class toolbox;
} // namespace VYR::GUI
namespace VYR::SYSTEM {
class thread;
}
namespace plat::thread {
class Event;
}

class gwWizardContainerOI;

// What the container, its tool window and the workers share. The container
// and the window each hold it, and each waits for running workers before it
// goes, so a worker never outlives what it uses.
struct occlusionWork {
    occlusionWork();
    ~occlusionWork();
    occlusionWork(const occlusionWork&) = delete;
    occlusionWork& operator=(const occlusionWork&) = delete;

    // Waits until no worker runs, running the main thread's queued calls
    // meanwhile (the workers hand work to it), then drops the threads. Call
    // on the main thread.
    void join();

    // Index 0 upper, 1 lower.
    std::unique_ptr<VYR::SYSTEM::thread> workers[2];
    std::unique_ptr<VYR::SYSTEM::thread> starter;
    // Manual-reset, one per arch, set when its worker is done.
    std::unique_ptr<plat::thread::Event> events[2];
    // Per vertex of each arch its distance to the other arch (mm); empty
    // until that arch's worker is done, or when a model is missing.
    std::vector<float> distances[2];
    // Set while the starter or a worker runs.
    std::atomic<bool> running{false};
    // Set when the window goes: workers finish without touching widgets.
    std::atomic<bool> closing{false};
};

class gwOcclusionInspection : public gwAppWindowInterface {
public:
    // Distances at and beyond this show the model colour (mm).
    static constexpr float DISTANCE_BOUND = 3.0f;
    static constexpr unsigned char LEGEND_ALPHA = 90;
    static constexpr int LEGEND_SWATCHES = 7;
    // The event codes that hide the tooltip; mouse moves (1) do not.
    static constexpr std::array<int, 23> HIDE_EVENTS
        = {2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29};
    // Shift's virtual-key code.
    static constexpr int KEY_SHIFT = 16;
    // The render flag that takes the vertex colours into the drawing.
    static constexpr int RENDER_VERTEX_COLORS = 8;

    // The colour ramp: stops in mm and their colours, the last one the
    // model material's front diffuse colour.
    struct ramp {
        std::array<float, 6> stops{};
        std::array<VYR::CORE::color, 6> colours{};
        VYR::CORE::color outside{0, 0, 0, 255};
        // Linear between the stops (each channel truncated); the last
        // segment includes 3.0; anything else is the outside colour.
        VYR::CORE::color at(float distance) const;
    };
    static ramp buildRamp(const VYR::CORE::color& material);

    // The tooltip's lower-left corner for a pick at (x, y) (GUI coordinates,
    // y up) and a panel of w x h in a window of windowW x windowH: 16 pixels
    // right of and 16 below the cursor; y below 0 becomes 0; a panel that
    // would leave the window on the right or at the top opens to the other
    // side.
    static std::array<float, 2> placeTooltip(float x, float y, float w, float h, float windowW, float windowH);
    // The distance as the default stream writes it, then " mm".
    static std::string distanceCaption(float distance);

    // camera: the main window's trackball; owner: the container window.
    gwOcclusionInspection(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner, gwWizardContainerOI* frame,
        std::shared_ptr<occlusionWork> work);
    ~gwOcclusionInspection() override;

    void draw() override { render(); }
    // The fitted view of the shown arches, then the scene.
    void render() override;
    using VYR::GUI::window::render;
    // The arches under their opened-mouth transforms when asked, without
    // the model look: the colour material the workers set stays in force.
    void renderOverlay() override;
    // Starts the inspection: buttons off, window shown, lists emptied,
    // the starter thread created, BUSY set, the starter resumed.
    void activate() override;
    // Waits for running workers, empties both lists, hides tooltip and
    // legend.
    void reset() override;
    bool loadGui() override;
    void applyLanguage() override { }

    // Shift + double click: the distance under the cursor.
    void onMousePick(const inputEvent* event);
    void hideTooltip(const inputEvent* event = nullptr);

    // The starter's body: the upper worker, its event, the lower worker,
    // its event; then legend shown, BUSY cleared, progress 100. A worker
    // that cannot be started gives up the arches left (reported), and the
    // end is reached all the same.
    void startDistanceThreads();
    // One arch's worker (argument: the arch index): measureArch, then the
    // arch's event. An arch that runs short of memory is given up
    // (reported): its list is left empty.
    void distanceThreadRun(int* arch);
    // Arch own's distances, its vertex colours and its model style.
    void measureArch(unsigned own);
    // True while the starter or a worker runs.
    bool isRunning() const { return work->running.load(); }

    std::array<VYR::GUI::panel*, LEGEND_SWATCHES> legendPanels{};
    std::array<VYR::GUI::label*, LEGEND_SWATCHES> legendLabels{};
    VYR::GUI::widgetgroup* legend = nullptr;
    VYR::GUI::panel* tooltipPanel = nullptr;
    VYR::GUI::label* tooltipLabel = nullptr;
    // The arguments of the two workers.
    int archIndex[2] = {0, 1};

private:
    gwWizardContainerOI* frame = nullptr;
    std::shared_ptr<occlusionWork> work;
};

class gwWizardContainerOI : public gwToolContainer {
public:
    static constexpr unsigned long STATE_ID = 6;
    static constexpr int TEXT_HELP = 337;
    static constexpr int TEXT_TITLE = 338;
    // The help box's least height.
    static constexpr float HELP_HEIGHT = 64.0f;

    // owner: the main window's engine-window part; trackball: its trackball.
    gwWizardContainerOI(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerOI() override;

    // Base texts, then the toolbox caption and the help text, its box as
    // high as the text needs.
    void applyLanguage() override;
    // Shown, the tool window started, the help box fitted to its text at the
    // column's width, the column rebuilt.
    void activate() override;
    // The tool window, the frame, the command toolbox, Cancel enabled in
    // state 6 while no worker runs; Prev and Next stay off. Cancel (the
    // frame's) asks text 8; Yes resets, shows the trackball display again
    // and goes to the work view.
    bool loadGui() override;

    gwOcclusionInspection* tool = nullptr;
    // The threads, events and distance lists.
    std::shared_ptr<occlusionWork> work;

    VYR::GUI::toolbox* toolboxWidget = nullptr;
    VYR::GUI::textedit* textBox = nullptr;
    VYR::GUI::richtextbox* helpText = nullptr;

private:
    // The help box 64 high, or as high as its text needs; the toolbox
    // stacked again.
    void fitHelp();
};
