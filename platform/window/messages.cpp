// The message queue and the pump: posted messages, SDL events translated to
// window messages, and the main-thread calls that wake the pump.
#include "platform/gl/context.h"
#include "platform/win/codepage.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/virtualKeys.h"
#include "platform/window/mainThread.h"
#include "platform/window/registry.h"
#include "platform/window/sdlEvents.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>

namespace plat::window {

namespace {

std::mutex queueMutex;
std::condition_variable queueWake;
std::deque<MSG> queue;
bool wakeRequested = false;
std::atomic<Uint32> wakeEventType{0};

std::mutex dropMutex;
std::map<WPARAM, std::vector<std::string>> drops;
WPARAM nextDrop = 1;

WPARAM modifierFlags()
{
    const SDL_Keymod mod = SDL_GetModState();
    WPARAM flags = 0;
    if (mod & KMOD_SHIFT)
        flags |= win::MK_SHIFT;
    if (mod & KMOD_CTRL)
        flags |= win::MK_CONTROL;
    return flags;
}

// SDL numbers the quick presses of a button in one place for the whole
// mouse, so its count goes on from a press in one window to the next press
// in another, say a new one. As on Windows, a double click is two presses in
// the same window: a press in another window starts a run of its own, and
// the press after it there is the double click. Each button's run is kept
// here, across windows, as SDL keeps its count.
struct PressRun {
    HWND window = 0; // 0: no run, or a press no window took
    unsigned presses = 0;
};
std::map<Uint8, PressRun> pressRuns;

// The place of this press in its button's run, from 1. SDL's count above 1
// says the press follows the one before in time and place; every press goes
// through here, so the one before is the run's last.
unsigned countPress(Uint8 button, HWND window, Uint8 clicks)
{
    PressRun& run = pressRuns[button];
    if (window != 0 && run.window == window && clicks > 1)
        ++run.presses;
    else
        run = {window, 1};
    return run.presses;
}

LPARAM clampedClientPosition(const detail::WindowRecord& r, int x, int y)
{
    x = std::clamp(x, 0, std::max(0, r.clientWidth - 1));
    y = std::clamp(y, 0, std::max(0, r.clientHeight - 1));
    return win::makeLParam(x, y);
}

WPARAM buttonBit(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return win::MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return win::MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return win::MK_MBUTTON;
    default:
        return 0;
    }
}

UINT buttonMessage(Uint8 button, bool down, bool doubleClick)
{
    UINT base = 0;
    switch (button) {
    case SDL_BUTTON_LEFT:
        base = win::WM_LBUTTONDOWN;
        break;
    case SDL_BUTTON_RIGHT:
        base = win::WM_RBUTTONDOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        base = win::WM_MBUTTONDOWN;
        break;
    default:
        return 0;
    }
    if (!down)
        return base + 1;
    return doubleClick ? base + 2 : base;
}

int controlCharacter(int vk)
{
    switch (vk) {
    case win::VK_BACK:
        return 0x08;
    case win::VK_TAB:
        return 0x09;
    case win::VK_RETURN:
        return 0x0D;
    case win::VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

void handleEvent(const SDL_Event& event)
{
    if (event.type == wakeEventType.load() && event.type != 0)
        return;
    std::vector<MSG> out;
    detail::translateEvent(event, out);
    if (out.empty())
        return;
    std::lock_guard lock(queueMutex);
    queue.insert(queue.end(), out.begin(), out.end());
}

void pumpSdl()
{
    if (!videoActive())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
}

// How many messages the pump has handed out.
std::atomic<std::uint64_t> taken{0};

} // namespace

namespace detail {

void startEventTranslation()
{
    if (wakeEventType.load() == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1))
            wakeEventType = type;
    }
}

void wake()
{
    {
        std::lock_guard lock(queueMutex);
        wakeRequested = true;
    }
    queueWake.notify_all();
    const Uint32 type = wakeEventType.load();
    if (type != 0 && videoActive()) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    }
}

void enqueue(const MSG& msg)
{
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(msg);
    }
    wake();
}

bool pointerRestingOn(WindowRecord& r, MSG& move)
{
    if (!r.sdl || !r.state.enabled || !r.state.visible || SDL_GetMouseFocus() != r.sdl)
        return false;
    // SDL's own record of the pointer, kept by every pump, also for the
    // moves dropped while the window was disabled; relative to the window
    // that has the pointer, this one.
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (x < 0 || y < 0 || x >= r.clientWidth || y >= r.clientHeight)
        return false;
    const LPARAM at = win::makeLParam(x, y);
    if (r.pointerReported && r.pointerPosition == at)
        return false;
    r.pointerReported = true;
    r.pointerPosition = at;
    move = MSG{r.hwnd, win::WM_MOUSEMOVE, r.buttons | modifierFlags(), at};
    return true;
}

void translateEvent(const SDL_Event& event, std::vector<MSG>& out)
{
    std::lock_guard lock(tableMutex());
    auto target = [&](Uint32 windowId) -> WindowRecord* { return findByNativeId(windowId); };
    switch (event.type) {
    case SDL_WINDOWEVENT: {
        WindowRecord* r = target(event.window.windowID);
        if (!r)
            return;
        const HWND h = r->hwnd;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            out.push_back({h, win::WM_PAINT, 0, 0});
            break;
        case SDL_WINDOWEVENT_SHOWN:
            out.push_back({h, win::WM_SHOWWINDOW, 1, 0});
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            out.push_back({h, win::WM_SHOWWINDOW, 0, 0});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A size the layer already announced (setWindowPos) is not repeated.
            if (event.window.data1 == r->clientWidth && event.window.data2 == r->clientHeight)
                break;
            r->clientWidth = event.window.data1;
            r->clientHeight = event.window.data2;
            gl::windowResized(h);
            out.push_back({h, win::WM_SIZE, r->state.maximized ? win::SIZE_MAXIMIZED : win::SIZE_RESTORED,
                win::makeLParam(r->clientWidth, r->clientHeight)});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            r->state.maximized = true;
            r->state.minimized = false;
            out.push_back({h, win::WM_SIZE, win::SIZE_MAXIMIZED, win::makeLParam(r->clientWidth, r->clientHeight)});
            break;
        case SDL_WINDOWEVENT_RESTORED:
            r->state.maximized = false;
            r->state.minimized = false;
            out.push_back({h, win::WM_SIZE, win::SIZE_RESTORED, win::makeLParam(r->clientWidth, r->clientHeight)});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            r->state.minimized = true;
            out.push_back({h, win::WM_SIZE, win::SIZE_MINIMIZED, win::makeLParam(r->clientWidth, r->clientHeight)});
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({h, win::WM_ACTIVATE, win::WA_ACTIVE, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // No key may stay down once the window cannot see its release.
            for (const int vk : r->keysDown)
                out.push_back(
                    {h, win::WM_KEYUP, static_cast<WPARAM>(vk), win::KEY_RELEASE_BIT | win::KEY_REPEAT_BIT | 1});
            r->keysDown.clear();
            out.push_back({h, win::WM_ACTIVATE, win::WA_INACTIVE, 0});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({h, win::WM_CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT_ENTER: {
            showClassCursor(*r);
            // A pointer that comes back without moving (a box over it went)
            // gets no move from SDL: as on Windows, where a window that goes
            // from under the pointer gives the one below a move, this window
            // hears where the pointer is.
            MSG move;
            if (pointerRestingOn(*r, move))
                out.push_back(move);
            break;
        }
        case SDL_WINDOWEVENT_LEAVE:
            r->pointerReported = false;
            out.push_back({h, win::WM_MOUSELEAVE, 0, 0});
            break;
        default:
            break;
        }
        return;
    }
    case SDL_MOUSEMOTION: {
        WindowRecord* r = target(event.motion.windowID);
        if (!r || !r->state.enabled)
            return;
        r->pointerReported = true;
        r->pointerPosition = clampedClientPosition(*r, event.motion.x, event.motion.y);
        out.push_back({r->hwnd, win::WM_MOUSEMOVE, r->buttons | modifierFlags(), r->pointerPosition});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowRecord* r = target(event.button.windowID);
        const bool takesInput = r && r->state.enabled;
        // Every press counts, also one no window takes, as each ends the
        // run of the press before.
        const unsigned pressInRun = event.type == SDL_MOUSEBUTTONDOWN
            ? countPress(event.button.button, takesInput ? r->hwnd : 0, event.button.clicks)
            : 0;
        if (!takesInput)
            return;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const WPARAM bit = buttonBit(event.button.button);
        if (bit == 0)
            return;
        const ClassRecord* c = findClass(r->className);
        const bool dblclks = c && (c->wc.style & win::CS_DBLCLKS);
        const bool doubleClick = down && dblclks && pressInRun % 2 == 0;
        // A press or release always follows a move to its place, as the
        // engine takes the position from the moves. SDL reports no motion
        // for a window that appears under a pointer standing still.
        const LPARAM at = clampedClientPosition(*r, event.button.x, event.button.y);
        if (!r->pointerReported || r->pointerPosition != at) {
            r->pointerReported = true;
            r->pointerPosition = at;
            out.push_back({r->hwnd, win::WM_MOUSEMOVE, r->buttons | modifierFlags(), at});
        }
        if (down)
            r->buttons |= bit;
        else
            r->buttons &= ~bit;
        out.push_back(
            {r->hwnd, buttonMessage(event.button.button, down, doubleClick), r->buttons | modifierFlags(), at});
        return;
    }
    case SDL_MOUSEWHEEL: {
        WindowRecord* r = target(event.wheel.windowID);
        if (!r || !r->state.enabled || event.wheel.y == 0)
            return;
        int steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        int sx = 0, sy = 0;
        if (videoActive())
            SDL_GetGlobalMouseState(&sx, &sy);
        out.push_back({r->hwnd, win::WM_MOUSEWHEEL,
            win::makeWParam(static_cast<int>(r->buttons | modifierFlags()), steps * win::WHEEL_DELTA),
            win::makeLParam(sx, sy)});
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WindowRecord* r = target(event.key.windowID);
        if (!r || !r->state.enabled)
            return;
        const int vk = virtualKeyFor(event.key.keysym.scancode, event.key.keysym.sym);
        if (vk <= 0 || vk >= win::VK_COUNT)
            return;
        if (event.type == SDL_KEYDOWN) {
            const LPARAM repeat = (event.key.repeat || r->keysDown.count(vk)) ? win::KEY_REPEAT_BIT : 0;
            r->keysDown.insert(vk);
            out.push_back({r->hwnd, win::WM_KEYDOWN, static_cast<WPARAM>(vk), repeat | 1});
            if (const int ch = controlCharacter(vk))
                out.push_back({r->hwnd, win::WM_CHAR, static_cast<WPARAM>(ch), repeat | 1});
        } else {
            r->keysDown.erase(vk);
            out.push_back(
                {r->hwnd, win::WM_KEYUP, static_cast<WPARAM>(vk), win::KEY_RELEASE_BIT | win::KEY_REPEAT_BIT | 1});
        }
        return;
    }
    case SDL_TEXTINPUT: {
        WindowRecord* r = target(event.text.windowID);
        if (!r || !r->state.enabled)
            return;
        const std::string bytes = win::cp1252FromUtf8(event.text.text, 0);
        for (const char b : bytes) {
            const auto ch = static_cast<unsigned char>(b);
            // Control characters come with their keys (see SDL_KEYDOWN).
            if (ch < 0x20 || ch == 0x7F)
                continue;
            out.push_back({r->hwnd, win::WM_CHAR, ch, 1});
        }
        return;
    }
    case SDL_DROPBEGIN: {
        if (WindowRecord* r = target(event.drop.windowID)) {
            r->pendingDrop.clear();
            r->dropOpen = true;
        }
        return;
    }
    case SDL_DROPFILE: {
        WindowRecord* r = target(event.drop.windowID);
        if (event.drop.file) {
            if (r && r->state.acceptsFiles && r->state.enabled) {
                r->pendingDrop.emplace_back(event.drop.file);
                if (!r->dropOpen) {
                    out.push_back({r->hwnd, win::WM_DROPFILES, makeDrop(r->pendingDrop), 0});
                    r->pendingDrop.clear();
                }
            }
            SDL_free(event.drop.file);
        }
        return;
    }
    case SDL_DROPCOMPLETE: {
        WindowRecord* r = target(event.drop.windowID);
        if (!r)
            return;
        r->dropOpen = false;
        if (!r->pendingDrop.empty())
            out.push_back({r->hwnd, win::WM_DROPFILES, makeDrop(r->pendingDrop), 0});
        r->pendingDrop.clear();
        return;
    }
    case SDL_DROPTEXT:
        if (event.drop.file)
            SDL_free(event.drop.file);
        return;
    default:
        // SDL_QUIT among them: only the window's own close ends anything.
        return;
    }
}

} // namespace detail

// ---- messages -------------------------------------------------------------------

bool postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != 0 && !isWindow(hwnd)) {
        win::setLastError(win::ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    detail::enqueue(MSG{hwnd, message, wParam, lParam});
    return true;
}

LRESULT dispatchMessage(const MSG& msg)
{
    if (msg.hwnd == 0)
        return 0;
    WNDPROC procedure = nullptr;
    {
        std::lock_guard lock(detail::tableMutex());
        const detail::WindowRecord* r = detail::find(msg.hwnd);
        if (!r)
            return 0;
        const detail::ClassRecord* c = detail::findClass(r->className);
        procedure = c ? c->wc.procedure : nullptr;
    }
    return procedure ? procedure(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return runOnMainThread([&] { return dispatchMessage(MSG{hwnd, message, wParam, lParam}); });
}

bool peekMessage(MSG& msg)
{
    drainMainThreadCalls();
    pumpSdl();
    std::lock_guard lock(queueMutex);
    if (queue.empty())
        return false;
    msg = queue.front();
    queue.pop_front();
    ++taken;
    return true;
}

std::uint64_t messagesTaken() { return taken.load(); }

void discardWaitingInput()
{
    if (!videoActive() || !isMainThread())
        return;
    SDL_PumpEvents();
    for (const Uint32 type :
        {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL, SDL_KEYDOWN, SDL_TEXTEDITING, SDL_TEXTINPUT})
        SDL_FlushEvent(type);
}

void getMessage(MSG& msg)
{
    for (;;) {
        if (peekMessage(msg))
            return;
        if (videoActive()) {
            SDL_Event event;
            if (SDL_WaitEvent(&event))
                handleEvent(event);
            std::lock_guard lock(queueMutex);
            wakeRequested = false;
        } else {
            std::unique_lock lock(queueMutex);
            queueWake.wait(lock, [] { return !queue.empty() || wakeRequested; });
            wakeRequested = false;
        }
    }
}

// ---- drops ------------------------------------------------------------------------

WPARAM makeDrop(const std::vector<std::string>& files)
{
    std::lock_guard lock(dropMutex);
    const WPARAM handle = nextDrop++;
    drops[handle] = files;
    return handle;
}

std::vector<std::string> dragQueryFiles(WPARAM drop)
{
    std::lock_guard lock(dropMutex);
    auto it = drops.find(drop);
    return it == drops.end() ? std::vector<std::string>{} : it->second;
}

void dragFinish(WPARAM drop)
{
    std::lock_guard lock(dropMutex);
    drops.erase(drop);
}

} // namespace plat::window
