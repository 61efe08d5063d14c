// The window procedure of every engine window: mouse, keyboard and wheel
// messages become input events on the window's queue (drained by the GUI
// controller at the window's next update), dropped files go at once to the
// widget under the cursor, and size, close and system commands reach the
// window. Runs on the main thread.
#include "engine/rendering/renderingContext.h"
#include "engine/windows/application.h"
#include "engine/system/dropFileEvent.h"
#include "engine/system/inputContext.h"
#include "engine/windows/winMain.h"
#include "engine/windows/windowGui.h"
#include "platform/fs/find.h"
#include "platform/win/messages.h"
#include "platform/win/virtualKeys.h"
#include "platform/window/window.h"

#include <filesystem>

namespace VYR::SYSTEM {

namespace pw = plat::window;
namespace win = plat::win;
using namespace INPUT;

namespace {

// The event types one mouse button can produce. The three tables below also serve as the button's
// identity: downFlag and dragFlag compare their addresses, so they are passed by reference and a
// copy would be taken for the right button.
struct buttonCodes {
    EVENT_TYPE down, up, click, doubleClick, dragEnter, drag, dragLeave;
};
constexpr buttonCodes leftCodes{MOUSE_LEFT_DOWN, MOUSE_LEFT_UP, MOUSE_LEFT_CLICK, MOUSE_LEFT_DOUBLE_CLICK,
    MOUSE_LEFT_DRAG_ENTER, MOUSE_LEFT_DRAG, MOUSE_LEFT_DRAG_LEAVE};
constexpr buttonCodes middleCodes{MOUSE_MIDDLE_DOWN, MOUSE_MIDDLE_UP, MOUSE_MIDDLE_CLICK, MOUSE_MIDDLE_DOUBLE_CLICK,
    MOUSE_MIDDLE_DRAG_ENTER, MOUSE_MIDDLE_DRAG, MOUSE_MIDDLE_DRAG_LEAVE};
constexpr buttonCodes rightCodes{MOUSE_RIGHT_DOWN, MOUSE_RIGHT_UP, MOUSE_RIGHT_CLICK, MOUSE_RIGHT_DOUBLE_CLICK,
    MOUSE_RIGHT_DRAG_ENTER, MOUSE_RIGHT_DRAG, MOUSE_RIGHT_DRAG_LEAVE};

// Built on the stack for each message, so it keeps nothing between messages. What must last
// (buttons down, drags under way, last position, the widget below the mouse) lives in the window's
// inputContext.
class procedure {
public:
    procedure(winMain* w) : window(w), input(w->getInputContext()), gui(w->getGuiController()) { }

    void markDirty() { window->refresh(); }

    // Every event carries the keys held as it is queued: its handlers run
    // at the next update, and read the key table as it was then.
    void queue(EVENT_TYPE type, GUI::widget* widget, float x, float y, float dx = 0, float dy = 0, float wheel = 0)
    {
        append(type, new inputEvent(type, widget, nullptr, x, y, dx, dy, wheel));
    }
    void queueKey(EVENT_TYPE type, GUI::widget* widget, int key, int character)
    {
        append(type, new inputEvent(type, widget, nullptr, key, character));
    }
    // Takes ownership of the raw event. The keys are stamped before the event joins the queue, so
    // setKey must run first where a key changes.
    void append(EVENT_TYPE type, inputEvent* event)
    {
        input->stampKeys(*event);
        input->eventQueue.emplace_back(type, sharedPointer<inputEvent>(event));
    }

    // GUI coordinates: y up from the bottom of the client area.
    void guiPosition(win::LPARAM lParam, float& x, float& y) const
    {
        // With a height of 600, a client y of 100 becomes 500. The height comes from the rendering
        // context, which size() keeps up to date.
        const int height = window->getRenderingContext()->height;
        x = static_cast<float>(win::loWord(static_cast<std::uintptr_t>(lParam)));
        y = static_cast<float>(height - static_cast<int>(win::hiWord(static_cast<std::uintptr_t>(lParam))));
    }

    GUI::widget* keyTarget() const
    {
        // Without a focus widget, keys go to the widget below the mouse, which may be null and
        // becomes the desktop after mouseLeave.
        GUI::widget* focus = gui->getFocusWidget();
        return focus ? focus : input->widgetBelowMouse;
    }

    // Codes beyond the table are ignored.
    void setKey(int vk, bool down) { input->setKeyDown(vk, down); }

    void key(win::UINT message, win::WPARAM wParam)
    {
        {
            // The lock covers the choice of target and the queueing, and ends with this block,
            // before the window is marked dirty.
            guiLock lock(gui);
            const int code = static_cast<int>(wParam);
            if (message == win::WM_KEYDOWN) {
                // Codes outside 0..VK_COUNT-1 leave at once: no event is queued and the window is
                // not marked dirty.
                if (code < 0 || code >= win::VK_COUNT)
                    return;
                // The table changes before the event is queued, so a KEY_DOWN carries its own key
                // as held and a KEY_UP carries it as released.
                setKey(code, true);
                queueKey(KEY_DOWN, keyTarget(), code, 0);
            } else if (message == win::WM_KEYUP) {
                if (code < 0 || code >= win::VK_COUNT)
                    return;
                setKey(code, false);
                queueKey(KEY_UP, keyTarget(), code, 0);
                // Alt released also releases the Ctrl that AltGr brings.
                if (code == win::VK_MENU) {
                    setKey(win::VK_CONTROL, false);
                    queueKey(KEY_UP, keyTarget(), win::VK_CONTROL, 0);
                }
            } else {
                // For WM_CHAR, wParam is a character and not a key code, so it skips the range
                // check, leaves the key table alone and travels in the event's character field
                // with key 0.
                queueKey(KEY_CHAR, keyTarget(), 0, code);
            }
        }
        markDirty();
    }

    // Returns a reference into the input context, so callers both read and set the button's state
    // through it. Whatever is neither leftCodes nor middleCodes counts as the right button.
    bool& downFlag(const buttonCodes& c)
    {
        return &c == &leftCodes  ? input->mouseLeftButtonDown
            : &c == &middleCodes ? input->mouseMiddleButtonDown
                                 : input->mouseRightButtonDown;
    }
    bool& dragFlag(const buttonCodes& c)
    {
        return &c == &leftCodes  ? input->mouseLeftButtonDrag
            : &c == &middleCodes ? input->mouseMiddleButtonDrag
                                 : input->mouseRightButtonDrag;
    }

    // Widgets can change under a pointer standing still (a descriptor
    // loaded, a widget shown or moved): a press goes to the widget under it
    // now, entered as a move there would enter it.
    void enterWidgetBelowMouse()
    {
        // Takes the GUI lock itself; buttonDown calls it without holding one.
        guiLock lock(gui);
        // While a button is held, widgetBelowMouse belongs to the press or drag under way, and a
        // second button must not change it outside the drag events.
        if (input->mouseLeftButtonDown || input->mouseMiddleButtonDown || input->mouseRightButtonDown)
            return;
        GUI::widget* under = gui->getWidgetBelowMouse(input->mouseX, input->mouseY);
        GUI::widget* below = input->widgetBelowMouse;
        if (under == below)
            return;
        // The old widget's leave is queued before the new one's enter, the same order mouseMove
        // uses. Either may be null, and then its event is left out.
        if (below)
            queue(MOUSE_MOVE_LEAVE, below, input->mouseX, input->mouseY);
        if (under)
            queue(MOUSE_MOVE_ENTER, under, input->mouseX, input->mouseY);
        input->widgetBelowMouse = under;
    }

    void buttonDown(const buttonCodes& c)
    {
        bool& down = downFlag(c);
        // A second down message for a button already held queues nothing.
        if (!down) {
            // Must come before the flag is set: enterWidgetBelowMouse does nothing once a button
            // counts as down.
            enterWidgetBelowMouse();
            down = true;
            // Remembered for the left button alone, the only one that can still click after a
            // drag; buttonUp compares the release point with it.
            if (&c == &leftCodes)
                input->pressedWidget = input->widgetBelowMouse;
            queue(c.down, input->widgetBelowMouse, input->mouseX, input->mouseY);
        }
        markDirty();
    }

    void buttonUp(const buttonCodes& c)
    {
        bool& down = downFlag(c);
        // A release whose press was not recorded here, such as the one after a double click,
        // queues neither an up nor a click.
        if (down) {
            bool& drag = dragFlag(c);
            // After a drag, the widget that was dragged gets the drag leave first, then the widget
            // below the mouse gets the up.
            if (drag) {
                drag = false;
                queue(c.dragLeave, input->dragWidget, input->mouseX, input->mouseY);
                queue(c.up, input->widgetBelowMouse, input->mouseX, input->mouseY);
                if (&c == &leftCodes) {
                    // A left drag still counts as a click when it ends over the widget it was
                    // pressed on. Press on A, wander over B and release on A: A is clicked;
                    // release on B: no click. Middle and right drags give no click.
                    GUI::widget* under = gui->getWidgetBelowMouse(input->mouseX, input->mouseY);
                    if (under == input->pressedWidget)
                        queue(c.click, input->pressedWidget, input->mouseX, input->mouseY);
                }
            } else {
                // No drag means no move to a new place was handled since the press, because the
                // first such move starts one. So the click follows the up without another lookup.
                queue(c.up, input->widgetBelowMouse, input->mouseX, input->mouseY);
                queue(c.click, input->widgetBelowMouse, input->mouseX, input->mouseY);
            }
            down = false;
        }
        markDirty();
    }

    // Leaves the down flag as it is. When this message stands in for the second press, the release
    // that follows finds the flag clear and is ignored by buttonUp.
    void doubleClick(const buttonCodes& c)
    {
        queue(c.doubleClick, input->widgetBelowMouse, input->mouseX, input->mouseY);
        markDirty();
    }

    // Tells the widgets passed over during a drag, apart from the dragged widget itself. The
    // caller, mouseMove, holds the GUI lock.
    void dragOver(GUI::widget* under, float x, float y)
    {
        GUI::widget* below = input->widgetBelowMouse;
        if (under != below) {
            if (below)
                queue(MOUSE_DRAG_OVER_LEAVE, below, x, y);
            if (under)
                queue(MOUSE_DRAG_OVER_ENTER, under, x, y);
            input->widgetBelowMouse = under;
        } else {
            // Still over the same widget. Both may be null, and then the event is queued without a
            // target.
            queue(MOUSE_DRAG_OVER, under, x, y);
        }
    }

    // comingBack: the first move since the pointer left (or ever), which
    // is never the repeat of the last one, even at the same place.
    void mouseMove(win::LPARAM lParam, bool comingBack)
    {
        float x = 0, y = 0;
        guiPosition(lParam, x, y);
        {
            guiLock lock(gui);
            // A repeat at the same place is not an event. This matters with a button down, where
            // it would otherwise start a drag out of a plain click.
            if (!comingBack && x == input->mouseX && y == input->mouseY) {
                // fall through to mark dirty
            } else {
                input->mouseX = x;
                input->mouseY = y;
                GUI::widget* under = gui->getWidgetBelowMouse(x, y);
                // With several buttons held, one drag runs at a time: left comes before middle,
                // and middle before right. The same order picks the button that starts a drag.
                const buttonCodes* dragging = input->mouseLeftButtonDrag ? &leftCodes
                    : input->mouseMiddleButtonDrag                       ? &middleCodes
                    : input->mouseRightButtonDrag                        ? &rightCodes
                                                                         : nullptr;
                const buttonCodes* starting = input->mouseLeftButtonDown ? &leftCodes
                    : input->mouseMiddleButtonDown                       ? &middleCodes
                    : input->mouseRightButtonDown                        ? &rightCodes
                                                                         : nullptr;
                // The deltas run from the previous drag position: from (100, 200) to (104, 197)
                // gives dx 4, dy -3. The previous position is replaced only after the event has
                // been built from it.
                if (dragging) {
                    queue(
                        dragging->drag, input->dragWidget, x, y, x - input->previousMouseX, y - input->previousMouseY);
                    input->previousMouseX = x;
                    input->previousMouseY = y;
                    dragOver(under, x, y);
                } else if (starting) {
                    // The first move after a press starts the drag. The dragged widget is the one
                    // under this new position, which can differ from pressedWidget if the pointer
                    // crossed an edge.
                    input->dragWidget = under;
                    queue(starting->dragEnter, under, x, y);
                    // Start of the deltas: the drag enter itself carries none. Pressed at x 100,
                    // entered at 103 and moved to 108, the first drag event reports dx 5, not 8.
                    input->previousMouseX = x;
                    input->previousMouseY = y;
                    // Set last, so that dragging above stays null for this move and the next move
                    // takes the drag branch.
                    dragFlag(*starting) = true;
                    dragOver(under, x, y);
                } else {
                    GUI::widget* below = input->widgetBelowMouse;
                    if (under != below) {
                        if (below)
                            queue(MOUSE_MOVE_LEAVE, below, x, y);
                        if (under)
                            queue(MOUSE_MOVE_ENTER, under, x, y);
                        input->widgetBelowMouse = under;
                    } else {
                        queue(MOUSE_MOVE, under, x, y);
                    }
                }
            }
        }
        markDirty();
    }

    // The desktop gets a leave even when another widget was below the mouse; that widget then gets
    // its own. The check against the desktop keeps it from being told twice.
    void mouseLeave()
    {
        {
            guiLock lock(gui);
            GUI::widget* desktop = gui->getDesktopWidget();
            queue(MOUSE_MOVE_LEAVE, desktop, input->mouseX, input->mouseY);
            if (input->widgetBelowMouse && input->widgetBelowMouse != desktop)
                queue(MOUSE_MOVE_LEAVE, input->widgetBelowMouse, input->mouseX, input->mouseY);
            // Keys without a focus widget and wheel turns go to the desktop until the pointer
            // returns.
            input->widgetBelowMouse = desktop;
        }
        markDirty();
    }

    void wheel(win::WPARAM wParam)
    {
        // The high word is signed: 0xFF88 is -120, one step back with a WHEEL_DELTA of 120. Read
        // as unsigned it would be 65416, or 545 steps forward.
        const auto delta = static_cast<std::int16_t>(win::hiWord(wParam));
        // Integer division drops part steps towards zero: a delta of 180 gives 1 and a delta of 60
        // gives 0, which is still queued.
        const auto steps = static_cast<std::int16_t>(delta / win::WHEEL_DELTA);
        {
            guiLock lock(gui);
            queue(MOUSE_WHEEL, input->widgetBelowMouse, input->mouseX, input->mouseY, 0, 0, static_cast<float>(steps));
        }
        markDirty();
    }

    // Returns 1 when no widget lies under the cursor, which windowProc hands straight back, and 0
    // when the files were delivered.
    win::LRESULT drop(win::HWND hwnd, win::WPARAM handle)
    {
        win::POINT cursor;
        // The place comes from the cursor as it is now: screen to client coordinates, then y
        // flipped as in guiPosition.
        pw::getCursorPos(cursor);
        pw::screenToClient(hwnd, cursor);
        const float x = static_cast<float>(cursor.x);
        const float y = static_cast<float>(window->getRenderingContext()->height - cursor.y);
        GUI::widget* target = nullptr;
        {
            // The lock covers the lookup only; it is released before deliverDrop is called.
            guiLock lock(gui);
            target = gui->getWidgetBelowMouse(x, y);
        }
        if (!target) {
            // Both ways out finish the drag, so the handle is released whether or not the files
            // were taken.
            pw::dragFinish(handle);
            return 1;
        }
        // Each dropped path becomes an event of its own, delivered before the next one is built.
        for (const std::string& path : pw::dragQueryFiles(handle)) {
            plat::fs::FindData data;
            plat::fs::findData(path, data);
            // With an error code, a path that cannot be examined counts as no directory instead of
            // throwing out of the window procedure.
            std::error_code ec;
            const bool isDirectory = std::filesystem::is_directory(path, ec);
            // The extension keeps its dot: "part.stl" gives ".stl", and a name without one gives
            // an empty string.
            const std::string extension = std::filesystem::path(path).extension().string();
            sharedPointer<dropFileEvent> event(
                new dropFileEvent(target, nullptr, x, y, path, extension, isDirectory, nullptr, data));
            gui->deliverDrop(target, event);
        }
        pw::dragFinish(handle);
        markDirty();
        return 0;
    }

    void size(win::WPARAM wParam, win::LPARAM lParam)
    {
        RENDERING::renderingContext* context = window->getRenderingContext();
        if (wParam == win::SIZE_RESTORED || wParam == win::SIZE_MAXIMIZED) {
            const int width = win::loWord(static_cast<std::uintptr_t>(lParam));
            const int height = win::hiWord(static_cast<std::uintptr_t>(lParam));
            context->width = width;
            context->height = height;
            // The context's height is at least 1, while window->resize below still receives the
            // height as reported, 0 included.
            if (height == 0)
                context->height = 1;
            // The device is reset after the context holds the new size, since the context is what
            // it is given. A window without a renderer skips this.
            if (RENDERING::renderer* r = window->getRenderer())
                r->resetDevice(context);
            if (wParam == win::SIZE_MAXIMIZED)
                window->maximized();
            else
                window->restored();
            window->resize(width, height);
        } else if (wParam == win::SIZE_MINIMIZED) {
            // Minimizing leaves the context's size and the device as they were.
            window->minimized();
        }
        markDirty();
    }

    // Borrowed pointers: the procedure deletes none of them.
    winMain* window;
    inputContext* input;
    windowGui* gui;
};

} // namespace

application::LRESULT application::staticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window handle can receive messages before its object is attached or without an
    // application; those get the default handling.
    auto* window = static_cast<winMain*>(pw::getUserData(hwnd));
    if (!window || !window->getApplication())
        return pw::defWindowProc(hwnd, message, wParam, lParam);
    return window->getApplication()->windowProc(window, hwnd, message, wParam, lParam);
}

application::LRESULT application::windowProc(winMain* window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Cases that break go on to defWindowProc at the end; those that return have answered the
    // message in full.
    procedure p(window);
    switch (message) {
    // These messages only ask for a redraw here; the default handling does the rest.
    case win::WM_CREATE:
    case win::WM_ACTIVATE:
    case win::WM_ENABLE:
    case win::WM_PAINT:
    case win::WM_ERASEBKGND:
    case win::WM_SHOWWINDOW:
    case win::WM_SETTINGCHANGE:
    case win::WM_PAINTICON:
    case win::WM_WINDOWPOSCHANGING:
    case win::WM_WINDOWPOSCHANGED:
    case win::WM_DISPLAYCHANGE:
    case win::WM_SIZING:
    case win::WM_ENTERSIZEMOVE:
        p.markDirty();
        break;
    // Passed on without marking the window dirty, unlike the group above.
    case win::WM_SETCURSOR:
    case win::WM_NOTIFY:
    case win::WM_VYR_UPDATE_TICK:
    case win::WM_VYR_RENDER_TICK:
        break;
    case win::WM_CLOSE:
        window->closeWindow();
        // Returns without defWindowProc, whose answer to WM_CLOSE is to destroy the window:
        // closeWindow alone decides what happens.
        return 0;
    case win::WM_COPYDATA: {
        // Senders are within this process: there is no channel between processes.
        const auto handlers = copyDataDelegates;
        // Walks the copy taken above, so a handler that adds or removes delegates does not disturb
        // the loop.
        for (const auto& d : handlers)
            d->invoke(reinterpret_cast<void*>(lParam));
        break;
    }
    case win::WM_SIZE:
        p.size(wParam, lParam);
        break;
    case win::WM_SYSCOMMAND:
        if (wParam == win::SC_SCREENSAVE)
            window->startScreenSaver();
        else if (wParam == win::SC_MONITORPOWER)
            window->startMonitorPower();
        p.markDirty();
        break;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
        p.key(message, wParam);
        break;
    case win::WM_MOUSEMOVE: {
        // The window layer reports the leave itself; no timer is needed. A
        // pointer that comes back where it left (a box that stood over it
        // closed) finds the widget below it again, which the leave set to
        // the desktop: keys go there.
        const bool comingBack = !window->mouseTracking;
        // Set only after comingBack was read from it. WM_MOUSELEAVE clears it again, which makes
        // the next move a return.
        window->mouseTracking = true;
        p.mouseMove(lParam, comingBack);
        break;
    }
    case win::WM_MOUSELEAVE:
        window->mouseTracking = false;
        p.mouseLeave();
        break;
    case win::WM_LBUTTONDOWN:
        p.buttonDown(leftCodes);
        break;
    case win::WM_LBUTTONUP:
        p.buttonUp(leftCodes);
        break;
    case win::WM_MBUTTONDOWN:
        p.buttonDown(middleCodes);
        break;
    case win::WM_MBUTTONUP:
        p.buttonUp(middleCodes);
        break;
    case win::WM_RBUTTONDOWN:
        p.buttonDown(rightCodes);
        break;
    case win::WM_RBUTTONUP:
        p.buttonUp(rightCodes);
        break;
    case win::WM_LBUTTONDBLCLK:
        p.doubleClick(leftCodes);
        break;
    case win::WM_MBUTTONDBLCLK:
        p.doubleClick(middleCodes);
        break;
    case win::WM_RBUTTONDBLCLK:
        p.doubleClick(rightCodes);
        break;
    case win::WM_MOUSEWHEEL:
        p.wheel(wParam);
        break;
    case win::WM_DROPFILES:
        if (p.drop(hwnd, wParam) == 1)
            return 1;
        break;
    default:
        // Messages not handled above are offered to the window itself, and then still get the
        // default handling.
        window->wndProcMsg(message, wParam, lParam);
        break;
    }
    return pw::defWindowProc(hwnd, message, wParam, lParam);
}

} // namespace VYR::SYSTEM
