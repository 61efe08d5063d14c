/*
 * Shows a value between two limits as a caption and an inner panel sized to the value's share.
 * Changes of value, size and orientation meet in vChange, which clamps the value, writes the
 * caption and lays out the panel. Loop mode steps the value from updateWidget. Starting or
 * stopping the loop and reporting a value go through onMainThread, which posts them to the
 * controller when called from another thread; an attached callBack reports the same way.
 */
#include "engine/gui/widgets/progressbar.h"

#include "engine/gui/guiController.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/system/updateContext.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace VYR::GUI {

using namespace PARTS;

// The constructing thread is taken as the main thread, and onMainThread compares callers with it.
progressbar::progressbar(SYSTEM::winBase* window) : panel(window), mainThread(std::this_thread::get_id())
{
    widgetClass = WC_PROGRESSBAR;
    flags.clearFlag(SHADOW_ALLOWED);
    shadow = static_cast<WIDGET_SHADOW>(1);
    captionText.connectToResourceStorage("ID_FONT1");
    size = point3f(200, 24, 1);
    margin = point4f(3, 3, 3, 3);
    setjustColor(WCC_INPUT_AREA);
}

progressbar::~progressbar()
{
    // Posted calls look the bar up by id, so none reaches it from here on.
    detachCallBack();
    looping = false;
}

bool progressbar::config()
{
    setShadow(getShadow());
    bar = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!bar)
        return false;
    bar->setjustColor(WCC_BAR);
    makePart(bar, this, this);
    bar->getFlags().clearFlag(SHADOW_ALLOWED);
    bar->adjustUV(144, 0);
    bar->getMinSize() = point3f(0, 0, 0);
    setOrientation(WO_HORIZONTAL);
    // Replaces any value and limits set before config: the bar starts at half, 50 between 0 and
    // 100.
    value = 50;
    valueMin = 0;
    valueMax = 100;
    setShadow(static_cast<WIDGET_SHADOW>(1));
    vChange();
    adjustUV(96, 0);
    return true;
}

// Takes just the normal colour from c; the other three states copy the progress bar's own colours.
// Does nothing until config has made the inner panel.
void progressbar::setBarColor(const CORE::color& c)
{
    if (!bar)
        return;
    bar->setColorNormal(c);
    bar->setColorHighlighted(colorHighlighted);
    bar->setColorDisabled(colorDisabled);
    bar->setColorDown(colorDown);
}

const CORE::color& progressbar::getBarColor() const { return bar ? bar->getColorNormal() : colorNormal; }

void progressbar::onValueChange()
{
    panel::onValueChange();
    vChange();
}

void progressbar::sizePositionChanged()
{
    panel::sizePositionChanged();
    vChange();
}

void progressbar::computeOrientation()
{
    flags.clearFlag(ORIENTATION_DIRTY);
    if (bar)
        bar->adjustUV(orientation != WO_HORIZONTAL ? 160 : 144, 0);
    // The share moves to the other axis, so the inner panel must be laid out again.
    vChange();
}

void progressbar::doRefresh()
{
    panel::doRefresh();
    setOrientation(orientation);
    setValues(valueType, value.cV(), valueMin.cV(), valueMax.cV());
    vChange();
}

void progressbar::postRender(RENDERING::renderingContext* rc)
{
    panel::postRender(rc);
    renderText();
}

void progressbar::vChange()
{
    // In double: limits near the ends of the float range would overflow the
    // product to infinity, and an infinite share is never pulled back.
    const double lo = valueMin.cV();
    const double range = static_cast<double>(valueMax.cV()) - lo;
    // A value of 30 between 20 and 60 gives 10 * 100 / 40 = 25. Equal or reversed limits give 0,
    // which also leaves the value unclamped.
    const double share = range > 0 ? (static_cast<double>(value.cV()) - lo) * 100 / range : 0;
    percent = static_cast<float>(std::clamp(share, 0.0, 100.0));
    // std::clamp passes NaN through, and NaN fails both comparisons below, so it is turned into an
    // empty bar here.
    if (std::isnan(share))
        percent = 0;
    // Pulling the value back onto a limit runs vChange again through the
    // value's delegates; that inner run applies the corrected value. Should
    // rounding still leave it outside, the inner run keeps the clamped share
    // instead of writing the value a second time.
    if ((share > 100 || share < 0) && !clampingValue) {
        clampingValue = true;
        // With limits 0 and 100, a value of 130 is written back as 100. The inner run does the
        // caption and layout, so this one returns.
        value = share > 100 ? valueMax.cV() : valueMin.cV();
        clampingValue = false;
        return;
    }
    // Default stream formatting: six significant digits, no trailing zeros.
    std::ostringstream text;
    // Keeps the decimal point and leaves out digit grouping whatever the global locale is. 1234.5
    // prints as 1234.5, and 1234567 as 1.23457e+06.
    text.imbue(std::locale::classic());
    text << static_cast<double>(value.cV());
    setCaption(prefixCaption + text.str() + suffixCaption, true);
    if (!bar)
        return;
    bar->visible = percent != 0;
    if (orientation == WO_HORIZONTAL) {
        // The share is passed as its distance from a full bar: 25 percent gives -75, and 100
        // percent gives 0, the plain fill.
        sizeW(bar, layout::W_FILL, percent - 100, true);
        sizeH(bar, layout::HT_FILL, 0);
        alignH(bar, layout::H_LEFT, 0);
        alignV(bar, layout::V_CENTER, 0);
    } else {
        // Other orientations swap the axes: the height carries the share and the bar grows from
        // the bottom edge.
        sizeH(bar, layout::HT_FILL, percent - 100, true);
        sizeW(bar, layout::W_FILL, 0);
        alignH(bar, layout::H_CENTER, 0);
        alignV(bar, layout::V_BOTTOM, 0);
    }
    bar->sizePositionChanged();
}

// --- loop mode --------------------------------------------------------------------

void progressbar::onMainThread(void (*fn)(progressbar*, float, unsigned long), float v, unsigned long period)
{
    // fn is a plain function pointer, so the lambdas passed in capture nothing and get their data
    // through v and period. Without a controller there is nowhere to post, and fn runs on the
    // calling thread.
    if (std::this_thread::get_id() == mainThread || !controller) {
        fn(this, v, period);
        return;
    }
    guiController* gui = controller;
    // The id is copied instead of capturing this, because the bar may be destroyed before the
    // posted call runs; the lookup then finds nothing and the call is dropped.
    const std::string target = id;
    gui->post([gui, target, fn, v, period] {
        if (progressbar* p = gui->getProgressbar(target))
            fn(p, v, period);
    });
}

void progressbar::startLoopValue(unsigned long period)
{
    onMainThread(
        [](progressbar* p, float, unsigned long ms) {
            // A new loop replaces a running one.
            p->loopPeriod = ms;
            p->looping = true;
            p->loopElapsed = 0;
            p->loopIncrement = 1;
            p->loopValue = 1;
            p->value = 1;
            p->refresh();
        },
        0, period);
}

void progressbar::stopLoopValue(float v)
{
    onMainThread(
        [](progressbar* p, float to, unsigned long) {
            // Called from another thread, the loop keeps stepping until this posted call runs.
            p->looping = false;
            p->value = to;
        },
        v, 0);
}

// Does not stop a running loop, whose next step overwrites the reported value.
void progressbar::reportValue(float v)
{
    onMainThread([](progressbar* p, float to, unsigned long) { p->value = to; }, v, 0);
}

void progressbar::loopStep()
{
    // 1, 2, ..., 99, 0, then steps of 2 up to 98, 0, then steps of 3, 4 and
    // at most 5, wrapping past 100.
    const int next = loopIncrement + loopValue == 100 && loopIncrement < 5 ? loopIncrement + 1 : loopIncrement;
    // The increment grows only when the sum is exactly 100. Steps of 3 run 3 to 99, wrap to 2, run
    // to 98, wrap to 1 and reach 97; 97 + 3 then gives 0 and steps of 4 begin.
    loopValue = (loopIncrement + loopValue) % 100;
    loopIncrement = next;
    // The sequence lives in loopValue, so a value that vChange pulls back onto a limit does not
    // disturb it.
    value = static_cast<float>(loopValue);
    refresh();
}

void progressbar::updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc)
{
    panel::updateWidget(rc, uc);
    if (!looping || !uc)
        return;
    // A zero period means one step per update; in the while loop below it would subtract nothing
    // and never end.
    if (loopPeriod == 0) {
        loopStep();
        return;
    }
    loopElapsed += uc->updateElapsedTime.cV();
    // Catches up on long updates and keeps the remainder: period 100 with 250 elapsed makes two
    // steps and leaves 50. looping is tested again because a step changes the value, and its
    // delegates may stop the loop.
    while (looping && loopElapsed >= loopPeriod) {
        loopElapsed -= loopPeriod;
        loopStep();
    }
}

// Holds one callBack at a time and releases the previous one first. cb is kept by address and not
// owned, so it must stay alive until detachCallBack or the bar's destruction.
void progressbar::attachCallBack(SYSTEM::callBack& cb)
{
    detachCallBack();
    boundCallBack = &cb;
    cb.setLoopTarget(this);
    cb.setOnChange(
        SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&progressbar::onCallBackChange>(this)));
}

// Clears both links back to this bar, the loop target and the change delegate; harmless to repeat,
// as the pointer is null afterwards.
void progressbar::detachCallBack()
{
    if (!boundCallBack)
        return;
    boundCallBack->setLoopTarget(nullptr);
    boundCallBack->setOnChange(SYSTEM::sharedPointer<SYSTEM::delegate>());
    boundCallBack = nullptr;
}

void progressbar::onCallBackChange()
{
    // Runs on the reporting thread, right after it stored the value.
    if (boundCallBack)
        reportValue(boundCallBack->value.cV());
}

// --- factories ----------------------------------------------------------------------

progressbar* guiController::addProgressbar(const std::string& id, GUI::window* win)
{
    return create<progressbar>(id, win);
}
progressbar* guiController::addProgressbar(GUI::window* win) { return addProgressbar(getUniqueId(), win); }
// Posted calls find their bar through this lookup on the main thread.
progressbar* guiController::getProgressbar(const std::string& id)
{
    return getWidgetAs<progressbar>(id, WC_PROGRESSBAR);
}
const progressbar* guiController::getProgressbar(const std::string& id) const
{
    return getWidgetAs<progressbar>(id, WC_PROGRESSBAR);
}

} // namespace VYR::GUI
