// The handle and parameter types of the window layer. Handles are plain
// integers handed out by platform/: window ids increase and are never
// reused, so ordering by handle is ordering by creation.
#pragma once

#include <cstdint>

namespace plat::win {

using HWND = std::uintptr_t;      // 0 = no window
using HDC = std::uintptr_t;       // the window's drawing surface; equals its HWND
using HINSTANCE = std::uintptr_t; // the executable: always 1
using HICON = std::uintptr_t;     // cursors and icons (system ids, see cursors.h)
using HCURSOR = HICON;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Screen or client rectangle, y downwards, right and bottom exclusive.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

constexpr WORD loWord(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD hiWord(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM makeLParam(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<std::uint32_t>(
        (static_cast<std::uint32_t>(hi) & 0xFFFF) << 16 | (static_cast<std::uint32_t>(lo) & 0xFFFF)));
}
constexpr WPARAM makeWParam(int lo, int hi)
{
    return static_cast<WPARAM>(static_cast<std::uint32_t>(makeLParam(lo, hi)));
}

} // namespace plat::win
