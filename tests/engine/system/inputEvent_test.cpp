/*
 * Pins the numeric codes of the event types and checks which members the event constructors fill
 * and which they leave at zero. Events are built through the default, key, mouse and pointer-copy
 * constructors and their public members are then read back directly. The widget pointers are
 * made-up addresses or null, so the code under test may store them but must not follow them.
 */
#include "engine/system/dropFileEvent.h"
#include "engine/system/inputEvent.h"
#include "engine/system/transformMouseEvent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VYR::SYSTEM::INPUT;

// The rows are a sample of the codes, with the last type and the count pinned as well. A change
// that shifts the later codes, such as a new type in the middle, moves TOOLTIP_SHOW off 46 and
// fails here.
TEST(InputEvent, codesFollowTheTable)
{
    // The codes other subsystems and files rely on.
    const std::pair<EVENT_TYPE, int> codes[] = {
        {MOUSE_MOVE_ENTER, 0},
        {MOUSE_MOVE, 1},
        {MOUSE_MOVE_LEAVE, 2},
        {MOUSE_LEFT_DRAG_ENTER, 6},
        {MOUSE_LEFT_DRAG, 7},
        {MOUSE_LEFT_DRAG_LEAVE, 8},
        {MOUSE_RIGHT_DRAG_LEAVE, 14},
        {MOUSE_LEFT_DOWN, 15},
        {MOUSE_LEFT_UP, 16},
        {MOUSE_LEFT_CLICK, 17},
        {MOUSE_LEFT_DOUBLE_CLICK, 18},
        {MOUSE_RIGHT_DOWN, 19},
        {MOUSE_MIDDLE_DOUBLE_CLICK, 26},
        {MOUSE_WHEEL, 27},
        {FOCUS_ENTER, 28},
        {FOCUS_LEAVE, 29},
        {KEY_DOWN, 30},
        {KEY_CHAR, 31},
        {KEY_UP, 32},
        {CHECKED, 33},
        {ITEM_SELECT, 37},
        {VALUE_CHANGE, 39},
        {WIDGET_DESTROY, 40},
        {TOOLBOX_CLICK, 45},
        {TOOLTIP_SHOW, 46},
        {EVENT_TYPE_COUNT, 47},
    };
    for (const auto& [type, code] : codes)
        EXPECT_EQ(int(type), code);
}

TEST(InputEvent, constructorsZeroWhatTheyDoNotSet)
{
    const inputEvent none;
    EXPECT_EQ(none.type, EVENT_TYPE_COUNT);
    EXPECT_EQ(none.widget, nullptr);
    EXPECT_EQ(none.sourceWidget, nullptr);
    EXPECT_EQ(none.x + none.y + none.deltaX + none.deltaY + none.wheel, 0.0f);
    // The bitwise or is 0 only when both members are 0.
    EXPECT_EQ(none.key | none.character, 0);

    auto* w = reinterpret_cast<VYR::GUI::widget*>(0x10);
    const inputEvent key(KEY_DOWN, w, nullptr, 0x41, 0);
    EXPECT_EQ(key.key, 0x41);
    EXPECT_EQ(key.x, 0.0f);
    // After the two widgets come x, y, deltaX, deltaY and wheel, so -1 and 3 are the deltas. The
    // key has no argument in this form and must read 0.
    const inputEvent drag(MOUSE_LEFT_DRAG, w, w, 1.5f, 2.5f, -1, 3, 0);
    EXPECT_EQ(drag.deltaY, 3.0f);
    EXPECT_EQ(drag.key, 0);
    const inputEvent wheel(MOUSE_WHEEL, 4, 5, 0, 0, 120);
    EXPECT_EQ(wheel.widget, nullptr);
    EXPECT_EQ(wheel.wheel, 120.0f);
}

// The pointer copy is member-wise: a copy that went through the mouse
// constructor kept the position and lost the key, the character and the
// keys held when the event was queued (0/0 for 65/97).
TEST(InputEvent, thePointerCopyKeepsEveryMember)
{
    auto* w = reinterpret_cast<VYR::GUI::widget*>(0x10);
    auto* s = reinterpret_cast<VYR::GUI::widget*>(0x20);
    inputEvent original(MOUSE_LEFT_DRAG, w, s, 1.5f, 2.5f, -1, 3, 120);
    // The mouse constructor takes no key data, so these members are set by hand. Their values
    // differ from the defaults, which makes a member that the copy skips show up below.
    original.key = 65;
    original.character = 97;
    original.keysDown.set(0x10);
    original.keysDown.set(0x41);
    original.keysKnown = true;
    const inputEvent copy(&original);
    EXPECT_EQ(copy.type, MOUSE_LEFT_DRAG);
    EXPECT_EQ(copy.widget, w);
    EXPECT_EQ(copy.sourceWidget, s);
    EXPECT_EQ((std::vector<float>{copy.x, copy.y, copy.deltaX, copy.deltaY, copy.wheel}),
        (std::vector<float>{1.5f, 2.5f, -1, 3, 120}));
    EXPECT_EQ(copy.key, 65);
    EXPECT_EQ(copy.character, 97);
    EXPECT_EQ(copy.keysDown, original.keysDown);
    EXPECT_TRUE(copy.keysKnown);
}

TEST(DropFileEvent, copyKeepsPathExtensionFlagHandleAndFindData)
{
    plat::fs::FindData data;
    data.fileName = "u.stl";
    data.size = 684;
    data.attributes = plat::fs::FILE_ATTRIBUTE_NORMAL;
    // Only the address of this variable matters: the event carries it as an opaque handle. It is
    // declared before both events and so outlives them.
    int handle = 0;
    const dropFileEvent original(nullptr, nullptr, 3, 4, "/cases/u.stl", ".stl", false, &handle, data);
    const dropFileEvent copy(&original);
    EXPECT_EQ(copy.path, "/cases/u.stl");
    EXPECT_EQ(copy.extension, ".stl");
    EXPECT_FALSE(copy.isDirectory);
    EXPECT_EQ(copy.findHandle, &handle);
    EXPECT_EQ(copy.findData.fileName, "u.stl");
    EXPECT_EQ(copy.findData.size, 684u);
    EXPECT_EQ(copy.y, 4.0f);

    const dropFileEvent empty;
    EXPECT_TRUE(empty.path.empty());
    EXPECT_FALSE(empty.isDirectory);
    EXPECT_EQ(empty.findHandle, nullptr);
    EXPECT_EQ(empty.findData.size, 0u);

    const transformMouseEvent t;
    EXPECT_EQ(t.widget, nullptr);
    EXPECT_EQ(t.x, 0.0f);
}
