/*
 * Keeps a window's caption, style flags, rectangle and cursor in members and copies them to the
 * operating-system window once there is a handle. Two timers run on their own threads: their tick
 * methods count the tick and post a message to the window instead of updating or drawing there.
 * Position and size setters share one path, which re-reads the real rectangle, changes one part
 * and applies the whole. Style setters store a flag and call updateStyle, which does nothing in
 * full screen; leaving full screen calls it again, so flags changed meanwhile take effect then.
 */
#include "engine/windows/winMain.h"

#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "engine/system/threadTimer.h"
#include "engine/windows/windowGui.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>

namespace VYR::SYSTEM {

namespace pw = plat::window;
namespace win = plat::win;

namespace {

// Widget id handed to the GUI when the caption or a style flag changes; the base GUI has no
// widgets and answers false.
constexpr const char* fullScreenTitleBar = "GUICONTROLLER_WIDGET_FULLSCREENTITLEBAR";

// Milliseconds between ticks at a rate; rates below 1 count as 1.
long tickPeriod(int rate) { return 1000 / std::max(1, rate); }

} // namespace

winMain::winMain(RENDERING::renderer* renderer, RENDERING::audioRenderer* audioRenderer, bool fullScreen,
    bool postEveryTick, const std::string& className)
    : winBase(renderer, audioRenderer)
    , render(renderer)
    , className(className)
    , fullScreen(fullScreen)
{
    if (renderer)
        renderer->setWindow(this);
    renderContext = new RENDERING::renderingContext(renderer, audioRenderer);
    input = new INPUT::inputContext;
    INPUT::inputContext::setToggleReader(&pw::isKeyToggled);
    // The GUI receives this window while it is still under construction: the render and input
    // contexts exist by now, the timers do not.
    gui = windowGui::create(this);
    mouseCursor = previousMouseCursor = pw::loadCursor(win::IDC_ARROW);
    hIcon = win::IDI_WINLOGO;
    renderContext->width = 0;
    renderContext->height = 0;
    // The lower-left corner starts at mid-screen with size 0; a 1920 x 1080 screen gives 960, 540.
    const win::POINT screen = pw::screenSize();
    positionX = static_cast<float>(screen.x / 2);
    positionY = static_cast<float>(screen.y / 2);
    caption = "VYR Window";
    upsChange = sharedPointer<delegate>(delegate::fromMethod<&winMain::onPreferredUPSChange>(this));
    fpsChange = sharedPointer<delegate>(delegate::fromMethod<&winMain::onPreferredFPSChange>(this));
    preferredUPS.registerEventOnChangeValue(upsChange);
    preferredFPS.registerEventOnChangeValue(fpsChange);
    // The choice of tick methods is fixed here for the window's life: either each tick posts a
    // message, or a tick posts when there is work.
    if (postEveryTick) {
        updateTimer = new threadTimer(sharedPointer<delegate>(delegate::fromMethod<&winMain::tickUPS>(this)));
        renderTimer = new threadTimer(sharedPointer<delegate>(delegate::fromMethod<&winMain::tickFPS>(this)));
    } else {
        updateTimer = new threadTimer(sharedPointer<delegate>(delegate::fromMethod<&winMain::tickUPSLessMsg>(this)));
        renderTimer = new threadTimer(sharedPointer<delegate>(delegate::fromMethod<&winMain::tickFPSLessMsg>(this)));
    }
    // Assigned after the timers exist and the change handlers are registered, so that the handlers
    // set the periods: 1000 / 25 = 40 ms.
    preferredUPS = 25;
    preferredFPS = 25;
}

winMain::~winMain()
{
    // The timers go first: their threads call this window's tick operations.
    delete updateTimer;
    delete renderTimer;
    // The rate-change handlers test these pointers, so null turns a later rate change into a
    // no-op.
    updateTimer = renderTimer = nullptr;
    delete gui;
    delete renderContext;
    delete input;
    gui = nullptr;
    renderContext = nullptr;
    input = nullptr;
}

// The result says whether the context became current, not whether anything was drawn: draw runs in
// either case, even without a renderer.
bool winMain::drawFrame()
{
    const bool current = render && render->makeCurrentContext();
    if (render)
        render->emptyDiscardList();
    draw();
    if (guiRenderEnabled)
        gui->render();
    return current;
}

bool winMain::drawArea(int x, int y, int width, int height)
{
    // Both refusals come before any drawing, so they leave the back buffer as it was; after them
    // the result is the GUI's own.
    if (!guiRenderEnabled || !gui || !gui->canRenderArea())
        return false;
    if (!render || !render->makeCurrentContext())
        return false;
    render->emptyDiscardList();
    draw();
    return gui->renderArea(x, y, width, height);
}

// Empties the three owned objects but keeps them allocated; the destructor deletes them.
bool winMain::deInit()
{
    renderContext->discard();
    gui->discard();
    input->clear();
    return true;
}

// ---- ticks (timer threads) -------------------------------------------------------

void winMain::tickUPS()
{
    ++updateTicksPosted;
    updateDue();
    pw::postMessage(hwnd, win::WM_VYR_UPDATE_TICK, 0, 0);
}

void winMain::tickFPS()
{
    ++renderTicksPosted;
    pw::postMessage(hwnd, win::WM_VYR_RENDER_TICK, 0, 0);
}

void winMain::tickUPSLessMsg()
{
    ++updateTicksPosted;
    // updateDue stands first so that it runs on each tick; with the operands swapped, a dirty
    // window would skip the call.
    if (updateDue() || dirtyUpdate)
        pw::postMessage(hwnd, win::WM_VYR_UPDATE_TICK, 0, 0);
}

void winMain::tickFPSLessMsg()
{
    // Counted even when nothing is posted, so in this mode the counter holds timer ticks, not
    // messages.
    ++renderTicksPosted;
    if (dirtyRender)
        pw::postMessage(hwnd, win::WM_VYR_RENDER_TICK, 0, 0);
}

void winMain::onPreferredUPSChange()
{
    // Integer division rounds the period down: a rate of 60 gives 1000 / 60 = 16 ms.
    if (updateTimer)
        updateTimer->setTimeout(tickPeriod(preferredUPS));
}

void winMain::onPreferredFPSChange()
{
    if (renderTimer)
        renderTimer->setTimeout(tickPeriod(preferredFPS));
}

// ---- input registration -----------------------------------------------------------

void winMain::registerAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d)
{
    // The range check keeps the array index valid. Duplicates are kept, so a delegate registered
    // twice runs twice per event.
    if (type >= 0 && type < INPUT::EVENT_TYPE_COUNT)
        absoluteInputDelegates[type].push_back(d);
}

void winMain::unRegisterAbsoluteInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d)
{
    if (type < 0 || type >= INPUT::EVENT_TYPE_COUNT)
        return;
    auto& list = absoluteInputDelegates[type];
    // Removes the first match only; a delegate registered twice stays registered once.
    auto it = std::find_if(list.begin(), list.end(), [&](const INPUT::inputEventDelegate& e) { return e.equals1(d); });
    if (it != list.end())
        list.erase(it);
}

void winMain::invokeAbsoluteInputDelegates(INPUT::EVENT_TYPE type, sharedPointer<INPUT::inputEvent>& event)
{
    if (type < 0 || type >= INPUT::EVENT_TYPE_COUNT)
        return;
    // A copy, so a handler may unregister itself.
    const std::list<INPUT::inputEventDelegate> handlers = absoluteInputDelegates[type];
    // Because the copy is walked, a handler removed during the event still runs for it, and one
    // added runs from the next event on.
    for (const auto& d : handlers)
        d.invoke(event.get());
}

void winMain::registerInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d)
{
    gui->registerInputEventCallBack(type, d);
}

void winMain::unRegisterInputEventCallBack(INPUT::EVENT_TYPE type, INPUT::inputEventDelegate& d)
{
    gui->unRegisterInputEventCallBack(type, d);
}

void winMain::registerDropFileEventCallBack(INPUT::dropFileEventDelegate& d) { gui->registerDropFileEventCallBack(d); }

void winMain::unRegisterDropFileEventCallBack(INPUT::dropFileEventDelegate& d)
{
    gui->unRegisterDropFileEventCallBack(d);
}

// ---- caption and style -------------------------------------------------------------

void winMain::setCaption(const std::string& text)
{
    // Stored even without a window, so the text is there when one is created.
    caption = text;
    gui->refreshWidget(fullScreenTitleBar);
    if (hwnd)
        pw::setWindowText(hwnd, caption);
}

void winMain::showButtonClose(bool show)
{
    buttonClose = show;
    updateStyle();
}

void winMain::showButtonRestore(bool show)
{
    buttonRestore = show;
    updateStyle();
}

void winMain::showButtonMinimized(bool show)
{
    buttonMinimized = show;
    updateStyle();
}

void winMain::showToolWindow(bool tool)
{
    toolWindow = tool;
    updateStyle();
}

void winMain::setResizable(bool value)
{
    resizable = value;
    updateStyle();
}

// The close button is governed by a window class style, not a window style, so a change reaches
// every window of the same class. CS_DBLCLKS is needed to receive double-click messages, and
// CS_OWNDC gives the window a device context of its own.
win::UINT winMain::classStyle() const
{
    const win::UINT base = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS | win::CS_OWNDC;
    return buttonClose ? base : base | win::CS_NOCLOSE;
}

win::DWORD winMain::windowStyle() const
{
    win::DWORD style = win::WS_VISIBLE | win::WS_CAPTION | win::WS_SYSMENU;
    if (resizable)
        style |= win::WS_THICKFRAME;
    if (buttonRestore)
        style |= win::WS_MAXIMIZEBOX;
    if (buttonMinimized)
        style |= win::WS_MINIMIZEBOX;
    return style;
}

// A tool window gets WS_EX_APPWINDOW only when restyled later, not at creation; that bit asks for
// a taskbar button, which WS_EX_TOOLWINDOW alone would suppress.
win::DWORD winMain::windowExStyle(bool atCreation) const
{
    if (toolWindow)
        return atCreation ? (win::WS_EX_TOOLWINDOW | win::WS_EX_WINDOWEDGE)
                          : (win::WS_EX_APPWINDOW | win::WS_EX_TOOLWINDOW | win::WS_EX_WINDOWEDGE);
    return win::WS_EX_APPWINDOW | win::WS_EX_WINDOWEDGE;
}

void winMain::updateStyle()
{
    // In full screen the frame must stay off, so the flags wait until setFullScreen leaves that
    // mode.
    if (!hwnd || fullScreen)
        return;
    pw::setClassStyle(hwnd, classStyle());
    pw::setStyle(hwnd, windowStyle());
    pw::setExStyle(hwnd, windowExStyle(false));
    win::RECT r;
    pw::getWindowRect(hwnd, r);
    // SWP_FRAMECHANGED makes Windows recompute the frame, without which the new style bits may not
    // show. windowStyle always contains WS_VISIBLE, so a hidden window also needs SWP_HIDEWINDOW
    // to stay hidden.
    const win::UINT flags
        = windowShowMode == WINDOW_SHOW_HIDDEN ? (win::SWP_FRAMECHANGED | win::SWP_HIDEWINDOW) : win::SWP_FRAMECHANGED;
    pw::setWindowPos(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, flags | win::SWP_NOZORDER);
    gui->refreshWidget(fullScreenTitleBar);
}

// ---- position and size -------------------------------------------------------------

void winMain::updateRect()
{
    if (!hwnd)
        return;
    win::RECT r;
    if (!pw::getWindowRect(hwnd, r))
        return;
    const int screenHeight = pw::screenSize().y;
    sizeWidth = static_cast<float>(r.right - r.left);
    sizeHeight = static_cast<float>(r.bottom - r.top);
    positionX = static_cast<float>(r.left);
    // Turns the top-down coordinate into the bottom-up one: on a screen 1080 high, a window with
    // top 100 and height 600 gets 1080 - 100 - 600 = 380. Without a window the stored values
    // stand.
    positionY = static_cast<float>(screenHeight - r.top) - sizeHeight;
}

void winMain::changeRect()
{
    if (!hwnd || fullScreen)
        return;
    const int screenHeight = pw::screenSize().y;
    const int x = static_cast<int>(positionX);
    const int width = static_cast<int>(sizeWidth);
    const int height = static_cast<int>(sizeHeight);
    // The inverse of updateRect: 1080 - 380 - 600 = 100. Fractions are cut off, since the window
    // takes whole pixels.
    const int top = screenHeight - static_cast<int>(positionY) - height;
    pw::setWindowPos(hwnd, x, top, width, height, win::SWP_NOZORDER | win::SWP_FRAMECHANGED);
}

void winMain::setPosition(float x, float y)
{
    // The user may have moved or resized the window, so the real rectangle is read first;
    // otherwise changeRect would apply a stale size.
    updateRect();
    positionX = x;
    positionY = y;
    changeRect();
}

void winMain::setPositionX(float x)
{
    updateRect();
    positionX = x;
    changeRect();
}

void winMain::setPositionY(float y)
{
    updateRect();
    positionY = y;
    changeRect();
}

void winMain::setSize(float width, float height)
{
    updateRect();
    sizeWidth = width;
    sizeHeight = height;
    changeRect();
}

void winMain::setWidth(float width)
{
    updateRect();
    sizeWidth = width;
    changeRect();
}

void winMain::setHeight(float height)
{
    updateRect();
    // The bottom edge stays put and the top moves: at y 380 on a 1080 screen, going from 600 to
    // 700 high takes the top from 100 to 0.
    sizeHeight = height;
    changeRect();
}

float winMain::getPositionX()
{
    updateRect();
    return positionX;
}

float winMain::getPositionY()
{
    updateRect();
    return positionY;
}

float winMain::getWidth()
{
    updateRect();
    return sizeWidth;
}

float winMain::getHeight()
{
    updateRect();
    return sizeHeight;
}

void winMain::setRect2D(float x, float y, float width, float height)
{
    setPosition(x, y);
    setSize(width, height);
}

MATH::point2<float> winMain::getAbsoluteBaricenter()
{
    const float x = getPositionX() + getWidth() * 0.5f;
    const float y = getPositionY() + getHeight() * 0.5f;
    return MATH::point2<float>(x, y);
}

void winMain::setMousePosition(const MATH::point2<float>& p) { setMousePosition(p.x, p.y); }

void winMain::setMousePosition(float x, float y)
{
    const int screenHeight = pw::screenSize().y;
    // The point is measured from the window's lower-left corner, frame included, while the cursor
    // call counts from the top: window y 380 and point y 50 give 1080 - 430 = 650.
    pw::setCursorPos(static_cast<int>(getPositionX() + x), screenHeight - static_cast<int>(getPositionY() + y));
}

// ---- full screen ----------------------------------------------------------------------

void winMain::setFullScreen(bool on, bool showTitleBar)
{
    if (on == fullScreen || !hwnd)
        return;
    if (on) {
        // The windowed rectangle must be read and saved before the calls below resize the window.
        updateRect();
        fullScreen = true;
        savedPositionX = positionX;
        savedPositionY = positionY;
        savedWidth = sizeWidth;
        savedHeight = sizeHeight;
        const win::POINT screen = pw::screenSize();
        renderContext->width = screen.x;
        renderContext->height = screen.y;
        // WS_DLGFRAME is part of WS_CAPTION, so clearing it removes the title bar as well.
        pw::setStyle(hwnd, pw::getStyle(hwnd) & ~(win::WS_THICKFRAME | win::WS_DLGFRAME));
        pw::setFullScreen(hwnd, true);
        pw::setWindowPos(hwnd, 0, 0, screen.x, screen.y, win::SWP_NOZORDER | win::SWP_FRAMECHANGED);
        pw::showWindow(hwnd, win::SW_SHOWMAXIMIZED);
        if (showTitleBar)
            gui->showFullScreenTitleBar(true);
    } else {
        // Cleared first, because changeRect and updateStyle return early while it is set.
        fullScreen = false;
        pw::setStyle(hwnd, pw::getStyle(hwnd) | win::WS_THICKFRAME | win::WS_DLGFRAME);
        gui->showFullScreenTitleBar(false);
        pw::setFullScreen(hwnd, false);
        pw::showWindow(hwnd, win::SW_RESTORE);
        // Comes after SW_RESTORE, so that the saved rectangle has the last word over the one
        // Windows restores.
        setSize(savedWidth, savedHeight);
        setPosition(savedPositionX, savedPositionY);
        changeRect();
        // The line that put the frame back did so regardless of the flags; this rebuilds the style
        // from them, dropping the thick frame again if the window is not resizable.
        updateStyle();
    }
    if (render)
        render->resetDevice(renderContext);
}

// ---- cursors ----------------------------------------------------------------------------

void winMain::setMouseCursor(HICON cursor)
{
    // Setting the same cursor twice must not overwrite the previous one with the current one.
    if (cursor == mouseCursor)
        return;
    if (hwnd)
        pw::setClassCursor(hwnd, cursor);
    previousMouseCursor = mouseCursor;
    mouseCursor = cursor;
}

void winMain::setPreviousMouseCursor()
{
    if (previousMouseCursor == mouseCursor)
        return;
    if (hwnd)
        pw::setClassCursor(hwnd, previousMouseCursor);
    // The history is one step deep: previousMouseCursor is kept, so both are now equal and a
    // second call does nothing.
    mouseCursor = previousMouseCursor;
}

} // namespace VYR::SYSTEM
