/*
 * Stacks its entries in a column or a row and scrolls them when they are longer than the group.
 * The entries are children of contentWidget, which slides inside viewWidget, which in turn lies in
 * the group beside the scroll bar or arrows. A change of entries, size or mode goes through
 * setOrientation to have the stack laid out again: computeOrientation places the entries,
 * adjustScroll sizes content and view, and a computeVChange method turns value into the content's
 * offset. The meaning of value depends on the mode: a fraction from 0 to 1 with the scroll bar, a
 * number of skipped entries with the arrows. The parts exist only after config and can be dropped
 * by forget, so the layout methods check them first.
 */
#include "engine/gui/widgets/widgetgroup.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/widgetParts.h"

#include <algorithm>
#include <cfloat>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

widgetgroup::widgetgroup(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_WIDGETGROUP;
    setjustColor(WCC_MENU);
    size = point3f(120, 78, 1);
    shadow = static_cast<WIDGET_SHADOW>(0);
    adjustShadow();
    refreshWindow();
}

widgetgroup::~widgetgroup()
{
    if (controller)
        controller->removeDeathWatcher(this);
    // The entries go with the content widget; none keeps naming this group.
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (item* it = asItem(w); it && it->getItemOf() == this)
                it->setItemOf(nullptr);
}

bool widgetgroup::config()
{
    setShadow(getShadow());
    controller->addDeathWatcher(this);
    // The view has to be made first, because the content is connected to it in the second round.
    for (widget** part : {&viewWidget, &contentWidget}) {
        widget* w = controller->addWidget(controller->getUniqueId(), nullptr);
        if (!w)
            return false;
        w->getFlags().setFlag(PRIVATE);
        w->getFlags().clearFlag(DETACHED);
        w->getMargin() = point4f(0, 0, 0, 0);
        w->getMinSize() = point3f(0, 0, 0);
        w->connect(part == &viewWidget ? static_cast<widget*>(this) : viewWidget, true);
        w->setRedirect(this);
        sizeH(w, layout::HT_FILL, 0);
        sizeW(w, layout::W_FILL, 0);
        alignH(w, layout::H_CENTER, 0);
        alignV(w, layout::V_CENTER, 0);
        *part = w;
    }
    // Long contents are taller than the widget limit of 65,536 pixels.
    contentWidget->getMaxSize() = point3f(1e9f, 1e9f, 0);
    ownerWidget = contentWidget;

    scrollBar = controller->addScrollbar(controller->getUniqueId(), nullptr);
    if (!scrollBar)
        return false;
    scrollBar->connect(this, true);
    scrollBar->getFlags().setFlag(PRIVATE);
    // A column starts at 1, since computeVChange_scrollbar takes 1 as the top; a row starts at 0.
    scrollBar->value.V() = 1;
    scrollBar->valueMin.V() = 0;
    scrollBar->valueMax.V() = 1;
    // Links the group's value to the bar's, so that moving the bar scrolls the content. useArrows
    // cuts this link and restores it.
    value.connect(&scrollBar->value, true);

    for (button** arrow : {&arrow0, &arrow1}) {
        button* b = controller->addButton(controller->getUniqueId(), nullptr);
        if (!b)
            return false;
        b->getFlags().setFlag(PRIVATE);
        *arrow = b;
        styleArrow(b, arrow == &arrow0 ? GUI_ARROW_LEFT_ICON : GUI_ARROW_RIGHT_ICON);
        b->connect(this, true);
    }
    listen<&widgetgroup::onMouseLeftButtonClickArrow0>(arrow0, MOUSE_LEFT_CLICK, this);
    listen<&widgetgroup::onMouseLeftButtonClickArrow1>(arrow1, MOUSE_LEFT_CLICK, this);
    listen<&widgetgroup::onMouseWheel>(this, MOUSE_WHEEL, this);
    spaceHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&widgetgroup::onWidgetSpaceChange>(this));
    // The gap is part of every entry's offset, so a change of widgetSpace has to be noticed here.
    widgetSpace.registerEventOnChangeValue(spaceHandler);

    // Comes after all five parts are made: computeOrientation returns early while one of them is
    // null.
    setOrientation(WO_VERTICAL);
    setEnabledScrollbar(true);
    sizePositionChanged();
    refreshWindow();
    return true;
}

void widgetgroup::styleArrow(button* arrow, GUI_ICON icon)
{
    // The button is 4 pixels larger than its icon on each axis, which fittedArrowSize allows for.
    const float a = fittedArrowSize();
    arrow->setIcon(icon);
    arrow->setSizeIcon(static_cast<int>(a));
    arrow->setButtonStyle(button::ICON_ONLY);
    // This runs on every stacking pass, so the size is set only when it really differs.
    if (arrow->getSizeMember().x != a + 4 || arrow->getSizeMember().y != a + 4)
        arrow->setSize(a + 4, a + 4);
    arrow->setFlat(true);
}

void widgetgroup::forget(widget* dead)
{
    // Each part pointer is cleared when its widget dies, and the null checks in the layout and
    // scroll methods rely on that. ownerWidget names the same widget as contentWidget and has to
    // go with it.
    panel::forget(dead);
    if (dead == contentWidget) {
        contentWidget = nullptr;
        ownerWidget = nullptr;
    }
    if (dead == viewWidget)
        viewWidget = nullptr;
    if (dead == scrollBar)
        scrollBar = nullptr;
    if (dead == arrow0)
        arrow0 = nullptr;
    if (dead == arrow1)
        arrow1 = nullptr;
}

// --- entries ----------------------------------------------------------------------

int widgetgroup::addItem(item* it, bool notify)
{
    const int index = listwidget::addItem(it, notify);
    // A refused item gets no owner, so it never names a group that does not hold it.
    if (index >= 0)
        it->setItemOf(this);
    return index;
}

bool widgetgroup::addWidget(widget* w)
{
    if (!w || !contentWidget)
        return false;
    w->connect(contentWidget, true);
    // Entries keep their place in the stack when they are brought forward.
    w->getFlags().clearFlag(DETACHED);
    if (item* it = asItem(w))
        it->setItemOf(this);
    computeAutoSize();
    return true;
}

bool widgetgroup::addWidget(const std::string& id)
{
    widget* w = controller->getWidget(id);
    if (!w || !contentWidget)
        return false;
    w->connect(contentWidget, true);
    w->getFlags().clearFlag(DETACHED);
    computeAutoSize();
    return true;
}

bool widgetgroup::addSeparator(const std::string& id)
{
    separator* s = controller->addSeparator(id, nullptr);
    if (!s || !contentWidget)
        return false;
    s->connect(contentWidget, true);
    s->getFlags().clearFlag(DETACHED);
    computeAutoSize();
    return true;
}

bool widgetgroup::addSeparator() { return addSeparator(std::string(controller->getUniqueId())); }

// Children read from a descriptor take the same way as those added by code, so they land in the
// content widget and are stacked, not placed directly in the group.
void widgetgroup::attachReadChild(widget* child, pendingList&) { addWidget(child); }

void widgetgroup::adoptWidget(widget* child) { addWidget(child); }

// --- modes ------------------------------------------------------------------------

void widgetgroup::setAutoResizeWidget(bool on)
{
    autoResizeWidget = on;
    // Passing the present flag back changes no setting; the call is made for the restacking, which
    // gives the entries their fill or free size across the stack.
    setEnabledScrollbar(getEnabledScrollbar());
}

void widgetgroup::setEnabledScrollbar(bool on)
{
    enabledScrollbar = on;
    // The mode is settled before the stacking, because adjustScroll picks the scroll bar or the
    // arrows by it.
    useArrows(wantsArrows());
    setOrientation(orientation);
    vChange();
}

bool widgetgroup::wantsArrows() const
{
    if (!enabledScrollbar)
        return true;
    // A row's scroll bar lies under its entries: below two bars and a gap of
    // inner height it would leave them less room than itself.
    return orientation != WO_VERTICAL && size.y - margin.z - margin.w < 2 * arrowSize + 5;
}

void widgetgroup::useArrows(bool arrows)
{
    // Called on every stacking pass. The value is reset only when the mode really changes, so
    // restacking keeps the scroll position.
    const bool was = scrollingByArrows;
    scrollingByArrows = arrows;
    if (!arrows) {
        for (button* arrow : {arrow0, arrow1})
            if (arrow)
                arrow->visible = false;
        if (was && scrollBar) {
            // The number of skipped entries means nothing to the bar, so it starts again at the
            // beginning: 1 for a column, 0 for a row. This is done before the link is restored.
            scrollBar->value.V() = orientation == WO_VERTICAL ? 1.0f : 0.0f;
            scrollBar->valueMin.V() = 0;
            scrollBar->valueMax.V() = 1;
            value.connect(&scrollBar->value, true);
        }
    } else {
        if (scrollBar)
            scrollBar->visible = false;
        if (!was && scrollBar) {
            // The link is cut before value becomes a count, so that counts are not passed to a bar
            // whose range is 0 to 1. The maximum is left open because computeVChange_arrow limits
            // the count to the number of entries.
            value.disconnect(&scrollBar->value);
            value.V() = 0;
            valueMax.V() = FLT_MAX;
            valueMin.V() = 0;
        }
    }
}

float widgetgroup::fittedArrowSize() const
{
    // The room across the stack, inside the margins. With arrowSize 16 and a thickness of 15 the
    // icon becomes 11 and its button 15, which just fits; a very thin group still gets an icon of
    // 1.
    const float thickness = orientation == WO_VERTICAL ? size.x - margin.x - margin.y : size.y - margin.z - margin.w;
    return std::max(1.0f, std::min(arrowSize, thickness - 4));
}

bool widgetgroup::isScrollbarOrArrowsVisible() const
{
    return (scrollBar && scrollBar->visible.cV()) || (arrow0 && arrow0->visible.cV())
        || (arrow1 && arrow1->visible.cV());
}

void widgetgroup::setScrollValue(float x)
{
    if (scrollBar)
        scrollBar->value = x;
    computeVChange();
}

float widgetgroup::autosize()
{
    float result = 0;
    if (orientation == WO_VERTICAL) {
        // The group grows or shrinks to hold the whole stack plus its margins: a stack of 62 with
        // margins of 3 and 3 asks for 68. The result is read back from size after the change.
        setHeight(computeSlavesHeight() + margin.z + margin.w);
        result = size.y;
    } else {
        setWidth(computeSlavesWidth() + margin.x + margin.y);
        result = size.x;
    }
    refresh();
    return result;
}

void widgetgroup::computeAutoSize()
{
    setOrientation(orientation);
    vChange();
    refreshWindow();
}

// Names widget's version outright, so an override further down is not run.
void widgetgroup::vChange() { widget::onValueChange(); }

void widgetgroup::doRefresh()
{
    panel::doRefresh();
    // Decides again between bar and arrows and restacks, as entries may have changed since the
    // last pass.
    setEnabledScrollbar(getEnabledScrollbar());
}

void widgetgroup::sizePositionChanged()
{
    panel::sizePositionChanged();
    // The view follows the group's size, so whether the stack overflows has to be worked out
    // again.
    setOrientation(orientation);
}

// --- measuring ----------------------------------------------------------------------

float widgetgroup::measuredHeight(widget* w)
{
    // The layout is marked suspended only while the height is read. The earlier value is put back
    // instead of plain false, so an entry that was already suspended stays so.
    SYSTEM::field<bool>& suspended = w->getLayout().suspended;
    const bool was = suspended.cV();
    suspended.V() = true;
    const float h = w->stackHeight();
    suspended.V() = was;
    return h;
}

float widgetgroup::measuredWidth(widget* w)
{
    SYSTEM::field<bool>& suspended = w->getLayout().suspended;
    const bool was = suspended.cV();
    suspended.V() = true;
    const float width = w->getWidth();
    suspended.V() = was;
    return width;
}

float widgetgroup::computeSlavesHeight()
{
    const float space = widgetSpace.cV();
    // There is one gap more than there are visible entries, as the stack has a gap at both ends:
    // gap 4 with heights 20 and 30 gives 4 + 24 + 34 = 62. With no visible entry the result is the
    // single gap. Hidden entries add neither height nor gap, matching the offsets set in
    // computeOrientation.
    float sum = space;
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (w->visible.cV())
                sum += space + measuredHeight(w);
    return sum;
}

float widgetgroup::computeSlavesWidth()
{
    const float space = widgetSpace.cV();
    float sum = space;
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (w->visible.cV())
                sum += space + measuredWidth(w);
    return sum;
}

float widgetgroup::computeSlavesMaxWidth()
{
    // The widest visible entry alone, without gaps or margins; 0 when there is none.
    float most = 0;
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (w->visible.cV())
                most = std::max(most, measuredWidth(w));
    return most;
}

float widgetgroup::computeSlavesMaxHeight()
{
    float most = 0;
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (w->visible.cV())
                most = std::max(most, measuredHeight(w));
    return most;
}

// --- stacking -------------------------------------------------------------------------

void widgetgroup::computeOrientation()
{
    panel::computeOrientation();
    // Reached before config has made the parts, and possibly after one has died; the stack needs
    // all five.
    if (!contentWidget || !viewWidget || !scrollBar || !arrow0 || !arrow1)
        return;
    // A new height may move a row between its scroll bar and its arrows.
    useArrows(wantsArrows());
    const float space = widgetSpace.cV();
    // A copy, so the loops do not walk the live child list while layout calls are made on the
    // children.
    const std::vector<widget*> entries = contentWidget->getChildren();
    if (orientation == WO_VERTICAL) {
        styleArrow(arrow0, GUI_ARROW_UP_ICON);
        alignV(arrow0, layout::V_TOP, 0);
        alignH(arrow0, layout::H_CENTER, 0);
        styleArrow(arrow1, GUI_ARROW_DOWN_ICON);
        alignV(arrow1, layout::V_BOTTOM, 0);
        alignH(arrow1, layout::H_CENTER, 0);
        if (scrollBar->getOrientation() != WO_VERTICAL)
            scrollBar->setOrientation(WO_VERTICAL);
        // The width is freed before it is set, so that a fill left from a row does not govern it.
        // The row branch does the same with the height.
        sizeW(scrollBar, layout::W_FREE, 0);
        scrollBar->setWidth(arrowSize);
        sizeH(scrollBar, layout::HT_FILL, 0);
        alignH(scrollBar, layout::H_RIGHT, 0);
        alignV(scrollBar, layout::V_CENTER, 0);
        float y = 0;
        for (widget* w : entries) {
            // A separator lies across the stack and fills its width whatever autoResizeWidget
            // says; other entries fill only when it is on.
            if (w->getClass() == WC_SEPARATOR) {
                if (w->getOrientation() != WO_HORIZONTAL)
                    w->setOrientation(WO_HORIZONTAL);
                sizeW(w, layout::W_FILL, 0);
            } else {
                sizeW(w, autoResizeWidget ? layout::W_FILL : layout::W_FREE, 0);
            }
            sizeH(w, layout::HT_FREE, 0);
            alignH(w, layout::H_CENTER, 0);
            // Offsets from the top are negative downwards. With gap 4 and heights 20 and 30 the
            // entries get -4 and -28, and y ends at 58; the closing gap makes it the 62 of
            // computeSlavesHeight. A hidden entry moves nothing.
            if (w->visible.cV()) {
                y += space;
                alignV(w, layout::V_TOP, -y);
                y += w->stackHeight();
            }
        }
    } else {
        styleArrow(arrow0, GUI_ARROW_LEFT_ICON);
        alignV(arrow0, layout::V_CENTER, 0);
        alignH(arrow0, layout::H_LEFT, 0);
        styleArrow(arrow1, GUI_ARROW_RIGHT_ICON);
        alignV(arrow1, layout::V_CENTER, 0);
        alignH(arrow1, layout::H_RIGHT, 0);
        if (scrollBar->getOrientation() != WO_HORIZONTAL)
            scrollBar->setOrientation(WO_HORIZONTAL);
        sizeW(scrollBar, layout::W_FILL, 0);
        sizeH(scrollBar, layout::HT_FREE, 0);
        alignH(scrollBar, layout::H_CENTER, 0);
        alignV(scrollBar, layout::V_BOTTOM, 0);
        scrollBar->setHeight(arrowSize);
        float x = 0;
        for (widget* w : entries) {
            if (w->getClass() == WC_SEPARATOR) {
                if (w->getOrientation() != WO_VERTICAL)
                    w->setOrientation(WO_VERTICAL);
                sizeH(w, layout::HT_FILL, 0);
            } else {
                sizeW(w, layout::W_FREE, 0);
                sizeH(w, autoResizeWidget ? layout::HT_FILL : layout::HT_FREE, 0);
            }
            // The same running sum as in the column, but offsets from the left are positive: gap 4
            // and widths 20 and 30 give 4 and 28.
            if (w->visible.cV()) {
                x += space;
                alignH(w, layout::H_LEFT, x);
                alignV(w, layout::V_CENTER, 0);
                x += w->getWidth();
            }
        }
        // The upper limit is applied last, so it wins if the two limits cross.
        size.x = std::min(std::max(size.x, minSize.x), maxSize.x);
        size.y = std::min(std::max(size.y, minSize.y), maxSize.y);
    }
    // Has to follow the placing of the entries, since their fill or free sizes are settled there
    // and the content is measured from them.
    adjustScroll();
    scrollBar->invalidate();
    vChange();
}

void widgetgroup::adjustScroll()
{
    if (!contentWidget || !viewWidget)
        return;
    if (orientation == WO_VERTICAL) {
        // The content is as long as its stack and follows the view across it. The view is first
        // set back to the full area, so the overflow test that follows compares with the whole
        // room and not with a view already narrowed by an earlier pass.
        sizeH(contentWidget, layout::HT_FREE, 0);
        contentWidget->setHeight(computeSlavesHeight());
        sizeW(contentWidget, layout::W_FILL, 0);
        alignV(contentWidget, layout::V_TOP, 0);
        alignH(contentWidget, layout::H_CENTER, 0);
        sizeH(viewWidget, layout::HT_FILL, 0);
        sizeW(viewWidget, layout::W_FILL, 0);
        alignH(viewWidget, layout::H_CENTER, 0);
        alignV(viewWidget, layout::V_TOP, 0);
    } else {
        sizeW(contentWidget, layout::W_FREE, 0);
        contentWidget->setWidth(computeSlavesWidth());
        sizeH(contentWidget, layout::HT_FILL, 0);
        alignV(contentWidget, layout::V_CENTER, 0);
        alignH(contentWidget, layout::H_LEFT, 0);
        sizeH(viewWidget, layout::HT_FILL, 0);
        sizeW(viewWidget, layout::W_FILL, 0);
        alignH(viewWidget, layout::H_LEFT, 0);
        alignV(viewWidget, layout::V_CENTER, 0);
    }
    if (!scrollingByArrows) {
        adjustScroll_scrollbar();
        computeVChange_scrollbar();
    } else {
        adjustScroll_arrow();
        computeVChange_arrow();
    }
}

void widgetgroup::adjustScroll_scrollbar()
{
    if (!scrollBar || !contentWidget || !viewWidget)
        return;
    // Hidden until an overflow is found; content exactly as long as the view needs no bar.
    scrollBar->visible = false;
    if (orientation == WO_VERTICAL) {
        if (viewWidget->getHeight() < contentWidget->getHeight()) {
            scrollBar->visible = true;
            alignH(viewWidget, layout::H_LEFT, 0);
            alignV(viewWidget, layout::V_CENTER, 0);
            sizeH(viewWidget, layout::HT_FILL, 0);
            // Makes room for the bar's thickness and a gap of 5: with arrowSize 16 the view gives
            // up 21 pixels on the right.
            sizeW(viewWidget, layout::W_FILL, -(arrowSize + 5));
        }
    } else if (viewWidget->getWidth() < contentWidget->getWidth()) {
        scrollBar->visible = true;
        alignH(viewWidget, layout::H_LEFT, 0);
        alignV(viewWidget, layout::V_TOP, 0);
        sizeW(viewWidget, layout::W_FILL, 0);
        // In a row the bar lies at the bottom, so the view is held to the top and gives up height
        // instead.
        sizeH(viewWidget, layout::HT_FILL, -(arrowSize + 5));
    }
}

void widgetgroup::adjustScroll_arrow()
{
    if (!arrow0 || !arrow1 || !contentWidget || !viewWidget)
        return;
    arrow0->visible = false;
    arrow1->visible = false;
    const bool vertical = orientation == WO_VERTICAL;
    const bool overflow = vertical ? viewWidget->getHeight() < contentWidget->getHeight()
                                   : viewWidget->getWidth() < contentWidget->getWidth();
    if (!overflow)
        return;
    arrow0->visible = true;
    arrow1->visible = true;
    alignH(viewWidget, layout::H_CENTER, 0);
    alignV(viewWidget, layout::V_CENTER, 0);
    const float a = fittedArrowSize();
    if (vertical) {
        sizeW(viewWidget, layout::W_FILL, 0);
        // Two buttons of a + 4 pixels take 2 * a + 8, and the centred view leaves 1 pixel free at
        // each end: an icon of 16 takes off 42.
        sizeH(viewWidget, layout::HT_FILL, -(2 * a + 10));
    } else {
        sizeW(viewWidget, layout::W_FILL, -(2 * a + 10));
        sizeH(viewWidget, layout::HT_FILL, 0);
    }
}

// --- scrolling --------------------------------------------------------------------------

void widgetgroup::computeVChange()
{
    // The pending change of value is being applied now, so the mark goes first.
    flags.clearFlag(VALUE_DIRTY);
    if (!scrollingByArrows)
        computeVChange_scrollbar();
    else
        computeVChange_arrow();
}

void widgetgroup::computeVChange_scrollbar()
{
    if (!scrollBar || !contentWidget || !viewWidget)
        return;
    const float v = value.cV();
    if (orientation == WO_VERTICAL) {
        const float view = viewWidget->getHeight(), content = contentWidget->getHeight();
        const float d = view - content;
        if (d < 0) {
            scrollBar->setScrollbarRatio(view / content);
            // In a view of 100 over content of 300, d is -200: value 1 gives offset 0, the top,
            // 0.25 moves the content up by 150, and 0 by 200, which shows its end. Without an
            // overflow the zero offset from adjustScroll stays.
            alignV(contentWidget, layout::V_TOP, -d * (1 - v));
        }
    } else {
        const float view = viewWidget->getWidth(), content = contentWidget->getWidth();
        // Content of zero length, as with no entries and no gap, would otherwise divide by zero.
        if (content > 0)
            scrollBar->setScrollbarRatio(view / content);
        const float d = view - content;
        // A row runs the other way: 0 is the start, and with d at -200 a value of 0.25 moves the
        // content 50 to the left.
        if (d < 0)
            alignH(contentWidget, layout::H_LEFT, d * v);
    }
    contentWidget->sizePositionChanged();
}

void widgetgroup::computeVChange_arrow()
{
    if (!arrow0 || !arrow1 || !contentWidget || !viewWidget)
        return;
    const bool vertical = orientation == WO_VERTICAL;
    const float d = vertical ? viewWidget->getHeight() - contentWidget->getHeight()
                             : viewWidget->getWidth() - contentWidget->getWidth();
    // Everything fits, so the count goes back to 0 and the content stays at the zero offset given
    // by adjustScroll.
    if (d >= 0) {
        value.V() = 0;
        return;
    }
    const std::vector<widget*> entries = contentWidget->getChildren();
    const int count = static_cast<int>(entries.size());
    // The value may be anything up to the largest float: clamp before converting.
    const float v = value.cV();
    // Converting a float beyond the int range is undefined, hence the comparison first. A negative
    // value counts as 0.
    const int n = v >= static_cast<float>(count) ? count : (v > 0 ? static_cast<int>(v) : 0);
    // arrow0 raises the count and stops when the last entry leads; arrow1 lowers it and stops at
    // 0. With 5 entries arrow0 works for counts 0 to 3 and arrow1 from 1 on.
    const bool up = n + 1 < count, down = n - 1 >= 0 && n - 1 < count;
    // Written only when it differs, so an unchanged state is not assigned again on each pass.
    if (arrow0->enabled.cV() != up)
        arrow0->enabled = up;
    if (arrow1->enabled.cV() != down)
        arrow1->enabled = down;
    const float space = widgetSpace.cV();
    float s = 0;
    // Adds up each skipped entry with the gap before it. With gap 4 and heights 20 and 30,
    // skipping two moves the content by 24 + 34 = 58, and the third entry, which starts at 62,
    // keeps its gap of 4 above it.
    for (int i = 0; i < n; ++i)
        s += space + (vertical ? entries[i]->stackHeight() : entries[i]->getWidth());
    if (vertical)
        alignV(contentWidget, layout::V_TOP, s);
    else
        alignH(contentWidget, layout::H_LEFT, -s);
    contentWidget->sizePositionChanged();
}

void widgetgroup::onMouseLeftButtonClickArrow0(const inputEvent*)
{
    // The wheel handler calls this directly, without a click on the button, so the enabled state
    // has to be checked here.
    if (arrow0 && arrow0->enabled.cV())
        value = value.cV() + 1;
}

void widgetgroup::onMouseLeftButtonClickArrow1(const inputEvent*)
{
    if (arrow1 && arrow1->enabled.cV())
        value = std::max(value.cV() - 1, 0.0f);
}

void widgetgroup::onMouseWheel(const inputEvent* e)
{
    if (!e)
        return;
    if (!scrollingByArrows) {
        // A hidden bar means the content fits, so the turn does nothing.
        if (scrollBar && scrollBar->visible.cV())
            scrollBar->onMouseWheel(e);
        return;
    }
    // One entry a turn, the way the scroll bar would go: a row towards its
    // end, a column towards its top.
    const float towardsLater = orientation == WO_VERTICAL ? -e->wheel : e->wheel;
    if (towardsLater > 0)
        onMouseLeftButtonClickArrow0(e);
    else if (towardsLater < 0)
        onMouseLeftButtonClickArrow1(e);
}

// --- descriptors --------------------------------------------------------------------------

bool widgetgroup::saveChilds(IO::XML::xmlNode* node) { return listwidget::saveChilds(node); }

bool widgetgroup::openAttrib(const IO::XML::xmlElement& e)
{
    panel::openAttrib(e);
    int v = 0;
    // An attribute that is missing leaves its setting as it was, since each one is applied only
    // when its query succeeds.
    if (queryDescriptorInt(e, "WIDGET_SPACE", v))
        widgetSpace = static_cast<float>(v);
    if (queryDescriptorInt(e, "AUTO_RESIZE_WIDGET", v))
        setAutoResizeWidget(v != 0);
    if (queryDescriptorInt(e, "ENABLED_SCROLLBAR", v))
        setEnabledScrollbar(v != 0);
    return true;
}

bool widgetgroup::saveAttrib(IO::XML::xmlElement* e)
{
    panel::saveAttrib(e);
    const float space = widgetSpace.cV();
    // The gap is stored as a whole number, so 2.5 is written as 2. A value outside the int range,
    // or one that is not a number, fails the comparison and is written as 0 instead of going
    // through an undefined conversion.
    e->setAttribute("WIDGET_SPACE", space > -2147483648.0f && space < 2147483648.0f ? static_cast<int>(space) : 0);
    e->setAttribute("AUTO_RESIZE_WIDGET", autoResizeWidget ? 1 : 0);
    e->setAttribute("ENABLED_SCROLLBAR", enabledScrollbar ? 1 : 0);
    return true;
}

// --- factories ------------------------------------------------------------------------------

widgetgroup* guiController::addWidgetgroup(const std::string& id, GUI::window* win)
{
    return create<widgetgroup>(id, win);
}
widgetgroup* guiController::addWidgetgroup(GUI::window* win) { return addWidgetgroup(getUniqueId(), win); }
widgetgroup* guiController::getWidgetgroup(const std::string& id)
{
    return getWidgetAs<widgetgroup>(id, WC_WIDGETGROUP);
}
const widgetgroup* guiController::getWidgetgroup(const std::string& id) const
{
    return getWidgetAs<widgetgroup>(id, WC_WIDGETGROUP);
}

} // namespace VYR::GUI
