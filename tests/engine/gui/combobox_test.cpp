#include "widgetsTestSupport.h"

#include "engine/gui/widgets/combobox.h"
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/widgetgroup.h"

#include <functional>

namespace gui_testing {
namespace {

class comboboxTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        combo = gui->addCombobox("combo", nullptr);
        ASSERT_NE(combo, nullptr);
        combo->setPosition(100, 300);
        events.listen(combo, {IN::ITEM_SELECT});
        // Content heights below count the entries alone.
        combo->getDropList()->getMargin() = widget::point4f(0, 0, 0, 0);
    }
    // Entries of 20 pixels each (icon 20).
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            combo->addItem(GUI_NULL_ICON, "entry " + std::to_string(i), 20, true);
    }
    void open() { click(combo->getDropButton()); }
    combobox* combo = nullptr;
    eventLog events;
};

TEST_F(comboboxTest, TheFirstEntryIsSelectedAtOnce)
{
    EXPECT_EQ(combo->getClass(), WC_COMBOBOX);
    EXPECT_FLOAT_EQ(combo->getWidth(), 100);
    EXPECT_FLOAT_EQ(combo->getHeight(), 20);
    EXPECT_EQ(combo->getItemSelect(), -1);
    EXPECT_EQ(combo->getItemCaptionSelect(), "");
    fill(3);
    EXPECT_EQ(combo->getItemSelect(), 0);
    EXPECT_EQ(combo->getItemCaptionSelect(), "entry 0");
    EXPECT_EQ(combo->getSelectedLabel()->getCaption(), "entry 0");
    // The convenience forms add with notification.
    EXPECT_EQ(events.types, std::vector<int>{IN::ITEM_SELECT});
    // The box fills the inner width less 21 from the left margin; in it, 5
    // in, the 20-pixel icon, then 5 of gap and the caption.
    combo->getMargin() = widget::point4f(3, 0, 0, 0);
    combo->refresh();
    gui->render();
    EXPECT_FLOAT_EQ(combo->getBoxPanel()->getAbsolutePos().x, 100 + 3);
    EXPECT_FLOAT_EQ(combo->getBoxPanel()->getWidth(), 100 - 3 - 21);
    EXPECT_FLOAT_EQ(combo->getSelectedIcon()->getAbsolutePos().x, 103 + 5);
    EXPECT_FLOAT_EQ(combo->getSelectedLabel()->getAbsolutePos().x, 108 + 20 + 5);
}

TEST_F(comboboxTest, SelectingByProgramAndByClick)
{
    fill(3);
    events.types.clear();
    eventLog itemEvents;
    itemEvents.listen(combo->getWidget(0), {IN::ITEM_DESELECT});
    itemEvents.listen(combo->getWidget(2), {IN::ITEM_SELECT});
    EXPECT_TRUE(combo->setItemSelect(2, true));
    EXPECT_EQ(events.types, std::vector<int>{IN::ITEM_SELECT});
    EXPECT_EQ(itemEvents.types, (std::vector<int>{IN::ITEM_DESELECT, IN::ITEM_SELECT}));
    // The same position refreshes the box and raises nothing.
    EXPECT_TRUE(combo->setItemSelect(2, true));
    EXPECT_EQ(events.types.size(), 1u);
    // A click on an entry selects it and closes the list; the entry that
    // was selected is told it lost the selection, the clicked one that it
    // has it.
    eventLog left, clicked;
    left.listen(combo->getWidget(2), {IN::ITEM_SELECT, IN::ITEM_DESELECT});
    clicked.listen(combo->getWidget(1), {IN::ITEM_SELECT, IN::ITEM_DESELECT});
    open();
    ASSERT_TRUE(combo->getDropList()->visible.cV());
    click(combo->getWidget(1));
    EXPECT_EQ(combo->getItemSelect(), 1);
    EXPECT_EQ(events.types.size(), 2u);
    EXPECT_EQ(left.types, std::vector<int>{IN::ITEM_DESELECT});
    EXPECT_EQ(clicked.types, std::vector<int>{IN::ITEM_SELECT});
    EXPECT_FALSE(combo->getDropList()->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
    // A position that names nothing, without events, clears the box.
    EXPECT_TRUE(combo->setItemSelect(7, false));
    EXPECT_EQ(combo->getItemSelect(), -1);
    EXPECT_EQ(combo->getSelectedLabel()->getCaption(), "");
}

TEST_F(comboboxTest, RemovingTheSelectedEntrySelectsTheFirst)
{
    fill(3);
    combo->setItemSelect(1, false);
    EXPECT_TRUE(combo->removeAndDeleteWidget(1));
    EXPECT_EQ(combo->getItemSelect(), 0);
    EXPECT_EQ(combo->getItemCaptionSelect(), "entry 0");
    combo->removeAndDeleteWidget(0);
    combo->removeAndDeleteWidget(0);
    EXPECT_EQ(combo->getItemSelect(), -1);
    EXPECT_EQ(combo->getSelectedLabel()->getCaption(), "");
}

// Any removal while an entry other than the first is selected makes the
// first entry the selection, with the events of a change: 38 on the entry
// that was selected, wherever the removal moved it, then 37 on the combo
// box and on the first entry.
TEST_F(comboboxTest, ARemovalMovesTheSelectionToTheFirstEntryAndTellsTheOldOne)
{
    const struct {
        const char* what;
        int removed;
        const char* firstAfter;
    } cases[] = {
        {"an entry before the selected one", 1, "entry 0"},
        {"an entry after the selected one", 3, "entry 0"},
        {"the first entry", 0, "entry 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        combo->clear();
        fill(4);
        combo->setItemSelect(2, false);
        widget* selected = combo->getWidget(2);
        widget* first = combo->getWidget(c.removed == 0 ? 1 : 0);
        eventLog old, now;
        old.listen(selected, {IN::ITEM_SELECT, IN::ITEM_DESELECT});
        now.listen(first, {IN::ITEM_SELECT, IN::ITEM_DESELECT});
        events.types.clear();
        ASSERT_TRUE(combo->removeAndDeleteWidget(c.removed));
        EXPECT_EQ(combo->getItemSelect(), 0);
        EXPECT_EQ(combo->getItemCaptionSelect(), c.firstAfter);
        EXPECT_EQ(combo->getSelectedLabel()->getCaption(), c.firstAfter);
        EXPECT_EQ(old.types, std::vector<int>{IN::ITEM_DESELECT});
        EXPECT_EQ(now.types, std::vector<int>{IN::ITEM_SELECT});
        EXPECT_EQ(events.types, std::vector<int>{IN::ITEM_SELECT});
    }
    // Removed without deletion, the selected entry itself is the one told.
    combo->clear();
    fill(3);
    combo->setItemSelect(2, false);
    widget* selected = combo->getWidget(2);
    eventLog old;
    old.listen(selected, {IN::ITEM_DESELECT});
    ASSERT_TRUE(combo->removeWidget(2));
    EXPECT_EQ(old.types, std::vector<int>{IN::ITEM_DESELECT});
    EXPECT_EQ(combo->getItemCaptionSelect(), "entry 0");
}

TEST_F(comboboxTest, TheListOpensHalfHighAndWiderWhenLong)
{
    fill(15); // 300 pixels of entries
    combo->setWidth(40);
    open();
    widgetgroup* list = combo->getDropList();
    ASSERT_TRUE(list->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), list);
    EXPECT_EQ(list->getParent(), gui->getDesktop());
    EXPECT_FLOAT_EQ(list->getHeight(), 150);
    // Room for the scroll bar (21) beside the widest entry, "entry 10": the
    // 20-pixel icon, 5 of gap and 8 characters of 7 pixels.
    EXPECT_FLOAT_EQ(list->getWidth(), 20 + 5 + 8 * 7 + 21);
    EXPECT_FLOAT_EQ(list->getPositionY(), 300 - 150);
    // The list is above its siblings.
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), list);
    // A click outside closes it through the dispatcher.
    click(gui->getDesktop(), 5, 5);
    EXPECT_FALSE(list->visible.cV());
    // 240 pixels open in full.
    combo->clear();
    fill(12);
    open();
    EXPECT_FLOAT_EQ(list->getHeight(), 240);
    EXPECT_FLOAT_EQ(list->getWidth(), 20 + 5 + 8 * 7);
    // A second click on the button closes it.
    open();
    EXPECT_FALSE(list->visible.cV());
}

TEST_F(comboboxTest, NearTheBottomTheListOpensUpwards)
{
    fill(5); // 100 pixels
    combo->setPosition(100, 10);
    open();
    widgetgroup* list = combo->getDropList();
    EXPECT_FLOAT_EQ(list->getPositionY(), 30);
    EXPECT_FLOAT_EQ(list->getHeight(), 100);
}

TEST_F(comboboxTest, WithoutACanvasAncestorTheDesktopHoldsTheList)
{
    fill(3);
    // A tree that no canvas holds (the widget base would re-attach it to
    // the desktop, so the link is cut below it).
    combo->VYR::SYSTEM::linker::disconnectFromAllMaster();
    ASSERT_EQ(combo->getCanvas(), nullptr);
    open();
    widgetgroup* list = combo->getDropList();
    EXPECT_TRUE(list->visible.cV());
    EXPECT_EQ(list->getParent(), gui->getDesktop());
    EXPECT_FLOAT_EQ(list->getPositionY(), 300 - 60);
    combo->connect(gui->getDesktop(), true);
}

TEST_F(comboboxTest, ADescriptorKeepsEntriesAndTheSelection)
{
    fill(3);
    combo->setItemSelect(2, false);
    VYR::IO::XML::xmlDocument doc;
    VYR::IO::XML::xmlElement* root = VYR::IO::XML::xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    ASSERT_TRUE(combo->saveToXML(root));
    const std::string text = doc.writeTo();
    EXPECT_NE(text.find("ITEM_SELECT=\"2\""), std::string::npos);
    ASSERT_TRUE(gui->openFromString(text, nullptr, "copy_", true));
    combobox* copy = gui->getCombobox("copy_combo");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getWidgetsCount(), 3);
    EXPECT_EQ(copy->getItemSelect(), 2);
    EXPECT_EQ(copy->getItemCaptionSelect(), "entry 2");
    EXPECT_EQ(copy->getSelectedLabel()->getCaption(), "entry 2");
}

// Inside an open pop-up, a menu or any other (here a list of its own), the
// combo box's list opens beside it and leaves it open, and so does choosing
// an entry; a list opened outside it takes the pop-up's place and closes it.
TEST_F(comboboxTest, InsideAnOpenPopUpTheListLeavesThePopUpOpen)
{
    fill(3);
    combobox* outside = gui->addCombobox("outside", nullptr);
    ASSERT_NE(outside, nullptr);
    outside->setPosition(400, 300);
    outside->addItem("other");
    const struct {
        const char* what;
        std::function<widget*()> open;
    } popUps[] = {
        {"a menu",
            [&]() -> widget* {
                menu* m = gui->addMenu("menu", nullptr);
                if (m && m->addWidget(combo))
                    m->show(100, 300);
                return m;
            }},
        {"a widget group",
            [&]() -> widget* {
                widgetgroup* g = gui->addWidgetgroup("group", nullptr);
                if (!g || !g->addWidget(combo))
                    return nullptr;
                g->setRect2D(80, 200, 200, 150);
                g->visible = true;
                gui->getSchedule().setPopUp(g);
                return g;
            }},
    };
    for (const auto& p : popUps) {
        SCOPED_TRACE(p.what);
        widget* pop = p.open();
        ASSERT_NE(pop, nullptr);
        combo->setPosition(10, 100);
        gui->render();
        ASSERT_EQ(gui->getSchedule().getPopUp(), pop);
        open();
        widgetgroup* list = combo->getDropList();
        EXPECT_TRUE(list->visible.cV());
        EXPECT_TRUE(pop->visible.cV());
        EXPECT_EQ(gui->getSchedule().getPopUp(), pop);
        const int other = combo->getItemSelect() == 2 ? 1 : 2;
        click(combo->getWidget(other));
        EXPECT_EQ(combo->getItemSelect(), other);
        EXPECT_FALSE(list->visible.cV());
        EXPECT_TRUE(pop->visible.cV());

        click(outside->getDropButton());
        EXPECT_TRUE(outside->getDropList()->visible.cV());
        EXPECT_FALSE(pop->visible.cV());
        EXPECT_EQ(gui->getSchedule().getPopUp(), outside->getDropList());
        outside->close();
    }
}

} // namespace
} // namespace gui_testing
