// The base of the application's operating-system windows (the main window,
// the settings, language and about windows): an engine window with its own
// OpenGL renderer whose content is GUI, plus the main window's furniture:
// the main menu (File, "?", snapshots, Settings), the status bar, the
// bottom toolbar of view commands, the progress panel drawn over that
// toolbar while a worker runs, and the work panel "gPanel" that holds the
// work windows. The commands behind the furniture are its operations; work
// windows call them through the application's main window.
//
// Only the main window loads the furniture (loadGui); the other windows
// keep every widget pointer null, and the commands do nothing there.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/frame/winInterface.h"
#include "engine/gui/guiController.h"
#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/system/engine.h"
#include "engine/windows/winMain.h"

namespace VYR::GUI {
class buttongroup;
class guiController;
class item;
class label;
class menu;
class panel;
class picturebox;
class progressbar;
class separator;
class widgetgroup;
} // namespace VYR::GUI
namespace VYR::TEXTURE {
class texture;
}

class gWinInterface;
class gToolboxHelp;
class gToolboxTeeth;
class gwWizardContainer;

// The renderers live before the engine window that draws with them.
struct winMainRenderers {
    VYR::RENDERING::renderGL renderer;
    VYR::RENDERING::audioRenderer audioRenderer;
};

class winMainInterface : private winMainRenderers, public winInterface, public VYR::SYSTEM::winMain {
public:
    // The snapshot actions, by the selected index of gButtongroupSnapshot.
    enum SNAPSHOT_MODE : int {
        SNAPSHOT_SAVE = 0,
        SNAPSHOT_MAIL_PNG = 1,
        SNAPSHOT_MAIL_JPG = 2,
        SNAPSHOT_MAIL_BMP = 3,
        SNAPSHOT_PRINT = 4,
        SNAPSHOT_MODE_COUNT = 5,
    };
    // Image kinds of mailSnapshot.
    enum SNAPSHOT_FORMAT : int {
        FORMAT_BMP = 0,
        FORMAT_JPG = 2,
        FORMAT_GIF = 3,
        FORMAT_TGA = 4,
        FORMAT_TIF = 5,
        FORMAT_PNG = 6
    };
    // Render-flag bits of the settings.
    enum RENDER_FLAG : int { SHOW_FACES = 1, SHOW_EDGES = 2, SHOW_POINTS = 4 };
    // Text of the box shown when a snapshot could not be saved (before the
    // path; the system's reason follows on a line of its own).
    static constexpr int TEXT_SNAPSHOT_NOT_SAVED = 365;
    // "No mail program could be started for the snapshot" (then its path).
    static constexpr int TEXT_SNAPSHOT_NOT_MAILED = 366;
    // "The printer could not take the snapshot saved in" (then its path).
    static constexpr int TEXT_SNAPSHOT_NOT_PRINTED = 368;
    // Captions of the File menu's title and Exit entry and the "?" menu's
    // Help entry.
    static constexpr int TEXT_FILE = 52;
    static constexpr int TEXT_EXIT = 51;
    static constexpr int TEXT_HELP_ITEM = 53;
    // Heights of the menu bar, status bar and bottom toolbar.
    static constexpr float MENU_HEIGHT = 32.0f;
    static constexpr float STATUS_HEIGHT = 42.0f;

    // className: the operating-system window class (empty: the engine's).
    explicit winMainInterface(const std::string& caption, const std::string& className = std::string());
    ~winMainInterface() override;

    // --- winInterface -------------------------------------------------------
    // Tooltips and captions from the current language's texts.
    void applyLanguage() override;
    // For the main window's trackball; nothing without a camera.
    void setProjection(bool perspective) override;
    // The furniture: "appimg.zip" ("res.arc"), "gMainWindow.aui", the
    // widget look-ups and the wiring. False when a resource is missing.
    bool loadGui() override;

    // --- engine hooks ---------------------------------------------------------
    // gPanel laid out again, every work window resized, a refresh.
    void resize(int width, int height) override;
    void maximized() override { }
    using winInterface::resize;

    // --- enabled tests: the item and all its ancestors enabled ------------------
    virtual bool isTrackballResetEnabled();
    virtual bool isMagnifyInEnabled();
    virtual bool isMagnifyOutEnabled();
    virtual bool isParallelProjectionEnabled();
    virtual bool isPerspectiveProjectionEnabled();
    virtual bool isFlatShadingEnabled();
    virtual bool isSmoothShadingEnabled();
    virtual bool isShowFacesEnabled();
    virtual bool isShowEdgesEnabled();
    virtual bool isShowPointsEnabled();

    // --- commands (event ignored; null when called from code) --------------------
    // Shows or hides every trackball's manipulator.
    virtual void toggleTrackball(const inputEvent* event = nullptr);
    // With the item enabled, sets the shading and marks the item; else the
    // two items only mirror the setting.
    virtual void selectFlatShading(const inputEvent* event = nullptr);
    virtual void selectSmoothShading(const inputEvent* event = nullptr);
    // With the item enabled, toggles the render flag (faces come back when
    // none is left); the three items always mirror the flags.
    virtual void toggleShowFaces(const inputEvent* event = nullptr);
    virtual void toggleShowEdges(const inputEvent* event = nullptr);
    virtual void toggleShowPoints(const inputEvent* event = nullptr);
    // Marks the projection item; the work windows switch the projection.
    virtual void selectParallelProjection(const inputEvent* event = nullptr);
    virtual void selectPerspectiveProjection(const inputEvent* event = nullptr);
    virtual void onToolActivate() { }
    // The toolboxes and tool containers the main window hosts for the tools;
    // null here.
    virtual gToolboxHelp* getHelpToolbox() { return nullptr; }
    virtual gToolboxTeeth* getTeethToolbox() { return nullptr; }
    virtual gwWizardContainer* getToolContainer(unsigned long) { return nullptr; }
    // gMainMenu, gBottomToolbar and gStatusBar to the front at the next render.
    virtual void bringBarsToFront();
    // Stores the language in the settings file and applies it.
    virtual void setLanguage(int language);
    // The state manager's progress: the progress panel shows while it is
    // neither 0 nor 100. Any thread: widget changes go to the main thread;
    // the bar's value is written under the GUI mutex after a short bounded
    // wait, else at the main thread's next update.
    virtual void updateProgress();
    // Hides every work window of childWindows.
    virtual void hideAllWindows();
    // Snapshots: save with a dialog, by the group's selection, capture, mail, print.
    virtual void saveSnapshot(const inputEvent* event = nullptr);
    virtual void snapshotByMode(const inputEvent* event = nullptr);
    virtual void toggleFullScreen(const inputEvent* event = nullptr);
    virtual void closeWindow(const inputEvent* event);
    using VYR::SYSTEM::winMain::closeWindow;
    // The window's picture (its client area as drawn) into image.
    virtual bool takeSnapshot(VYR::TEXTURE::texture& image);
    virtual bool mailSnapshot(int format, const std::string& attachmentName, const std::string& subject);
    virtual bool printSnapshot();
    // After a snapshot file was handed to the mail or print program: drops
    // the input made while it started and, when it was not taken, says so
    // with the text and where the picture is. Returns handedOver.
    bool afterHandOver(bool handedOver, int failureText, const std::string& file);
    // A modal window closing: its owner is enabled again and takes the
    // keyboard back, which would otherwise go with this window and reach no
    // window at all.
    void returnToOwner();
    // A snapshot item clicked (or, without an event, the current choice):
    // re-captions the five items and shows the chosen one as the group's face.
    virtual void onSnapshotModeSelect(const inputEvent* event = nullptr);

    // The extension of a snapshot format (".png" for unknown codes).
    static const char* snapshotExtension(int format);
    // The folder of the snapshot files handed to the mail and print
    // programs, ending in '/': private to the user and left in place when
    // the program ends; empty when it cannot be had.
    static std::string snapshotFolder();

    // The work windows placed in this window, in order; not owned.
    std::vector<gWinInterface*> childWindows;
    // Consecutive progress reports that missed the GUI mutex.
    int progressWaitCount = 0;
    // The last progress value reported, from any thread.
    std::atomic<float> latestProgress{0.0f};

    // The furniture, null until loadGui.
    VYR::GUI::panel* gStatusBar = nullptr;
    VYR::GUI::picturebox* gPictureboxInfoIcon = nullptr;
    VYR::GUI::label* gLabelInfo = nullptr;
    VYR::GUI::widgetgroup* gBottomToolbar = nullptr;
    VYR::GUI::item* gMagnifyIn = nullptr;
    VYR::GUI::item* gMagnifyOut = nullptr;
    VYR::GUI::separator* separator11 = nullptr;
    VYR::GUI::item* gTrackballHideShow = nullptr;
    VYR::GUI::item* gTrackballReset = nullptr;
    VYR::GUI::separator* separator12 = nullptr;
    VYR::GUI::item* gParallelProj = nullptr;
    VYR::GUI::item* gPerspProj = nullptr;
    VYR::GUI::separator* separator16 = nullptr;
    VYR::GUI::item* gMeshShadingSmooth = nullptr;
    VYR::GUI::item* gMeshShadingFlat = nullptr;
    VYR::GUI::separator* separator22 = nullptr;
    VYR::GUI::item* gRenderFlagsShowFaces = nullptr;
    VYR::GUI::item* gRenderFlagsShowEdge = nullptr;
    VYR::GUI::item* gRenderFlagsShowPoints = nullptr;
    VYR::GUI::panel* gPanelProgressBar = nullptr;
    VYR::GUI::progressbar* gProgressBar = nullptr;
    VYR::GUI::panel* gPanel = nullptr;
    VYR::GUI::menu* gFileMenu = nullptr;
    VYR::GUI::item* gItemFullScreen = nullptr;
    VYR::GUI::separator* separator15 = nullptr;
    VYR::GUI::item* gItemExit = nullptr;
    VYR::GUI::menu* gMenuHelp = nullptr;
    VYR::GUI::item* gItemHelp = nullptr;
    VYR::GUI::separator* separator18 = nullptr;
    VYR::GUI::item* gItemAbout = nullptr;
    VYR::GUI::separator* separator20 = nullptr;
    VYR::GUI::item* gItemWeb = nullptr;
    VYR::GUI::separator* separator21 = nullptr;
    VYR::GUI::item* gItemWeb2 = nullptr;
    VYR::GUI::menu* gMainMenu = nullptr;
    VYR::GUI::picturebox* gBrivant = nullptr;
    VYR::GUI::item* gItemFile = nullptr;
    VYR::GUI::separator* separator17 = nullptr;
    VYR::GUI::item* gItemHelpMenu = nullptr;
    VYR::GUI::separator* separatorSnap = nullptr;
    VYR::GUI::buttongroup* gButtongroupSnapshot = nullptr;
    VYR::GUI::item* gItemSnap = nullptr;
    VYR::GUI::item* gItemSnapMailPng = nullptr;
    VYR::GUI::item* gItemSnapMailJpg = nullptr;
    VYR::GUI::item* gItemSnapMailBmp = nullptr;
    VYR::GUI::item* gItemPrintSnap = nullptr;
    VYR::GUI::separator* gSeparatorSettings = nullptr;
    VYR::GUI::item* gItemSettings = nullptr;

    // Output: not BUSY; File, "?" and the snapshot group follow it.
    VYR::SYSTEM::engine<bool> notBusyEngine;
    void computeNotBusy(VYR::SYSTEM::engine<bool>* engine);

    VYR::GUI::guiController* getGui() const;

protected:
    // The window's picture into image; false when it could not be read.
    // Writes the image (format by the extension) and reports the result;
    // errno tells why when it fails (0 when the system gave no reason).
    static bool saveImage(VYR::TEXTURE::texture& image, const std::string& path);
    // Shows an item's selection as mark or not.
    static void markItem(VYR::GUI::item* item, bool selected);
    // The render-flag items mirror the settings' flags.
    void mirrorRenderFlags();
    // The progress panel and bottom toolbar for a value; main thread. A
    // shown panel shows the latest reported value from its first frame.
    void showProgressPanel(bool visible);
    // The projection items marked for a projection command.
    void markProjection(bool commandEnabled, bool commandPerspective);
    // member := the GUI's widget of that id when it is of member's class;
    // false when it is missing.
    template <class T> bool findWidget(T*& member, const char* id);
};

template <class T> bool winMainInterface::findWidget(T*& member, const char* id)
{
    VYR::GUI::guiController* gui = getGui();
    member = gui ? dynamic_cast<T*>(gui->getWidget(id)) : nullptr;
    return member != nullptr;
}
