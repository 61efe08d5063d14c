#include "engine/gui/widgets/fullscreentitlebar.h"

#include "engine/gui/widgets/button.h"
#include "guiTestSupport.h"
#include "platform/win/messages.h"
#include "platform/window/window.h"

namespace gui_testing {
namespace {

class titleBarTest : public guiFixture {
protected:
    void SetUp() override
    {
        faceAdvance() = 10;
        guiFixture::SetUp();
        bar = dynamic_cast<fullscreentitlebar*>(gui->getWidget(fullscreentitlebar::ID));
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        guiFixture::TearDown();
        faceAdvance() = 7;
    }
    void layoutNow()
    {
        gui->render();
        bar->getWidth();
    }
    fullscreentitlebar* bar = nullptr;
};

TEST_F(titleBarTest, everyControllerHasOneHiddenBarOnItsDesktop)
{
    EXPECT_EQ(bar->getParent(), gui->getDesktop());
    // Over the menus and tool bars the window adds later.
    EXPECT_TRUE(bar->isTopMost());
    EXPECT_FALSE(bar->visible.cV());
    EXPECT_TRUE(bar->getButtonPin()->getCheckable());
    EXPECT_TRUE(bar->getBar()->isPrivate());
}

TEST_F(titleBarTest, sizeFollowsTheCaptionAndTheShownButtonsWithinTheMinimum)
{
    win->setCaption("0123456789"); // 100 pixels
    bar->refresh();
    layoutNow();
    const float h = bar->getTitleLabel()->getHeight();
    // 100 + 33 + 3 x 18 + 5 = 192, raised to the minimum width 320.
    EXPECT_FLOAT_EQ(bar->getWidth(), 320);
    EXPECT_FLOAT_EQ(bar->getHeight(), std::max(24.0f, h + 10));

    win->setCaption(std::string(30, 'x')); // 300 pixels: 392 wide
    bar->refresh();
    layoutNow();
    EXPECT_FLOAT_EQ(bar->getWidth(), 392);

    win->showButtonClose(false);
    win->showButtonRestore(false);
    win->showButtonMinimized(false);
    bar->refresh();
    layoutNow();
    EXPECT_FLOAT_EQ(bar->getWidth(), 338);
    EXPECT_FALSE(bar->getButtonClose()->visible.cV());
    // The caption still starts after the pin (inside the bar's margin).
    const float left = bar->getBar()->getMargin().x;
    EXPECT_FLOAT_EQ(bar->getTitleLabel()->getPositionX(), left + 23);
    EXPECT_FLOAT_EQ(bar->getButtonPin()->getPositionX(), left + 2);
}

TEST_F(titleBarTest, buttonsAreRightAlignedInOrderCloseMaximiseMinimise)
{
    bar->refresh();
    layoutNow();
    // Right edge of the bar's inner area.
    const float w = bar->getBar()->getWidth() - bar->getBar()->getMargin().y;
    EXPECT_FLOAT_EQ(bar->getButtonClose()->getPositionX(), w - 16 - 2);
    EXPECT_FLOAT_EQ(bar->getButtonMaximize()->getPositionX(), w - 16 - 20);
    EXPECT_FLOAT_EQ(bar->getButtonMinimize()->getPositionX(), w - 16 - 38);
    win->showButtonRestore(false);
    bar->refresh();
    layoutNow();
    EXPECT_FLOAT_EQ(bar->getButtonMinimize()->getPositionX(), w - 16 - 20);
}

TEST_F(titleBarTest, slidesTwoPixelsPerFortyMillisecondsAndStopsAtTheStrip)
{
    bar->on();
    layoutNow();
    const float h = bar->getHeight();
    // Switched off at creation, it first slides up to the strip.
    float o = bar->getSlideOffset();
    tick(40);
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), o + 2);
    for (int i = 0; i < 100 && bar->isHiding(); ++i)
        tick(40);
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), h - 4);
    EXPECT_FALSE(bar->getBar()->visible.cV());
    // Then down again, 2 pixels each 40 ms, to 0.
    EXPECT_TRUE(bar->isShowing());
    tick(40);
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), h - 6);
    // The caption and buttons come back with the slide down.
    EXPECT_TRUE(bar->getBar()->visible.cV());
    for (int i = 0; i < 100 && bar->isShowing(); ++i)
        tick(40);
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), 0);
    EXPECT_FLOAT_EQ(bar->getPositionY() + bar->getHeight(), 600);

    // The mouse leaving starts the slide up; entering brings it back.
    queue(IN::MOUSE_MOVE_LEAVE, bar->getBar());
    tick(40);
    EXPECT_TRUE(bar->isHiding());
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), 2);
    queue(IN::MOUSE_MOVE_ENTER, bar->getTitleLabel());
    tick(20);
    EXPECT_TRUE(bar->isShowing());
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), 1);
}

TEST_F(titleBarTest, pinnedBarIgnoresTheMouse)
{
    bar->on();
    for (int i = 0; i < 200 && (bar->isHiding() || bar->isShowing()); ++i)
        tick(40);
    // The pin's icon is skin cell (16, 96) while pinned, (0, 96) when not.
    const widget* pinIcon = bar->getButtonPin()->getLayerBox();
    ASSERT_NE(pinIcon, nullptr);
    bar->getButtonPin()->checked = true;
    EXPECT_FLOAT_EQ(pinIcon->getSkinCell().x, 16);
    EXPECT_FLOAT_EQ(pinIcon->getSkinCell().y, 96);
    queue(IN::MOUSE_MOVE_LEAVE, bar);
    tick(40);
    EXPECT_FALSE(bar->isHiding());
    EXPECT_FLOAT_EQ(bar->getSlideOffset(), 0);
    // Unpinning starts nothing until the mouse moves out or in again.
    bar->getButtonPin()->checked = false;
    EXPECT_FLOAT_EQ(pinIcon->getSkinCell().x, 0);
    EXPECT_FLOAT_EQ(pinIcon->getSkinCell().y, 96);
    tick(40);
    EXPECT_FALSE(bar->isHiding());
    queue(IN::MOUSE_MOVE_LEAVE, bar);
    tick(40);
    EXPECT_TRUE(bar->isHiding());
}

// Without a system window the buttons reach nothing and fail nothing.
TEST_F(titleBarTest, buttonsWithoutASystemWindowDoNothing)
{
    queue(IN::MOUSE_LEFT_CLICK, bar->getButtonClose());
    queue(IN::MOUSE_LEFT_CLICK, bar->getButtonMinimize());
    queue(IN::MOUSE_LEFT_CLICK, bar->getButtonMaximize());
    tick();
    EXPECT_FALSE(win->isFullScreen());
}

} // namespace
} // namespace gui_testing
