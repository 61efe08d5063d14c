/*
 * Keeps a widget's rectangle equal to four target fields and draws its children inside a painter
 * space of that size. Top-most widgets sit in a second list sorted by creation number and are
 * drawn after the other children. Erasing one only queues it, and the queue is applied at the end
 * of postRender; destruction removes it from both lists at once through forget.
 */
#include "engine/gui/canvas.h"

#include "engine/gui/guiController.h"

#include <algorithm>

namespace VYR::GUI {

canvas::canvas(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_CANVAS;
    margin = point4f(0, 0, 0, 0);
    // One delegate serves all four fields, so a change to any of them re-applies the whole
    // rectangle.
    const SYSTEM::sharedPointer<SYSTEM::delegate> onChange(SYSTEM::delegate::fromMethod<&canvas::onTargetChange>(this));
    for (SYSTEM::field<int>* f : {&targetX, &targetY, &targetWidth, &targetHeight})
        f->registerEventOnChangeValue(onChange);
    // A top-most widget that is destroyed leaves the lists at once: the
    // deferred removal would let the next drawing reach it.
    if (controller)
        controller->addDeathWatcher(this);
}

canvas::~canvas()
{
    if (controller)
        controller->removeDeathWatcher(this);
}

void canvas::followViewport(
    SYSTEM::field<int>& x, SYSTEM::field<int>& y, SYSTEM::field<int>& width, SYSTEM::field<int>& height)
{
    targetX.connect(&x, true);
    targetY.connect(&y, true);
    targetWidth.connect(&width, true);
    targetHeight.connect(&height, true);
    // Applies the connected values explicitly, so the rectangle does not depend on connecting
    // having raised a change.
    onTargetChange();
}

void canvas::setTarget(int type, const std::string& id)
{
    targetType = type;
    targetId = id;
    refreshWindow();
}

void canvas::onTargetChange()
{
    setRect2D(static_cast<float>(targetX.operator int()), static_cast<float>(targetY.operator int()),
        static_cast<float>(targetWidth.operator int()), static_cast<float>(targetHeight.operator int()));
    refreshWindow();
}

void canvas::insertTopMost(widget* w)
{
    // Inserting again before the next drawing cancels a queued removal, and the widget keeps its
    // place in the list.
    pendingRemovals.remove(w);
    if (std::find(topMost.begin(), topMost.end(), w) != topMost.end())
        return;
    // Creation order, whatever the insertion order or the addresses.
    const auto at = std::find_if(topMost.begin(), topMost.end(),
        [w](const widget* t) { return t->getCreationNumber() > w->getCreationNumber(); });
    topMost.insert(at, w);
}

// Queues a widget only if it is listed and not already queued, so repeated calls have no further
// effect.
void canvas::eraseTopMost(widget* w)
{
    if (std::find(topMost.begin(), topMost.end(), w) != topMost.end()
        && std::find(pendingRemovals.begin(), pendingRemovals.end(), w) == pendingRemovals.end())
        pendingRemovals.push_back(w);
}

void canvas::forget(widget* dead)
{
    widget::forget(dead);
    topMost.remove(dead);
    pendingRemovals.remove(dead);
}

canvasSpace canvas::getSpace() const
{
    canvasSpace s;
    s.targetType = targetType;
    s.targetId = targetId;
    s.x = targetX.operator int();
    s.y = targetY.operator int();
    s.width = targetWidth.operator int();
    s.height = targetHeight.operator int();
    s.projection
        = MATH::matrix4<float>::getOrthoLH(0, static_cast<float>(s.width), 0, static_cast<float>(s.height), 0, 1);
    return s;
}

void canvas::postRender(RENDERING::renderingContext* rc)
{
    // Nothing at all without children; pending removals wait.
    if (slaves.empty())
        return;
    guiPainter& p = painter();
    if (p.pushCanvas(getSpace())) {
        // Calls the base version by name, because the canvas's own render is empty.
        widget::render(rc);
        // Snapshots: widgets attached while these draw appear from the next
        // frame, and the live lists stay attached meanwhile.
        for (widget* child : getChildren()) {
            // Listed top-most children wait for the second loop, otherwise they would be drawn
            // twice. One flagged top-most but not listed is still drawn here.
            if (child->isTopMost() && std::find(topMost.begin(), topMost.end(), child) != topMost.end())
                continue;
            if (child->preRender(rc)) {
                child->render(rc);
                child->postRender(rc);
            }
        }
        for (widget* w : std::vector<widget*>(topMost.begin(), topMost.end())) {
            if (w->isVisible() && w->preRender(rc)) {
                w->render(rc);
                w->postRender(rc);
            }
        }
    }
    p.popCanvas();
    // Runs after the top-most loop, so a widget queued for removal is drawn one last time if it is
    // visible.
    for (widget* w : pendingRemovals)
        topMost.remove(w);
    pendingRemovals.clear();
}

} // namespace VYR::GUI
