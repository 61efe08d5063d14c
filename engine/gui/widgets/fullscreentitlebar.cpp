/*
 * Runs a title bar that slides in and out at the top of a full-screen window. on(), off() and the
 * pointer handlers only set the `showing` and `hiding` flags; preUpdate() does the moving, a step
 * per update, by changing the vertical offset kept in the layout. Offset 0 is fully down, and
 * size.y - STRIP leaves just a strip for the pointer to find. A checked pin makes the bar ignore
 * the pointer. doRefresh() takes the caption and the choice of buttons from the window and sizes
 * the bar to match.
 */
#include "engine/gui/widgets/fullscreentitlebar.h"

#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

namespace {

template <auto Method> void listenOn(widget* target, EVENT_TYPE t, fullscreentitlebar* self)
{
    auto d = inputEventDelegate::fromMethod<Method>(self);
    target->registerInputEventCallBack(t, d);
}

} // namespace

fullscreentitlebar::fullscreentitlebar(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_WIDGET;
    size = point3f(200, 100, 1);
    minSize = point3f(320, 24, 0);
    flags.setFlag(CONFIG_DIRTY);
    setjustColor(WCC_PANEL);
    margin = point4f(0, 0, 0, 0);
}

fullscreentitlebar::~fullscreentitlebar() = default;

bool fullscreentitlebar::config()
{
    bar = controller->addPanel(id + "_BAR", nullptr);
    if (!bar)
        return false;
    bar->getFlags().setFlag(PRIVATE);
    bar->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    bar->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
    bar->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    bar->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    bar->connect(this, true);
    bar->setRedirect(this);

    // Ties each button to the member that receives it, its id suffix, its colour and the skin cell
    // of its symbol, so that one loop can set them up alike. If a button can't be created, the
    // members after it stay unset and config() fails.
    struct part {
        button** member;
        const char* suffix;
        WIDGET_CLASS_COLOR color;
        float u, v;
    };
    const part parts[] = {
        {&buttonClose, "_BCLOSE_COMPONENT", WCC_BUTTON_CLOSE, 64, 64},
        {&buttonMinimize, "_BMIN_COMPONENT", WCC_BUTTON_ARROW, 48, 80},
        {&buttonMaximize, "_BMAX_COMPONENT", WCC_BUTTON_RESTORE, 32, 64},
        {&buttonPin, "_PIN_COMPONENT", WCC_BUTTON_ARROW, 0, 96},
    };
    for (const part& p : parts) {
        button* b = controller->addButton(id + p.suffix, nullptr);
        if (!b)
            return false;
        *p.member = b;
        b->getFlags().setFlag(PRIVATE);
        b->setjustColor(p.color);
        b->setCaptionAutosize(std::string(), false);
        b->setCells(0, 48, 0, 64, 0, 80);
        b->getFlags().setFlag(FIXED_WIDTH);
        b->getFlags().setFlag(FIXED_HEIGHT);
        b->setSize(16, 16);
        // The button passes its events on to the title bar, so moving the pointer over a button
        // still reaches the enter and leave handlers below.
        b->setRedirect(this);
        b->connect(bar, true);
        b->addLayer(p.u, p.v, WCC_CUSTOM_WIDGET);
    }
    // The pin keeps its state between clicks; the pointer handlers read it, and onPin() follows
    // its CHECKED and UNCHECKED events.
    buttonPin->setCheckable(true);

    titleLabel = controller->addLabel(id + "_CAPTION_COMPONENT", nullptr);
    if (!titleLabel)
        return false;
    titleLabel->getFlags().setFlag(PRIVATE);
    titleLabel->setCaptionAutosize(std::string(), false);
    titleLabel->setTextHorizontalAlign(font::ALIGN_HCENTER);
    titleLabel->setTextVerticalAlign(font::ALIGN_VCENTER);
    titleLabel->setRedirect(this);
    titleLabel->connect(bar, true);

    // Events of the parts reach the bar through their redirect; the bar's
    // own handlers are enough for the mouse.
    listenOn<&fullscreentitlebar::onMouseMoveEnter>(this, MOUSE_MOVE_ENTER, this);
    listenOn<&fullscreentitlebar::onMouseMove>(this, MOUSE_MOVE, this);
    listenOn<&fullscreentitlebar::onMouseMoveLeave>(this, MOUSE_MOVE_LEAVE, this);
    listenOn<&fullscreentitlebar::onPin>(buttonPin, CHECKED, this);
    listenOn<&fullscreentitlebar::onPin>(buttonPin, UNCHECKED, this);
    listenOn<&fullscreentitlebar::onClose>(buttonClose, MOUSE_LEFT_CLICK, this);
    listenOn<&fullscreentitlebar::onMinimized>(buttonMinimize, MOUSE_LEFT_CLICK, this);
    listenOn<&fullscreentitlebar::onRestore>(buttonMaximize, MOUSE_LEFT_CLICK, this);

    getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    getLayout().setVerticalAlignment(layout::V_TOP, 0, false);
    hiding = true;
    refresh();
    // The bar starts switched off; showFullScreenTitleBar() switches it on when it is wanted.
    off();
    return true;
}

void fullscreentitlebar::on()
{
    showing = true;
    visible = true;
    // The inner bar may have been hidden by preUpdate() at the end of a slide up, so showing the
    // title bar alone would not bring back its caption and buttons.
    if (bar)
        bar->visible = true;
    refresh();
    refreshWindow();
}

void fullscreentitlebar::off()
{
    hiding = true;
    visible = false;
    refresh();
    refreshWindow();
}

void fullscreentitlebar::onMouseMoveEnter(const inputEvent*)
{
    // While pinned, the bar keeps its place whether the pointer comes or goes.
    if (buttonPin && buttonPin->checked.cV())
        return;
    // The two flags are swapped, so a bar caught halfway up turns round from its present offset
    // instead of jumping.
    hiding = false;
    showing = true;
    if (bar)
        bar->visible = true;
    refreshWindow();
}

void fullscreentitlebar::onMouseMoveLeave(const inputEvent*)
{
    if (buttonPin && buttonPin->checked.cV())
        return;
    showing = false;
    hiding = true;
    refreshWindow();
}

void fullscreentitlebar::onPin(const inputEvent*)
{
    if (buttonPin)
        buttonPin->setLayer(buttonPin->checked.cV() ? 16 : 0, 96, WCC_CUSTOM_WIDGET);
}

void fullscreentitlebar::onClose(const inputEvent*)
{
    // The message is posted, not handled on the spot, so the window closes only after this click
    // handler has returned. Without a main window or a handle the click does nothing.
    if (auto* w = dynamic_cast<SYSTEM::winMain*>(window); w && w->getHWnd())
        plat::window::postMessage(w->getHWnd(), plat::win::WM_CLOSE, 0, 0);
}

void fullscreentitlebar::onMinimized(const inputEvent*)
{
    if (auto* w = dynamic_cast<SYSTEM::winMain*>(window); w && w->getHWnd())
        plat::window::showWindow(w->getHWnd(), plat::win::SW_SHOWMINIMIZED);
}

void fullscreentitlebar::onRestore(const inputEvent*)
{
    // The window puts back its borders, size and position and switches this
    // bar off.
    if (auto* w = dynamic_cast<SYSTEM::winMain*>(window); w && w->isFullScreen() && w->getHWnd())
        w->setFullScreen(false, false);
}

// The layout is the only place where the slide position is stored. The alignment mode and the
// percent flag are read because the call returns them, and are then dropped.
float fullscreentitlebar::getSlideOffset() const
{
    layout::VERTICAL_ALIGNMENT mode{};
    float offset = 0;
    bool percent = false;
    widgetLayout.getVerticalAlignment(mode, offset, percent);
    return offset;
}

// A larger offset moves the bar further up, out of view. The layout is updated before
// sizePositionChanged(), so that the new position is the one announced.
void fullscreentitlebar::setSlideOffset(float o)
{
    widgetLayout.setVerticalAlignment(layout::V_TOP, o, false);
    widgetLayout.update();
    sizePositionChanged();
    refreshWindow();
}

bool fullscreentitlebar::preUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc)
{
    widget::preUpdate(rc, uc);
    // The step is the elapsed time multiplied by SLIDE_SPEED, so the speed does not depend on the
    // update rate. Without a context the time is 0 and the bar does not advance.
    const float t = uc ? static_cast<float>(uc->updateElapsedTime.cV()) : 0.0f;
    const float o = getSlideOffset();
    // `hiding` is tested first: when both flags are set, the bar finishes going up before it comes
    // down.
    if (hiding) {
        float next = o + t * SLIDE_SPEED;
        // At height 24 and offset 20, a step of 6 gives 26, which is past the end. The slide stops
        // there and the offset is set back to 24 - STRIP, which keeps the strip in view.
        if (size.y <= next) {
            hiding = false;
            if (bar)
                bar->visible = false;
            next = size.y - STRIP;
        }
        setSlideOffset(next);
    } else if (showing) {
        // Reaching the strip hid the bar's caption and buttons; they come
        // back as soon as the bar starts down again.
        if (bar && !bar->visible.cV())
            bar->visible = true;
        float next = o - t * SLIDE_SPEED;
        // A step may overshoot: offset 4 less a step of 6 gives -2, which is held at 0 so that the
        // bar does not leave the top edge.
        if (next <= 0) {
            showing = false;
            next = 0;
        }
        setSlideOffset(next);
    }
    return true;
}

void fullscreentitlebar::doRefresh()
{
    widget::doRefresh();
    // The layout below needs the complete set of parts, so a refresh before or during config()
    // stops here.
    if (!bar || !titleLabel || !buttonClose || !buttonMinimize || !buttonMaximize || !buttonPin)
        return;
    titleLabel->getLayout().setWidthSizeLayout(layout::W_FREE, 0, false);
    titleLabel->getLayout().setHeightSizeLayout(layout::HT_FREE, 0, false);
    titleLabel->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    titleLabel->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);

    const auto* w = dynamic_cast<const SYSTEM::winMain*>(window);
    // If the window is not a main window, the three buttons are shown and the caption is empty.
    buttonClose->visible = w ? w->isButtonClose() : true;
    buttonMaximize->visible = w ? w->isButtonRestore() : true;
    buttonMinimize->visible = w ? w->isButtonMinimized() : true;
    titleLabel->setCaptionAutosize(w ? w->getCaption() : std::string(), true);

    float g = 0;
    int shown = 0;
    for (button* b : {buttonClose, buttonMaximize, buttonMinimize}) {
        if (!b->visible.cV())
            continue;
        // Offsets run leftwards from the right edge: -2, -20, -38 with three buttons shown. A
        // hidden button is skipped before g changes, so it leaves no gap. The 18 is the button's
        // 16 and 2 of space.
        b->getLayout().setHorizontalAlignment(layout::H_RIGHT, g - 2, false);
        b->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
        g -= 18;
        ++shown;
    }
    buttonPin->getLayout().setHorizontalAlignment(layout::H_LEFT, 2, false);
    buttonPin->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
    // The label starts at 23, clear of the pin, which covers 2 to 18.
    titleLabel->getLayout().setHorizontalAlignment(layout::H_LEFT, 23, false);
    titleLabel->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);

    const float lw = titleLabel->getSizeMember().x, lh = titleLabel->getSizeMember().y;
    // A label of 300 x 20 with three buttons gives 300 + 33 + 54 + 5 = 392 by 30; one of 100 x 14
    // gives 192 by 24, widened to the minimum of 320. The height set here also decides how far
    // preUpdate() slides the bar.
    setSize(std::max(minSize.x, lw + 33 + 18.0f * static_cast<float>(shown) + 5), std::max(minSize.y, lh + 10));
}

// --- the controller's bar ---------------------------------------------------------

widget* guiController::makeFullScreenTitleBar()
{
    // Over everything else of the window, the tooltip aside, and first to
    // get the pointer: the menus and tool bars the window adds later would
    // otherwise cover it.
    widget* bar = create<fullscreentitlebar>(fullscreentitlebar::ID, nullptr);
    if (bar)
        bar->setTopMost(true);
    return bar;
}

void guiController::showFullScreenTitleBar(bool on)
{
    // The controller keeps the bar as a plain widget, hence the cast. If there is no bar, the call
    // does nothing.
    auto* bar = dynamic_cast<fullscreentitlebar*>(fullScreenTitleBar);
    if (!bar)
        return;
    if (on)
        bar->on();
    else
        bar->off();
}

} // namespace VYR::GUI
