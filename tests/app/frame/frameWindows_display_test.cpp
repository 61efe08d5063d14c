// The frame's own windows under Xvfb: shown by the engine loop, clicked
// with real input, read back by pixels.
#include "app/frame/gwPreview.h"
#include "app/frame/gwWizardContainer.h"
#include "app/frame/winLanguage.h"
#include "app/frame/winSettings.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "app/frame/applicationSettings.h"
#include "engine/system/inputContext.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/files.h"
#include "platform/gl/context.h"
#include "tests/app/frame/meshFiles.h"
#include "platform/win/messageBox.h"
#include "platform/win/messages.h"
#include "platform/window/window.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiDisplaySupport.h"
#include "tests/support/captionContrast.h"
#include "tests/support/engineLoop.h"
#include "tests/support/guiSettle.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace VYR;
namespace pw = plat::window;
namespace pt = plat::testing;
namespace fs = std::filesystem;

namespace {

class frameWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        pt::pinTestFonts();
        GUI::guiController::install();
        settingsFile = folder.path() + "/application.settings.xml";
    }
    bool pumpUntil(const std::function<bool()>& done, int ms = pt::waitLimitMs)
    {
        return pt::runPassesUntil(program.app, done, ms);
    }
    void pumpFor(int ms) { pt::runPassesFor(program.app, ms); }
    // Passes until no shown widget of the window fades and the window at
    // rest is on the screen: before its pixels are read.
    bool settle(SYSTEM::winMain& window)
    {
        const auto* gui = dynamic_cast<GUI::guiController*>(window.getGuiController());
        return gui && pt::runPassesUntilSettled(program.app, window, *gui);
    }
    static std::string xidOf(SYSTEM::winMain& w) { return std::to_string(pw::x11WindowId(w.getHWnd())); }
    // A window's place and size on the screen as the X server reports them
    // (x, y from the top left, width, height).
    static std::array<int, 4> geometry(const std::string& xid)
    {
        std::array<int, 4> g{-1, -1, -1, -1};
        const std::string out = pt::programOutput({"xdotool", "getwindowgeometry", "--shell", xid});
        const char* keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (std::size_t i = 0; i < 4; ++i)
            if (const std::size_t at = out.find(std::string("\n") + keys[i]); at != std::string::npos)
                g[i] = std::atoi(out.c_str() + at + 1 + std::strlen(keys[i]));
        return g;
    }
    // Client coordinates (y down) of a widget's centre.
    static std::pair<int, int> centreOf(GUI::widget* w, int clientHeight)
    {
        const auto at = w->getAbsolutePos();
        return {static_cast<int>(at.x + w->getWidth() / 2), clientHeight - static_cast<int>(at.y + w->getHeight() / 2)};
    }
    int click(SYSTEM::winMain& window, GUI::widget* w)
    {
        const int height = window.getRenderingContext()->height.cV();
        const auto [x, y] = centreOf(w, height);
        const std::string xid = xidOf(window);
        if (pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(y)}) != 0)
            return -1;
        pumpFor(60);
        return pt::xdotoolOn(xid, {"click", "1"});
    }
    frame_testing::testApplication program;
    plat::fs::TempDir folder;
    std::string settingsFile;
};

// Each item clicked with the pointer, on a window of its own: the first
// click finds no settings file and writes the defaults with its language;
// the last finds a file whose language is out of range and keeps its other
// values.
TEST_F(frameWindows, theLanguageWindowWritesTheClickedLanguageAndCloses)
{
    const struct {
        GUI::item* winLanguage::*item;
        int language;
    } choices[] = {{&winLanguage::itemIT, 1}, {&winLanguage::itemEN, 0}, {&winLanguage::itemES, 2}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.language);
        if (choice.language == 2) {
            std::string text = frame_testing::readFile(settingsFile);
            const size_t at = text.find("Language=\"0\"");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 12, "Language=\"7\"");
            const size_t crown = text.find("CrownNumeration=\"0\"");
            ASSERT_NE(crown, std::string::npos);
            text.replace(crown, 19, "CrownNumeration=\"1\"");
            std::ofstream(settingsFile) << text;
        }
        auto window = std::make_unique<winLanguage>();
        window->application = &program.app;
        window->settingsPath = settingsFile;
        program.app.addWin(window.get());
        ASSERT_TRUE(pumpUntil(
            [&] { return window->itemIT && window->getHWnd() && window->getRenderingContext()->width.cV() == 500; }));
        EXPECT_EQ(window->getRenderingContext()->height.cV(), 130);
        EXPECT_FALSE(window->isButtonClose());
        pumpFor(200);
        // In the middle of the screen, as the X server places it.
        const std::array<int, 4> at = geometry(xidOf(*window));
        const std::string screen = pt::programOutput({"xdotool", "getdisplaygeometry"});
        int screenWidth = 0, screenHeight = 0;
        ASSERT_EQ(std::sscanf(screen.c_str(), "%d %d", &screenWidth, &screenHeight), 2) << screen;
        EXPECT_EQ(at[2], 500);
        EXPECT_EQ(at[3], 130);
        EXPECT_EQ(at[0], (screenWidth - 500) / 2);
        EXPECT_EQ(at[1], (screenHeight - 130) / 2);
        ASSERT_EQ(click(*window, (*window).*choice.item), 0);
        if (!pumpUntil([&] { return !window->getHWnd(); })) {
            ADD_FAILURE() << "the window stays open";
            window->closeWindow();
            program.app.runPass();
            return;
        }
        EXPECT_EQ(window->chosenLanguage, choice.language);
        applicationSettings written;
        ASSERT_TRUE(written.load(settingsFile));
        EXPECT_EQ(written.language, choice.language);
        EXPECT_EQ(written.backgroundColor0, CORE::color(179, 209, 237, 255));
        EXPECT_EQ(written.crownNumeration.cV(), choice.language == 2 ? 1u : 0u);
    }
}

TEST_F(frameWindows, theAboutWindowShowsNameAndBuildAndOpensLinksInTheBrowser)
{
    frame_testing::fakePrograms fakes(folder.path(), {"xdg-open"});
    program.app.title = "Clinic";
    auto window = std::make_unique<winAbout>(&program.app, SYSTEM::sharedPointer<SYSTEM::delegate>());
    program.app.addWin(window.get());
    ASSERT_TRUE(pumpUntil([&] { return window->links[1] && window->getRenderingContext()->width.cV() == 570; }));
    EXPECT_EQ(window->getRenderingContext()->height.cV(), 308);
    EXPECT_EQ(window->versionLabel->getCaption(), "Build 1.42.162.2112");
    EXPECT_EQ(window->nameLabel->getCaption(), "Clinic");
    EXPECT_EQ(window->getCaption(), "Clinic");
    pumpFor(200);
    ASSERT_EQ(click(*window, window->links[1]), 0);
    ASSERT_TRUE(pumpUntil([&] { return !fakes.args("xdg-open").empty(); }));
    EXPECT_EQ(fakes.args("xdg-open"), "https://www.vyr3d.org/\n");
    EXPECT_NE(window->getHWnd(), 0u);
    window->closeWindow();
    program.app.runPass();
}

// A frame window at rest costs nothing: its timers wake the loop only
// while there is something to update or draw.
TEST_F(frameWindows, aWindowAtRestPostsNoTicks)
{
    auto window = std::make_unique<winAbout>(&program.app, SYSTEM::sharedPointer<SYSTEM::delegate>());
    program.app.addWin(window.get());
    ASSERT_TRUE(pumpUntil([&] { return window->links[1] && window->getRenderingContext()->width.cV() == 570; }));
    ASSERT_TRUE(settle(*window));
    window->dirtyUpdate = false;
    window->dirtyRender = false;
    // Two ticks of each timer from now; then the queue holds what they posted.
    const auto twoTicks = [&] {
        const int u = window->updateTicksPosted, r = window->renderTicksPosted;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pt::waitLimitMs);
        while ((window->updateTicksPosted < u + 2 || window->renderTicksPosted < r + 2)
            && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return window->updateTicksPosted >= u + 2 && window->renderTicksPosted >= r + 2;
    };
    ASSERT_TRUE(twoTicks()); // ticks that were on their way are over
    plat::win::MSG msg;
    while (pw::peekMessage(msg)) {
    }
    ASSERT_TRUE(twoTicks());
    int ticks = 0;
    while (pw::peekMessage(msg))
        ticks += msg.message == plat::win::WM_VYR_UPDATE_TICK || msg.message == plat::win::WM_VYR_RENDER_TICK;
    EXPECT_EQ(ticks, 0);
    window->closeWindow();
    program.app.runPass();
}

TEST(frameWindowPlacement, centresOverTheAreaAndStaysOnTheScreen)
{
    const struct {
        float x, y;
        int left, top;
    } cases[] = {{0, 0, 0, 0}, {1000, 700, 1024 - 570 / 2 + 100, 768 - 308}, {2000, 2000, 1920 - 570, 1080 - 308},
        {-500, -500, 0, 0}};
    for (const auto& c : cases) {
        int left = 0, top = 0;
        centreOnScreen(c.x, c.y, 200, 100, 570, 308, 1920, 1080, left, top);
        const int wantLeft = std::clamp(static_cast<int>(c.x + 100) - 285, 0, 1920 - 570);
        const int wantTop = std::clamp(static_cast<int>(c.y + 50) - 154, 0, 1080 - 308);
        EXPECT_EQ(left, wantLeft) << c.x;
        EXPECT_EQ(top, wantTop) << c.y;
        EXPECT_GE(left, 0);
        EXPECT_LE(left + 570, 1920);
    }
}

class settingsWindow : public frameWindows {
protected:
    std::unique_ptr<winSettings> open()
    {
        program.settings.save(settingsFile);
        auto window = std::make_unique<winSettings>(&program.app, SYSTEM::sharedPointer<SYSTEM::delegate>());
        window->takeSettings();
        program.app.addWin(window.get());
        EXPECT_TRUE(pumpUntil([&] { return window->preview && window->getRenderingContext()->width.cV() == 600; }));
        pumpFor(200);
        return window;
    }
};

TEST_F(settingsWindow, opensOnTheColourPageWithTheCurrentChoicesChecked)
{
    program.settings.language = 2;
    program.settings.crownNumeration = 1;
    auto window = open();
    ASSERT_NE(window->tabs, nullptr);
    EXPECT_EQ(window->tabs->currentTab.cV(), 0);
    EXPECT_EQ(window->tabs->getItemTab(0)->getCaption(), "t76");
    EXPECT_EQ(window->tabs->getItemTab(1)->getCaption(), "t77");
    EXPECT_EQ(window->tabs->getItemTab(2)->getCaption(), "t46");
    EXPECT_EQ(window->getCaption(), "t87");
    // The items that restore a row's default say so ("Reset"): the three
    // of the descriptor, one a row.
    auto* gui = dynamic_cast<GUI::guiController*>(window->getGuiController());
    ASSERT_NE(gui, nullptr);
    GUI::item* restoreItems[3] = {};
    for (int i = 0; i < 3; ++i) {
        restoreItems[i] = gui->getItem("gColorItemDefault" + std::to_string(i + 1));
        ASSERT_NE(restoreItems[i], nullptr) << i;
        EXPECT_EQ(restoreItems[i]->getToolTip(), "t7") << i;
    }
    EXPECT_FALSE(window->languageButtons[0]->checked.cV());
    EXPECT_TRUE(window->languageButtons[1]->checked.cV());
    EXPECT_FALSE(window->languageButtons[2]->checked.cV());
    EXPECT_TRUE(window->numeration1->checked.cV());
    EXPECT_FALSE(window->numeration0->checked.cV());

    // The preview fills its 200 x 200 picture box.
    const auto margin = window->previewBox->getMargin();
    EXPECT_EQ(window->preview->getWidth(), window->previewBox->getWidth() - (margin.x + margin.y));
    EXPECT_EQ(window->previewBox->getWidth(), 200.0f);

    // Defaults and a chosen colour, opaque whatever the dialog says.
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    window->editBackground0 = CORE::color(10, 20, 30, 128);
    window->refreshPreview();
    boxes->expect(plat::dialog::ScriptedProvider::Kind::ChooseColor, "", {0, true, {}, 0x00332211});
    SYSTEM::INPUT::inputEvent onSwatch(SYSTEM::INPUT::MOUSE_LEFT_CLICK, window->swatches[0], nullptr);
    window->onChooseColor(&onSwatch);
    EXPECT_EQ(window->editBackground0.cV(), CORE::color(0x11, 0x22, 0x33, 255));
    EXPECT_EQ(window->swatches[0]->getColorNormal(), CORE::color(0x11, 0x22, 0x33, 255));
    boxes->expect(plat::dialog::ScriptedProvider::Kind::ChooseColor, "", {0, true, {}, 0x000000ff});
    SYSTEM::INPUT::inputEvent onModel(SYSTEM::INPUT::MOUSE_LEFT_CLICK, window->swatches[2], nullptr);
    window->onChooseColor(&onModel);
    EXPECT_EQ(window->editMaterial.frontDiffuse.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(window->editMaterial.backDiffuse.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(window->preview->previewSphere.meshMaterial.frontDiffuse.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(window->preview->previewCylinder.meshMaterial.frontDiffuse.cV(), CORE::color(255, 0, 0, 255));
    // Each row's item clicked with the pointer restores that row's default.
    window->editBackground1 = CORE::color(1, 2, 3, 255);
    window->refreshPreview();
    const std::function<bool()> restored[3] = {
        [&] { return window->editBackground0.cV() == CORE::color(179, 209, 237, 255); },
        [&] { return window->editBackground1.cV() == CORE::color(255, 255, 255, 255); },
        [&] { return window->editMaterial.frontDiffuse.cV() == CORE::color(120, 120, 120, 255); },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(click(*window, restoreItems[i]), 0);
        EXPECT_TRUE(pumpUntil(restored[i])) << "the click did not restore the row's default";
    }
    EXPECT_EQ(window->editBackground0.cV(), CORE::color(179, 209, 237, 255));
    EXPECT_EQ(window->editBackground1.cV(), CORE::color(255, 255, 255, 255));
    EXPECT_EQ(window->editMaterial.frontDiffuse.cV(), CORE::color(120, 120, 120, 255));
    window->closeWindow();
    program.app.runPass();
}

TEST_F(settingsWindow, bothBackgroundsWhiteMakeTheWholePreviewBackgroundWhite)
{
    auto window = open();
    window->editBackground0 = CORE::color(255, 255, 255, 255);
    window->editBackground1 = CORE::color(255, 255, 255, 255);
    window->refreshPreview();
    pumpFor(300);
    ASSERT_TRUE(settle(*window));
    const auto at = window->preview->getAbsolutePos();
    const int height = window->getRenderingContext()->height.cV();
    pt::Capture shot;
    const int left = static_cast<int>(window->getPositionX());
    const int top = pw::screenSize().y - static_cast<int>(window->getPositionY()) - height;
    ASSERT_TRUE(pt::captureScreen(left, top, 600, height, shot));
    pt::writeArtifact(shot, "app_frame", "settingsPreviewWhite");
    EXPECT_FALSE(window->preview->previewSphere.computedBoundingBoxRef(false).isNull());
    EXPECT_FALSE(window->preview->previewCylinder.computedBoundingBoxRef(false).isNull());
    const int cx = static_cast<int>(at.x + window->preview->getWidth() / 2);
    const int cy = static_cast<int>(at.y + window->preview->getHeight() / 2);
    EXPECT_LT(shot.rgb(cx, cy)[0], 240) << "no shape in the middle";
    // The preview's corners are background.
    const int x0 = static_cast<int>(at.x) + 3, y0 = static_cast<int>(at.y) + 3;
    const int x1 = static_cast<int>(at.x + window->preview->getWidth()) - 4;
    const int y1 = static_cast<int>(at.y + window->preview->getHeight()) - 4;
    for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
        const auto rgb = shot.rgb(x, y);
        EXPECT_GT(rgb[0], 245) << x << "," << y;
        EXPECT_GT(rgb[1], 245) << x << "," << y;
        EXPECT_GT(rgb[2], 245) << x << "," << y;
    }

    // Two colours: the first at the top, the second at the bottom.
    window->editBackground0 = CORE::color(255, 0, 0, 255);
    window->editBackground1 = CORE::color(0, 0, 255, 255);
    window->refreshPreview();
    pumpFor(300);
    ASSERT_TRUE(settle(*window));
    ASSERT_TRUE(pt::captureScreen(left, top, 600, height, shot));
    pt::writeArtifact(shot, "app_frame", "settingsPreviewRedOverBlue");
    for (int x : {x0, x1}) {
        const auto high = shot.rgb(x, y1);
        const auto low = shot.rgb(x, y0);
        EXPECT_GT(high[0], 200) << x;
        EXPECT_LT(high[2], 60) << x;
        EXPECT_GT(low[2], 200) << x;
        EXPECT_LT(low[0], 60) << x;
    }
    window->closeWindow();
    program.app.runPass();
}

// The chosen tab's caption reads as clearly as the others': dark on its
// light highlight, whichever tab a real click chooses.
TEST_F(settingsWindow, theChosenTabsCaptionReadsAsClearlyAsTheOthers)
{
    auto window = open();
    const int width = window->getRenderingContext()->width.cV();
    const int height = window->getRenderingContext()->height.cV();
    const int left = static_cast<int>(window->getPositionX());
    const int top = pw::screenSize().y - static_cast<int>(window->getPositionY()) - height;
    // The pointer rests on the bare panel at the window's lower left corner,
    // off every head (a head under it would stay lit): the window has it
    // once its input shows it there. The X server, as loaded as the rest,
    // can hand events over later than any fixed while.
    const auto pointerAway = [&] {
        ASSERT_EQ(
            pt::xdotoolOn(xidOf(*window), {"mousemove", "--window", "--sync", "5", std::to_string(height - 6)}), 0);
        // In the window's input, y counts up from the client area's bottom.
        const SYSTEM::INPUT::inputContext* input = window->getInputContext();
        ASSERT_TRUE(pumpUntil([&] { return input->getMouseX() == 5.0f && input->getMouseY() == 6.0f; }))
            << "the pointer never reached the window: " << input->getMouseX() << ", " << input->getMouseY();
    };
    for (unsigned chosen : {0u, 1u}) {
        SCOPED_TRACE(chosen);
        if (chosen != 0) {
            ASSERT_EQ(click(*window, window->tabs->getHeadTab(chosen)), 0);
            ASSERT_TRUE(pumpUntil([&] { return window->tabs->currentTab.cV() == static_cast<int>(chosen); }))
                << "the click never reached the head";
        }
        pointerAway();
        ASSERT_TRUE(settle(*window));
        ASSERT_EQ(window->tabs->currentTab.cV(), static_cast<int>(chosen));
        pt::Capture shot;
        ASSERT_TRUE(pt::captureScreen(left, top, width, height, shot));
        pt::writeArtifact(shot, "app_frame", "settingsChosenTab" + std::to_string(chosen));
        double chosenContrast = 0, otherContrast = 100;
        for (unsigned i = 0; i < window->tabs->getTabCount(); ++i) {
            GUI::widget* caption = window->tabs->getItemTab(i)->getCaptionLabel();
            ASSERT_NE(caption, nullptr);
            ASSERT_FALSE(window->tabs->getItemTab(i)->getCaption().empty());
            const auto at = caption->getAbsolutePos();
            const double c = pt::captionContrast(shot, static_cast<int>(at.x), static_cast<int>(at.y),
                static_cast<int>(caption->getWidth()), static_cast<int>(caption->getHeight()));
            if (i == chosen)
                chosenContrast = c;
            else
                otherContrast = std::min(otherContrast, c);
        }
        EXPECT_GE(chosenContrast, 4.5) << "the chosen tab's caption hardly stands out";
        EXPECT_GE(chosenContrast, 0.75 * otherContrast) << "the others read " << otherContrast;
    }
    window->closeWindow();
    program.app.runPass();
}

TEST_F(settingsWindow, okUntouchedSavesTheSameChoicesAndCancelLeavesTheFile)
{
    program.settings.language = 1;
    {
        auto window = open();
        const std::string before = frame_testing::readFile(settingsFile);
        ASSERT_EQ(click(*window, window->cancelItem), 0);
        ASSERT_TRUE(pumpUntil([&] { return !window->getHWnd(); })) << "Cancel keeps the window";
        EXPECT_EQ(frame_testing::readFile(settingsFile), before);
    }
    auto window = open();
    SYSTEM::INPUT::inputEvent ok(SYSTEM::INPUT::MOUSE_LEFT_CLICK, window->okItem, nullptr);
    window->onOk(&ok);
    ASSERT_TRUE(pumpUntil([&] { return !window->getHWnd(); }));
    EXPECT_EQ(program.settings.language, 1);
    EXPECT_EQ(program.settings.crownNumeration.cV(), 0u);

    // Spanish clicked is language 2; with no language button checked OK
    // gives English.
    program.settings.language = 0;
    window = open();
    ASSERT_EQ(click(*window, window->tabs->getHeadTab(2)), 0);
    pumpFor(300);
    ASSERT_EQ(click(*window, window->languageButtons[1]), 0);
    ASSERT_TRUE(pumpUntil([&] { return window->languageButtons[1]->checked.cV(); }));
    EXPECT_FALSE(window->languageButtons[0]->checked.cV());
    EXPECT_FALSE(window->languageButtons[2]->checked.cV());
    window->onOk(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !window->getHWnd(); }));
    EXPECT_EQ(program.settings.language, 2);
    window = open();
    for (GUI::radiobutton* b : window->languageButtons)
        b->checked = false;
    window->onOk(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !window->getHWnd(); }));
    EXPECT_EQ(program.settings.language, 0);
}

// OK on the settings window when the settings folder takes no file (a
// file in its place stops root too): one box says the settings could not
// be saved, the file and the system's reason, and the file the user had is
// still there as it was. The language chosen applies for the run all the
// same.
TEST_F(settingsWindow, okWhenTheSettingsCannotBeWrittenShowsOneBoxSayingWhereAndWhy)
{
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string blocked = folder.path() + "/config";
    fs::create_directories(blocked);
    std::ofstream(blocked + "/plenvue") << "not a folder";
    ::setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    const std::string path = applicationSettings::settingsFilePath(applicationInterface::programFolder());
    EXPECT_EQ(path, blocked + "/plenvue/application.settings.xml");

    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    boxes->expectMessageBox(path, plat::win::IDOK);
    auto window = open();
    ASSERT_EQ(click(*window, window->tabs->getHeadTab(2)), 0);
    pumpFor(300);
    ASSERT_EQ(click(*window, window->languageButtons[1]), 0);
    ASSERT_TRUE(pumpUntil([&] { return window->languageButtons[1]->checked.cV(); }));
    ASSERT_EQ(click(*window, window->okItem), 0);
    const bool closed = pumpUntil([&] { return !window->getHWnd(); });
    const auto texts = [&] {
        std::vector<std::string> shown;
        for (const auto& r : boxes->requests())
            if (r.kind == plat::dialog::ScriptedProvider::Kind::MessageBox)
                shown.push_back(r.text);
        return shown;
    };
    const std::string expected = "t376\n" + path + "\n" + std::strerror(ENOTDIR) + "\nt377";
    EXPECT_EQ(texts(), std::vector<std::string>{expected});
    EXPECT_EQ(program.settings.language, 2);

    // The language a window stores (setLanguage) is the other way in: the
    // same one box.
    boxes->expectMessageBox(path, plat::win::IDOK);
    window = open();
    window->setLanguage(1);
    window->closeWindow();
    program.app.runPass();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(closed);
    EXPECT_EQ(texts(), (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(program.settings.language, 1);
    EXPECT_EQ(frame_testing::readFile(blocked + "/plenvue"), "not a folder");
}

// --- the wizard frame in a shown window ---------------------------------------------

TEST_F(frameWindows, aDragOnTheColumnEdgeWidensItUnderTheResizeCursor)
{
    auto host = std::make_unique<gui_display::displayWindow>(640, 480);
    auto* gui = dynamic_cast<GUI::guiController*>(host->getGuiController());
    ASSERT_NE(gui, nullptr);
    program.app.addWin(host.get());
    ASSERT_TRUE(pumpUntil([&] { return host->frames > 0; }));
    auto* frame = new gwWizardContainer(host.get(), "gTMS", nullptr);
    frame->application = &program.app;
    ASSERT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(frame), nullptr), nullptr);
    frame->setRect2D(0, 0, 640, 480);
    int ended = 0;
    struct counter {
        int* n;
        void count() { ++*n; }
    } tally{&ended};
    frame->resizeEndDelegate
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&counter::count>(&tally));
    pumpFor(300);

    GUI::widget* column = frame->commandGroup;
    const auto at = column->getAbsolutePos();
    const float width = frame->getPanelWidth();
    const int height = host->getRenderingContext()->height.cV();
    const int x = static_cast<int>(at.x + width) - 4, y = height - static_cast<int>(at.y + column->getHeight() / 2);
    const std::string xid = xidOf(*host);
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(y)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return frame->resizing; })) << "the edge does not arm";
    EXPECT_EQ(host->getMouseCursor(), pw::loadCursorResource(gwWizardContainer::RESIZE_CURSOR));
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousedown", "1"}), 0);
    pumpFor(60);
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x + 1), std::to_string(y)}), 0);
    pumpFor(60);
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x + 41), std::to_string(y)}), 0);
    pumpFor(100);
    ASSERT_EQ(pt::xdotoolOn(xid, {"mouseup", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return ended > 0; })) << "no resize end";
    EXPECT_NEAR(frame->getPanelWidth(), width + 41, 1.5f);
    EXPECT_GE(frame->getPanelWidth(), frame->minimumWidth);
    EXPECT_LE(frame->getPanelWidth(), frame->maximumWidth);
    EXPECT_NE(host->getMouseCursor(), pw::loadCursorResource(gwWizardContainer::RESIZE_CURSOR));
    host->closeWindow();
    program.app.runPass();
}

} // namespace

namespace {

// --- a preview in a shown window ------------------------------------------------------

TEST_F(frameWindows, aPreviewShowsItsModelAndItsToolbarWakesUnderTheMouse)
{
    auto host = std::make_unique<gui_display::displayWindow>(400, 300);
    auto* gui = dynamic_cast<GUI::guiController*>(host->getGuiController());
    ASSERT_NE(gui, nullptr);
    program.app.addWin(host.get());
    ASSERT_TRUE(pumpUntil([&] { return host->frames > 0; }));
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/box.stl", 10, 20, 20));
    auto* preview = new gwPreview(host.get(), "p0");
    preview->application = &program.app;
    ASSERT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(preview), nullptr), nullptr);
    preview->setRect2D(0, 0, 400, 300);
    ASSERT_TRUE(preview->loadStl(folder.path() + "/box.stl"));
    pumpFor(300);

    // Faded until the mouse is over the toolbar, also over one of its items.
    for (GUI::item* it : preview->items)
        EXPECT_EQ(it->getIconColorNormal().a, 25);
    const int height = host->getRenderingContext()->height.cV();
    const auto [ix, iy] = centreOf(preview->items[gwPreview::SHADING_FLAT], height);
    const std::string xid = xidOf(*host);
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(ix), std::to_string(iy)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return preview->items[0]->getIconColorNormal().a == 255; }))
        << "the toolbar stays faded";
    ASSERT_EQ(pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", "200", "200"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return preview->items[0]->getIconColorNormal().a == 25; }));

    // The box fills the middle of the window; the corners are background.
    pumpFor(200);
    ASSERT_TRUE(settle(*host));
    pt::Capture shot;
    ASSERT_TRUE(pt::captureScreen(gui_display::screenLeft, gui_display::screenTop, 400, height, shot));
    pt::writeArtifact(shot, "app_frame", "previewBox");
    const auto middle = shot.rgb(200, height / 2);
    const auto corner = shot.rgb(3, 3);
    int difference = 0;
    for (int c = 0; c < 3; ++c)
        difference += std::abs(middle[c] - corner[c]);
    EXPECT_GT(difference, 30) << "no model in the middle";
    host->closeWindow();
    program.app.runPass();
}

} // namespace

#include "app/frame/gToolboxes.h"
#include "engine/gui/widgets/toolbox.h"

namespace {

TEST_F(frameWindows, theTeethToolboxDrawsItsArchesAndRenumbersOnScreen)
{
    auto host = std::make_unique<gui_display::displayWindow>(320, 480);
    auto* gui = dynamic_cast<GUI::guiController*>(host->getGuiController());
    ASSERT_NE(gui, nullptr);
    program.app.addWin(host.get());
    ASSERT_TRUE(pumpUntil([&] { return host->frames > 0; }));
    gToolboxTeeth teeth;
    ASSERT_TRUE(teeth.loadGui(gui, &program.app));
    teeth.stateSet = {8};
    teeth.toolbox->setPosition(10, 10);
    program.states.setState(8, 0);
    pumpFor(300);
    ASSERT_TRUE(teeth.toolbox->isVisible());

    auto capture = [&](const char* name) {
        EXPECT_TRUE(settle(*host)) << "the window never came to rest";
        pt::Capture shot;
        EXPECT_TRUE(pt::captureScreen(gui_display::screenLeft, gui_display::screenTop, 320, 480, shot));
        pt::writeArtifact(shot, "app_frame", name);
        return shot;
    };
    // A tooth picture of each arch is drawn over the cleared scene.
    const pt::Capture fdi = capture("teethFdi");
    for (GUI::picturebox* tooth : {teeth.upperTeeth[0], teeth.lowerTeeth[15]}) {
        const auto at = tooth->getAbsolutePos();
        const auto rgb = fdi.rgb(static_cast<int>(at.x + tooth->getWidth() / 2), static_cast<int>(at.y + 3));
        EXPECT_FALSE(gui_display::near(rgb, gui_display::cleared)) << "a tooth is not on screen";
    }
    EXPECT_EQ(teeth.upperNumbers[0]->getCaption(), "18");

    // The numbering setting renumbers the teeth on screen.
    program.settings.crownNumeration = 1;
    pumpFor(300);
    const pt::Capture universal = capture("teethUniversal");
    EXPECT_EQ(teeth.upperNumbers[0]->getCaption(), "1");
    EXPECT_EQ(teeth.lowerNumbers[0]->getCaption(), "32");
    const auto at = teeth.upperTeeth[0]->getAbsolutePos();
    int changed = 0;
    for (int dy = 0; dy < 22; ++dy)
        for (int dx = 0; dx < 22; ++dx)
            changed += fdi.rgb(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy)
                != universal.rgb(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
    EXPECT_GT(changed, 3) << "the label over the first tooth did not change";

    program.states.setState(0, 0);
    pumpFor(100);
    EXPECT_FALSE(teeth.toolbox->isVisible());
    host->closeWindow();
    program.app.runPass();
}

} // namespace

#include "app/frame/gwView.h"
#include "app/frame/openCaseView.h"
#include "engine/editing/editMeshNode.h"

namespace {

// --- the six views in a shown window ----------------------------------------------------

struct twoArchCase : openCaseView {
    MESH::EDITING::editMeshNode* getModel(int arch) override { return arch == UPPER ? &upper : &lower; }
    caseInformation getCaseInformation() override { return {}; }
    MESH::EDITING::editMeshNode upper, lower;
};

// The dark pixels of a cell as the screen shows it (the models are dark
// grey, what lies behind them light), y up, measured from the cell's
// centre: their bounding rectangle and how many lie above and below a band
// around the centre. Rows near the cell's top and bottom edges, where the
// case labels between the rows reach, are left out.
struct darkPixels {
    int pixels = 0, above = 0, below = 0, inBand = 0;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    float width() const { return right - left + 1; }
    float height() const { return top - bottom + 1; }
};

darkPixels darkIn(const pt::Capture& shot, GUI::widget* cell, float band)
{
    const auto at = cell->getAbsolutePos();
    const float cx = at.x + cell->getWidth() / 2, cy = at.y + cell->getHeight() / 2;
    darkPixels d;
    for (int y = static_cast<int>(at.y) + 6; y < static_cast<int>(at.y + cell->getHeight()) - 6; ++y)
        for (int x = static_cast<int>(at.x) + 2; x < static_cast<int>(at.x + cell->getWidth()) - 2; ++x) {
            const auto p = shot.rgb(x, y);
            if (std::max({p[0], p[1], p[2]}) >= 130)
                continue;
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            ++d.pixels;
            d.left = std::min(d.left, dx);
            d.right = std::max(d.right, dx);
            d.bottom = std::min(d.bottom, dy);
            d.top = std::max(d.top, dy);
            (dy > band ? d.above : dy < -band ? d.below : d.inBand) += 1;
        }
    return d;
}

// The cells show the upper arch alone (lower left, from below), the lower
// arch alone (lower right, from above) and both (the other four), each
// fitted to its own cell. The arches are told apart by shape: the upper
// one a box 40 wide (x), 20 high (y) and 10 deep (z), the lower one 10
// wide, 20 high and 40 deep, 20 below the upper one and 30 to the side.
TEST_F(frameWindows, eachSixViewCellDrawsItsArches)
{
    constexpr int width = 900, height = 600;
    auto host = std::make_unique<gui_display::displayWindow>(width, height);
    // Gone before the window, whose renderer holds the models' buffers.
    twoArchCase openCase;
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/u.stl", 40, 20, 10));
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/l.stl", 10, 20, 40, 30, -40, 0));
    ASSERT_TRUE(openCase.upper.readStlFromFile(folder.path() + "/u.stl", true, nullptr));
    ASSERT_TRUE(openCase.lower.readStlFromFile(folder.path() + "/l.stl", true, nullptr));
    auto* gui = dynamic_cast<GUI::guiController*>(host->getGuiController());
    ASSERT_NE(gui, nullptr);
    program.app.addWin(host.get());
    ASSERT_TRUE(pumpUntil([&] { return host->frames > 0; }));
    auto* views = new gw6View(host.get());
    views->application = &program.app;
    views->openCase = &openCase;
    ASSERT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(views), nullptr), nullptr);
    views->setRect2D(0, 0, width, height);
    program.states.setState(gw6View::STATE, 0);
    pumpFor(300);
    ASSERT_TRUE(settle(*host));
    pt::Capture shot;
    ASSERT_TRUE(pt::captureScreen(gui_display::screenLeft, gui_display::screenTop, width, height, shot));
    pt::writeArtifact(shot, "app_frame", "sixViews");

    // A cell shows the fitted box's diagonal over its full height.
    const float one = std::hypot(40.0f, 20.0f, 10.0f), both = std::hypot(40.0f, 60.0f, 40.0f);
    // One arch: a rectangle of its width and depth at the cell's centre.
    const struct {
        int cell;
        float width, depth;
    } alone[] = {{3, 40, 10}, {5, 10, 40}};
    for (const auto& a : alone) {
        SCOPED_TRACE(a.cell);
        gwView* cell = views->cells[static_cast<size_t>(a.cell)];
        const float h = cell->getHeight();
        const darkPixels d = darkIn(shot, cell, 0);
        ASSERT_GT(d.pixels, 0) << "nothing drawn";
        EXPECT_NEAR(d.width(), a.width / one * h, 3.0f);
        EXPECT_NEAR(d.height(), a.depth / one * h, 3.0f);
        EXPECT_NEAR(d.left + d.right, 0.0f, 3.0f) << "not centred";
        EXPECT_NEAR(d.bottom + d.top, 0.0f, 3.0f) << "not centred";
    }
    // Both arches, seen from the side with y up: the upper one from 10 to 30
    // above the centre of their box, the lower one as far below it.
    for (int c : {0, 1, 2, 4}) {
        SCOPED_TRACE(c);
        gwView* cell = views->cells[static_cast<size_t>(c)];
        const float h = cell->getHeight();
        const darkPixels d = darkIn(shot, cell, 10 / both * h - 2);
        EXPECT_GT(d.above, 0) << "no upper arch";
        EXPECT_GT(d.below, 0) << "no lower arch";
        EXPECT_EQ(d.inBand, 0);
        EXPECT_NEAR(d.top, 30 / both * h, 3.0f);
        EXPECT_NEAR(d.bottom, -30 / both * h, 3.0f);
    }
    host->closeWindow();
    program.app.runPass();
}

} // namespace
