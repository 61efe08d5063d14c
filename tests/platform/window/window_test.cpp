// Window records, classes and the message queue, without a display.
#include "platform/image/codecs.h"
#include "platform/res/res.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/mainThread.h"
#include "platform/window/splash.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

using namespace plat::win;
namespace pw = plat::window;

namespace {

// What recordProc was handed, oldest first. It outlives a test, so SetUp empties it before tests
// count its entries or look at its last one.
std::vector<MSG> seen;
LRESULT recordProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    seen.push_back({h, m, w, l});
    // An arbitrary non-zero result: tests expect it back from dispatchMessage and sendMessage,
    // which shows that the call reached this procedure and returned its value.
    return 7;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        // The class outlives a test, and registering a taken name fails, so only the first test
        // registers it.
        if (!pw::isClassRegistered("WINDOW_TEST")) {
            ASSERT_TRUE(pw::registerClass({"WINDOW_TEST", CS_DBLCLKS, recordProc, 0, IDC_ARROW}));
        }
        // Takes out what an earlier test left queued. Nothing is dispatched here, so the leftovers
        // do not reach recordProc.
        MSG m;
        while (pw::peekMessage(m)) {
        }
    }
};

TEST_F(WindowTest, aTakenClassNameFailsWith1410AndAnUnknownOneWith1411)
{
    // The name alone decides: this class differs from the registered one in style and cursor and
    // is still refused.
    EXPECT_FALSE(pw::registerClass({"WINDOW_TEST", 0, recordProc, 0, 0}));
    EXPECT_EQ(getLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(pw::createWindow(0, "NO_SUCH_CLASS", "x", 0, 0, 0, 10, 10), 0u);
    EXPECT_EQ(getLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_FALSE(pw::unregisterClass("NO_SUCH_CLASS"));
    // Unregistering frees a name for a second registration. The last call frees it again, so the
    // test leaves no class behind.
    ASSERT_TRUE(pw::registerClass({"WINDOW_TEST_2", 0, recordProc, 0, 0}));
    EXPECT_TRUE(pw::unregisterClass("WINDOW_TEST_2"));
    EXPECT_TRUE(pw::registerClass({"WINDOW_TEST_2", 0, recordProc, 0, 0}));
    pw::unregisterClass("WINDOW_TEST_2");
}

TEST_F(WindowTest, handlesAscendAndAreNeverReused)
{
    const HWND a = pw::createWindow(0, "WINDOW_TEST", "a", 0, 0, 0, 10, 10);
    const HWND b = pw::createWindow(0, "WINDOW_TEST", "b", 0, 0, 0, 10, 10);
    EXPECT_LT(a, b);
    EXPECT_TRUE(pw::destroyWindow(a));
    EXPECT_FALSE(pw::isWindow(a));
    EXPECT_FALSE(pw::destroyWindow(a));
    // Made while b lives and a is gone: handing out a's number again would give a handle below b,
    // so c > b rules out reuse.
    const HWND c = pw::createWindow(0, "WINDOW_TEST", "c", 0, 0, 0, 10, 10);
    EXPECT_GT(c, b);
    pw::destroyWindow(b);
    pw::destroyWindow(c);
}

TEST_F(WindowTest, rectanglesStylesAndShowStateAreKept)
{
    const HWND h = pw::createWindow(WS_EX_APPWINDOW, "WINDOW_TEST", "t", WS_CAPTION, 10, 20, 300, 200);
    EXPECT_FALSE(pw::windowState(h).visible); // hidden until shown
    RECT r;
    ASSERT_TRUE(pw::getWindowRect(h, r));
    EXPECT_EQ(r.left, 10);
    // The rectangle holds edges, not a size: bottom is top 20 plus height 200.
    EXPECT_EQ(r.bottom, 220);
    ASSERT_TRUE(pw::setWindowPos(h, 5, 6, 400, 300, SWP_FRAMECHANGED));
    // The new client size reached the procedure before setWindowPos returned.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_SIZE);
    EXPECT_EQ(loWord(seen[0].lParam), 400);
    EXPECT_EQ(hiWord(seen[0].lParam), 300);
    // SWP_NOSIZE makes the two zeros count for nothing. The width stays 400, so right becomes 50 +
    // 400 = 450, and with no change of size no second WM_SIZE is recorded.
    ASSERT_TRUE(pw::setWindowPos(h, 50, 60, 0, 0, SWP_NOSIZE));
    pw::getWindowRect(h, r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 450);
    EXPECT_EQ(seen.size(), 1u);
    // The client area starts at the window's corner, now (50, 60), although the style has a
    // caption: 60 - 50 = 10 and 70 - 60 = 10.
    POINT p{60, 70};
    pw::screenToClient(h, p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);

    pw::setStyle(h, 0x10CC0000);
    EXPECT_EQ(pw::getStyle(h), 0x10CC0000u);
    EXPECT_TRUE(pw::setExStyle(h, WS_EX_TOPMOST));
    EXPECT_EQ(pw::getExStyle(h), static_cast<DWORD>(WS_EX_TOPMOST));
    EXPECT_FALSE(pw::setExStyle(h + 1000, WS_EX_TOPMOST));
    pw::setClassStyle(h, 0x22B);
    EXPECT_EQ(pw::getClassStyle(h), 0x22Bu);
    // Puts back the style SetUp registered the class with, since the class stays registered for
    // the tests that follow.
    pw::setClassStyle(h, CS_DBLCLKS);
    // The result is whether the window was visible before the call, not whether the call worked.
    EXPECT_FALSE(pw::showWindow(h, SW_SHOWMAXIMIZED)); // it was hidden
    EXPECT_TRUE(pw::windowState(h).visible);
    EXPECT_TRUE(pw::windowState(h).maximized);
    pw::showWindow(h, SW_RESTORE);
    EXPECT_FALSE(pw::windowState(h).maximized);
    pw::showWindow(h, SW_HIDE);
    EXPECT_FALSE(pw::windowState(h).visible);
    pw::setFullScreen(h, true);
    EXPECT_TRUE(pw::windowState(h).fullScreen);
    // A lone 0xE9 byte is not valid UTF-8, so this holds only if the text is kept byte for byte.
    pw::setWindowText(h, "caf\xE9");
    EXPECT_EQ(pw::getWindowText(h), "caf\xE9");
    int value = 3;
    pw::setUserData(h, &value);
    EXPECT_EQ(pw::getUserData(h), &value);
    pw::setProp(h, "skin", &value);
    EXPECT_EQ(pw::removeProp(h, "skin"), &value);
    EXPECT_EQ(pw::getProp(h, "skin"), nullptr);
    pw::destroyWindow(h);
}

TEST_F(WindowTest, postedMessagesArriveInOrderAndDispatchToTheClassProcedure)
{
    const HWND h = pw::createWindow(0, "WINDOW_TEST", "t", 0, 0, 0, 10, 10);
    EXPECT_TRUE(pw::postMessage(h, WM_VYR_UPDATE_TICK, 0, 0));
    EXPECT_TRUE(pw::postMessage(h, WM_VYR_RENDER_TICK, 1, 2));
    // A post to a handle that names no window is refused and queues nothing: after the two good
    // posts the third peekMessage below finds the queue empty.
    EXPECT_FALSE(pw::postMessage(h + 1000, WM_CLOSE, 0, 0));
    MSG m;
    ASSERT_TRUE(pw::peekMessage(m));
    EXPECT_EQ(m.message, WM_VYR_UPDATE_TICK);
    EXPECT_EQ(pw::dispatchMessage(m), 7);
    ASSERT_TRUE(pw::peekMessage(m));
    EXPECT_EQ(m.message, WM_VYR_RENDER_TICK);
    EXPECT_FALSE(pw::peekMessage(m));
    // A send does not go through the queue: the procedure has run, and its result is back, before
    // the next line looks at seen.
    EXPECT_EQ(pw::sendMessage(h, WM_CLOSE, 0, 0), 7);
    EXPECT_EQ(seen.back().message, WM_CLOSE);
    pw::destroyWindow(h);
}

TEST_F(WindowTest, getMessageSleepsUntilAWorkerPosts)
{
    const HWND h = pw::createWindow(0, "WINDOW_TEST", "t", 0, 0, 0, 10, 10);
    std::thread worker([h] {
        // Gives the main thread time to fall asleep in getMessage first. Should the post win the
        // race, the message is already queued and the test still passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pw::postMessage(h, WM_VYR_RENDER_TICK, 0, 0);
    });
    MSG m;
    pw::getMessage(m);
    EXPECT_EQ(m.message, WM_VYR_RENDER_TICK);
    worker.join();
    pw::destroyWindow(h);
}

TEST_F(WindowTest, workersRunOnTheMainThreadThroughThePump)
{
    const HWND h = pw::createWindow(0, "WINDOW_TEST", "t", 0, 0, 0, 10, 10);
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        // Blocks the worker until the main thread has run the lambda, which happens inside
        // getMessage in the loop below, and hands its result back.
        const int result = plat::runOnMainThread([&] {
            ranOnMain = plat::isMainThread();
            return 42;
        });
        EXPECT_EQ(result, 42);
        // A worker's sendMessage is marshalled the same way.
        EXPECT_EQ(pw::sendMessage(h, WM_USER, 0, 0), 7);
        // Posted last, so the loop below ends only after both marshalled calls are done.
        pw::postMessage(h, WM_CLOSE, 0, 0);
    });
    for (;;) {
        MSG m;
        // The loop takes messages without dispatching them, so WM_CLOSE never reaches recordProc
        // and the last entry in seen is the WM_USER the worker sent.
        pw::getMessage(m);
        if (m.message == WM_CLOSE)
            break;
    }
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(seen.back().message, WM_USER);
    pw::destroyWindow(h);
}

TEST_F(WindowTest, whatAMarshalledCallThrowsReachesItsCallerAndTheMainThreadGoesOn)
{
    // A worker's step that runs short on the main thread once left the
    // worker waiting for ever and took the exception into the pump.
    struct outcome {
        std::atomic<bool> caught{false};
        std::atomic<int> later{0};
    };
    // Hides the file's message list of the same name. The worker holds its own share, so the
    // outcome stays alive even if the worker is detached and outlasts the test.
    auto seen = std::make_shared<outcome>();
    std::thread worker([seen] {
        try {
            plat::runOnMainThread([] { throw std::bad_alloc(); });
        } catch (const std::bad_alloc&) {
            seen->caught = true;
        }
        // A second call shows that the main thread still serves others after the throw. Its result
        // must not be 0, which the loop below reads as "not done yet".
        seen->later = plat::runOnMainThread([] { return 5; });
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen->later.load() == 0 && std::chrono::steady_clock::now() < limit) {
        // Runs the waiting calls directly, with no window or message involved. The exception
        // belongs to the worker and must not come out here.
        EXPECT_NO_THROW(plat::drainMainThreadCalls());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (seen->later.load() == 0) {
        ADD_FAILURE() << "the worker still waits for its call";
        // Joining would hang on a worker that still waits, and destroying a joinable std::thread
        // ends the program.
        worker.detach();
        return;
    }
    worker.join();
    EXPECT_TRUE(seen->caught);
    EXPECT_EQ(seen->later.load(), 5);
}

} // namespace

namespace {

// Decodes a resource picture as the window layer does.
struct pictureSize : plat::image::frameSink {
    int width = 0, height = 0, bits = 0;
    // One buffer serves for all rows, each overwriting the last, because only the size and depth
    // are wanted. Four bytes a pixel hold a 32-bit row.
    std::vector<std::uint8_t> rowBytes;
    bool beginFrame(int w, int h, int b) override
    {
        width = w;
        height = h;
        bits = b;
        rowBytes.assign(static_cast<std::size_t>(w) * 4, 0);
        return true;
    }
    std::uint8_t* row(int) override { return rowBytes.data(); }
    void setPalette(const std::uint8_t*, int) override { }
    void endFrame() override { }
};

} // namespace

// The splash's picture: a 24-bit BMP, its rows stored bottom-up and padded
// to four bytes, comes out top-down, three bytes a pixel, unpadded.
TEST(SplashPicture, aBmpDecodesIntoTopDownBlueGreenRedRows)
{
    // A row is 3 * 3 = 9 bytes, padded to 12. The pixels follow 54 bytes of headers: 14 for the
    // file and 40 for the picture.
    const int width = 3, height = 2, stride = 12;
    std::vector<std::uint8_t> bmp(54 + stride * height, 0);
    // Writes a number in the little-endian order that BMP headers use.
    auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, std::uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height means that the bottom row is stored first.
    put32(22, height);
    bmp[26] = 1;
    bmp[28] = 24;
    // Bottom row first: pixel (x, y) holds blue x, green y, red 200.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row y = 1 lies at 54 and row y = 0 at 54 + 12 = 66, so pixel (2, 0) starts at 66 + 6
            // = 72.
            std::uint8_t* p = &bmp[54 + std::size_t((height - 1 - y) * stride + x * 3)];
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = 200;
        }
    int w = 0, h = 0;
    std::vector<std::uint8_t> bgr;
    ASSERT_TRUE(pw::decodeBmp(bmp.data(), bmp.size(), w, h, bgr));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(bgr, (std::vector<std::uint8_t>{0, 0, 200, 1, 0, 200, 2, 0, 200, 0, 1, 200, 1, 1, 200, 2, 1, 200}));
    // Twenty bytes end inside the headers, so the picture is refused.
    EXPECT_FALSE(pw::decodeBmp(bmp.data(), 20, w, h, bgr));
}

TEST(WindowResources, cursorAndIconResourcesHaveStableHandlesOfTheirOwn)
{
    const HCURSOR resize = pw::loadCursorResource(2002);
    const HCURSOR dragCase = pw::loadCursorResource(2003);
    ASSERT_NE(resize, 0u);
    ASSERT_NE(dragCase, 0u);
    EXPECT_EQ(pw::loadCursorResource(2002), resize); // compared by handle, as the panel does
    EXPECT_NE(resize, dragCase);
    for (const HCURSOR system : {IDC_ARROW, IDC_SIZEWE, IDC_HAND})
        EXPECT_NE(resize, system);
    const HICON icon = pw::loadIconResource(1000);
    ASSERT_NE(icon, 0u);
    EXPECT_NE(icon, IDI_WINLOGO);

    // Cleared first, so that the code checked below can only come from the failed load.
    setLastError(0);
    EXPECT_EQ(pw::loadCursorResource(1000), 0u); // an icon, not a cursor
    EXPECT_EQ(getLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(pw::loadIconResource(2002), 0u);
    // Above 65535, the largest 16-bit resource id. Cut to 16 bits it would become 4464 instead of
    // being refused.
    EXPECT_EQ(pw::loadCursorResource(70000), 0u);
}

TEST(WindowResources, cursorPicturesAre32BitPngsWithTheirHotSpotInside)
{
    // A hotX of -1 marks a resource that has no hot spot, for which hotSpot must return false.
    struct expected {
        unsigned id;
        const char* type;
        int hotX, hotY;
    };
    for (const expected e :
        {expected{2002, "CURSOR", 15, 15}, expected{2003, "CURSOR", 0, 0}, expected{1000, "ICON", -1, -1}}) {
        SCOPED_TRACE(e.id);
        const plat::res::handle h = plat::res::find(e.id, e.type);
        ASSERT_NE(h, 0u);
        pictureSize picture;
        std::vector<plat::image::propertyItem> properties;
        std::string reason;
        ASSERT_TRUE(plat::image::decode(
            plat::image::codec::png, plat::res::data(h), plat::res::size(h), picture, properties, reason))
            << reason;
        EXPECT_EQ(picture.bits, 32);
        EXPECT_LE(picture.width, 256);
        int x = -1, y = -1;
        EXPECT_EQ(plat::res::hotSpot(h, x, y), e.hotX >= 0);
        if (e.hotX >= 0) {
            EXPECT_EQ(x, e.hotX);
            EXPECT_EQ(y, e.hotY);
            EXPECT_LT(x, picture.width);
            EXPECT_LT(y, picture.height);
        }
    }
}
