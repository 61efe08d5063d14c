// The program's main window: the tool bars of the main commands (open, the
// analysis tools, six views, view presets, mouth and arch display) on a
// tabbed band under the menu, the frame of winMainInterface around them,
// and the work windows that fill the work area: the start page, the work
// page and the tool windows, each shown by its own engine on the
// application state. Commands mostly set a state or the case's display
// fields; the enabling engines keep every item usable only in its states
// and never while a worker runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/gToolboxes.h"
#include "app/frame/winMainInterface.h"
#include "engine/system/engine.h"

namespace VYR::GUI {
class tab;
}

class application;
class gw6View;
class gwReady;
class gwWork;
class gwWizardContainer;
class orthoWorkSheet;

class win1 : public winMainInterface {
public:
    static constexpr const char* CLASS_NAME = "_BRIVANT_3D_PLENVUE_WINDOW_";
    // Texts the commands show.
    enum TEXT : int {
        TEXT_NEW_CASE = 12,
        TEXT_CLOSE_QUESTION = 15,
        TEXT_NO_LOCAL_ORIGIN = 336,
        TEXT_HELP = 343,
        TEXT_NO_OPENED_MOUTH = 364,
        TEXT_NO_MEMORY_TO_SHOW = 370,
        TEXT_NO_MEMORY_TO_FINISH = 371,
        TEXT_NO_MEMORY_FOR_TOOL = 383,
    };
    // Height of the band of tabs and tool bars under the menu.
    static constexpr float BAND_HEIGHT = 68.0f;

    // commandLine: the path of a case to open at start, kept byte for byte
    // (empty: none); customTitle: a caption file gave the title.
    win1(const std::string& commandLine, bool customTitle);
    ~win1() override;

    // --- engine hooks -----------------------------------------------------------
    bool init() override { return initScene(); }
    // The close question; No keeps the window.
    void windowIsClosing(bool& allow) override;
    // The frame's resize, then the band and the work panel fitted to the
    // new size.
    void resize(int width, int height) override;
    using winInterface::resize;
    // The toolboxes and the enabling engines go before the GUI they hold.
    bool deInit() override;
    // A model that could not be drawn for want of memory: one box a case
    // says so (the case stays open and usable); reset() arms it again.
    void drawingRanOutOfMemory() override;
    // A command, message or worker given up for want of memory: a box says
    // so, each time.
    bool workRanOutOfMemory() override;

    // --- winInterface -----------------------------------------------------------
    // Caption, background quad "bk", render target, trackball, the GUI, skin,
    // progress, full-screen size, reset and logo.
    bool initScene() override;
    void applyLanguage() override;
    // Every work window reset, then the trackball back to the front view.
    void reset() override;
    // The descriptors, toolboxes, work windows, tabs, handlers and engines.
    bool loadGui() override;

    // --- commands ----------------------------------------------------------------
    void onItemNew(const inputEvent* event);
    void onItemOpen(const inputEvent* event);
    void onItemSave(const inputEvent*) { }
    void onExportSelect(const inputEvent*) { }
    void onItemLocalOrigo(const inputEvent*) { }
    void onItemVirtualBase(const inputEvent*) { }
    void onItemOcclusionInspection(const inputEvent* event);
    void onItemMeasures(const inputEvent* event);
    void onItemArcMeasures(const inputEvent* event);
    void onItemGlobalMeasures(const inputEvent* event);
    void onItemSection(const inputEvent* event);
    void onItem6View(const inputEvent* event);
    void onMouthClick(const inputEvent* event);
    void onShowModelClick(const inputEvent* event);
    void onItemHelp(const inputEvent* event);
    void onItemSettings(const inputEvent* event);
    void onItemAbout(const inputEvent* event);
    void onExitClick(const inputEvent* event) { closeWindow(event); }

    // The enabling engines.
    void bindCommandStates();

    // What a tool takes of the address space once open and drawn, beyond
    // the open case (its scene, its drawing, its working copies of the
    // models and of the saved sections): a part of its own, a part for each
    // face of the current model set's meshes and one for each section it
    // saved, in bytes. Measured with the release build under Mesa's
    // software renderer on the sample case and on copies of it with 4 and
    // 16 times its faces, with room to spare.
    struct toolCost {
        std::uint64_t fixed = 0;
        std::uint64_t perFace = 0;
        std::uint64_t perSection = 0;
    };
    static toolCost toolOpenCost(unsigned long state);
    // What the settings or the about window takes (its GL context, its
    // GUI, its drawing): measured 25 and 22 MB.
    static constexpr std::uint64_t WINDOW_OPEN_BYTES = std::uint64_t(48) << 20;
    // Whether the tool of that state fits the room the address space has
    // left (memoryRoom); when it does not, a box (text 383) says so and the
    // tool stays closed.
    bool roomForTool(unsigned long state);
    // Whether `bytes` more fit that room; when they do not, the box of text
    // says so, and the console names `what`.
    bool roomFor(std::uint64_t bytes, const std::string& what, int text);

    ::application* getApp() const;
    orthoWorkSheet* getWorkSheet() const;

    // The case to open at start; the start page empties it once opened.
    std::string commandLine;
    // The box on a model left undrawn has been shown for the open case.
    bool memoryNoticeShown = false;
    bool hasCustomTitle = false;

    // From "gui.aui".
    VYR::GUI::widgetgroup* gToolbar2 = nullptr;
    VYR::GUI::item* gExit = nullptr;
    VYR::GUI::widgetgroup* gToolbar = nullptr;
    VYR::GUI::widgetgroup* gToolbarAnalisys = nullptr;
    VYR::GUI::item* gItemNew = nullptr;
    VYR::GUI::item* gItemOpen = nullptr;
    VYR::GUI::item* gItemSave = nullptr;
    VYR::GUI::buttongroup* gButtongroupExport = nullptr;
    VYR::GUI::item* gItemExportSTL = nullptr;
    VYR::GUI::item* gItemExportOrtho = nullptr;
    VYR::GUI::item* gItemExportOrthoipad = nullptr;
    VYR::GUI::separator* gSeparator1 = nullptr;
    VYR::GUI::separator* gSeparator2 = nullptr;
    VYR::GUI::item* gItemLocalOrigo = nullptr;
    VYR::GUI::item* gItemVirtualBase = nullptr;
    VYR::GUI::item* gItemOcclusionInspection = nullptr;
    VYR::GUI::item* gItemSection = nullptr;
    VYR::GUI::item* gItemMeasures = nullptr;
    VYR::GUI::item* gItemArcMeasures = nullptr;
    VYR::GUI::item* gItemGlobalMeasures = nullptr;
    VYR::GUI::widgetgroup* gToolbarView = nullptr;
    VYR::GUI::item* g6View = nullptr;
    VYR::GUI::item* gFrontView = nullptr;
    VYR::GUI::item* gRearView = nullptr;
    VYR::GUI::item* gRightView = nullptr;
    VYR::GUI::item* gLeftView = nullptr;
    VYR::GUI::item* gTopView = nullptr;
    VYR::GUI::item* gBottomView = nullptr;
    VYR::GUI::item* gOpenMouth = nullptr;
    VYR::GUI::item* gCloseMouth = nullptr;
    VYR::GUI::item* gShowUp = nullptr;
    VYR::GUI::item* gShowDown = nullptr;
    VYR::GUI::item* gShowUpDown = nullptr;
    VYR::GUI::panel* gTabPanel = nullptr;
    VYR::GUI::tab* gTab = nullptr;
    int currentTabPage = 0;

    // The work windows (owned by the GUI controller), in list order.
    gwReady* readyWindow = nullptr;
    gwWork* workWindow = nullptr;
    gw6View* sixViewWindow = nullptr;

    // The tool containers the commands open (owned by the GUI controller),
    // each shown by its own state engine; null until a tool is hosted.
    gwWizardContainer* teethContainer = nullptr;
    gwWizardContainer* archContainer = nullptr;
    gwWizardContainer* occlusionContainer = nullptr;
    gwWizardContainer* sectionContainer = nullptr;
    gwWizardContainer* measuresContainer = nullptr;

    // Places a tool container as the main window builds one: the application
    // and this window as its owner, added to the work panel (the engine runs
    // its loadGui there), filling it, in the work-window list, and wired to
    // the view items of the bottom and view bars. Null when its loadGui
    // fails (the controller then discards it). Tests host unbuilt tools
    // through it.
    gwWizardContainer* addToolContainer(gwWizardContainer* container);
    // The hosted container of a tool state, or null.
    gwWizardContainer* getToolContainer(unsigned long state) override;
    gToolboxHelp* getHelpToolbox() override { return helpToolbox.get(); }
    gToolboxTeeth* getTeethToolbox() override { return teethToolbox.get(); }

    // The toolboxes at the side of the work area; they go with the GUI.
    std::unique_ptr<gToolboxHelp> helpToolbox;
    std::unique_ptr<gToolboxTeeth> teethToolbox;
    std::unique_ptr<gToolboxWorkflow> workflowToolbox;

    // The enabling engines, in creation order.
    std::vector<std::unique_ptr<VYR::SYSTEM::engine<bool>>> commandEngines;

private:
    // Each engine's output from its inputs.
    void computeNewOpenSettingsEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeSaveExportEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeVirtualBaseEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeLocalOrigoEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeOcclusionInspectionEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeMeasuresEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeGlobalMeasuresEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeArcMeasuresEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeSectionEnabled(VYR::SYSTEM::engine<bool>* e);
    void compute6ViewEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeShowModelEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeMouthEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeRenderFlagsEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeProjectionEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeMagnifyEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeResetViewEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeTrackballToggleEnabled(VYR::SYSTEM::engine<bool>* e);
    void computeViewPresetsEnabled(VYR::SYSTEM::engine<bool>* e);

    // A message box of text index with the application title; No is the
    // default of a question.
    int messageBoxText(int index, unsigned flags);
    // Widths and heights that follow the window's size: the status bar
    // beside the bottom toolbar, the tab band beside the right-hand bars,
    // the work panel between the band and the status bar.
    void layoutBars();
    // The bars' item pictures, faded rather than blanked while disabled.
    void greyDisabledIcons();
    // Adds a work window to the work panel and the list.
    bool addWorkWindow(gWinInterface* window);
    // The view, projection, magnify and reset items also act on window.
    void wireViewItems(gWinInterface* window);
    // Whether loadGui has wired the view items (later windows wire their own).
    bool viewItemsWired = false;
    // The progress delegate installed on the state manager.
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> progressDelegate;
};
