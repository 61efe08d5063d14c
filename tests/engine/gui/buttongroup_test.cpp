/*
 * Drives a button group, a head that repeats the current entry and an arrow that drops a list of
 * entries, and checks selection, list geometry, events and saving. The fixture zeroes margins and
 * spacing, so content heights are plain multiples of the 20-pixel entries. Choosing an entry
 * changes the group's index and its head and, while notifyOnSelect is set, raises the ITEM_SELECT
 * that the fixture logs. The controller's schedule names the popup that is open, which ties the
 * group's list to combo boxes and menus.
 */
#include "engine/gui/widgets/buttongroup.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "widgetsTestSupport.h"

#include <algorithm>

namespace gui_testing {
namespace {

// Adds one empty group at (100, 300) to the widget fixture. The list tests rely on that height: it
// leaves 300 pixels below, enough for lists of 150 and 200 pixels to open downwards.
class buttongroupTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        group = gui->addButtongroup("tools", nullptr);
        ASSERT_NE(group, nullptr);
        group->setPosition(100, 300);
        events.listen(group, {IN::ITEM_SELECT});
        // Content heights below count the entries alone.
        group->getDropGroup()->widgetSpace = 0;
        group->getDropGroup()->getMargin() = widget::point4f(0, 0, 0, 0);
    }
    // n entries 20 pixels high (a 20-pixel icon, no margins).
    void fill(int n)
    {
        // A failed ASSERT in here ends only fill(), not the calling test, which then goes on with
        // fewer entries.
        for (int i = 0; i < n; ++i) {
            item* e = gui->addItem(gui->getUniqueId(), nullptr);
            ASSERT_NE(e, nullptr);
            e->getMargin() = widget::point4f(0, 0, 0, 0);
            e->setItemSizeIcon(20);
            e->setCaptionAutosize("entry " + std::to_string(i), true);
            // Passing false adds the entry without notifying, so a filled group still has an empty
            // event log and the tests can count selections from zero.
            group->addItem(e, false);
            ASSERT_FLOAT_EQ(e->getHeight(), 20);
        }
    }
    // This toggles: a click on the arrow while the list is open folds it away.
    void openList() { click(group->getArrowButton()); }
    widgetgroup* list() const { return group->getDropGroup(); }

    buttongroup* group = nullptr;
    eventLog events;
};

TEST_F(buttongroupTest, aNewGroupShowsNothingUntilTheFirstEntry)
{
    EXPECT_EQ(group->getClass(), WC_BUTTONGROUP);
    EXPECT_FLOAT_EQ(group->getWidth(), 120);
    EXPECT_FLOAT_EQ(group->getHeight(), 34);
    EXPECT_EQ(group->getItemSelect(), -1);
    EXPECT_EQ(group->getHeadButton()->getIcon(), "GUI_NULL_ICON");
    EXPECT_EQ(group->getHeadButton()->getCaption(), "");
    // A click on the head with no entry does nothing.
    click(group->getHeadButton());
    EXPECT_TRUE(events.types.empty());

    // The first entry is selected (the caption form notifies); more entries
    // leave the selection.
    group->addItem(GUI_NULL_ICON, "Move", 16, true);
    EXPECT_EQ(group->getItemSelect(), 0);
    EXPECT_EQ(events.types, std::vector<int>{IN::ITEM_SELECT});
    group->addItem(GUI_NULL_ICON, "Rotate", 16, true);
    EXPECT_EQ(group->getItemSelect(), 0);
    EXPECT_EQ(group->getHeadButton()->getCaption(), "Move");
    EXPECT_EQ(group->getHeadItem()->getCaption(), "Move");
    // The entry does not stay marked in the list.
    EXPECT_FALSE(static_cast<item*>(group->getWidget(0))->isSelected());

    // The head fires the selection again.
    click(group->getHeadButton());
    // One event came from adding "Move" and one from this click: the head raises the selection
    // even though the index stays 0.
    EXPECT_EQ(events.types.size(), 2u);
    EXPECT_EQ(group->getItemSelect(), 0);
}

TEST_F(buttongroupTest, theListDropsHalfHighAndWiderWhenLong)
{
    struct row {
        int entries;
        float height;
        bool wider;
    };
    // 300 pixels of entries open 150 high with room for the scroll bar;
    // 200 pixels open in full.
    const row rows[] = {{15, 150, true}, {10, 200, false}};
    group->setWidth(40);
    for (const row& r : rows) {
        group->clear();
        fill(r.entries);
        openList();
        ASSERT_TRUE(list()->visible.cV());
        EXPECT_EQ(gui->getSchedule().getPopUp(), list());
        EXPECT_EQ(list()->getParent(), gui->getDesktop());
        EXPECT_FLOAT_EQ(list()->getHeight(), r.height) << r.entries;
        // The list hangs from the group's bottom edge at y = 300, so at 150 high it starts at 150
        // and at 200 high it starts at 100.
        EXPECT_FLOAT_EQ(list()->getPositionY(), 300 - r.height) << r.entries;
        EXPECT_FLOAT_EQ(list()->getPositionX(), 100);
        const float content = list()->computeSlavesMaxWidth();
        // A list cut to half its height has to scroll and is 21 pixels wider than its widest
        // entry; one shown in full gets nothing extra. Either way the group's own 40 pixels are
        // the lower limit.
        EXPECT_FLOAT_EQ(list()->getWidth(), std::max(content + (r.wider ? 21.0f : 0.0f), 40.0f)) << r.entries;
        // The list is drawn above its siblings.
        EXPECT_EQ(gui->getDesktop()->getChildren().back(), list());
        // A second arrow click folds it away.
        openList();
        EXPECT_FALSE(list()->visible.cV());
        EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
    }
    // Never narrower than the group.
    group->setWidth(400);
    openList();
    EXPECT_FLOAT_EQ(list()->getWidth(), 400);
}

TEST_F(buttongroupTest, nearTheBottomTheListOpensWhereThereIsMoreRoom)
{
    struct row {
        int entries;
        float y;
        // Opened upwards, the list starts at the group's top, 10 + 34 = 44. Opened downwards, it
        // ends at the group's bottom, 560 - 100 = 460. Forty entries take 800 pixels, halved to
        // 400, which fits on neither side; the 350 below beat 600 - 350 - 34 = 216 above, so the
        // list is cut to 350 and starts at 0.
        float listY, listHeight;
    };
    // The desktop is 600 high and the group 34.
    const row rows[] = {
        {5, 10, 44, 100},   // no room below: above the group
        {5, 560, 460, 100}, // room below
        {40, 350, 0, 350},  // 400 high: more room below (350) than above (216)
    };
    for (const row& r : rows) {
        group->clear();
        fill(r.entries);
        group->setPosition(100, r.y);
        openList();
        ASSERT_TRUE(list()->visible.cV()) << r.y;
        EXPECT_FLOAT_EQ(list()->getPositionY(), r.listY) << r.y;
        EXPECT_FLOAT_EQ(list()->getHeight(), r.listHeight) << r.y;
        // Closed here so that the next row's arrow click opens the list rather than folds it.
        group->close();
    }
}

TEST_F(buttongroupTest, choosingAnEntryCopiesItToTheHead)
{
    fill(3);
    static_cast<item*>(group->getWidget(2))->setToolTip("third");
    openList();
    click(group->getWidget(2));
    EXPECT_FALSE(list()->visible.cV());
    EXPECT_EQ(group->getItemSelect(), 2);
    EXPECT_EQ(group->getHeadButton()->getCaption(), "entry 2");
    EXPECT_EQ(group->getHeadButton()->getToolTip(), "third");
    EXPECT_EQ(group->getHeadButton()->getSizeIcon(), 20);
    EXPECT_EQ(events.types, std::vector<int>{IN::ITEM_SELECT});

    // Without notifyOnSelect the head changes silently.
    group->notifyOnSelect = false;
    openList();
    click(group->getWidget(1));
    EXPECT_EQ(group->getItemSelect(), 1);
    EXPECT_EQ(group->getHeadButton()->getCaption(), "entry 1");
    EXPECT_EQ(events.types.size(), 1u);

    // Removing any entry selects the first again.
    group->notifyOnSelect = true;
    // Entry 1 is selected at this point and entry 2 is the one removed, so the reset to 0 does not
    // depend on the chosen entry going away.
    EXPECT_TRUE(group->removeAndDeleteWidget(2));
    EXPECT_EQ(group->getItemSelect(), 0);
    EXPECT_EQ(group->getHeadButton()->getCaption(), "entry 0");
}

TEST_F(buttongroupTest, theChosenEntryDoesNotStayMarkedInTheList)
{
    fill(3);
    auto* chosen = static_cast<item*>(group->getWidget(2));
    // A second log, on the entry itself, keeps its events apart from the group's: the entry
    // reports that it lost its mark, while the group reports the selection.
    eventLog entryEvents;
    entryEvents.listen(chosen, {IN::ITEM_SELECT, IN::ITEM_DESELECT});
    openList();
    click(chosen);
    ASSERT_EQ(group->getItemSelect(), 2);
    EXPECT_FALSE(chosen->isSelected());
    EXPECT_EQ(entryEvents.types, std::vector<int>{IN::ITEM_DESELECT});
    // Firing the selection again from the head leaves it unmarked too:
    // once before and once after the group's own selection.
    chosen->onItemSelect(nullptr);
    // Drops what marking the entry raised, leaving the two removals caused by the click on the
    // head.
    entryEvents.types.clear();
    click(group->getHeadButton());
    EXPECT_FALSE(chosen->isSelected());
    EXPECT_EQ(entryEvents.types, (std::vector<int>{IN::ITEM_DESELECT, IN::ITEM_DESELECT}));
}

TEST_F(buttongroupTest, itemSkinOpensAndFiresTheSameWay)
{
    fill(2);
    // The group has a pair of buttons and a pair of items for head and arrow. The skin decides
    // which pair is shown, and both lead to the same list and events.
    group->setSkinAsItem(true);
    EXPECT_FALSE(group->getHeadButton()->visible.cV());
    EXPECT_FALSE(group->getArrowButton()->visible.cV());
    EXPECT_TRUE(group->getHeadItem()->visible.cV());
    EXPECT_TRUE(group->getArrowItem()->visible.cV());
    click(group->getArrowItem());
    EXPECT_TRUE(list()->visible.cV());
    click(group->getWidget(1));
    EXPECT_EQ(group->getHeadItem()->getCaption(), "entry 1");
    click(group->getHeadItem());
    EXPECT_EQ(events.types.size(), 2u);
}

TEST_F(buttongroupTest, disablingTheGroupDisablesArrowListAndAnEmptyHead)
{
    // An empty group starts with its head enabled. From there the head follows the group, and once
    // an entry is selected it follows that entry too. Each assignment shows at once, with no
    // tick() in between.
    EXPECT_TRUE(group->getHeadButton()->enabled.cV());
    group->enabled = false;
    EXPECT_FALSE(group->getArrowButton()->enabled.cV());
    EXPECT_FALSE(list()->enabled.cV());
    EXPECT_FALSE(group->getHeadButton()->enabled.cV());
    group->enabled = true;
    fill(1);
    // With an entry selected the head follows the entry.
    group->getWidget(0)->enabled = false;
    EXPECT_FALSE(group->getHeadButton()->enabled.cV());
    group->getWidget(0)->enabled = true;
    EXPECT_TRUE(group->getHeadButton()->enabled.cV());
}

TEST_F(buttongroupTest, oneDropDownListIsOpenAtATime)
{
    fill(3);
    combobox* combo = gui->addCombobox("combo", nullptr);
    ASSERT_NE(combo, nullptr);
    combo->setPosition(400, 300);
    combo->addItem("a");
    openList();
    ASSERT_TRUE(list()->visible.cV());
    // Opening the combo box's list closes this one.
    click(combo->getDropButton());
    EXPECT_FALSE(list()->visible.cV());
    // The combo box's list has taken over the popup place that the group's list held.
    EXPECT_EQ(gui->getSchedule().getPopUp(), combo->getDropList());
    // A click outside closes the open list through the dispatcher.
    click(gui->getDesktop(), 5, 5);
    EXPECT_FALSE(combo->getDropList()->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
}

TEST_F(buttongroupTest, insideAnOpenMenuTheListLeavesTheMenuOpen)
{
    fill(3);
    menu* m = gui->addMenu("menu", nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->addWidget(group));
    m->show(100, 300);
    gui->render();
    ASSERT_EQ(gui->getSchedule().getPopUp(), m);
    openList();
    EXPECT_TRUE(list()->visible.cV());
    // The menu keeps the popup place. If the nested list took it, as it does outside a menu, the
    // menu holding the group would lose its place as the open popup.
    EXPECT_EQ(gui->getSchedule().getPopUp(), m);
    click(group->getWidget(1));
    EXPECT_EQ(group->getItemSelect(), 1);
    EXPECT_FALSE(list()->visible.cV());
    EXPECT_TRUE(m->visible.cV());
}

TEST_F(buttongroupTest, aDescriptorKeepsEntriesSelectionAndStyle)
{
    fill(3);
    group->setItemSelect(2, false);
    group->setButtonStyle(button::ICON_ABOVE);
    VYR::IO::XML::xmlDocument doc;
    VYR::IO::XML::xmlElement* root = VYR::IO::XML::xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    ASSERT_TRUE(group->saveToXML(root));
    const std::string text = doc.writeTo();
    EXPECT_NE(text.find("ITEM_SELECT=\"2\""), std::string::npos);
    // The style is stored as its number, 2 for ICON_ABOVE, so renumbering BUTTON_STYLE would
    // change the meaning of saved descriptors.
    EXPECT_NE(text.find("BUTTON_STYLE=\"2\""), std::string::npos);

    ASSERT_TRUE(gui->openFromString(text, nullptr, "copy_", true));
    buttongroup* copy = gui->getButtongroup("copy_tools");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getWidgetsCount(), 3);
    EXPECT_EQ(copy->getItemSelect(), 2);
    EXPECT_EQ(copy->getHeadButton()->getCaption(), "entry 2");
    EXPECT_EQ(copy->getButtonStyle(), button::ICON_ABOVE);
}

} // namespace
} // namespace gui_testing
