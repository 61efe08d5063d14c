// The main window under Xvfb: start page, frame, enabling, progress, the
// close question and the keyboard shortcuts, driven by real input and
// checked by what the screen shows.
#include "tests/app/main/mainWindowSupport.h"

#include "app/main/gwReady.h"
#include "app/main/gwWork.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/fullscreentitlebar.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "app/frame/gAxis.h"
#include "app/frame/gwWizardContainer.h"
#include "app/frame/winSettings.h"
#include "platform/win/styles.h"
#include "tests/app/frame/addressSpaceRoom.h"
#include "tests/support/captionContrast.h"

#include <fstream>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class MainWindow : public mainWindowFixture { };

TEST_F(MainWindow, startsOnTheStartPageWithTheGradientAndOnlyOpenInTheGeneralBar)
{
    start();
    EXPECT_EQ(state(), STATE_START);
    EXPECT_EQ(app->stateManager->previousState.cV(), STATE_NONE);
    EXPECT_EQ(window->gTab->currentTab.cV(), 0);
    EXPECT_TRUE(window->readyWindow->isVisible());
    EXPECT_FALSE(window->workWindow->isVisible());
    int shown = 0;
    for (GUI::widget* w : window->gToolbar->getChildren())
        shown += w->isVisible();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window->gItemOpen->isVisible());
    EXPECT_TRUE(window->gBrivant->isVisible());
    // Both drop-down menus start folded.
    EXPECT_FALSE(window->gFileMenu->visible.cV());
    EXPECT_FALSE(window->gMenuHelp->visible.cV());

    // Of the engine-driven items only Open, New (hidden) and Settings work
    // on the start page.
    for (GUI::item* it : {window->gItemNew, window->gItemOpen, window->gItemSettings})
        EXPECT_TRUE(it->enabled.cV()) << it->getId();
    for (GUI::item* it : {window->gItemSection, window->gItemMeasures, window->g6View, window->gShowUp,
             window->gOpenMouth, window->gParallelProj, window->gMagnifyIn, window->gTrackballReset, window->gFrontView,
             window->gMeshShadingFlat, window->gTrackballHideShow})
        EXPECT_FALSE(it->enabled.cV()) << it->getId();

    // The work area shows the settings' gradient: COLOR_BK0 at the top,
    // COLOR_BK1 (white) at the bottom.
    const pt::Capture shot = screenAtRest();
    pt::writeArtifact(shot, "app_frame", "mainWindowStart");
    // Screen rows counted up from the bottom: the panel lies between the
    // status bar (42 high) and the band of tool bars (68) under the menu (32).
    const int x = width() / 3;
    const int top = height() - (32 + 68) - 6;
    const int bottom = 42 + 6;
    EXPECT_TRUE(near(shot.rgb(x, top), {179, 209, 237}, 10))
        << shot.rgb(x, top)[0] << " " << shot.rgb(x, top)[1] << " " << shot.rgb(x, top)[2];
    EXPECT_TRUE(near(shot.rgb(x, bottom), {255, 255, 255}, 10))
        << shot.rgb(x, bottom)[0] << " " << shot.rgb(x, bottom)[1] << " " << shot.rgb(x, bottom)[2];

    // The mouse hint in the status bar starts with its info picture (teal),
    // not with a blank square.
    const auto icon = window->gPictureboxInfoIcon->getAbsolutePos();
    int teal = 0, all = 0;
    for (int y = static_cast<int>(icon.y); y < static_cast<int>(icon.y + window->gPictureboxInfoIcon->getHeight()); ++y)
        for (int x = static_cast<int>(icon.x); x < static_cast<int>(icon.x + window->gPictureboxInfoIcon->getWidth());
             ++x, ++all) {
            const rgb c = shot.rgb(x, y);
            teal += c[1] > c[0] + 40 && c[2] > c[0] + 40;
        }
    EXPECT_GT(teal, all / 3) << teal << " of " << all << " pixels of the info picture are teal";

    // The General bar fills its page of the band, the 42 rows under the tab
    // heads: Open's blue face stands 32 rows high, the page less the bar's
    // margin of 5 above and below.
    const auto open = window->gItemOpen->getAbsolutePos();
    const int column = static_cast<int>(open.x + window->gItemOpen->getWidth() / 2);
    int lowest = -1, highest = -1;
    for (int y = height() - (32 + 68); y < height() - 32; ++y) {
        const rgb c = shot.rgb(column, y);
        if (c[0] < 100 && c[2] > c[0] + 80) {
            lowest = lowest < 0 ? y : lowest;
            highest = y;
        }
    }
    EXPECT_NEAR(highest - lowest + 1, 32, 1) << "rows " << lowest << " to " << highest;

    // The tabs fill the band under the menu, from the top of the work panel
    // to the menu's lower edge.
    const auto tab = window->gTab->getAbsolutePos();
    EXPECT_EQ(tab.x, 0.0f);
    EXPECT_EQ(tab.y, static_cast<float>(height() - (32 + 68)));
    EXPECT_EQ(window->gTab->getHeight(), 68.0f);
    // The chosen head (General) looks pressed, its face darker near its top
    // than near its bottom; the other head stands out, lighter near its top.
    // Columns just inside each head's left edge, beside its item.
    const auto shading = [&](unsigned page) {
        GUI::panel* head = window->gTab->getHeadTab(page);
        const auto at = head->getAbsolutePos();
        int top = 0, bottom = 0;
        for (int x = static_cast<int>(at.x) + 2; x <= static_cast<int>(at.x) + 4; ++x) {
            top += shot.rgb(x, static_cast<int>(at.y + head->getHeight()) - 5)[1];
            bottom += shot.rgb(x, static_cast<int>(at.y) + 4)[1];
        }
        return (top - bottom) / 3;
    };
    EXPECT_LT(shading(0), -10) << "the chosen head does not look pressed";
    EXPECT_GT(shading(1), 5) << "the other head does not stand out";
}

TEST_F(MainWindow, busyDisablesFileHelpAndSnapshotsAndProgressSwapsToolbarAndPanel)
{
    start();
    app->stateManager->setBusy(true);
    pumpFor(50);
    EXPECT_FALSE(window->gItemFile->enabled.cV());
    EXPECT_FALSE(window->gItemHelpMenu->enabled.cV());
    EXPECT_FALSE(window->gButtongroupSnapshot->enabled.cV());
    EXPECT_FALSE(window->gItemOpen->enabled.cV());
    app->stateManager->setBusy(false);
    pumpFor(50);
    EXPECT_TRUE(window->gItemFile->enabled.cV());
    EXPECT_TRUE(window->gButtongroupSnapshot->enabled.cV());

    const struct {
        float value;
        bool panelShown;
    } steps[] = {{0, false}, {0.5f, true}, {50, true}, {99.9f, true}, {100, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        app->stateManager->progress.setValue(step.value);
        pumpFor(60);
        EXPECT_EQ(window->gPanelProgressBar->visible.cV(), step.panelShown);
        EXPECT_EQ(window->gBottomToolbar->checked.cV(), !step.panelShown);
    }
    // On screen the panel covers the toolbar only while progress runs.
    app->stateManager->progress.setValue(50);
    pumpFor(100);
    const pt::Capture during = screenAtRest();
    pt::writeArtifact(during, "app_frame", "mainWindowProgress");
    app->stateManager->progress.setValue(100);
    pumpFor(100);
    const pt::Capture after = screenAtRest();
    const auto bar = window->gBottomToolbar->getAbsolutePos();
    int differing = 0;
    for (int y = static_cast<int>(bar.y) + 4; y < static_cast<int>(bar.y + 38); y += 3)
        for (int x = static_cast<int>(bar.x) + 4; x < static_cast<int>(bar.x + window->gBottomToolbar->getWidth()) - 4;
             x += 3)
            differing += !near(during.rgb(x, y), after.rgb(x, y), 2);
    EXPECT_GT(differing, 20);
}

// Which command is enabled follows the current state, BUSY and, for the
// measuring tools, which arch is shown (a tool that measures one arch
// opens only while one arch is shown).
TEST_F(MainWindow, commandsFollowTheStateBusyAndTheShownArch)
{
    start();
    orthoWorkSheet* sheet = app->getWorkSheet();
    ASSERT_NE(sheet, nullptr);
    const struct {
        unsigned long state;
        bool busy;
        unsigned long shown;
        GUI::item* item;
        bool enabled;
    } cases[] = {
        {0, false, 0, window->gItemMeasures, true},
        {0, false, 1, window->gItemArcMeasures, true},
        {0, false, 2, window->gItemMeasures, false},
        {0, false, 2, window->gItemArcMeasures, false},
        {0, true, 0, window->gItemMeasures, false},
        {30, false, 0, window->gItemMeasures, false},
        {0, false, 2, window->gOpenMouth, true},
        {0, true, 2, window->gOpenMouth, false},
        {24, true, 2, window->gCloseMouth, true},
        {30, false, 2, window->gOpenMouth, false},
        {30, false, 2, window->g6View, true},
        {1000, false, 2, window->g6View, false},
        {24, false, 2, window->gShowUp, true},
        {1090, false, 2, window->gShowDown, true},
        {20, false, 2, window->gShowUp, false},
        {20, false, 2, window->gMeshShadingFlat, true},
        {20, false, 2, window->gMagnifyIn, false},
        {24, false, 2, window->gMagnifyIn, true},
        {21, false, 2, window->gMeshShadingFlat, true},
        {21, false, 2, window->gMagnifyOut, false},
        {21, false, 2, window->gTrackballReset, false},
        {24, false, 2, window->gTrackballReset, true},
        {30, false, 2, window->gMeshShadingFlat, false},
        {1000, false, 2, window->gItemOpen, true},
        {24, false, 2, window->gItemOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->getId() + " in state " + std::to_string(c.state) + (c.busy ? ", busy" : "") + ", shown "
            + std::to_string(c.shown));
        app->stateManager->setState(c.state, 0);
        app->stateManager->setBusy(c.busy);
        sheet->showModelMode = c.shown;
        pumpFor(30);
        EXPECT_EQ(c.item->enabled.cV(), c.enabled);
    }
    app->stateManager->setBusy(false);
    app->stateManager->setState(STATE_START, 0);
}

TEST_F(MainWindow, closingAsksNoKeepsTheWindowAndTheApplicationOutlivesIt)
{
    start();
    boxes->expectMessageBox("", plat::win::IDNO);
    ASSERT_TRUE(pt::requestClose(std::stoul(xid)));
    pumpUntil([&] { return boxes->pendingExpectations() == 0; });
    pumpFor(100);
    EXPECT_NE(window->getHWnd(), 0u);
    const auto requests = boxes->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().text, app->getText(win1::TEXT_CLOSE_QUESTION));
    EXPECT_EQ(requests.back().caption, app->title);
    EXPECT_EQ(requests.back().flags & plat::win::MB_DEFBUTTON2, plat::win::MB_DEFBUTTON2);

    // Yes lets it go. The application outlives it: once the window is
    // destroyed it names no main window, and redrawing the background or
    // resetting the case no longer reaches for one.
    boxes->expectMessageBox("", plat::win::IDYES);
    ASSERT_TRUE(pt::requestClose(std::stoul(xid)));
    ASSERT_TRUE(pumpUntil([&] { return window->getHWnd() == 0; })) << "Yes kept the window";
    window.reset();
    EXPECT_EQ(app->getMainWindow(), nullptr);
    app->refreshBackground();
    app->resetApplication();
    EXPECT_EQ(state(), STATE_START);
}

} // namespace

namespace {

// Keyboard shortcuts on the work page act on key release only, and only
// while the matching bottom-toolbar item is enabled.
TEST_F(MainWindow, shortcutsActOnReleaseAndOnlyWhileTheirItemIsEnabled)
{
    start();
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);
    ASSERT_TRUE(window->workWindow->isVisible());
    CAM::trackballNode* trackball = window->camera;
    ASSERT_NE(trackball, nullptr);
    // Focus the work page with a click in its middle.
    clickAt(width() / 2, height() / 2);
    pumpFor(100);

    const float before = trackball->getScaleFactor().x;
    ASSERT_EQ(pt::xdotoolOn(xid, {"keydown", "--window", "Prior"}), 0);
    pumpFor(300);
    EXPECT_FLOAT_EQ(trackball->getScaleFactor().x, before) << "held down: nothing yet";
    ASSERT_EQ(pt::xdotoolOn(xid, {"keyup", "--window", "Prior"}), 0);
    pumpFor(200);
    const float once = trackball->getScaleFactor().x;
    EXPECT_FLOAT_EQ(once, before / 1.2f) << "released: one step out, as the magnify-out item";
    // PageDown steps back in, as the magnify-in item.
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "Next"}), 0);
    pumpFor(200);
    EXPECT_FLOAT_EQ(trackball->getScaleFactor().x, before);
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "Prior"}), 0);
    pumpFor(200);

    // 'P' switches the work page to perspective and marks the item.
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "p"}), 0);
    pumpFor(200);
    EXPECT_TRUE(window->workWindow->isPerspective());
    EXPECT_TRUE(window->gPerspProj->isSelected());
    EXPECT_FALSE(window->gParallelProj->isSelected());

    // 'S' shades smooth and marks its item.
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "s"}), 0);
    pumpFor(200);
    EXPECT_EQ(app->settings->displayShading.cV(), 1u);
    EXPECT_TRUE(window->gMeshShadingSmooth->isSelected());
    EXPECT_FALSE(window->gMeshShadingFlat->isSelected());

    // With the items disabled (BUSY) the same keys do nothing: the
    // magnification, the shading and the projection stay, and the items of
    // a command that did not run keep showing what is in force, not the
    // command's own choice.
    app->stateManager->setBusy(true);
    pumpFor(100);
    ASSERT_FALSE(window->gMagnifyOut->isEnabled());
    ASSERT_FALSE(window->gMeshShadingFlat->isEnabled());
    ASSERT_FALSE(window->gParallelProj->isEnabled());
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "Prior"}), 0);
    pumpFor(200);
    EXPECT_FLOAT_EQ(trackball->getScaleFactor().x, once);
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "f"}), 0);
    pumpFor(200);
    EXPECT_EQ(app->settings->displayShading.cV(), 1u) << "'F' shaded flat while busy";
    EXPECT_TRUE(window->gMeshShadingSmooth->isSelected());
    EXPECT_FALSE(window->gMeshShadingFlat->isSelected());
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "o"}), 0);
    pumpFor(200);
    EXPECT_TRUE(window->workWindow->isPerspective()) << "'O' switched to parallel while busy";
    EXPECT_TRUE(window->gPerspProj->isSelected());
    EXPECT_FALSE(window->gParallelProj->isSelected());
    app->stateManager->setBusy(false);
    pumpFor(100);

    // The view bar's items put the work page's camera on their axis, three
    // units out, whichever window answered the click last.
    using p3 = MATH::point3<float>;
    const struct {
        GUI::item* item;
        p3 eye, up;
    } views[] = {{window->gRightView, {3, 0, 0}, {0, 1, 0}}, {window->gLeftView, {-3, 0, 0}, {0, 1, 0}},
        {window->gTopView, {0, 3, 0}, {0, 0, -1}}, {window->gRearView, {0, 0, -3}, {0, 1, 0}}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.item->getId());
        ASSERT_TRUE(v.item->isEnabled());
        ASSERT_EQ(click(v.item), 0);
        EXPECT_TRUE(pumpUntil(
            [&] { return trackball->view().cV() == MATH::matrix4<float>::getLookAtLH(v.eye, p3(0, 0, 0), v.up); }));
        EXPECT_FLOAT_EQ(trackball->getScaleFactor().x, 5.0f);
    }
}

} // namespace

namespace {

TEST_F(MainWindow, aboutAndSettingsOpenOnceAndGoWhenClosed)
{
    start();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->onItemAbout(nullptr);
        winMainInterface* about = app->aboutWindow;
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return about->getHWnd() != 0; }));
        // A second command while it is open makes no second window.
        window->onItemAbout(nullptr);
        EXPECT_EQ(app->aboutWindow, about);
        // The main window takes no input behind it, and does again once it goes.
        ASSERT_TRUE(pumpUntil([&] { return !pw::isWindowEnabled(window->getHWnd()); }));
        about->closeWindow();
        ASSERT_TRUE(pumpUntil([&] { return app->aboutWindow == nullptr; }));
        EXPECT_TRUE(pw::isWindowEnabled(window->getHWnd()));
        pumpFor(50);
    }
    window->onItemSettings(nullptr);
    winMainInterface* settings = app->settingsWindow;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return settings->getHWnd() != 0; }));
    window->onItemSettings(nullptr);
    EXPECT_EQ(app->settingsWindow, settings);
    ASSERT_TRUE(pumpUntil([&] { return !pw::isWindowEnabled(window->getHWnd()); }));
    settings->closeWindow();
    ASSERT_TRUE(pumpUntil([&] { return app->settingsWindow == nullptr; }));
    EXPECT_TRUE(pw::isWindowEnabled(window->getHWnd()));
    pumpFor(50);
}

// The about and the settings window each take a GL context and a GUI of
// their own: without room for them in the address space they stay closed,
// and a box says memory is short.
TEST_F(MainWindow, aboutAndSettingsWithoutRoomInTheAddressSpaceSaySoAndStayClosed)
{
    start();
    frameTesting::addressSpaceRoom room(win1::WINDOW_OPEN_BYTES - 1);
    const struct {
        void (win1::*command)(const VYR::SYSTEM::INPUT::inputEvent*);
        winMainInterface* application::*opened;
    } windows[]
        = {{&win1::onItemAbout, &application::aboutWindow}, {&win1::onItemSettings, &application::settingsWindow}};
    for (const auto& w : windows) {
        room.set(win1::WINDOW_OPEN_BYTES - 1);
        boxes->clear();
        boxes->expectMessageBox("", plat::win::IDOK);
        (window.get()->*w.command)(nullptr);
        EXPECT_EQ(app.get()->*w.opened, nullptr);
        ASSERT_EQ(boxes->requests().size(), 1u);
        EXPECT_EQ(boxes->requests()[0].text,
            "There is not enough memory to finish the operation, so it was stopped. "
            "Closing other programs or opening a smaller case may help.");
        EXPECT_EQ(boxes->requests()[0].flags & plat::win::MB_ICONMASK, plat::win::MB_ICONWARNING);

        room.set(win1::WINDOW_OPEN_BYTES);
        (window.get()->*w.command)(nullptr);
        winMainInterface* opened = app.get()->*w.opened;
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return opened->getHWnd() != 0; }));
        opened->closeWindow();
        ASSERT_TRUE(pumpUntil([&] { return app.get()->*w.opened == nullptr; }));
        EXPECT_EQ(boxes->requests().size(), 1u);
    }
}

TEST_F(MainWindow, theBackgroundFollowsTheSettingsColours)
{
    start();
    // A top colour chosen in the settings window reaches the view with a
    // click on its OK.
    window->onItemSettings(nullptr);
    auto* settings = dynamic_cast<winSettings*>(app->settingsWindow);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return settings->getHWnd() != 0 && settings->okItem != nullptr; }));
    pumpFor(200);
    settings->editBackground0 = CORE::color(255, 0, 0, 255);
    const auto ok = settings->okItem->getAbsolutePos();
    const int okX = static_cast<int>(ok.x + settings->okItem->getWidth() / 2);
    const int okY
        = settings->getRenderingContext()->height.cV() - static_cast<int>(ok.y + settings->okItem->getHeight() / 2);
    const std::string settingsXid = std::to_string(pw::x11WindowId(settings->getHWnd()));
    ASSERT_EQ(
        pt::xdotoolOn(settingsXid, {"mousemove", "--window", "--sync", std::to_string(okX), std::to_string(okY)}), 0);
    pumpFor(100);
    ASSERT_EQ(pt::xdotoolOn(settingsXid, {"click", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return app->settingsWindow == nullptr; })) << "OK left the window open";
    EXPECT_EQ(app->settings->backgroundColor0, CORE::color(255, 0, 0, 255));
    pumpFor(200);
    const pt::Capture shot = screenAtRest();
    const int x = width() / 3;
    // Screen rows counted up from the bottom: the menu bar (32 high) and the
    // band of tabs and tool bars under it (68) lie above the work area, the
    // status bar (42) below it.
    const int top = height() - (32 + 68) - 6;
    const int bottom = 42 + 6;
    EXPECT_GT(shot.rgb(x, top)[0], 230);
    EXPECT_LT(shot.rgb(x, top)[2], 60);
    EXPECT_TRUE(near(shot.rgb(x, bottom), {255, 255, 255}, 20));
    // The band keeps its own colours down to its lower edge: the red starts
    // below it.
    const rgb band = shot.rgb(x, height() - (32 + 68) + 6);
    EXPECT_LT(band[0] - band[2], 100) << band[0] << " " << band[1] << " " << band[2];
}

TEST_F(MainWindow, aCaptionFileNamesTheProgramAndHidesTheBrand)
{
    const struct {
        const char* file;
        std::string title;
    } cases[] = {{"Clinic.caption", "Clinic"}, {".caption", application::DEFAULT_TITLE}};
    for (const auto& c : cases) {
        const fs::path folder = fs::path(std::getenv("HOME")) / c.file;
        fs::create_directories(folder);
        std::ofstream(folder / c.file) << "";
        EXPECT_EQ(application::getApplicationTitle(folder.string() + "/"), c.title) << c.file;
    }
    EXPECT_EQ(application::getApplicationTitle(programFolder.string() + "/"), application::DEFAULT_TITLE);

    start(std::string(), "Clinic");
    EXPECT_EQ(window->getCaption(), "Clinic");
    EXPECT_FALSE(window->gBrivant->visible.cV());
}

// In Italian every command of the bars carries its own Italian tooltip, the
// export entries their Italian captions and both tab heads their Italian
// names, as the translation file words them.
TEST_F(MainWindow, theBarsTooltipsAndTabHeadsSpeakTheChosenLanguage)
{
    start();
    window->setLanguage(1);
    // The choice is written to the program folder's settings file at once.
    {
        std::ifstream in(applicationSettings::settingsFilePath(window->getApplicationPath()));
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Language=\"1\""), std::string::npos) << text;
    }
    pumpFor(200);
    const struct {
        GUI::item* item;
        const char* tip;
    } tips[] = {{window->gItemNew, "Nuovo caso"}, {window->gItemOpen, "Apri caso"}, {window->gItemSave, "Salva caso"},
        {window->gItemExportSTL, "Esporta STL"}, {window->gItemExportOrtho, "Esporta Ortho"},
        {window->gItemExportOrthoipad, "Esporta Orthoipad"}, {window->gItemVirtualBase, "Base virtuale"},
        {window->gItemLocalOrigo, "Origine locale"}, {window->gItemOcclusionInspection, "Analisi dell'occlusione"},
        {window->gItemMeasures, "Misure"}, {window->gItemGlobalMeasures, "Misure"},
        {window->gItemArcMeasures, "Misure"}, {window->gItemSection, "Sezioni"}, {window->g6View, "Sei viste"},
        {window->gFrontView, "Vista frontale"}, {window->gRearView, "Vista posteriore"},
        {window->gRightView, "Vista destra"}, {window->gLeftView, "Vista sinistra"},
        {window->gTopView, "Vista dall'alto"}, {window->gBottomView, "Vista dal basso"},
        {window->gOpenMouth, "Bocca aperta"}, {window->gCloseMouth, "Bocca chiusa"},
        {window->gShowUp, "Mostra arcata superiore"}, {window->gShowDown, "Mostra arcata inferiore"},
        {window->gShowUpDown, "Mostra entrambe le arcate"}};
    for (const auto& t : tips)
        EXPECT_EQ(t.item->getToolTip(), t.tip) << t.item->getId();
    for (GUI::item* it : {window->gItemExportSTL, window->gItemExportOrtho, window->gItemExportOrthoipad})
        EXPECT_EQ(it->getCaption(), it->getToolTip()) << it->getId();
    const char* const heads[] = {"Generale", "Analisi"};
    for (unsigned page = 0; page < 2; ++page) {
        GUI::item* head = window->gTab->getItemTab(page);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->getCaption(), heads[page]);
        EXPECT_EQ(head->getToolTip(), heads[page]);
    }
}

// The pixels of a widget's rectangle (GUI coordinates, y up), w wide at
// most, as the screen shows them.
std::vector<rgb> pixelsOf(const pt::Capture& shot, VYR::GUI::widget* w, int width)
{
    const auto at = w->getAbsolutePos();
    std::vector<rgb> out;
    for (int y = static_cast<int>(at.y) + 2; y < static_cast<int>(at.y + w->getHeight()) - 2; ++y)
        for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x) + width; ++x)
            out.push_back(shot.rgb(x, y));
    return out;
}

// A person rests the pointer on a menu title and waits: the drop-down comes
// with no further input, and its title and entries speak the chosen
// language (the descriptor's English words included).
TEST_F(MainWindow, theMenusDropDownUnderARestingPointerInEveryLanguage)
{
    start();
    struct menuLook {
        GUI::item* title;
        GUI::menu* dropDown;
        GUI::item* entry;
    };
    const menuLook menus[] = {{window->gItemFile, window->gFileMenu, window->gItemExit},
        {window->gItemHelpMenu, window->gMenuHelp, window->gItemHelp}};
    // Per menu and language: the title's and the entry's pixels.
    std::vector<rgb> titles[2][3], entries[2][3];
    for (int language = 0; language < 3; ++language) {
        window->setLanguage(language);
        pumpFor(200);
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(std::to_string(language) + " " + menus[m].title->getId());
            // The pointer away from the menus, and every menu folded.
            ASSERT_EQ(
                pt::xdotoolOn(xid,
                    {"mousemove", "--window", "--sync", std::to_string(width() / 2), std::to_string(height() / 2)}),
                0);
            ASSERT_TRUE(
                pumpUntil([&] { return !window->gFileMenu->visible.cV() && !window->gMenuHelp->visible.cV(); }));
            const auto at = menus[m].title->getAbsolutePos();
            const int x = static_cast<int>(at.x + menus[m].title->getWidth() / 2);
            const int y = height() - 1 - static_cast<int>(at.y + menus[m].title->getHeight() / 2);
            ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(y)}), 0);
            // Only what the window asks for itself: no pass here refreshes it.
            ASSERT_TRUE(pt::runPassesUntil(
                *app, [&] { return menus[m].dropDown->visible.cV(); }, pt::waitLimitMs))
                << "no drop-down under the resting pointer";
            pumpFor(100);
            ASSERT_TRUE(menus[m].dropDown->visible.cV()) << "the drop-down closed again at once";
            if (language == 0) {
                // It stays as long as the pointer rests on its title, well
                // past the delay after which a drop-down the pointer has
                // left closes.
                pumpFor(2 * static_cast<int>(GUI::menu::STICKY_MS));
                ASSERT_TRUE(menus[m].dropDown->visible.cV()) << "closed under the pointer resting on its title";
            }
            const pt::Capture shot = screenAtRest();
            ASSERT_TRUE(menus[m].dropDown->visible.cV()) << "the drop-down closed while the window came to rest";
            pt::writeArtifact(shot, "app_frame", "menu" + std::to_string(m) + "Language" + std::to_string(language));
            titles[m][language] = pixelsOf(shot, menus[m].title, 60);
            entries[m][language] = pixelsOf(shot, menus[m].entry, 70);
        }
    }
    // Exit, Esci, Salir and Help, Guida, Ayuda: each entry reads otherwise
    // in each language; the File title becomes Archivo in Spanish.
    for (int m = 0; m < 2; ++m)
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_NE(entries[m][a], entries[m][b])
                    << menus[m].entry->getId() << " reads alike in " << a << " and " << b;
    EXPECT_NE(titles[0][0], titles[0][2]) << "the File title stays English in Spanish";
}

// A person opens File, moves down onto the line between "Full screen" and
// "Exit" and keeps still: the drop-down stays. The line once led nowhere,
// so the pointer on it had left the menu, which closed within a second.
TEST_F(MainWindow, theFileMenuStaysUnderAPointerRestingOnItsSeparator)
{
    start();
    const pt::Capture folded = screenAtRest();
    // The pointer resting on the title drops the menu down.
    ASSERT_TRUE(pointOnceAt(window->gItemFile)) << "the File title never came under the pointer";
    ASSERT_TRUE(pumpUntil([&] { return window->gFileMenu->visible.cV(); }));
    ASSERT_TRUE(pointOnceAt(window->gItemFullScreen)) << "the Full screen entry never came under the pointer";
    ASSERT_TRUE(pointOnceAt(window->separator15)) << "the separator never came under the pointer";
    pumpFor(2000);
    EXPECT_TRUE(window->gFileMenu->visible.cV()) << "closed under the pointer resting on its separator";
    const pt::Capture rest = screenAtRest();
    EXPECT_TRUE(window->gFileMenu->visible.cV()) << "closed while the window came to rest";
    pt::writeArtifact(rest, "app_frame", "fileMenuPointerOnSeparator");
    // On screen: the Exit entry reads where the work area showed before.
    GUI::item* exit = window->gItemExit;
    const auto at = exit->getAbsolutePos();
    EXPECT_GT(pt::captionContrast(rest, static_cast<int>(at.x), static_cast<int>(at.y),
                  static_cast<int>(exit->getWidth()), static_cast<int>(exit->getHeight())),
        3.0);
    const std::vector<rgb> shown = pixelsOf(rest, exit, static_cast<int>(exit->getWidth()));
    const std::vector<rgb> before = pixelsOf(folded, exit, static_cast<int>(exit->getWidth()));
    ASSERT_EQ(shown.size(), before.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += !near(shown[i], before[i], 8);
    EXPECT_GT(differing, static_cast<int>(shown.size()) / 2) << "the drop-down is not on the screen";
}

// A person who closes the About or the Settings window (as a window
// manager's close button does) and types on: the keys reach the main
// window again, as before the window opened. They are typed on the X
// server's keyboard, so they go wherever the focus is, as a person's do.
TEST_F(MainWindow, keysReachTheMainWindowAgainWhenTheAboutOrSettingsWindowCloses)
{
    start();
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);
    ASSERT_EQ(pt::xdotoolOn(
                  xid, {"mousemove", "--window", "--sync", std::to_string(width() / 2), std::to_string(height() / 2)}),
        0);
    pumpFor(100);
    // 'P' and 'O' choose the projection; the chosen item shows a frame.
    // Typed, a key has chosen its item once the loop handled it; the item
    // then fades to its new colours, and its pixels are read once it rests.
    auto type = [&](const char* key, GUI::item* item) {
        EXPECT_EQ(pt::runProgram({"xdotool", "key", key}), 0);
        return pumpUntil([&] { return item->isSelected(); });
    };
    auto look = [&] {
        EXPECT_TRUE(settle()) << "the window never came to rest";
        return pixelsOf(screen(), window->gPerspProj, static_cast<int>(window->gPerspProj->getWidth()));
    };
    ASSERT_TRUE(type("p", window->gPerspProj)) << "keys reach the main window not even at first";
    const std::vector<rgb> chosen = look();
    ASSERT_TRUE(type("o", window->gParallelProj));
    const std::vector<rgb> notChosen = look();
    ASSERT_NE(chosen, notChosen);

    const struct {
        const char* name;
        std::function<void()> open;
        winMainInterface*& opened;
    } owned[] = {{"about", [&] { window->onItemAbout(nullptr); }, app->aboutWindow},
        {"settings", [&] { window->onItemSettings(nullptr); }, app->settingsWindow}};
    for (const auto& o : owned) {
        SCOPED_TRACE(o.name);
        o.open();
        winMainInterface* w = o.opened;
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return w->getHWnd() != 0; }));
        pumpFor(200);
        ASSERT_TRUE(pt::requestClose(pw::x11WindowId(w->getHWnd())));
        ASSERT_TRUE(pumpUntil([&] { return o.opened == nullptr; }));
        pumpFor(100);
        EXPECT_TRUE(type("p", window->gPerspProj)) << "'P' did not reach the main window";
        EXPECT_EQ(look(), chosen);
        EXPECT_TRUE(type("o", window->gParallelProj)) << "'O' did not reach the main window";
        EXPECT_EQ(look(), notChosen);
    }
}

TEST_F(MainWindow, theWorkPageGizmoStaysInTheBottomRightCorner)
{
    start();
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);
    gAxis* gizmo = window->workWindow->axisGizmo;
    ASSERT_NE(gizmo, nullptr);
    for (int round = 0; round < 2; ++round) {
        EXPECT_FLOAT_EQ(gizmo->getWidth(), 128.0f);
        EXPECT_FLOAT_EQ(gizmo->getHeight(), 128.0f);
        const auto page = window->workWindow->getAbsolutePos();
        const auto corner = gizmo->getAbsolutePos();
        EXPECT_NEAR(corner.x + 128.0f, page.x + window->workWindow->getWidth(), 2.0f);
        EXPECT_NEAR(corner.y, page.y, 2.0f);
        window->resize(width() - 200, height() - 100);
        window->workWindow->setSize(window->workWindow->getWidth() - 200, window->workWindow->getHeight() - 100);
        pumpFor(100);
    }
}

} // namespace

namespace {

// Full screen from the File menu: the title bar slides down over the menus
// with its caption and buttons drawn, takes the pointer, and its buttons
// pin it, minimise the window and leave full screen.
TEST_F(MainWindow, fullScreenTitleBarSlidesDownOverEverythingAndItsButtonsWork)
{
    start();
    auto* bar = dynamic_cast<GUI::fullscreentitlebar*>(window->getGui()->getWidget(GUI::fullscreentitlebar::ID));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(click(window->gItemFile), 0);
    ASSERT_TRUE(pumpUntil([&] { return window->gFileMenu->visible.cV(); }));
    ASSERT_TRUE(clickOnceBelow(window->gItemFullScreen)) << "the Full screen entry never came under the pointer";
    ASSERT_TRUE(pumpUntil([&] { return window->isFullScreen(); }));
    // Up to the strip first (it was switched off), then all the way down.
    ASSERT_TRUE(pumpUntil([&] { return !bar->isHiding() && !bar->isShowing() && bar->getSlideOffset() == 0; }));
    pumpFor(100);
    const float top = static_cast<float>(height());
    ASSERT_FLOAT_EQ(bar->getAbsolutePos().y + bar->getHeight(), top);

    const pt::Capture shot = screenAtRest();
    pt::writeArtifact(shot, "app_frame", "fullScreenTitleBar");
    // The caption reads over the bar, where the menu bar lies beneath.
    GUI::label* caption = bar->getTitleLabel();
    ASSERT_TRUE(caption->isVisible());
    const auto at = caption->getAbsolutePos();
    EXPECT_GT(pt::captionContrast(shot, static_cast<int>(at.x), static_cast<int>(at.y),
                  static_cast<int>(caption->getWidth()), static_cast<int>(caption->getHeight())),
        4.5);
    // The close button shows red and the leave-full-screen button green.
    auto share = [&](GUI::widget* w, int channel, int other) {
        const auto p = w->getAbsolutePos();
        int hits = 0, all = 0;
        for (int y = static_cast<int>(p.y); y < static_cast<int>(p.y + w->getHeight()); ++y)
            for (int x = static_cast<int>(p.x); x < static_cast<int>(p.x + w->getWidth()); ++x, ++all)
                hits += shot.rgb(x, y)[channel] > shot.rgb(x, y)[other] + 60;
        return all ? static_cast<double>(hits) / all : 0.0;
    };
    EXPECT_GT(share(bar->getButtonClose(), 0, 1), 0.3);
    EXPECT_GT(share(bar->getButtonMaximize(), 1, 0), 0.3);

    // Pinned with a real click, it stays down when the pointer leaves.
    ASSERT_EQ(click(bar->getButtonPin()), 0);
    ASSERT_TRUE(pumpUntil([&] { return bar->getButtonPin()->checked.cV(); }));
    const std::string below = std::to_string(height() / 2);
    pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(width() / 2), below});
    pumpFor(1500);
    EXPECT_FALSE(bar->isHiding());
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), 0);

    ASSERT_EQ(click(bar->getButtonMinimize()), 0);
    ASSERT_TRUE(pumpUntil([&] { return pw::windowState(window->getHWnd()).minimized; }));
    // Back from the taskbar, still in full screen; then out of it.
    pw::showWindow(window->getHWnd(), plat::win::SW_RESTORE);
    pumpFor(100);
    EXPECT_TRUE(window->isFullScreen());
    ASSERT_EQ(click(bar->getButtonMaximize()), 0);
    ASSERT_TRUE(pumpUntil([&] { return !window->isFullScreen(); }));
    EXPECT_FALSE(bar->visible.cV());
}

} // namespace

namespace {

// Resting on a tool bar item shows its tooltip after the delay with no
// further input: the window wakes by itself for it. Leaving the item takes
// the tooltip away, also when the pointer leaves the window from it.
TEST_F(MainWindow, aTooltipShowsWithThePointerAtRestAndGoesWhenThePointerLeaves)
{
    start();
    // Room beside the window for the pointer to leave it to.
    ASSERT_TRUE(pw::setWindowPos(window->getHWnd(), 0, 0, 1000, 800, plat::win::SWP_NOZORDER));
    app->stateManager->setState(STATE_WORK, 0);
    pumpUntil([&] { return width() == 1000; });
    pumpFor(300);
    GUI::guiController* gui = window->getGui();
    GUI::widget* tip = gui->getToolTipWidget();
    ASSERT_NE(tip, nullptr);
    const std::string screenWidth = std::to_string(pw::screenSize().x - 2);
    for (GUI::item* it : {window->gMagnifyIn, window->g6View}) {
        SCOPED_TRACE(it->getId());
        ASSERT_TRUE(it->isEnabled());
        ASSERT_FALSE(it->getToolTip().empty());
        const auto p = it->getAbsolutePos();
        const int x = static_cast<int>(p.x + it->getWidth() / 2), y = static_cast<int>(p.y + it->getHeight() / 2);
        // Onto the item in two steps, then nothing more: from here only
        // what the window does by itself runs.
        pt::xdotoolOn(
            xid, {"mousemove", "--window", "--sync", std::to_string(x - 3), std::to_string(height() - 1 - y)});
        pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(height() - 1 - y)});
        auto boxOnScreen = [&] {
            if (!tip->visible.cV())
                return false;
            const auto at = tip->getAbsolutePos();
            // The tooltip colour at the box's left inside, beside the text.
            return near(screen().rgb(static_cast<int>(at.x) + 2, static_cast<int>(at.y + tip->getHeight() / 2)),
                {255, 255, 225}, 12);
        };
        ASSERT_TRUE(pt::runPassesUntil(*app, boxOnScreen)) << "no tooltip with the pointer at rest";
        EXPECT_EQ(tip->getCaption(), it->getToolTip());
        const pt::Capture shot = screen();
        const auto at = tip->getAbsolutePos();
        EXPECT_GT(pt::captionContrast(shot, static_cast<int>(at.x), static_cast<int>(at.y),
                      static_cast<int>(tip->getWidth()), static_cast<int>(tip->getHeight())),
            4.5);

        // Out of the window sideways: no widget takes the pointer next.
        pt::xdotoolOn(xid, {"mousemove", "--sync", screenWidth, std::to_string(height() - 1 - y)});
        const auto tipAt = tip->getAbsolutePos();
        auto boxGone = [&] {
            return !tip->visible.cV()
                && !near(screen().rgb(static_cast<int>(tipAt.x) + 2, static_cast<int>(tipAt.y + tip->getHeight() / 2)),
                    {255, 255, 225}, 12);
        };
        EXPECT_TRUE(pt::runPassesUntil(*app, boxGone)) << "the tooltip stayed";
    }
}

} // namespace

namespace {

// A tool container the window hosts once it stands (as the tools' tests
// host theirs) answers the view items as the window's own containers do:
// a click on a projection item reaches it once.
TEST_F(MainWindow, aContainerHostedLaterAnswersTheViewItemsOnce)
{
    start();
    struct hostedLater : gwWizardContainer {
        using gwWizardContainer::gwWizardContainer;
        void onProjectionClick(const inputEvent* event) override
        {
            ++clicks;
            gwWizardContainer::onProjectionClick(event);
        }
        int clicks = 0;
    };
    auto* hosted = new hostedLater(static_cast<SYSTEM::winBase*>(window.get()), "hostedLater", window->camera);
    ASSERT_EQ(window->addToolContainer(hosted), hosted);
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);
    GUI::item* other = window->gPerspProj->isSelected() ? window->gParallelProj : window->gPerspProj;
    ASSERT_TRUE(other->isEnabled());
    ASSERT_EQ(click(other), 0);
    ASSERT_TRUE(pumpUntil([&] { return other->isSelected(); }));
    pumpFor(100);
    EXPECT_EQ(hosted->clicks, 1);
}

} // namespace
