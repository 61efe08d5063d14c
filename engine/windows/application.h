// The process object of every program on the engine: it keeps the engine
// windows (queued with addWin, created on the main thread by the loop,
// registered by handle), creates and erases their operating-system windows
// and GL contexts, runs the main loop that pumps messages and paces each
// window's update and render by its tick timers and dirty flags, translates
// each window's messages into input events (windowProc), and owns the
// splash screen, which it closes after the loop's first pass. A message, an
// update or a frame that runs short of memory is given up, not the program,
// and a window tells the user (winBase::drawingRanOutOfMemory for drawing,
// workRanOutOfMemory for the rest, workers' reports included).
//
// The application never deletes a window; whoever queued it owns it and
// hears of its erasure through the window's on-close delegate.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/limitSingleInstance.h"
#include "engine/system/mutex.h"
#include "engine/system/sharedPointer.h"
#include "platform/win/types.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace VYR::SYSTEM {

class winMain;
class skin;

class application {
public:
    using HWND = plat::win::HWND;
    using UINT = plat::win::UINT;
    using WPARAM = plat::win::WPARAM;
    using LPARAM = plat::win::LPARAM;
    using LRESULT = plat::win::LRESULT;

    // Address space held back from the start (see holdMemoryReserve) for the
    // box, the window system and the graphics driver once memory runs short;
    // held again after a whole frame.
    static constexpr std::size_t MEMORY_RESERVE = std::size_t(64) << 20;

    // A non-empty instanceName names the single-instance guard: when another
    // holder of that name runs (this process or another of the user's), the
    // process ends at once with code 0, before any window or splash shows.
    explicit application(const std::string& instanceName = std::string());
    virtual ~application();
    application(const application&) = delete;
    application& operator=(const application&) = delete;

    // Queues a window for creation at the start of the next pass; any thread.
    bool addWin(winMain* window);
    // The live window of a handle; null for one created in the current pass.
    winMain* getWindowByHWnd(HWND hwnd);
    // Runs until no window is left and returns 1. Closing a main window ends
    // the process (code 0) from inside the loop; so does SIGINT or SIGTERM.
    // A window that cannot be created ends it with code 1, also one whose
    // building runs short of memory (after windowRanShortOfMemory).
    int mainLoop();

    // Building a window (its context, its GUI, its own init) ran short of
    // memory: tells the user before the process ends with code 1. Here a
    // box without an owner; a program says what it needs.
    virtual void windowRanShortOfMemory(winMain* window);

    // Handlers of copy-data messages sent within the process.
    void addCopyDataDelegate(sharedPointer<delegate>& d);
    void removeCopyDataDelegate(sharedPointer<delegate>& d);

    // Shows a splash picture (a BMP file, or bitmap resource id) until the
    // end of the first pass.
    void addSplashScreen(const std::string& title, const std::string& bitmapFile);
    void addSplashScreen(const std::string& title, int bitmapResourceId);
    bool hasSplashScreen() const { return splashScreen != nullptr; }
    // The splash window, 0 when none is shown.
    HWND getSplashScreenHWnd() const;

    // The single-instance guard, as limitSingleInstance: setLimitInstanceOn
    // drops a held name and takes this one, recording whether it was held.
    void setLimitInstanceOn(const std::string& name) { singleInstance.setOn(name); }
    void setLimitInstanceOff() { singleInstance.setOff(); }
    bool isAnotherInstanceRunning() const { return singleInstance.isAnotherInstanceRunning(); }

    // The window procedure: input into events, size, close and commands.
    LRESULT windowProc(winMain* window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // One pass of the loop without waiting; returns false when no window is
    // left. mainLoop is these passes with a wait between them.
    bool runPass();

private:
    // Draws and shows a frame of every window now, out of the loop's pace:
    // run before a box or dialog holds the main thread. Nothing while a
    // frame is being drawn.
    void drawWindowsNow();
    bool createVYRWindow(winMain* window, plat::win::WNDPROC procedure);
    void eraseWin(winMain* window);
    // A warning box "<operation> failed with error <code>: <text>"; goes on.
    void errorExit(const char* operation);
    void createPendingWindows();
    void updateAndRender();
    // Draws and shows only the rectangle the window's next render asks for,
    // where the window, its GUI and its renderer can; false when the whole
    // frame is to be drawn instead.
    bool drawAreaOnly(winMain* window);
    void closeSplash();
    void eraseClosedWindows();

    std::unique_ptr<skin> splashScreen;
    std::list<sharedPointer<delegate>> copyDataDelegates;
    std::list<winMain*> pendingWindows;
    mutex windowQueueMutex{true};
    std::map<HWND, winMain*> windows;
    std::list<winMain*> createdWindows;
    limitSingleInstance singleInstance;
    bool drawing = false;

    static std::int32_t windowClassCounter;
};

} // namespace VYR::SYSTEM
