/*
 * Tracks the keys a window has down and can show an older set for a while. Key changes go to both
 * the held set and the observable fields; events carry a copy of the held set, which is put into
 * the fields during dispatch. Whoever shows an event's keys must finish with showHeldKeys, or the
 * fields keep the old state.
 */
#include "engine/system/inputContext.h"

#include <atomic>

namespace VYR::SYSTEM::INPUT {

namespace {
std::atomic<inputContext::toggleReader> toggles{nullptr};
}

void inputContext::setToggleReader(toggleReader reader) { toggles = reader; }

inputContext::inputContext() { clear(); }

void inputContext::clear()
{
    eventQueue.clear();
    previousMouseX = previousMouseY = 0;
    mouseX = mouseY = 0;
    mouseLeftButtonDown = mouseMiddleButtonDown = mouseRightButtonDown = false;
    mouseLeftButtonDrag = mouseMiddleButtonDrag = mouseRightButtonDrag = false;
    widgetBelowMouse = dragWidget = pressedWidget = nullptr;
    // Reset before the loop, because each assignment below runs handlers: one that stamps an event
    // already gets an empty key set.
    keysHeld.reset();
    showingPast = false;
    for (auto& key : keys)
        key = false;
}

void inputContext::setKeyDown(int vk, bool down)
{
    if (vk < 0 || vk >= static_cast<int>(keysHeld.size()))
        return;
    keysHeld[static_cast<std::size_t>(vk)] = down;
    keys[vk] = down;
}

void inputContext::stampKeys(inputEvent& e) const
{
    e.keysDown = keysHeld;
    e.keysKnown = true;
}

void inputContext::showKeysOf(const inputEvent& e)
{
    if (!e.keysKnown) {
        showHeldKeys();
        return;
    }
    showKeys(e.keysDown);
    showingPast = true;
}

void inputContext::showHeldKeys()
{
    if (!showingPast)
        return;
    showKeys(keysHeld);
    showingPast = false;
}

void inputContext::showKeys(const std::bitset<256>& down)
{
    // A store notifies even when the value is unchanged, hence the comparison: going from key 17
    // held to 17 and 90 assigns only field 90.
    for (std::size_t vk = 0; vk < down.size(); ++vk)
        if (keys[vk].cV() != down[vk])
            keys[vk] = down[vk];
}

void inputContext::forgetWidget(const GUI::widget* w)
{
    if (!w)
        return;
    eventQueue.remove_if([w](const queuedEvent& entry) { return entry.second && entry.second->widget == w; });
    for (queuedEvent& entry : eventQueue)
        if (entry.second && entry.second->sourceWidget == w)
            entry.second->sourceWidget = nullptr;
    if (widgetBelowMouse == w)
        widgetBelowMouse = nullptr;
    if (dragWidget == w)
        dragWidget = nullptr;
    if (pressedWidget == w)
        pressedWidget = nullptr;
}

unsigned int inputContext::getKeyDownCount() const
{
    unsigned int n = 0;
    for (const auto& key : keys)
        n += key.cV() ? 1 : 0;
    return n;
}

bool inputContext::isNumLockOn()
{
    // Loaded once, so the null test and the call use the same pointer even if another reader is
    // installed in between.
    const toggleReader reader = toggles;
    return reader && reader(0x90);
}

bool inputContext::isCapsLockOn()
{
    const toggleReader reader = toggles;
    return reader && reader(0x14);
}

} // namespace VYR::SYSTEM::INPUT
