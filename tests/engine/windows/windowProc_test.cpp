// The window procedure fed synthetic messages: the events it queues, in order.
#include "engine/windows/application.h"
#include "windowTestSupport.h"
#include "platform/win/messages.h"
#include "platform/win/virtualKeys.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace VYR::SYSTEM;
using namespace VYR::SYSTEM::INPUT;
using namespace plat::win;
using testing_support::fakeGui;
using testing_support::fakeWidget;

namespace {

// Records the system commands and the size changes that reach it.
class commandWindow : public winMain {
public:
    using winMain::winMain;
    void startScreenSaver() override { commands.push_back("screenSaver"); }
    void startMonitorPower() override { commands.push_back("monitorPower"); }
    void restored() override { commands.push_back("restored"); }
    void maximized() override { commands.push_back("maximized"); }
    void minimized() override { commands.push_back("minimized"); }
    void resize(int width, int height) override
    {
        commands.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    std::vector<std::string> commands;
};

class WindowProc : public ::testing::Test {
protected:
    void SetUp() override
    {
        windowGui::setFactory(&testing_support::makeFakeGui);
        window = std::make_unique<commandWindow>(&renderer, &audio, false, false, "");
        windowGui::setFactory(nullptr);
        window->setApplication(&app);
        gui = static_cast<fakeGui*>(window->getGuiController());
        gui->widgets = {&a, &b};
        send(WM_SIZE, SIZE_RESTORED, makeLParam(200, 100));
        drain();
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return app.windowProc(window.get(), 0, message, wParam, lParam);
    }
    // Win32 client coordinates (y down), as a mouse message carries them.
    LRESULT move(int x, int y) { return send(WM_MOUSEMOVE, 0, makeLParam(x, y)); }

    struct event {
        int type;
        const void* widget;
        bool operator==(const event& o) const { return type == o.type && widget == o.widget; }
    };
    std::vector<event> drain()
    {
        std::vector<event> out;
        for (auto& [type, e] : window->getInputContext()->eventQueue) {
            out.push_back({type, e->widget});
            last.push_back(*e);
        }
        window->getInputContext()->eventQueue.clear();
        return out;
    }

    application app;
    testing_support::recordingRenderer renderer;
    VYR::RENDERING::audioRenderer audio;
    std::unique_ptr<commandWindow> window;
    fakeGui* gui = nullptr;
    // Client height 100: widget a is the bottom-left quarter in GUI terms.
    fakeWidget a{0, 0, 50, 50};
    fakeWidget b{100, 0, 150, 50};
    std::vector<inputEvent> last;
};

TEST_F(WindowProc, movesEnterStayAndLeaveWidgets)
{
    move(10, 90); // GUI (10, 10): a
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_ENTER, &a}}));
    EXPECT_EQ(last.back().y, 10.0f);
    move(20, 90);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE, &a}}));
    move(20, 90); // the same position queues nothing
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(window->dirtyUpdate);
    move(20, 85); // a move along y alone is news
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE, &a}}));
    EXPECT_EQ(last.back().y, 15.0f);
    move(110, 90);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &a}, {MOUSE_MOVE_ENTER, &b}}));
    move(70, 10);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &b}}));
    move(75, 10);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE, nullptr}}));
    send(WM_MOUSELEAVE);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &gui->desktop}}));

    // The pointer comes back where it left, as when a box that stood over
    // it closes: the move is not the same-position one to drop, or keys go
    // to the desktop until the pointer moves.
    move(10, 90);
    drain();
    send(WM_MOUSELEAVE); // from over a: the desktop and a are left
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &gui->desktop}, {MOUSE_MOVE_LEAVE, &a}}));
    move(10, 90);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &gui->desktop}, {MOUSE_MOVE_ENTER, &a}}));
    send(WM_KEYDOWN, 'E');
    EXPECT_EQ(drain(), (std::vector<event>{{KEY_DOWN, &a}}));
}

// The input context starts with the pointer at the GUI origin: the first
// move ever is still news there.
TEST_F(WindowProc, theFirstMoveIsNeverTakenForARepeat)
{
    move(0, 100); // GUI (0, 0)
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_ENTER, &a}}));
}

TEST_F(WindowProc, clickAndDragSequences)
{
    move(10, 90);
    drain();
    struct button {
        UINT down, up;
        std::vector<event> events;
    } buttons[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, {{MOUSE_LEFT_DOWN, &a}, {MOUSE_LEFT_UP, &a}, {MOUSE_LEFT_CLICK, &a}}},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, {{MOUSE_MIDDLE_DOWN, &a}, {MOUSE_MIDDLE_UP, &a}, {MOUSE_MIDDLE_CLICK, &a}}},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, {{MOUSE_RIGHT_DOWN, &a}, {MOUSE_RIGHT_UP, &a}, {MOUSE_RIGHT_CLICK, &a}}},
    };
    for (const button& press : buttons) {
        send(press.down);
        send(press.up);
        EXPECT_EQ(drain(), press.events) << press.down;
    }

    // Down on a, drag within a and back: the click comes after the drag.
    // Each step's deltas run from the move before it, not from where the
    // drag began.
    send(WM_LBUTTONDOWN);
    move(12, 90);
    move(14, 88);
    move(17, 84);
    send(WM_LBUTTONUP);
    EXPECT_EQ(drain(),
        (std::vector<event>{{MOUSE_LEFT_DOWN, &a}, {MOUSE_LEFT_DRAG_ENTER, &a}, {MOUSE_DRAG_OVER, &a},
            {MOUSE_LEFT_DRAG, &a}, {MOUSE_DRAG_OVER, &a}, {MOUSE_LEFT_DRAG, &a}, {MOUSE_DRAG_OVER, &a},
            {MOUSE_LEFT_DRAG_LEAVE, &a}, {MOUSE_LEFT_UP, &a}, {MOUSE_LEFT_CLICK, &a}}));
    std::vector<std::pair<float, float>> steps;
    for (auto e = last.end() - 10; e != last.end(); ++e)
        if (e->type == MOUSE_LEFT_DRAG)
            steps.emplace_back(e->deltaX, e->deltaY);
    EXPECT_EQ(steps, (std::vector<std::pair<float, float>>{{2, 2}, {3, 4}}));
    EXPECT_EQ(last[last.size() - 3].x, 17.0f); // the drag leaves where it ends
    EXPECT_EQ(last[last.size() - 3].y, 16.0f);

    // Down on a, released over b: no click.
    send(WM_LBUTTONDOWN);
    move(110, 90);
    send(WM_LBUTTONUP);
    EXPECT_EQ(drain(),
        (std::vector<event>{{MOUSE_LEFT_DOWN, &a}, {MOUSE_LEFT_DRAG_ENTER, &b}, {MOUSE_DRAG_OVER_LEAVE, &a},
            {MOUSE_DRAG_OVER_ENTER, &b}, {MOUSE_LEFT_DRAG_LEAVE, &b}, {MOUSE_LEFT_UP, &b}}));

    // A right drag never clicks.
    send(WM_RBUTTONDOWN);
    move(120, 90);
    send(WM_RBUTTONUP);
    const auto right = drain();
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.back(), (event{MOUSE_RIGHT_UP, &b}));
    for (const auto& e : right)
        EXPECT_NE(e.type, MOUSE_RIGHT_CLICK);

    // A middle drag from b onto a: its own codes, the drag widget b
    // throughout, the movement in the deltas, and no click.
    send(WM_MBUTTONDOWN);
    move(125, 90);
    move(20, 85);
    send(WM_MBUTTONUP);
    EXPECT_EQ(drain(),
        (std::vector<event>{{MOUSE_MIDDLE_DOWN, &b}, {MOUSE_MIDDLE_DRAG_ENTER, &b}, {MOUSE_DRAG_OVER, &b},
            {MOUSE_MIDDLE_DRAG, &b}, {MOUSE_DRAG_OVER_LEAVE, &b}, {MOUSE_DRAG_OVER_ENTER, &a},
            {MOUSE_MIDDLE_DRAG_LEAVE, &b}, {MOUSE_MIDDLE_UP, &a}}));
    EXPECT_EQ(last[last.size() - 5].deltaX, -105.0f);
    EXPECT_EQ(last[last.size() - 5].deltaY, 5.0f);
}

TEST_F(WindowProc, aPressGoesToTheWidgetNowUnderAPointerStandingStill)
{
    // The pointer came in over nothing; then a widget appears under it.
    gui->widgets = {&b};
    move(10, 90);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE, nullptr}}));
    gui->widgets = {&a, &b};
    send(WM_LBUTTONDOWN);
    send(WM_LBUTTONUP);
    EXPECT_EQ(drain(),
        (std::vector<event>{
            {MOUSE_MOVE_ENTER, &a}, {MOUSE_LEFT_DOWN, &a}, {MOUSE_LEFT_UP, &a}, {MOUSE_LEFT_CLICK, &a}}));
    // Gone again: the next press leaves it and goes to nothing.
    gui->widgets = {&b};
    send(WM_RBUTTONDOWN);
    EXPECT_EQ(drain(), (std::vector<event>{{MOUSE_MOVE_LEAVE, &a}, {MOUSE_RIGHT_DOWN, nullptr}}));
    send(WM_RBUTTONUP);
}

TEST_F(WindowProc, aLeftDoubleClickYields15To18AndTheLastUpQueuesNothing)
{
    move(10, 90);
    drain();
    send(WM_LBUTTONDOWN);
    send(WM_LBUTTONUP);
    send(WM_LBUTTONDBLCLK);
    send(WM_LBUTTONUP);
    std::vector<int> types;
    for (const auto& e : drain())
        types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<int>{15, 16, 17, 18}));
}

TEST_F(WindowProc, wheelDeltasBecomeWholeStepsInTheWheelFloat)
{
    struct Case {
        int delta;
        float steps;
    } cases[] = {{240, 2}, {-120, -1}, {60, 0}, {-60, 0}};
    for (const auto& c : cases) {
        send(WM_MOUSEWHEEL, makeWParam(0, c.delta), 0);
        ASSERT_EQ(drain().size(), 1u);
        EXPECT_EQ(last.back().type, MOUSE_WHEEL);
        EXPECT_EQ(last.back().wheel, c.steps) << c.delta;
        EXPECT_EQ(last.back().deltaX, 0.0f); // a turn of the wheel is no move
        EXPECT_EQ(last.back().deltaY, 0.0f);
    }
}

TEST_F(WindowProc, keysSetTheirStateAndAltReleasesCtrl)
{
    move(10, 90);
    drain();
    send(WM_KEYDOWN, VK_CONTROL);
    send(WM_KEYDOWN, VK_MENU);
    send(WM_CHAR, 0xE0);
    EXPECT_TRUE(static_cast<bool>(window->getInputContext()->keys[VK_CONTROL]));
    send(WM_KEYUP, VK_MENU);
    EXPECT_FALSE(static_cast<bool>(window->getInputContext()->keys[VK_MENU]));
    EXPECT_FALSE(static_cast<bool>(window->getInputContext()->keys[VK_CONTROL]));
    const auto events = drain();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], (event{KEY_CHAR, &a}));
    const auto& ch = last[last.size() - 3];
    EXPECT_EQ(ch.character, 0xE0);
    EXPECT_EQ(ch.key, 0);
    EXPECT_EQ(last[last.size() - 2].type, KEY_UP);
    EXPECT_EQ(last[last.size() - 2].key, VK_MENU);
    EXPECT_EQ(last.back().key, VK_CONTROL);
    // A widget with the focus takes the keys wherever the pointer is.
    gui->focus = reinterpret_cast<VYR::GUI::widget*>(&b);
    send(WM_KEYDOWN, 'E');
    EXPECT_EQ(drain(), (std::vector<event>{{KEY_DOWN, &b}}));
    gui->focus = nullptr;
    // A code beyond the key table is ignored rather than indexing past it;
    // the table's first code goes up as it went down.
    send(WM_KEYDOWN, 0x1234);
    EXPECT_TRUE(drain().empty());
    send(WM_KEYDOWN, 0);
    send(WM_KEYUP, 0);
    EXPECT_EQ(drain().size(), 2u);
    EXPECT_FALSE(static_cast<bool>(window->getInputContext()->keys[0]));
}

// Typed at speed, the whole of Ctrl+Z, or of Shift with a double click,
// reaches the window before the update that handles it, Ctrl or Shift
// already let go. A handler that asks the key table whether Ctrl or Shift
// is down gets the answer of its event's moment, and once the update is
// over the table shows the keys held now.
TEST_F(WindowProc, handlersReadTheKeysAsTheyWereWhenTheirEventCame)
{
    struct sighting {
        int type, key;
        bool ctrl, shift;
        unsigned held;
        bool operator==(const sighting&) const = default;
    };
    struct recorder {
        inputContext* input;
        std::vector<sighting> seen;
        void on(const inputEvent* e)
        {
            seen.push_back(
                {e->type, e->key, input->keys[VK_CONTROL].cV(), input->keys[VK_SHIFT].cV(), input->getKeyDownCount()});
        }
    } r{window->getInputContext(), {}};
    auto d = inputEventDelegate::fromMethod<&recorder::on>(&r);
    for (EVENT_TYPE type : {MOUSE_LEFT_DOWN, MOUSE_LEFT_CLICK, MOUSE_LEFT_DOUBLE_CLICK, KEY_DOWN, KEY_UP})
        window->registerAbsoluteInputEventCallBack(type, d);
    move(10, 90);
    send(WM_KEYDOWN, VK_CONTROL);
    send(WM_KEYDOWN, 'Z');
    send(WM_KEYUP, 'Z');
    send(WM_KEYUP, VK_CONTROL);
    send(WM_KEYDOWN, VK_SHIFT);
    send(WM_LBUTTONDOWN);
    send(WM_LBUTTONUP);
    send(WM_LBUTTONDBLCLK);
    send(WM_LBUTTONUP);
    send(WM_KEYUP, VK_SHIFT);
    gui->update();
    const std::vector<sighting> expected{
        {KEY_DOWN, VK_CONTROL, true, false, 1},
        {KEY_DOWN, 'Z', true, false, 2},
        {KEY_UP, 'Z', true, false, 1},
        {KEY_UP, VK_CONTROL, false, false, 0},
        {KEY_DOWN, VK_SHIFT, false, true, 1},
        {MOUSE_LEFT_DOWN, 0, false, true, 1},
        {MOUSE_LEFT_CLICK, 0, false, true, 1},
        {MOUSE_LEFT_DOUBLE_CLICK, 0, false, true, 1},
        {KEY_UP, VK_SHIFT, false, false, 0},
    };
    EXPECT_EQ(r.seen, expected);
    EXPECT_EQ(window->getInputContext()->getKeyDownCount(), 0u);

    // Ctrl goes up over a widget that is gone before the update: its key-up
    // is dropped with it, and still Ctrl is not left down.
    gui->focus = reinterpret_cast<VYR::GUI::widget*>(&b);
    send(WM_KEYDOWN, VK_CONTROL);
    gui->focus = nullptr;
    send(WM_KEYUP, VK_CONTROL);
    window->getInputContext()->forgetWidget(reinterpret_cast<VYR::GUI::widget*>(&a));
    r.seen.clear();
    gui->update();
    EXPECT_EQ(r.seen, (std::vector<sighting>{{KEY_DOWN, VK_CONTROL, true, false, 1}}));
    EXPECT_FALSE(window->getInputContext()->keys[VK_CONTROL].cV());
}

TEST_F(WindowProc, aDropIsDeliveredAtOnceInOrderOrRefusedOverNoWidget)
{
    plat::window::setCursorPos(20, 90);
    const WPARAM drop = plat::window::makeDrop({"/x/one.stl", "/x/two.stl", "/x/three.ply"});
    EXPECT_EQ(send(WM_DROPFILES, drop), 0);
    EXPECT_EQ(gui->drops, (std::vector<std::string>{"/x/one.stl", "/x/two.stl", "/x/three.ply"}));
    // At the pointer in GUI coordinates, with each file's extension.
    ASSERT_EQ(gui->dropEvents.size(), 3u);
    EXPECT_EQ(gui->dropEvents[2].widget, reinterpret_cast<VYR::GUI::widget*>(&a));
    EXPECT_EQ(gui->dropEvents[2].sourceWidget, nullptr);
    EXPECT_EQ(gui->dropEvents[2].x, 20.0f);
    EXPECT_EQ(gui->dropEvents[2].y, 10.0f);
    EXPECT_EQ(gui->dropEvents[2].extension, ".ply");
    EXPECT_FALSE(gui->dropEvents[2].isDirectory);
    EXPECT_TRUE(drain().empty());
    plat::window::setCursorPos(80, 10);
    const WPARAM refused = plat::window::makeDrop({"/x/four.stl"});
    EXPECT_EQ(send(WM_DROPFILES, refused), 1);
    EXPECT_EQ(gui->drops.size(), 3u);
    // Either way the drop is released.
    EXPECT_TRUE(plat::window::dragQueryFiles(drop).empty());
    EXPECT_TRUE(plat::window::dragQueryFiles(refused).empty());
    // A folder is told as one, and has no extension.
    plat::window::setCursorPos(20, 90);
    const std::string folder = std::filesystem::temp_directory_path().string();
    send(WM_DROPFILES, plat::window::makeDrop({folder}));
    ASSERT_EQ(gui->dropEvents.size(), 4u);
    EXPECT_EQ(gui->dropEvents[3].path, folder);
    EXPECT_TRUE(gui->dropEvents[3].isDirectory);
    EXPECT_EQ(gui->dropEvents[3].extension, "");
}

TEST_F(WindowProc, systemCommandsReachTheWindow)
{
    struct Case {
        WPARAM command;
        std::vector<std::string> commands;
    } cases[] = {
        {SC_SCREENSAVE, {"screenSaver"}}, {SC_MONITORPOWER, {"monitorPower"}}, {0xF020, {}}, // minimize: neither
    };
    for (const auto& c : cases) {
        window->commands.clear();
        window->dirtyUpdate = false;
        send(WM_SYSCOMMAND, c.command);
        EXPECT_EQ(window->commands, c.commands) << c.command;
        EXPECT_TRUE(window->dirtyUpdate);
    }
}

// Workers take the GUI mutex to touch widgets: the window procedure holds
// it only while it handles a message.
TEST_F(WindowProc, theGuiIsFreeForOtherThreadsAfterEachMessage)
{
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {"move", WM_MOUSEMOVE, 0, makeLParam(10, 90)},
        {"press", WM_LBUTTONDOWN, 0, 0},
        {"drag", WM_MOUSEMOVE, 0, makeLParam(12, 90)},
        {"release", WM_LBUTTONUP, 0, 0},
        {"key", WM_KEYDOWN, 'E', 0},
        {"character", WM_CHAR, 'e', 0},
        {"wheel", WM_MOUSEWHEEL, makeWParam(0, 120), 0},
        {"leave", WM_MOUSELEAVE, 0, 0},
    };
    for (const auto& c : cases) {
        send(c.message, c.wParam, c.lParam);
        ASSERT_TRUE(gui->lockableFromAnotherThread()) << c.what;
    }
    send(WM_KEYUP, 'E');
    gui->update();
    EXPECT_TRUE(gui->lockableFromAnotherThread()) << "update";

    // And while a worker holds it, a message waits: the queue does not
    // change under the worker.
    std::atomic<bool> held{false};
    bool changedWhileHeld = false;
    std::thread worker([&] {
        gui->lockGuiMutex();
        held = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end && !changedWhileHeld) {
            changedWhileHeld = !window->getInputContext()->eventQueue.empty();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        gui->releaseGuiMutex();
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    move(30, 90);
    worker.join();
    EXPECT_FALSE(changedWhileHeld);
    EXPECT_FALSE(drain().empty());
}

TEST_F(WindowProc, sizeSetsTheContextAndZeroHeightBecomesOne)
{
    window->dirtyUpdate = window->dirtyRender = false;
    window->commands.clear();
    send(WM_SIZE, SIZE_RESTORED, makeLParam(640, 0));
    EXPECT_EQ(static_cast<int>(window->getRenderingContext()->width), 640);
    EXPECT_EQ(static_cast<int>(window->getRenderingContext()->height), 1);
    EXPECT_TRUE(window->dirtyUpdate && window->dirtyRender); // drawn again at the new size
    EXPECT_EQ(window->commands, (std::vector<std::string>{"restored", "resize 640 0"}));
    window->dirtyUpdate = window->dirtyRender = false;
    window->commands.clear();
    send(WM_SIZE, SIZE_MINIMIZED, makeLParam(0, 0));
    EXPECT_EQ(static_cast<int>(window->getRenderingContext()->width), 640);
    EXPECT_TRUE(window->dirtyUpdate && window->dirtyRender);
    EXPECT_EQ(window->commands, std::vector<std::string>{"minimized"});
    // Maximised: the window hears that, and its new size, width first.
    window->commands.clear();
    renderer.calls.clear();
    send(WM_SIZE, SIZE_MAXIMIZED, makeLParam(1024, 700));
    EXPECT_EQ(static_cast<int>(window->getRenderingContext()->width), 1024);
    EXPECT_EQ(static_cast<int>(window->getRenderingContext()->height), 700);
    EXPECT_EQ(window->commands, (std::vector<std::string>{"maximized", "resize 1024 700"}));
    EXPECT_EQ(renderer.calls, std::vector<std::string>{"resetDevice"});
    EXPECT_EQ(send(WM_CLOSE), 0);
    EXPECT_TRUE(window->isClosing());
}

} // namespace
