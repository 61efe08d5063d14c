/*
 * Implements the shared window state that the main loop polls. Refresh requests become atomic
 * flags, a due time and a merged rectangle; the loop later clears the flags, and takeRenderArea
 * empties the rectangle and decides between a partial and a whole frame. Snapshots draw the frame
 * again through drawFrame and then read the back buffer before any swap, so drawing has to come
 * first. The rest covers executable paths, the close and show state, per-owner frame hooks, text
 * replacement and a small random generator.
 */
#include "engine/windows/winBase.h"

#include "engine/core/FCBackBufferCapture.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/updateContext.h"
#include "platform/gl/context.h"
#include "platform/time/clock.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace VYR::SYSTEM {

namespace {

// Starts at 0 in each process, so the sequence of draws repeats from run to run.
std::uint32_t tinyrndSeed = 0;

int showCommand(winBase::WINDOW_SHOW_MODE mode)
{
    switch (mode) {
    case winBase::WINDOW_SHOW_MAXIMIZED:
        return plat::win::SW_SHOWMAXIMIZED;
    case winBase::WINDOW_SHOW_MINIMIZED:
        return plat::win::SW_SHOWMINIMIZED;
    case winBase::WINDOW_SHOW_HIDDEN:
        return plat::win::SW_HIDE;
    default:
        return plat::win::SW_SHOW;
    }
}

} // namespace

winBase::winBase(RENDERING::renderer*, RENDERING::audioRenderer*)
{
    frameTiming = new updateContext;
    frameTiming->totalTime = 0u;
    frameTiming->updateElapsedTime = 0u;
    frameTiming->renderElapsedTime = 0u;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, all three paths stay empty. For /opt/app/viewer.bin they become
    // the full path, "/opt/app/" and "/opt/app/viewer".
    if (!ec) {
        applicationPathFilenameExt = exe.string();
        applicationPath = exe.parent_path().string() + "/";
        applicationPathFilename = (exe.parent_path() / exe.stem()).string();
    }
}

winBase::~winBase() { delete frameTiming; }

void winBase::closeWindow()
{
    closing = true;
    // A termination signal (logout, shutdown, kill) closes without asking.
    if (!plat::window::terminationRequested())
        windowIsClosing(closing);
}

void winBase::setWindowShowMode(WINDOW_SHOW_MODE mode)
{
    windowShowMode = mode;
    // Before the window exists the mode is just stored; createVYRWindow applies it by calling this
    // again once there is a handle.
    if (hwnd && static_cast<int>(mode) >= 0 && static_cast<int>(mode) <= 3)
        plat::window::showWindow(hwnd, showCommand(mode));
}

void winBase::refresh()
{
    // Before dirtyRender: a render that sees dirtyRender sees this too.
    wholeFrame = true;
    dirtyUpdate = true;
    dirtyRender = true;
}

void winBase::refreshUpdateAfter(unsigned ms)
{
    // Widened to 64 bits before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
    const std::int64_t due = plat::time::clock().monotonicNs() + static_cast<std::int64_t>(ms) * 1000000;
    std::int64_t pending = updateDueNs.load();
    // A failed exchange reloads pending, so the test runs again against the newest value and a
    // later time cannot overwrite an earlier one.
    while ((pending == 0 || due < pending) && !updateDueNs.compare_exchange_weak(pending, due)) {
    }
}

bool winBase::updateDue()
{
    std::int64_t due = updateDueNs.load();
    // The exchange succeeds only if the due time is still the one tested; a request changed
    // meanwhile is kept for a later tick.
    if (due == 0 || plat::time::clock().monotonicNs() < due || !updateDueNs.compare_exchange_strong(due, 0))
        return false;
    dirtyUpdate = true;
    return true;
}

void winBase::refreshArea(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The first rectangle replaces the empty one, as a union with 0,0 would stretch it to the
    // origin. Later ones grow the bounding box: 10,10 sized 20x20 plus 50,0 sized 10x10 gives 10,0
    // sized 50x30.
    if (renderAreaX1 <= renderAreaX0) {
        renderAreaX0 = x, renderAreaY0 = y, renderAreaX1 = x + width, renderAreaY1 = y + height;
    } else {
        renderAreaX0 = std::min(renderAreaX0, x);
        renderAreaY0 = std::min(renderAreaY0, y);
        renderAreaX1 = std::max(renderAreaX1, x + width);
        renderAreaY1 = std::max(renderAreaY1, y + height);
    }
    dirtyRender = true;
}

bool winBase::takeRenderArea(int& x, int& y, int& width, int& height)
{
    const bool whole = wholeFrame.exchange(false);
    x = renderAreaX0, y = renderAreaY0;
    width = renderAreaX1 - renderAreaX0, height = renderAreaY1 - renderAreaY0;
    renderAreaX0 = renderAreaY0 = renderAreaX1 = renderAreaY1 = 0;
    // An empty rectangle also means the whole frame, which covers a dirtyRender set without any
    // area.
    return !whole && width > 0 && height > 0;
}

bool winBase::captureFrame(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) const
{
    if (width <= 0 || height <= 0)
        return false;
    return plat::gl::readBackBuffer(x, y, width, height, pixels);
}

bool winBase::drawFrame()
{
    RENDERING::renderer* r = renderContext ? renderContext->getRenderer() : nullptr;
    if (!r || !r->makeCurrentContext())
        return false;
    draw();
    return true;
}

bool winBase::takeSnapShot(TEXTURE::texture& target, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || !drawFrame())
        return false;
    // GUI coordinates are GL window coordinates: both start at the bottom left.
    FCBackBufferCapture backBuffer;
    return target.takeSnapShot(backBuffer, x, y, width, height);
}

bool winBase::takeSnapShot(TEXTURE::texture& target)
{
    if (!renderContext)
        return false;
    return takeSnapShot(target, renderContext->x, renderContext->y, renderContext->width, renderContext->height);
}

bool winBase::takeSnapShot(const std::string& fileName, int x, int y, int width, int height)
{
    TEXTURE::texture shot(renderContext ? renderContext->getRenderer() : nullptr);
    // The file is written only after the shot succeeded.
    return takeSnapShot(shot, x, y, width, height) && shot.saveToFile(fileName);
}

bool winBase::takeSnapShot(const std::string& fileName)
{
    if (!renderContext)
        return false;
    return takeSnapShot(fileName, renderContext->x, renderContext->y, renderContext->width, renderContext->height);
}

void winBase::addFrameDrawnHook(const void* owner, std::function<void()> hook)
{
    // Removing first keeps one hook per owner; a replaced hook moves to the end of the order.
    removeFrameDrawnHook(owner);
    frameDrawnHooks.emplace_back(owner, std::move(hook));
}

void winBase::removeFrameDrawnHook(const void* owner)
{
    std::erase_if(frameDrawnHooks, [owner](const auto& h) { return h.first == owner; });
}

void winBase::frameDrawn()
{
    // A copy: a hook may remove itself.
    const auto hooks = frameDrawnHooks;
    for (const auto& h : hooks)
        h.second();
}

std::string& winBase::stringReplace(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop would not end.
    if (from.empty())
        return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the inserted text; otherwise replacing "a" by "aa" would go on for ever.
        pos += to.size();
    }
    return text;
}

float winBase::tinyrnd()
{
    // Unsigned overflow wraps modulo 2^32, as the generator needs. The first draw gives 1013904223
    // / 2^32, about 0.236.
    tinyrndSeed = tinyrndSeed * 1664525u + 1013904223u;
    const float value = static_cast<float>(static_cast<double>(tinyrndSeed) * (1.0 / 4294967296.0));
    // Seeds just below 2^32 round up to 1; keep the draw inside [0, 1).
    return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

} // namespace VYR::SYSTEM
