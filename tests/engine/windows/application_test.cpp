// The main loop and the engine window, headless: windows are records of the
// window layer and the renderer records what the loop asks of it. Exits of
// the process are checked in a child (death tests).
#include "engine/core/fontStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/drawMemory.h"
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/rendering/texture.h"
#include "engine/windows/application.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "engine/system/outOfMemory.h"
#include "engine/system/skin.h"
#include "engine/system/thread.h"
#include "engine/system/threadTimer.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/thread/thread.h"
#include "platform/time/clock.h"
#include "platform/win/messageBox.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"
#include "windowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include <unistd.h>

using namespace VYR::SYSTEM;
using namespace plat::win;
namespace pw = plat::window;
using testing_support::recordingRenderer;

namespace {

std::vector<std::string> journal;

// Built before the window, which stores itself in its renderer.
struct rendererHolder {
    recordingRenderer renderer;
    VYR::RENDERING::audioRenderer audio;
};

class testWindow : public rendererHolder, public winMain {
public:
    testWindow(const std::string& name, const std::string& className = "")
        : winMain(&renderer, &audio, false, false, className)
        , name(name)
    {
        setRect2D(0, 0, 200, 100);
    }
    bool init() override
    {
        if (initHook)
            initHook();
        else
            journal.push_back(name + ".init");
        return initResult;
    }
    bool update() override
    {
        journal.push_back(name + ".update");
        if (closeInUpdate)
            closeWindow();
        if (failInUpdate)
            std::rethrow_exception(failInUpdate);
        if (inUpdate)
            inUpdate();
        return true;
    }
    void draw() override
    {
        journal.push_back(name + ".draw");
        if (failInDraw)
            std::rethrow_exception(failInDraw);
        if (inDraw)
            inDraw();
    }
    void wndProcMsg(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_USER)
            return;
        journal.push_back(name + ".message");
        if (failInMessage)
            std::rethrow_exception(failInMessage);
    }
    void resize(int width, int height) override { resizes.emplace_back(width, height); }
    void drawingRanOutOfMemory() override
    {
        journal.push_back(name + ".outOfMemory");
        if (failInTelling)
            std::rethrow_exception(failInTelling);
    }
    bool workRanOutOfMemory() override
    {
        journal.push_back(name + ".workOutOfMemory");
        if (failInTelling)
            std::rethrow_exception(failInTelling);
        return tellsUser;
    }
    bool deInit() override
    {
        journal.push_back(name + ".deInit");
        return winMain::deInit();
    }
    void onClosed() { journal.push_back(name + ".onClose"); }
    void windowIsClosing(bool& closing) override { closing = closing && !refuseClose; }
    // The base window's frame: the scene only.
    bool sceneFrame() { return winBase::drawFrame(); }
    // Makes the next pass run an update and a render.
    void tick()
    {
        ++updateTicksPosted;
        ++renderTicksPosted;
        refresh();
    }

    std::string name;
    bool initResult = true;
    bool closeInUpdate = false;
    bool refuseClose = false;
    std::function<void()> initHook;
    std::function<void()> inUpdate;
    std::function<void()> inDraw;
    std::exception_ptr failInUpdate, failInDraw, failInMessage, failInTelling;
    bool tellsUser = false;
    // Every resize call, width and height as given.
    std::vector<std::pair<int, int>> resizes;
};

class Application : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        pw::setHeadlessScreenSize(1920, 1080);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        VYR::GUI::font::setFaceLoader(&testing_support::fixedFace::load);
    }
    void TearDown() override { VYR::GUI::font::setFaceLoader(&VYR::GUI::font::platformFaceLoader); }
};

TEST_F(Application, windowsAreCreatedInQueueOrderAndFirstDrawnInTheNextPass)
{
    application app;
    testWindow one("one"), two("two");
    app.addWin(&one);
    app.addWin(&two);
    one.tick();
    two.tick();
    ASSERT_TRUE(app.runPass());
    EXPECT_EQ(journal, (std::vector<std::string>{"one.init", "two.init"}));
    EXPECT_NE(one.getHWnd(), 0u);
    EXPECT_LT(one.getHWnd(), two.getHWnd());
    EXPECT_EQ(one.getClassName(), "VYRCLASS0");
    EXPECT_EQ(two.getClassName(), "VYRCLASS1");
    EXPECT_EQ(app.getWindowByHWnd(one.getHWnd()), &one); // registered at the end of the pass
    journal.clear();
    ASSERT_TRUE(app.runPass()); // the ticks posted before creation
    EXPECT_EQ(journal, (std::vector<std::string>{"one.update", "one.draw", "two.update", "two.draw"}));
    EXPECT_EQ(one.renderer.calls.back(), "swapBuffers");
    EXPECT_TRUE(pw::windowState(one.getHWnd()).visible);
    // The base window draws its scene while its context can be made
    // current, and nothing when it cannot.
    journal.clear();
    EXPECT_TRUE(one.sceneFrame());
    one.renderer.live = false;
    EXPECT_FALSE(one.sceneFrame());
    one.renderer.live = true;
    EXPECT_EQ(journal, std::vector<std::string>{"one.draw"});
    one.closeWindow();
    two.closeWindow();
    EXPECT_FALSE(app.runPass());
}

// Creation ends by telling the window its size, width first, then height;
// a size change the window layer reports while the window is placed and
// shown says the same.
TEST_F(Application, aNewWindowIsToldItsSizeWidthFirst)
{
    application app;
    testWindow wide("wide"), tall("tall");
    tall.setRect2D(0, 0, 120, 300);
    app.addWin(&wide);
    app.addWin(&tall);
    ASSERT_TRUE(app.runPass());
    ASSERT_FALSE(wide.resizes.empty());
    ASSERT_FALSE(tall.resizes.empty());
    for (const auto& size : wide.resizes)
        EXPECT_EQ(size, std::make_pair(200, 100));
    for (const auto& size : tall.resizes)
        EXPECT_EQ(size, std::make_pair(120, 300));
    wide.closeWindow();
    tall.closeWindow();
    app.runPass();
}

TEST_F(Application, creationGivesTheWindowItsDefaultFontAndTheBuiltInTextures)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    ASSERT_TRUE(app.runPass());
    VYR::RENDERING::renderingContext* context = one.getRenderingContext();
    const VYR::CORE::fontStorage& fonts = *context->getFontStorage();
    ASSERT_TRUE(fonts.isValid("ID_FONT1"));
    const VYR::GUI::font* f = fonts.getEntry("ID_FONT1")->getSharedResource().get();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getFontName(), "Arial");
    EXPECT_EQ(f->getFontSize(), 8);
    EXPECT_FALSE(f->isBold() || f->isItalic());
    EXPECT_EQ(f->getPixelHeight(), 11);
    EXPECT_EQ(f->getRender(), &one.renderer);
    EXPECT_EQ(context->getTextureStorage()->getEntryCount(), 32);
    EXPECT_TRUE(context->getTextureStorage()->isValid("GUI_XP_SKIN"));
    one.closeWindow();
    app.runPass();
}

// A renderer that settles on a pixel format the first window cannot take
// asks for the window again: the half-made one is taken down and a new one
// made, with one init and the class name it had.
TEST_F(Application, aWindowTheRendererAsksForAgainIsBuiltAgainOnce)
{
    application app;
    testWindow one("one"), two("two");
    one.renderer.recreateNext = true;
    app.addWin(&one);
    app.addWin(&two);
    ASSERT_TRUE(app.runPass());
    EXPECT_EQ(journal, (std::vector<std::string>{"one.deInit", "one.init", "two.init"}));
    EXPECT_EQ(one.renderer.calls.front(), "createContext");
    EXPECT_EQ(std::count(one.renderer.calls.begin(), one.renderer.calls.end(), "createContext"), 2);
    EXPECT_EQ(std::count(one.renderer.calls.begin(), one.renderer.calls.end(), "deleteContext"), 1);
    EXPECT_EQ(std::count(one.renderer.calls.begin(), one.renderer.calls.end(), "init"), 1);
    EXPECT_NE(one.getHWnd(), 0u);
    EXPECT_TRUE(pw::isWindow(one.getHWnd()));
    EXPECT_EQ(app.getWindowByHWnd(one.getHWnd()), &one);
    EXPECT_EQ(app.getWindowByHWnd(two.getHWnd()), &two);
    const std::string first = one.getClassName();
    EXPECT_EQ(first.rfind("VYRCLASS", 0), 0u);
    EXPECT_EQ(two.getClassName(), "VYRCLASS" + std::to_string(std::stoi(first.substr(8)) + 1));
    one.closeWindow();
    two.closeWindow();
    EXPECT_FALSE(app.runPass());
}

// While a GUI switch is off the loop leaves the controller's update or
// render out, and only that.
TEST_F(Application, theGuiSwitchesLeaveOutTheControllersUpdateOrRender)
{
    struct journalGui : windowGui {
        using windowGui::windowGui;
        void update() override { journal.push_back("gui.update"); }
        void render() override { journal.push_back("gui.render"); }
    };
    windowGui::setFactory([](winMain* w) -> windowGui* { return new journalGui(w); });
    application app;
    testWindow one("one");
    windowGui::setFactory(nullptr);
    app.addWin(&one);
    app.runPass();
    const struct {
        bool update, render;
        std::vector<std::string> journal;
    } cases[] = {
        {true, true, {"one.update", "gui.update", "one.draw", "gui.render"}},
        {false, true, {"one.update", "one.draw", "gui.render"}},
        {true, false, {"one.update", "gui.update", "one.draw"}},
    };
    for (const auto& c : cases) {
        one.guiUpdateEnabled = c.update;
        one.guiRenderEnabled = c.render;
        journal.clear();
        one.tick();
        app.runPass();
        EXPECT_EQ(journal, c.journal) << c.update << c.render;
    }
    one.closeWindow();
    app.runPass();
}

// Copy-data handlers run in the order they were added, with the message's
// lParam; removal takes the handlers that share the given one, not others
// bound to the same method.
TEST_F(Application, copyDataHandlersRunInOrderAndRemovalTakesTheSharedOnes)
{
    struct receiver {
        std::string name;
        std::vector<std::string>* log;
        void onCopyData(void* lParam) { log->push_back(name + (lParam == &payload ? "" : "?")); }
        int payload = 0;
    };
    std::vector<std::string> log;
    receiver a{"a", &log}, b{"b", &log};
    sharedPointer<delegate> first(delegate1::fromMethod<&receiver::onCopyData>(&a));
    sharedPointer<delegate> second(delegate1::fromMethod<&receiver::onCopyData>(&b));
    sharedPointer<delegate> again(delegate1::fromMethod<&receiver::onCopyData>(&a)); // equal to first
    application app;
    testWindow one("one");
    app.addCopyDataDelegate(second);
    app.addCopyDataDelegate(first);
    app.addCopyDataDelegate(again);
    sharedPointer<delegate> firstShared = first;
    app.addCopyDataDelegate(firstShared);
    const auto send = [&](void* payload) {
        log.clear();
        app.windowProc(&one, 0, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(payload));
        return log;
    };
    EXPECT_EQ(send(&a.payload), (std::vector<std::string>{"b?", "a", "a", "a"}));
    app.removeCopyDataDelegate(first);
    EXPECT_EQ(send(&b.payload), (std::vector<std::string>{"b", "a?"}));
}

// A frame empties the discard list before anything is drawn, draws the
// scene, then the GUI on top, and shows it.
TEST_F(Application, renderCallsComeInFrameOrder)
{
    application app;
    windowGui::setFactory(&testing_support::makeFakeGui);
    testWindow one("one");
    windowGui::setFactory(nullptr);
    auto* gui = static_cast<testing_support::fakeGui*>(one.getGuiController());
    one.inDraw = [&] { one.renderer.calls.emplace_back("scene"); };
    gui->onRender = [&] { one.renderer.calls.emplace_back("gui"); };
    app.addWin(&one);
    app.runPass();
    one.renderer.calls.clear();
    one.tick();
    app.runPass();
    EXPECT_EQ(one.renderer.calls, (std::vector<std::string>{"emptyDiscardList", "scene", "gui", "swapBuffers"}));
    one.closeWindow();
    app.runPass();
}

// A render asked for by refreshArea alone draws the scene and the GUI's part
// in the rectangles asked for, united, and shows that part without a swap.
// A refresh of the whole, a back end or a GUI that cannot, a frame-drawn
// hook (it reads the whole back buffer) or a showing that fails give the
// whole frame.
TEST_F(Application, aRenderAskedForAnAreaDrawsAndShowsThatAreaAlone)
{
    application app;
    windowGui::setFactory(&testing_support::makeFakeGui);
    testWindow one("one");
    windowGui::setFactory(nullptr);
    auto* gui = static_cast<testing_support::fakeGui*>(one.getGuiController());
    one.inDraw = [&] { one.renderer.calls.emplace_back("scene"); };
    gui->onRender = [&] { one.renderer.calls.emplace_back("gui"); };
    gui->onRenderArea = [&](int x, int y, int w, int h) {
        one.renderer.calls.push_back(
            "gui " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
    };
    app.addWin(&one);
    app.runPass();
    const std::vector<std::string> area{"emptyDiscardList", "scene", "gui 10 5 35 55", "presentArea 10 5 35 55"};
    const std::vector<std::string> whole{"emptyDiscardList", "scene", "gui", "swapBuffers"};
    // A window not yet drawn draws its first frame whole.
    one.renderer.presentsAreas = true;
    gui->rendersAreas = true;
    ++one.renderTicksPosted;
    one.refreshArea(10, 20, 30, 40);
    app.runPass();
    EXPECT_EQ(one.renderer.calls.back(), "swapBuffers");
    std::vector<std::string> areaThenWhole = area;
    areaThenWhole.insert(areaThenWhole.end(), whole.begin(), whole.end());
    const struct {
        const char* name;
        bool presents, rendersAreas, presentWorks, hook, refresh;
        std::vector<std::string> calls;
    } cases[] = {
        {"area", true, true, true, false, false, area},
        {"refresh as well", true, true, true, false, true, whole},
        {"renderer cannot", false, true, true, false, false, whole},
        {"GUI cannot", true, false, true, false, false, whole},
        {"frame hook", true, true, true, true, false, whole},
        {"showing fails", true, true, false, false, false, areaThenWhole},
        {"area again", true, true, true, false, false, area},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        one.renderer.presentsAreas = c.presents;
        one.renderer.presentSucceeds = c.presentWorks;
        gui->rendersAreas = c.rendersAreas;
        if (c.hook)
            one.addFrameDrawnHook(&app, [] {});
        one.renderer.calls.clear();
        ++one.renderTicksPosted;
        one.refreshArea(10, 20, 30, 40);
        one.refreshArea(35, 5, 10, 10);
        one.refreshArea(0, 0, 0, 10); // empty: nothing
        if (c.refresh)
            one.refresh();
        app.runPass();
        EXPECT_EQ(one.renderer.calls, c.calls);
        one.removeFrameDrawnHook(&app);
    }
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, workThatRunsShortOfMemoryIsGivenUpAndOneWindowTellsTheUser)
{
    // A frame that runs short is not swapped, and the window that drew it
    // hears of it; an update (the handlers of commands and clicks), a
    // message or a worker thread that runs short is given up, and the first
    // window that tells the user is told once (updates that keep running
    // short, once for the run). A thread or lock the system cannot give
    // counts as running short.
    application app;
    testWindow one("one"), two("two");
    app.addWin(&one);
    app.addWin(&two);
    app.runPass();
    two.tellsUser = true;
    const auto noMemory = std::make_exception_ptr(std::bad_alloc());
    const auto noThread
        = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)));
    const auto noRoom = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::not_enough_memory)));
    const std::vector<std::string> frames{"one.update", "one.draw", "two.update", "two.draw"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> told{"one.workOutOfMemory", "two.workOutOfMemory"};
    struct pass {
        const char* what;
        std::exception_ptr update, draw, message;
        bool worker;
        std::vector<std::string> journal;
        bool swapped;
    };
    // The window's very first update runs short: told as well.
    const pass passes[] = {
        {"an update", noMemory, {}, {}, false, with(frames, told), true},
        {"the same update again", noMemory, {}, {}, false, frames, true},
        {"a frame", {}, noMemory, {}, false, {"one.update", "one.draw", "one.outOfMemory", "two.update", "two.draw"},
            false},
        {"a frame without a thread", {}, noThread, {}, false,
            {"one.update", "one.draw", "one.outOfMemory", "two.update", "two.draw"}, false},
        {"an update whole", {}, {}, {}, false, frames, true},
        {"an update without room", noRoom, {}, {}, false, with(frames, told), true},
        {"a message", {}, {}, noMemory, false, with(with({"one.message"}, frames), told), true},
        {"a message without a thread", {}, {}, noThread, false, with(with({"one.message"}, frames), told), true},
        {"a worker", {}, {}, {}, true, with(frames, told), true},
        {"nothing", {}, {}, {}, false, frames, true},
    };
    for (const pass& p : passes) {
        SCOPED_TRACE(p.what);
        one.failInUpdate = p.update;
        one.failInDraw = p.draw;
        one.failInMessage = p.message;
        if (p.worker) {
            struct body {
                void run() { throw std::bad_alloc(); }
            } b;
            thread worker(sharedPointer<delegate>(delegate::fromMethod<&body::run>(&b)));
            worker.resume();
            while (!worker.getHandleThread()->finished())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (p.message)
            pw::postMessage(one.getHWnd(), WM_USER, 0, 0);
        journal.clear();
        one.renderer.calls.clear();
        one.tick();
        two.tick();
        ASSERT_TRUE(app.runPass());
        EXPECT_EQ(journal, p.journal);
        EXPECT_EQ(!one.renderer.calls.empty() && one.renderer.calls.back() == "swapBuffers", p.swapped);
    }

    // Any other failure is a fault, and goes on as one.
    one.failInUpdate = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::permission_denied)));
    one.tick();
    EXPECT_THROW(app.runPass(), std::system_error);
    one.failInUpdate = nullptr;
    one.closeWindow();
    two.closeWindow();
    app.runPass();
}

TEST_F(Application, tellingThatMemoryRanShortMayRunShortItselfAndTheLoopGoesOn)
{
    // The box that tells the user and the console line need memory too:
    // when they run short as well, the user goes untold and the program
    // goes on, its next frame drawn and shown, also from the frames drawn
    // while a box waits.
    application app;
    testWindow one("one");
    app.addWin(&one);
    app.runPass();
    one.tellsUser = true;
    const auto noMemory = std::make_exception_ptr(std::bad_alloc());
    bool linesRunShort = false;
    const consoleSink was = setConsoleSink([&](std::string_view line) {
        if (linesRunShort && line.find("memory") != std::string_view::npos)
            throw std::bad_alloc();
    });
    struct pass {
        const char* what;
        std::exception_ptr update, draw, telling;
        bool lines;
        bool cacheRunsShort; // a cache of the frame, given up where it is built
    };
    const pass passes[] = {
        {"a frame, the box", {}, noMemory, noMemory, false, false},
        {"an update, the box", noMemory, {}, noMemory, false, false},
        {"a frame, the line", {}, noMemory, {}, true, false},
        {"a frame, the box and the line", {}, noMemory, noMemory, true, false},
        {"an update, the box and the line", noMemory, {}, noMemory, true, false},
        {"a cache", {}, {}, {}, false, true},
    };
    for (const pass& p : passes) {
        SCOPED_TRACE(p.what);
        one.failInUpdate = p.update;
        one.failInDraw = p.draw;
        one.failInTelling = p.telling;
        linesRunShort = p.lines;
        if (p.cacheRunsShort)
            one.inDraw = [] { VYR::RENDERING::reportDrawOutOfMemory(); };
        one.tick();
        EXPECT_NO_THROW(app.runPass());
        // The reserve held back for the telling went to it.
        EXPECT_FALSE(memoryReserveHeld());
        one.failInUpdate = one.failInDraw = one.failInTelling = nullptr;
        one.inDraw = nullptr;
        one.renderer.calls.clear();
        one.tick();
        ASSERT_NO_THROW(app.runPass());
        EXPECT_FALSE(one.renderer.calls.empty());
        EXPECT_EQ(one.renderer.calls.back(), "swapBuffers");
        // A whole frame: it is held again.
        EXPECT_TRUE(memoryReserveHeld());
    }
    // The windows drawn before a box waits.
    one.failInDraw = noMemory;
    linesRunShort = true;
    plat::dialog::ScriptedProvider* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    boxes->expectMessageBox("a box", IDOK);
    EXPECT_NO_THROW(plat::dialog::messageBox(one.getHWnd(), "a box", "caption", MB_OK));
    one.failInDraw = nullptr;
    linesRunShort = false;
    setConsoleSink(was);
    // That frame is told at the next pass.
    journal.clear();
    one.tick();
    app.runPass();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "one.outOfMemory"), journal.end());
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, pendingTicksGiveOneUpdateAndCleanWindowsDropTheirTicks)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    app.runPass();
    // The window's own tick threads would add ticks between the pass and the
    // checks; this test posts its ticks itself.
    one.getUpdateTimer()->stopTicking();
    one.getRenderTimer()->stopTicking();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    journal.clear();
    one.updateTicksPosted += 5;
    one.dirtyUpdate = true;
    one.dirtyRender = false;
    app.runPass();
    EXPECT_EQ(journal, (std::vector<std::string>{"one.update"}));
    EXPECT_EQ(one.updateTicksDone.load(), one.updateTicksPosted.load());
    journal.clear();
    one.updateTicksPosted += 3; // ticks while clean
    app.runPass();
    EXPECT_TRUE(journal.empty());
    // Dirty again: the waiting ticks give one update; dirty with no tick
    // since, nothing until the next tick.
    one.dirtyUpdate = true;
    app.runPass();
    one.dirtyUpdate = true;
    app.runPass();
    EXPECT_EQ(journal, (std::vector<std::string>{"one.update"}));
    // Renders alike: one for the ticks that waited, none while clean.
    journal.clear();
    one.dirtyUpdate = false;
    one.renderTicksPosted += 2;
    one.dirtyRender = true;
    app.runPass();
    one.renderTicksPosted += 2;
    app.runPass();
    EXPECT_EQ(journal, (std::vector<std::string>{"one.draw"}));
    one.closeWindow();
    app.runPass();
}

// A window starts dirty: its first ticks update and draw it, with no
// refresh asked for.
TEST_F(Application, aNewWindowsFirstTicksUpdateAndDrawIt)
{
    application app;
    testWindow one("one");
    EXPECT_TRUE(one.dirtyUpdate && one.dirtyRender);
    app.addWin(&one);
    app.runPass();
    one.getUpdateTimer()->stopTicking();
    one.getRenderTimer()->stopTicking();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    journal.clear();
    ++one.updateTicksPosted;
    ++one.renderTicksPosted;
    app.runPass();
    EXPECT_EQ(journal, (std::vector<std::string>{"one.update", "one.draw"}));
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, aWindowClosingInItsUpdateIsErasedInThatPassThenToldOnClose)
{
    application app;
    testWindow one("one"), two("two");
    sharedPointer<delegate> onClose(delegate::fromMethod<&testWindow::onClosed>(&one));
    one.setOnClose(onClose);
    app.addWin(&one);
    app.addWin(&two);
    app.runPass();
    journal.clear();
    const HWND hwnd = one.getHWnd();
    one.closeInUpdate = true;
    one.tick();
    two.tick();
    EXPECT_TRUE(app.runPass());
    EXPECT_EQ(journal,
        (std::vector<std::string>{"one.update", "one.draw", "two.update", "two.draw", "one.deInit", "one.onClose"}));
    EXPECT_EQ(app.getWindowByHWnd(hwnd), nullptr);
    EXPECT_FALSE(pw::isWindow(hwnd));
    EXPECT_EQ(one.renderer.calls.back(), "deleteContext");
    two.closeWindow();
    EXPECT_FALSE(app.runPass()); // the last window: the loop would return 1

    // Its owner may queue it again: it opens anew and stays open.
    one.closeInUpdate = false;
    app.addWin(&one);
    EXPECT_TRUE(app.runPass());
    EXPECT_FALSE(one.isClosing());
    EXPECT_TRUE(app.runPass());
    EXPECT_EQ(app.getWindowByHWnd(one.getHWnd()), &one);
    one.closeWindow();
    EXPECT_FALSE(app.runPass());
}

// A progress callback given a window sends each new value to it: the
// window's procedure hands the copy-data message to the application's
// delegates, on the window's thread, and a worker's report returns only once
// that is done (the body lives on the worker's stack until then).
TEST_F(Application, progressReachesTheCopyDataDelegatesOnTheWindowsThreadBeforeTheReportReturns)
{
    struct receiver {
        void onCopyData(void* lParam)
        {
            const auto* copy = static_cast<const COPYDATASTRUCT*>(lParam);
            const auto* bytes = static_cast<const unsigned char*>(copy->lpData);
            body.assign(bytes, bytes + copy->cbData);
            thread = std::this_thread::get_id();
            handled = true;
        }
        std::vector<unsigned char> body;
        std::thread::id thread;
        std::atomic<bool> handled{false};
    } seen;
    application app;
    testWindow one("one");
    app.addWin(&one);
    ASSERT_TRUE(app.runPass());
    sharedPointer<delegate> handler(delegate1::fromMethod<&receiver::onCopyData>(&seen));
    app.addCopyDataDelegate(handler);

    callBack progress(callBack::CALLBACK_ACCESS_SYNCHRONIZED, 0, 0, 100);
    progress.setInterprocessCommunicationsHandle(one.getHWnd());
    progress.setInterprocessCommunicationsId(7);
    std::atomic<bool> reported{false};
    bool handledOnReturn = false, result = false;
    std::thread worker([&] {
        result = progress.setValue(40);
        handledOnReturn = seen.handled;
        reported = true;
    });
    // The window's thread serves the worker's send as its loop would.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reported && std::chrono::steady_clock::now() < end)
        app.runPass();
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(handledOnReturn) << "the report returned before the window had the message";
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    // 40.0f = 0x42200000, then the id 7.
    EXPECT_EQ(seen.body, (std::vector<unsigned char>{0x00, 0x00, 0x20, 0x42, 0x07, 0x00, 0x00, 0x00}));
    app.removeCopyDataDelegate(handler);
    one.closeWindow();
    EXPECT_FALSE(app.runPass());
}

TEST_F(Application, showModesReachTheWindowAndAWindowMayRefuseToClose)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    ASSERT_TRUE(app.runPass());
    const HWND hwnd = one.getHWnd();
    one.setWindowShowMode(winBase::WINDOW_SHOW_HIDDEN);
    EXPECT_FALSE(pw::windowState(hwnd).visible);
    one.setWindowShowMode(winBase::WINDOW_SHOW_MAXIMIZED);
    EXPECT_TRUE(pw::windowState(hwnd).visible);
    EXPECT_TRUE(pw::windowState(hwnd).maximized);
    // A mode beyond the table is kept and shows nothing.
    one.setWindowShowMode(static_cast<winBase::WINDOW_SHOW_MODE>(4));
    EXPECT_EQ(static_cast<int>(one.getWindowShowMode()), 4);
    EXPECT_TRUE(pw::windowState(hwnd).maximized);
    one.setWindowShowMode(winBase::WINDOW_SHOW_MINIMIZED);
    EXPECT_TRUE(pw::windowState(hwnd).minimized);
    // Before creation the mode is only kept; creation applies it.
    testWindow two("two");
    two.setWindowShowMode(winBase::WINDOW_SHOW_HIDDEN);
    app.addWin(&two);
    ASSERT_TRUE(app.runPass());
    EXPECT_FALSE(pw::windowState(two.getHWnd()).visible);
    two.closeWindow();
    one.refuseClose = true;
    one.closeWindow();
    EXPECT_FALSE(one.isClosing());
    EXPECT_TRUE(app.runPass());
    EXPECT_EQ(app.getWindowByHWnd(hwnd), &one);
    one.refuseClose = false;
    one.closeWindow();
    EXPECT_FALSE(app.runPass());
}

TEST_F(Application, aBoxShowsTheWindowsDrawnEvenBeforeTheirFirstFrame)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    ASSERT_TRUE(app.runPass()); // created; no tick yet, so never drawn
    journal.clear();
    one.renderer.calls.clear();
    auto* script = plat::dialog::scriptedProvider();
    ASSERT_NE(script, nullptr);
    script->clear();
    // Two boxes in a row, no pass between them: each draws.
    script->expectMessageBox("Saved.", IDOK);
    script->expectMessageBox("Exported.", IDOK);
    EXPECT_EQ(plat::dialog::messageBox(0, "Saved.", "VYR", MB_OK), IDOK);
    EXPECT_EQ(plat::dialog::messageBox(0, "Exported.", "VYR", MB_OK), IDOK);
    EXPECT_EQ(script->pendingExpectations(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"one.draw", "one.draw"}));
    EXPECT_EQ(one.renderer.calls,
        (std::vector<std::string>{"emptyDiscardList", "swapBuffers", "emptyDiscardList", "swapBuffers"}));
    script->clear();
    one.closeWindow();
    app.runPass();
}

// A window queued from another thread while a pass creates windows waits
// for that pass to finish with the queue, and is created in the next.
TEST_F(Application, aWindowQueuedWhileAPassCreatesWindowsIsCreatedInTheNextPass)
{
    application app;
    testWindow one("one"), two("two");
    std::atomic<bool> queued{false};
    std::thread worker;
    bool queuedDuringInit = true;
    one.initHook = [&] {
        journal.push_back("one.init");
        worker = std::thread([&] {
            app.addWin(&two);
            queued = true;
        });
        // The worker waits for the queue; give it time to get there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!queued && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queuedDuringInit = queued;
    };
    app.addWin(&one);
    EXPECT_TRUE(app.runPass());
    ASSERT_TRUE(worker.joinable());
    worker.join();
    EXPECT_FALSE(queuedDuringInit);
    EXPECT_EQ(journal, (std::vector<std::string>{"one.init"}));
    ASSERT_TRUE(app.runPass());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "two.init"), journal.end());
    EXPECT_NE(two.getHWnd(), 0u);
    one.closeWindow();
    two.closeWindow();
    app.runPass();
}

// An idle window costs nothing: its timers wake the loop only for what is
// dirty, an update tick for an update and a render tick for a frame.
TEST_F(Application, theTimersWakeTheLoopOnlyForWhatIsDirty)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    ASSERT_TRUE(app.runPass());
    struct Case {
        bool update, render;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.update) + std::to_string(c.render));
        one.dirtyUpdate = c.update;
        one.dirtyRender = c.render;
        // Waits for two ticks of each timer, from now.
        const auto twoTicks = [&] {
            const int u = one.updateTicksPosted, r = one.renderTicksPosted;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((one.updateTicksPosted < u + 2 || one.renderTicksPosted < r + 2)
                && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        twoTicks(); // ticks of the flags before are over
        MSG msg;
        while (pw::peekMessage(msg)) {
        }
        twoTicks();
        bool updateTick = false, renderTick = false;
        while (pw::peekMessage(msg)) {
            updateTick = updateTick || msg.message == WM_VYR_UPDATE_TICK;
            renderTick = renderTick || msg.message == WM_VYR_RENDER_TICK;
        }
        EXPECT_EQ(updateTick, c.update);
        EXPECT_EQ(renderTick, c.render);
    }

    // An update asked for in a while (a blinking caret) wakes the loop at
    // the first tick after that moment and not before; the earliest request
    // stands, and an update that runs drops what still waits.
    plat::time::FakeClock fake(plat::time::clock().monotonicNs(), plat::time::clock().realtimeNs());
    plat::time::ScopedClock installed(fake);
    const auto wokenForUpdate = [&] {
        const auto twoTicks = [&] {
            const int u = one.updateTicksPosted;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (one.updateTicksPosted < u + 2 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        twoTicks();
        bool updateTick = false;
        MSG msg;
        while (pw::peekMessage(msg))
            updateTick = updateTick || msg.message == WM_VYR_UPDATE_TICK;
        return updateTick;
    };
    one.dirtyUpdate = false;
    one.dirtyRender = false;
    wokenForUpdate(); // the ticks of before are over
    one.refreshUpdateAfter(800);
    one.refreshUpdateAfter(500);
    one.refreshUpdateAfter(900);
    EXPECT_FALSE(wokenForUpdate());
    fake.advanceMs(499);
    EXPECT_FALSE(wokenForUpdate());
    EXPECT_FALSE(one.dirtyUpdate);
    fake.advanceMs(1);
    EXPECT_TRUE(wokenForUpdate());
    EXPECT_TRUE(one.dirtyUpdate);
    EXPECT_FALSE(one.dirtyRender);
    one.dirtyUpdate = false;
    wokenForUpdate();
    fake.advanceMs(1000); // the later requests went with the first
    EXPECT_FALSE(wokenForUpdate());
    one.refreshUpdateAfter(100);
    one.tick();
    app.runPass();
    wokenForUpdate();
    fake.advanceMs(100);
    EXPECT_FALSE(wokenForUpdate());
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, theLoopReturnsOneAtOnceWithoutWindows)
{
    application app;
    pw::postMessage(0, WM_QUIT, 0, 0); // a quit message changes nothing
    EXPECT_EQ(app.mainLoop(), 1);
}

TEST_F(Application, theLoopReturnsOneWhenItsLastWindowCloses)
{
    application app;
    testWindow one("one");
    one.closeInUpdate = true;
    app.addWin(&one);
    one.tick();
    EXPECT_EQ(app.mainLoop(), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"one.init", "one.update", "one.draw", "one.deInit"}));
}

TEST_F(Application, closingTheMainWindowEndsTheProcessWithZero)
{
    EXPECT_EXIT(
        {
            application app;
            testWindow one("one");
            one.setMainWindow(true);
            one.closeInUpdate = true;
            app.addWin(&one);
            one.tick();
            app.mainLoop();
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

// The process used to end through exit(), whose static destructors waited
// for ever on the condition a worker waiting for the main thread sleeps on.
// The alarm ends a child that hangs, so that the test fails.
TEST_F(Application, closingTheMainWindowEndsTheProcessWhileAWorkerWaitsForTheMainThread)
{
    EXPECT_EXIT(
        {
            ::alarm(60);
            application app;
            testWindow one("one");
            one.setMainWindow(true);
            one.inUpdate = [&] {
                std::thread([] { plat::runOnMainThread([] {}); }).detach();
                while (!plat::mainThreadCallsPending())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                one.closeWindow();
            };
            app.addWin(&one);
            one.tick();
            app.mainLoop();
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

// SIGTERM while the main thread is busy for minutes, in an update (as in a
// handler) or in a frame, still ends the process within seconds with 0: the
// busy thread never comes back to the loop that would take the close. One
// still busy after a minute ends the child with 3.
TEST_F(Application, aTerminationSignalEndsTheProcessWithZeroWhileTheMainThreadIsBusy)
{
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "busy in a frame" : "busy in an update");
        EXPECT_EXIT(
            {
                application app;
                testWindow one("one");
                one.setMainWindow(true);
                const auto busy = [] {
                    std::thread([] { ::kill(::getpid(), SIGTERM); }).detach();
                    std::this_thread::sleep_for(std::chrono::seconds(60));
                    std::_Exit(3);
                };
                if (inFrame)
                    one.inDraw = busy;
                else
                    one.inUpdate = busy;
                app.addWin(&one);
                one.tick();
                app.mainLoop();
                std::exit(5);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(Application, aWindowThatCannotBeCreatedWarnsAndEndsTheProcessWithOne)
{
    // A taken class name: the warning box, then exit code 1 (any other box
    // ends the child with 7).
    EXPECT_EXIT(
        {
            auto* script = plat::dialog::scriptedProvider();
            script->onUnexpected = [](const std::string&) { std::_Exit(7); };
            script->expectMessageBox("CreateVYRWindow failed with error 1410: Class already exists.", IDOK);
            pw::registerClass({"TAKEN", 0, nullptr, 0, 0});
            application app;
            testWindow one("one", "TAKEN");
            app.addWin(&one);
            app.runPass();
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(Application, aContextThatCannotBeMadeWarnsWithItsOwnError)
{
    // The renderer's error (8: out of memory) is the one the warnings give,
    // not one made while the half-made window is taken down.
    EXPECT_EXIT(
        {
            auto* script = plat::dialog::scriptedProvider();
            script->onUnexpected = [](const std::string&) { std::_Exit(7); };
            script->expectMessageBox("DestroyVYRWindow failed with error 8:", IDOK);
            script->expectMessageBox("CreateVYRWindow failed with error 8:", IDOK);
            application app;
            testWindow one("one");
            one.renderer.failCreateWith = 8;
            app.addWin(&one);
            app.runPass();
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(Application, aFailingInitShowsInitializationFailed)
{
    EXPECT_EXIT(
        {
            auto* script = plat::dialog::scriptedProvider();
            script->onUnexpected = [](const std::string&) { std::_Exit(7); };
            script->expectMessageBox("Initialization Failed.", IDOK);
            application app;
            testWindow one("one");
            one.initResult = false;
            app.addWin(&one);
            app.runPass();
        },
        ::testing::ExitedWithCode(1), "");
}

// A window whose building ran short of memory (its GUI descriptors, its
// own init, a tick thread that could not start) let the failure out of the
// loop, and the program ended by std::terminate without a word. The
// application is told, with the window, and its box says so; then the
// process ends with code 1, as for any window that cannot be made.
TEST_F(Application, aWindowWhoseBuildingRunsShortOfMemoryIsToldAndEndsTheProcessWithOne)
{
    struct tellingApplication : application {
        winMain* expected = nullptr;
        void windowRanShortOfMemory(winMain* window) override
        {
            application::windowRanShortOfMemory(window);
            const bool boxShown = plat::dialog::scriptedProvider()->pendingExpectations() == 0;
            std::_Exit(window == expected && boxShown ? 3 : 4);
        }
    };
    const std::exception_ptr shortages[] = {std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)))};
    for (const std::exception_ptr& shortage : shortages) {
        EXPECT_EXIT(
            {
                auto* script = plat::dialog::scriptedProvider();
                script->onUnexpected = [](const std::string&) { std::_Exit(7); };
                script->expectMessageBox("There is not enough memory to build the window.", IDOK);
                tellingApplication app;
                testWindow one("one");
                app.expected = &one;
                one.initHook = [&] { std::rethrow_exception(shortage); };
                app.addWin(&one);
                app.runPass();
                std::exit(5);
            },
            ::testing::ExitedWithCode(3), "");
    }
    EXPECT_EXIT(
        {
            auto* script = plat::dialog::scriptedProvider();
            script->onUnexpected = [](const std::string&) { std::_Exit(7); };
            script->expectMessageBox("There is not enough memory to build the window.", IDOK);
            application app;
            testWindow one("one");
            one.initHook = [] { throw std::bad_alloc(); };
            app.addWin(&one);
            app.runPass();
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(Application, aSecondInstanceOfANamedProgramLeavesSilentlyWithZero)
{
    // Getting past the application object is a failure (5).
    EXPECT_EXIT(
        {
            limitSingleInstance running;
            running.setOn("plenvue-instance-test");
            application second("plenvue-instance-test");
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
    application first("plenvue-instance-test");
    EXPECT_FALSE(first.isAnotherInstanceRunning());
    application unnamed;
    EXPECT_FALSE(unnamed.isAnotherInstanceRunning());
    unnamed.setLimitInstanceOn("plenvue-instance-test");
    EXPECT_TRUE(unnamed.isAnotherInstanceRunning());
    first.setLimitInstanceOff();
    unnamed.setLimitInstanceOn("plenvue-instance-test");
    EXPECT_FALSE(unnamed.isAnotherInstanceRunning()); // the name is free again
}

TEST_F(Application, theSplashIsGoneAfterTheFirstPass)
{
    application app;
    app.addSplashScreen("splash", "/no/such/splash.bmp");
    EXPECT_TRUE(app.hasSplashScreen());
    testWindow one("one");
    app.addWin(&one);
    app.runPass();
    EXPECT_FALSE(app.hasSplashScreen());
    one.closeWindow();
    app.runPass();
}

// ---- the engine window ----------------------------------------------------------------

TEST_F(Application, screenPositionsAreMeasuredUpwards)
{
    application app;
    testWindow one("one");
    EXPECT_EQ(one.getWidth(), 200.0f); // stored before creation
    app.addWin(&one);
    app.runPass();
    one.setRect2D(0, 0, 800, 600);
    RECT r;
    pw::getWindowRect(one.getHWnd(), r);
    EXPECT_EQ(r.top, 480);
    EXPECT_EQ(r.bottom, 1080);
    EXPECT_EQ(one.getPositionY(), 0.0f);
    EXPECT_EQ(static_cast<int>(one.getRenderingContext()->height), 600);
    EXPECT_EQ(one.getAbsoluteBaricenter(), (VYR::MATH::point2<float>(400, 300)));
    // The pointer too: 20 up from the window's bottom edge.
    one.setMousePosition(10, 20);
    POINT cursor;
    pw::getCursorPos(cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 1060);
    // From a window elsewhere, and given as a point.
    one.setPosition(100, 50);
    one.setMousePosition(VYR::MATH::point2<float>(30, 40));
    pw::getCursorPos(cursor);
    EXPECT_EQ(cursor.x, 130);
    EXPECT_EQ(cursor.y, 990);
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, aNewWindowStandsAtTheScreenCentreWithoutHandlesAndReadsTheToggleKeys)
{
    // Caps Lock and Num Lock as the window layer reports them (off without
    // a display), not as whatever reader was installed before.
    INPUT::inputContext::setToggleReader([](int) { return true; });
    rendererHolder h;
    winMain unplaced(&h.renderer, &h.audio, false, false, "");
    EXPECT_EQ(unplaced.getPositionX(), 960.0f);
    EXPECT_EQ(unplaced.getPositionY(), 540.0f);
    EXPECT_EQ(unplaced.getHWnd(), 0u);
    EXPECT_EQ(unplaced.getHDC(), 0u);
    EXPECT_FALSE(unplaced.isClosing());
    EXPECT_FALSE(unplaced.getInputContext()->isCapsLockOn());
    EXPECT_FALSE(unplaced.getInputContext()->isNumLockOn());
}

TEST_F(Application, fullScreenOnThenOffRestoresTheRectangle)
{
    application app;
    windowGui::setFactory(&testing_support::makeFakeGui);
    testWindow one("one");
    windowGui::setFactory(nullptr);
    const auto* gui = static_cast<testing_support::fakeGui*>(one.getGuiController());
    one.setFullScreen(true, false); // before creation: nothing
    EXPECT_FALSE(one.isFullScreen());
    app.addWin(&one);
    app.runPass();
    one.setRect2D(100, 200, 640, 480);
    one.setFullScreen(true, false);
    EXPECT_TRUE(one.isFullScreen());
    EXPECT_TRUE(pw::windowState(one.getHWnd()).fullScreen);
    EXPECT_EQ(static_cast<int>(one.getRenderingContext()->width), 1920);
    one.setFullScreen(false, false);
    EXPECT_FALSE(pw::windowState(one.getHWnd()).fullScreen);
    EXPECT_EQ(one.getPositionX(), 100.0f);
    EXPECT_EQ(one.getPositionY(), 200.0f);
    EXPECT_EQ(one.getWidth(), 640.0f);
    EXPECT_EQ(one.getHeight(), 480.0f);

    // Moved and resized on the screen (by the user, not through the window):
    // the window reads its new size back; full screen with the title bar and
    // back then restores the moved rectangle and takes the title bar away.
    pw::setWindowPos(one.getHWnd(), 300, 100, 500, 400, SWP_NOZORDER);
    EXPECT_EQ(one.getHeight(), 400.0f);
    one.setFullScreen(true, true);
    EXPECT_TRUE(gui->titleBarShown);
    one.setFullScreen(false, false);
    EXPECT_FALSE(gui->titleBarShown);
    RECT r;
    pw::getWindowRect(one.getHWnd(), r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    one.closeWindow();
    app.runPass();
}

// The flags stored before creation choose the class, window and extended
// styles the window is made with, and whether it takes dropped files.
TEST_F(Application, creationTakesItsStylesFromTheWindowsFlags)
{
    const DWORD frame = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const UINT classBase = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    const struct {
        bool close, restore, minimise, tool, resizable, drops;
        UINT classStyle;
        DWORD style, exStyle;
    } cases[] = {
        {true, true, true, false, true, false, classBase, frame | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX,
            WS_EX_APPWINDOW | WS_EX_WINDOWEDGE},
        {false, false, true, true, false, true, classBase | CS_NOCLOSE, frame | WS_MINIMIZEBOX,
            WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE},
        {true, true, false, false, false, false, classBase, frame | WS_MAXIMIZEBOX, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE},
    };
    for (const auto& c : cases) {
        application app;
        testWindow one("one");
        one.showButtonClose(c.close);
        one.showButtonRestore(c.restore);
        one.showButtonMinimized(c.minimise);
        one.showToolWindow(c.tool);
        one.setResizable(c.resizable);
        one.setDropFiles(c.drops);
        app.addWin(&one);
        app.runPass();
        const HWND hwnd = one.getHWnd();
        EXPECT_EQ(pw::getClassStyle(hwnd), c.classStyle);
        EXPECT_EQ(pw::getStyle(hwnd), c.style);
        EXPECT_EQ(pw::getExStyle(hwnd), c.exStyle);
        EXPECT_EQ(pw::windowState(hwnd).acceptsFiles, c.drops);
        one.closeWindow();
        app.runPass();
    }
}

// The caption stored before creation titles the window; a new one reaches
// the open window at once.
TEST_F(Application, theCaptionTitlesTheWindow)
{
    application app;
    testWindow one("one");
    EXPECT_EQ(one.getCaption(), "VYR Window");
    one.setCaption("Studio");
    app.addWin(&one);
    app.runPass();
    EXPECT_EQ(pw::getWindowText(one.getHWnd()), "Studio");
    one.setCaption("Cases");
    EXPECT_EQ(pw::getWindowText(one.getHWnd()), "Cases");
    EXPECT_EQ(one.getCaption(), "Cases");
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, buttonsAndToolWindowChangeTheStylesOfTheOpenWindow)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    app.runPass();
    const HWND hwnd = one.getHWnd();
    EXPECT_EQ(pw::getExStyle(hwnd), WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    one.showToolWindow(true);
    EXPECT_EQ(pw::getExStyle(hwnd), WS_EX_APPWINDOW | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE);
    EXPECT_TRUE(pw::getStyle(hwnd) & WS_THICKFRAME);
    one.setResizable(false);
    EXPECT_FALSE(pw::getStyle(hwnd) & WS_THICKFRAME);
    one.showButtonRestore(false);
    EXPECT_FALSE(pw::getStyle(hwnd) & WS_MAXIMIZEBOX);
    EXPECT_TRUE(pw::getStyle(hwnd) & WS_MINIMIZEBOX);
    one.showButtonMinimized(false);
    EXPECT_FALSE(pw::getStyle(hwnd) & WS_MINIMIZEBOX);
    EXPECT_FALSE(pw::getClassStyle(hwnd) & CS_NOCLOSE);
    one.showButtonClose(false);
    EXPECT_TRUE(pw::getClassStyle(hwnd) & CS_NOCLOSE);
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, theCursorGoesBackToThePreviousOne)
{
    application app;
    testWindow one("one");
    app.addWin(&one);
    app.runPass();
    const HWND hwnd = one.getHWnd();
    const HCURSOR arrow = pw::getClassCursor(hwnd);
    one.setMouseCursor(IDC_CROSS);
    EXPECT_EQ(pw::getClassCursor(hwnd), IDC_CROSS);
    one.setPreviousMouseCursor();
    EXPECT_EQ(pw::getClassCursor(hwnd), arrow);
    one.closeWindow();
    app.runPass();
}

TEST_F(Application, preferredRatesSetTheTimerPeriodsAndRatesBelowOneAreClamped)
{
    testWindow one("one");
    EXPECT_EQ(one.getRenderTimer()->getTimeout(), 40);
    one.preferredFPS = 50;
    EXPECT_EQ(one.getRenderTimer()->getTimeout(), 20);
    one.preferredUPS = 0;
    EXPECT_EQ(one.getUpdateTimer()->getTimeout(), 1000);
}

TEST_F(Application, absoluteDelegatesIgnoreTypesBeyondTheTable)
{
    struct counter {
        int count = 0;
        void hit() { ++count; }
    } c;
    testWindow one("one");
    auto d = INPUT::inputEventDelegate::fromMethod<&counter::hit>(&c);
    one.registerAbsoluteInputEventCallBack(static_cast<INPUT::EVENT_TYPE>(47), d);
    one.registerAbsoluteInputEventCallBack(INPUT::MOUSE_WHEEL, d);
    sharedPointer<INPUT::inputEvent> e(new INPUT::inputEvent);
    one.invokeAbsoluteInputDelegates(INPUT::MOUSE_WHEEL, e);
    one.invokeAbsoluteInputDelegates(static_cast<INPUT::EVENT_TYPE>(47), e);
    EXPECT_EQ(c.count, 1);
    one.unRegisterAbsoluteInputEventCallBack(INPUT::MOUSE_WHEEL, d);
    one.invokeAbsoluteInputDelegates(INPUT::MOUSE_WHEEL, e);
    EXPECT_EQ(c.count, 1);
}

TEST_F(Application, mainWindowElementRoundTripsAndAnEmptyOneClearsOnlyTheCaption)
{
    testWindow one("one");
    one.setCaption("Studio");
    one.setRect2D(10, 20, 300, 200);
    one.showButtonClose(false);
    one.showButtonMinimized(false);
    one.showToolWindow(true);
    one.setResizable(false);
    one.getGuiController()->setSkin(3);
    VYR::IO::XML::xmlDocument doc;
    ASSERT_TRUE(one.saveToXML(&doc));
    auto* saved = dynamic_cast<VYR::IO::XML::xmlElement*>(doc.getSlaveAtIndex(0));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getValue(), "MAIN_WINDOW");
    const std::pair<const char*, const char*> written[] = {{"SKIN", "3"}, {"CAPTION", "Studio"}, {"X", "10"},
        {"Y", "20"}, {"WIDTH", "300"}, {"HEIGHT", "200"}, {"BUTTON_CLOSE", "0"}, {"BUTTON_RESTORE", "1"},
        {"BUTTON_MINIMIZE", "0"}, {"TOOLWIN", "1"}, {"RESIZABLE", "0"}};
    EXPECT_EQ(saved->getAttributesCount(), 11);
    for (const auto& [name, text] : written)
        EXPECT_EQ(saved->getAttributeValue(name), text) << name;

    testWindow two("two");
    ASSERT_TRUE(two.openFromXML(*saved));
    EXPECT_EQ(two.getCaption(), "Studio");
    EXPECT_EQ(two.getGuiController()->getSkin(), 3);
    EXPECT_EQ(two.getPositionX(), 10.0f);
    EXPECT_EQ(two.getPositionY(), 20.0f);
    EXPECT_EQ(two.getWidth(), 300.0f);
    EXPECT_EQ(two.getHeight(), 200.0f);
    EXPECT_FALSE(two.isButtonClose());
    EXPECT_TRUE(two.isButtonRestore());
    EXPECT_FALSE(two.isButtonMinimized());
    EXPECT_TRUE(two.isToolWindow());
    EXPECT_FALSE(two.isResizable());

    VYR::IO::XML::xmlElement empty("MAIN_WINDOW");
    ASSERT_TRUE(two.openFromXML(empty));
    EXPECT_EQ(two.getCaption(), "");
    EXPECT_EQ(two.getWidth(), 300.0f);
    EXPECT_TRUE(two.isToolWindow());
}

// A GUI window has no rendering context until its controller gives it one.
TEST_F(Application, aWindowWithoutARenderingContextTakesNoSnapshot)
{
    struct contextless : testWindow {
        contextless() : testWindow("none") { std::swap(renderContext, own); }
        ~contextless() override { std::swap(renderContext, own); }
        VYR::RENDERING::renderingContext* own = nullptr;
    } w;
    ASSERT_EQ(w.getRenderingContext(), nullptr);
    VYR::TEXTURE::texture shot(nullptr);
    EXPECT_FALSE(w.takeSnapShot(shot));
    EXPECT_FALSE(w.takeSnapShot((std::filesystem::temp_directory_path() / "none.png").string()));
}

TEST(WindowHelpers, stringReplaceNeverSearchesWhatItInserted)
{
    std::string s = "aaa";
    EXPECT_EQ(winBase::stringReplace(s, "a", "aa"), "aaaaaa");
    std::string t = "x";
    EXPECT_EQ(winBase::stringReplace(t, "", "y"), "x");
}

TEST(WindowHelpers, tinyrndStartsWithItsKnownDrawsAndStaysBelowOne)
{
    EXPECT_NEAR(winBase::tinyrnd(), 0.23607f, 1e-5);
    EXPECT_NEAR(winBase::tinyrnd(), 0.27857f, 1e-5);
    EXPECT_NEAR(winBase::tinyrnd(), 0.81953f, 1e-5);
    for (int i = 0; i < 100000; ++i)
        ASSERT_LT(winBase::tinyrnd(), 1.0f);
}

TEST(Splash, theOutlineCutsTheTopLeftColourOverTheFullWidth)
{
    // 5 x 3, magenta border around a white centre row segment.
    const int w = 5, h = 3;
    std::vector<std::uint8_t> bgr(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        const int x = i % w, y = i / w;
        const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        bgr[i * 3 + 0] = border ? 255 : 255;
        bgr[i * 3 + 1] = border ? 0 : 255;
        bgr[i * 3 + 2] = border ? 255 : 255;
    }
    const auto mask = splashOutline(bgr.data(), w, h, w * 3);
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}));

    // A top-left colour found nowhere else: one pixel cut; the last column of
    // a width that is not a multiple of 4 is kept.
    std::vector<std::uint8_t> plain(7 * 2 * 3, 40);
    plain[0] = 1;
    const auto m2 = splashOutline(plain.data(), 7, 2, 7 * 3);
    EXPECT_EQ(m2[0], 0);
    EXPECT_EQ(std::count(m2.begin(), m2.end(), 1), 13);
}

} // namespace
