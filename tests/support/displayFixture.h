// Support for display tests (files *_display_test.cpp, run under Xvfb with
// Mesa's software OpenGL): a shown window with a GL context, a pump that
// waits for expected messages, xdotool input, and captures compared with
// reference pictures, written where a person can look at them.
#pragma once

#include "platform/win/types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace plat::testing {

// How long a display test waits for what must come (a first frame, a
// window, an answer to input, a window at rest). A wait that is met returns
// at once, so the bound only fails, and it has to hold on two cores shared
// with other work: there the software rasteriser's first frame, its shaders
// compiled under the sanitizers, has taken over five seconds, and a case
// over twenty to open.
inline constexpr int waitLimitMs = 120000;

// A frame read back from GL: rows bottom-up, BGR, rows padded to 4 bytes.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // Red, green, blue of the pixel at (x, y), y upwards from the bottom row.
    std::array<int, 3> rgb(int x, int y) const;
};

// Reads the current context's back buffer (x, y from the bottom left).
bool captureBackBuffer(int x, int y, int width, int height, Capture& capture);

// Writes <build>/test-artifacts/<suite>/<name>.png.
bool writeArtifact(const Capture& capture, const std::string& suite, const std::string& name);

// Compares with tests/reference/<suite>/<name>.png: a pixel matches when each
// channel is within channelTolerance (4), the image when at most
// mismatchFraction (0.2 %) of its pixels do not. Writes the capture as an
// artifact, and on a mismatch also .expected.png and .diff.png. With
// PLENVUE_UPDATE_REFERENCES=1 it writes the reference.
::testing::AssertionResult matchesReference(const Capture& capture, const std::string& suite, const std::string& name,
    int channelTolerance = 4, double mismatchFraction = 0.002);

// Runs a program with argv (no shell) and waits; its exit status or -1.
int runProgram(const std::vector<std::string>& argv);

// Runs a program with argv (no shell), waits, and returns what it printed on
// its standard output ("" when it could not be started).
std::string programOutput(const std::vector<std::string>& argv);

// Whether a program of that name is in a folder of PATH.
bool onPath(const std::string& program);

// What the X screen shows in a rectangle (screen pixels, y downwards from
// the top-left), read from the root window: the picture a person would see,
// shaped windows and all. Rows bottom-up as the other captures.
bool captureScreen(int x, int y, int width, int height, Capture& capture);

// Releases every mouse button and key the X server holds down. Runs after
// every test of an executable that links this support; before each test the
// pointer moves to (1270, 1015), outside every test window.
void releaseHeldInput();

// Asks X window `xid` to close as a window manager's close button does
// (a WM_DELETE_WINDOW client message).
bool requestClose(unsigned long xid);

// The size of the first picture of X window `xid`'s icon (_NET_WM_ICON);
// false when it has none.
bool windowIconSize(unsigned long xid, int& width, int& height);

// A window shown on the screen's top level: its X id, its title
// (_NET_WM_NAME, else WM_NAME) and its class (WM_CLASS; "" for none, as
// SDL's own box has).
struct ShownWindow {
    unsigned long id = 0;
    std::string title;
    std::string className;
};

// The windows shown (viewable) on the screen's top level, bottom first.
std::vector<ShownWindow> shownWindows();

// Whether SDL shows its own message box on the X server DISPLAY names, as
// SDL itself answers: a probe program asks SDL for a box with a title of its
// own, as the program asks, in a process group of its own (SDL shows the box
// from a forked copy). The box on the screen says yes, the call failing says
// no; the group is ended either way, and the box is gone from the screen
// when this returns. Empty, with why, when neither came within two minutes.
std::optional<bool> sdlShowsItsBox(std::string& why);

// The processes that thread `tid` of this process started and that still
// run, at most `capacity` of them, read without allocating (a thread may
// look while another forks: under the address sanitizer, a fork while some
// other thread allocates can leave the copy a lock held for ever); -1 when
// the kernel does not tell.
int childrenOfThread(pid_t tid, pid_t* ids, int capacity);

// One shown 320x240 window at (0, 0) with its own GL context, current, no
// multisampling, swap interval 0. Skips the test when there is no display.
class DisplayFixture : public ::testing::Test {
public:
    static constexpr int clientWidth = 320;
    static constexpr int clientHeight = 240;

protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps and dispatches until `done` holds for a message sent to the
    // window, or timeoutMs pass (then false). Every message is kept in
    // messages_.
    bool pumpUntil(const std::function<bool(const win::MSG&)>& done, int timeoutMs = waitLimitMs);
    // Pumps until no message has come for `quietMs`.
    void pumpIdle(int quietMs = 100);
    // xdotool with the window's X id placed after "--window".
    int xdotool(std::vector<std::string> args);
    std::string windowIdText() const;
    bool makeCurrent();

    win::HWND hwnd_ = 0;
    void* context_ = nullptr;
    std::vector<win::MSG> messages_;
};

} // namespace plat::testing
