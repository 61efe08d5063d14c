// A real window under Xvfb: GL draws into it, and input sent through XTest
// comes back as window messages.
#include "platform/gl/context.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/virtualKeys.h"
#include "platform/window/registry.h"
#include "platform/window/splash.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"

#include <GL/glew.h>
#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace plat::win;
namespace pw = plat::window;
using plat::testing::DisplayFixture;

namespace {

class WindowDisplay : public DisplayFixture {
protected:
    bool received(UINT message)
    {
        return pumpUntil([&](const MSG& m) { return m.message == message; });
    }
};

TEST_F(WindowDisplay, aClearedFrameReadsBackInItsColour)
{
    glViewport(0, 0, clientWidth, clientHeight);
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "platform_window", "clearedFrame");
    const auto centre = capture.rgb(160, 120);
    EXPECT_EQ(centre[0], 0);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(capture.rgb(0, 0)[0], 255); // bottom-left corner
    EXPECT_EQ(capture.rgb(0, clientHeight - 1)[0], 0);
    EXPECT_TRUE(plat::gl::swapBuffers(hwnd_));
}

// A rectangle of the back buffer shown without a swap: the window shows it
// there and keeps the last swapped frame everywhere else, so a change to
// one small part of a window costs no whole frame.
TEST_F(WindowDisplay, anAreaOfTheBackBufferShowsWithoutASwap)
{
    if (!plat::gl::canPresentArea())
        GTEST_SKIP() << "the GL driver cannot show part of a back buffer";
    auto fill = [](float r, float g, float b) {
        glViewport(0, 0, clientWidth, clientHeight);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // The window at (0, 0) on the screen: GL's row y is the screen's row
    // clientHeight - 1 - y.
    auto screenShows = [&](int x, int y, std::array<int, 3> colour) {
        plat::testing::Capture c;
        return plat::testing::captureScreen(x, clientHeight - 1 - y, 1, 1, c) && c.rgb(0, 0) == colour;
    };
    auto waitFor = [&](const std::function<bool()>& shown) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::waitLimitMs);
        while (!shown() && std::chrono::steady_clock::now() < end)
            pumpIdle(20);
        return shown();
    };
    fill(0, 0, 1);
    ASSERT_TRUE(plat::gl::swapBuffers(hwnd_));
    ASSERT_TRUE(waitFor([&] { return screenShows(160, 120, {0, 0, 255}); }));
    fill(1, 0, 0);
    EXPECT_FALSE(plat::gl::presentArea(hwnd_, 10, 20, 0, 40));
    ASSERT_TRUE(plat::gl::presentArea(hwnd_, 10, 20, 30, 40));
    // Inside, at its four corners, red; just outside each edge, blue.
    EXPECT_TRUE(waitFor([&] {
        return screenShows(10, 20, {255, 0, 0}) && screenShows(39, 20, {255, 0, 0}) && screenShows(10, 59, {255, 0, 0})
            && screenShows(39, 59, {255, 0, 0});
    }));
    for (const auto& [x, y] : {std::pair{9, 30}, std::pair{40, 30}, std::pair{20, 19}, std::pair{20, 60}})
        EXPECT_TRUE(screenShows(x, y, {0, 0, 255})) << x << ", " << y;
    EXPECT_TRUE(screenShows(160, 120, {0, 0, 255}));
}

// A context is made current only on a window that draws with GL, never on
// the splash's shaped window, and stays usable on its own window.
TEST_F(WindowDisplay, aContextIsMadeCurrentOnlyOnAWindowThatDrawsWithGL)
{
    const std::vector<std::uint8_t> bgr(16 * 16 * 3, 200), mask(16 * 16, 1);
    const HWND shaped = pw::createShapedWindow("splash", 400, 0, 16, 16, bgr, mask);
    ASSERT_NE(shaped, 0u);
    EXPECT_FALSE(plat::gl::makeCurrent(shaped, context_));
    EXPECT_FALSE(plat::gl::makeCurrent(hwnd_, nullptr));
    EXPECT_TRUE(plat::gl::makeCurrent(hwnd_, context_));
    pw::destroyWindow(shaped);
}

TEST_F(WindowDisplay, xtestInputArrivesAsWindowMessages)
{
    ASSERT_EQ(xdotool({"mousemove", "--window", "40", "50"}), 0);
    ASSERT_TRUE(pumpUntil(
        [](const MSG& m) { return m.message == WM_MOUSEMOVE && loWord(m.lParam) == 40 && hiWord(m.lParam) == 50; }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(received(WM_LBUTTONUP));
    ASSERT_EQ(xdotool({"click", "4"}), 0); // wheel up
    ASSERT_TRUE(pumpUntil(
        [](const MSG& m) { return m.message == WM_MOUSEWHEEL && static_cast<std::int16_t>(hiWord(m.wParam)) == 120; }));
    ASSERT_EQ(xdotool({"key", "--window", "a"}), 0);
    ASSERT_TRUE(pumpUntil([](const MSG& m) { return m.message == WM_CHAR && m.wParam == 'a'; }));
    ASSERT_TRUE(pumpUntil([](const MSG& m) { return m.message == WM_KEYUP && m.wParam == 'A'; }));
    ASSERT_EQ(xdotool({"key", "--window", "Return"}), 0);
    ASSERT_TRUE(pumpUntil([](const MSG& m) { return m.message == WM_CHAR && m.wParam == 13; }));
}

TEST_F(WindowDisplay, aDoubleClickComesAsDownUpDoubleClickUp)
{
    ASSERT_EQ(xdotool({"mousemove", "--window", "20", "20"}), 0);
    ASSERT_TRUE(received(WM_MOUSEMOVE));
    messages_.clear();
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "50", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&](const MSG& m) { return m.message == WM_LBUTTONDBLCLK; }));
    ASSERT_TRUE(received(WM_LBUTTONUP));
    std::vector<UINT> buttons;
    for (const auto& m : messages_)
        if (m.message >= WM_LBUTTONDOWN && m.message <= WM_LBUTTONDBLCLK)
            buttons.push_back(m.message);
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(WindowDisplay, aDragOutsideTheWindowEndsWithItsButtonUpClamped)
{
    ASSERT_EQ(xdotool({"mousemove", "--window", "100", "100"}), 0);
    ASSERT_TRUE(received(WM_MOUSEMOVE));
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(received(WM_LBUTTONDOWN));
    ASSERT_EQ(xdotool({"mousemove", "600", "500"}), 0); // screen coordinates, outside
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(pumpUntil([](const MSG& m) {
        return m.message == WM_LBUTTONUP && loWord(m.lParam) == clientWidth - 1 && hiWord(m.lParam) == clientHeight - 1;
    }));
}

TEST_F(WindowDisplay, pushedSdlEventsAreTranslatedByThePump)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = pw::nativeWindowId(hwnd_);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_TRUE(received(WM_CLOSE));
}

// With video on, getMessage waits in SDL's queue: a worker's post wakes it
// there. Were the post not to wake it, the worker would rescue it with an
// event of its own after the wait limit.
TEST_F(WindowDisplay, aWorkersPostWakesGetMessageWaitingForSdl)
{
    pumpIdle();
    std::atomic<bool> received{false}, rescued{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pw::postMessage(hwnd_, WM_VYR_RENDER_TICK, 7, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::waitLimitMs);
        while (!received && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!received) {
            rescued = true;
            SDL_Event nudge{};
            nudge.type = SDL_USEREVENT;
            SDL_PushEvent(&nudge);
        }
    });
    MSG m{};
    do
        pw::getMessage(m);
    while (m.message != WM_VYR_RENDER_TICK);
    received = true;
    worker.join();
    EXPECT_FALSE(rescued.load());
    EXPECT_EQ(m.wParam, 7u);
}

// The splash shows its picture as given, row by row, where it was put: on
// the screen's left edge too.
TEST_F(WindowDisplay, aShapedWindowShowsItsPictureRowByRow)
{
    const int width = 8, height = 4, top = 400;
    std::vector<std::uint8_t> bgr(std::size_t(width * height * 3), 0), mask(std::size_t(width * height), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr[std::size_t((y * width + x) * 3 + (y % 2 ? 1 : 2))] = 255; // red rows and green rows
    for (const int left : {600, 0}) {
        const HWND splash = pw::createShapedWindow("splash", left, top, width, height, bgr, mask);
        ASSERT_NE(splash, 0u);
        auto showsThePicture = [&] {
            plat::testing::Capture c;
            if (!plat::testing::captureScreen(left, top, width, height, c))
                return false;
            for (int y = 0; y < height; ++y)
                for (int x : {0, width / 2, width - 1})
                    if (c.rgb(x, height - 1 - y)
                        != (y % 2 ? std::array<int, 3>{0, 255, 0} : std::array<int, 3>{255, 0, 0}))
                        return false;
            return true;
        };
        bool shown = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::waitLimitMs);
        while (!(shown = showsThePicture()) && std::chrono::steady_clock::now() < end)
            pumpIdle(50);
        EXPECT_TRUE(shown) << "at x " << left;
        pw::destroyWindow(splash);
    }
}

// A window has a frame (a title bar and borders) only when its style has the
// whole caption and is not a popup, as on Windows.
TEST_F(WindowDisplay, onlyACaptionedWindowThatIsNoPopupHasAFrame)
{
    if (!pw::isClassRegistered("FRAME_TEST")) {
        ASSERT_TRUE(pw::registerClass({"FRAME_TEST", 0, nullptr, 0, IDC_ARROW}));
    }
    struct row {
        DWORD style;
        bool framed;
    };
    for (const row r : {row{WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, true}, row{WS_POPUP, false},
             row{WS_POPUP | WS_CAPTION, false}, row{WS_DLGFRAME | WS_SYSMENU, false}}) {
        const HWND h = pw::createWindow(0, "FRAME_TEST", "frame", r.style, 400, 0, 64, 64);
        ASSERT_NE(h, 0u) << std::hex << r.style;
        auto* sdl = static_cast<SDL_Window*>(pw::nativeWindow(h));
        ASSERT_NE(sdl, nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) == 0, r.framed) << std::hex << r.style;
        pw::destroyWindow(h);
    }
}

// A disabled window (the owner of a box on screen) gets no moves; enabled
// again, it hears where the pointer rests, or it would go on taking the
// pointer for where it last heard of it (keys went to the widget there).
TEST_F(WindowDisplay, aWindowEnabledAgainHearsWhereThePointerRests)
{
    const auto at = [](int x, int y) {
        return [=](const MSG& m) { return m.message == WM_MOUSEMOVE && m.lParam == makeLParam(x, y); };
    };
    ASSERT_EQ(xdotool({"mousemove", "--window", "40", "50"}), 0);
    ASSERT_TRUE(pumpUntil(at(40, 50)));
    pw::enableWindow(hwnd_, false);
    ASSERT_EQ(xdotool({"mousemove", "--window", "60", "70"}), 0);
    // Pumped until SDL has seen the move, which the disabled window drops.
    const auto waitEnd = SDL_GetTicks64() + plat::testing::waitLimitMs;
    for (int x = 0, y = 0; SDL_GetTicks64() < waitEnd; pumpIdle(20)) {
        SDL_GetMouseState(&x, &y);
        if (x == 60 && y == 70)
            break;
    }
    for (const MSG& m : messages_)
        EXPECT_FALSE(at(60, 70)(m)) << "a disabled window took a move";
    pw::enableWindow(hwnd_, true);
    EXPECT_TRUE(pumpUntil(at(60, 70)));
}

TEST_F(WindowDisplay, theClassCursorShowsWhenTheMouseComesIn)
{
    ASSERT_EQ(xdotool({"mousemove", "--window", "10", "10"}), 0);
    ASSERT_TRUE(received(WM_MOUSEMOVE));
    ASSERT_EQ(xdotool({"mousemove", "700", "700"}), 0); // out again
    ASSERT_TRUE(received(WM_MOUSELEAVE));
    const HCURSOR resize = pw::loadCursorResource(2002);
    ASSERT_TRUE(pw::setClassCursor(hwnd_, resize));
    ASSERT_EQ(xdotool({"mousemove", "--window", "30", "30"}), 0);
    ASSERT_TRUE(received(WM_MOUSEMOVE));
    EXPECT_EQ(SDL_GetCursor(), pw::detail::sdlCursor(resize));
    ASSERT_TRUE(pw::setClassCursor(hwnd_, IDC_ARROW)); // under the mouse: at once
    EXPECT_EQ(SDL_GetCursor(), pw::detail::sdlCursor(IDC_ARROW));
    EXPECT_NE(pw::detail::sdlCursor(resize), pw::detail::sdlCursor(IDC_ARROW));
}

TEST_F(WindowDisplay, aClassWithTheIconResourceGivesItsWindowsThatIcon)
{
    if (!pw::isClassRegistered("ICON_TEST")) {
        ASSERT_TRUE(pw::registerClass({"ICON_TEST", 0, nullptr, pw::loadIconResource(1000), IDC_ARROW}));
    }
    const HWND withIcon = pw::createWindow(0, "ICON_TEST", "icon", WS_POPUP, 400, 0, 64, 64);
    ASSERT_NE(withIcon, 0u);
    int width = 0, height = 0;
    EXPECT_TRUE(plat::testing::windowIconSize(pw::x11WindowId(withIcon), width, height));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    EXPECT_FALSE(plat::testing::windowIconSize(pw::x11WindowId(hwnd_), width, height)); // the stock icon
    pw::destroyWindow(withIcon);
}

} // namespace
