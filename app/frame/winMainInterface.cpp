/*
 * Builds the main window's menus, tool bars and progress panel from a descriptor, and turns clicks
 * on them into settings changes, window commands and snapshots. loadGui looks up the widgets, lays
 * them out and binds the handlers, so the code that uses widgets without a null test relies on its
 * having succeeded. Commands change the shared application settings and then set the item marks
 * from those settings, so a refused command leaves the marks true. Progress may be reported from a
 * worker thread: the value goes through latestProgress, and the panel is shown or hidden on the
 * main thread. Snapshots are taken first and then saved, mailed or printed by the mode selected in
 * the snapshot group.
 */
#include "app/frame/winMainInterface.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gWinInterface.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/progressbar.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/textureStorage.h"
#include "engine/system/inputEvent.h"
#include "engine/system/winBaseHelpers.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/folders.h"
#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

using namespace VYR;
using GUI::item;

namespace {

// Maker's web sites of the help menu.
const char* const WEB_LINK = "https://www.brivant.com";
const char* const WEB_LINK2 = "https://www.plenvue.com";

// The frame that marks a chosen item of the bottom tool bar: its width in
// pixels round the picture and its colour.
constexpr float CHOICE_FRAME = 3.0f;
// Given to setColorHighlighted in loadGui, together with the margin that leaves room for the
// frame.
const CORE::color CHOICE_COLOUR(0, 102, 204, 255);

} // namespace

winMainInterface::winMainInterface(const std::string& caption, const std::string& className)
    : winInterface(nullptr, nullptr)
    , winMain(&renderer, &audioRenderer, false, false, className)
{
    // The object is its own host: the window part and the interface part are two bases of one
    // object, joined here.
    setHost(static_cast<SYSTEM::winBase*>(this));
    setCaption(caption);
}

winMainInterface::~winMainInterface()
{
    // The scene goes while the engine window its nodes listen to exists.
    sceneController.discard();
    // Done in the destructor body, while the members and both bases still exist.
    childWindows.clear();
}

// Null when there is no controller or when it is of another type, so callers have to test the
// result.
GUI::guiController* winMainInterface::getGui() const { return dynamic_cast<GUI::guiController*>(getGuiController()); }

// --- look and language ------------------------------------------------------------------

void winMainInterface::setProjection(bool perspective) { setCameraProjection(perspective); }

// Puts the texts of the current language on the widgets. It does nothing without an application or
// before the menu is loaded. gMainMenu is the one widget tested; the others are used without a
// test, so loadGui must have succeeded before.
void winMainInterface::applyLanguage()
{
    if (!application || !gMainMenu)
        return;
    auto text = [this](int index) -> const std::string& { return application->getText(index); };
    struct tip {
        GUI::widget* widget;
        int index;
    };
    // Pairs a tool bar item with the index of its tool tip text, for example text 24 for the flat
    // shading item. An item added to the bar gets its translated tip through one more pair.
    const tip tips[] = {{gParallelProj, 22}, {gPerspProj, 23}, {gMeshShadingFlat, 24}, {gMeshShadingSmooth, 25},
        {gRenderFlagsShowFaces, 26}, {gRenderFlagsShowEdge, 27}, {gRenderFlagsShowPoints, 28}, {gMagnifyIn, 29},
        {gMagnifyOut, 30}, {gTrackballReset, 31}, {gTrackballHideShow, 32}};
    for (const tip& t : tips) {
        t.widget->setToolTip(text(t.index));
        t.widget->refresh();
    }
    // The captions are set before the refresh loop below, so that one pass redraws these widgets
    // with their new texts.
    gLabelInfo->setCaption(text(44), true);
    gItemFullScreen->setCaptionAutosize(text(45), true);
    gItemAbout->setCaptionAutosize(text(47), true);
    gItemSettings->setCaptionAutosize(text(87), true);
    // The menu titles and entries the descriptor gives in English.
    gItemFile->setCaptionAutosize(text(TEXT_FILE), true);
    gItemExit->setCaptionAutosize(text(TEXT_EXIT), true);
    gItemHelp->setCaptionAutosize(text(TEXT_HELP_ITEM), true);
    for (GUI::widget* w : {static_cast<GUI::widget*>(gLabelInfo), static_cast<GUI::widget*>(gItemFullScreen),
             static_cast<GUI::widget*>(gItemAbout), static_cast<GUI::widget*>(gItemSettings),
             static_cast<GUI::widget*>(gItemExit), static_cast<GUI::widget*>(gItemFile),
             static_cast<GUI::widget*>(gItemHelp)})
        w->refresh();
    // The tips of the web items are the addresses themselves and so are the same in each language.
    gItemWeb->setToolTip(WEB_LINK);
    gItemWeb2->setToolTip(WEB_LINK2);
    // A null event keeps the selected snapshot mode and only renews the captions and the width of
    // the group, which depend on the language.
    onSnapshotModeSelect(nullptr);
    gMainMenu->refresh();
    gFileMenu->visible.touch();
}

// --- the furniture ----------------------------------------------------------------------

bool winMainInterface::loadGui()
{
    // Loading stops with false at the first missing resource, before a widget member has been set.
    GUI::guiController* gui = getGui();
    RENDERING::renderingContext* context = getRenderingContext();
    if (!gui || !context)
        return false;
    if (!context->getTextureStorage()->loadTextureResourceFromResourceFileZip("appimg.zip", "zip", "res.arc"))
        return false;
    if (!gui->openFromResource("gMainWindow.aui", "aui", nullptr, "", true))
        return false;

    bool found = true;
    // findWidget stands left of the && so that it runs even after an earlier failure. With the
    // operands swapped, the first missing widget would end the lookups and leave the later members
    // unset. The member is passed by reference to its pointer, so its own type tells findWidget
    // what to look for.
    auto look = [&](auto*& member, const char* id) { found = findWidget(member, id) && found; };
    look(gStatusBar, "gStatusBar");
    look(gPictureboxInfoIcon, "gPictureboxInfoIcon");
    look(gLabelInfo, "gLabelInfo");
    look(gBottomToolbar, "gBottomToolbar");
    look(gMagnifyIn, "gMagnifyIn");
    look(gMagnifyOut, "gMagnifyOut");
    look(separator11, "separator11");
    look(gTrackballHideShow, "gTrackballHideShow");
    look(gTrackballReset, "gTrackballReset");
    look(separator12, "separator12");
    look(gParallelProj, "gParallelProj");
    look(gPerspProj, "gPerspProj");
    look(separator16, "separator16");
    look(gMeshShadingSmooth, "gMeshShadingSmooth");
    look(gMeshShadingFlat, "gMeshShadingFlat");
    look(separator22, "separator22");
    look(gRenderFlagsShowFaces, "gRenderFlagsShowFaces");
    look(gRenderFlagsShowEdge, "gRenderFlagsShowEdge");
    look(gRenderFlagsShowPoints, "gRenderFlagsShowPoints");
    look(gPanelProgressBar, "gPanelProgressBar");
    look(gProgressBar, "gProgressBar");
    look(gPanel, "gPanel");
    look(gFileMenu, "gFileMenu");
    look(gItemFullScreen, "gItemFullScreen");
    look(separator15, "separator15");
    look(gItemExit, "gItemExit");
    look(gMenuHelp, "gMenuHelp");
    look(gItemHelp, "gItemHelp");
    look(separator18, "separator18");
    look(gItemAbout, "gItemAbout");
    look(separator20, "separator20");
    look(gItemWeb, "gItemWeb");
    look(separator21, "separator21");
    look(gItemWeb2, "gItemWeb2");
    look(gMainMenu, "gMainMenu");
    look(gBrivant, "gBrivant");
    look(gItemFile, "gItemFile");
    look(separator17, "separator17");
    look(gItemHelpMenu, "gItemHelpMenu");
    look(separatorSnap, "separatorSnap");
    look(gButtongroupSnapshot, "gButtongroupSnapshot");
    look(gItemSnap, "gItemSnap");
    look(gItemSnapMailPng, "gItemSnapMailPng");
    look(gItemSnapMailJpg, "gItemSnapMailJpg");
    look(gItemSnapMailBmp, "gItemSnapMailBmp");
    look(gItemPrintSnap, "gItemPrintSnap");
    look(gSeparatorSettings, "gSeparatorSettings");
    look(gItemSettings, "gItemSettings");
    // The code below uses the members without null tests, so one missing widget has to end the
    // loading here.
    if (!found)
        return false;

    // The items that stand for a choice (projection, shading, what is drawn)
    // show the chosen ones: a frame of the selection colour around the
    // picture, which a selected item keeps.
    for (item* choice : {gParallelProj, gPerspProj, gMeshShadingSmooth, gMeshShadingFlat, gRenderFlagsShowFaces,
             gRenderFlagsShowEdge, gRenderFlagsShowPoints}) {
        choice->getMargin() = GUI::widget::point4f(CHOICE_FRAME, CHOICE_FRAME, CHOICE_FRAME, CHOICE_FRAME);
        choice->setColorHighlighted(CHOICE_COLOUR);
        choice->refresh();
    }

    gFileMenu->sticky = true;
    gMenuHelp->sticky = true;
    gButtongroupSnapshot->setSkinAsItem(true);
    gButtongroupSnapshot->refresh();

    const float width = static_cast<float>(getRenderingContext()->width.cV());
    gMainMenu->setHeight(MENU_HEIGHT);
    gStatusBar->setHeight(STATUS_HEIGHT);
    gBottomToolbar->setHeight(STATUS_HEIGHT);
    // The tool bar must have its final width before the next line reads it, because the status bar
    // takes what is left. In a window 1000 wide with a tool bar of 300, the status bar becomes 700
    // wide.
    gBottomToolbar->autosize();
    gStatusBar->setWidth(width - gBottomToolbar->getWidth());
    // The progress panel gets the tool bar's width and the lower right corner, and stays hidden
    // until updateProgress reports a run.
    gPanelProgressBar->visible = false;
    gPanelProgressBar->setSize(gBottomToolbar->getWidth(), STATUS_HEIGHT);
    gPanelProgressBar->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    gPanelProgressBar->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, 0, false);
    for (GUI::widget* w : {static_cast<GUI::widget*>(gStatusBar), static_cast<GUI::widget*>(gProgressBar),
             static_cast<GUI::widget*>(gMenuHelp), static_cast<GUI::widget*>(gFileMenu),
             static_cast<GUI::widget*>(gBottomToolbar), static_cast<GUI::widget*>(gPanelProgressBar)})
        w->gradient = 45;
    gPanel->setShadow(static_cast<GUI::WIDGET_SHADOW>(3));
    gPanel->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    gPanel->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    // The offset of STATUS_HEIGHT from the bottom edge keeps the panel above the bars.
    gPanel->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, STATUS_HEIGHT, false);
    gProgressBar->setSuffixCaption("%");
    // Cleared before the two close calls, so that these run with closing allowed.
    gFileMenu->notClosable = false;
    gMenuHelp->notClosable = false;
    gFileMenu->close();
    gMenuHelp->close();

    using SYSTEM::INPUT::inputEventDelegate;
    auto onClick = [](GUI::widget* w, inputEventDelegate d) {
        w->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, d);
    };
    // The snapshot group works in two steps: a click on one of its entries goes to
    // onSnapshotModeSelect, which sets the mode, while the group's own select event goes to
    // snapshotByMode, which carries the mode out.
    auto select = inputEventDelegate::fromMethod<&winMainInterface::snapshotByMode>(this);
    gButtongroupSnapshot->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, select);
    for (item* it : {gItemSnap, gItemSnapMailPng, gItemSnapMailJpg, gItemSnapMailBmp, gItemPrintSnap})
        onClick(it, inputEventDelegate::fromMethod<&winMainInterface::onSnapshotModeSelect>(this));
    // The web items are handled by the application, so without one they get no click handler.
    if (application) {
        onClick(gItemWeb, inputEventDelegate::fromMethod<&applicationInterface::onOpenWebLink>(application));
        onClick(gItemWeb2, inputEventDelegate::fromMethod<&applicationInterface::onOpenWebLink>(application));
    }
    onClick(gItemFullScreen, inputEventDelegate::fromMethod<&winMainInterface::toggleFullScreen>(this));
    // The cast picks the closeWindow that takes an event, because a template argument must name
    // one exact function.
    onClick(gItemExit,
        inputEventDelegate::fromMethod<static_cast<void (winMainInterface::*)(const inputEvent*)>(
            &winMainInterface::closeWindow)>(this));

    // The numbers count from 0 within each group of items. Those of the two shading items equal
    // the values that selectFlatShading and selectSmoothShading store in displayShading, 0 for
    // flat and 1 for smooth.
    gParallelProj->value = 0;
    gPerspProj->value = 1;
    gMagnifyIn->value = 0;
    gMagnifyOut->value = 1;
    gMeshShadingFlat->value = 0;
    gMeshShadingSmooth->value = 1;
    gRenderFlagsShowFaces->value = 0;
    gRenderFlagsShowEdge->value = 1;
    gRenderFlagsShowPoints->value = 2;
    onClick(gParallelProj, inputEventDelegate::fromMethod<&winMainInterface::selectParallelProjection>(this));
    onClick(gPerspProj, inputEventDelegate::fromMethod<&winMainInterface::selectPerspectiveProjection>(this));
    onClick(gMeshShadingFlat, inputEventDelegate::fromMethod<&winMainInterface::selectFlatShading>(this));
    onClick(gMeshShadingSmooth, inputEventDelegate::fromMethod<&winMainInterface::selectSmoothShading>(this));
    onClick(gRenderFlagsShowFaces, inputEventDelegate::fromMethod<&winMainInterface::toggleShowFaces>(this));
    onClick(gRenderFlagsShowEdge, inputEventDelegate::fromMethod<&winMainInterface::toggleShowEdges>(this));
    onClick(gRenderFlagsShowPoints, inputEventDelegate::fromMethod<&winMainInterface::toggleShowPoints>(this));

    // Ties the file menu, the help menu and the snapshot group to the busy state: the engine takes
    // busy as input and gives its opposite to their enabled fields. Without a state manager they
    // are left unconnected.
    if (application && application->stateManager) {
        notBusyEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&winMainInterface::computeNotBusy>(this, &notBusyEngine));
        // The entry name must be the one computeNotBusy asks for. With another name the engine
        // would not find its input and would report not busy.
        notBusyEngine.addEntry("BUSY", &application->stateManager->busy);
        gItemFile->enabled.connect(&notBusyEngine, true);
        gItemHelpMenu->enabled.connect(&notBusyEngine, true);
        gButtongroupSnapshot->enabled.connect(&notBusyEngine, true);
    }
    return true;
}

// Gives the three connected widgets their enabled value: busy true yields false, busy false yields
// true. If the entry is missing or holds no bool, busy stays false and the widgets remain usable.
void winMainInterface::computeNotBusy(SYSTEM::engine<bool>* engine)
{
    bool busy = false;
    if (auto* input = dynamic_cast<SYSTEM::field<bool>*>(engine->getEntry("BUSY")))
        busy = input->cV();
    engine->setValue(!busy);
}

// The new size is not used here; panel and child windows are only told to place themselves again.
// A resize that comes before loadGui finds gPanel null and skips it.
void winMainInterface::resize(int, int)
{
    if (gPanel)
        gPanel->setPositionX(gPanel->getPositionX());
    for (gWinInterface* w : childWindows)
        static_cast<winInterface*>(w)->resize();
    refresh();
}

// --- enabled tests ------------------------------------------------------------------------

namespace {
// A widget that is not loaded counts as disabled, so commands given before loadGui change no
// setting through these tests.
bool enabledItem(const GUI::widget* w) { return w && w->isEnabled(); }
} // namespace

// These tests read the state of the tool bar item itself. The select and toggle commands ask them
// again, so a command called from elsewhere than a click obeys the same state.
bool winMainInterface::isTrackballResetEnabled() { return enabledItem(gTrackballReset); }
bool winMainInterface::isMagnifyInEnabled() { return enabledItem(gMagnifyIn); }
bool winMainInterface::isMagnifyOutEnabled() { return enabledItem(gMagnifyOut); }
bool winMainInterface::isParallelProjectionEnabled() { return enabledItem(gParallelProj); }
bool winMainInterface::isPerspectiveProjectionEnabled() { return enabledItem(gPerspProj); }
bool winMainInterface::isFlatShadingEnabled() { return enabledItem(gMeshShadingFlat); }
bool winMainInterface::isSmoothShadingEnabled() { return enabledItem(gMeshShadingSmooth); }
bool winMainInterface::isShowFacesEnabled() { return enabledItem(gRenderFlagsShowFaces); }
bool winMainInterface::isShowEdgesEnabled() { return enabledItem(gRenderFlagsShowEdge); }
bool winMainInterface::isShowPointsEnabled() { return enabledItem(gRenderFlagsShowPoints); }

// --- commands -------------------------------------------------------------------------------

void winMainInterface::markItem(item* it, bool selected)
{
    // Null is accepted, so the callers can set their marks without testing whether the items are
    // loaded.
    if (!it)
        return;
    if (selected)
        it->setItemSelect();
    else
        it->setItemDeSelect();
}

// Flips the setting that holds whether the trackball is shown; the window keeps no copy of it.
void winMainInterface::toggleTrackball(const inputEvent*)
{
    if (!application || !application->settings)
        return;
    SYSTEM::field<bool>& shown = application->settings->trackballVisible;
    shown = !shown.cV();
    shown.touch();
}

// Stores the flat mode if its item is enabled, then sets both marks from the setting and not from
// the click. If smooth is in force and the flat item is disabled, displayShading stays 1 and the
// smooth item is marked again.
void winMainInterface::selectFlatShading(const inputEvent*)
{
    applicationSettings* settings = application ? application->settings : nullptr;
    if (!settings)
        return;
    if (isFlatShadingEnabled()) {
        settings->displayShading = 0;
        settings->displayShading.touch();
    }
    // Any value other than 0 counts as smooth, so exactly one of the two items ends up marked.
    const bool smooth = settings->displayShading.cV() != 0;
    markItem(gMeshShadingSmooth, smooth);
    markItem(gMeshShadingFlat, !smooth);
}

// The counterpart of selectFlatShading: it stores 1, and the marks again follow what the setting
// holds afterwards.
void winMainInterface::selectSmoothShading(const inputEvent*)
{
    applicationSettings* settings = application ? application->settings : nullptr;
    if (!settings)
        return;
    if (isSmoothShadingEnabled()) {
        settings->displayShading = 1;
        settings->displayShading.touch();
    }
    const bool smooth = settings->displayShading.cV() != 0;
    markItem(gMeshShadingSmooth, smooth);
    markItem(gMeshShadingFlat, !smooth);
}

// Sets the marks of the faces, edges and points items from the stored flags. The flags are
// independent, unlike the shading modes: with faces and edges set, both items are marked and the
// points item is not.
void winMainInterface::mirrorRenderFlags()
{
    if (!application || !application->settings)
        return;
    const SYSTEM::flags<int> renderFlags = application->settings->displayRenderFlags.cV();
    markItem(gRenderFlagsShowFaces, renderFlags.isFlagSet(SHOW_FACES));
    markItem(gRenderFlagsShowEdge, renderFlags.isFlagSet(SHOW_EDGES));
    markItem(gRenderFlagsShowPoints, renderFlags.isFlagSet(SHOW_POINTS));
}

// Toggles the flag only when the item is enabled, but renews the marks in either case, so that a
// refused click does not leave a mark that contradicts the settings. The edges and points commands
// work in the same way.
void winMainInterface::toggleShowFaces(const inputEvent*)
{
    if (application && application->settings && isShowFacesEnabled())
        application->settings->toggleRenderFlag(SHOW_FACES);
    mirrorRenderFlags();
}

void winMainInterface::toggleShowEdges(const inputEvent*)
{
    if (application && application->settings && isShowEdgesEnabled())
        application->settings->toggleRenderFlag(SHOW_EDGES);
    mirrorRenderFlags();
}

void winMainInterface::toggleShowPoints(const inputEvent*)
{
    if (application && application->settings && isShowPointsEnabled())
        application->settings->toggleRenderFlag(SHOW_POINTS);
    mirrorRenderFlags();
}

// Changes the marks only; the camera's projection is set through setProjection. For a disabled
// perspective command in a window with parallel projection, the parallel item is marked.
void winMainInterface::markProjection(bool commandEnabled, bool commandPerspective)
{
    // An enabled command marks its own item; otherwise the items show the
    // window's projection.
    const bool perspective = commandEnabled ? commandPerspective : isPerspective();
    markItem(gPerspProj, perspective);
    markItem(gParallelProj, !perspective);
    // markItem accepts null but refresh is called on the item directly, hence the test.
    if (gParallelProj)
        gParallelProj->refresh();
    if (gPerspProj)
        gPerspProj->refresh();
}

void winMainInterface::selectParallelProjection(const inputEvent*)
{
    markProjection(isParallelProjectionEnabled(), false);
}

void winMainInterface::selectPerspectiveProjection(const inputEvent*)
{
    markProjection(isPerspectiveProjectionEnabled(), true);
}

// Raises the menu and the two bars in this order. As this can put the tool bar over the progress
// panel, showProgressPanel raises the panel again when it shows it.
void winMainInterface::bringBarsToFront()
{
    GUI::guiController* gui = getGui();
    if (!gui)
        return;
    for (GUI::widget* w : {static_cast<GUI::widget*>(gMainMenu), static_cast<GUI::widget*>(gBottomToolbar),
             static_cast<GUI::widget*>(gStatusBar)})
        if (w)
            gui->queueFront(w);
}

// The language is stored first, because saveSettings has to write the new value.
void winMainInterface::setLanguage(int language)
{
    if (!application || !application->settings)
        return;
    application->settings->language = language;
    applyLanguage();
    application->saveSettings(getHWnd());
}

// Swaps the progress panel and the tool bar, which share the lower right corner. It changes widget
// fields and so has to run on the main thread; updateProgress posts it there when called from a
// worker.
void winMainInterface::showProgressPanel(bool shown)
{
    if (!gPanelProgressBar || !gBottomToolbar)
        return;
    // The bar still holds the last value it was given, the end of the run
    // before when a worker's first reports missed the GUI mutex: the panel
    // shows the value that makes it appear, not that one.
    if (shown && gProgressBar) {
        // The lock covers only the change of the bar's value and ends with this block, before the
        // visibility changes. latestProgress is read here and not passed in, so a call that was
        // posted a while ago still shows the newest value.
        SYSTEM::guiLock lock(getGui());
        gProgressBar->setValues(GUI::WIDGET_VALUE_TYPE(0), latestProgress.load(), 0, 100);
    }
    gPanelProgressBar->visible = shown;
    gPanelProgressBar->visible.touch();
    // Over the toolbar, which bringBarsToFront may have raised above it.
    if (shown)
        if (GUI::guiController* gui = getGui())
            gui->queueFront(gPanelProgressBar);
    // The tool bar gets the opposite of the panel's state, and gets it back when the panel is
    // hidden.
    gBottomToolbar->checked = !shown;
    gBottomToolbar->checked.touch();
}

// Reports the progress of a run and may be called from a worker thread. Both 0 and 100 mean that
// no run is to be shown: 37 shows the panel, 0 or 100 hides it.
void winMainInterface::updateProgress()
{
    if (!application || !application->stateManager)
        return;
    const float value = application->stateManager->progress.value.cV();
    const bool shown = value != 0.0f && value != 100.0f;
    // Stored before the panel is shown, because showProgressPanel reads it, perhaps later and on
    // another thread.
    latestProgress = value;
    // Widget fields change on the main thread only; a worker hands them over
    // without waiting for them.
    if (plat::isMainThread())
        showProgressPanel(shown);
    else if (GUI::guiController* gui = getGui())
        gui->post([this, shown] { showProgressPanel(shown); });

    // Counts the calls since the bar was last updated and waits longer for the mutex the more of
    // them have failed. Calls 1 and 2 wait 0, calls 3 to 6 wait 1, calls 7 and 8 wait 2, later
    // ones 10. A worker is thus hardly held up at first, yet the bar does not stand still for
    // long.
    const int count = ++progressWaitCount;
    const std::uint32_t wait = count <= 2 ? 0 : count <= 6 ? 1 : count <= 8 ? 2 : 10;
    GUI::guiController* gui = getGui();
    // A result of 0 means the mutex was obtained; only then may the bar be changed and the mutex
    // released. A miss leaves the count standing, so the next call may wait longer. The value is
    // not lost, since latestProgress holds it.
    if (gui && gProgressBar && gui->waitGuiMutex(wait) == 0) {
        gProgressBar->setValues(GUI::WIDGET_VALUE_TYPE(0), value, 0, 100);
        progressWaitCount = 0;
        gui->releaseGuiMutex();
    }
    refresh();
}

// The windows are hidden but stay in childWindows, so they can be shown again.
void winMainInterface::hideAllWindows()
{
    for (gWinInterface* w : childWindows) {
        w->visible = false;
        w->visible.touch();
    }
}

void winMainInterface::toggleFullScreen(const inputEvent*) { setFullScreen(!isFullScreen(), true); }

// The event is dropped; the qualified name reaches the base's closeWindow, which takes none.
void winMainInterface::closeWindow(const inputEvent*) { winMain::closeWindow(); }

// --- snapshots ------------------------------------------------------------------------------

const char* winMainInterface::snapshotExtension(int format)
{
    // PNG has no case of its own: it and any unknown format get the default.
    switch (format) {
    case FORMAT_BMP:
        return ".bmp";
    case FORMAT_JPG:
        return ".jpg";
    case FORMAT_GIF:
        return ".gif";
    case FORMAT_TGA:
        return ".tga";
    case FORMAT_TIF:
        return ".tif";
    default:
        return ".png";
    }
}

std::string winMainInterface::snapshotFolder()
{
    // Pictures of patients go to a folder only this user can read. It is not
    // emptied when the program ends: a message being written keeps its
    // attachment, and a print job its file.
    const std::string folder = plat::fs::handoverFolder();
    // The slash lets callers use the result as a prefix for file names. A missing folder stays an
    // empty string, because a lone slash would name the root folder and pass the callers' test for
    // empty.
    return folder.empty() ? std::string() : folder + "/";
}

// Saving, mailing and printing all take their picture through this one method.
bool winMainInterface::takeSnapshot(TEXTURE::texture& image) { return takeSnapShot(image); }

bool winMainInterface::saveImage(TEXTURE::texture& image, const std::string& path) { return image.saveToFile(path); }

// Takes the picture before the file dialog opens, so the file shows the scene as it was when the
// command was given. A failed capture or a cancelled dialog ends the command without a message.
void winMainInterface::saveSnapshot(const inputEvent*)
{
    TEXTURE::texture image(getRenderer());
    if (!takeSnapshot(image))
        return;
    plat::dialog::FileRequest request;
    request.owner = getHWnd();
    request.title = "Save Snapshot";
    request.filters = {{"PNG Portable Network Graphics (*.png)", "*.png"}, {"JPG (*.jpg)", "*.jpg"},
        {"BMP Windows or OS/2 Bitmap (*.bmp)", "*.bmp"}};
    request.initialName = "snapshot";
    request.defaultExtension = "png";
    request.confirmOverwrite = true;
    std::string path;
    if (!plat::dialog::saveFile(request, path))
        return;
    const std::string caption = application ? application->title : std::string();
    // Box texts are Windows-1252; the path is the file system's UTF-8.
    const std::string shownPath = plat::win::cp1252FromUtf8(path);
    // Cleared because successful calls do not reset errno; otherwise an older error could be given
    // as the reason for this failure.
    errno = 0;
    if (saveImage(image, path)) {
        plat::dialog::messageBox(getHWnd(), (application ? application->getText(61) : std::string()) + shownPath,
            caption, plat::win::MB_ICONINFORMATION);
    } else {
        // The picture could not be written: say so, and why, instead of
        // confirming.
        const int error = errno;
        // errno was copied above, since building this text may itself change it.
        std::string text = (application ? application->getText(TEXT_SNAPSHOT_NOT_SAVED) : std::string()) + shownPath;
        // An error of 0 means that no reason is known, and the message then names only the file.
        if (error != 0)
            text.append("\n").append(std::strerror(error));
        plat::dialog::messageBox(getHWnd(), text, caption, plat::win::MB_ICONERROR);
    }
}

void winMainInterface::snapshotByMode(const inputEvent*)
{
    if (!gButtongroupSnapshot)
        return;
    // The selected number is the position of the entry in the items array of onSnapshotModeSelect,
    // so the SNAPSHOT_ constants and that array must keep the same order.
    switch (gButtongroupSnapshot->getItemSelect()) {
    case SNAPSHOT_SAVE:
        saveSnapshot();
        break;
    case SNAPSHOT_MAIL_PNG:
        mailSnapshot(FORMAT_PNG, "snapshot.png", "");
        break;
    case SNAPSHOT_MAIL_JPG:
        mailSnapshot(FORMAT_JPG, "snapshot.jpg", "");
        break;
    case SNAPSHOT_MAIL_BMP:
        mailSnapshot(FORMAT_BMP, "snapshot.bmp", "");
        break;
    case SNAPSHOT_PRINT:
        printSnapshot();
        break;
    default:
        break;
    }
}

// Writes the picture to a file of its own in the handover folder and passes that to the mail
// program. attachmentName is the name given for the message, while the file on disk gets a unique
// one. Failures before the handover return false without a message; a failed handover is reported
// by afterHandOver.
bool winMainInterface::mailSnapshot(int format, const std::string& attachmentName, const std::string& subject)
{
    TEXTURE::texture image(getRenderer());
    const std::string folder = snapshotFolder();
    if (!takeSnapshot(image) || folder.empty())
        return false;
    std::string file;
    // The format travels in the file's extension, as saveImage is given nothing but the path.
    if (!SYSTEM::winBaseHelpers::getUniqueFilename(file, folder, "snap", snapshotExtension(format), true, false, true))
        return false;
    if (!saveImage(image, file))
        return false;
    // sendMail is an argument and so has finished before afterHandOver starts, which can then
    // discard the input that came in meanwhile.
    return afterHandOver(
        SYSTEM::winBaseHelpers::sendMail(file, attachmentName, subject, "", "", ""), TEXT_SNAPSHOT_NOT_MAILED, file);
}

void winMainInterface::returnToOwner()
{
    if (!ownerWindowHandle)
        return;
    // Enabled before it is brought to the front, because a disabled window takes no keyboard or
    // mouse input.
    plat::window::enableWindow(ownerWindowHandle, true);
    plat::window::setForegroundWindow(ownerWindowHandle);
}

// Common end of mailing and printing: passes the result through and, on failure, shows the text of
// the given index followed by the path, so the user can still find the picture.
bool winMainInterface::afterHandOver(bool handedOver, int failureText, const std::string& file)
{
    // Clicks and keys that came while the program was starting are not
    // replayed as new commands.
    plat::window::discardWaitingInput();
    if (handedOver)
        return true;
    plat::dialog::messageBox(getHWnd(), (application ? application->getText(failureText) : std::string()) + file,
        application ? application->title : std::string(), plat::win::MB_ICONERROR);
    return false;
}

// Follows the same steps as mailSnapshot, but the file is always a BMP.
bool winMainInterface::printSnapshot()
{
    TEXTURE::texture image(getRenderer());
    const std::string folder = snapshotFolder();
    if (!takeSnapshot(image) || folder.empty())
        return false;
    std::string file;
    if (!SYSTEM::winBaseHelpers::getUniqueFilename(file, folder, "snap", ".bmp", true, false, true))
        return false;
    if (!saveImage(image, file))
        return false;
    // The window handle is passed as an integer, the form in which printOut takes it.
    return afterHandOver(SYSTEM::winBaseHelpers::printOut(reinterpret_cast<std::uintptr_t>(getHWnd()), file),
        TEXT_SNAPSHOT_NOT_PRINTED, file);
}

// Selects the snapshot entry that was clicked and fits the group to it. With a null event, as from
// applyLanguage, the current selection is kept and only captions and width are renewed.
void winMainInterface::onSnapshotModeSelect(const inputEvent* event)
{
    if (!gButtongroupSnapshot)
        return;
    // The position in this array is the mode number that snapshotByMode switches on.
    item* items[SNAPSHOT_MODE_COUNT]
        = {gItemSnap, gItemSnapMailPng, gItemSnapMailJpg, gItemSnapMailBmp, gItemPrintSnap};
    int chosen = gButtongroupSnapshot->getItemSelect();
    if (event) {
        // An event that matches none of the entries falls back to the first one, saving.
        chosen = 0;
        for (int i = 0; i < SNAPSHOT_MODE_COUNT; ++i)
            if (event->widget == items[i] || event->sourceWidget == items[i])
                chosen = i;
    }
    // The group may report a number outside the array, for instance when nothing is selected;
    // chosen is used as an index below.
    if (chosen < 0 || chosen >= SNAPSHOT_MODE_COUNT)
        chosen = 0;
    // The captions come before the width, because setting them resizes the entries. The three mail
    // entries share one text and differ by their ending: if text 89 were "Mail", they would read
    // "Mail (Png)", "Mail (Jpg)" and "Mail (Bmp)".
    if (application) {
        const std::string mail = application->getText(89);
        const std::string captions[SNAPSHOT_MODE_COUNT]
            = {application->getText(88), mail + " (Png)", mail + " (Jpg)", mail + " (Bmp)", application->getText(90)};
        for (int i = 0; i < SNAPSHOT_MODE_COUNT; ++i)
            items[i]->setCaptionAutosize(captions[i], true);
    }
    // The group is as wide as the chosen entry plus 32, so an entry 90 wide gives a group of 122.
    gButtongroupSnapshot->setWidth(items[chosen]->getWidth() + 32);
    gButtongroupSnapshot->setItemSelect(chosen, false);
    gButtongroupSnapshot->refresh();
    // The menu lays its entries out again: what follows the group moves
    // with its new width.
    if (gMainMenu) {
        gMainMenu->refresh();
        gMainMenu->visible.touch();
    }
    if (gFileMenu)
        gFileMenu->visible.touch();
}
