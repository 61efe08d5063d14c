// The engine's top-level window: a winBase that owns what one operating-
// system window needs to draw and take input (its rendering context, input
// context, GUI controller and two tick timers) and keeps its caption,
// buttons, style, position and size, windowed or full screen, applying them
// once the window exists. Application windows derive from it, pass in their
// renderer and override init, update, draw, resize and windowIsClosing; the
// application object creates and erases the operating-system window.
//
// Screen positions are measured upwards: y is the distance from the bottom
// of the screen to the bottom edge of the window.
#pragma once

#include "engine/system/field.h"
#include "engine/system/sharedPointer.h"
#include "engine/windows/winBase.h"

#include <atomic>
#include <list>

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::SYSTEM {

class threadTimer;

class winMain : public winBase {
public:
    // postEveryTick false: the timers wake the loop only while the window is
    // dirty, so an idle window costs nothing.
    winMain(RENDERING::renderer* renderer, RENDERING::audioRenderer* audioRenderer, bool fullScreen, bool postEveryTick,
        const std::string& className);
    ~winMain() override;

    void showButtonClose(bool show) override;
    bool isButtonClose() const override { return buttonClose; }
    void showButtonRestore(bool show) override;
    bool isButtonRestore() const override { return buttonRestore; }
    void showButtonMinimized(bool show) override;
    bool isButtonMinimized() const override { return buttonMinimized; }
    void setResizable(bool resizable) override;
    MATH::point2<float> getAbsoluteBaricenter() override;
    void setMousePosition(const MATH::point2<float>& position) override;
    void setMousePosition(float x, float y) override;
    // Types 0..46; others are ignored.
    void registerAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) override;
    void unRegisterAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) override;
    // The desktop widget's lists.
    void registerInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) override;
    void unRegisterInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) override;
    void registerDropFileEventCallBack(INPUT::dropFileEventDelegate& d) override;
    void unRegisterDropFileEventCallBack(INPUT::dropFileEventDelegate& d) override;
    void setMouseCursor(HICON cursor) override;
    void setPreviousMouseCursor() override;
    const HICON& getMouseCursor() const override { return mouseCursor; }
    const HICON& getPreviousMouseCursor() const override { return previousMouseCursor; }

    virtual void setCaption(const std::string& caption);
    virtual const std::string& getCaption() const { return caption; }
    virtual void showToolWindow(bool tool);
    virtual bool isToolWindow() const { return toolWindow; }
    virtual void setRect2D(float x, float y, float width, float height);
    virtual void setPosition(float x, float y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();
    virtual void setSize(float width, float height);
    virtual void setWidth(float width);
    virtual float getWidth();
    virtual void setHeight(float height);
    virtual float getHeight();
    virtual void startScreenSaver() { }
    virtual void startMonitorPower() { }
    // Messages the window procedure does not handle.
    virtual void wndProcMsg(plat::win::UINT message, plat::win::WPARAM wParam, plat::win::LPARAM lParam) { }
    // Releases GPU objects and clears the input context when the window is erased.
    virtual bool deInit();
    // The frame without the swap: makes the context current, empties the
    // discard lists, draws the scene, then the GUI when its switch is on.
    // The render pass swaps after it; snapshots read the back buffer.
    bool drawFrame() override;
    // The same for a rectangle: the scene, then the GUI's part in it. False
    // without a GUI that draws areas (its switch off, or the base).
    bool drawArea(int x, int y, int width, int height) override;

    // Full screen over the desktop; acts only when the flag changes and the
    // window exists.
    void setFullScreen(bool fullScreen, bool showTitleBar);
    bool isFullScreen() const { return fullScreen; }

    void setDropFiles(bool accept) { dropFiles = accept; }
    bool getDropFiles() const { return dropFiles; }
    void setMainWindow(bool main) { mainWindow = main; }
    bool isMainWindow() const { return mainWindow; }
    void setHIcon(HICON icon) { hIcon = icon; }
    HICON getHIcon() const { return hIcon; }
    const std::string& getClassName() const { return className; }
    void setOnClose(const sharedPointer<delegate>& d) { onClose = d; }

    // "MAIN_WINDOW": skin, caption, rectangle, buttons, tool window, resizable.
    bool saveToXML(IO::XML::xmlNode* parent);
    bool openFromXML(IO::XML::xmlElement& element);

    // Runs the absolute delegates of the event's type, in registration order.
    void invokeAbsoluteInputDelegates(INPUT::EVENT_TYPE type, sharedPointer<INPUT::inputEvent>& event);
    RENDERING::renderer* getRenderer() const { return render; }
    threadTimer* getUpdateTimer() const { return updateTimer; }
    threadTimer* getRenderTimer() const { return renderTimer; }

    field<int> preferredUPS;
    field<int> preferredFPS;
    bool guiUpdateEnabled = true;
    bool guiRenderEnabled = true;

    // Written by the tick threads, copied by the main loop.
    std::atomic<std::int32_t> renderTicksDone{0};
    std::atomic<std::int32_t> renderTicksPosted{0};
    std::atomic<std::int32_t> updateTicksDone{0};
    std::atomic<std::int32_t> updateTicksPosted{0};

protected:
    // Re-reads the rectangle from the window, and applies the stored one.
    void updateRect();
    void changeRect();
    void updateStyle();

private:
    void tickUPS();
    void tickFPS();
    void tickUPSLessMsg();
    void tickFPSLessMsg();
    void onPreferredUPSChange();
    void onPreferredFPSChange();
    plat::win::DWORD windowStyle() const;
    plat::win::DWORD windowExStyle(bool atCreation) const;
    plat::win::UINT classStyle() const;

    RENDERING::renderer* render = nullptr;
    sharedPointer<delegate> onClose;
    std::string className;
    float positionX = 0, positionY = 0;
    float sizeWidth = 0, sizeHeight = 0;
    float savedPositionX = 0, savedPositionY = 0;
    float savedWidth = 0, savedHeight = 0;
    bool fullScreen = false;
    std::string caption;
    bool buttonClose = true;
    bool buttonRestore = true;
    bool buttonMinimized = true;
    bool toolWindow = false;
    HICON mouseCursor = 0;
    HICON previousMouseCursor = 0;
    HICON hIcon = 0;
    bool mouseTracking = false;
    // The last update ran short of memory (the main loop tells the user of
    // a run of such updates once).
    bool updateRanShort = false;
    bool mainWindow = false;
    bool dropFiles = false;
    threadTimer* updateTimer = nullptr;
    threadTimer* renderTimer = nullptr;
    std::list<INPUT::inputEventDelegate> absoluteInputDelegates[INPUT::EVENT_TYPE_COUNT];
    sharedPointer<delegate> upsChange;
    sharedPointer<delegate> fpsChange;

    friend class application;
};

} // namespace VYR::SYSTEM
