// OpenGL contexts for windows of platform/window: RGBA 8888, depth 24,
// stencil 8, double buffered, compatibility profile, no version asked for.
// The attributes are fixed before a window is created, so a window never has
// to be built again for its pixel format. Main thread only.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <vector>

namespace plat::gl {

using Context = void*;

// Caps the sample counts probed and used (tests set 0).
void setMaxSamples(int samples);
// The largest of 16, 8, 4, 2 a window can have, else 0; probed once per
// process with a hidden 1x1 window.
int maxSamples();
// Samples per pixel of the windows created from now on (0 by default),
// lowered to maxSamples().
void setWindowSamples(int samples);
int windowSamples();
// Sets SDL's GL attributes; the window layer calls it before each window.
void applyWindowAttributes();

// Mesa's software renderer (llvmpipe) draws with helper threads, two for
// each it is given (one rasterises, one runs compute work), each thread
// with a stack of its own. By default it is given as many as there are
// processors, at most 16 (none on a single processor); LP_NUM_THREADS in the environment names another
// number, and 0 has it draw on the calling thread.
constexpr int SOFTWARE_RENDERER_MOST_THREADS = 16;
// The number the renderer will be given: the environment's, else the
// default.
int softwareRendererThreads();
// Whether the environment names the number (the user's choice, or one
// limitSoftwareRendererThreads made).
bool softwareRendererThreadsChosen();
// Gives the renderer at most `threads` (0 or more) when the environment
// names no number yet: before the first context is made, since the renderer
// reads the number once.
void limitSoftwareRendererThreads(int threads);

// A context for a window of platform/window, made current, with swap
// interval 0. Null when the window has no native surface or GL fails.
Context createContext(win::HWND hwnd);
bool makeCurrent(win::HWND hwnd, Context context);
bool deleteContext(Context context);
// The window layer calls it when a window's client size changed. Mesa's
// software rasteriser reads a window's size only when its drawable is
// swapped, so a context current on that window swaps once (showing the last
// frame again); otherwise the next frame would be drawn, and shown, at the
// old size.
void windowResized(win::HWND hwnd);
bool swapBuffers(win::HWND hwnd);
// Whether a rectangle of the current context's back buffer can be shown in
// its window without a swap (GLX_MESA_copy_sub_buffer on a window without
// multisampling); the rest of the window keeps what it shows.
bool canPresentArea();
// Shows that rectangle of the back buffer (GL window coordinates, origin
// bottom-left) in the window; false when it cannot be done or the
// rectangle is empty. The back buffer is left as it was.
bool presentArea(win::HWND hwnd, int x, int y, int width, int height);

// GLEW's entry points for the current context (glewExperimental on,
// glewInit, then glxewInit); false when either fails.
bool initExtensions();
bool isExtensionSupported(const char* name);

// Reads the current context's back buffer as a 24-bit DIB would hold it:
// rows bottom-up, blue-green-red, each row padded to 4 bytes. Rectangle in
// GL window coordinates (origin bottom-left). False for an empty rectangle.
bool readBackBuffer(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels);

} // namespace plat::gl
