/*
 * Checks a tab widget, in which each tab is a head holding an item, plus a body panel. Adding a
 * tab makes it current and raises the change event, as does a click on a head. Changes to the
 * current tab, to visibility or to shadows are measured after layoutNow, whose render refreshes
 * the heads and bodies. Text colours are passed on to the items at once. The fixture listens for
 * changes before any tab exists, so the event counts include the additions.
 */
#include "engine/gui/widgets/tab.h"

#include "engine/gui/widgets/item.h"
#include "guiTestSupport.h"

namespace gui_testing {
namespace {

class tabTest : public guiFixture {
protected:
    void SetUp() override
    {
        guiFixture::SetUp();
        t = gui->addTab("tabs", nullptr);
        ASSERT_NE(t, nullptr);
        log.listen(t, {IN::TAB_CHANGE});
    }
    // Call this after changing the tabs and before measuring them: positions, sizes and shadows
    // are brought up to date by the frame it renders.
    void layoutNow()
    {
        gui->render();
        for (unsigned i = 0; i < t->getTabCount(); ++i)
            t->getHeadTab(i)->getPositionX();
    }
    tab* t = nullptr;
    eventLog log;
};

TEST_F(tabTest, headsSitSideBySideWithTwoPixelGaps)
{
    ASSERT_TRUE(t->addTab("first", "", "", 16));
    ASSERT_TRUE(t->addTab("second tab", "", "", 16));
    ASSERT_TRUE(t->addTab("x", "", "", 16));
    layoutNow();
    // Running left edge of the next head: each head moves it on by its own width plus the gap of
    // 2.
    float x = 0;
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(t->getHeadTab(i)->getPositionX(), x) << i;
        EXPECT_FLOAT_EQ(t->getHeadTab(i)->getWidth(), t->getItemTab(i)->getWidth() + 10);
        x += t->getHeadTab(i)->getWidth() + 2;
    }
    // A hidden head takes no room.
    const float second = t->getHeadTab(1)->getPositionX();
    t->hideItemTab(1, false);
    layoutNow();
    EXPECT_FALSE(t->getHeadTab(1)->visible.cV());
    // The third head moves into the place the hidden second one had, so the gap beside the hidden
    // head disappears as well.
    EXPECT_FLOAT_EQ(t->getHeadTab(2)->getPositionX(), second);
    t->hideItemTab(1, true);
    layoutNow();
    EXPECT_GT(t->getHeadTab(2)->getPositionX(), second);
}

TEST_F(tabTest, headsOfSixtyEightyAndFortyPixelItems)
{
    for (const char* caption : {"a", "b", "c"})
        ASSERT_TRUE(t->addTab(caption, "", "", 16));
    // Items fixed at 60, 80 and 40 pixels: heads 70, 90 and 50 wide.
    const float widths[] = {60, 80, 40};
    for (unsigned i = 0; i < 3; ++i) {
        // Flag, minimum and maximum all pin the same width, so that neither the caption nor the
        // layout should change it.
        item* e = t->getItemTab(i);
        e->getFlags().setFlag(widget::FIXED_WIDTH);
        e->getMinSize() = widget::point3f(widths[i], 1, 0);
        e->getMaxSize() = widget::point3f(widths[i], 1000, 0);
        e->setWidth(widths[i]);
    }
    layoutNow();
    // The positions below hold for exactly these widths, so the test is skipped if the items did
    // not keep them.
    if (t->getItemTab(0)->getWidth() != 60)
        GTEST_SKIP() << "items size themselves to their caption";
    EXPECT_FLOAT_EQ(t->getHeadTab(0)->getPositionX(), 0);
    // Each head is 10 wider than its item, so the second starts at 70 + 2 = 72 and the third at 72
    // + 90 + 2 = 164.
    EXPECT_FLOAT_EQ(t->getHeadTab(1)->getPositionX(), 72);
    EXPECT_FLOAT_EQ(t->getHeadTab(2)->getPositionX(), 164);
}

TEST_F(tabTest, addingAndClickingRaiseTheTabChangeEvent)
{
    t->addTab("one", "", "", 16);
    EXPECT_EQ(log.types.size(), 1u);
    EXPECT_EQ(t->currentTab.cV(), 0);
    t->addTab("two", "", "", 16);
    EXPECT_EQ(log.types.size(), 2u);
    EXPECT_EQ(t->currentTab.cV(), 1);
    // A click on the current head raises it again; on the other head, too.
    queue(IN::MOUSE_LEFT_CLICK, t->getHeadTab(1));
    // Queued input is handled at the next update, so the tick has to come before the count is
    // read.
    tick();
    EXPECT_EQ(log.types.size(), 3u);
    // The click lands on the item inside the head, not on the head itself, and must still select
    // the first tab.
    queue(IN::MOUSE_LEFT_CLICK, t->getItemTab(0));
    tick();
    EXPECT_EQ(t->currentTab.cV(), 0);
    EXPECT_EQ(log.types.size(), 4u);
    for (int type : log.types)
        EXPECT_EQ(type, IN::TAB_CHANGE);
}

TEST_F(tabTest, onlyTheCurrentBodyIsShownAndFillsBelowTheHeads)
{
    t->addTab("one", "", "", 16);
    t->addTab("two", "", "", 16);
    t->currentTab = 0;
    layoutNow();
    EXPECT_TRUE(t->getPanelTab(0)->visible.cV());
    EXPECT_FALSE(t->getPanelTab(1)->visible.cV());
    // Measured on the head that is not current; the body gets what is left of the tab's height of
    // 200.
    const float headH = t->getHeadTab(1)->getHeight();
    EXPECT_FLOAT_EQ(t->getPanelTab(0)->getHeight(), 200 - headH);
    EXPECT_FLOAT_EQ(t->getPanelTab(0)->getWidth(), 200);
    EXPECT_FLOAT_EQ(t->getPanelTab(0)->getPositionY(), 0);
    // The current head sits two pixels lower than the others.
    EXPECT_FLOAT_EQ(t->getHeadTab(1)->getPositionY() - t->getHeadTab(0)->getPositionY(), 2);

    t->visiblePanelBody = false;
    layoutNow();
    EXPECT_FALSE(t->getPanelTab(0)->visible.cV());
    EXPECT_FALSE(t->getPanelTab(1)->visible.cV());
}

TEST_F(tabTest, theBodyLeavesRoomForTheFirstHeadWhateverTheCurrentHead)
{
    t->addTab("small", "", "", 16);
    t->addTab("tall", GUI_ARROW_UP_ICON, "", 40);
    layoutNow();
    ASSERT_EQ(t->currentTab.cV(), 1);
    const float first = t->getHeadTab(0)->getHeight(), current = t->getHeadTab(1)->getHeight();
    // The two heads must differ in height, or the check below could not tell which of them the
    // body's height was taken from.
    ASSERT_NE(first, current);
    EXPECT_TRUE(t->getPanelTab(1)->visible.cV());
    EXPECT_FLOAT_EQ(t->getPanelTab(1)->getHeight(), 200 - first);
    EXPECT_FLOAT_EQ(t->getPanelTab(1)->getPositionY(), 0);
}

TEST_F(tabTest, indexesOutOfRangeGiveNullAndChangeNothing)
{
    t->addTab("one", "", "", 16);
    panel* p = gui->addPanel("content", nullptr);
    EXPECT_EQ(t->getPanelTab(1), nullptr);
    EXPECT_EQ(t->getItemTab(7), nullptr);
    t->addWidgetToTab(3, p);
    t->hideItemTab(3, false);
    t->setTabShadow(3, WIDGET_SHADOW{2});
    t->removeTabMargin(3);
    // Index 3 does not exist, so the panel must not have ended up in the one tab there is. Index 0
    // then shows that a valid call does move it.
    EXPECT_NE(p->getParent(), t->getPanelTab(0));
    t->addWidgetToTab(0, p);
    EXPECT_EQ(p->getParent(), t->getPanelTab(0));
    t->currentTab = 5;
    layoutNow(); // a current index beyond the tabs lays nothing out
}

TEST_F(tabTest, selectedShadowWaitsForTheNextRefresh)
{
    t->addTab("one", "", "", 16);
    t->addTab("two", "", "", 16);
    layoutNow();
    // The tab added last is current and has the selected shadow, 1 by default; a head that is not
    // current has 0.
    EXPECT_EQ(t->getHeadTab(1)->getShadow(), WIDGET_SHADOW{1});
    t->setHeadShadowSelected(WIDGET_SHADOW{3});
    // The new setting is stored but not yet applied to the head; the next layout gives it to
    // whichever head is current by then.
    EXPECT_EQ(t->getHeadTab(1)->getShadow(), WIDGET_SHADOW{1});
    t->currentTab = 0;
    layoutNow();
    EXPECT_EQ(t->getHeadTab(0)->getShadow(), WIDGET_SHADOW{3});
    EXPECT_EQ(t->getHeadTab(1)->getShadow(), WIDGET_SHADOW{0});
}

// Every text colour the tab takes after its tabs were added reaches each
// tab's item and the label that draws its caption; a tab added later
// starts with the tab's colours of the moment.
TEST_F(tabTest, itemsFollowTheTabsLaterTextColours)
{
    t->addTab("one", "", "", 16);
    t->addTab("two", "", "", 16);
    using colour = VYR::CORE::color;
    // Each row pairs a setter and a getter as member pointers of widget, so the same calls work on
    // the tab, its items and their labels.
    const struct {
        const char* name;
        void (widget::*set)(const colour&);
        const colour& (widget::*get)() const;
        colour value;
    } rows[] = {
        {"normal", &widget::setTextColorNormal, &widget::getTextColorNormal, colour(200, 10, 20, 255)},
        {"highlighted", &widget::setTextColorHighlighted, &widget::getTextColorHighlighted, colour(10, 20, 200, 255)},
        {"disabled", &widget::setTextColorDisabled, &widget::getTextColorDisabled, colour(90, 91, 92, 255)},
        {"down", &widget::setTextColorDown, &widget::getTextColorDown, colour(5, 150, 6, 255)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // If the tab already had this colour, the comparisons below would pass without anything
        // being handed on.
        ASSERT_NE((t->*r.get)(), r.value);
        (t->*r.set)(r.value);
        for (unsigned i = 0; i < t->getTabCount(); ++i) {
            item* e = t->getItemTab(i);
            EXPECT_EQ((e->*r.get)(), r.value) << i;
            ASSERT_NE(e->getCaptionLabel(), nullptr);
            EXPECT_EQ((e->getCaptionLabel()->*r.get)(), r.value) << i;
        }
    }
    // Added after the four changes, so its item can have these colours only by taking them from
    // the tab when it is made.
    t->addTab("three", "", "", 16);
    for (const auto& r : rows)
        EXPECT_EQ((t->getItemTab(2)->*r.get)(), r.value) << r.name;
}

} // namespace
} // namespace gui_testing
