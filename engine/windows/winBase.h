// The common base of the engine's windows: operating-system windows
// (winMain) and the GUI toolkit's windows drawn inside them. It holds the
// window handles (none for a GUI window), the frame timing, the rendering
// and input contexts and the GUI controller (owned by the derived class),
// the dirty flags that ask for an update and a render, the close flag and
// the show mode; its virtual operations are the window's life cycle.
#pragma once

#include "engine/math/point2.h"
#include "engine/system/delegate.h"
#include "engine/system/inputEvent.h"
#include "platform/win/types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VYR::TEXTURE {
class texture;
}

namespace VYR::RENDERING {
class renderer;
class audioRenderer;
class renderingContext;
} // namespace VYR::RENDERING

namespace VYR::SYSTEM {

class application;
class updateContext;
class windowGui;
namespace INPUT {
class inputContext;
}

class winBase {
public:
    using HDC = plat::win::HDC;
    using HWND = plat::win::HWND;
    using HINSTANCE = plat::win::HINSTANCE;
    using HICON = plat::win::HICON;

    enum WINDOW_SHOW_MODE {
        WINDOW_SHOW_NORMAL = 0,
        WINDOW_SHOW_MAXIMIZED = 1,
        WINDOW_SHOW_MINIMIZED = 2,
        WINDOW_SHOW_HIDDEN = 3,
    };

    // The renderers are used by the derived window, not stored here.
    winBase(RENDERING::renderer* renderer, RENDERING::audioRenderer* audioRenderer);
    virtual ~winBase();
    winBase(const winBase&) = delete;
    winBase& operator=(const winBase&) = delete;

    // Sets the close flag, then lets windowIsClosing clear it to refuse.
    virtual void closeWindow();
    virtual void showButtonClose(bool show) = 0;
    virtual bool isButtonClose() const = 0;
    virtual void showButtonRestore(bool show) = 0;
    virtual bool isButtonRestore() const = 0;
    virtual void showButtonMinimized(bool show) = 0;
    virtual bool isButtonMinimized() const = 0;
    // Stores the mode and shows the window accordingly once it exists; a
    // value above 3 is stored and shows nothing.
    virtual void setWindowShowMode(WINDOW_SHOW_MODE mode);
    virtual void setResizable(bool resizable) = 0;
    virtual bool isResizable() const { return resizable; }
    virtual MATH::point2<float> getAbsoluteBaricenter() = 0;
    virtual void setMousePosition(const MATH::point2<float>& position) = 0;
    virtual void setMousePosition(float x, float y) = 0;
    virtual void registerAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) = 0;
    virtual void unRegisterAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) = 0;
    virtual void registerInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) = 0;
    virtual void unRegisterInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) = 0;
    virtual void registerDropFileEventCallBack(INPUT::dropFileEventDelegate& d) = 0;
    virtual void unRegisterDropFileEventCallBack(INPUT::dropFileEventDelegate& d) = 0;
    // Asks for an update and a render of the whole frame; any thread.
    virtual void refresh();
    // Asks for an update once ms milliseconds have passed (at the first
    // update tick after), for what changes with time alone while nothing
    // else wakes the window; the earliest request stands until an update
    // runs. Any thread.
    void refreshUpdateAfter(unsigned ms);
    // Whether an update asked for by refreshUpdateAfter is due; when it is,
    // the request is dropped and dirtyUpdate set. Run by the update tick.
    bool updateDue();
    // Asks for a render that draws again only this rectangle (window
    // pixels, origin lower-left), for a change that lies inside it alone;
    // rectangles asked before the next render add up, and a refresh before
    // it makes that render whole. Main thread only.
    void refreshArea(int x, int y, int width, int height);
    // Takes what the next render must draw: false for the whole frame,
    // true with the rectangle every refreshArea since the last render
    // covers. Either way the next render starts from nothing again.
    bool takeRenderArea(int& x, int& y, int& width, int& height);
    virtual void resize(int width, int height) { }
    virtual void minimized() { }
    virtual void maximized() { }
    virtual void restored() { }
    virtual bool init() { return true; }
    virtual bool update() { return true; }
    virtual void draw() { }
    // Makes the window's context current and draws its frame, unswapped;
    // false when the context cannot be made current. Here: the scene only.
    virtual bool drawFrame();
    // Draws again what lies in a rectangle of the frame (window pixels,
    // origin lower-left) into the back buffer, for the render to show that
    // rectangle alone; the pixels outside it are left to no purpose. False
    // when the window cannot, and then nothing is drawn. Here: false.
    virtual bool drawArea(int x, int y, int width, int height) { return false; }
    // Called by the main loop after a frame whose drawing ran short of
    // memory (a cache left unbuilt and the model it serves left undrawn, or
    // the frame given up): the window tells the user. Here: nothing.
    virtual void drawingRanOutOfMemory() { }
    // Called by the main loop after work was given up for lack of memory (a
    // command, a message or a worker; see SYSTEM::reportOutOfMemory): true
    // when this window told the user, and no other window need. Here: false.
    virtual bool workRanOutOfMemory() { return false; }
    virtual void windowIsClosing(bool& closing) { }
    virtual void setMouseCursor(HICON cursor) = 0;
    virtual void setPreviousMouseCursor() = 0;
    virtual const HICON& getMouseCursor() const = 0;
    virtual const HICON& getPreviousMouseCursor() const = 0;

    application* getApplication() { return app; }
    const application* getApplication() const { return app; }
    void setApplication(application* a) { app = a; }
    WINDOW_SHOW_MODE getWindowShowMode() const { return windowShowMode; }
    HWND getHWnd() const { return hwnd; }
    HDC getHDC() const { return hdc; }
    bool isClosing() const { return closing; }
    updateContext* getUpdateContext() const { return frameTiming; }
    RENDERING::renderingContext* getRenderingContext() const { return renderContext; }
    INPUT::inputContext* getInputContext() const { return input; }
    windowGui* getGuiController() const { return gui; }

    // Folder of the executable with a trailing '/'; the same with the file
    // name without extension; the executable's full path.
    const std::string& getApplicationPath() const { return applicationPath; }
    const std::string& getApplicationPathFilename() const { return applicationPathFilename; }
    const std::string& getApplicationPathFilenameExt() const { return applicationPathFilenameExt; }

    // Reads a rectangle of the frame just drawn, before its swap (GUI
    // coordinates: origin bottom-left, y up) as a 24-bit DIB: rows bottom-up,
    // BGR, padded to 4 bytes. The window's context must be current; the
    // video recorder reads each frame so. False when empty.
    bool captureFrame(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) const;

    // Snapshots: the window draws its frame again without showing it
    // (drawFrame) and a rectangle of it becomes a 24-bit picture. The
    // rectangle is in GUI coordinates (origin at the client area's bottom
    // left, y up); without one it is the rendering context's x, y, width and
    // height. False for an empty rectangle or when nothing could be read;
    // the file forms save by the file's extension and return the save's
    // result. Main thread only.
    bool takeSnapShot(TEXTURE::texture& target, int x, int y, int width, int height);
    bool takeSnapShot(TEXTURE::texture& target);
    bool takeSnapShot(const std::string& fileName, int x, int y, int width, int height);
    bool takeSnapShot(const std::string& fileName);

    // Hooks the main loop runs after the window's draw and GUI, before the
    // swap, with the context current (frame capture: the AVI recorder). One
    // hook per owner; main thread only.
    void addFrameDrawnHook(const void* owner, std::function<void()> hook);
    void removeFrameDrawnHook(const void* owner);
    void frameDrawn();

    // Replaces every occurrence of from by to, never searching replaced text.
    static std::string& stringReplace(std::string& text, const std::string& from, const std::string& to);
    // A process-wide linear congruential draw in [0, 1).
    static float tinyrnd();

    // Set by the window procedure and refresh (any thread), cleared by the
    // main loop; read by the tick threads.
    std::atomic<bool> dirtyUpdate{true};
    std::atomic<bool> dirtyRender{true};
    // Set with dirtyRender by refresh: the next render draws the whole
    // frame, whatever rectangles refreshArea asked for.
    std::atomic<bool> wholeFrame{true};
    // When refreshUpdateAfter wants an update, on the monotonic clock (ns);
    // 0 for never. The main loop drops it when an update runs.
    std::atomic<std::int64_t> updateDueNs{0};

protected:
    std::vector<std::pair<const void*, std::function<void()>>> frameDrawnHooks;
    HDC hdc = 0;
    HWND hwnd = 0;
    HINSTANCE hinstance = 0;
    updateContext* frameTiming = nullptr;
    RENDERING::renderingContext* renderContext = nullptr;
    INPUT::inputContext* input = nullptr;
    windowGui* gui = nullptr;
    bool closing = false;
    // The rectangle refreshArea asked for since the last render (x0, y0
    // inclusive, x1, y1 exclusive); empty while x1 <= x0. Main thread.
    int renderAreaX0 = 0, renderAreaY0 = 0, renderAreaX1 = 0, renderAreaY1 = 0;
    std::string applicationPath;
    std::string applicationPathFilename;
    std::string applicationPathFilenameExt;
    application* app = nullptr;
    WINDOW_SHOW_MODE windowShowMode = WINDOW_SHOW_NORMAL;
    bool resizable = true;

    friend class application;
};

} // namespace VYR::SYSTEM
