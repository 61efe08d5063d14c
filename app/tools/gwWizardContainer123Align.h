// 1-2-3 alignment: places a moving model onto a fixed one, in application
// state 1096. Each model shows alone in its own pane (0 fixed, 1 moving),
// where Shift and a left double click pick up to sixteen numbered points;
// once both panes hold equally many points, at least three, the k-th moving
// point pairs with the k-th fixed point and the least-squares rigid match
// moves the moving model in the combined view above the panes. Fine Align
// refines the match by iterative closest point on a worker thread (BUSY
// meanwhile, the panes keep drawing). The tool writes no file, records no
// undo step and has no menu entry: whoever opens it fills the two PLY
// paths (and, if any, companion files and range maps) and sets
// modelsChanged before the first render.
//
// Main thread only, except the fine-alignment worker, which works on
// copies of the two meshes and hands its result back through the render.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/gwPreview.h"
#include "app/tools/pointAlignment.h"
#include "app/tools/toolFrame.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/engine.h"
#include "engine/system/undoRedoStack.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class item;
class label;
class panel;
class toolbox;
} // namespace VYR::GUI
namespace VYR::SYSTEM {
class thread;
}

class gw123Align;
class gw123AlignPreview;

class gwWizardContainer123Align : public gwToolContainer {
public:
    using triMesh = VYR::MESH::POSTPROCESSING::triMesh;
    using matrix4f = VYR::MATH::matrix4<float>;
    static constexpr unsigned long STATE = 1096;
    // "The operation could not be completed."
    static constexpr int TEXT_NOT_COMPLETED = 279;
    enum SIDE : int { FIXED = 0, MOVING = 1 };

    gwWizardContainer123Align(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainer123Align() override;

    // Pack, descriptor, tool window with its panes, frame, engines and
    // handlers. False when a resource is missing or the frame fails.
    bool loadGui() override;
    // Frame captions, then the tooltips (toolbox 43, commands 291, 292,
    // 293, undo 5, redo 6).
    void applyLanguage() override;
    void activate() override;
    // Points, models, companions, range maps and paths go; the match is
    // the identity again.
    void reset() override;
    // Prev does nothing (it stays disabled); Next reaches the tool window,
    // which does nothing with it; Cancel is the frame's: asks text 8, Yes
    // resets and goes to state 0.
    void onPrevClick(const inputEvent*) override { }

    void onClearFixPointsClick(const inputEvent* event);
    void onClearMovPointsClick(const inputEvent* event);
    // Sets BUSY and starts the worker on copies of the two meshes (the range
    // maps where they have faces); nothing while BUSY.
    void onFineAlignClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);

    // The match from the panes' set points, when they pair up (at least
    // three on each side, equally many); else it stays.
    void updateMatch();
    // Reads every model again from its path (run by the first render that
    // finds modelsChanged set). A file that fails leaves an empty model,
    // writes a console line and is reported by the next update in a box
    // (text 279 and the file).
    void reloadModels();
    // The frame's update, then the box for files that could not be read.
    bool update() override;
    // Applies a finished fine alignment: joins the worker, prints its line,
    // takes the new match and clears BUSY. Polled by every render.
    void collectFineAlign();
    bool fineAlignRunning() const { return worker != nullptr; }
    triMesh& model(int side) { return side == FIXED ? fixedModel : movingModel; }
    std::vector<std::unique_ptr<triMesh>>& companionsOf(int side) { return companions[side]; }

    int icpSampleCount = 20000;
    // Millimetres: the first pairing radius of fine alignment. A rough
    // match from picked points is a few tenths of a millimetre off, which
    // the registration's own default (0.15) would not pair up.
    float errorBound = 1.0f;
    gw123Align* tool = nullptr;
    VYR::SYSTEM::undoRedoStack undoStack;
    bool modelsChanged = false;
    matrix4f match;
    std::string fixedPath;
    triMesh fixedModel;
    std::string movingPath;
    triMesh movingModel;
    triMesh fixedRangeMap;
    triMesh movingRangeMap;
    std::array<std::vector<std::string>, 2> companionNames;

    VYR::GUI::toolbox* toolboxWidget = nullptr;
    VYR::GUI::item* clearFixItem = nullptr;
    VYR::GUI::item* clearMovItem = nullptr;
    VYR::GUI::item* fineAlignItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;

private:
    // What the worker reads and writes; nothing else touches it while the
    // worker runs.
    struct fineAlignJob {
        triMesh fixed;
        triMesh moving;
        matrix4f start;
        pointAlignment::fineAlignSettings settings;
        matrix4f result;
        float error = 0;
        bool aligned = false;
        std::atomic<bool> done{false};
    };
    void runFineAlign();
    // Reads path into mesh (nothing for an empty path) and gives it this
    // window's renderer, the settings' shading and flags, the model look
    // and normals.
    void loadModel(triMesh& mesh, const std::string& path);
    // Waits for a running worker and drops its result; with releaseBusy
    // BUSY, set for it, is cleared.
    void stopFineAlign(bool releaseBusy);

    std::array<std::vector<std::unique_ptr<triMesh>>, 2> companions;
    // Files the last reload could not read, not reported yet.
    std::vector<std::string> unreadFiles;
    std::unique_ptr<fineAlignJob> job;
    std::unique_ptr<VYR::SYSTEM::thread> worker;
};

// The tool window: the combined view (the moving model under the match,
// the fixed model see-through) with the two panes along its lower half.
class gw123Align : public gwToolView {
public:
    gw123Align(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner);

    bool init() override { return initScene(); }
    void draw() override { render(); }
    // The scene, a dark panel holding the two panes, then reset.
    bool initScene() override;
    // Projection; while BUSY only the scene root; else reload when asked,
    // fit the moving box (under the match) and the fixed box, and draw.
    void render() override;
    using VYR::GUI::window::render;
    // Clears both panes' points.
    void reset() override;
    void renderOverlay() override;
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    gwWizardContainer123Align* container = nullptr;
    std::array<gw123AlignPreview*, 2> panes{};
    VYR::MATH::axisAlignedBox3<float> sceneBox;
    VYR::GUI::panel* panesPanel = nullptr;
};

// One pane: one model alone with its numbered points.
class gw123AlignPreview : public gwPreview {
public:
    struct tag {
        VYR::GUI::panel* panel = nullptr;
        VYR::GUI::label* label = nullptr;
        std::unique_ptr<VYR::MESH::POSTPROCESSING::triMesh> marker;
    };

    gw123AlignPreview(
        VYR::SYSTEM::winBase* owner, const std::string& name, gwWizardContainer123Align* container, int index);
    ~gw123AlignPreview() override;

    // The preview's scene without toolbar, background or trackball gizmo,
    // the caption (text 289 or 290), the sixteen tags and markers, and the
    // pick handler. False when the preview's scene fails.
    bool initScene() override;
    void applyLanguage() override { }
    // The own model (and companions) centred with diagonal 0.5, x mirrored.
    void render() override;
    using VYR::GUI::window::render;
    // Clears every point.
    void reset() override;
    void resetView() override;
    // Markers, then the model and its see-through companions.
    void renderOverlay() override;
    void undo() override;
    void redo() override;
    // Shift + left double click: see pointAlignment::pointEntries::pick.
    void onMousePick(const inputEvent* event);

    pointAlignment::pointEntries entries;
    int index = 0;
    gwWizardContainer123Align* container = nullptr;
    VYR::GUI::label* caption = nullptr;
    std::array<tag, pointAlignment::ENTRY_COUNT> tags;

private:
    bool pickRegistered = false;
};
