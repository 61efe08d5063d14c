// The engine window end to end under Xvfb: the application's loop creates a
// real window with an OpenGL context; input sent through XTest (xdotool)
// comes out of the window procedure as the input events the GUI drains;
// what the window drew is on the screen and in its snapshots; a close
// request from outside ends the loop. Also the shaped splash screen, as the
// screen shows it, until the loop's first pass ends.
#include "engine/core/img.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/windows/application.h"
#include "platform/gl/context.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"
#include "windowTestSupport.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <thread>

using namespace VYR::SYSTEM;
using namespace VYR::SYSTEM::INPUT;
namespace pw = plat::window;
namespace pt = plat::testing;

namespace {

constexpr int clientWidth = 320;
constexpr int clientHeight = 240;
// Top-left corner of the client area on the screen (y down); Xvfb has no
// window manager, so no frame.
constexpr int screenLeft = 100;
constexpr int screenTop = 100;

// What every frame shows: a background of 0.2, 0.4, 0.8, and a block in
// the bottom-left corner of the client area, so that a picture turned
// upside down or mirrored, or taken from the wrong place, differs.
constexpr int drawnRed = 51, drawnGreen = 102, drawnBlue = 204;
constexpr std::array<int, 3> background{drawnRed, drawnGreen, drawnBlue};
constexpr std::array<int, 3> block{230, 40, 20};
constexpr int blockWidth = 80, blockHeight = 60;

// The colour drawn at GUI (x, y) (from the bottom left).
std::array<int, 3> drawnAt(int x, int y) { return x < blockWidth && y < blockHeight ? block : background; }

// Whether rgbAt(x, y) over width x height shows what was drawn at GUI
// (left + x, bottom + y); the first pixel that does not, otherwise.
::testing::AssertionResult showsDrawing(
    int width, int height, int left, int bottom, const std::function<std::array<int, 3>(int, int)>& rgbAt)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto seen = rgbAt(x, y), want = drawnAt(left + x, bottom + y);
            if (seen != want)
                return ::testing::AssertionFailure()
                    << "at (" << x << ", " << y << ") " << seen[0] << " " << seen[1] << " " << seen[2] << " instead of "
                    << want[0] << " " << want[1] << " " << want[2];
        }
    return ::testing::AssertionSuccess();
}

// Red, green, blue of a 24-bit picture's pixel (x, y), row 0 at the bottom.
std::array<int, 3> rgbOf(const VYR::TEXTURE::img& picture, int x, int y)
{
    const std::uint8_t* p = picture.getPixelMemStart(x, y);
    return {p[2], p[1], p[0]};
}

struct rendererHolder {
    VYR::RENDERING::renderGL renderer;
};

// Records the input queue at each update instead of handing it to widgets.
class engineWindow : public rendererHolder, public winMain {
public:
    engineWindow() : winMain(&renderer, nullptr, false, false, "")
    {
        setCaption("engine window");
        const plat::win::POINT screen = pw::screenSize();
        setRect2D(screenLeft, static_cast<float>(screen.y - screenTop - clientHeight), clientWidth, clientHeight);
        guiUpdateEnabled = false;
    }

    bool update() override
    {
        guiLock lock(getGuiController());
        for (auto& [type, event] : getInputContext()->eventQueue)
            events.push_back(*event);
        getInputContext()->eventQueue.clear();
        return true;
    }
    void draw() override
    {
        renderer.clearFrame(0.2f, 0.4f, 0.8f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, blockWidth, blockHeight);
        glClearColor(block[0] / 255.0f, block[1] / 255.0f, block[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ++frames;
    }
    void windowIsClosing(bool&) override { closeRequested = true; }

    std::vector<inputEvent> events;
    int frames = 0;
    bool closeRequested = false;
};

class EngineWindowDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
    }

    // Opens the window with widget a on the left half of the client area and
    // b on the right half (GUI coordinates), and waits for its first frame.
    void open()
    {
        windowGui::setFactory(&testing_support::makeFakeGui);
        window = std::make_unique<engineWindow>();
        windowGui::setFactory(nullptr);
        static_cast<testing_support::fakeGui*>(window->getGuiController())->widgets = {&a, &b};
        app.addWin(window.get());
        ASSERT_TRUE(pumpUntil([&] { return window->frames > 0; })) << "no first frame";
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));
        ASSERT_NE(xid, "0");
    }

    void TearDown() override
    {
        if (window && window->getHWnd()) {
            window->closeWindow();
            app.runPass();
        }
    }

    bool pumpUntil(const std::function<bool()>& done) { return pt::runPassesUntil(app, done); }
    int xdotool(std::vector<std::string> args) { return pt::xdotoolOn(xid, std::move(args)); }

    struct seen {
        int type;
        const void* widget;
        bool operator==(const seen& o) const { return type == o.type && widget == o.widget; }
    };
    friend std::ostream& operator<<(std::ostream& out, const seen& s)
    {
        return out << "{" << s.type << ", " << s.widget << "}";
    }

    // The events queued since the last call, waiting until one of type last
    // has come.
    std::vector<seen> eventsUpTo(int last)
    {
        const auto has = [&] {
            for (std::size_t i = taken; i < window->events.size(); ++i)
                if (window->events[i].type == last)
                    return true;
            return false;
        };
        EXPECT_TRUE(pumpUntil(has)) << "no event " << last;
        std::vector<seen> out;
        for (; taken < window->events.size(); ++taken)
            out.push_back({window->events[taken].type, window->events[taken].widget});
        return out;
    }

    application app;
    std::unique_ptr<engineWindow> window;
    std::string xid;
    testing_support::fakeWidget a{0, 0, 160, clientHeight};
    testing_support::fakeWidget b{160, 0, clientWidth, clientHeight};
    std::size_t taken = 0;
};

TEST_F(EngineWindowDisplay, xtestInputBecomesTheSpecifiedEventSequences)
{
    open();
    // Client (40, 50) is GUI (40, 190): widget a.
    ASSERT_EQ(xdotool({"mousemove", "--window", "40", "50"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_MOVE_ENTER), (std::vector<seen>{{MOUSE_MOVE_ENTER, &a}}));
    EXPECT_EQ(window->events.back().x, 40.0f);
    EXPECT_EQ(window->events.back().y, 190.0f);

    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_LEFT_CLICK),
        (std::vector<seen>{{MOUSE_LEFT_DOWN, &a}, {MOUSE_LEFT_UP, &a}, {MOUSE_LEFT_CLICK, &a}}));

    // Down on a, a move within a, a move onto b, up on b: no click. Away from
    // the click first, or the press would be its double click.
    ASSERT_EQ(xdotool({"mousemove", "--window", "20", "120"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_MOVE), (std::vector<seen>{{MOUSE_MOVE, &a}}));
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_EQ(eventsUpTo(MOUSE_LEFT_DOWN), (std::vector<seen>{{MOUSE_LEFT_DOWN, &a}}));
    ASSERT_EQ(xdotool({"mousemove", "--window", "60", "50"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_DRAG_OVER), (std::vector<seen>{{MOUSE_LEFT_DRAG_ENTER, &a}, {MOUSE_DRAG_OVER, &a}}));
    ASSERT_EQ(xdotool({"mousemove", "--window", "260", "80"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_DRAG_OVER_ENTER),
        (std::vector<seen>{{MOUSE_LEFT_DRAG, &a}, {MOUSE_DRAG_OVER_LEAVE, &a}, {MOUSE_DRAG_OVER_ENTER, &b}}));
    const inputEvent& drag = window->events[window->events.size() - 3];
    EXPECT_EQ(drag.deltaX, 200.0f);
    EXPECT_EQ(drag.deltaY, -30.0f); // GUI y grows upwards: client y 50 to 80
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_LEFT_UP), (std::vector<seen>{{MOUSE_LEFT_DRAG_LEAVE, &a}, {MOUSE_LEFT_UP, &b}}));

    // Wheel up one notch, then down one: steps 1 and -1 at the mouse.
    ASSERT_EQ(xdotool({"click", "4"}), 0);
    EXPECT_EQ(eventsUpTo(MOUSE_WHEEL), (std::vector<seen>{{MOUSE_WHEEL, &b}}));
    EXPECT_EQ(window->events.back().wheel, 1.0f);
    EXPECT_EQ(window->events.back().x, 260.0f);
    ASSERT_EQ(xdotool({"click", "5"}), 0);
    eventsUpTo(MOUSE_WHEEL);
    EXPECT_EQ(window->events.back().wheel, -1.0f);

    // A key: down with its virtual-key code, its character, up. No widget has
    // the focus, so they go to the widget below the mouse.
    ASSERT_EQ(xdotool({"key", "--window", "a"}), 0);
    EXPECT_EQ(eventsUpTo(KEY_UP), (std::vector<seen>{{KEY_DOWN, &b}, {KEY_CHAR, &b}, {KEY_UP, &b}}));
    const std::size_t n = window->events.size();
    EXPECT_EQ(window->events[n - 3].key, 'A');
    EXPECT_EQ(window->events[n - 2].character, 'a');
    EXPECT_EQ(window->events[n - 2].key, 0);
    EXPECT_EQ(window->events[n - 1].key, 'A');
}

TEST_F(EngineWindowDisplay, theScreenAndTheSnapshotsShowWhatTheWindowDrew)
{
    open();
    pt::Capture screen;
    const auto drawnOnScreen = [&] {
        if (!pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, screen))
            return false;
        const auto p = screen.rgb(clientWidth / 2, clientHeight / 2);
        return p[0] == drawnRed && p[1] == drawnGreen && p[2] == drawnBlue;
    };

    EXPECT_TRUE(pumpUntil(drawnOnScreen)) << "the screen shows " << screen.rgb(clientWidth / 2, clientHeight / 2)[0];
    pt::writeArtifact(screen, "engine_system", "engineWindowOnScreen");
    EXPECT_TRUE(showsDrawing(clientWidth, clientHeight, 0, 0, [&](int x, int y) { return screen.rgb(x, y); }));

    VYR::TEXTURE::texture shot(&window->renderer);
    const int drawnBefore = window->frames;
    ASSERT_TRUE(window->takeSnapShot(shot));
    EXPECT_EQ(window->frames, drawnBefore + 1); // drawn again, not swapped
    ASSERT_EQ(shot.getWidth(), clientWidth);
    ASSERT_EQ(shot.getHeight(), clientHeight);
    ASSERT_EQ(shot.getColorBits(), 24);
    EXPECT_TRUE(showsDrawing(clientWidth, clientHeight, 0, 0, [&](int x, int y) { return rgbOf(shot, x, y); }));
    // A rectangle across the block's top-right corner, off the middle both ways.
    VYR::TEXTURE::texture part(&window->renderer);
    ASSERT_TRUE(window->takeSnapShot(part, 50, 30, 70, 45));
    ASSERT_EQ(part.getWidth(), 70);
    ASSERT_EQ(part.getHeight(), 45);
    EXPECT_TRUE(showsDrawing(70, 45, 50, 30, [&](int x, int y) { return rgbOf(part, x, y); }));

    // One pixel wide or high is a rectangle too: a 1 x 1 snapshot, and the
    // frame as the video recorder reads it, after the draw and before the
    // swap, in rows padded to 4 bytes.
    VYR::TEXTURE::texture dot(&window->renderer);
    ASSERT_TRUE(window->takeSnapShot(dot, 5, 5, 1, 1));
    ASSERT_EQ(dot.getWidth(), 1);
    ASSERT_EQ(dot.getHeight(), 1);
    EXPECT_EQ(rgbOf(dot, 0, 0), block);
    std::vector<std::uint8_t> column, row;
    bool columnRead = false, rowRead = false, hooked = false;
    window->addFrameDrawnHook(this, [&] {
        columnRead = window->captureFrame(5, 5, 1, 2, column);
        rowRead = window->captureFrame(5, 5, 2, 1, row);
        hooked = true;
    });
    window->refresh();
    ASSERT_TRUE(pumpUntil([&] { return hooked; })) << "no frame after the refresh";
    window->removeFrameDrawnHook(this);
    EXPECT_TRUE(columnRead);
    EXPECT_TRUE(rowRead);
    const auto b = std::uint8_t(block[2]), g = std::uint8_t(block[1]), r = std::uint8_t(block[0]);
    EXPECT_EQ(column, (std::vector<std::uint8_t>{b, g, r, 0, b, g, r, 0}));
    EXPECT_EQ(row, (std::vector<std::uint8_t>{b, g, r, b, g, r, 0, 0}));
    const int framesSoFar = window->frames;

    // An empty rectangle is refused before anything is drawn.
    EXPECT_FALSE(window->takeSnapShot(shot, 10, 10, 0, 20));
    EXPECT_FALSE(window->takeSnapShot(shot, 10, 10, 20, 0));
    EXPECT_EQ(window->frames, framesSoFar);
    const std::string file = (std::filesystem::temp_directory_path() / "snapshot.png").string();
    ASSERT_TRUE(window->takeSnapShot(file, 20, 30, 64, 48));
    VYR::TEXTURE::img saved;
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    ASSERT_TRUE(saved.loadFromFileInMemory(bytes.data(), bytes.size(), VYR::TEXTURE::img::PNG));
    ASSERT_EQ(saved.getWidth(), 64);
    ASSERT_EQ(saved.getHeight(), 48);
    EXPECT_TRUE(showsDrawing(64, 48, 20, 30, [&](int x, int y) { return rgbOf(saved, x, y); }));
    EXPECT_FALSE(window->takeSnapShot((std::filesystem::temp_directory_path() / "snapshot.xyz").string()));
}

TEST_F(EngineWindowDisplay, fullScreenFillsTheScreenWithoutAWindowManager)
{
    // Xvfb runs no window manager, so no one answers a request for full
    // screen: the window must cover the screen itself.
    open();
    struct place {
        int x = -1, y = -1, width = -1, height = -1;
        bool operator==(const place&) const = default;
    };
    // Where the X server has the window.
    const auto onServer = [&] {
        place p;
        const std::string text = pt::programOutput({"xdotool", "getwindowgeometry", "--shell", xid});
        std::sscanf(text.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &p.x, &p.y, &p.width, &p.height);
        return p;
    };
    const auto describe = [](const place& p) {
        return std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.width) + " x "
            + std::to_string(p.height);
    };
    // The screen pixel at (x, yDown).
    const auto pixel = [](int x, int yDown) {
        pt::Capture c;
        return pt::captureScreen(x, yDown, 1, 1, c) ? c.rgb(0, 0) : std::array<int, 3>{-1, -1, -1};
    };
    // The drawing seen at its corners, the block's, and the middle of a
    // client area at (left, top) on the screen (y down).
    const auto drawnOnScreenAt = [&](int left, int top, int width, int height) {
        window->refresh();
        const int bottom = top + height - 1;
        for (const auto& [x, y] :
            std::array<std::pair<int, int>, 8>{{{0, 0}, {blockWidth - 1, blockHeight - 1}, {blockWidth, 0},
                {0, blockHeight}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}}})
            if (pixel(left + x, bottom - y) != drawnAt(x, y))
                return false;
        return true;
    };
    const place windowed{screenLeft, screenTop, clientWidth, clientHeight};
    ASSERT_EQ(onServer(), windowed);
    const plat::win::POINT screen = pw::screenSize();
    const place full{0, 0, screen.x, screen.y};

    window->setFullScreen(true, false);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(pumpUntil([&] { return onServer() == full; })) << describe(onServer());
    EXPECT_TRUE(pumpUntil([&] { return drawnOnScreenAt(0, 0, screen.x, screen.y); }))
        << "the drawing does not cover the screen";

    window->setFullScreen(false, false);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(pumpUntil([&] { return onServer() == windowed; })) << describe(onServer());
    EXPECT_TRUE(pumpUntil([&] { return drawnOnScreenAt(screenLeft, screenTop, clientWidth, clientHeight); }))
        << "the window does not draw where it was";
}

TEST_F(EngineWindowDisplay, aCloseRequestFromOutsideEndsTheLoop)
{
    open();
    const plat::win::HWND hwnd = window->getHWnd();
    ASSERT_TRUE(pt::requestClose(pw::x11WindowId(hwnd)));

    // The loop itself waits for the request; should it never come, a
    // watchdog closes the window after the wait limit and the test fails.
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    bool forced = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(pt::waitLimitMs), [&] { return finished; })) {
            forced = true;
            pw::postMessage(hwnd, plat::win::WM_CLOSE, 0, 0);
        }
    });
    const int result = app.mainLoop();
    {
        std::lock_guard lock(m);
        finished = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_FALSE(forced) << "the close request never arrived";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(window->closeRequested);
    EXPECT_EQ(window->getHWnd(), 0u);
    EXPECT_FALSE(pw::isWindow(hwnd));
}

// ---- the splash screen -----------------------------------------------------------------

class SplashDisplay : public EngineWindowDisplay { };

TEST_F(SplashDisplay, theShapedSplashShowsUntilTheFirstPassEnds)
{
    // 120 x 80: a magenta border (the top-left colour, cut away) around an
    // orange field with a blue block; one magenta hole inside the field.
    const int w = 120, h = 80;
    VYR::TEXTURE::img picture(w, h, 24);
    const auto colourAt = [&](int x, int yDown) -> std::array<int, 3> {
        const bool border = x < 10 || yDown < 10 || x >= w - 10 || yDown >= h - 10;
        if (border || (x >= 30 && x < 40 && yDown >= 30 && yDown < 40))
            return {255, 0, 255};
        if (x >= 70 && x < 100 && yDown >= 20 && yDown < 60)
            return {0, 0, 255};
        return {255, 128, 0};
    };
    for (int yDown = 0; yDown < h; ++yDown)
        for (int x = 0; x < w; ++x) {
            const auto c = colourAt(x, yDown);
            std::uint8_t* p = picture.getPixelMemStart(x, h - 1 - yDown);
            p[0] = static_cast<std::uint8_t>(c[2]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[0]);
        }
    const std::string file = (std::filesystem::temp_directory_path() / "splash.bmp").string();
    ASSERT_TRUE(picture.saveToFile(file));

    const plat::win::POINT size = pw::screenSize();
    const int left = (size.x - w) / 2, top = (size.y - h) / 2;
    pt::Capture before, shown;
    ASSERT_TRUE(pt::captureScreen(left, top, w, h, before));
    const auto showsPicture = [&](const pt::Capture& screen) {
        // Shown pixels in the picture's colours, cut ones as the desktop was.
        for (int yDown = 0; yDown < h; ++yDown)
            for (int x = 0; x < w; ++x) {
                const auto c = colourAt(x, yDown);
                const bool cut = c == std::array<int, 3>{255, 0, 255};
                const auto expected = cut ? before.rgb(x, h - 1 - yDown) : c;
                if (screen.rgb(x, h - 1 - yDown) != expected)
                    return false;
            }
        return true;
    };

    app.addSplashScreen("splash", file);
    ASSERT_NE(app.getSplashScreenHWnd(), 0u);
    // Kept above the other windows: so the window layer holds it, and so the
    // X server tells a window manager (a bare X server stacks by mapping
    // order alone, so the screen cannot show it here).
    const plat::win::HWND splash = app.getSplashScreenHWnd();
    EXPECT_TRUE(pw::windowState(splash).topmost);
    EXPECT_NE(pw::getExStyle(splash) & plat::win::WS_EX_TOPMOST, 0u);
    if (pt::onPath("xprop")) {
        const std::string state
            = pt::programOutput({"xprop", "-id", std::to_string(pw::x11WindowId(splash)), "_NET_WM_STATE"});
        EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    } else {
        ADD_FAILURE() << "no xprop to read the splash's window state";
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pt::waitLimitMs);
    bool sawSplash = false;
    while (!sawSplash && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(pt::captureScreen(left, top, w, h, shown));
        sawSplash = showsPicture(shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pt::writeArtifact(shown, "engine_system", "splashOnScreen");
    EXPECT_TRUE(sawSplash) << "the screen never showed the shaped splash";

    // The first pass closes it, even with no window to draw.
    EXPECT_FALSE(app.runPass());
    EXPECT_FALSE(app.hasSplashScreen());
    pt::Capture after;
    const auto desktopAgain = [&] {
        pt::captureScreen(left, top, w, h, after);
        return after.pixels == before.pixels;
    };
    EXPECT_TRUE(pumpUntil(desktopAgain)) << "the splash stayed on the screen";
}

TEST_F(SplashDisplay, theProgramsSplashPictureIsCompiledIn)
{
    // Bitmap resource 102: a 420 x 220 rounded card on a magenta key.
    const int w = 420, h = 220;
    const plat::win::POINT size = pw::screenSize();
    const int left = (size.x - w) / 2, top = (size.y - h) / 2;
    pt::Capture before, shown;
    ASSERT_TRUE(pt::captureScreen(left, top, w, h, before));
    app.addSplashScreen("Plenvue", 102);
    ASSERT_NE(app.getSplashScreenHWnd(), 0u);
    // The card's plain gradient above the picture's marks, and the cut-away
    // corner showing what was below.
    const std::array<int, 3> card{20 + 30 * 20 / 219, 70 + 60 * 20 / 219, 140 + 80 * 20 / 219};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pt::waitLimitMs);
    bool sawSplash = false;
    while (!sawSplash && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(pt::captureScreen(left, top, w, h, shown));
        sawSplash = shown.rgb(w / 2, h - 1 - 20) == card && shown.rgb(0, h - 1) == before.rgb(0, h - 1)
            && shown.rgb(w - 1, 0) == before.rgb(w - 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pt::writeArtifact(shown, "engine_system", "programSplash");
    EXPECT_TRUE(sawSplash) << "the screen never showed the program's splash";
    EXPECT_FALSE(app.runPass());
    EXPECT_FALSE(app.hasSplashScreen());
}

} // namespace
