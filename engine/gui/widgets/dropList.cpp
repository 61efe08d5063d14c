/*
 * Places a list next to its owner inside a canvas and manages the controller's single pop-up slot.
 * Opening measures the content, picks a side of the owner, settles the slot and only then shows
 * the list; closing hides it and gives up the slot if the list holds it.
 */
#include "engine/gui/widgets/dropList.h"

#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/widgetgroup.h"

#include <algorithm>

namespace VYR::GUI::PARTS {

void openDropList(widget* owner, widgetgroup* list)
{
    guiController* gui = owner ? owner->getController() : nullptr;
    if (!gui || !list)
        return;
    widget* c = owner->getCanvas();
    if (!c)
        c = gui->getDesktop();
    if (!c)
        return;
    if (list->getParent() != c && !list->isChildOf(c))
        list->connect(c, true);

    const widget::point4f& m = list->getMargin();
    const float contentHeight = list->computeSlavesHeight() + m.z + m.w;
    const float contentWidth = list->computeSlavesMaxWidth() + m.x + m.y;
    // Content 300 high opens at 150 with scrolling; content 240 high opens in full, since 120 does
    // not exceed the threshold.
    const bool scrolled = contentHeight / 2 > HALF_LIST_THRESHOLD;
    const float canvasHeight = c->getHeight();
    float height = std::min(scrolled ? contentHeight / 2 : contentHeight, canvasHeight);

    // The owner's place in the canvas, y up, y the bottom edge.
    const widget::point3f at = owner->getAbsolutePos();
    const widget::point3f origin = c->getAbsolutePos();
    const float x = at.x - origin.x, y = at.y - origin.y;
    float listY = 0;
    if (y - height >= 0) {
        listY = y - height;
    } else {
        // Take a list of 150 and an owner 20 high with its bottom at 100. In a canvas of 600 the
        // list goes above, at 120. In a canvas of 200 only 80 is free above, so it goes below, cut
        // to 100.
        const float top = y + owner->getHeight();
        const float above = std::min(height, canvasHeight - top);
        if (above >= y) {
            height = above;
            listY = top;
        } else {
            height = y;
            listY = 0;
        }
    }
    const float width = std::max(contentWidth + (scrolled ? 21.0f : 0.0f), owner->getWidth());
    list->setRect2D(x, listY, width, height);

    eventSchedule& schedule = gui->getSchedule();
    widget* open = schedule.getPopUp();
    if (!open || open == list) {
        schedule.setPopUp(list);
    } else if (!owner->isChildOf(open) && !owner->isChildOfClassId(WC_MENU)) {
        // The slot is emptied before close(), so a closeDropList() run by it finds that the slot
        // is no longer its own.
        schedule.setPopUp(nullptr);
        open->close();
        schedule.setPopUp(list);
    }
    list->visible = true;
    list->gotoInFirstPlane();
}

void closeDropList(widget* list)
{
    if (!list)
        return;
    list->visible = false;
    guiController* gui = list->getController();
    // A list opened from inside a menu or another pop-up never took the slot, so it must not clear
    // it.
    if (gui && gui->getSchedule().getPopUp() == list)
        gui->getSchedule().setPopUp(nullptr);
}

} // namespace VYR::GUI::PARTS
