/*
 * Keeps a value and the place of a cursor button on a track in step. Clicks, drags, wheel turns
 * and arrow keys all end in setClamped, which stores the new value within the limits and touches
 * the field; the handler that answers runs vChange, which turns the value into a percentage and
 * moves the cursor. config has to build both parts first, since layout and placing pass over parts
 * that are still null. A new layout ends in vChange too, because the cursor's offset depends on
 * the track's length.
 */
#include "engine/gui/widgets/slider.h"

#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/widgetParts.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

namespace {
// arrowKeyAsWheel takes a plain function, not a method. The cast holds because onKeyDown passes
// its own slider as the target.
void sliderWheel(widget* w, const inputEvent* e) { static_cast<slider*>(w)->onMouseWheel(e); }
} // namespace

slider::slider(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_SLIDER;
    size = point3f(200, 16, 1);
    margin = point4f(0, 0, 0, 0);
}

slider::~slider() = default;

bool slider::config()
{
    track = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!track)
        return false;
    track->setjustColor(WCC_SEPARATOR);
    makePart(track, this, this);
    track->getFlags().clearFlag(SHADOW_ALLOWED);
    track->getFlags().clearFlag(DETACHED);
    track->getFlags().setFlag(HIGHLIGHTABLE);
    track->getFlags().setFlag(PRESSABLE);

    cursor = controller->addButton(controller->getUniqueId(), nullptr);
    if (!cursor)
        return false;
    cursor->getFlags().setFlag(PRIVATE);
    cursor->setjustColor(WCC_CURSOR_SLIDER);
    cursor->addLayer(0, 0, WCC_CUSTOM_WIDGET);
    cursor->setPressOffset(0, 0);
    cursor->setCaption(std::string(), true);
    makePart(cursor, this, this);
    cursor->getFlags().setFlag(PRESSABLE);
    cursor->getFlags().setFlag(HIGHLIGHTABLE);
    cursor->getFlags().clearFlag(SHADOW_ALLOWED);
    cursor->getFlags().clearFlag(DETACHED);

    setOrientation(WO_HORIZONTAL);
    listen<&slider::onMouseLeftButtonClick>(this, MOUSE_LEFT_CLICK, this);
    listen<&slider::onMouseDrag>(this, MOUSE_LEFT_DRAG, this);
    listen<&slider::onKeyDown>(this, KEY_DOWN, this);
    listen<&slider::onMouseWheel>(this, MOUSE_WHEEL, this);
    vChange();
    return true;
}

void slider::onValueChange()
{
    vChange();
    widget::onValueChange();
}

// A moved limit changes the percentage even when the value stays: 50 is half of 0 to 100 but a
// quarter of 0 to 200. The base handler is left to changes of the value itself.
void slider::onValueMinChange()
{
    vChange();
    flags.setFlag(VALUE_DIRTY);
}

void slider::onValueMaxChange()
{
    vChange();
    flags.setFlag(VALUE_DIRTY);
}

void slider::onValueTypeChange()
{
    vChange();
    flags.setFlag(VALUE_DIRTY);
}

// The sizes of track and cursor are worked out from size, so the present orientation is set once
// more to have them laid out again.
void slider::sizePositionChanged()
{
    widget::sizePositionChanged();
    setOrientation(orientation);
}

void slider::computeOrientation()
{
    flags.clearFlag(ORIENTATION_DIRTY);
    if (!track || !cursor)
        return;
    const float W = size.x, H = size.y;
    sizeW(track, layout::W_FREE, 0), sizeH(track, layout::HT_FREE, 0);
    sizeW(cursor, layout::W_FREE, 0), sizeH(cursor, layout::HT_FREE, 0);
    if (orientation == WO_HORIZONTAL) {
        track->adjustUV(32, 32);
        cursor->setCells(0, 32, 0, 32, 0, 32);
        cursor->adjustUV(0, 32);
        cursor->setLayer(96, 32, WCC_CUSTOM_WIDGET);
        track->getFlags().setFlag(FIXED_HEIGHT);
        track->getFlags().clearFlag(FIXED_WIDTH);
        // Centred, the track leaves 8 free at each end, half of the 16 wide cursor, whose centre
        // can then reach both ends of the track without leaving the slider: a width of 200 gives a
        // track of 184.
        track->setSize(W - 16, 16);
        alignH(track, layout::H_CENTER, 0), alignV(track, layout::V_CENTER, 0);
        cursor->getFlags().setFlag(FIXED_WIDTH);
        cursor->getFlags().clearFlag(FIXED_HEIGHT);
        cursor->setSize(16, H);
        alignV(cursor, layout::V_CENTER, 0);
    } else {
        track->adjustUV(48, 32);
        cursor->setCells(16, 32, 16, 32, 16, 32);
        cursor->adjustUV(16, 32);
        cursor->setLayer(112, 32, WCC_CUSTOM_WIDGET);
        track->getFlags().setFlag(FIXED_WIDTH);
        track->getFlags().clearFlag(FIXED_HEIGHT);
        track->setSize(16, H - 16);
        alignH(track, layout::H_CENTER, 0), alignV(track, layout::V_CENTER, 0);
        cursor->getFlags().setFlag(FIXED_WIDTH);
        cursor->getFlags().clearFlag(FIXED_HEIGHT);
        cursor->setSize(W - margin.x - margin.y, 16);
        alignH(cursor, layout::H_CENTER, 0);
    }
    track->sizePositionChanged();
    cursor->sizePositionChanged();
    vChange();
}

void slider::vChange()
{
    // The limits are rounded before the value, so that it is clamped to whole limits. The nested
    // run finds the number just stored already whole and goes on to the next one.
    if (valueType != 0) {
        float mx = valueMax.cV(), mn = valueMin.cV(), v = value.cV();
        if (float2int(mx)) {
            valueMax = mx;
            return; // the handler ran vChange again
        }
        if (float2int(mn)) {
            valueMin = mn;
            return;
        }
        if (float2int(v)) {
            value = v;
            return;
        }
    }
    const float range = valueMax.cV() - valueMin.cV();
    // An empty or reversed range counts as 0 per cent, which puts the value on the minimum below
    // instead of dividing by zero.
    percent = range > 0 ? (value.cV() - valueMin.cV()) * 100 / range : 0;
    if (percent > 100) {
        percent = 100;
        value.V() = valueMax.cV();
    } else if (percent <= 0) {
        percent = 0;
        value.V() = valueMin.cV();
    }
    if (!cursor || !track)
        return;
    // The offset is counted from the track's middle: 40 per cent on a track of 184 gives 184 * -10
    // / 100, so 18.4 before the centre.
    if (orientation == WO_HORIZONTAL)
        alignH(cursor, layout::H_CENTER, track->getSizeMember().x * (percent - 50) / 100);
    else
        alignV(cursor, layout::V_CENTER, track->getSizeMember().y * (percent - 50) / 100);
    cursor->sizePositionChanged();
}

void slider::setClamped(float v)
{
    // With limits 0 and 100, a wheel step from 95 asks for 105 and stores 100. The outer min makes
    // the maximum win should the limits be reversed.
    value.V() = std::min(std::max(v, valueMin.cV()), valueMax.cV());
    value.touch();
}

void slider::onMouseLeftButtonClick(const inputEvent* e)
{
    if (!e || !track)
        return;
    float x = e->x, y = e->y;
    toCanvasPlane(this, x, y);
    const point3f t = track->getAbsolutePos();
    float at = x;
    // The place along the track as a share of its length: 46 into a track of 184 is 0.25, which is
    // 50 between limits 0 and 200. A track without length gives 0, the minimum.
    if (orientation == WO_HORIZONTAL)
        at = track->getSizeMember().x > 0 ? (x - t.x) / track->getSizeMember().x : 0;
    else if (orientation == WO_VERTICAL)
        at = track->getSizeMember().y > 0 ? (y - t.y) / track->getSizeMember().y : 0;
    setClamped(at * (valueMax.cV() - valueMin.cV()) + valueMin.cV());
}

// The value follows from the pointer's place alone, so a drag is a row of clicks and needs no
// state of its own.
void slider::onMouseDrag(const inputEvent* e) { onMouseLeftButtonClick(e); }

void slider::onMouseWheel(const inputEvent* e)
{
    if (e)
        setClamped(value.cV() + e->wheel * (valueMax.cV() - valueMin.cV()) / 10);
}

void slider::onKeyDown(const inputEvent* e) { arrowKeyAsWheel(this, orientation, e, &sliderWheel); }

// --- factories ----------------------------------------------------------------------

slider* guiController::addSlider(const std::string& id, GUI::window* win) { return create<slider>(id, win); }
slider* guiController::addSlider(GUI::window* win) { return addSlider(getUniqueId(), win); }
slider* guiController::getSlider(const std::string& id) { return getWidgetAs<slider>(id, WC_SLIDER); }
const slider* guiController::getSlider(const std::string& id) const { return getWidgetAs<slider>(id, WC_SLIDER); }

} // namespace VYR::GUI
