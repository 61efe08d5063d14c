/*
 * Builds a scrollbar from a track, two arrow buttons and a thumb, and keeps the thumb's place and
 * the value in step. A change of value, limits, type, ratio or size calls setOrientation() with
 * the present orientation; computeOrientation() then lays the parts out and ends in vChange(),
 * which clamps the value and places the thumb. Arrow clicks, clicks on a vertical track and arrow
 * keys become wheel events, so onMouseWheel() sets the size of their step. Dragging the thumb
 * works the other way round, from the thumb's offset to the value. config() has to build the parts
 * before a layout has any effect.
 */
#include "engine/gui/widgets/scrollbar.h"

#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/widgetParts.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

namespace {
// windows.h defines these names as macros, so including it above this line would break the
// declaration.
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;

// A plain function, so it can be passed as a pointer. The cast is valid because onKeyDown() hands
// over a scrollbar as the target.
void scrollbarWheel(widget* w, const inputEvent* e) { static_cast<scrollbar*>(w)->onMouseWheel(e); }
} // namespace

// Only keys along the widget's axis count: right and up give +1, left and down -1, and other keys
// send nothing. The event lives on the stack, so the wheel function must not keep the pointer
// after it returns.
void arrowKeyAsWheel(widget* target, int orientation, const inputEvent* e, void (*wheel)(widget*, const inputEvent*))
{
    if (!e)
        return;
    float delta = 0;
    if (orientation == WO_HORIZONTAL)
        delta = e->key == VK_RIGHT ? 1.0f : e->key == VK_LEFT ? -1.0f : 0.0f;
    else
        delta = e->key == VK_UP ? 1.0f : e->key == VK_DOWN ? -1.0f : 0.0f;
    if (delta == 0)
        return;
    inputEvent stepEvent(MOUSE_WHEEL, target, nullptr, e->x, e->y, 0, 0, delta);
    wheel(target, &stepEvent);
}

scrollbar::scrollbar(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_SCROLLBAR;
    size = point3f(200, 20, 1);
    margin = point4f(0, 0, 0, 0);
    setjustColor(WCC_CUSTOM_WIDGET);
}

scrollbar::~scrollbar() = default;

bool scrollbar::config()
{
    track = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!track)
        return false;
    track->setjustColor(WCC_PANEL);
    makePart(track, this, this);
    track->getFlags().clearFlag(SHADOW_ALLOWED);
    track->getFlags().setFlag(HIGHLIGHTABLE);
    track->getFlags().setFlag(PRESSABLE);
    track->getFlags().clearFlag(DETACHED);
    track->getMargin() = point4f(0, 0, 0, 0);

    // Runs over the addresses of the two members, so the buttons are stored in arrowStart and
    // arrowEnd themselves.
    for (button** arrow : {&arrowStart, &arrowEnd}) {
        *arrow = controller->addButton(controller->getUniqueId(), nullptr);
        button* b = *arrow;
        if (!b)
            return false;
        b->getFlags().setFlag(PRIVATE);
        b->setCaption(std::string(), true);
        b->setCells(0, 48, 0, 64, 0, 80);
        b->addLayer(64, 64, WCC_CUSTOM_WIDGET);
        b->adjustUV(0, 48);
        b->setjustColor(WCC_BUTTON_ARROW);
        makePart(b, this, this);
        b->getFlags().clearFlag(SHADOW_ALLOWED);
        b->getFlags().clearFlag(DETACHED);
    }

    thumb = controller->addButton(controller->getUniqueId(), nullptr);
    if (!thumb)
        return false;
    thumb->getFlags().setFlag(PRIVATE);
    thumb->setCaption(std::string(), true);
    thumb->setCells(0, 48, 0, 64, 0, 80);
    thumb->adjustUV(0, 48);
    thumb->setjustColor(WCC_BUTTON_ARROW);
    thumb->addLayer(0, 0, WCC_CUSTOM_WIDGET);
    // The thumb is attached to the track, not to the bar like the other parts, so the track has to
    // be built first.
    makePart(thumb, track, this);
    thumb->getFlags().clearFlag(SHADOW_ALLOWED);
    thumb->getFlags().clearFlag(DETACHED);
    thumb->setPressOffset(0, 0);
    thumb->setSize(16, 16);

    listen<&scrollbar::onMouseLeftButtonClick>(this, MOUSE_LEFT_CLICK, this);
    listen<&scrollbar::onMouseDrag>(this, MOUSE_LEFT_DRAG, this);
    listen<&scrollbar::onKeyDown>(this, KEY_DOWN, this);
    listen<&scrollbar::onMouseWheel>(this, MOUSE_WHEEL, this);

    // The middle of the range, which vChange() turns into an offset of 0: a centred thumb.
    value = 50;
    valueMin = 0;
    valueMax = 100;
    setSize(200, 20);
    setOrientation(WO_HORIZONTAL);
    return true;
}

// The ratio is both the thumb's share of the track and the wheel step's share of the range. With
// 0.25 and limits 0 to 100, the thumb takes a quarter of the track and a step moves the value by
// 25.
void scrollbar::setScrollbarRatio(float ratio)
{
    scrollbarRatio = ratio;
    setOrientation(orientation);
}

void scrollbar::onValueChange()
{
    widget::onValueChange();
    setOrientation(orientation);
}

// A new limit changes what percentage the same value stands for, so the thumb is placed again and
// the value is pulled inside the limits if it now lies outside.
void scrollbar::onValueMinChange()
{
    flags.setFlag(VALUE_DIRTY);
    setOrientation(orientation);
}

void scrollbar::onValueMaxChange()
{
    flags.setFlag(VALUE_DIRTY);
    setOrientation(orientation);
}

void scrollbar::onValueTypeChange()
{
    flags.setFlag(VALUE_DIRTY);
    setOrientation(orientation);
}

void scrollbar::sizePositionChanged()
{
    widget::sizePositionChanged();
    setOrientation(orientation);
}

void scrollbar::computeOrientation()
{
    // Cleared before the work, so that a flag set again by the calls below is not lost.
    flags.clearFlag(ORIENTATION_DIRTY);
    refreshWindow();
    // Sizes and values can change before config() has built the four parts; the layout is then
    // left to the setOrientation() call at its end.
    if (!track || !arrowStart || !arrowEnd || !thumb)
        return;
    if (orientation == WO_HORIZONTAL) {
        minSize = point3f(48, 20, 0);
        maxSize = point3f(65536, 20, 0);
        track->adjustUV(48, 128);
        // The -32 matches the two arrows of 16 pixels, one at either end.
        sizeW(track, layout::W_FILL, -32), sizeH(track, layout::HT_FILL, -4);
        alignH(track, layout::H_CENTER, 0), alignV(track, layout::V_CENTER, 0);
        // The two arrows differ only in these columns: layer position, press offset, side and
        // distance from that side.
        struct {
            button* b;
            float u, px;
            int h;
            float ho;
        } arrows[2] = {{arrowStart, 16, -2, layout::H_LEFT, 2}, {arrowEnd, 32, 2, layout::H_RIGHT, -2}};
        for (auto& a : arrows) {
            a.b->setLayer(a.u, 80, WCC_CUSTOM_WIDGET);
            a.b->setPressOffset(a.px, 0);
            sizeW(a.b, layout::W_FREE, 0), a.b->setWidth(16), sizeH(a.b, layout::HT_FILL, -4);
            alignH(a.b, a.h, a.ho), alignV(a.b, layout::V_CENTER, 0);
        }
        thumb->setLayer(64, 128, WCC_CUSTOM_WIDGET);
        sizeW(thumb, layout::W_FREE, 0), sizeH(thumb, layout::HT_FREE, 0);
        // Reads the track's size, so it has to come after the track's own sizing.
        thumb->setSize(track->getSizeMember().x * scrollbarRatio, 16);
        alignV(thumb, layout::V_CENTER, 0);
    } else {
        minSize = point3f(20, 48, 0);
        maxSize = point3f(20, 65536, 0);
        track->adjustUV(48, 112);
        sizeH(track, layout::HT_FILL, -32), sizeW(track, layout::W_FILL, -4);
        alignH(track, layout::H_CENTER, 0), alignV(track, layout::V_CENTER, 0);
        struct {
            button* b;
            float u, py;
            int v;
            // y grows upwards, so the top arrow needs a negative offset to sit inside the edge.
            float vo;
        } arrows[2] = {{arrowStart, 64, 2, layout::V_TOP, -2}, {arrowEnd, 48, -2, layout::V_BOTTOM, 2}};
        for (auto& a : arrows) {
            a.b->setLayer(a.u, 80, WCC_CUSTOM_WIDGET);
            a.b->setPressOffset(0, a.py);
            sizeH(a.b, layout::HT_FREE, 0), a.b->setHeight(16), sizeW(a.b, layout::W_FILL, -4);
            alignH(a.b, layout::H_CENTER, 0), alignV(a.b, a.v, a.vo);
        }
        thumb->setLayer(64, 128, WCC_CUSTOM_WIDGET);
        sizeW(thumb, layout::W_FREE, 0), sizeH(thumb, layout::HT_FREE, 0);
        thumb->setSize(16, track->getSizeMember().y * scrollbarRatio);
        alignH(thumb, layout::H_CENTER, 0);
    }
    // The bar's own size within its limits (this re-runs the layout once).
    if (size.x < minSize.x || size.x > maxSize.x)
        setWidth(size.x);
    // Tested first, because setHeight() leads back here through sizePositionChanged(). A
    // horizontal bar 30 high is brought to 20; the test then fails and the round ends.
    if (size.y < minSize.y || size.y > maxSize.y)
        setHeight(size.y);
    vChange();
}

// How far the thumb can move along the track. It is 0 without the parts and negative when the
// thumb is about as long as the track: at a ratio of 1 it is -4.
float scrollbar::getTravel() const
{
    if (!track || !thumb)
        return 0;
    return orientation == WO_HORIZONTAL ? track->getSizeMember().x - thumb->getSizeMember().x - 4
                                        : track->getSizeMember().y - thumb->getSizeMember().y - 4;
}

void scrollbar::vChange()
{
    // Rounded numbers are written back first and the method starts over, so that the percentage
    // comes from what the fields now hold. The restarts end once float2int reports no change.
    if (valueType != 0) {
        float mx = valueMax.cV(), mn = valueMin.cV(), v = value.cV();
        const bool cMax = float2int(mx), cMin = float2int(mn), cV = float2int(v);
        if (cMax)
            valueMax = mx;
        if (cMin)
            valueMin = mn;
        if (cV)
            value = v;
        if (cMax || cMin || cV) {
            vChange();
            return;
        }
    }
    const float range = valueMax.cV() - valueMin.cV();
    // An empty or reversed range gives 0 percent instead of a division by zero, and the value is
    // then left alone. With limits 0 to 200, a value of 250 gives 125 percent and is cut to 100
    // percent and 200.
    valuePercent = range > 0 ? (value.cV() - valueMin.cV()) * 100 / range : 0;
    if (valuePercent > 100) {
        valuePercent = 100;
        value = valueMax.cV();
    } else if (valuePercent < 0) {
        valuePercent = 0;
        value = valueMin.cV();
    }
    if (!thumb)
        return;
    const float travel = getTravel();
    // The thumb is aligned to the centre, so 50 percent is offset 0. With a travel of 122, 75
    // percent gives 91.5 - 61 = 30.5, and 0 percent gives -61.
    const float offset = travel / 100 * valuePercent - travel / 100 * 50;
    if (orientation == WO_HORIZONTAL)
        alignH(thumb, layout::H_CENTER, offset);
    else
        alignV(thumb, layout::V_CENTER, offset);
}

// Accepts a null event: the source is then null and the position 0.
void scrollbar::step(const inputEvent* e, float delta)
{
    inputEvent stepEvent(MOUSE_WHEEL, this, e ? e->sourceWidget : nullptr, e ? e->x : 0, e ? e->y : 0, 0, 0, delta);
    onMouseWheel(&stepEvent);
}

void scrollbar::onMouseWheel(const inputEvent* e)
{
    if (!e)
        return;
    const float d = e->wheel;
    const float lo = valueMin.cV(), hi = valueMax.cV();
    float v = 0;
    // A thumb longer than half the track leaves less than one step of hidden range, so a step goes
    // straight to an end.
    if (scrollbarRatio > 0.5f)
        v = d >= 0 ? hi : lo;
    else
        v = std::min(std::max(value.cV() + d * (hi - lo) * scrollbarRatio, lo), hi);
    value = v;
}

void scrollbar::onMouseLeftButtonClick(const inputEvent* e)
{
    if (!e)
        return;
    const bool horizontal = orientation == WO_HORIZONTAL;
    widget* source = e->sourceWidget;
    // Start is the left or the top arrow. Left lowers the value, while top raises it, since the
    // value grows upwards on a vertical bar.
    if (source && source == arrowStart) {
        step(e, horizontal ? -1.0f : 1.0f);
    } else if (source && source == arrowEnd) {
        step(e, horizontal ? 1.0f : -1.0f);
    } else if (source && source == thumb) {
        // The drag moves the thumb; a click on it changes nothing.
    } else if (source && source == track && !horizontal) {
        float x = e->x, y = e->y;
        // Brings the pointer into the plane of getAbsolutePos(), which the comparisons below need.
        // A click below the thumb steps down, one above it steps up.
        toCanvasPlane(this, x, y);
        const point3f t = thumb->getAbsolutePos();
        if (y < t.y)
            step(e, -1.0f);
        else if (y > t.y + thumb->getSizeMember().y)
            step(e, 1.0f);
        else
            vChange();
    } else {
        vChange();
    }
}

void scrollbar::onMouseDrag(const inputEvent* e)
{
    if (!e)
        return;
    // A drag that began on an arrow or the track acts as a click, so it can step with each drag
    // event.
    if (e->sourceWidget != thumb) {
        onMouseLeftButtonClick(e);
        return;
    }
    const float travel = getTravel();
    // Keeps the division below from a zero travel, and from a negative one that would turn the
    // direction round.
    if (travel <= 0)
        return;
    const bool horizontal = orientation == WO_HORIZONTAL;
    float offset = 0;
    bool percent = false;
    if (horizontal) {
        layout::HORIZONTAL_ALIGNMENT m{};
        thumb->getLayout().getHorizontalAlignment(m, offset, percent);
        (void)m;
    } else {
        layout::VERTICAL_ALIGNMENT m{};
        thumb->getLayout().getVerticalAlignment(m, offset, percent);
        (void)m;
    }
    // The inverse of the offset formula in vChange(), starting from the offset stored in the
    // thumb's layout. With a travel of 122, a centred thumb moved by 12.2 gives 12.2 / 1.22 + 50 =
    // 60 percent.
    const float p = (offset + (horizontal ? e->deltaX : e->deltaY)) / (travel / 100) + 50;
    value = valueMin.cV() + (valueMax.cV() - valueMin.cV()) * p / 100;
    // The value may be past a limit here. vChange() clamps it and stores the new offset, from
    // which the next drag event goes on.
    vChange();
}

void scrollbar::onKeyDown(const inputEvent* e) { arrowKeyAsWheel(this, orientation, e, &scrollbarWheel); }

// --- factories --------------------------------------------------------------------

scrollbar* guiController::addScrollbar(const std::string& id, GUI::window* win) { return create<scrollbar>(id, win); }
scrollbar* guiController::addScrollbar(GUI::window* win) { return addScrollbar(getUniqueId(), win); }
scrollbar* guiController::getScrollbar(const std::string& id) { return getWidgetAs<scrollbar>(id, WC_SCROLLBAR); }
const scrollbar* guiController::getScrollbar(const std::string& id) const
{
    return getWidgetAs<scrollbar>(id, WC_SCROLLBAR);
}

} // namespace VYR::GUI
