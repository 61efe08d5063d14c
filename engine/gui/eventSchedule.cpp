/*
 * Hands queued input events to the widgets they belong to. dispatch empties the input context's
 * queue and passes events with a target to route, which decides by type whether the focus moves
 * and an open pop-up closes. Delivery ends in deliverState, which calls the target's delegate and
 * follows its redirects, changing e->widget on the way. focus and popUp are plain pointers shared
 * by these steps, so forget must be called before a widget goes or they would dangle.
 */
#include "engine/gui/eventSchedule.h"

#include "engine/gui/guiController.h"
#include "engine/gui/widget.h"
#include "engine/gui/widgets/item.h"
#include "engine/system/inputContext.h"
#include "engine/windows/winMain.h"

#include <list>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

void eventSchedule::forget(const widget* w)
{
    if (focus == w)
        focus = nullptr;
    if (popUp == w)
        popUp = nullptr;
}

void eventSchedule::dispatch()
{
    inputContext* input = controller->getInputContext();
    if (!input)
        return;
    std::list<inputContext::queuedEvent> events;
    // Handlers may queue further events; these land in the now empty queue and do not disturb this
    // loop.
    events.swap(input->eventQueue);
    SYSTEM::winMain* window = controller->getEngineWindow();
    for (auto& [type, event] : events) {
        if (!event)
            continue;
        input->showKeysOf(*event);
        if (window)
            window->invokeAbsoluteInputDelegates(type, event);
        // The target is read only after the window's delegates ran, as they get the same event and
        // may change it. Types outside 0 to KEY_UP go no further.
        if (event->widget && type >= 0 && type <= KEY_UP)
            route(type, event);
    }
    input->showHeldKeys();
}

void eventSchedule::route(EVENT_TYPE type, eventPointer& e)
{
    switch (type) {
    case MOUSE_MOVE_ENTER:
    case MOUSE_DRAG_OVER_ENTER:
        controller->armToolTip(e.get());
        deliverState(e, type, state::highlighted);
        break;
    case MOUSE_MOVE_LEAVE:
    case MOUSE_DRAG_OVER_LEAVE:
        controller->disarmToolTip(e.get());
        deliverState(e, type, state::normal);
        break;
    case MOUSE_LEFT_DRAG_LEAVE:
    case MOUSE_MIDDLE_DRAG_LEAVE:
    case MOUSE_RIGHT_DRAG_LEAVE:
        deliver(e, type);
        closePopUpOnOutsideClick(e);
        break;
    case MOUSE_LEFT_DOWN:
        // Focus and pop-up are settled before the press is delivered, so the handler finds the new
        // focus and may open a pop-up without it being closed here.
        changeFocus(e->widget);
        closePopUpOnOutsideClick(e);
        deliverState(e, type, state::down);
        break;
    case MOUSE_LEFT_UP:
        deliverState(e, type, state::normal);
        break;
    case MOUSE_LEFT_CLICK:
    case MOUSE_LEFT_DOUBLE_CLICK:
    case MOUSE_RIGHT_DOWN:
    case MOUSE_RIGHT_DOUBLE_CLICK:
    case MOUSE_MIDDLE_DOWN:
    case MOUSE_MIDDLE_CLICK:
    case MOUSE_MIDDLE_DOUBLE_CLICK:
        changeFocus(e->widget);
        closePopUpOnOutsideClick(e);
        deliver(e, type);
        break;
    case MOUSE_RIGHT_CLICK:
        changeFocus(e->widget);
        closePopUpOnOutsideClick(e);
        deliver(e, type);
        openPopUpMenu(e);
        break;
    // changeFocus calls these delegates itself, so a queued focus event is not delivered.
    case FOCUS_ENTER:
    case FOCUS_LEAVE:
        break;
    default:
        // Moves, drag starts and steps, button ups, wheel and keys.
        deliver(e, type);
        break;
    }
}

void eventSchedule::deliver(eventPointer& e, EVENT_TYPE type) { deliverState(e, type, state::none); }
void eventSchedule::deliverNormal(eventPointer& e, EVENT_TYPE type) { deliverState(e, type, state::normal); }
void eventSchedule::deliverHighlighted(eventPointer& e, EVENT_TYPE type) { deliverState(e, type, state::highlighted); }
void eventSchedule::deliverDown(eventPointer& e, EVENT_TYPE type) { deliverState(e, type, state::down); }

void eventSchedule::deliverState(eventPointer& e, EVENT_TYPE type, state s)
{
    widget* target = e->widget;
    if (!target)
        return;
    // Only the first target's enabled state counts, and only for these two states: a disabled
    // widget still gets leave and button-up events and can fall back to normal.
    const bool gated = s == state::highlighted || s == state::down;
    if (gated && !target->isEnabled())
        return;
    auto after = [s](widget* w) {
        if (s == state::normal)
            w->doNormal();
        else if (s == state::highlighted)
            w->doHighlighted();
        else if (s == state::down)
            w->doDown();
    };
    target->invokeDelegate(type, e);
    after(target);
    // If A redirects to B, A is called first, then B with sourceWidget A and widget B. Afterwards
    // e->widget stays at the end of the chain, which callers that go on using e must allow for.
    for (widget* current = target; widget* r = current->getRedirect(); current = r) {
        e->sourceWidget = current;
        e->widget = r;
        r->invokeDelegate(type, e);
        after(r);
    }
}

void eventSchedule::changeFocus(widget* target)
{
    if (!target)
        return;
    // A press on the focused widget or below it keeps the focus and sends no leave event.
    if (focus && (target == focus || target->isChildOf(focus)))
        return;
    if (widget* old = focus) {
        eventPointer out(new inputEvent(FOCUS_LEAVE, old, nullptr));
        old->invokeDelegate(FOCUS_LEAVE, out);
    }
    // Set before the enter event so that its handler can already ask getFocus. A widget without
    // FOCUS_ON_CLICK comes to the front too, but then nobody has the focus.
    focus = target;
    target->gotoInFirstPlane();
    if (target->getFlags().isFlagSet(widget::FOCUS_ON_CLICK)) {
        eventPointer in(new inputEvent(FOCUS_ENTER, target, nullptr));
        target->invokeDelegate(FOCUS_ENTER, in);
    } else {
        focus = nullptr;
    }
}

void eventSchedule::closePopUpOnOutsideClick(eventPointer& e)
{
    widget* target = e->widget;
    if (!popUp || !target)
        return;
    if (target->getClass() == WC_MENU || target->getClass() == WC_SCROLLBAR)
        return;
    popUp->searchPopToClose();
    if (!popUp)
        return;
    if (target->isChildOfClassId(WC_MENU) || target->isChildOf(popUp) || target->isChildOfClassId(WC_SCROLLBAR))
        return;
    // A press on the combo box or button group whose drop-down list is open
    // leaves the list to its owner: the owner's click folds it away, where
    // closing it here would let that click open it again at once.
    if (widget* owner = controller->getWidget(popUp->getUserString()); owner
        && (owner->getClass() == WC_COMBOBOX || owner->getClass() == WC_BUTTONGROUP)
        && (target == owner || target->isChildOf(owner)))
        return;
    // An entry of a drop-down list whose owner sits inside a menu or inside
    // the pop-up keeps it open. The list hangs in the canvas, not below its
    // owner: the entry names its owner.
    if (widget* w = target->getClass() == WC_ITEM ? target : target->isChildOfClassId(WC_ITEM)) {
        item* entry = static_cast<item*>(w);
        if (entry->isAComboboxItem() || entry->isAButtongroupItem()) {
            widget* owner = entry->getItemOf();
            if (owner == popUp || owner->isChildOf(popUp) || owner->isChildOfClassId(WC_MENU))
                return;
        }
    }
    // popUp is cleared before close runs, so anything called back from there finds no open pop-up.
    widget* open = popUp;
    popUp = nullptr;
    open->close();
}

void eventSchedule::openPopUpMenu(eventPointer& e)
{
    for (widget* w = e->widget; w; w = w->getRedirect()) {
        if (w != e->widget) {
            e->sourceWidget = e->widget;
            e->widget = w;
        }
        // POPUP_HANDLED holds the menu back for one right click only, as it is cleared below
        // either way.
        if (widget* m = w->getPopUpMenuPointer(); m && w->getFlags().isNotFlagSet(widget::POPUP_HANDLED)) {
            closePopUpOnOutsideClick(e);
            popUp = m;
            w->showPopUpMenu(e->x, e->y);
        }
        w->getFlags().clearFlag(widget::POPUP_HANDLED);
    }
}

} // namespace VYR::GUI
