// The frame every tool runs in as one step of a wizard: a command column
// along the left edge that shows the command widgets of the frame and of
// its visible tools (resizable by dragging its right 10 pixels between the
// minimum and maximum width), a 48-pixel bar with Prev, Next and Cancel
// along the bottom, and the hosted tool windows in the rest. Most
// operations fan out to the hosted tools, in list order.
//
// A subclass per tool creates its tool windows in its loadGui, appends them
// to `tools`, calls this loadGui, then sets its width limits, expands the
// column and wires the step buttons it uses. The frame does not own its
// tools: the GUI controller does once loadGui has added them.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "app/frame/gWinInterface.h"
#include "engine/editing/editMeshNode.h"
#include "engine/math/matrix4.h"
#include "engine/system/delegate.h"
#include "engine/system/flags.h"
#include "engine/system/sharedPointer.h"

namespace VYR::GUI {
class item;
class panel;
class widget;
class widgetgroup;
} // namespace VYR::GUI
namespace VYR::MESH::EDITING {
class editMeshNode;
}
namespace VYR::SYSTEM {
class callBack;
}

class gwAppWindowInterface;

class gwWizardContainer : public gWinInterface {
public:
    // Pixels of the column's right edge that start a resize.
    static constexpr float RESIZE_EDGE = 10.0f;
    static constexpr float NEXT_BAR_HEIGHT = 48.0f;
    // The executable's cursor shown over the resize edge.
    static constexpr unsigned RESIZE_CURSOR = 2002;

    // owner: the main window's engine-window part; name: the id prefix of
    // every widget the frame loads; trackball: kept for the subclasses, the
    // frame's own scene has no camera.
    gwWizardContainer(VYR::SYSTEM::winBase* owner, const std::string& name, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainer() override;

    // The engine's init hook.
    bool init() override { return initScene(); }
    // The engine's draw hook.
    void draw() override { render(); }

    // A render target and viewport following the window, client area only,
    // loadGui, then the GUI_IBRID_SKIN skin. False when loadGui fails.
    bool initScene() override;
    // Step captions (texts 0, 1, 2), then every tool's.
    void applyLanguage() override;
    void resize() override;
    // Rebuilds the command column once after an activation.
    bool update() override;
    // Shown, refreshed, column rebuilt at the next update.
    void activate() override;
    void reset() override;
    void magnifyStep(bool direction) override;
    void magnify(float amount) override;
    void resetView() override;
    void onViewPresetClick(const inputEvent* event) override;
    void onProjectionClick(const inputEvent* event) override;
    void onMagnifyClick(const inputEvent* event) override;
    void onResetViewClick(const inputEvent* event) override;
    // Loads "wizardContainer.aui" with the name as prefix, lays the panels
    // out, adds every hosted tool's window into the form panel and routes
    // the column's mouse events. False when the descriptor is missing.
    bool loadGui() override;

    virtual void setToolsViewPreset(int view);
    virtual void refreshPanels();
    // Stores the limits and lays bar, column and tools out with min.
    virtual void setPanelWidthLimits(float min, float max);
    // Ignored outside [minimum, maximum]; else the visible column takes
    // width and the bar and the tools make room for it.
    virtual void setPanelWidth(float width);
    virtual float getPanelWidth();
    // Shows or hides the step bar; tools take the minimum column width and
    // the bar's height (or 5 pixels) at the bottom.
    virtual void setExpanded(bool shown);
    // Detaches every tool's command widgets and fills the command group
    // with the frame's own, then those of each visible tool: each widget
    // once, at its first place, only when its own visible field is set.
    virtual void rebuildCommandPanel(int unused = 0);
    virtual void onPanelMouseMove(const inputEvent* event);
    virtual void onPanelMouseLeave(const inputEvent* event);
    virtual void onPrevClick(const inputEvent* event);
    virtual void onNextClick(const inputEvent* event);
    // Asks text 8 (No by default); Yes resets the tools and goes to the
    // start page.
    virtual void onCancel(const inputEvent* event);

    // The column drag: armed on the edge, widens within the limits.
    void onMouseDragEnter(const inputEvent* event) override;
    void onMouseDrag(const inputEvent* event) override;
    void onMouseDragLeave(const inputEvent* event) override;

    // The first hosted tool whose window is visible; null when none is.
    gwAppWindowInterface* findVisibleWindow();
    // Every hosted tool's window hidden, with notification.
    void hideHostedTools();

    // Run with no argument when a column drag ends.
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> resizeEndDelegate;
    std::string name;
    VYR::CAM::trackballNode* trackball = nullptr;
    bool relayoutPending = false;
    std::list<gwAppWindowInterface*> tools;
    float minimumWidth = 256.0f;
    float maximumWidth = 400.0f;
    bool resizing = false;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::widgetgroup* commandPanel = nullptr;
    VYR::GUI::panel* nextBar = nullptr;
    VYR::GUI::item* prevItem = nullptr;
    VYR::GUI::item* nextItem = nullptr;
    VYR::GUI::item* cancelItem = nullptr;
    VYR::GUI::panel* formPanel = nullptr;

private:
    // The column shown: the command group when visible, else the panel.
    VYR::GUI::widget* visibleColumn() const;
    // Whether (x, y) lies on the column's resize edge.
    bool onResizeEdge(VYR::GUI::widget* column, float x, float y);
    void restoreCursor();
    void layoutTool(gwAppWindowInterface* tool, float columnWidth, float bottomOffset);
    bool guiLoaded = false;
};

// The second base of the frames whose tools work on models handed to them
// (object position, polyline cut): the edited models, which the tool may
// change, and the context models, which it only draws. Each list holds one
// list of entries per model set. The host fills both before the first
// activation; an entry whose mesh is still empty is read from its file
// then.
class winPlugin {
public:
    struct modelEntry {
        VYR::SYSTEM::sharedPointer<VYR::MESH::EDITING::editMeshNode> mesh;
        // The model's PLY file.
        std::string fileName;
        // Row-vector convention: a point moves as p times transform.
        VYR::MATH::matrix4<float> transform;
        VYR::SYSTEM::flags<int> flags;
    };
    using modelList = std::vector<std::vector<modelEntry>>;

    virtual ~winPlugin() = default;
    // Both lists emptied (a node goes with its last reference), then both
    // filled with as many empty model sets as the edited list held.
    void clear();
    // An entry whose mesh has neither faces nor vertices (or no mesh).
    static bool isPending(const modelEntry& entry);
    bool hasPendingModels() const;
    // Reads every pending entry from its file, edited list first, reporting
    // 40 and 99 per model read and 100 at the end; an entry whose file
    // cannot be read stays pending (one console line). A pending entry
    // without a mesh gets one.
    void loadPendingModels(VYR::SYSTEM::callBack* progress);

    modelList editedModels;
    modelList contextModels;
};
