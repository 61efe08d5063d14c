/*
 * Creates and drives OpenGL contexts through SDL, and uses GLX directly to show part of a back
 * buffer. The sample count is settled first: setWindowSamples limits a request by what maxSamples
 * probed, and applyWindowAttributes hands the result to SDL before a window is created. Drawing
 * calls then act on whichever context is current, so most of them check for one and return false
 * without it. The extension functions depend on initExtensions having run with a context current.
 */
#include "platform/gl/context.h"

#include "platform/window/window.h"

#include <GL/glew.h>
#include <GL/glxew.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace plat::gl {

namespace {

// The highest sample count maxSamples may try.
int sampleCap = 16;
// The cached probe result; -1 means not probed yet, while 0 is a valid answer meaning no
// multisampling.
int probedSamples = -1;
int requestedSamples = 0;

// SDL keeps these attributes globally and reads them when a window or context is made, so they
// must be set beforehand. The reset clears values left by earlier calls.
void setAttributes(int samples)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

void logFailure(const char* what)
{
    std::fprintf(stderr, "gl: %s failed: %s\n", what, SDL_GetError());
    std::fflush(stderr);
}

// The number LP_NUM_THREADS names as Mesa reads it (a number first, else
// 0), or -1 when it is not set.
int environmentThreads()
{
    const char* text = std::getenv("LP_NUM_THREADS");
    if (!text || !*text)
        return -1;
    // Out-of-range numbers are pulled to the nearest limit: "40" counts as 16 and "-3" as 0.
    return std::clamp(std::atoi(text), 0, SOFTWARE_RENDERER_MOST_THREADS);
}

} // namespace

int softwareRendererThreads()
{
    const int set = environmentThreads();
    if (set >= 0)
        return set;
    // One processor gets no helper thread.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    // 32 processors give 16 threads and 4 give 4. hardware_concurrency returns 0 when it cannot
    // tell, which also ends up as no helper thread.
    return processors > 1 ? std::min(processors, SOFTWARE_RENDERER_MOST_THREADS) : 0;
}

bool softwareRendererThreadsChosen() { return environmentThreads() >= 0; }

void limitSoftwareRendererThreads(int threads)
{
    if (softwareRendererThreadsChosen())
        return;
    threads = std::max(threads, 0);
    // With 8 processors, a limit of 4 is written to the environment, while a limit of 12 changes
    // nothing. The overwrite flag matters because a variable that is set but empty counts as unset
    // here. Once written, the number counts as chosen, so later calls return early.
    if (threads < softwareRendererThreads())
        ::setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}

void setMaxSamples(int samples)
{
    sampleCap = samples < 0 ? 0 : samples;
    // A cached count above the new cap is dropped, and the next maxSamples call probes again under
    // that cap.
    if (probedSamples > sampleCap)
        probedSamples = -1;
}

int maxSamples()
{
    if (probedSamples >= 0)
        return probedSamples;
    // Stored before the attempts, so that a failed video start or probe is remembered as 0 and not
    // repeated.
    probedSamples = 0;
    if (sampleCap <= 0 || !window::startVideo())
        return 0;
    // Highest first, so the first success is the answer; a cap of 10 skips 16 and starts with 8.
    for (const int n : {16, 8, 4, 2}) {
        if (n > sampleCap)
            continue;
        setAttributes(n);
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!probe)
            continue;
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        int got = 0;
        if (context) {
            // This asks for the current context's value, which works because SDL_GL_CreateContext
            // has just made the probe's context current.
            SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
        // A driver may grant fewer samples than asked for, so the count actually received decides.
        if (context && got >= n) {
            probedSamples = n;
            break;
        }
    }
    // The probes overwrote SDL's global attributes; put back those for the windows to come.
    setAttributes(requestedSamples);
    return probedSamples;
}

// A request of 0 or less is stored without probing. With a maximum of 8, a request of 6 stays 6
// and 16 becomes 8.
void setWindowSamples(int samples) { requestedSamples = samples <= 0 ? 0 : std::min(samples, maxSamples()); }

int windowSamples() { return requestedSamples; }

void applyWindowAttributes() { setAttributes(requestedSamples); }

Context createContext(win::HWND hwnd)
{
    auto* window = static_cast<SDL_Window*>(window::nativeWindow(hwnd));
    if (!window)
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        logFailure("SDL_GL_CreateContext");
        return nullptr;
    }
    // The interval belongs to the current context, so it is set after creation. With 0, a swap
    // does not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    return context;
}

bool makeCurrent(win::HWND hwnd, Context context)
{
    auto* window = static_cast<SDL_Window*>(window::nativeWindow(hwnd));
    if (!window || !context)
        return false;
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) != 0) {
        logFailure("SDL_GL_MakeCurrent");
        return false;
    }
    return true;
}

void windowResized(win::HWND hwnd)
{
    auto* window = static_cast<SDL_Window*>(window::nativeWindow(hwnd));
    // A swap works through the current context, so a window that is not current is left alone.
    if (window && SDL_GL_GetCurrentContext() && SDL_GL_GetCurrentWindow() == window)
        SDL_GL_SwapWindow(window);
}

bool deleteContext(Context context)
{
    if (!context)
        return false;
    // Release the context before deleting it, so that it is not still current when it goes.
    if (SDL_GL_GetCurrentContext() == context)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    return true;
}

bool swapBuffers(win::HWND hwnd)
{
    auto* window = static_cast<SDL_Window*>(window::nativeWindow(hwnd));
    if (!window)
        return false;
    // SDL reports no result for a swap, so true means only that the window was found.
    SDL_GL_SwapWindow(window);
    return true;
}

bool canPresentArea()
{
    // GLEW fills in the flag and the function pointer during glxewInit, so the answer is false
    // until initExtensions has run.
    if (!SDL_GL_GetCurrentContext() || !GLXEW_MESA_copy_sub_buffer || !glXCopySubBufferMESA)
        return false;
    // A multisampled window is resolved by the swap; a copy of part of it
    // need not be.
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers == 0;
}

bool presentArea(win::HWND hwnd, int x, int y, int width, int height)
{
    auto* window = static_cast<SDL_Window*>(window::nativeWindow(hwnd));
    // The copy below goes to the current GLX drawable, not to hwnd, so the two must be the same
    // window.
    if (!window || width <= 0 || height <= 0 || SDL_GL_GetCurrentWindow() != window || !canPresentArea())
        return false;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Both are null when the current context was not made through GLX.
    if (!display || !drawable)
        return false;
    glXCopySubBufferMESA(display, drawable, x, y, width, height);
    return true;
}

bool initExtensions()
{
    if (!SDL_GL_GetCurrentContext())
        return false;
    // Must be set before glewInit, which then also loads entry points of extensions the driver
    // does not list.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW's core-profile probing leaves an error behind; clear it.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (result != GLEW_OK) {
        std::fprintf(stderr, "gl: glewInit failed: %s\n", reinterpret_cast<const char*>(glewGetErrorString(result)));
        std::fflush(stderr);
        return false;
    }
    if (glxewInit() != GLEW_OK) {
        std::fprintf(stderr, "gl: glxewInit failed\n");
        std::fflush(stderr);
        return false;
    }
    return true;
}

bool isExtensionSupported(const char* name) { return SDL_GL_GetCurrentContext() && glewIsSupported(name) == GL_TRUE; }

bool readBackBuffer(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels)
{
    if (width <= 0 || height <= 0 || !SDL_GL_GetCurrentContext())
        return false;
    // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 needs
    // exactly 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    pixels.assign(stride * static_cast<std::size_t>(height), 0);
    glFinish();
    glReadBuffer(GL_BACK);
    // The pack alignment must agree with stride, or GL would place the rows at other offsets than
    // the buffer was sized for. This and the read buffer stay set after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    return glGetError() == GL_NO_ERROR;
}

} // namespace plat::gl
