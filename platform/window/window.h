// Operating-system windows and their messages, on SDL2.
//
// Stands in for the window classes, CreateWindowEx, the message pump,
// PostMessage/SendMessage and the window calls the engine makes. Handles
// increase and are never reused. Without video (headless tests, or SDL
// unable to reach an X display) windows are records only: every call
// stores its state, so the engine's window logic runs and can be checked
// without a display. All calls except postMessage, sendMessage and
// isWindow belong on the main thread.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::window {

using namespace plat::win;

// ---- video ---------------------------------------------------------------

// Headless: never start SDL video, windows stay records. The shared test
// main turns it on; display tests turn it off again.
void useHeadlessVideo(bool headless);
// True once SDL video runs (started by the first window when allowed).
bool videoActive();
// Starts SDL video now if allowed; false when headless or SDL fails.
bool startVideo();
// The desktop size, starting video when allowed and not yet running;
// headless, the size set below (1280 x 1024 by default).
POINT screenSize();
void setHeadlessScreenSize(int width, int height);

// ---- classes ---------------------------------------------------------------

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HICON icon = 0;
    HCURSOR cursor = 0;
};

// False with last error 1410 when the name is taken.
bool registerClass(const WindowClass& windowClass);
// False with last error 1411 when there is no such class.
bool unregisterClass(const std::string& name);
bool isClassRegistered(const std::string& name);
bool setClassStyle(HWND hwnd, UINT style);
UINT getClassStyle(HWND hwnd);
bool setClassCursor(HWND hwnd, HCURSOR cursor);
HCURSOR getClassCursor(HWND hwnd);

// ---- windows ---------------------------------------------------------------

// Creates a hidden window (shown later through showWindow) with the outer
// rectangle given in screen pixels, y downwards. 0 with last error 1411
// when the class is unknown, or when SDL cannot create the window.
HWND createWindow(DWORD exStyle, const std::string& className, const std::string& title, DWORD style, int x, int y,
    int width, int height);
bool destroyWindow(HWND hwnd);
bool isWindow(HWND hwnd);

bool showWindow(HWND hwnd, int command);
// Outer rectangle, screen pixels, y downwards. SWP_NOMOVE/NOSIZE/HIDEWINDOW/
// SHOWWINDOW are honoured; z-order and frame flags change nothing here.
bool setWindowPos(HWND hwnd, int x, int y, int width, int height, UINT flags);
bool getWindowRect(HWND hwnd, RECT& rect);
bool getClientRect(HWND hwnd, RECT& rect);
bool screenToClient(HWND hwnd, POINT& point);
// Title in Windows-1252.
bool setWindowText(HWND hwnd, const std::string& title);
std::string getWindowText(HWND hwnd);

// Style words: kept as state; resizable, border and always-on-top applied.
bool setStyle(HWND hwnd, DWORD style);
DWORD getStyle(HWND hwnd);
bool setExStyle(HWND hwnd, DWORD exStyle);
DWORD getExStyle(HWND hwnd);
bool setTopmost(HWND hwnd, bool topmost);
// Desktop full screen (the display mode is never changed). Where no window
// manager takes the request (a bare X server), the window covers its
// display itself, without a frame; leaving gives the frame back, and the
// caller puts back the rectangle.
bool setFullScreen(HWND hwnd, bool fullScreen);

bool enableWindow(HWND hwnd, bool enable);
bool isWindowEnabled(HWND hwnd);
// Raises the window and gives it the keyboard.
bool setForegroundWindow(HWND hwnd);
bool setFocus(HWND hwnd);
void dragAcceptFiles(HWND hwnd, bool accept);

struct WindowState {
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool fullScreen = false;
    bool topmost = false;
    bool enabled = true;
    bool acceptsFiles = false;
};
WindowState windowState(HWND hwnd);

// Pointer-sized user slot (GWL_USERDATA) and named properties (SetProp).
void setUserData(HWND hwnd, void* data);
void* getUserData(HWND hwnd);
bool setProp(HWND hwnd, const std::string& name, void* value);
void* getProp(HWND hwnd, const std::string& name);
void* removeProp(HWND hwnd, const std::string& name);

// ---- cursors ---------------------------------------------------------------

// Cursor position in screen pixels, y downwards.
bool getCursorPos(POINT& point);
bool setCursorPos(int x, int y);
// The system cursor of an IDC_ id (the id is the handle).
HCURSOR loadCursor(HICON id);
// The executable's CURSOR or ICON resource #id (a PNG picture; cursors with
// their hot spot): the same handle for the same id, above every system id.
// 0 with last error 1814 when there is no such resource.
HCURSOR loadCursorResource(unsigned id);
HICON loadIconResource(unsigned id);

// ---- messages --------------------------------------------------------------

// Any thread. False (last error 1400) when hwnd is not 0 and not a window.
bool postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's class procedure; from a worker, on the main thread.
LRESULT sendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dispatchMessage(const MSG& msg);
// Removes the next message (SDL events translated first). False when none.
bool peekMessage(MSG& msg);
// Waits for the next message; the thread sleeps while there is none.
void getMessage(MSG& msg);
// How many messages have been taken from the queue so far: what the main
// thread does between two changes of it serves one message (one action).
std::uint64_t messagesTaken();
// Main thread. Drops the presses, moves, wheel turns and typing that came
// while the main thread was busy and have not been read yet, so that they
// are not replayed as commands once it is free again, as a window that
// could not take input would not get them. Releases stay, so that no
// button or key is left held. Does nothing off the main thread, the only
// one that reads SDL's queue.
void discardWaitingInput();
inline LRESULT defWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A WM_DROPFILES wParam names a drop: its files in order, then release it.
std::vector<std::string> dragQueryFiles(WPARAM drop);
void dragFinish(WPARAM drop);
// Test hook: queues a WM_DROPFILES for hwnd as a drop of these files would.
WPARAM makeDrop(const std::vector<std::string>& files);

// Toggle state of VK_CAPITAL / VK_NUMLOCK / VK_SCROLL.
bool isKeyToggled(int virtualKey);

// SIGINT and SIGTERM end the program as a confirmed close of this window
// does: any box on screen is ended, WM_CLOSE is posted and
// terminationRequested() tells the close not to ask. When the main loop has
// not ended the program 2 s later (its thread busy in a long frame or
// handler), the signal ends it with endProcess(0). With no window (0: the
// program has none yet), a signal ends it at once, the same way. The first
// call installs the handlers; later calls name the window.
void closeOnTerminationSignal(HWND hwnd);
bool terminationRequested();

// Ends the process with `code`, from any thread: waits for the writes in
// progress (plat::fs::writeInProgress) while no new one begins, removes the
// temporary folders and files still there, flushes the C streams, and leaves without
// running static destructors or exit handlers, which other threads still
// running could hold up for ever. On the main thread, calls marshalled to it
// are served meanwhile.
[[noreturn]] void endProcess(int code);

// ---- native ----------------------------------------------------------------

// The SDL_Window* of a window (null when headless), for platform/gl.
void* nativeWindow(HWND hwnd);
// The SDL window id; headless windows get ids of their own.
std::uint32_t nativeWindowId(HWND hwnd);
// The X11 window id, for xdotool; 0 when headless.
unsigned long x11WindowId(HWND hwnd);

} // namespace plat::window
