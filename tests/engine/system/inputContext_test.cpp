/*
 * Checks the input state of a window: key fields that notify, mouse state, widget pointers and the
 * queue of shared events. The tests fill a context by hand, then clear it, take its queue, or make
 * it forget a widget, and look at what remains. Widget pointers are made-up addresses, so the
 * context may compare and reset them but not follow them. The lock-key test installs a toggle
 * reader that serves all contexts.
 */
#include "engine/system/delegate.h"
#include "engine/system/inputContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace VYR::SYSTEM;
using namespace VYR::SYSTEM::INPUT;

namespace {

struct keyRecorder {
    std::vector<int> order;
    void onKey(std::intptr_t index) { order.push_back(int(index)); }
};

bool capsOnly(int vk) { return vk == 0x14; }

} // namespace

TEST(InputContext, clearNotifiesEveryKeyInIndexOrderAndResetsTheState)
{
    inputContext context;
    keyRecorder recorder;
    // The loop index travels as the delegate's pointer argument and is turned back into a number
    // in onKey(); it is never used as an address.
    for (int i = 0; i < 256; ++i)
        context.keys[i].registerEventOnChangeValue(sharedPointer<delegate>(
            delegate1::fromMethod<&keyRecorder::onKey>(&recorder, reinterpret_cast<void*>(std::intptr_t(i)))));
    context.keys[0x10] = true;
    context.keys[0x41] = true;
    EXPECT_EQ(context.getKeyDownCount(), 2u);
    context.mouseLeftButtonDown = context.mouseRightButtonDrag = true;
    context.mouseX = 12;
    context.previousMouseY = 3;
    context.pressedWidget = reinterpret_cast<VYR::GUI::widget*>(0x30);
    context.eventQueue.emplace_back(MOUSE_MOVE, sharedPointer<inputEvent>(new inputEvent(MOUSE_MOVE, 1, 2, 0, 0, 0)));
    // Pressing the two keys has already notified, so the log is emptied to leave only what clear()
    // causes.
    recorder.order.clear();

    context.clear();

    // ASSERT, because the loop below indexes 256 entries.
    ASSERT_EQ(recorder.order.size(), 256u); // false keys notify too
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(recorder.order[i], i);
    EXPECT_EQ(context.getKeyDownCount(), 0u);
    EXPECT_TRUE(context.eventQueue.empty());
    EXPECT_FALSE(
        context.isMouseLeftButtonDown() || context.isMouseMiddleButtonDown() || context.isMouseRightButtonDown());
    EXPECT_FALSE(
        context.isMouseLeftButtonDrag() || context.isMouseMiddleButtonDrag() || context.isMouseRightButtonDrag());
    EXPECT_EQ(context.getMouseX(), 0.0f);
    EXPECT_EQ(context.getMouseY(), 0.0f);
    EXPECT_EQ(context.previousMouseY, 0.0f);
    EXPECT_EQ(context.pressedWidget, nullptr);
    EXPECT_EQ(context.widgetBelowMouse, nullptr);
    EXPECT_EQ(context.dragWidget, nullptr);
}

TEST(InputContext, queueKeepsOrderAndReleasesItsEvents)
{
    inputContext context;
    sharedPointer<inputEvent> kept(new inputEvent(KEY_DOWN, nullptr, nullptr, 0x41, 0));
    context.eventQueue.emplace_back(KEY_DOWN, kept);
    context.eventQueue.emplace_back(
        KEY_UP, sharedPointer<inputEvent>(new inputEvent(KEY_UP, nullptr, nullptr, 0x41, 0)));
    // One reference is held here and one by the queue.
    EXPECT_EQ(kept.useCount(), 2);
    std::list<inputContext::queuedEvent> taken;
    // The swap moves the list without copying events, so the count of kept drops to 1 only when
    // taken is cleared.
    taken.swap(context.eventQueue); // the controller takes the whole queue
    EXPECT_TRUE(context.eventQueue.empty());
    EXPECT_EQ(taken.front().first, KEY_DOWN);
    EXPECT_EQ(taken.back().first, KEY_UP);
    taken.clear();
    EXPECT_EQ(kept.useCount(), 1);
}

TEST(InputContext, togglesComeFromTheKeyboardNotTheKeyFields)
{
    inputContext context;
    EXPECT_FALSE(context.isCapsLockOn()); // no reader installed
    inputContext::setToggleReader(&capsOnly);
    EXPECT_TRUE(context.isCapsLockOn()); // the window never saw the key
    EXPECT_FALSE(context.isNumLockOn());
    // A key field set to true does not switch the lock on; only the reader decides.
    context.keys[0x90] = true;
    EXPECT_FALSE(context.isNumLockOn());
    // The reader is static and would otherwise stay in force for later tests.
    inputContext::setToggleReader(nullptr);
}

TEST(inputContextForget, DroppingAWidgetClearsItsQueuedEventsAndPointers)
{
    using namespace VYR::SYSTEM::INPUT;
    inputContext input;
    auto* dead = reinterpret_cast<VYR::GUI::widget*>(0x10);
    auto* alive = reinterpret_cast<VYR::GUI::widget*>(0x20);
    // This event is addressed to the dead widget and must go. The next one is addressed to the
    // living widget and names the dead one only as its source, so it stays with that pointer set
    // to null.
    input.eventQueue.emplace_back(
        MOUSE_MOVE, VYR::SYSTEM::sharedPointer<inputEvent>(new inputEvent(MOUSE_MOVE, dead, nullptr)));
    input.eventQueue.emplace_back(
        MOUSE_MOVE, VYR::SYSTEM::sharedPointer<inputEvent>(new inputEvent(MOUSE_MOVE, alive, dead)));
    input.widgetBelowMouse = input.dragWidget = input.pressedWidget = dead;
    input.forgetWidget(dead);
    ASSERT_EQ(input.eventQueue.size(), 1u);
    EXPECT_EQ(input.eventQueue.front().second->widget, alive);
    EXPECT_EQ(input.eventQueue.front().second->sourceWidget, nullptr);
    EXPECT_EQ(input.widgetBelowMouse, nullptr);
    EXPECT_EQ(input.dragWidget, nullptr);
    EXPECT_EQ(input.pressedWidget, nullptr);
}
