#include "engine/windows/application.h"

#include "engine/core/fontStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/drawMemory.h"
#include "engine/rendering/font.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/FPS.h"
#include "engine/system/console.h"
#include "engine/system/outOfMemory.h"
#include "engine/system/skin.h"
#include "engine/system/threadTimer.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"
#include "engine/windows/windowGui.h"
#include "platform/dialog/dialog.h"
#include "platform/win/errors.h"
#include "platform/win/messageBox.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/waits.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>

namespace VYR::SYSTEM {

namespace pw = plat::window;
namespace win = plat::win;

namespace {

// A message whose handling (a drop, a size change, a window's own message)
// runs short of memory is given up; the loop goes on.
void dispatchOrGiveUp(const win::MSG& msg)
{
    runOrGiveUpOutOfMemory("a window message", [&] { pw::dispatchMessage(msg); });
}

// A console line on memory that ran short: the line needs memory too, and
// when even that is lacking it is left out, not the program.
void memoryLine(std::string_view line)
{
    try {
        consoleLine(line);
    } catch (const std::bad_alloc&) {
    }
}

// A window tells the user that memory ran short (a box and its texts):
// when the telling runs short as well, the user is not told, and the loop
// goes on.
template <class Tell> void tellUser(Tell&& tell)
{
    if (ranShortOfMemory(std::forward<Tell>(tell)))
        memoryLine("main loop: not enough memory to tell that memory ran short");
}

// Stops a window's tick timers and waits for a tick in progress: their
// threads read the window and post to its queue.
void stopTicks(winMain* window)
{
    for (threadTimer* t : {window->getUpdateTimer(), window->getRenderTimer()})
        if (t)
            t->stopTickingAndWait();
}

// The application whose windows are drawn before a box waits: the last
// one made that is still there.
application* drawnBeforeBoxes = nullptr;

} // namespace

std::int32_t application::windowClassCounter = 0;

application::application(const std::string& instanceName)
{
    holdMemoryReserve(MEMORY_RESERVE);
    drawnBeforeBoxes = this;
    plat::dialog::setRedrawBeforeWait([] {
        if (drawnBeforeBoxes)
            drawnBeforeBoxes->drawWindowsNow();
    });
    if (instanceName.empty())
        return;
    singleInstance.setOn(instanceName);
    // A second instance of a named program leaves silently.
    if (singleInstance.isAnotherInstanceRunning())
        std::exit(0);
}

application::~application()
{
    if (drawnBeforeBoxes == this)
        drawnBeforeBoxes = nullptr;
    createdWindows.clear();
    windows.clear();
    pendingWindows.clear();
    copyDataDelegates.clear();
}

bool application::addWin(winMain* window)
{
    windowQueueMutex.wait(win::INFINITE);
    pendingWindows.push_back(window);
    windowQueueMutex.release();
    // Wake a loop that waits for messages.
    pw::postMessage(0, 0, 0, 0);
    return true;
}

winMain* application::getWindowByHWnd(HWND hwnd)
{
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second;
}

void application::addCopyDataDelegate(sharedPointer<delegate>& d) { copyDataDelegates.push_back(d); }

void application::removeCopyDataDelegate(sharedPointer<delegate>& d)
{
    copyDataDelegates.remove_if([&](const sharedPointer<delegate>& e) { return e == d; });
}

void application::addSplashScreen(const std::string& title, const std::string& bitmapFile)
{
    splashScreen = std::make_unique<skin>();
    splashScreen->loadFromFile(bitmapFile);
    splashScreen->createWindow(title);
}

void application::addSplashScreen(const std::string& title, int bitmapResourceId)
{
    splashScreen = std::make_unique<skin>();
    splashScreen->loadFromResource(bitmapResourceId);
    splashScreen->createWindow(title);
}

application::HWND application::getSplashScreenHWnd() const { return splashScreen ? splashScreen->getHWnd() : 0; }

void application::windowRanShortOfMemory(winMain*)
{
    plat::dialog::messageBox(0, "There is not enough memory to build the window.", "VYR", win::MB_ICONWARNING);
}

void application::errorExit(const char* operation)
{
    const std::uint32_t code = win::getLastError();
    const std::string text
        = std::string(operation) + " failed with error " + std::to_string(code) + ": " + win::formatMessage(code);
    plat::dialog::messageBox(0, text, "VYR", win::MB_ICONWARNING);
}

// ---- the loop ----------------------------------------------------------------------

int application::mainLoop()
{
    for (;;) {
        if (!runPass())
            return 1;
        windowQueueMutex.wait(win::INFINITE);
        const bool more = !pendingWindows.empty();
        windowQueueMutex.release();
        if (!more) {
            win::MSG msg;
            pw::getMessage(msg);
            dispatchOrGiveUp(msg);
        }
    }
}

bool application::runPass()
{
    win::MSG msg;
    while (pw::peekMessage(msg))
        dispatchOrGiveUp(msg);
    createPendingWindows();
    updateAndRender();
    closeSplash();
    eraseClosedWindows();
    for (winMain* w : createdWindows)
        windows[w->hwnd] = w;
    createdWindows.clear();
    return !windows.empty();
}

void application::createPendingWindows()
{
    windowQueueMutex.wait(win::INFINITE);
    for (winMain* window : pendingWindows) {
        window->setApplication(this);
        bool made = false;
        if (ranShortOfMemory([&] { made = createVYRWindow(window, &application::staticWindowProc); })) {
            // A window left half made cannot be drawn or taken down: the
            // program ends, as for any window that cannot be made, once the
            // user has been told why.
            memoryLine("main loop: building a window ran short of memory");
            tellUser([&] { windowRanShortOfMemory(window); });
            pw::endProcess(1);
        }
        if (!made) {
            // A window that cannot be made ends the program, as a failure.
            std::exit(1);
        }
        if (window->updateTimer)
            window->updateTimer->startTicking();
        if (window->renderTimer)
            window->renderTimer->startTicking();
    }
    pendingWindows.clear();
    windowQueueMutex.release();
}

void application::updateAndRender()
{
    for (auto& [hwnd, window] : windows) {
        const std::int32_t updatePosted = window->updateTicksPosted.load();
        if (window->dirtyUpdate && window->updateTicksDone.load() < updatePosted) {
            window->dirtyUpdate = false;
            // What waits for a moment asks again in this update.
            window->updateDueNs = 0;
            window->updateTicksDone = updatePosted;
            window->frameTiming->updateUPSTime();
            // An update runs the handlers of the input it takes (commands,
            // clicks): one that runs short of memory gives up the rest. An
            // update that runs short again before one runs whole is the same
            // shortage, and not told again.
            const bool ranShort = ranShortOfMemory([&] {
                window->update();
                if (window->guiUpdateEnabled)
                    window->gui->update();
            });
            if (ranShort && !window->updateRanShort)
                reportOutOfMemory("an update of the window");
            window->updateRanShort = ranShort;
        }
        const std::int32_t renderPosted = window->renderTicksPosted.load();
        if (window->dirtyRender && window->renderTicksDone.load() < renderPosted) {
            window->dirtyRender = false;
            window->renderTicksDone = renderPosted;
            window->frameTiming->updateFPSTime();
            if (drawAreaOnly(window))
                continue;
            // The caches a frame builds catch their own failed allocations;
            // one that still escapes gives up this frame, not the program.
            drawing = true;
            const bool ranShort = ranShortOfMemory([&] { window->drawFrame(); });
            drawing = false;
            if (ranShort) {
                memoryLine("main loop: a frame ran short of memory and was given up");
                RENDERING::reportDrawOutOfMemory();
            }
            const bool drawingRanShort = RENDERING::takeDrawOutOfMemory();
            if (!ranShort) {
                window->frameDrawn();
                if (RENDERING::renderer* r = window->render)
                    r->swapBuffers();
                // Memory enough for a whole frame: the reserve is held again.
                if (!drawingRanShort)
                    holdMemoryReserve(MEMORY_RESERVE);
            }
            if (drawingRanShort)
                tellUser([&] { window->drawingRanOutOfMemory(); });
        }
    }
    // Work given up since the last pass, on any thread: one window tells.
    if (!windows.empty() && takeOutOfMemory())
        tellUser([&] {
            for (auto& [hwnd, window] : windows)
                if (window->workRanOutOfMemory())
                    break;
        });
}

bool application::drawAreaOnly(winMain* window)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!window->takeRenderArea(x, y, width, height))
        return false;
    // A frame-drawn hook (the AVI recorder) reads the whole back buffer.
    RENDERING::renderer* r = window->render;
    if (!r || !window->frameDrawnHooks.empty() || !r->canPresentArea())
        return false;
    drawing = true;
    bool drawn = false;
    const bool ranShort = ranShortOfMemory([&] { drawn = window->drawArea(x, y, width, height); });
    drawing = false;
    // Anything short of a whole area shown: the whole frame, which also
    // tells of a shortage.
    if (ranShort || !drawn || RENDERING::takeDrawOutOfMemory())
        return false;
    return r->presentArea(x, y, width, height);
}

void application::drawWindowsNow()
{
    if (drawing)
        return;
    drawing = true;
    for (auto& [hwnd, window] : windows) {
        if (window->closing || !window->render)
            continue;
        if (ranShortOfMemory([&] {
                if (window->drawFrame())
                    window->render->swapBuffers();
            })) {
            memoryLine("main loop: a frame drawn before a box ran short of memory and was given up");
            RENDERING::reportDrawOutOfMemory();
        }
    }
    drawing = false;
}

void application::closeSplash()
{
    if (!splashScreen)
        return;
    splashScreen->destroyWindow();
    splashScreen.reset();
}

void application::eraseClosedWindows()
{
    bool restart = true;
    while (restart) {
        restart = false;
        for (auto& [hwnd, window] : windows) {
            if (!window->closing)
                continue;
            // The process ends without its static destructors, which
            // threads still running (timers, workers waiting for this
            // thread) could hold up for ever.
            if (window->mainWindow)
                pw::endProcess(0);
            winMain* closed = window;
            eraseWin(closed);
            if (closed->onClose)
                closed->onClose->invoke();
            restart = true;
            break;
        }
    }
}

// ---- creation and erasure ------------------------------------------------------------

bool application::createVYRWindow(winMain* window, win::WNDPROC procedure)
{
    const win::POINT screen = pw::screenSize();
    const int screenWidth = static_cast<std::int16_t>(screen.x & 0xFFFF);
    const int screenHeight = static_cast<std::int16_t>(screen.y & 0xFFFF);
    const int width = window->renderContext->width;
    const int height = window->renderContext->height;
    const int x = (screenWidth - width) / 2;
    const int y = (screenHeight - height) / 2;
    const win::UINT classStyle = window->classStyle();
    const win::DWORD style = window->windowStyle();
    const win::DWORD exStyle = window->windowExStyle(true);

    window->closing = false;
    window->hinstance = 1;
    if (window->className.empty())
        window->className = "VYRCLASS" + std::to_string(windowClassCounter);
    if (!pw::registerClass(
            pw::WindowClass{window->className, classStyle, procedure, window->hIcon, pw::loadCursor(win::IDC_ARROW)})) {
        errorExit("CreateVYRWindow");
        return false;
    }
    window->hwnd = pw::createWindow(exStyle, window->className, window->caption,
        style | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, x, y, width, height);
    if (!window->hwnd) {
        eraseWin(window);
        errorExit("CreateVYRWindow");
        return false;
    }
    pw::showWindow(window->hwnd, win::SW_HIDE);
    pw::setUserData(window->hwnd, window);
    window->hdc = window->hwnd;

    RENDERING::renderer* r = window->render;
    bool recreate = false;
    if (!r || !r->createContext(window->hdc, window->hwnd, recreate) || !r->makeCurrentContext()) {
        if (win::getLastError() == 0)
            win::setLastError(win::ERROR_INVALID_WINDOW_HANDLE);
        eraseWin(window);
        errorExit("CreateVYRWindow");
        return false;
    }
    // A pixel format chosen after the first window existed (multisampling)
    // cannot be set on this one: the window is built again.
    if (recreate) {
        eraseWin(window);
        return createVYRWindow(window, procedure);
    }
    r->makeCurrentContext();
    pw::dragAcceptFiles(window->hwnd, window->dropFiles);
    createdWindows.push_back(window);
    r->init();
    // The window's default font, which GUI descriptors name.
    window->renderContext->getFontStorage()->addFont("ID_FONT1", "Arial", 8, false, false);
    RENDERING::audioRenderer* audio = window->renderContext->getAudioRenderer();
    if (audio && !audio->createContext()) {
        createdWindows.remove(window);
        eraseWin(window);
        errorExit("CreateVYRWindow");
        return false;
    }
    // The skins, icons and logo of the built-in archive.
    window->renderContext->getTextureStorage()->loadDefaultTexture();
    window->gui->init();
    if (!window->init()) {
        createdWindows.remove(window);
        eraseWin(window);
        plat::dialog::messageBox(0, "Initialization Failed.", "VYR", win::MB_ICONWARNING);
        return false;
    }
    window->changeRect();
    window->setWindowShowMode(window->windowShowMode);
    pw::setForegroundWindow(window->hwnd);
    pw::setFocus(window->hwnd);
    r->resetDevice(window->renderContext);
    window->renderContext->width = static_cast<int>(window->renderContext->width);
    window->renderContext->height = static_cast<int>(window->renderContext->height);
    window->resize(window->renderContext->width, window->renderContext->height);
    if (window->mainWindow)
        pw::closeOnTerminationSignal(window->hwnd);
    ++windowClassCounter;
    return true;
}

void application::eraseWin(winMain* window)
{
    // Stopped as creation started them, before the window they tick goes.
    stopTicks(window);
    const HWND registered = window->hwnd;
    if (window->fullScreen && window->hwnd)
        pw::setFullScreen(window->hwnd, false);
    if (window->hwnd)
        pw::showWindow(window->hwnd, win::SW_HIDE);
    window->deInit();
    if (RENDERING::renderer* r = window->render) {
        const bool current = r->makeCurrentContext();
        const bool deleted = r->deleteContext();
        if (!current || !deleted)
            errorExit("DestroyVYRWindow");
    }
    if (window->hwnd && !pw::destroyWindow(window->hwnd))
        errorExit("DestroyVYRWindow");
    if (!pw::unregisterClass(window->className))
        errorExit("DestroyVYRWindow");
    windows.erase(registered);
    window->hdc = 0;
    window->hwnd = 0;
}

} // namespace VYR::SYSTEM
