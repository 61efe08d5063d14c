// Input records of the engine: the numbering of every event kind and one
// mouse, keyboard or widget event as the window procedure and the GUI
// toolkit raise it. Delegates are registered per kind; every per-kind table
// has EVENT_TYPE_COUNT (47) entries.
#pragma once

#include <bitset>

namespace VYR::GUI {
class widget;
}

namespace VYR::SYSTEM::INPUT {

enum EVENT_TYPE : int {
    // Raised by the window procedure.
    MOUSE_MOVE_ENTER = 0,
    MOUSE_MOVE = 1,
    MOUSE_MOVE_LEAVE = 2,
    MOUSE_DRAG_OVER_ENTER = 3,
    MOUSE_DRAG_OVER = 4,
    MOUSE_DRAG_OVER_LEAVE = 5,
    MOUSE_LEFT_DRAG_ENTER = 6,
    MOUSE_LEFT_DRAG = 7,
    MOUSE_LEFT_DRAG_LEAVE = 8,
    MOUSE_MIDDLE_DRAG_ENTER = 9,
    MOUSE_MIDDLE_DRAG = 10,
    MOUSE_MIDDLE_DRAG_LEAVE = 11,
    MOUSE_RIGHT_DRAG_ENTER = 12,
    MOUSE_RIGHT_DRAG = 13,
    MOUSE_RIGHT_DRAG_LEAVE = 14,
    MOUSE_LEFT_DOWN = 15,
    MOUSE_LEFT_UP = 16,
    MOUSE_LEFT_CLICK = 17,
    MOUSE_LEFT_DOUBLE_CLICK = 18,
    MOUSE_RIGHT_DOWN = 19,
    MOUSE_RIGHT_UP = 20,
    MOUSE_RIGHT_CLICK = 21,
    MOUSE_RIGHT_DOUBLE_CLICK = 22,
    MOUSE_MIDDLE_DOWN = 23,
    MOUSE_MIDDLE_UP = 24,
    MOUSE_MIDDLE_CLICK = 25,
    MOUSE_MIDDLE_DOUBLE_CLICK = 26,
    MOUSE_WHEEL = 27,
    // Raised by the GUI toolkit when the focus moves.
    FOCUS_ENTER = 28,
    FOCUS_LEAVE = 29,
    // Raised by the window procedure.
    KEY_DOWN = 30,
    KEY_CHAR = 31,
    KEY_UP = 32,
    // Widget events of the GUI toolkit.
    CHECKED = 33,
    UNCHECKED = 34,
    CAPTION_CHANGE = 35,
    FONT_CHANGE = 36,
    ITEM_SELECT = 37,
    ITEM_DESELECT = 38,
    VALUE_CHANGE = 39,
    WIDGET_DESTROY = 40,
    BEFORE_MENU_SHOW = 41,
    TAB_CHANGE = 42,
    TREE_ITEM_CLICK = 43,
    TREE_ITEM_RENAME = 44,
    TOOLBOX_CLICK = 45,
    TOOLTIP_SHOW = 46,
    // One past the last kind: the size of every per-kind table and the type
    // of a default event.
    EVENT_TYPE_COUNT = 47,
};

// One event. Members an event does not use are zero.
class inputEvent {
public:
    // Type EVENT_TYPE_COUNT, everything else zero or null.
    inputEvent() = default;
    inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget);
    inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget, int key, int character);
    inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget, float x, float y, float deltaX,
        float deltaY, float wheel);
    inputEvent(EVENT_TYPE type, float x, float y, float deltaX, float deltaY, float wheel);
    // A member-wise copy of *other.
    explicit inputEvent(const inputEvent* other);
    inputEvent(const inputEvent&) = default;
    inputEvent& operator=(const inputEvent&) = default;
    virtual ~inputEvent() = default;

    EVENT_TYPE type = EVENT_TYPE_COUNT;
    GUI::widget* widget = nullptr;       // the receiver; may be null
    GUI::widget* sourceWidget = nullptr; // the forwarding widget; null from the window procedure
    float x = 0;                         // GUI coordinates: origin bottom-left, y up
    float y = 0;
    float deltaX = 0; // movement since the previous drag event (7, 10, 13)
    float deltaY = 0;
    float wheel = 0;   // wheel steps of 120 (27)
    int key = 0;       // virtual-key code (30, 32)
    int character = 0; // WM_CHAR code (31)
    // The keys held when the window procedure queued the event, indexed by
    // virtual-key code; keysKnown is false for events raised any other way.
    // The event is handled at the window's next update, when a chord typed
    // at speed has long been let go: while it is dispatched, the window's key
    // table shows these keys, so Ctrl+Z or Shift+double-click read Ctrl and
    // Shift as they were when Z or the button went down.
    std::bitset<256> keysDown;
    bool keysKnown = false;
};

} // namespace VYR::SYSTEM::INPUT
