// The keyboard and mouse state of one engine window, and the queue of input
// events that the window procedure fills and the GUI controller drains at
// the window's next update. Used on the main thread; other threads touch the
// queue only under the window's GUI mutex.
#pragma once

#include "engine/system/field.h"
#include "engine/system/inputEvent.h"
#include "engine/system/sharedPointer.h"

#include <bitset>
#include <list>
#include <utility>

namespace VYR::SYSTEM::INPUT {

class inputContext {
public:
    using queuedEvent = std::pair<EVENT_TYPE, sharedPointer<inputEvent>>;

    // Reads the keyboard's toggle bit for a virtual key (0x90 Num Lock, 0x14
    // Caps Lock). The window layer installs one; without it toggles read off.
    using toggleReader = bool (*)(int virtualKey);
    static void setToggleReader(toggleReader reader);

    // 256 key fields, then clear().
    inputContext();
    virtual ~inputContext() = default;
    inputContext(const inputContext&) = delete;
    inputContext& operator=(const inputContext&) = delete;

    // Empties the queue, zeroes both positions, clears the six button flags
    // and the three widget pointers, then sets every key field to false,
    // notifying all 256 in index order (even those already false).
    void clear();

    bool isMouseLeftButtonDown() const { return mouseLeftButtonDown; }
    bool isMouseMiddleButtonDown() const { return mouseMiddleButtonDown; }
    bool isMouseRightButtonDown() const { return mouseRightButtonDown; }
    bool isMouseLeftButtonDrag() const { return mouseLeftButtonDrag; }
    bool isMouseMiddleButtonDrag() const { return mouseMiddleButtonDrag; }
    bool isMouseRightButtonDrag() const { return mouseRightButtonDrag; }
    float getMouseX() const { return mouseX; }
    float getMouseY() const { return mouseY; }
    // A widget is going away: queued events addressed to it are dropped,
    // queued events it passed on lose their source, and the below-mouse,
    // drag and pressed pointers that name it are cleared.
    void forgetWidget(const GUI::widget* w);

    // The window procedure's key changes: sets the key field (notifying it)
    // and the held state that events queued from now on carry. Indexes
    // outside 0..255 are ignored.
    void setKeyDown(int vk, bool down);
    // Stamps an event with the keys held now.
    void stampKeys(inputEvent& e) const;
    // While queued events are dispatched, the key fields show the keys held
    // when the event being handled was queued (for an event without a
    // stamp, the keys held now); after the last one, the keys held now.
    // Only fields whose value changes are assigned.
    void showKeysOf(const inputEvent& e);
    void showHeldKeys();

    // How many key fields hold true.
    unsigned int getKeyDownCount() const;
    // The keyboard's toggle state, whether or not this window saw the key.
    bool isNumLockOn();
    bool isCapsLockOn();

    // Indexed by virtual-key code (below 256), true while the key is down.
    field<bool> keys[256];
    bool mouseLeftButtonDown = false;
    bool mouseMiddleButtonDown = false;
    bool mouseRightButtonDown = false;
    bool mouseLeftButtonDrag = false;
    bool mouseMiddleButtonDrag = false;
    bool mouseRightButtonDrag = false;
    float previousMouseX = 0; // position of the last drag event
    float previousMouseY = 0;
    float mouseX = 0; // GUI coordinates
    float mouseY = 0;
    GUI::widget* widgetBelowMouse = nullptr; // the desktop widget after a leave
    GUI::widget* dragWidget = nullptr;
    GUI::widget* pressedWidget = nullptr;
    // Appended at the back, drained from the front; take it whole with swap.
    std::list<queuedEvent> eventQueue;

private:
    void showKeys(const std::bitset<256>& down);

    std::bitset<256> keysHeld; // as the window procedure last set them
    bool showingPast = false;  // the fields show an event's keys, not keysHeld
};

} // namespace VYR::SYSTEM::INPUT
