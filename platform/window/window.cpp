// Window classes, window records and the window calls, on SDL2 video when
// it runs and as plain records when it does not.
#include "platform/window/window.h"

#include "platform/gl/context.h"
#include "platform/win/codepage.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/mainThread.h"
#include "platform/window/registry.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plat::window {

namespace detail {
// startVideo calls this right after the video subsystem has come up; its later calls return before
// they get here.
void startEventTranslation(); // messages.cpp: registers the wake-up event
}

using detail::ClassRecord;
using detail::WindowRecord;

namespace {

// Read in startVideo alone, so it has to be set before the first window or screen size is asked
// for: once video is up, changing it has no effect.
std::atomic<bool> headlessVideo{false};
// videoUp and videoFailed go one way: startVideo sets one or the other and nothing clears them.
// The first attempt therefore decides for the whole run whether windows are real or only records.
bool videoUp = false;
bool videoFailed = false;
POINT headlessScreen{1280, 1024};
// What getCursorPos answers without video. setCursorPos writes it in both modes.
POINT headlessCursor{0, 0};

// A local static, built at first use, so that a class may be registered from another file's static
// initialiser without depending on the order of construction.
std::map<std::string, ClassRecord>& classes()
{
    static std::map<std::string, ClassRecord> table;
    return table;
}

// Owns the records. A WindowRecord* taken from here stays good while other windows come and go,
// and ends when destroyWindow takes its own entry out.
std::map<HWND, std::unique_ptr<WindowRecord>>& windows()
{
    static std::map<HWND, std::unique_ptr<WindowRecord>> table;
    return table;
}

// Counts from 1 because 0 means no window. Handles are not used again after a window is destroyed,
// so a stale one is not found instead of naming a newer window. Changed only under the table lock.
HWND nextHwnd = 1;
// Ids for windows SDL does not know, kept far above SDL's own, which count up from 1. Handle 3
// gets 0x40000003, so findByNativeId works for headless windows too.
constexpr std::uint32_t headlessIdBase = 0x40000000u;

// Thickness of the frame on each side in pixels. All zero means no frame, which is what a headless
// window has.
struct Borders {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// SDL fills these in the order top, left, bottom, right, which is not the order of the fields.
Borders bordersOf(const WindowRecord& r)
{
    Borders b;
    // Without a window manager there is no frame; SDL answers -1 then.
    if (r.sdl && SDL_GetWindowBordersSize(r.sdl, &b.top, &b.left, &b.bottom, &b.right) != 0)
        b = Borders{};
    return b;
}

// Brings the stored rectangle up to date with where SDL has the window.
void refreshRect(WindowRecord& r)
{
    // A headless record is its own truth: it keeps the rectangle createWindow or setWindowPos gave
    // it.
    if (!r.sdl)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(r.sdl, &x, &y);
    SDL_GetWindowSize(r.sdl, &w, &h);
    const Borders b = bordersOf(r);
    // SDL reports the client area, so the frame is added around it. A client at (100, 130) of
    // 640x480 with borders 5 left, 30 top, 5 right and 5 bottom gives the outer rectangle (95,
    // 100) to (745, 615).
    r.outer = RECT{x - b.left, y - b.top, x + w + b.right, y + h + b.bottom};
    r.clientWidth = w;
    r.clientHeight = h;
}

// Carries the stored style over to SDL's resizable and bordered switches. In full screen it does
// nothing, since a frame would come back around the covered display; setFullScreen calls it again
// on leaving, and a style set in the meantime takes effect then.
void applyStyle(WindowRecord& r)
{
    if (!r.sdl || r.state.fullScreen)
        return;
    SDL_SetWindowResizable(r.sdl, (r.style & win::WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    const bool popup = (r.style & win::WS_POPUP) != 0;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the whole mask is compared: a
    // window with WS_BORDER alone has no title bar and gets no frame here.
    SDL_SetWindowBordered(r.sdl, (!popup && (r.style & win::WS_CAPTION) == win::WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
}

// Whether a window manager runs that puts a window in full screen when
// asked (_NET_WM_STATE_FULLSCREEN), which is what SDL's desktop full screen
// asks for. On a bare X server nothing answers: SDL then takes the window
// for full screen while it keeps its size.
bool managerDoesFullScreen(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the structure, so it must be set ahead of the call.
    SDL_VERSION(&info.version);
    // Not X11, or nothing known about the window: true leaves full screen to SDL's own way.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // A window manager is the client that redirects the root's children.
    XWindowAttributes attributes;
    // The X server lets just one client at a time select this mask on the root, so its presence
    // shows that a manager is running.
    if (!XGetWindowAttributes(display, root, &attributes) || !(attributes.all_event_masks & SubstructureRedirectMask))
        return false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // The manager lists what it supports as atoms on the root window. The 4096 counts 32-bit
    // units, one for each atom. Xlib hands format 32 data back as an array of longs whatever their
    // width, which is why it may be read as Atom below.
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == fullScreen;
    }
    // Xlib allocates the data even when its type or format is not the one wanted, so it is freed
    // outside the check.
    if (data)
        XFree(data);
    return found;
}

// The caller holds the table lock. Sets no error: the getters use it and answer with a neutral
// value, while calls that report failure go through findOrFail.
WindowRecord* findLocked(HWND hwnd)
{
    auto& table = windows();
    auto it = table.find(hwnd);
    return it == table.end() ? nullptr : it->second.get();
}

// Gives a new record its handle (and a native id when headless) and keeps
// it; the table lock is held.
HWND addRecord(std::unique_ptr<WindowRecord> r)
{
    r->hwnd = nextHwnd++;
    if (!r->sdl)
        r->sdlId = headlessIdBase + static_cast<std::uint32_t>(r->hwnd);
    // Copied out first, because the record is moved into the table on the next line and r is empty
    // after that.
    const HWND hwnd = r->hwnd;
    windows().emplace(hwnd, std::move(r));
    return hwnd;
}

// As findLocked, but an unknown handle also sets the last error, so callers need only return
// false.
WindowRecord* findOrFail(HWND hwnd)
{
    WindowRecord* r = findLocked(hwnd);
    if (!r)
        win::setLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return r;
}

} // namespace

namespace detail {

// Functions here lock it again while they hold it: getClassStyle, for one, calls findClass, which
// takes it too. A plain mutex would deadlock there.
std::recursive_mutex& tableMutex()
{
    static std::recursive_mutex m;
    return m;
}

// The lock covers the lookup only. A caller that goes on to use the record while another thread
// may destroy the window has to hold tableMutex around both.
WindowRecord* find(HWND hwnd)
{
    std::lock_guard lock(tableMutex());
    return findLocked(hwnd);
}

// Walks the whole table, as it is keyed by handle and not by native id.
WindowRecord* findByNativeId(std::uint32_t sdlId)
{
    std::lock_guard lock(tableMutex());
    for (auto& [h, r] : windows())
        if (r->sdlId == sdlId)
            return r.get();
    return nullptr;
}

// The pointer leads into the table: later setClassStyle and setClassCursor calls show through it,
// and unregisterClass ends it.
const ClassRecord* findClass(const std::string& name)
{
    std::lock_guard lock(tableMutex());
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : &it->second;
}

} // namespace detail

// ---- video -------------------------------------------------------------------

void useHeadlessVideo(bool headless) { headlessVideo = headless; }

bool videoActive() { return videoUp; }

// Starts video when something first needs it: a window, a splash or the screen size. False is no
// error to the callers, which then go on with plain records or the headless size.
bool startVideo()
{
    if (videoUp)
        return true;
    if (headlessVideo || videoFailed)
        return false;
    // GLEW is the GLX build; shaped windows and xdotool need X as well.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // SDL would otherwise take SIGINT and SIGTERM for itself and turn them into a quit event;
    // closeOnTerminationSignal has its own handler for them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings a window to the front also reaches it as a click, instead of being
    // used up by the change of focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // While a button is held, the mouse stays captured, so a drag that leaves the window still
    // reports its moves and its release.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // Two clicks count as a double click within 500 ms and, by the next hint, within 2 pixels.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // A full-screen window stays up when another window, such as a dialog, takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the last window must not raise a quit event by itself: windows come and go while the
    // program runs.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The splash draws through its window surface: keep that a plain X
    // image, since a GL-backed one makes SDL build the window again, which
    // loses its shape and its place.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no video (%s); windows are not shown\n", SDL_GetError());
        std::fflush(stderr);
        // Remembered so that the next window does not try again and print the line once more.
        videoFailed = true;
        return false;
    }
    videoUp = true;
    detail::startEventTranslation();
    return true;
}

POINT screenSize()
{
    // Asked before the first window (the splash places itself centred
    // before it exists), the screen is the X server's, so video starts
    // here; only without video is it the headless size.
    SDL_DisplayMode mode;
    // Display 0 is the one measured, also when there are several.
    if (startVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
        return POINT{mode.w, mode.h};
    return headlessScreen;
}

void setHeadlessScreenSize(int width, int height) { headlessScreen = POINT{width, height}; }

// ---- classes -------------------------------------------------------------------

bool registerClass(const WindowClass& windowClass)
{
    std::lock_guard lock(detail::tableMutex());
    // For a name already there emplace changes nothing, so the first registration stays as it was.
    auto [it, inserted] = classes().emplace(windowClass.name, ClassRecord{windowClass});
    if (!inserted) {
        win::setLastError(win::ERROR_CLASS_ALREADY_EXISTS);
        return false;
    }
    return true;
}

// Windows of the class are not looked for. They live on with its name, and from then on
// getClassStyle and getClassCursor answer 0 for them.
bool unregisterClass(const std::string& name)
{
    std::lock_guard lock(detail::tableMutex());
    if (classes().erase(name) == 0) {
        win::setLastError(win::ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    return true;
}

bool isClassRegistered(const std::string& name) { return detail::findClass(name) != nullptr; }

// The style belongs to the class, so a change made through one window holds for all windows of
// that class.
bool setClassStyle(HWND hwnd, UINT style)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    auto it = classes().find(r->className);
    if (it == classes().end())
        return false;
    it->second.wc.style = style;
    return true;
}

UINT getClassStyle(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    const ClassRecord* c = r ? detail::findClass(r->className) : nullptr;
    return c ? c->wc.style : 0;
}

bool setClassCursor(HWND hwnd, HCURSOR cursor)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    auto it = classes().find(r->className);
    if (it == classes().end())
        return false;
    it->second.wc.cursor = cursor;
    // Under the pointer, the new cursor shows at once. Elsewhere the stored one is picked up when
    // the pointer next enters and showClassCursor runs.
    if (r->sdl && SDL_GetMouseFocus() == r->sdl)
        SDL_SetCursor(static_cast<SDL_Cursor*>(detail::sdlCursor(cursor)));
    return true;
}

HCURSOR getClassCursor(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    const ClassRecord* c = r ? detail::findClass(r->className) : nullptr;
    return c ? c->wc.cursor : 0;
}

// ---- windows --------------------------------------------------------------------

HWND createWindow(DWORD exStyle, const std::string& className, const std::string& title, DWORD style, int x, int y,
    int width, int height)
{
    std::lock_guard lock(detail::tableMutex());
    if (!detail::findClass(className)) {
        win::setLastError(win::ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    auto r = std::make_unique<WindowRecord>();
    r->className = className;
    r->title = title;
    r->style = style;
    r->exStyle = exStyle;
    // Without video these values stand: there is no frame, so outer and client size are equal.
    // With SDL, refreshRect below replaces them by what the window really got.
    r->outer = RECT{x, y, x + width, y + height};
    r->clientWidth = width;
    r->clientHeight = height;
    r->state.topmost = (exStyle & win::WS_EX_TOPMOST) != 0;
    if (startVideo()) {
        // SDL chooses the window's visual from the GL attributes when it creates the window, so
        // they must be set before SDL_CreateWindow.
        gl::applyWindowAttributes();
        // Created hidden, so nothing flashes up half set up; showWindow, or setWindowPos with
        // SWP_SHOWWINDOW, brings it on screen.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (style & win::WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        if ((style & win::WS_POPUP) || (style & win::WS_CAPTION) != win::WS_CAPTION)
            flags |= SDL_WINDOW_BORDERLESS;
        // A tool window stays off the taskbar unless WS_EX_APPWINDOW asks for a place there; that
        // bit wins when both are set.
        if ((exStyle & win::WS_EX_TOOLWINDOW) && !(exStyle & win::WS_EX_APPWINDOW))
            flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
        if (exStyle & win::WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        const std::string utf8 = win::utf8FromCp1252(title);
        // A size of zero or less is raised to 1, so a 0x0 request makes a 1x1 window, and
        // refreshRect then records 1x1.
        r->sdl = SDL_CreateWindow(utf8.c_str(), x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
        if (!r->sdl) {
            std::fprintf(stderr, "window: SDL_CreateWindow failed: %s\n", SDL_GetError());
            std::fflush(stderr);
            win::setLastError(win::ERROR_INVALID_WINDOW_HANDLE);
            // The record is dropped here before addRecord, so no handle is used up.
            return 0;
        }
        r->sdlId = SDL_GetWindowID(r->sdl);
        refreshRect(*r);
        // The class was found at the top and the lock has been held since, so this lookup cannot
        // come back null.
        detail::applyIcon(*r, detail::findClass(className)->wc.icon);
    }
    return addRecord(std::move(r));
}

bool destroyWindow(HWND hwnd)
{
    std::unique_ptr<WindowRecord> r;
    {
        std::lock_guard lock(detail::tableMutex());
        auto it = windows().find(hwnd);
        if (it == windows().end()) {
            win::setLastError(win::ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // The record leaves the table under the lock, so the handle is dead for every thread at
        // once. The SDL window is destroyed after the lock is let go, while r still owns the
        // record. No message is sent to the procedure from here.
        r = std::move(it->second);
        windows().erase(it);
    }
    if (r->sdl)
        SDL_DestroyWindow(r->sdl);
    return true;
}

bool isWindow(HWND hwnd) { return detail::find(hwnd) != nullptr; }

// Returns whether the window was visible before, as on Windows, and not whether the call worked;
// false also stands for an unknown handle.
bool showWindow(HWND hwnd, int command)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    const bool wasVisible = r->state.visible;
    switch (command) {
    // Hiding leaves the maximized and minimized flags alone.
    case win::SW_HIDE:
        r->state.visible = false;
        if (r->sdl)
            SDL_HideWindow(r->sdl);
        break;
    case win::SW_SHOWMAXIMIZED:
        r->state.visible = true;
        r->state.maximized = true;
        r->state.minimized = false;
        if (r->sdl) {
            SDL_ShowWindow(r->sdl);
            SDL_MaximizeWindow(r->sdl);
        }
        break;
    case win::SW_SHOWMINIMIZED:
        // A minimized window still counts as visible, as on Windows. The maximized flag is kept
        // and is cleared by SW_RESTORE.
        r->state.visible = true;
        r->state.minimized = true;
        if (r->sdl) {
            SDL_ShowWindow(r->sdl);
            SDL_MinimizeWindow(r->sdl);
        }
        break;
    case win::SW_RESTORE:
        r->state.visible = true;
        r->state.maximized = false;
        r->state.minimized = false;
        if (r->sdl) {
            SDL_ShowWindow(r->sdl);
            SDL_RestoreWindow(r->sdl);
        }
        break;
    // Any other command just shows the window and leaves its size state unchanged.
    default:
        r->state.visible = true;
        if (r->sdl)
            SDL_ShowWindow(r->sdl);
        break;
    }
    return wasVisible;
}

// Takes the outer rectangle, as on Windows, and works the client size out of it. The record and
// SDL are changed under the lock; the procedure hears of a new size only after the lock is
// released, so it does not hold up other threads that ask about windows.
bool setWindowPos(HWND hwnd, int x, int y, int width, int height, UINT flags)
{
    int oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    bool maximized = false;
    {
        std::lock_guard lock(detail::tableMutex());
        WindowRecord* r = findOrFail(hwnd);
        if (!r)
            return false;
        // The user may have moved or sized the window since the last call. Without this,
        // SWP_NOMOVE would work from an old place and the size comparison at the end from an old
        // size.
        refreshRect(*r);
        oldWidth = r->clientWidth;
        oldHeight = r->clientHeight;
        const Borders b = bordersOf(*r);
        if (!(flags & win::SWP_NOMOVE)) {
            const int w = r->outer.right - r->outer.left;
            const int h = r->outer.bottom - r->outer.top;
            r->outer = RECT{x, y, x + w, y + h};
            // SDL places the client area, so the frame is added: a move to (200, 100) with borders
            // 5 left and 30 top asks SDL for (205, 130).
            if (r->sdl)
                SDL_SetWindowPosition(r->sdl, x + b.left, y + b.top);
        }
        if (!(flags & win::SWP_NOSIZE)) {
            r->outer.right = r->outer.left + width;
            r->outer.bottom = r->outer.top + height;
            // An outer size of 800x600 with borders 5 left, 5 right, 30 top and 5 bottom leaves a
            // client of 790x565. A size smaller than the frame gives 0 and not a negative number.
            r->clientWidth = std::max(0, width - b.left - b.right);
            r->clientHeight = std::max(0, height - b.top - b.bottom);
            // SDL refuses a size below 1, so it gets at least 1x1 even where the record holds 0.
            if (r->sdl && !r->state.fullScreen)
                SDL_SetWindowSize(r->sdl, std::max(1, r->clientWidth), std::max(1, r->clientHeight));
        }
        // Hiding wins when both flags are given.
        if (flags & win::SWP_HIDEWINDOW) {
            r->state.visible = false;
            if (r->sdl)
                SDL_HideWindow(r->sdl);
        } else if (flags & win::SWP_SHOWWINDOW) {
            r->state.visible = true;
            if (r->sdl)
                SDL_ShowWindow(r->sdl);
        }
        newWidth = r->clientWidth;
        newHeight = r->clientHeight;
        maximized = r->state.maximized;
    }
    // As on Windows, a new client size reaches the procedure before the call
    // returns, and the next frame is drawn at that size.
    if (newWidth != oldWidth || newHeight != oldHeight) {
        // The GL side is told first, so that a procedure that draws in answer to WM_SIZE already
        // has the new size there.
        gl::windowResized(hwnd);
        sendMessage(hwnd, win::WM_SIZE, maximized ? win::SIZE_MAXIMIZED : win::SIZE_RESTORED,
            win::makeLParam(newWidth, newHeight));
    }
    return true;
}

bool getWindowRect(HWND hwnd, RECT& rect)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    // Asked anew on each call, since the user can move the window without any call into this file.
    refreshRect(*r);
    rect = r->outer;
    return true;
}

bool getClientRect(HWND hwnd, RECT& rect)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    // The client rectangle starts at (0, 0), so its right and bottom are the width and height.
    refreshRect(*r);
    rect = RECT{0, 0, r->clientWidth, r->clientHeight};
    return true;
}

bool screenToClient(HWND hwnd, POINT& point)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    refreshRect(*r);
    const Borders b = bordersOf(*r);
    // Takes off the outer corner and the frame. With the outer corner at (95, 100) and borders 5
    // and 30, the screen point (300, 250) becomes (200, 120). Points left of or above the client
    // area come out negative.
    point.x -= r->outer.left + b.left;
    point.y -= r->outer.top + b.top;
    return true;
}

bool setWindowText(HWND hwnd, const std::string& title)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    // The record keeps the Windows-1252 bytes and only SDL gets UTF-8, so getWindowText gives back
    // exactly what was set.
    r->title = title;
    if (r->sdl)
        SDL_SetWindowTitle(r->sdl, win::utf8FromCp1252(title).c_str());
    return true;
}

std::string getWindowText(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->title : std::string();
}

bool setStyle(HWND hwnd, DWORD style)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    r->style = style;
    applyStyle(*r);
    return true;
}

DWORD getStyle(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->style : 0;
}

bool setExStyle(HWND hwnd, DWORD exStyle)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    // Only the stored bits change; the window's place above others is changed through setTopmost.
    r->exStyle = exStyle;
    return true;
}

DWORD getExStyle(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->exStyle : 0;
}

bool setTopmost(HWND hwnd, bool topmost)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    r->state.topmost = topmost;
    if (r->sdl)
        SDL_SetWindowAlwaysOnTop(r->sdl, topmost ? SDL_TRUE : SDL_FALSE);
    return true;
}

// Two ways in: where a window manager supports it SDL asks for desktop full screen, and otherwise
// the window is stretched over its display by hand. Both set state.fullScreen, which keeps
// applyStyle and setWindowPos from undoing it in SDL.
bool setFullScreen(HWND hwnd, bool fullScreen)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    if (r->sdl && fullScreen && !managerDoesFullScreen(r->sdl)) {
        // No one to ask: the window covers its display itself, without a
        // frame and above the others, as full screen would show it.
        SDL_Rect bounds;
        // The display index is negative on error, and display 0 is taken then. A failure here
        // returns before the state or the window has been touched.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(r->sdl)), &bounds) != 0)
            return false;
        r->state.fullScreen = true;
        SDL_SetWindowBordered(r->sdl, SDL_FALSE);
        SDL_SetWindowPosition(r->sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(r->sdl, bounds.w, bounds.h);
        SDL_RaiseWindow(r->sdl);
        refreshRect(*r);
        return true;
    }
    r->state.fullScreen = fullScreen;
    if (r->sdl && SDL_SetWindowFullscreen(r->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    // Needs state.fullScreen already cleared above, or applyStyle would return at once and the
    // frame would stay off.
    if (!fullScreen)
        applyStyle(*r);
    return true;
}

// Returns whether the window was disabled before, as on Windows, not whether the call worked.
bool enableWindow(HWND hwnd, bool enable)
{
    bool wasDisabled = false;
    MSG move;
    bool moved = false;
    {
        std::lock_guard lock(detail::tableMutex());
        WindowRecord* r = findOrFail(hwnd);
        if (!r)
            return false;
        wasDisabled = !r->state.enabled;
        r->state.enabled = enable;
        // The moves that came while it was disabled were dropped: a window
        // that takes input again hears where the pointer rests on it (a box
        // that closes over a pointer at rest leaves it there unannounced).
        moved = enable && wasDisabled && detail::pointerRestingOn(*r, move);
    }
    // Queued and not sent, so the procedure does not run inside this call; done after the lock is
    // released.
    if (moved)
        detail::enqueue(move);
    return wasDisabled;
}

bool isWindowEnabled(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r && r->state.enabled;
}

bool setForegroundWindow(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    if (r->sdl) {
        SDL_RaiseWindow(r->sdl);
        // Raising asks the window manager for the focus; with none running
        // (a bare X server) nothing would give the window the keyboard.
        if (r->state.visible)
            SDL_SetWindowInputFocus(r->sdl);
    }
    return true;
}

// Records have no child windows, so giving one the keyboard is the same as bringing it to the
// front.
bool setFocus(HWND hwnd) { return setForegroundWindow(hwnd); }

void dragAcceptFiles(HWND hwnd, bool accept)
{
    std::lock_guard lock(detail::tableMutex());
    if (WindowRecord* r = findLocked(hwnd))
        r->state.acceptsFiles = accept;
}

// Hands out a copy taken under the lock: later changes do not show in it, and an unknown handle
// gives the default state.
WindowState windowState(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->state : WindowState{};
}

// The pointer is only kept, never followed or freed; destroying the window leaves what it points
// to with its owner.
void setUserData(HWND hwnd, void* data)
{
    std::lock_guard lock(detail::tableMutex());
    if (WindowRecord* r = findLocked(hwnd))
        r->userData = data;
}

void* getUserData(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->userData : nullptr;
}

bool setProp(HWND hwnd, const std::string& name, void* value)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findOrFail(hwnd);
    if (!r)
        return false;
    // A name already there gets the new value; the old pointer is dropped without being freed.
    r->props[name] = value;
    return true;
}

// Null means no such window, no such name, or a null that was stored.
void* getProp(HWND hwnd, const std::string& name)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    if (!r)
        return nullptr;
    auto it = r->props.find(name);
    return it == r->props.end() ? nullptr : it->second;
}

// Forgets the name and hands the pointer back, so the caller can free what it set.
void* removeProp(HWND hwnd, const std::string& name)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    if (!r)
        return nullptr;
    auto it = r->props.find(name);
    if (it == r->props.end())
        return nullptr;
    void* value = it->second;
    r->props.erase(it);
    return value;
}

// ---- cursors ----------------------------------------------------------------------

bool getCursorPos(POINT& point)
{
    if (videoUp) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        point = POINT{x, y};
        return true;
    }
    point = headlessCursor;
    return true;
}

bool setCursorPos(int x, int y)
{
    // Stored with video too, though getCursorPos then asks SDL for the real position.
    headlessCursor = POINT{x, y};
    if (videoUp)
        return SDL_WarpMouseGlobal(x, y) == 0;
    return true;
}

// The id itself serves as the handle; the SDL cursor behind it is made later, when sdlCursor is
// first asked for it.
HCURSOR loadCursor(HICON id) { return id; }

// ---- native --------------------------------------------------------------------------

void* nativeWindow(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->sdl : nullptr;
}

std::uint32_t nativeWindowId(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    return r ? r->sdlId : 0;
}

// 0, which is no valid X window, stands for an unknown handle, a headless window or a driver other
// than X11.
unsigned long x11WindowId(HWND hwnd)
{
    std::lock_guard lock(detail::tableMutex());
    WindowRecord* r = findLocked(hwnd);
    if (!r || !r->sdl)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(r->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// Tells whether a lock is on, not whether its key is held down. The codes are the virtual keys of
// Caps Lock, Num Lock and Scroll Lock; other keys give false.
bool isKeyToggled(int virtualKey)
{
    const SDL_Keymod mod = SDL_GetModState();
    switch (virtualKey) {
    case 0x14:
        return (mod & KMOD_CAPS) != 0;
    case 0x90:
        return (mod & KMOD_NUM) != 0;
    case 0x91:
        return (mod & KMOD_SCROLL) != 0;
    default:
        return false;
    }
}

} // namespace plat::window

// ---- shaped windows -------------------------------------------------------------------

#include "platform/window/splash.h"

#include <SDL_shape.h>

namespace plat::window {

bool decodeBmp(const std::uint8_t* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& bgr)
{
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes SDL close rw itself, also when loading fails, so it is not closed here.
    SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!loaded) {
        std::printf("splash: not a readable bitmap (%s)\n", SDL_GetError());
        std::fflush(stdout);
        return false;
    }
    // Whatever depth or palette the file has, the copy below then deals with one layout of three
    // bytes a pixel.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb)
        return false;
    width = rgb->w;
    height = rgb->h;
    // The output rows are packed, while SDL may pad its own: a picture 3 pixels wide has 9 bytes a
    // row here and perhaps 12 in the surface. That is why the rows are copied one by one by pitch.
    bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // SDL_PIXELFORMAT_BGR24 stores bytes B, G, R in memory order.
    for (int y = 0; y < height; ++y)
        std::memcpy(&bgr[static_cast<std::size_t>(y) * width * 3],
            static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch, static_cast<std::size_t>(width) * 3);
    SDL_FreeSurface(rgb);
    return true;
}

namespace {

// Calling every point draggable lets the splash, which has no title bar, be moved by the picture
// itself.
SDL_HitTestResult dragAnywhere(SDL_Window*, const SDL_Point*, void*) { return SDL_HITTEST_DRAGGABLE; }

} // namespace

// Bypasses the window classes: the record has no class name, so no registered class is needed. The
// picture must hold width*height*3 bytes and the mask width*height, as both are read by index over
// the full size.
win::HWND createShapedWindow(const std::string& title, int x, int y, int width, int height,
    const std::vector<std::uint8_t>& bgr, const std::vector<std::uint8_t>& mask)
{
    std::lock_guard lock(detail::tableMutex());
    auto r = std::make_unique<WindowRecord>();
    r->title = title;
    r->style = win::WS_POPUP;
    r->exStyle = win::WS_EX_TOPMOST;
    r->outer = RECT{x, y, x + width, y + height};
    r->clientWidth = width;
    r->clientHeight = height;
    r->state.visible = true;
    r->state.topmost = true;
    // An empty picture does not start video and stays a record.
    if (width > 0 && height > 0 && startVideo()) {
        r->sdl = SDL_CreateShapedWindow(win::utf8FromCp1252(title).c_str(), static_cast<unsigned>(x),
            static_cast<unsigned>(y), static_cast<unsigned>(width), static_cast<unsigned>(height),
            SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
        if (r->sdl) {
            SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
            // This surface borrows the caller's pixels and does not copy them. It is only read
            // from, as the source of the blit, which is what makes the const_cast acceptable;
            // freeing it leaves the vector alone.
            SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(bgr.data()), width, height, 24, width * 3, SDL_PIXELFORMAT_BGR24);
            if (shape && picture) {
                for (int row = 0; row < height; ++row) {
                    auto* out = static_cast<std::uint8_t*>(shape->pixels) + row * shape->pitch;
                    for (int col = 0; col < width; ++col) {
                        // Pixel number in the packed arrays: row 2, column 3 at width 10 is pixel
                        // 23, so its colour is at bytes 69 to 71 of bgr and its mask at 23. The
                        // shape wants red first, hence the swapped order.
                        const std::size_t i = static_cast<std::size_t>(row) * width + col;
                        out[col * 4 + 0] = bgr[i * 3 + 2];
                        out[col * 4 + 1] = bgr[i * 3 + 1];
                        out[col * 4 + 2] = bgr[i * 3 + 0];
                        out[col * 4 + 3] = mask[i] ? 255 : 0;
                    }
                }
                SDL_WindowShapeMode mode;
                mode.mode = ShapeModeBinarizeAlpha;
                // The mask gives alpha 255 or 0 and nothing between, so a cutoff halfway separates
                // the two.
                mode.parameters.binarizationCutoff = 128;
                // SDL takes only a shape of exactly the window's size, which holds as both are
                // made from the same width and height. Set before the window is shown, so it does
                // not appear as a full rectangle first.
                SDL_SetWindowShape(r->sdl, shape, &mode);
                SDL_SetWindowHitTest(r->sdl, dragAnywhere, nullptr);
                SDL_ShowWindow(r->sdl);
                // Placed again once shown, so that the splash ends up at (x, y) wherever creating
                // and shaping left it.
                SDL_SetWindowPosition(r->sdl, x, y);
                // Fetched last, after shaping and showing, because a window surface goes stale
                // when the window changes. The blit converts the 24-bit picture to the format of
                // the screen.
                if (SDL_Surface* surface = SDL_GetWindowSurface(r->sdl)) {
                    SDL_BlitSurface(picture, nullptr, surface, nullptr);
                    SDL_UpdateWindowSurface(r->sdl);
                }
            }
            if (shape)
                SDL_FreeSurface(shape);
            if (picture)
                SDL_FreeSurface(picture);
            r->sdlId = SDL_GetWindowID(r->sdl);
        }
    }
    return addRecord(std::move(r));
}

} // namespace plat::window
