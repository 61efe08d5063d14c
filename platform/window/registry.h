// Inside the window layer: the records behind window handles. Not for use
// above platform/ (tests of the layer itself may read them).
#pragma once

#include "platform/window/window.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct SDL_Window;

namespace plat::window::detail {

struct ClassRecord {
    WindowClass wc;
};

struct WindowRecord {
    HWND hwnd = 0;
    std::string className;
    std::string title; // Windows-1252
    DWORD style = 0;
    DWORD exStyle = 0;
    SDL_Window* sdl = nullptr;
    std::uint32_t sdlId = 0;
    // Outer rectangle and client size; headless windows have no border.
    RECT outer;
    int clientWidth = 0;
    int clientHeight = 0;
    WindowState state;
    void* userData = nullptr;
    std::map<std::string, void*> props;
    // Translation state: buttons held (MK_ bits), keys down (virtual keys).
    WPARAM buttons = 0;
    std::set<int> keysDown;
    // The last pointer position reported in a WM_MOUSEMOVE, if any since
    // the pointer came in.
    bool pointerReported = false;
    LPARAM pointerPosition = 0;
    std::vector<std::string> pendingDrop;
    bool dropOpen = false;
};

// Guards the class and window tables; recursive so procedures may call back.
std::recursive_mutex& tableMutex();
WindowRecord* find(HWND hwnd);
WindowRecord* findByNativeId(std::uint32_t sdlId);
const ClassRecord* findClass(const std::string& name);

// Where the pointer rests over a window that takes input: a WM_MOUSEMOVE
// to it, unless that place was the last one reported to it or the pointer
// is elsewhere (another window on top, outside, no video). Table lock held.
bool pointerRestingOn(WindowRecord& r, MSG& move);

// Appends a message to the queue (any thread) and wakes the waiting pump.
void enqueue(const MSG& msg);
// Wakes a pump that sleeps in getMessage (any thread).
void wake();

// Virtual-key code of an SDL key (scancode for non-character keys, keycode
// for letters and digits); 0 when the key has none.
int virtualKeyFor(int scancode, int keycode);

// Cursors and icons (cursors.cpp), main thread only. The SDL_Cursor* of a
// cursor handle, made once; the class cursor of the window shown (on mouse
// focus); a resource icon set on the window (the stock icon is SDL's).
void* sdlCursor(HCURSOR cursor);
void showClassCursor(const WindowRecord& r);
void applyIcon(const WindowRecord& r, HICON icon);

} // namespace plat::window::detail
