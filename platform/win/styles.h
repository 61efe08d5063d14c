// Window-class and window style words. On Linux they are kept as state;
// those SDL can show (resizable, border, tool window) are applied.
#pragma once

#include "platform/win/types.h"

namespace plat::win {

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// translateEvent reports double clicks only to windows whose class has this bit; to others the
// second press is a plain button-down.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_NOCLOSE = 0x0200;

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
// Contains the WS_DLGFRAME bit (0x00C00000 is 0x00800000 | 0x00400000), so a test for a caption
// must compare the whole value.
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_DLGFRAME = 0x00400000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;

constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100u;
// The same number as WS_THICKFRAME: extended styles need a word of their own and cannot be mixed
// with the WS_ ones.
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
// These commands are plain values to compare, not bits to combine.
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags say what to leave alone, so a zero word asks for size, position and order alike.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Cursor and icon ids (system resources).
constexpr HICON IDC_ARROW = 32512;
constexpr HICON IDC_IBEAM = 32513;
constexpr HICON IDC_WAIT = 32514;
constexpr HICON IDC_CROSS = 32515;
constexpr HICON IDC_SIZENWSE = 32642;
constexpr HICON IDC_SIZENESW = 32643;
constexpr HICON IDC_SIZEWE = 32644;
constexpr HICON IDC_SIZENS = 32645;
constexpr HICON IDC_SIZEALL = 32646;
constexpr HICON IDC_NO = 32648;
constexpr HICON IDC_HAND = 32649;
// Below the resource icon range, so applyIcon leaves SDL's default icon in place.
constexpr HICON IDI_WINLOGO = 32517;

} // namespace plat::win
