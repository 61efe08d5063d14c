// What an engine window needs of its GUI controller: the GUI mutex, the
// widget look-ups of the window procedure, the per-pass update and render,
// and the registration of input delegates on the desktop widget. The GUI
// toolkit's controller implements it and installs a factory; until then a
// window gets this base, which has no widgets and whose update hands every
// queued input event to the window's absolute delegates.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/inputEvent.h"
#include "engine/system/mutex.h"
#include "engine/system/sharedPointer.h"

#include <string>

namespace VYR::GUI {
class widget;
}
namespace VYR::SYSTEM::INPUT {
class dropFileEvent;
}

namespace VYR::SYSTEM {

class winMain;

class windowGui {
public:
    using factory = windowGui* (*)(winMain* window);
    // The GUI toolkit installs its controller's factory here.
    static void setFactory(factory f);
    // A new controller for window: the installed factory's, else this base.
    static windowGui* create(winMain* window);

    explicit windowGui(winMain* window);
    virtual ~windowGui() = default;
    windowGui(const windowGui&) = delete;
    windowGui& operator=(const windowGui&) = delete;

    // Once the window's GL context exists.
    virtual bool init() { return true; }
    // Takes the window's whole input queue under the GUI mutex, then passes
    // each event, in order, to the window's absolute delegates of its type.
    virtual void update();
    virtual void render() { }
    // Draws only what lies in a rectangle of the window (pixels, origin
    // lower-left), for a render that shows that rectangle alone; false, with
    // nothing drawn, when the GUI cannot.
    virtual bool canRenderArea() const { return false; }
    virtual bool renderArea(int x, int y, int width, int height) { return false; }
    virtual bool discard() { return true; }

    // Topmost widget at a GUI position, or null.
    virtual GUI::widget* getWidgetBelowMouse(float x, float y) { return nullptr; }
    virtual GUI::widget* getFocusWidget() { return nullptr; }
    // The root of the widget tree.
    virtual GUI::widget* getDesktopWidget() { return nullptr; }
    // Refreshes the widget with this id when there is one; false otherwise.
    virtual bool refreshWidget(const std::string& id) { return false; }
    // The full-screen title bar, when the GUI has one.
    virtual void showFullScreenTitleBar(bool on) { }
    virtual void setSkin(int skin) { this->skin = skin; }
    virtual int getSkin() const { return skin; }

    // Delivers a dropped file to the widget's drop delegates at once.
    virtual void deliverDrop(GUI::widget* target, sharedPointer<INPUT::dropFileEvent>& event) { }
    // The desktop widget's delegate lists.
    virtual void registerInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) { }
    virtual void unRegisterInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d) { }
    virtual void registerDropFileEventCallBack(INPUT::dropFileEventDelegate& d) { }
    virtual void unRegisterDropFileEventCallBack(INPUT::dropFileEventDelegate& d) { }

    // The GUI mutex: guards the widget tree and the window's input queue.
    bool lockGuiMutex();
    bool releaseGuiMutex();

protected:
    winMain* window;
    mutex guiMutex{true};
    int skin = 0;
};

// Holds the GUI mutex for a scope.
class guiLock {
public:
    explicit guiLock(windowGui* gui) : gui(gui)
    {
        if (gui)
            gui->lockGuiMutex();
    }
    ~guiLock()
    {
        if (gui)
            gui->releaseGuiMutex();
    }
    guiLock(const guiLock&) = delete;
    guiLock& operator=(const guiLock&) = delete;

private:
    windowGui* gui;
};

} // namespace VYR::SYSTEM
