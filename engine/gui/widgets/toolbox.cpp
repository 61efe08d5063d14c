/*
 * Builds a titled panel from a caption bar, two small caption buttons and a widget group as body,
 * which the user can drag, hide and collapse. config() creates these parts and routes their events
 * to the toolbox, whose mouse handlers tell them apart by the event's source widget. Entries are
 * passed on to the body. A caption or font change marks the caption dirty, and the next render
 * copies the new look to the bar and lays the parts out again from its height. A part may go
 * before the toolbox does, so forget() clears the pointer to it and later calls find null.
 */
#include "engine/gui/widgets/toolbox.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/canvas.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/gui/widgets/widgetgroup.h"

#include <algorithm>
#include <cmath>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

toolbox::toolbox(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_TOOLBOX;
    size = point3f(200, 200, 1);
    margin = point4f(0, 0, 0, 0);
    captionText.setCaption("Toolbox");
    // Makes the first render after config() copy caption, font and colours to the caption bar.
    flags.setFlag(CAPTION_DIRTY);
}

toolbox::~toolbox()
{
    if (controller)
        controller->removeDeathWatcher(this);
}

namespace {

// A 16 x 16 caption button of the window-button look with an icon layer.
button* makeCaptionButton(guiController* gui, toolbox* owner, WIDGET_CLASS_COLOR k, float u, float v)
{
    button* b = gui->addButton(gui->getUniqueId(), nullptr);
    if (!b)
        return nullptr;
    b->getFlags().setFlag(widget::PRIVATE);
    b->setjustColor(k);
    b->setCaptionAutosize(std::string(), true);
    b->setCells(0, 48, 0, 64, 0, 80);
    b->adjustUV(0, 48);
    b->addLayer(u, v, WCC_CUSTOM_WIDGET);
    b->setSize(16, 16);
    // Events of the button go to the toolbox with the button still as source widget, which is what
    // onMouseLeftClick() compares.
    b->setRedirect(owner);
    b->connect(owner, true);
    return b;
}

} // namespace

// Creates the parts and then lays them out. A failed creation returns false at once and leaves the
// later parts null. setOrientation() comes after all four exist, because computeOrientation()
// falls back to the plain widget layout while one is missing.
bool toolbox::config()
{
    // Parts that go are forgotten.
    controller->addDeathWatcher(this);
    setjustColor(WCC_BUTTON);

    captionBar = controller->addButton(controller->getUniqueId(), nullptr);
    if (!captionBar)
        return false;
    captionBar->getFlags().setFlag(PRIVATE);
    setIdFont("ID_FONT1", true);
    captionBar->setCaptionAutosize(std::string(getCaption()), true);
    captionBar->setTextHorizontalAlign(getTextHorizontalAlign());
    captionBar->setTextVerticalAlign(getTextVerticalAlign());
    setTextHorizontalAlign(font::ALIGN_LEFT);
    captionBar->setPressOffset(0, 0);
    captionBar->setRedirect(this);
    captionBar->connect(this, true);

    buttonClose = makeCaptionButton(controller, this, WCC_BUTTON_CLOSE, 64, 64);
    if (!buttonClose)
        return false;
    buttonMinimize = makeCaptionButton(controller, this, WCC_BUTTON_ARROW, 64, 80);
    if (!buttonMinimize)
        return false;

    bodyGroup = controller->addWidgetgroup(controller->getUniqueId(), nullptr);
    if (!bodyGroup)
        return false;
    makePart(bodyGroup, this, this);
    bodyGroup->gradient.connect(&gradient, true);
    // Points into the body group, so forget() clears it together with bodyGroup.
    ownerWidget = bodyGroup->getContentWidget();

    setOrientation(WO_VERTICAL);

    // A new font can change the bar's height as much as a new caption changes its text, so both
    // events share one handler.
    listen<&toolbox::onToolboxCaption>(this, CAPTION_CHANGE, this);
    listen<&toolbox::onToolboxCaption>(this, FONT_CHANGE, this);
    setCaption(std::string(getCaption()), true);
    listen<&toolbox::onMouseDrag>(this, MOUSE_LEFT_DRAG, this);
    listen<&toolbox::onMouseLeftClick>(this, MOUSE_LEFT_CLICK, this);
    return true;
}

void toolbox::forget(widget* dead)
{
    widget::forget(dead);
    if (dead == bodyGroup) {
        bodyGroup = nullptr;
        ownerWidget = nullptr;
    }
    if (dead == captionBar)
        captionBar = nullptr;
    if (dead == buttonClose)
        buttonClose = nullptr;
    if (dead == buttonMinimize)
        buttonMinimize = nullptr;
}

// --- entries --------------------------------------------------------------------------

bool toolbox::addWidget(widget* w) { return bodyGroup && bodyGroup->addWidget(w); }
bool toolbox::addWidget(const std::string& wid) { return bodyGroup && bodyGroup->addWidget(wid); }
bool toolbox::addSeparator(const std::string& sid) { return bodyGroup && bodyGroup->addSeparator(sid); }

void toolbox::setAutoResizeWidget(bool on)
{
    if (bodyGroup)
        bodyGroup->setAutoResizeWidget(on);
}

bool toolbox::getAutoResizeWidget() const { return bodyGroup && bodyGroup->getAutoResizeWidget(); }

void toolbox::setEnabledScrollbar(bool on)
{
    if (bodyGroup)
        bodyGroup->setEnabledScrollbar(on);
}

bool toolbox::getEnabledScrollbar() const { return bodyGroup && bodyGroup->getEnabledScrollbar(); }

// --- minimising and size ------------------------------------------------------------------

bool toolbox::isOpen() const { return bodyGroup && bodyGroup->visible.cV(); }

// Goes through the click handler, so the icon, the parent's stacking and the TOOLBOX_CLICK event
// follow as for a real click. That handler toggles, hence the test first: without it, minimising
// twice would open the toolbox again. With buttonMinimize null the event has no source and is
// ignored.
void toolbox::setToolboxMinimized()
{
    if (!isOpen())
        return;
    const inputEvent click(MOUSE_LEFT_CLICK, nullptr, buttonMinimize);
    onMouseLeftClick(&click);
}

void toolbox::setToolboxRestore()
{
    if (isOpen() || !bodyGroup)
        return;
    const inputEvent click(MOUSE_LEFT_CLICK, nullptr, buttonMinimize);
    onMouseLeftClick(&click);
}

// The height in view. Minimising hides the body but leaves the toolbox's own height alone: with a
// height of 200 and a 20 high caption bar this gives 200 open and 20 minimised.
float toolbox::getRealHeight()
{
    if (isOpen() || !captionBar)
        return getHeight();
    return captionBar->getHeight();
}

float toolbox::autosize()
{
    if (!captionBar || !bodyGroup)
        return getHeight();
    // The 5 is the gap between caption bar and body and must match the one in
    // computeOrientation(). A 20 high bar over a body of 100 gives 125.
    setHeight(captionBar->getHeight() + 5 + bodyGroup->autosize());
    refresh();
    return getHeight();
}

void toolbox::showButtonClose(bool on)
{
    if (!buttonClose)
        return;
    buttonClose->visible = on;
    // The caption bar's width and the minimise button's place depend on which buttons are visible.
    computeOrientation();
}

bool toolbox::isButtonClose() const { return buttonClose && buttonClose->visible.cV(); }

void toolbox::showButtonMinimized(bool on)
{
    if (!buttonMinimize)
        return;
    buttonMinimize->visible = on;
    computeOrientation();
}

bool toolbox::isButtonMinimized() const { return buttonMinimize && buttonMinimize->visible.cV(); }

void toolbox::setShadow(WIDGET_SHADOW s)
{
    widget::setShadow(s);
    if (bodyGroup)
        bodyGroup->setShadow(s);
}

void toolbox::doRefresh()
{
    widget::doRefresh();
    if (bodyGroup)
        bodyGroup->doRefresh();
}

// --- layout and drawing ---------------------------------------------------------------------

void toolbox::computeOrientation()
{
    if (!captionBar || !bodyGroup || !buttonClose || !buttonMinimize) {
        widget::computeOrientation();
        return;
    }
    const float c = captionBar->getHeight();
    const bool vertical = orientation == WO_VERTICAL;
    // The limits grow with the caption bar: at c = 20 the smallest size is 84 x 83 when vertical
    // and 58 x 51 otherwise. The current size is then set again under the new limits.
    minSize = vertical ? point3f(84, c + 63, 0) : point3f(58, c + 31, 0);
    maxSize = point3f(65536, 65536, 0);
    setWidth(size.x);
    setHeight(size.y);
    flags.clearFlag(ORIENTATION_DIRTY);
    refreshWindow();

    // The body takes what the caption bar and the 5 pixel gap leave. A 200 high toolbox with c =
    // 20 has a body of 175 at its bottom.
    sizeW(bodyGroup, layout::W_FILL, 0), sizeH(bodyGroup, layout::HT_FILL, -c - 5);
    alignH(bodyGroup, layout::H_CENTER, 0), alignV(bodyGroup, layout::V_BOTTOM, 0);
    bodyGroup->setOrientation(orientation);

    const int shown = (buttonClose->visible.cV() ? 1 : 0) + (buttonMinimize->visible.cV() ? 1 : 0);
    // Indexed by the number of visible buttons, 0 to 2. The bar starts 5 from the left, so in a
    // toolbox 200 wide with one button it is 167 wide and ends at 172, 5 short of the button at
    // 177. With two it ends at 156, and the second button starts at 159.
    const float captionOffset[] = {-10, -33, -49};
    sizeW(captionBar, layout::W_FILL, captionOffset[shown]), sizeH(captionBar, layout::HT_FREE, 0);
    alignH(captionBar, layout::H_LEFT, 5), alignV(captionBar, layout::V_TOP, 0);

    // Centres the 16 pixel buttons on the caption bar by half the height difference: c = 24 gives
    // -4.
    const float top = -(c - 16) / 2;
    sizeW(buttonClose, layout::W_FREE, 0), sizeH(buttonClose, layout::HT_FREE, 0);
    alignH(buttonClose, layout::H_RIGHT, -7), alignV(buttonClose, layout::V_TOP, top);
    sizeW(buttonMinimize, layout::W_FREE, 0), sizeH(buttonMinimize, layout::HT_FREE, 0);
    // Left of the close button, 16 for its width plus a gap of 2, or in its place when that one is
    // hidden.
    alignH(buttonMinimize, layout::H_RIGHT, buttonClose->visible.cV() ? -25 : -7);
    alignV(buttonMinimize, layout::V_TOP, top);
}

void toolbox::onToolboxCaption(const inputEvent*)
{
    // Just marks the caption, so several changes between two frames cost one layout, done in
    // render().
    flags.setFlag(CAPTION_DIRTY);
    refreshWindow();
}

void toolbox::render(RENDERING::renderingContext* rc)
{
    // Runs before the base class draws, so the frame already shows the new look. Font and caption
    // go to the bar before computeOrientation(), which reads the bar's height. Without a bar the
    // flag stays set.
    if (flags.isFlagSet(CAPTION_DIRTY) && captionBar) {
        captionBar->setIdFont(getIdFont(), false);
        captionBar->setTextHorizontalAlign(getTextHorizontalAlign());
        captionBar->setTextVerticalAlign(getTextVerticalAlign());
        captionBar->setCaptionAutosize(std::string(getCaption()), true);
        captionBar->setTextColorNormal(textColorNormal);
        captionBar->setTextColorHighlighted(textColorHighlighted);
        captionBar->setTextColorDisabled(textColorDisabled);
        captionBar->setTextColorDown(textColorDown);
        computeOrientation();
        flags.clearFlag(CAPTION_DIRTY);
    }
    widget::render(rc);
}

// --- input ------------------------------------------------------------------------------------

void toolbox::onMouseDrag(const inputEvent* e)
{
    // A drag moves the toolbox when it starts on the caption bar; drags from the buttons, which
    // arrive here too, are ignored.
    if (fixed || !e || (e->deltaX == 0 && e->deltaY == 0) || !captionBar || e->sourceWidget != captionBar)
        return;
    const canvas* desk = getCanvas();
    if (!desk)
        desk = controller->getDesktop();
    if (!desk)
        return;
    const float dw = static_cast<float>(desk->targetWidth.cV());
    const float dh = static_cast<float>(desk->targetHeight.cV());
    const float x0 = getPositionX(), y0 = getPositionY();
    const float w = getWidth(), h = getHeight();
    // The right edge wins over the left: a toolbox wider than the desktop
    // keeps its right edge on screen.
    float x = std::max(0.0f, x0 + e->deltaX);
    // On a desktop 800 wide, a toolbox of 200 dragged to 620 is put back to 600.
    if (x + w > dw)
        x = dw - w;
    float y = 0;
    if (isOpen()) {
        y = std::max(0.0f, y0 + e->deltaY);
        if (y + h > dh)
            y = dh - h;
    } else {
        // Minimised, the caption strip is what must stay on screen.
        const float b = bodyGroup ? bodyGroup->getHeight() : 0;
        // g is the position with the hidden body's height added, so y may go down to -b while the
        // caption strip stays in view. With b = 175, h = 200 and dh = 600, a drag from -170 by -20
        // stops at y = -175, and one from 390 by 30 stops at 400.
        float g = std::max(0.0f, y0 + e->deltaY + b);
        if (g - b + h > dh)
            g = dh - h + b;
        y = g - b;
    }
    // A drag held at an edge changes nothing and sets no position.
    if (x != x0 || y != y0)
        setPosition(x, y);
}

void toolbox::onMouseLeftClick(const inputEvent* e)
{
    if (!e || !e->sourceWidget)
        return;
    if (e->sourceWidget == buttonClose) {
        // Closing hides the toolbox and returns without raising TOOLBOX_CLICK; the object and its
        // entries stay.
        visible = false;
        return;
    }
    if (e->sourceWidget != buttonMinimize || !bodyGroup)
        return;
    const bool open = !bodyGroup->visible.cV();
    bodyGroup->visible = open;
    // The icon offset 64 belongs to the open state, as config() sets it at the start, and 48 to
    // the minimised one.
    buttonMinimize->setLayer(open ? 64 : 48, 80, WCC_CUSTOM_WIDGET);
    // Inside a widget group (toolbox -> content -> view -> group) the group
    // stacks its children again.
    if (widget* p = getParent())
        if (widget* g = p->getParent())
            if (widget* owner = g->getParent();
                owner && (owner->getClass() == WC_WIDGETGROUP || owner->getClass() == WC_TOOLBOX))
                owner->refresh();
    // Raised after the body's visibility has changed, so a listener that calls isOpen() gets the
    // new state.
    eventPointer raised(new inputEvent(TOOLBOX_CLICK, nullptr, this));
    invokeDelegateAndRedirect(TOOLBOX_CLICK, raised);
}

// --- descriptors ------------------------------------------------------------------------------

bool toolbox::openAttrib(const IO::XML::xmlElement& e)
{
    // An attribute that is not read leaves its setting as it was. The setters for the body and the
    // buttons drop the value while their part is null, so config() has to run first.
    widget::openAttrib(e);
    int v = 0;
    if (bodyGroup && queryDescriptorInt(e, "WIDGET_SPACE", v))
        bodyGroup->widgetSpace = static_cast<float>(v);
    if (queryDescriptorInt(e, "AUTO_RESIZE_WIDGET", v))
        setAutoResizeWidget(v != 0);
    if (queryDescriptorInt(e, "ENABLED_SCROLLBAR", v))
        setEnabledScrollbar(v != 0);
    if (queryDescriptorInt(e, "FIXED", v))
        setFixed(v != 0);
    if (queryDescriptorInt(e, "BUTTON_CLOSE", v))
        showButtonClose(v != 0);
    if (queryDescriptorInt(e, "BUTTON_MINIMIZED", v))
        showButtonMinimized(v != 0);
    return true;
}

bool toolbox::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    // Written as a whole number, with the fraction cut towards zero: 2.7 is saved as 2.
    if (bodyGroup)
        e->setAttribute("WIDGET_SPACE", static_cast<int>(std::trunc(bodyGroup->widgetSpace.cV())));
    e->setAttribute("AUTO_RESIZE_WIDGET", getAutoResizeWidget() ? 1 : 0);
    e->setAttribute("ENABLED_SCROLLBAR", getEnabledScrollbar() ? 1 : 0);
    e->setAttribute("FIXED", fixed ? 1 : 0);
    e->setAttribute("BUTTON_CLOSE", isButtonClose() ? 1 : 0);
    e->setAttribute("BUTTON_MINIMIZED", isButtonMinimized() ? 1 : 0);
    return true;
}

bool toolbox::saveChilds(IO::XML::xmlNode* node) { return listwidget::saveChilds(node); }

void toolbox::attachReadChild(widget* child, pendingList&)
{
    // A child that the body refuses, or that comes while there is no body, is connected to the
    // toolbox itself, so it still gets a parent.
    if (!addWidget(child))
        child->connect(this, true);
}

void toolbox::adoptWidget(widget* child)
{
    // attachReadChild() ignores its list, so an empty one serves to share the same path.
    pendingList none;
    attachReadChild(child, none);
}

// --- factories --------------------------------------------------------------------------------

toolbox* guiController::addToolbox(const std::string& id, GUI::window* win) { return create<toolbox>(id, win); }
toolbox* guiController::addToolbox(GUI::window* win) { return addToolbox(getUniqueId(), win); }
toolbox* guiController::getToolbox(const std::string& id) { return getWidgetAs<toolbox>(id, WC_TOOLBOX); }
const toolbox* guiController::getToolbox(const std::string& id) const { return getWidgetAs<toolbox>(id, WC_TOOLBOX); }

} // namespace VYR::GUI
