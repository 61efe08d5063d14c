// SDL events become the window messages the engine's procedure expects.
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/virtualKeys.h"
#include "platform/window/registry.h"
#include "platform/window/sdlEvents.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace plat::win;
namespace pw = plat::window;

namespace {

LRESULT nullProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Gives each test a new window and builds SDL events addressed to it. The translation remembers
// things between events, among them the last pointer position, the run of presses, the keys down
// and the files of a drop, so the order of the calls in a test is part of what it checks.
class SdlEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs for every test while the classes stay registered, hence the check first. The
        // two differ only in name and in CS_DBLCLKS, which is what lets a window receive double
        // click messages.
        for (const char* name : {"SDL_EVENTS_DBL", "SDL_EVENTS_PLAIN"})
            if (!pw::isClassRegistered(name))
                pw::registerClass({name, std::strcmp(name, "SDL_EVENTS_DBL") == 0 ? CS_DBLCLKS : 0u, nullProc, 0, 0});
        hwnd = pw::createWindow(0, "SDL_EVENTS_DBL", "t", 0, 0, 0, 200, 100);
        ASSERT_NE(hwnd, 0u);
        // Needed by the drop test, since a window takes no files until this is called for it.
        pw::dragAcceptFiles(hwnd, true);
        id = pw::nativeWindowId(hwnd);
    }
    void TearDown() override { pw::destroyWindow(hwnd); }

    // Starts from an empty vector on each call, so a size checked in a test counts the messages of
    // that one event.
    std::vector<MSG> translate(const SDL_Event& e)
    {
        std::vector<MSG> out;
        plat::window::detail::translateEvent(e, out);
        return out;
    }
    // clicks is SDL's own count of presses in quick succession, which goes on past 2; the tests
    // set it by hand instead of depending on timing.
    SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = clicks;
        return e;
    }
    // Takes the scancode and the keycode apart so that a test can pair them as a layout other than
    // the American one does.
    SDL_Event key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    SDL_Event windowEvent(Uint8 what, int d1 = 0, int d2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = what;
        e.window.data1 = d1;
        e.window.data2 = d2;
        return e;
    }

    HWND hwnd = 0;
    std::uint32_t id = 0;
};

TEST_F(SdlEventsTest, mousePositionsAreClampedToTheClientArea)
{
    // Row two pulls -5 up to 0, and row three brings 250, 150 down to 199, 99, the last position
    // inside a window of 200 by 100. In the last row 199 is already the final column and stays,
    // while -1 becomes 0.
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {{10, 20, 10, 20}, {-5, 50, 0, 50}, {250, 150, 199, 99}, {199, -1, 199, 0}};
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = c.x;
        e.motion.y = c.y;
        const auto out = translate(e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
        EXPECT_EQ(loWord(out[0].lParam), c.wantX) << c.x;
        EXPECT_EQ(hiWord(out[0].lParam), c.wantY) << c.y;
    }
}

TEST_F(SdlEventsTest, buttonsCarryTheirFlagsAndEvenClicksAreDoubleClicks)
{
    // Puts the pointer at 5, 6 first. Without this the press below would bring a WM_MOUSEMOVE
    // ahead of it, and neither the size of 1 nor down[0] would hold.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = 5;
    move.motion.y = 6;
    ASSERT_EQ(translate(move).size(), 1u);
    auto down = translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 1));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(down[0].wParam & MK_LBUTTON, MK_LBUTTON);
    auto up = translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6, 1));
    EXPECT_EQ(up[0].message, WM_LBUTTONUP);
    // The flags describe the buttons after the event: set in the press's own message, already
    // clear in the release's.
    EXPECT_EQ(up[0].wParam & MK_LBUTTON, 0u);

    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 2))[0].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6, 2))[0].message, WM_LBUTTONUP);
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 3))[0].message, WM_LBUTTONDOWN);
    // Only the second press of each pair is checked. The middle button's pair is counted 3 and 4,
    // so there too the even one is the double click.
    translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6, 1));
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6, 2))[0].message, WM_RBUTTONDBLCLK);
    translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6, 3));
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6, 4))[0].message, WM_MBUTTONDBLCLK);
    EXPECT_TRUE(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 6)).empty());
}

TEST_F(SdlEventsTest, aPressWhereNoMoveWasReportedComesAfterAMoveThere)
{
    // A window shown under a pointer standing still: no motion, then a press.
    const auto press = translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 30));
    ASSERT_EQ(press.size(), 2u);
    EXPECT_EQ(press[0].message, WM_MOUSEMOVE);
    // The move goes out before the button counts as down, so it does not look like a drag.
    EXPECT_EQ(press[0].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(loWord(press[0].lParam), 40);
    EXPECT_EQ(hiWord(press[0].lParam), 30);
    EXPECT_EQ(press[1].message, WM_LBUTTONDOWN);
    // The release in the same place needs no move; one elsewhere does.
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 30)).size(), 1u);
    const auto moved = translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 41, 30));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(loWord(moved[0].lParam), 41);
    // After the pointer left, coming back to the same place is reported again.
    translate(windowEvent(SDL_WINDOWEVENT_LEAVE));
    EXPECT_EQ(translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 41, 30)).size(), 2u);
}

TEST_F(SdlEventsTest, aRunOfPressesStartsAgainInAnotherWindow)
{
    // Sends a full press and release and returns the press's message. It reads the last one
    // because a move may come before it, and gives 0 when the window took nothing.
    const auto leftDown = [&](HWND in, Uint8 clicks) {
        SDL_Event e = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, clicks);
        e.button.windowID = pw::nativeWindowId(in);
        const auto out = translate(e);
        e.type = SDL_MOUSEBUTTONUP;
        translate(e);
        return out.empty() ? 0u : out.back().message;
    };
    // SDL's count goes on across windows: a press in a window that then
    // goes away, and a double click at the same place in this one.
    const HWND other = pw::createWindow(0, "SDL_EVENTS_DBL", "o", 0, 0, 0, 50, 50);
    EXPECT_EQ(leftDown(other, 1), WM_LBUTTONDOWN);
    pw::destroyWindow(other);
    // SDL counts 2 here, but this is the first press of the run in hwnd and so stays plain. From
    // then on the place in the run decides: 3 is the second press and a double click, 4 the third
    // and plain, 5 the fourth and a double click.
    EXPECT_EQ(leftDown(hwnd, 2), WM_LBUTTONDOWN);
    EXPECT_EQ(leftDown(hwnd, 3), WM_LBUTTONDBLCLK);
    EXPECT_EQ(leftDown(hwnd, 4), WM_LBUTTONDOWN);
    EXPECT_EQ(leftDown(hwnd, 5), WM_LBUTTONDBLCLK);
    // A press no window takes ends the run too.
    EXPECT_EQ(leftDown(hwnd, 1), WM_LBUTTONDOWN);
    pw::enableWindow(hwnd, false);
    EXPECT_EQ(leftDown(hwnd, 2), 0u);
    pw::enableWindow(hwnd, true);
    EXPECT_EQ(leftDown(hwnd, 3), WM_LBUTTONDOWN);
    EXPECT_EQ(leftDown(hwnd, 4), WM_LBUTTONDBLCLK);
}

TEST_F(SdlEventsTest, aClassWithoutDoubleClicksGetsPlainDowns)
{
    const HWND plain = pw::createWindow(0, "SDL_EVENTS_PLAIN", "p", 0, 0, 0, 50, 50);
    SDL_Event e = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 2);
    e.button.windowID = pw::nativeWindowId(plain);
    EXPECT_EQ(translate(e).back().message, WM_LBUTTONDOWN);
    pw::destroyWindow(plain);
}

TEST_F(SdlEventsTest, wheelStepsBecomeMultiplesOf120AndHorizontalIsDropped)
{
    // One step is 120, so -2 gives -240. SDL_MOUSEWHEEL_FLIPPED means SDL reports the direction
    // reversed, which the translation undoes by changing the sign: 1 becomes -120.
    struct Case {
        int y;
        Uint32 direction;
        int want;
    } cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120}, {-2, SDL_MOUSEWHEEL_NORMAL, -240}, {1, SDL_MOUSEWHEEL_FLIPPED, -120}};
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        const auto out = translate(e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
        // The step sits in 16 bits, where -240 is stored as 65296; the cast brings the sign back.
        EXPECT_EQ(static_cast<std::int16_t>(hiWord(out[0].wParam)), c.want);
    }
    SDL_Event h{};
    h.type = SDL_MOUSEWHEEL;
    h.wheel.windowID = id;
    h.wheel.x = 1;
    EXPECT_TRUE(translate(h).empty());
}

TEST_F(SdlEventsTest, keysMapToVirtualKeysWithRepeatAndReleaseBits)
{
    // Letters follow the keycode, so the key at Q that types a gives 'A', while the digit row
    // follows the scancode: the 1 key gives '1' even where it types an ampersand. Left and right
    // modifiers share one code, and function keys count up from VK_F1, F5 being VK_F1 + 4.
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int vk;
    } cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A'},
        {SDL_SCANCODE_Q, SDLK_a, 'A'}, // AZERTY: the key labelled A
        {SDL_SCANCODE_7, SDLK_7, '7'},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_LALT, SDLK_LALT, VK_MENU},
        {SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU},
        {SDL_SCANCODE_MODE, SDLK_MODE, VK_MENU},
        {SDL_SCANCODE_F5, SDLK_F5, VK_F1 + 4},
        {SDL_SCANCODE_F14, SDLK_F14, VK_F1 + 13},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, VK_NUMPAD0 + 3},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
    };
    for (const auto& c : cases) {
        const auto down = translate(key(SDL_KEYDOWN, c.sc, c.sym));
        ASSERT_GE(down.size(), 1u);
        EXPECT_EQ(down[0].message, WM_KEYDOWN);
        EXPECT_EQ(static_cast<int>(down[0].wParam), c.vk) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(down[0].lParam & KEY_REPEAT_BIT, 0);
        const auto up = translate(key(SDL_KEYUP, c.sc, c.sym));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].message, WM_KEYUP);
        EXPECT_NE(up[0].lParam & KEY_RELEASE_BIT, 0);
    }
    translate(key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b));
    const auto repeat = translate(key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, true));
    EXPECT_NE(repeat[0].lParam & KEY_REPEAT_BIT, 0);
    EXPECT_TRUE(translate(key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN)).empty());
}

TEST_F(SdlEventsTest, controlKeysAlsoSendTheirCharacters)
{
    // SDL sends no text event for these keys, so their WM_CHAR has to come from the press itself,
    // right after WM_KEYDOWN. Both Enter keys give 13.
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int ch;
    } cases[] = {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8}, {SDL_SCANCODE_TAB, SDLK_TAB, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13}, {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27}};
    for (const auto& c : cases) {
        const auto out = translate(key(SDL_KEYDOWN, c.sc, c.sym));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].message, WM_CHAR);
        EXPECT_EQ(static_cast<int>(out[1].wParam), c.ch);
        translate(key(SDL_KEYUP, c.sc, c.sym));
    }
}

TEST_F(SdlEventsTest, textBecomesWindows1252CharactersAndUnmappableOnesAreDropped)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::strcpy(e.text.text, "a\xC3\xA0\xE2\x82\xAC\xE4\xB8\xAD"); // a, à, €, 中
    const auto out = translate(e);
    // Four characters go in and three come out: à is byte 0xE0 and € byte 0x80 in Windows-1252,
    // while the last has no byte there and is left out, not turned into a question mark.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].wParam, 'a');
    EXPECT_EQ(out[1].wParam, 0xE0u);
    EXPECT_EQ(out[2].wParam, 0x80u);
    for (const auto& m : out)
        EXPECT_EQ(m.message, WM_CHAR);
}

TEST_F(SdlEventsTest, focusLossReleasesEveryKeyStillDown)
{
    translate(key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    translate(key(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z));
    // Two releases and the WM_ACTIVATE make three. The releases come first, so the procedure has
    // seen Ctrl and Z go up by the time it learns the window is inactive.
    const auto out = translate(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].message, WM_KEYUP);
    EXPECT_EQ(out[0].wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(out[1].wParam, static_cast<WPARAM>('Z'));
    EXPECT_EQ(out[2].message, WM_ACTIVATE);
    EXPECT_EQ(out[2].wParam, WA_INACTIVE);
    // The first loss left no key down, so only WM_ACTIVATE remains to be sent.
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)).size(), 1u);
}

TEST_F(SdlEventsTest, windowEventsBecomeTheirMessages)
{
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_CLOSE))[0].message, WM_CLOSE);
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_LEAVE))[0].message, WM_MOUSELEAVE);
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_EXPOSED))[0].message, WM_PAINT);
    const auto size = translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 0));
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(loWord(size[0].lParam), 300);
    EXPECT_EQ(hiWord(size[0].lParam), 0);
    EXPECT_TRUE(translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 0)).empty()); // already known
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_MINIMIZED))[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_MAXIMIZED))[0].wParam, SIZE_MAXIMIZED);
    // SDL_QUIT names no window, so it gives no message; a close reaches a window through
    // SDL_WINDOWEVENT_CLOSE.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(translate(quit).empty());
}

TEST_F(SdlEventsTest, aDropBecomesOneMessageWithEveryFileInOrder)
{
    // SDL makes the receiver of a drop event free its file name with SDL_free, so each name is a
    // copy from SDL's allocator; a literal could not be freed.
    auto dropEvent = [&](Uint32 type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = id;
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        return translate(e);
    };
    EXPECT_TRUE(dropEvent(SDL_DROPBEGIN, nullptr).empty());
    EXPECT_TRUE(dropEvent(SDL_DROPFILE, "/a/one.stl").empty());
    EXPECT_TRUE(dropEvent(SDL_DROPFILE, "/a/two.ply").empty());
    const auto out = dropEvent(SDL_DROPCOMPLETE, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_DROPFILES);
    // wParam is the handle to the list. It can be read until dragFinish lets it go; after that the
    // same handle gives an empty list.
    EXPECT_EQ(pw::dragQueryFiles(out[0].wParam), (std::vector<std::string>{"/a/one.stl", "/a/two.ply"}));
    pw::dragFinish(out[0].wParam);
    EXPECT_TRUE(pw::dragQueryFiles(out[0].wParam).empty());

    pw::dragAcceptFiles(hwnd, false);
    dropEvent(SDL_DROPBEGIN, nullptr);
    dropEvent(SDL_DROPFILE, "/a/three.stl");
    EXPECT_TRUE(dropEvent(SDL_DROPCOMPLETE, nullptr).empty());

    // A window that never asked for files takes none either.
    const HWND fresh = pw::createWindow(0, "SDL_EVENTS_PLAIN", "f", 0, 0, 0, 200, 100);
    ASSERT_NE(fresh, 0u);
    for (const Uint32 type : {Uint32(SDL_DROPBEGIN), Uint32(SDL_DROPFILE), Uint32(SDL_DROPCOMPLETE)}) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = pw::nativeWindowId(fresh);
        e.drop.file = type == SDL_DROPFILE ? SDL_strdup("/a/four.stl") : nullptr;
        EXPECT_TRUE(translate(e).empty());
    }
    pw::destroyWindow(fresh);
}

TEST_F(SdlEventsTest, aDisabledWindowTakesNoInput)
{
    pw::enableWindow(hwnd, false);
    // Not even the move that a press in a new place otherwise brings comes out.
    EXPECT_TRUE(translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1)).empty());
    EXPECT_TRUE(translate(key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a)).empty());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "a");
    EXPECT_TRUE(translate(text).empty());
    // Painting is not input, so a disabled window still gets it.
    EXPECT_EQ(translate(windowEvent(SDL_WINDOWEVENT_EXPOSED)).size(), 1u);
    pw::enableWindow(hwnd, true);
}

} // namespace
