/*
 * Builds the main window and turns clicks on its menus and bars into state changes of the
 * application. initScene makes the background, the trackball and the render target, then calls
 * loadGui, which finds the widgets, puts the work windows and tool containers into gPanel and
 * wires the clicks. A click handler first checks what its command needs (a flag of the current
 * model set, room in the address space), then prepares the worksheet or the container, and calls
 * setState last. Whether an item can be clicked is worked out by engines over the current state
 * and the busy flag, some also taking the shown-model mode. The worksheet and the state manager
 * hold pointers into this window, so the destructor has to take them back.
 */
#include "app/main/win1.h"

#include "app/main/application.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/main/caseOpen.h"
#include "app/frame/findCaptionName.h"
#include "app/main/gwReady.h"
#include "app/frame/gwView.h"
#include "app/frame/winLanguage.h"
#include "app/frame/winSettings.h"
#include "app/main/gwWork.h"
#include "app/frame/gwWizardContainer.h"
#include "app/frame/memoryRoom.h"
// The hosted tools' containers.
#include "app/tools/toolFrame.h"
#include "app/tools/gwWizardContainerSection.h"
#include "app/tools/teethMeasures.h"
#include "app/tools/arcMeasures.h"
#include "app/tools/gwWizardContainerMeasures.h"
#include "app/tools/gwOcclusionInspection.h"
#include "engine/storages/meshStorage.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/system/console.h"
#include "engine/system/inputEvent.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>

using namespace VYR;
using GUI::item;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;

namespace {

// Pixels left and right of a tab's caption inside its head.
constexpr float TAB_CAPTION_ROOM = 4.0f;

// States in which the view commands act: R, and R' without 20 and 21.
bool inViewStates(unsigned long s)
{
    // A state missing from this list falls to the default and leaves the view commands disabled:
    // 30 and 1000, for example, give false. A new state in which the user may turn or shade the
    // model has to be added here.
    switch (s) {
    case 0:
    case 5:
    case 6:
    case 8:
    case 9:
    case 20:
    case 21:
    case 23:
    case 24:
    case 101:
    case 102:
    case 103:
    case 1090:
    case 1091:
    case 1093:
        return true;
    default:
        return false;
    }
}
// Narrower than the view states: in state 20 the presets, the projection and the shading items are
// enabled, but magnify and reset view are not.
bool inMagnifyStates(unsigned long s) { return inViewStates(s) && s != 20 && s != 21; }

} // namespace

// Only keeps the case path and sets the icon; no case is opened here. customTitle is true when a
// caption was found beside the program, and loadGui then hides the gBrivant picture.
win1::win1(const std::string& line, bool customTitle)
    : winMainInterface(std::string(), CLASS_NAME)
    , commandLine(line)
    , hasCustomTitle(customTitle)
{
    setDropFiles(false);
    setHIcon(plat::window::loadIconResource(1000));
}

// The application is declared before the window in run(), so it is destroyed after it. Whatever
// its state manager and worksheet still hold of this window would then point at a dead object,
// hence the undoing below, step by step, of what initScene and loadGui handed out.
win1::~win1()
{
    // progressDelegate is empty when initScene stopped before registering it, and then there is
    // nothing to take back. Otherwise an empty delegate replaces the one that calls updateProgress
    // on this window.
    if (application && application->stateManager && progressDelegate)
        application->stateManager->progress.setOnChange(SYSTEM::sharedPointer<SYSTEM::delegate>());
    // The engines and toolboxes go before the widgets they refer to.
    commandEngines.clear();
    helpToolbox.reset();
    teethToolbox.reset();
    workflowToolbox.reset();
    // The case's models hand their GPU data to this window's renderer and
    // the readers reach this window: both end here.
    if (orthoWorkSheet* sheet = getWorkSheet()) {
        // The models are cleared while the renderer is still set, since they give their GPU data
        // back through it. Setting the renderer to null first would leave them nothing to release
        // to.
        sheet->clear();
        sheet->setRenderer(nullptr);
        sheet->host.renderer = nullptr;
        sheet->windowHandle = 0;
        sheet->host.flatShading = nullptr;
    }
    // Cleared only when the application still points at this very window, so another window
    // registered in the meantime is left alone.
    if (::application* app = getApp(); app && app->mainWindow == this)
        app->mainWindow = nullptr;
}

::application* win1::getApp() const { return dynamic_cast<::application*>(application); }

// Null while no application is set, so callers test the result before using it.
orthoWorkSheet* win1::getWorkSheet() const { return application ? application->getWorkSheet() : nullptr; }

// Shows text number index of the loaded translation and returns the id of the button pressed,
// which windowIsClosing compares with IDNO. With no application the text and the title are both
// empty.
int win1::messageBoxText(int index, unsigned flags)
{
    return plat::dialog::messageBox(getHWnd(), application ? application->getText(index) : std::string(),
        application ? application->title : std::string(), flags);
}

// --- scene ------------------------------------------------------------------------------------

bool win1::initScene()
{
    // The code below and the click handlers use these three without further checks, so the window
    // refuses to start when one is missing. The application pointer must therefore be set before
    // addWin is called.
    if (!application || !application->settings || !application->stateManager)
        return false;
    setCaption(application->title);
    RENDERING::renderingContext* context = getRenderingContext();
    applicationSettings* settings = application->settings;

    // The corners run top left, bottom left, bottom right, top right. The colours follow the same
    // order, so corners 0 and 3 (y = 1) take backgroundColor0 and corners 1 and 2 (y = -1) take
    // backgroundColor1, which makes a gradient from top to bottom.
    const CORE::meshStorage::point4f corners[4] = {{-1, 1, 0, 0}, {-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}};
    const CORE::color colours[4] = {
        settings->backgroundColor0, settings->backgroundColor1, settings->backgroundColor1, settings->backgroundColor0};
    if (!context->getMeshStorage()->loadQuad(0x10400, "bk", corners, colours))
        return false;

    auto* target = sceneController.addRenderTargetStateNode("RENDER_TARGET");
    target->set(0, "", 0, 0, 0, 0, CORE::color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    // The target's rectangle is connected to the context's fields instead of being copied from
    // them, so it follows the context when the window changes size. The zeros given to set above
    // are only starting values.
    target->x.connect(&context->x, true);
    target->width.connect(&context->width, true);
    target->y.connect(&context->y, true);
    target->height.connect(&context->height, true);
    sceneController.setRoot("RENDER_TARGET");

    // The trackball takes its input from the work page it is shown in, not
    // from the whole window.
    camera = static_cast<CAM::trackballNode*>(
        sceneController.addNode(std::make_unique<CAM::trackballNode>(nullptr, getInputContext(), context), "cam"));
    if (!camera)
        return false;

    // The trackball has to exist by now: loadGui passes camera to the work window and to each tool
    // container it creates.
    if (!loadGui())
        return false;
    if (GUI::guiController* gui = getGui())
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);

    // Kept in a member so that the destructor can tell whether a callback was registered and has
    // to be removed.
    progressDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&winMainInterface::updateProgress>(static_cast<winMainInterface*>(this)));
    application->stateManager->progress.setOnChange(progressDelegate);
    application->stateManager->progress.setAccessMode(SYSTEM::callBack::CALLBACK_ACCESS_SYNCHRONIZED);

    const plat::win::POINT screen = plat::window::screenSize();
    setRect2D(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
    setWindowShowMode(SYSTEM::winBase::WINDOW_SHOW_MAXIMIZED);

    if (orthoWorkSheet* sheet = getWorkSheet()) {
        // The case readers own their boxes with this window, disable it while
        // they read and switch the models to flat shading through it.
        sheet->windowHandle = getHWnd();
        // This function captures the window itself, so the destructor empties it. resetForNewCase
        // below captures the application pointer instead and does not depend on the window's
        // lifetime.
        sheet->host.flatShading = [this] { selectFlatShading(); };
        // A case that was read replaces the open one on a clean start page;
        // a file that could not be read, or a cancelled dialog, changes nothing.
        sheet->host.resetForNewCase = [app = application] { app->resetApplication(); };
    }
    // loadGui already ended with one reset; this one runs with the progress callback and the
    // worksheet's hooks in place.
    application->resetApplication();
    application->logo.loadCustomLogo(context, getApplicationPath());
    bringBarsToFront();
    if (GUI::guiController* gui = getGui(); gui && gToolbar)
        gui->queueFront(gToolbar);
    return true;
}

// Takes ownership of window at once and passes it on to the GUI controller, so the caller must not
// delete it, not even when the result is false. childWindows keeps a plain pointer, in the order
// of adding, and is the list that reset, applyLanguage and the view wiring go through.
bool win1::addWorkWindow(gWinInterface* window)
{
    GUI::guiController* gui = getGui();
    std::unique_ptr<gWinInterface> owned(window);
    window->application = application;
    window->ownerWindowHandle = getHWnd();
    window->ownerWindow = 0;
    auto* added = dynamic_cast<gWinInterface*>(gui->addWidget(std::unique_ptr<GUI::widget>(owned.release()), nullptr));
    if (!added)
        return false;
    // Each window fills the whole of gPanel, so the work windows and the tool containers lie over
    // one another in the same area.
    added->connect(gPanel, true);
    added->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    added->getLayout().setHeightSizeLayout(GUI::layout::HT_FILL, 0, false);
    added->getLayout().setHorizontalAlignment(GUI::layout::H_CENTER, 0, false);
    added->getLayout().setVerticalAlignment(GUI::layout::V_CENTER, 0, false);
    childWindows.push_back(added);
    return true;
}

// The view items are shared by all work windows, so each window registers its own callback on them
// and one click reaches every window registered. Calling this twice for one window would make it
// act twice per click. The magnify items are left out on purpose: loadGui wires them once for the
// main window.
void win1::wireViewItems(gWinInterface* window)
{
    auto onClick = [](GUI::widget* w, inputEventDelegate d) {
        if (w)
            w->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, d);
    };
    winInterface* view = window;
    for (item* preset : {gTopView, gBottomView, gRightView, gLeftView, gFrontView, gRearView})
        onClick(preset, inputEventDelegate::fromMethod<&winInterface::onViewPresetClick>(view));
    for (item* projection : {gParallelProj, gPerspProj})
        onClick(projection, inputEventDelegate::fromMethod<&winInterface::onProjectionClick>(view));
    onClick(gTrackballReset, inputEventDelegate::fromMethod<&winInterface::onResetViewClick>(view));
}

// Accepts null and then returns null, so the result of a failed creation can be passed straight
// in. Otherwise the container belongs to the GUI after the call, and a null result means the start
// must stop.
gwWizardContainer* win1::addToolContainer(gwWizardContainer* container)
{
    if (!container)
        return nullptr;
    if (!addWorkWindow(container))
        return nullptr;
    // During loadGui the flag is still false and the loop over childWindows wires the containers
    // later. A container added after that loop is wired here, so either way it is wired exactly
    // once.
    if (viewItemsWired)
        wireViewItems(container);
    return container;
}

// States without a container, such as the work page or the six views, give null. A new tool needs
// a case here as well as a container created in loadGui.
gwWizardContainer* win1::getToolContainer(unsigned long state)
{
    switch (state) {
    case STATE_TEETH_MEASURES:
        return teethContainer;
    case STATE_ARCH_MEASURES:
        return archContainer;
    case STATE_OCCLUSION_INSPECTION:
        return occlusionContainer;
    case STATE_SECTIONS:
        return sectionContainer;
    case STATE_GENERAL_MEASURES:
        return measuresContainer;
    default:
        return nullptr;
    }
}

// The order matters: the picture packs come before the widgets that name them, and the base class
// comes before gui.aui because gPanel, gBrivant and the menu items used below are not looked up
// here. Any false ends initScene, and with it the start.
bool win1::loadGui()
{
    GUI::guiController* gui = getGui();
    RENDERING::renderingContext* context = getRenderingContext();
    if (!gui || !context)
        return false;
    if (!context->getTextureStorage()->loadTextureResourceFromResourceFileZip("img.zip", "zip", "res.arc"))
        return false;
    // The information rows' icons, the preview's and the section tree's
    // pictures, drawn into the same pack.
    if (!context->getTextureStorage()->loadTextureResourceFromResourceFileZip("img.zip", "zip", "frame.arc"))
        return false;
    // The pictures the tools share.
    if (!context->getTextureStorage()->loadTextureResourceFromResourceFileZip("toolimg.zip", "zip", "res.arc"))
        return false;
    if (!winMainInterface::loadGui())
        return false;
    if (!gui->openFromResource("gui.aui", "aui", nullptr, "", true))
        return false;

    bool found = true;
    // findWidget stands left of the &&, so each id is looked up even after an earlier one was
    // missing. With the operands swapped, the first miss would skip all later lookups.
    auto look = [&](auto*& member, const char* id) { found = findWidget(member, id) && found; };
    look(gToolbar2, "gToolbar2");
    look(gExit, "gExit");
    look(gToolbar, "gToolbar");
    look(gToolbarAnalisys, "gToolbarAnalisys");
    look(gItemNew, "gItemNew");
    look(gItemOpen, "gItemOpen");
    look(gItemSave, "gItemSave");
    look(gButtongroupExport, "gButtongroupExport");
    look(gItemExportSTL, "gItemExportSTL");
    look(gItemExportOrtho, "gItemExportOrtho");
    look(gItemExportOrthoipad, "gItemExportOrthoipad");
    look(gSeparator1, "gSeparator1");
    look(gSeparator2, "gSeparator2");
    look(gItemLocalOrigo, "gItemLocalOrigo");
    look(gItemVirtualBase, "gItemVirtualBase");
    look(gItemOcclusionInspection, "gItemOcclusionInspection");
    look(gItemSection, "gItemSection");
    look(gItemMeasures, "gItemMeasures");
    look(gItemArcMeasures, "gItemArcMeasures");
    look(gItemGlobalMeasures, "gItemGlobalMeasures");
    look(gToolbarView, "gToolbarView");
    look(g6View, "g6View");
    look(gFrontView, "gFrontView");
    look(gRearView, "gRearView");
    look(gRightView, "gRightView");
    look(gLeftView, "gLeftView");
    look(gTopView, "gTopView");
    look(gBottomView, "gBottomView");
    look(gOpenMouth, "gOpenMouth");
    look(gCloseMouth, "gCloseMouth");
    look(gShowUp, "gShowUp");
    look(gShowDown, "gShowDown");
    look(gShowUpDown, "gShowUpDown");
    // The code below uses these members without testing them, so one missing id is enough to stop
    // the start.
    if (!found)
        return false;

    gButtongroupExport->setSkinAsItem(true);
    gButtongroupExport->refresh();

    gBrivant->setPicture("RES_ORTHO_VIEWER_LOGO");
    // The descriptor names no picture, so the box starts without one.
    gBrivant->setPictureEnabled(true);
    gBrivant->autosize();
    if (hasCustomTitle) {
        gBrivant->setWidth(16);
        gBrivant->visible = false;
    }
    // The commands among these still get click handlers and enabling engines further down, so
    // their ids must stay in the descriptor although the items are not shown.
    for (GUI::widget* w : std::initializer_list<GUI::widget*>{
             gItemNew, gItemSave, gButtongroupExport, gSeparator1, gSeparator2, gItemVirtualBase, gItemLocalOrigo})
        w->visible = false;
    // bindCommandStates connects no engine to this item, so the value set here stands.
    gItemHelp->enabled = false;

    gToolbar2->setHeight(42);
    gToolbarAnalisys->setHeight(42);
    gToolbarView->autosize();
    for (GUI::widget* w : std::initializer_list<GUI::widget*>{gToolbar, gToolbar2, gToolbarAnalisys, gToolbarView})
        w->gradient = 45;

    // The toolboxes refer to widgets created above. That is why deInit and the destructor drop
    // them before the widgets go.
    helpToolbox = std::make_unique<gToolboxHelp>();
    teethToolbox = std::make_unique<gToolboxTeeth>();
    workflowToolbox = std::make_unique<gToolboxWorkflow>();
    if (!helpToolbox->loadGui(application, gui) || !teethToolbox->loadGui(gui, application, getWorkSheet())
        || !workflowToolbox->loadGui(application, gui))
        return false;

    if (orthoWorkSheet* sheet = getWorkSheet()) {
        sheet->host.renderer = getRenderer();
        sheet->setRenderer(getRenderer());
        sheet->setApplication(application);
    }

    // The work windows, in list order.
    readyWindow = new gwReady(static_cast<SYSTEM::winBase*>(this));
    if (!addWorkWindow(readyWindow))
        return false;
    workWindow = new gwWork(camera, static_cast<SYSTEM::winBase*>(this));
    if (::application* app = getApp())
        workWindow->openCase = &app->caseView;
    if (!addWorkWindow(workWindow))
        return false;
    sixViewWindow = new gw6View(static_cast<SYSTEM::winBase*>(this));
    if (::application* app = getApp())
        sixViewWindow->openCase = &app->caseView;
    if (!addWorkWindow(sixViewWindow))
        return false;

    // The tool containers the commands open. Each tool builds its container
    // here with the main window's trackball, for example
    //     teethContainer = addToolContainer(new gwWizardContainerTMS(this, camera));
    //     if (!teethContainer)
    //         return false;
    // --- tool containers: begin ---
    sectionContainer = addToolContainer(new gwOrthoWizardContainerSection(this, camera));
    if (!sectionContainer)
        return false;
    teethContainer = addToolContainer(new gwWizardContainerTMS(this, camera));
    if (!teethContainer)
        return false;
    archContainer = addToolContainer(new gwWizardContainerArcMS(this, camera));
    if (!archContainer)
        return false;
    measuresContainer = addToolContainer(new gwWizardContainerMeasures(this, camera));
    if (!measuresContainer)
        return false;
    occlusionContainer = addToolContainer(new gwWizardContainerOI(this, camera));
    if (!occlusionContainer)
        return false;
    // --- tool containers: end ---

    // The band under the menu: tabs at the left, the view and exit bars at
    // the right.
    gTabPanel = gui->addPanel("gTabPanel", nullptr);
    gTab = gui->addTab("gTab", nullptr);
    if (!gTabPanel || !gTab)
        return false;
    // Offsets count upwards and to the right: -MENU_HEIGHT from the top puts the band under the
    // menu, -width from the right edge moves a bar left, and +STATUS_HEIGHT from the bottom lifts
    // gPanel above the status line.
    gTabPanel->getLayout().setVerticalAlignment(GUI::layout::V_TOP, -MENU_HEIGHT, false);
    gTabPanel->getLayout().setHorizontalAlignment(GUI::layout::H_LEFT, 0, false);
    gTabPanel->setHeight(BAND_HEIGHT);
    gTabPanel->gradient = 45;
    gTabPanel->getMargin() = {0, 0, 0, 0};
    gTab->setHeadShadowNormal(static_cast<GUI::WIDGET_SHADOW>(1));
    gTab->setHeadShadowSelected(static_cast<GUI::WIDGET_SHADOW>(3));
    gTab->connect(gTabPanel, true);
    gTab->setHeight(BAND_HEIGHT);
    gTab->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, 0, false);
    gTab->getLayout().setHorizontalAlignment(GUI::layout::H_LEFT, 0, false);
    gTab->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    // These two captions last only until applyLanguage, called near the end of this method,
    // replaces them with texts of the chosen language.
    gTab->addTab("General", "RES_HOME16", "", 16);
    gTab->addTab("analisys", "RES_ANALISYS_INFO16", "", 16);
    for (unsigned page = 0; page < 2; ++page) {
        // Room on both sides of the caption inside the head's highlight.
        if (GUI::item* head = gTab->getItemTab(page))
            head->getMargin() = GUI::widget::point4f(TAB_CAPTION_ROOM, TAB_CAPTION_ROOM, 0, 0);
        gTab->setTabShadow(page, static_cast<GUI::WIDGET_SHADOW>(3));
        gTab->removeTabMargin(page);
        if (GUI::panel* body = gTab->getPanelTab(page))
            body->gradient = 45;
    }
    gTab->addWidgetToTab(0, gToolbar);
    gToolbarAnalisys->setOrientation(static_cast<GUI::WIDGET_ORIENTATION>(0));
    gTab->addWidgetToTab(1, gToolbarAnalisys);
    for (GUI::widget* bar : std::initializer_list<GUI::widget*>{gToolbar, gToolbarAnalisys}) {
        bar->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
        bar->getLayout().setHeightSizeLayout(GUI::layout::HT_FILL, 0, false);
        bar->getLayout().setHorizontalAlignment(GUI::layout::H_CENTER, 0, false);
        bar->getLayout().setVerticalAlignment(GUI::layout::V_CENTER, 0, false);
        bar->setShadow(static_cast<GUI::WIDGET_SHADOW>(3));
    }
    currentTabPage = 1;

    gToolbar2->getLayout().setVerticalAlignment(GUI::layout::V_TOP, -MENU_HEIGHT, false);
    gToolbar2->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    gToolbar2->setHeight(BAND_HEIGHT);
    gToolbar2->autosize();
    gToolbarView->getLayout().setVerticalAlignment(GUI::layout::V_TOP, -MENU_HEIGHT, false);
    // The view bar ends where the exit bar begins, so gToolbar2 must have been autosized first; an
    // earlier width would leave a gap or an overlap.
    gToolbarView->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, -gToolbar2->getWidth(), false);
    gToolbarView->setHeight(BAND_HEIGHT);
    gToolbarView->autosize();
    gPanel->setShadow(static_cast<GUI::WIDGET_SHADOW>(3));
    gPanel->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    gPanel->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    gPanel->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, STATUS_HEIGHT, false);
    layoutBars();

    gTopView->value = 0;
    gBottomView->value = 1;
    gRightView->value = 2;
    gLeftView->value = 3;
    gFrontView->value = 4;
    gRearView->value = 5;
    // onShowModelClick copies these values into showModelMode. There 0 means mesh(0), 1 means
    // mesh(1) and 2 means both, which is how onItemGlobalMeasures reads the mode, so the numbers
    // cannot be changed in one place alone.
    gShowUp->value = 0;
    gShowDown->value = 1;
    gShowUpDown->value = 2;

    auto onClick = [](GUI::widget* w, inputEventDelegate d) {
        w->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, d);
    };
    onClick(gExit, inputEventDelegate::fromMethod<&win1::onExitClick>(this));
    onClick(gItemNew, inputEventDelegate::fromMethod<&win1::onItemNew>(this));
    onClick(gItemOpen, inputEventDelegate::fromMethod<&win1::onItemOpen>(this));
    onClick(gItemSave, inputEventDelegate::fromMethod<&win1::onItemSave>(this));
    auto exportSelect = inputEventDelegate::fromMethod<&win1::onExportSelect>(this);
    gButtongroupExport->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, exportSelect);
    onClick(gItemLocalOrigo, inputEventDelegate::fromMethod<&win1::onItemLocalOrigo>(this));
    onClick(gItemVirtualBase, inputEventDelegate::fromMethod<&win1::onItemVirtualBase>(this));
    onClick(gItemOcclusionInspection, inputEventDelegate::fromMethod<&win1::onItemOcclusionInspection>(this));
    onClick(gItemSection, inputEventDelegate::fromMethod<&win1::onItemSection>(this));
    onClick(gItemMeasures, inputEventDelegate::fromMethod<&win1::onItemMeasures>(this));
    onClick(gItemArcMeasures, inputEventDelegate::fromMethod<&win1::onItemArcMeasures>(this));
    onClick(gItemGlobalMeasures, inputEventDelegate::fromMethod<&win1::onItemGlobalMeasures>(this));
    onClick(g6View, inputEventDelegate::fromMethod<&win1::onItem6View>(this));
    onClick(gOpenMouth, inputEventDelegate::fromMethod<&win1::onMouthClick>(this));
    onClick(gCloseMouth, inputEventDelegate::fromMethod<&win1::onMouthClick>(this));
    for (item* it : {gShowUp, gShowDown, gShowUpDown})
        onClick(it, inputEventDelegate::fromMethod<&win1::onShowModelClick>(this));
    onClick(gItemHelp, inputEventDelegate::fromMethod<&win1::onItemHelp>(this));
    onClick(gItemSettings, inputEventDelegate::fromMethod<&win1::onItemSettings>(this));
    onClick(gItemAbout, inputEventDelegate::fromMethod<&win1::onItemAbout>(this));
    onClick(gTrackballHideShow, inputEventDelegate::fromMethod<&winMainInterface::toggleTrackball>(this));
    for (gWinInterface* w : childWindows)
        wireViewItems(w);
    viewItemsWired = true;
    // Every work window and tool magnifies this window's trackball: a click
    // on a magnify item steps it once, as its key does, not once per window.
    for (item* magnify : {gMagnifyIn, gMagnifyOut})
        onClick(
            magnify, inputEventDelegate::fromMethod<&winInterface::onMagnifyClick>(static_cast<winInterface*>(this)));

    gTab->currentTab = 0;
    applyLanguage();
    // Needs the items looked up above and the state manager; from here on the enabled flag of a
    // bound item follows its engine.
    bindCommandStates();
    selectPerspectiveProjection();
    gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    greyDisabledIcons();
    application->resetApplication();
    return true;
}

void win1::greyDisabledIcons()
{
    // The skin's disabled icon colour darkens a picture to a blank square;
    // a disabled command keeps its picture, faded into the bar.
    const CORE::color faded(255, 255, 255, 90);
    // Goes down the whole widget tree, but recolours a picture only when its direct parent is an
    // item; other pictures on the bars keep their colour. An alpha of 90 out of 255 leaves about
    // 35 percent of the picture visible. It is a std::function because a plain lambda cannot call
    // itself by name.
    std::function<void(GUI::widget*)> walk = [&](GUI::widget* w) {
        for (GUI::widget* child : w->getChildren()) {
            if (dynamic_cast<item*>(w) && dynamic_cast<GUI::picturebox*>(child))
                child->setColorDisabled(faded);
            walk(child);
        }
    };
    for (GUI::widget* bar :
        std::initializer_list<GUI::widget*>{gToolbar, gToolbar2, gToolbarAnalisys, gToolbarView, gBottomToolbar})
        if (bar)
            walk(bar);
}

// Shares the window's width out between the bars. It works from the current context size and the
// items' own widths, so it has to run again whenever either changes: after a resize and after new
// captions.
void win1::layoutBars()
{
    RENDERING::renderingContext* context = getRenderingContext();
    // Covers a call that comes before loadGui has built the band.
    if (!context || !gPanel || !gTabPanel || !gTab)
        return;
    const float width = static_cast<float>(context->width.cV());
    const float height = static_cast<float>(context->height.cV());
    // The tabs keep room for their heads and for the wider of their bars;
    // the view bar gives way, and scrolls where it is narrower than its
    // items.
    const auto natural
        = [](GUI::widgetgroup* bar) { return bar->computeSlavesWidth() + bar->getMargin().x + bar->getMargin().y; };
    // In these margins x and y are the left and the right side, as for the tab captions, so both
    // are added to the width of the items.
    const float tabs = std::max({gTab->headsWidth(), natural(gToolbar), natural(gToolbarAnalisys)});
    const float exitWidth = gToolbar2->getWidth();
    // With a width of 1000, an exit bar of 100, tabs needing 600 and a view bar of 400, the view
    // bar gets min(400, 300) = 300 and the tab panel the remaining 600. At a width of 600 the
    // difference is -100, so the view bar drops to 0 and the tab panel gets 500.
    gToolbarView->setWidth(std::max(0.0f, std::min(natural(gToolbarView), width - exitWidth - tabs)));
    gTabPanel->setWidth(width - gToolbarView->getWidth() - exitWidth);
    // The bottom bar likewise keeps within the window, and the status line
    // takes what it leaves; where that is less than the line's least width,
    // the bar takes the whole width instead.
    float bottomWidth = std::min(natural(gBottomToolbar), width);
    // Example: at a width of 1000, a bottom bar of 900 leaves 100. If the status line needs at
    // least 150 it is hidden, the bar is widened to 1000 and the status line's width becomes 0.
    const bool statusShown = width - bottomWidth >= gStatusBar->getMinSize().x;
    if (!statusShown)
        bottomWidth = width;
    gBottomToolbar->setWidth(bottomWidth);
    gStatusBar->visible = statusShown;
    gStatusBar->setWidth(width - bottomWidth);
    // A window lower than the menu, the band and the status line together would give a negative
    // height, so it stops at 0.
    gPanel->setHeight(std::max(0.0f, height - MENU_HEIGHT - BAND_HEIGHT - STATUS_HEIGHT));
    gMainMenu->setWidth(width);
}

// The engines are connected to the widgets' enabled fields and the toolboxes refer to widgets, so
// both go before the base class takes the widgets down. The destructor does the same for a window
// that never came through here; clearing twice does no harm.
bool win1::deInit()
{
    commandEngines.clear();
    helpToolbox.reset();
    teethToolbox.reset();
    workflowToolbox.reset();
    return winMainInterface::deInit();
}

// The bars are sized first, from the context's width and height and not from the arguments, so
// that the base class lays out with the new widths.
void win1::resize(int width, int height)
{
    layoutBars();
    winMainInterface::resize(width, height);
}

// --- language, reset, close -----------------------------------------------------------------

void win1::applyLanguage()
{
    // A call that comes before gToolbar has been found sets only the base class's texts. Nothing
    // is lost by that, because loadGui calls this method again once the widgets exist.
    winMainInterface::applyLanguage();
    if (!application || !gToolbar)
        return;
    auto text = [this](int index) -> const std::string& { return application->getText(index); };
    for (auto [it, index] : std::initializer_list<std::pair<item*, int>>{
             {gItemExportSTL, 57}, {gItemExportOrtho, 58}, {gItemExportOrthoipad, 95}})
        it->setCaptionAutosize(text(index), true);
    const std::pair<item*, int> tips[] = {{gItemNew, 37}, {gItemOpen, 38}, {gItemSave, 39}, {gItemExportSTL, 57},
        {gItemExportOrtho, 58}, {gItemExportOrthoipad, 95}, {gItemVirtualBase, 112}, {gItemLocalOrigo, 335},
        {gItemOcclusionInspection, 338}, {gItemMeasures, 280}, {gItemGlobalMeasures, 280}, {gItemArcMeasures, 280},
        {gItemSection, 80}, {g6View, 97}, {gFrontView, 16}, {gRearView, 17}, {gRightView, 18}, {gLeftView, 19},
        {gTopView, 20}, {gBottomView, 21}, {gOpenMouth, 108}, {gCloseMouth, 109}, {gShowUp, 110}, {gShowDown, 111},
        {gShowUpDown, 36}};
    for (const auto& [it, index] : tips) {
        it->setToolTip(text(index));
        it->refresh();
    }
    gButtongroupExport->setItemSelect(gButtongroupExport->getItemSelect(), false);
    gButtongroupExport->refresh();
    if (gTab) {
        // The page count is checked too, so a tab control with fewer pages is never asked for a
        // head it does not have.
        for (unsigned page = 0; page < 2 && page < gTab->getTabCount(); ++page)
            if (item* head = gTab->getItemTab(page)) {
                // The captions are consecutive texts: page 0 takes text 91 and page 1 takes text
                // 92.
                head->setCaption(text(91 + static_cast<int>(page)), true);
                head->setToolTip(text(91 + static_cast<int>(page)));
            }
        gTab->refresh();
    }
    gToolbar->refresh();
    gToolbarView->refresh();
    gToolbar2->refresh();
    // The heads' new captions may need another share of the band.
    layoutBars();
    for (gWinInterface* w : childWindows)
        static_cast<winInterface*>(w)->applyLanguage();
}

// Brings the window and its work windows back to their starting view. The shortage notice is armed
// again, so each reset allows one more box from drawingRanOutOfMemory.
void win1::reset()
{
    memoryNoticeShown = false;
    for (gWinInterface* w : childWindows)
        static_cast<winInterface*>(w)->reset();
    if (gButtongroupExport)
        gButtongroupExport->setItemSelect(1, false);
    resetView();
    // The scale factor is set after the reset and the front preset, so PRESET_SCALE is what
    // remains whatever those two did to it.
    setViewPreset(VIEW_FRONT, false);
    if (camera)
        camera->setScaleFactor(PRESET_SCALE);
}

void win1::drawingRanOutOfMemory()
{
    if (memoryNoticeShown)
        return;
    // Set before the box opens: a redraw that runs short while the box is up then returns at once
    // instead of opening a second box.
    memoryNoticeShown = true;
    messageBoxText(TEXT_NO_MEMORY_TO_SHOW, plat::win::MB_OK | plat::win::MB_ICONWARNING);
}

// No flag here, unlike drawing: each command that could not be finished gets its own box.
bool win1::workRanOutOfMemory()
{
    messageBoxText(TEXT_NO_MEMORY_TO_FINISH, plat::win::MB_OK | plat::win::MB_ICONWARNING);
    return true;
}

// Only an answer of No changes allow; Yes leaves it as the caller set it. No is the default
// button, so pressing Enter by accident keeps the program open.
void win1::windowIsClosing(bool& allow)
{
    if (messageBoxText(TEXT_CLOSE_QUESTION, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2)
        == plat::win::IDNO)
        allow = false;
}

// --- commands ---------------------------------------------------------------------------------

namespace {
// Tests neither pointer, so it may be used only where initScene has already made sure of the
// application and its state manager.
unsigned long stateOf(applicationInterface* app) { return app->stateManager->currentState.cV(); }
} // namespace

void win1::onItemNew(const inputEvent*)
{
    plat::dialog::messageBox(getHWnd(), application->getText(TEXT_NEW_CASE), ::application::DEFAULT_TITLE,
        plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
}

// The reading is left to startCaseOpenWorker. The return to a clean start page comes through the
// resetForNewCase hook set in initScene, so nothing is reset here and a cancelled dialog costs the
// user nothing.
void win1::onItemOpen(const inputEvent*)
{
    // The open case stays, shown, until another has been read whole.
    if (orthoWorkSheet* sheet = getWorkSheet())
        startCaseOpenWorker(*sheet);
}

// The three numbers are a fixed part, bytes per face and bytes per saved section, set above the
// measured use. Occlusion inspection at 674 000 faces gives 25 165 824 + 128 * 674 000 = 111 437
// 824 bytes, about 111 MB against the 85 measured. The default covers teeth and arch measures and
// any state without a case of its own.
win1::toolCost win1::toolOpenCost(unsigned long state)
{
    // Measured (MB beyond the open case, at 168 000, 674 000 and 2 700 000
    // faces): occlusion inspection 28, 85 and 264, general measures 11, 40
    // and 158, sections 2, 43 and 170, teeth and arch measures under 1; the
    // sections' working copy of the saved ones about 180 bytes each.
    constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
    switch (state) {
    case STATE_OCCLUSION_INSPECTION:
        return {24 * MiB, 128, 0};
    case STATE_GENERAL_MEASURES:
        return {16 * MiB, 80, 0};
    case STATE_SECTIONS:
        return {16 * MiB, 96, 256};
    default:
        return {16 * MiB, 16, 0};
    }
}

// Adds up the faces of all meshes in the current set and asks roomFor whether the tool fits.
// Without an open case both counts stay 0 and only the fixed part is asked for. On false the user
// has already been told, so callers simply return.
bool win1::roomForTool(unsigned long state)
{
    std::uint64_t faces = 0, sections = 0;
    if (orthoWorkSheet* sheet = getWorkSheet(); sheet && !sheet->modelSets.empty()) {
        modelSet& set = sheet->getCurrentModelSet();
        for (unsigned i = 0; i < set.meshCount(); ++i)
            faces += set.mesh(i).fn();
        // Saved sections exist only in an orthoModelSet; for any other set the count stays 0.
        if (const auto* saved = dynamic_cast<const orthoModelSet*>(&set))
            sections = saved->sections.items.size();
    }
    // Sections with 674 000 faces and 10 saved sections ask for 16 777 216 + 96 * 674 000 + 256 *
    // 10 = 81 483 776 bytes.
    const toolCost cost = toolOpenCost(state);
    return roomFor(cost.fixed + cost.perFace * faces + cost.perSection * sections, "tool " + std::to_string(state),
        TEXT_NO_MEMORY_FOR_TOOL);
}

// Compares against what is left at this moment and reserves nothing, so it should be called right
// before the allocation it is meant for. A need exactly equal to the room passes. The numbers go
// to the console, and the user sees only the given text.
bool win1::roomFor(std::uint64_t bytes, const std::string& what, int text)
{
    const std::uint64_t room = memoryRoom::left();
    if (bytes <= room)
        return true;
    SYSTEM::consoleLine(what + " not opened: it needs " + std::to_string(bytes) + " bytes of address space, "
        + std::to_string(room) + " are left");
    messageBoxText(text, plat::win::MB_OK | plat::win::MB_ICONWARNING);
    return false;
}

void win1::onItemOcclusionInspection(const inputEvent*)
{
    // Asked before showModelMode is touched, so a refused tool leaves the view as it was.
    if (!roomForTool(STATE_OCCLUSION_INSPECTION))
        return;
    if (orthoWorkSheet* sheet = getWorkSheet())
        sheet->showModelMode = 2;
    application->stateManager->setState(STATE_OCCLUSION_INSPECTION, 0);
}

namespace {
// Also false for a null sheet or one without model sets, so getCurrentModelSet is never asked when
// there is no current set. A true result therefore tells the caller that the sheet and its current
// set exist.
bool currentSetHas(orthoWorkSheet* sheet, int flag)
{
    return sheet && !sheet->modelSets.empty() && sheet->getCurrentModelSet().hasFlag(flag);
}
} // namespace

void win1::onItemMeasures(const inputEvent*)
{
    // The flag is checked before the room, so a case without a local origin gets that message and
    // not one about memory.
    if (currentSetHas(getWorkSheet(), modelSet::LOCAL_ORIGIN)) {
        if (roomForTool(STATE_TEETH_MEASURES))
            application->stateManager->setState(STATE_TEETH_MEASURES, 0);
    } else
        // An information box: the question it once was had no answer to act on.
        messageBoxText(TEXT_NO_LOCAL_ORIGIN, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
}

// Unlike onItemMeasures, this command does not ask for a local origin.
void win1::onItemArcMeasures(const inputEvent*)
{
    if (roomForTool(STATE_ARCH_MEASURES))
        application->stateManager->setState(STATE_ARCH_MEASURES, 0);
}

void win1::onItemGlobalMeasures(const inputEvent*)
{
    if (!roomForTool(STATE_GENERAL_MEASURES))
        return;
    // The tool measures copies of the shown arch or arches, taken afresh at
    // each opening.
    if (auto* measures = dynamic_cast<gwWizardContainerMeasures*>(measuresContainer)) {
        // Drops what the previous opening added; otherwise the measured models would pile up with
        // each opening.
        measures->reset();
        orthoWorkSheet* sheet = getWorkSheet();
        if (orthoModelSet* set = toolFrame::currentModelSet(application)) {
            // Mode 0 adds mesh(0), mode 1 adds mesh(1), and mode 2 adds both in that order;
            // another mode adds none.
            const unsigned long mode = sheet->showModelMode.cV();
            if (mode == 0 || mode == 2)
                measures->addMeasuredModel(&set->mesh(0));
            if (mode == 1 || mode == 2)
                measures->addMeasuredModel(&set->mesh(1));
        }
    }
    application->stateManager->setState(STATE_GENERAL_MEASURES, 0);
}

void win1::onItemSection(const inputEvent*)
{
    orthoWorkSheet* sheet = getWorkSheet();
    // Passing this test also proves that sheet is not null and has a current set, which the lines
    // below use without checking.
    if (!currentSetHas(sheet, modelSet::LOCAL_ORIGIN)) {
        messageBoxText(TEXT_NO_LOCAL_ORIGIN, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
        return;
    }
    if (!roomForTool(STATE_SECTIONS))
        return;
    // Sections are cut through both arches in their closed position, whatever was shown before.
    // Both fields are set only after the room check, so a refusal changes nothing.
    sheet->showModelMode = 2;
    sheet->openedMouth = false;
    if (auto* sections = dynamic_cast<gwWizardContainerSection*>(sectionContainer)) {
        sections->reset();
        auto* set = dynamic_cast<orthoModelSet*>(&sheet->getCurrentModelSet());
        // A set not yet flagged as loaded is read from its folder now, because the meshes handed
        // to the tool below need their geometry.
        if (set && !set->hasFlag(modelSet::LOADED))
            set->loadFromFiles(false, set->baseFolder);
        // The tool gets either both arches, mesh(0) in green and mesh(1) in red, or none at all; a
        // set with a single mesh adds nothing.
        if (set && set->meshCount() >= 2) {
            sections->addModel(&set->mesh(0), CORE::color(0, 255, 0, 255));
            sections->addModel(&set->mesh(1), CORE::color(255, 0, 0, 255));
        }
    }
    application->stateManager->setState(STATE_SECTIONS, 0);
}

// Works as a switch: from any state other than the work page it goes back there, and from the work
// page it opens the six views if the set has a local origin. The item's selected look is set by
// hand in each branch, so it has to change together with the state.
void win1::onItem6View(const inputEvent*)
{
    if (stateOf(application) != STATE_WORK) {
        g6View->setItemDeSelect();
        application->stateManager->setState(STATE_WORK, 0);
    } else if (currentSetHas(getWorkSheet(), modelSet::LOCAL_ORIGIN)) {
        g6View->setItemSelect();
        application->stateManager->setState(STATE_SIX_VIEWS, 0);
    } else {
        messageBoxText(TEXT_NO_LOCAL_ORIGIN, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
    }
}

void win1::onMouthClick(const inputEvent* event)
{
    orthoWorkSheet* sheet = getWorkSheet();
    if (!sheet)
        return;
    // State 24 passes without a virtual base; in other states the set must have one, or the user
    // gets the message and the view stays as it is.
    if (!currentSetHas(sheet, modelSet::VIRTUAL_BASE) && stateOf(application) != 24) {
        messageBoxText(TEXT_NO_OPENED_MOUTH, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
        return;
    }
    sheet->showModelMode = 2;
    // The event may name the item as its widget or as its source, so both are compared. Anything
    // that is not the open item, a null event included, counts as closing the mouth and turns the
    // view to the front.
    const bool open = event && (event->widget == gOpenMouth || event->sourceWidget == gOpenMouth);
    setViewPreset(open ? VIEW_TOP : VIEW_FRONT, false);
    sheet->openedMouth = open;
}

void win1::onShowModelClick(const inputEvent* event)
{
    orthoWorkSheet* sheet = getWorkSheet();
    if (!sheet || !event || !event->widget)
        return;
    // The item's value is a number set in loadGui; cut to a whole number it is the mode itself, so
    // gShowUpDown with value 2 gives mode 2.
    const unsigned long mode = static_cast<unsigned long>(std::trunc(event->widget->value.cV()));
    sheet->showModelMode = mode;
    // A single arch is always shown with the mouth closed. Mode 2 leaves openedMouth alone, so
    // both arches may stay open.
    if (mode == 0 || mode == 1)
        sheet->openedMouth = false;
}

void win1::onItemHelp(const inputEvent*)
{
    messageBoxText(TEXT_HELP, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
}

void win1::onItemSettings(const inputEvent*)
{
    ::application* app = getApp();
    if (!app)
        return;
    // One at a time: a second command brings the open one forward.
    if (app->settingsWindow) {
        plat::window::setForegroundWindow(app->settingsWindow->getHWnd());
        return;
    }
    // Checked before the window is created, so a refusal leaves nothing to clean up.
    if (!roomFor(WINDOW_OPEN_BYTES, "the settings window", TEXT_NO_MEMORY_TO_FINISH))
        return;
    auto* window = new winSettings(application,
        SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate::fromMethod<&::application::closeSettingsWindow>(app)));
    // The pointer is registered before addWin and cleared again when addWin refuses. Left in
    // place, it would make the next click try to bring a deleted window forward. Only a refused
    // window is deleted here.
    app->settingsWindow = window;
    window->ownerWindowHandle = getHWnd();
    window->ownerWindow = 0;
    window->takeSettings();
    if (!app->addWin(window)) {
        app->settingsWindow = nullptr;
        delete window;
    }
}

// Follows the same steps as onItemSettings, except that there are no settings to take over.
void win1::onItemAbout(const inputEvent*)
{
    ::application* app = getApp();
    if (!app)
        return;
    if (app->aboutWindow) {
        plat::window::setForegroundWindow(app->aboutWindow->getHWnd());
        return;
    }
    if (!roomFor(WINDOW_OPEN_BYTES, "the about window", TEXT_NO_MEMORY_TO_FINISH))
        return;
    auto* window = new winAbout(application,
        SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&::application::closeAboutWindow>(app)));
    app->aboutWindow = window;
    window->ownerWindowHandle = getHWnd();
    window->ownerWindow = 0;
    if (!app->addWin(window)) {
        app->aboutWindow = nullptr;
        delete window;
    }
}

// --- enabling ---------------------------------------------------------------------------------

namespace {

// The defaults stand for any input an engine does not have: state 0, not busy, mode 0.
struct engineInputs {
    unsigned long state = 0;
    bool busy = false;
    unsigned long mode = 0;
};

// Inputs are found by name, so the strings must match those added in bindCommandStates. The mode
// is tested with isValid first because only some engines have it. An entry of another type fails
// the cast and leaves the default.
engineInputs readInputs(SYSTEM::engine<bool>* e)
{
    engineInputs in;
    if (auto* f = dynamic_cast<SYSTEM::field<unsigned long>*>(e->getEntry("CURRENT_STATE")))
        in.state = f->cV();
    if (auto* f = dynamic_cast<SYSTEM::field<bool>*>(e->getEntry("BUSY")))
        in.busy = f->cV();
    if (e->isValid("SHOW_MODEL_MODE"))
        if (auto* f = dynamic_cast<SYSTEM::field<unsigned long>*>(e->getEntry("SHOW_MODEL_MODE")))
            in.mode = f->cV();
    return in;
}

} // namespace

// State 1000 counts here but not for saving: in it a case can be opened and the settings changed,
// while save and export stay disabled.
void win1::computeNewOpenSettingsEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && (in.state == 0 || in.state == 1000));
}
// The virtual base, local origin, occlusion inspection, general measures and section commands all
// call this, so a changed condition here changes them too.
void win1::computeSaveExportEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && in.state == 0);
}
void win1::computeVirtualBaseEnabled(SYSTEM::engine<bool>* e) { computeSaveExportEnabled(e); }
void win1::computeLocalOrigoEnabled(SYSTEM::engine<bool>* e) { computeSaveExportEnabled(e); }
void win1::computeOcclusionInspectionEnabled(SYSTEM::engine<bool>* e) { computeSaveExportEnabled(e); }
void win1::computeGlobalMeasuresEnabled(SYSTEM::engine<bool>* e) { computeSaveExportEnabled(e); }
void win1::computeSectionEnabled(SYSTEM::engine<bool>* e) { computeSaveExportEnabled(e); }
// Needs a single arch on show: state 0 with mode 0 or 1 enables the item, and state 0 with mode 2
// disables it. Arch measures use the same rule. An engine bound without a worksheet reads mode 0
// and passes this part.
void win1::computeMeasuresEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && in.state == 0 && (in.mode == 0 || in.mode == 1));
}
void win1::computeArcMeasuresEnabled(SYSTEM::engine<bool>* e) { computeMeasuresEnabled(e); }
// Enabled in state 30 as well, because the same item leads back to the work page.
void win1::compute6ViewEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && (in.state == 0 || in.state == 30));
}
void win1::computeShowModelEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    const unsigned long s = in.state;
    e->setValue(!in.busy && (s == 0 || s == 6 || s == 23 || s == 24 || s == 1090));
}
// The busy flag counts only for state 0. In states 6 and 24 the items are enabled even while busy
// is true.
void win1::computeMouthEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue((!in.busy && in.state == 0) || in.state == 6 || in.state == 24);
}
void win1::computeRenderFlagsEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && inViewStates(in.state));
}
void win1::computeProjectionEnabled(SYSTEM::engine<bool>* e) { computeRenderFlagsEnabled(e); }
void win1::computeTrackballToggleEnabled(SYSTEM::engine<bool>* e) { computeRenderFlagsEnabled(e); }
void win1::computeViewPresetsEnabled(SYSTEM::engine<bool>* e) { computeRenderFlagsEnabled(e); }
void win1::computeMagnifyEnabled(SYSTEM::engine<bool>* e)
{
    const engineInputs in = readInputs(e);
    e->setValue(!in.busy && inMagnifyStates(in.state));
}
void win1::computeResetViewEnabled(SYSTEM::engine<bool>* e) { computeMagnifyEnabled(e); }

// Makes one engine for each group of items. Its inputs are the state manager's fields and its
// result drives the enabled flags of the group, so handlers never set those flags themselves. An
// item with two rules would need two engines on one flag, so each item appears in one group only.
void win1::bindCommandStates()
{
    applicationStateManager* states = application->stateManager;
    orthoWorkSheet* sheet = getWorkSheet();
    auto make
        = [&](std::initializer_list<GUI::widget*> items, void (*bind)(win1*, SYSTEM::engine<bool>*), bool withMode) {
              auto e = std::make_unique<SYSTEM::engine<bool>>();
              bind(this, e.get());
              e->addEntry("CURRENT_STATE", &states->currentState);
              e->addEntry("BUSY", &states->busy);
              // Without a worksheet the mode entry is left out, and readInputs then reports mode
              // 0.
              if (withMode && sheet)
                  e->addEntry("SHOW_MODEL_MODE", &sheet->showModelMode);
              for (GUI::widget* w : items)
                  w->enabled.connect(e.get(), true);
              // The widgets were given the engine's address. Moving the unique_ptr into the
              // vector, or the vector growing later, moves only the pointer and not the engine, so
              // that address stays good until commandEngines is cleared.
              commandEngines.push_back(std::move(e));
          };
// A macro because the method is a template argument and has to be known at compile time. The
// lambda captures nothing, which lets it convert to the plain function pointer make expects; the
// window comes in as self instead.
#define WIN1_BIND(method)                                                                                              \
    [](win1* self, SYSTEM::engine<bool>* e) {                                                                          \
        e->computeDelegate                                                                                             \
            = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate1::fromMethod<&win1::method>(self, e));          \
    }
    make({gItemNew, gItemOpen, gItemSettings}, WIN1_BIND(computeNewOpenSettingsEnabled), false);
    make({gButtongroupExport, gItemExportSTL, gItemExportOrtho, gItemExportOrthoipad, gItemSave},
        WIN1_BIND(computeSaveExportEnabled), false);
    // True adds showModelMode to the engine's inputs. Of the rules above, only
    // computeMeasuresEnabled, and arch measures through it, makes use of the value.
    make({gItemVirtualBase}, WIN1_BIND(computeVirtualBaseEnabled), true);
    make({gItemLocalOrigo}, WIN1_BIND(computeLocalOrigoEnabled), true);
    make({gItemOcclusionInspection}, WIN1_BIND(computeOcclusionInspectionEnabled), false);
    make({gItemMeasures}, WIN1_BIND(computeMeasuresEnabled), true);
    make({gItemGlobalMeasures}, WIN1_BIND(computeGlobalMeasuresEnabled), true);
    make({gItemArcMeasures}, WIN1_BIND(computeArcMeasuresEnabled), true);
    make({gItemSection}, WIN1_BIND(computeSectionEnabled), true);
    make({g6View}, WIN1_BIND(compute6ViewEnabled), false);
    make({gShowUp, gShowDown, gShowUpDown}, WIN1_BIND(computeShowModelEnabled), false);
    make({gOpenMouth, gCloseMouth}, WIN1_BIND(computeMouthEnabled), false);
    make({gRenderFlagsShowFaces, gRenderFlagsShowEdge, gRenderFlagsShowPoints, gMeshShadingSmooth, gMeshShadingFlat},
        WIN1_BIND(computeRenderFlagsEnabled), false);
    make({gParallelProj, gPerspProj}, WIN1_BIND(computeProjectionEnabled), false);
    make({gMagnifyIn, gMagnifyOut}, WIN1_BIND(computeMagnifyEnabled), false);
    make({gTrackballReset}, WIN1_BIND(computeResetViewEnabled), false);
    make({gTrackballHideShow}, WIN1_BIND(computeTrackballToggleEnabled), false);
    for (item* preset : {gTopView, gBottomView, gLeftView, gRightView, gFrontView, gRearView})
        make({preset}, WIN1_BIND(computeViewPresetsEnabled), false);
#undef WIN1_BIND
}
