#include "engine/gui/widgets/button.h"
#include "guiTestSupport.h"

namespace gui_testing {
namespace {

class tooltipTest : public guiFixture {
protected:
    void enter(widget* w, float x, float y)
    {
        input->mouseX = x;
        input->mouseY = y;
        queue(IN::MOUSE_MOVE_ENTER, w, x, y);
    }
};

TEST_F(tooltipTest, ShownAfterTheDelayFromTheFirstArmingBesideTheMouse)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    a->setToolTip("first");
    b->setToolTip("second");
    eventLog log;
    log.listen(b, {46});
    widget* box = gui->getToolTipWidget();
    ASSERT_NE(box, nullptr);
    // A button in the tooltip look: one skin cell, the tooltip colours.
    ASSERT_EQ(box->getClass(), WC_BUTTON);
    EXPECT_EQ(static_cast<button*>(box)->getNormalCell().x, 32);
    EXPECT_EQ(static_cast<button*>(box)->getDownCell().x, 32);
    EXPECT_EQ(box->getColorNormal(), gui->getColor(WCC_TOOLTIP, WCS_NORMAL));
    enter(a, 100, 300);
    tick(0);
    tick(500);
    EXPECT_FALSE(box->visible.cV());
    // Arming again while pending keeps the first deadline.
    enter(b, 120, 300);
    tick(300);
    EXPECT_FALSE(box->visible.cV());
    tick(100);
    ASSERT_TRUE(box->visible.cV());
    EXPECT_EQ(box->getCaption(), "second");
    EXPECT_EQ(log.types, (std::vector<int>{46}));
    // Event 46 carries the pointer's position (y grows upwards, 300 here).
    EXPECT_EQ(log.xs, std::vector<float>{120});
    EXPECT_EQ(log.ys, std::vector<float>{300});
    EXPECT_FLOAT_EQ(box->getPositionMember().x, 136);
    EXPECT_FLOAT_EQ(box->getPositionMember().y, 300 - 16 - box->getSizeMember().y);
    EXPECT_EQ(gui->getToolTipOwner(), nullptr);
    // Leaving the widget takes the shown box away, though nothing else
    // takes the pointer (it left the window).
    queue(IN::MOUSE_MOVE_LEAVE, b, 120, 300);
    tick(0);
    EXPECT_FALSE(box->visible.cV());
}

TEST_F(tooltipTest, LeavingBeforeTheDelayShowsNothingAndEdgesFlipTheBox)
{
    panel* a = gui->addPanel("a", nullptr);
    a->setToolTip("tip text");
    widget* box = gui->getToolTipWidget();
    enter(a, 10, 10);
    tick(0);
    queue(IN::MOUSE_MOVE_LEAVE, a, 10, 10);
    tick(950);
    EXPECT_FALSE(box->visible.cV());

    // Low: raised to y 0. Right edge: flipped to the left of the mouse.
    enter(a, 795, 5);
    tick(0);
    tick(900);
    ASSERT_TRUE(box->visible.cV());
    const float w = box->getSizeMember().x, h = box->getSizeMember().y;
    EXPECT_FLOAT_EQ(box->getPositionMember().x, 795 + 16 - w);
    EXPECT_FLOAT_EQ(box->getPositionMember().y, 0);

    // A box that starts inside the canvas but would end past its right
    // edge is flipped as well.
    enter(gui->getDesktop(), 0, 0);
    tick(0);
    const float straddling = 800 - 16 - w / 2;
    enter(a, straddling, 300);
    tick(0);
    tick(900);
    ASSERT_TRUE(box->visible.cV());
    EXPECT_FLOAT_EQ(box->getPositionMember().x, straddling + 16 - w);

    // Right of the canvas's height but well inside its width: not flipped.
    enter(gui->getDesktop(), 0, 0);
    tick(0);
    enter(a, 650, 300);
    tick(0);
    tick(900);
    ASSERT_TRUE(box->visible.cV());
    ASSERT_LT(650 + 16 + w, 800);
    EXPECT_FLOAT_EQ(box->getPositionMember().x, 650 + 16);

    // Top edge: y + h beyond the canvas moves the box down by h.
    enter(gui->getDesktop(), 0, 0); // hides it
    EXPECT_TRUE(box->visible.cV());
    tick(0);
    EXPECT_FALSE(box->visible.cV());
    enter(a, 10, 598);
    tick(0);
    tick(900);
    EXPECT_FLOAT_EQ(box->getPositionMember().y, 598 - 16 - h);
    (void)w;
}

// Flipped at the lower right corner the box lies under the pointer; the
// pointer still reaches the widget beneath it, so a press there is the
// widget's, however long the pointer rested.
TEST_F(tooltipTest, TheBoxUnderThePointerTakesNoInput)
{
    panel* a = gui->addPanel("a", nullptr);
    a->setPosition(700, 0);
    a->setSize(100, 40);
    a->setToolTip("tip text");
    widget* box = gui->getToolTipWidget();
    enter(a, 795, 5);
    tick(0);
    tick(900);
    ASSERT_TRUE(box->visible.cV());
    const auto at = box->getPositionMember();
    ASSERT_TRUE(795 >= at.x && 795 <= at.x + box->getSizeMember().x && 5 >= at.y && 5 <= at.y + box->getSizeMember().y)
        << "the box covers the pointer";
    EXPECT_EQ(gui->getWidgetBelowMouse(795, 5), a);
}

// Another widget going while the tooltip waits leaves it waiting; its own
// widget going takes it away.
TEST_F(tooltipTest, OnlyTheOwnerGoingCancelsAWaitingTooltip)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    gui->addPanel("other", nullptr);
    a->setToolTip("tip of a");
    b->setToolTip("tip of b");
    widget* box = gui->getToolTipWidget();
    enter(a, 100, 300);
    tick(0);
    ASSERT_TRUE(gui->erase("other"));
    tick(900);
    ASSERT_TRUE(box->visible.cV());
    EXPECT_EQ(box->getCaption(), "tip of a");

    enter(b, 200, 300);
    tick(0);
    EXPECT_FALSE(box->visible.cV());
    ASSERT_TRUE(gui->erase("b"));
    EXPECT_EQ(gui->getToolTipOwner(), nullptr);
    tick(900);
    EXPECT_FALSE(box->visible.cV());
}

TEST_F(tooltipTest, RedirectWidgetLendsItsTooltip)
{
    panel* inner = gui->addPanel("inner", nullptr);
    panel* outer = gui->addPanel("outer", nullptr);
    outer->setToolTip("outer tip");
    inner->setRedirect(outer);
    eventLog log;
    log.listen(outer, {46});
    enter(inner, 50, 400);
    tick(0);
    tick(901);
    EXPECT_EQ(gui->getToolTipWidget()->getCaption(), "outer tip");
    EXPECT_EQ(log.types, (std::vector<int>{46}));
}

} // namespace
} // namespace gui_testing
