// The dispatcher of one engine window's input: at each update it takes the
// whole queue the window procedure filled and, event by event, calls the
// window-level delegates of the event's type and routes the event to its
// target widget and the target's redirect chain, moving the keyboard focus,
// closing the open pop-up on a click outside it, opening pop-up menus on a
// right click and arming the tooltip. Handlers run here, on the main thread,
// never inside the window procedure.
#pragma once

#include "engine/system/inputEvent.h"
#include "engine/system/sharedPointer.h"

namespace VYR::GUI {

class guiController;
class widget;

class eventSchedule {
public:
    using eventPointer = SYSTEM::sharedPointer<SYSTEM::INPUT::inputEvent>;

    explicit eventSchedule(guiController* controller) : controller(controller) { }
    virtual ~eventSchedule() = default;
    eventSchedule(const eventSchedule&) = delete;
    eventSchedule& operator=(const eventSchedule&) = delete;

    // Everything queued until now; events queued meanwhile wait for the next
    // call.
    void dispatch();

    widget* getFocus() const { return focus; }
    widget* getPopUp() const { return popUp; }
    // Records a drop-down list or menu that opened itself (null: none).
    void setPopUp(widget* w) { popUp = w; }
    // A widget is going away.
    void forget(const widget* w);

    void deliver(eventPointer& e, SYSTEM::INPUT::EVENT_TYPE type);
    void deliverNormal(eventPointer& e, SYSTEM::INPUT::EVENT_TYPE type);
    void deliverHighlighted(eventPointer& e, SYSTEM::INPUT::EVENT_TYPE type);
    void deliverDown(eventPointer& e, SYSTEM::INPUT::EVENT_TYPE type);
    void changeFocus(widget* target);
    void closePopUpOnOutsideClick(eventPointer& e);
    void openPopUpMenu(eventPointer& e);

private:
    void route(SYSTEM::INPUT::EVENT_TYPE type, eventPointer& e);
    enum class state { none, normal, highlighted, down };
    void deliverState(eventPointer& e, SYSTEM::INPUT::EVENT_TYPE type, state s);

    guiController* controller;
    widget* focus = nullptr;
    widget* popUp = nullptr;
};

} // namespace VYR::GUI
