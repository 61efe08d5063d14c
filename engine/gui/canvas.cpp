#include "engine/gui/canvas.h"

#include <algorithm>

namespace VYR::GUI {

canvas::canvas(SYSTEM::winBase* window)
    : widget(window)
{
    widgetClass = WC_CANVAS;
    margin = point4f(0, 0, 0, 0);
    const SYSTEM::sharedPointer<SYSTEM::delegate> onChange(SYSTEM::delegate::fromMethod<&canvas::onTargetChange>(this));
    for (SYSTEM::field<int>* f : {&targetX, &targetY, &targetWidth, &targetHeight})
        f->registerEventOnChangeValue(onChange);
}

canvas::~canvas() = default;

void canvas::followViewport(SYSTEM::field<int>& x, SYSTEM::field<int>& y, SYSTEM::field<int>& width,
                            SYSTEM::field<int>& height)
{
    targetX.connect(&x, true);
    targetY.connect(&y, true);
    targetWidth.connect(&width, true);
    targetHeight.connect(&height, true);
    onTargetChange();
}

void canvas::onTargetChange()
{
    position.x = static_cast<float>(targetX.operator int());
    position.y = static_cast<float>(targetY.operator int());
    size.x = static_cast<float>(targetWidth.operator int());
    size.y = static_cast<float>(targetHeight.operator int());
    sizePositionChanged();
    refreshWindow();
}

void canvas::insertTopMost(widget* w)
{
    pendingRemovals.remove(w);
    if (std::find(topMost.begin(), topMost.end(), w) == topMost.end())
        topMost.push_back(w);
}

void canvas::eraseTopMost(widget* w)
{
    if (std::find(topMost.begin(), topMost.end(), w) != topMost.end())
        pendingRemovals.push_back(w);
}

void canvas::forget(widget* dead)
{
    widget::forget(dead);
    topMost.remove(dead);
    pendingRemovals.remove(dead);
}

void canvas::postRender(RENDERING::renderingContext* rc)
{
    // The children draw in order, skipping the top-most ones, which follow.
    if (!slaves.empty()) {
        const point3f a = getAbsolutePos();
        const clipRect r{a.x, a.y, std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
        guiPainter& p = painter();
        if (p.pushScissor(r)) {
            for (widget* child : getChildren()) {
                if (child->isTopMost() && std::find(topMost.begin(), topMost.end(), child) != topMost.end())
                    continue;
                if (child->preRender(rc)) {
                    child->render(rc);
                    child->postRender(rc);
                }
            }
            for (widget* w : std::list<widget*>(topMost)) {
                if (w->isVisible() && w->preRender(rc)) {
                    w->render(rc);
                    w->postRender(rc);
                }
            }
        }
        p.popScissor();
    }
    for (widget* w : pendingRemovals)
        topMost.remove(w);
    pendingRemovals.clear();
}

} // namespace VYR::GUI
