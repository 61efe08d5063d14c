/*
 * Builds buttons through the GUI controller and checks their size, the placement of icon and
 * caption, events and saved attributes against fixed pixel numbers. Input goes in with queue() and
 * is checked after tick(), or comes from click(); placement and drawing are checked after
 * gui->render(). The x of the skin cell tells the states apart throughout: 48 at rest, 64 hovered,
 * 80 pressed or checked.
 */
#include "widgetsTestSupport.h"

#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"

namespace gui_testing {
namespace {

using buttonTest = widgetFixture;

TEST_F(buttonTest, NewButtonShowsItsCaptionCentredAndHidesTheIcon)
{
    button* b = gui->addButton("b", nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getWidth(), 100);
    EXPECT_FLOAT_EQ(b->getHeight(), 24);
    EXPECT_EQ(b->getCaption(), "button");
    EXPECT_EQ(b->getButtonStyle(), button::CAPTION_ONLY);
    ASSERT_NE(b->getIconBox(), nullptr);
    EXPECT_EQ(b->getIconBox()->getId(), "b_ICON");
    EXPECT_EQ(b->getCaptionLabel()->getId(), "b_CAPTION");
    EXPECT_FALSE(b->getIconBox()->visible.cV());
    EXPECT_FLOAT_EQ(b->getIconBox()->getWidth(), 16);
    EXPECT_EQ(b->getIcon(), "GUI_NULL_ICON");
    EXPECT_TRUE(b->getCaptionLabel()->isPrivate());
    // The label is a private child that names the button as its redirect target, so code that
    // meets the label can get back to b.
    EXPECT_EQ(b->getCaptionLabel()->getRedirect(), b);
    EXPECT_EQ(b->getCaptionLabel()->getCaption(), "button");
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 48);
    EXPECT_FALSE(b->setIcon(std::string()));
    EXPECT_EQ(b->getIcon(), "GUI_NULL_ICON");
}

TEST_F(buttonTest, CaptionAutosizeByStyle)
{
    // The caption takes 40 x 12, and CAPTION_ONLY adds 10 across and 14 down: 50 x 26. An icon
    // beside it adds its 16 pixels and a gap of 5 to the width, 50 + 21 = 71; an icon above adds
    // the same 21 to the height, 26 + 21 = 47. ICON_ONLY keeps the initial 100 x 24.
    struct row {
        button::BUTTON_STYLE style;
        float w, h;
    } rows[] = {{button::ICON_LEFT, 71, 26}, {button::ICON_RIGHT, 71, 26}, {button::ICON_ABOVE, 50, 47},
        {button::CAPTION_ONLY, 50, 26}, {button::ICON_ONLY, 100, 24}};
    int n = 0;
    for (const row& r : rows) {
        button* b = gui->addButton(std::string("b").append(std::to_string(n++)), nullptr);
        b->setIdFont("F12", false);
        // Font and style come first, because the size that setCaptionAutosize() computes depends
        // on both.
        b->setButtonStyle(r.style);
        b->setCaptionAutosize(std::string("abcd"), true); // 40 x 12
        EXPECT_FLOAT_EQ(b->getWidth(), r.w) << r.style;
        EXPECT_FLOAT_EQ(b->getHeight(), r.h) << r.style;
    }
}

TEST_F(buttonTest, StylesPlaceTheIconAndTheCaptionBesideEachOther)
{
    button* b = gui->addButton("b", nullptr);
    b->setButtonStyle(button::ICON_LEFT);
    gui->render();
    EXPECT_TRUE(b->getIconBox()->visible.cV());
    EXPECT_FLOAT_EQ(b->getIconBox()->getPositionX(), 5);
    EXPECT_FLOAT_EQ(b->getCaptionLabel()->getPositionX(), 5 + 16 + 5);
    EXPECT_FLOAT_EQ(b->getCaptionLabel()->getWidth(), 90 - 21);
    b->setButtonStyle(button::ICON_ONLY);
    EXPECT_FALSE(b->getCaptionLabel()->visible.cV());

    // A 100 x 60 button (inside 90 x 50 at (5, 5)) whose icon grows to 24
    // after its style is set: the caption keeps clear of the icon.
    struct row {
        // Positions count from the bottom left, so "above" means a larger y: the icon sits at 5 +
        // 50 - 24 = 31 and the caption keeps the 21 pixels from y = 5 up. An icon beside the
        // caption is centred in height, 5 + 25 - 12 = 18.
        button::BUTTON_STYLE style;
        float iconX, iconY, captionX, captionY, captionW, captionH;
    } rows[] = {
        {button::ICON_LEFT, 5, 18, 5 + 29, 5, 90 - 29, 50},
        {button::ICON_RIGHT, 5 + 90 - 24, 18, 5, 5, 90 - 29, 50},
        {button::ICON_ABOVE, 5 + 45 - 12, 5 + 50 - 24, 5, 5, 90, 50 - 29},
    };
    int n = 0;
    for (const row& r : rows) {
        button* s = gui->addButton(std::string("s").append(std::to_string(n++)), nullptr);
        s->setSize(100, 60);
        s->setButtonStyle(r.style);
        s->setSizeIcon(24);
        gui->render();
        widget* icon = s->getIconBox();
        widget* caption = s->getCaptionLabel();
        EXPECT_FLOAT_EQ(icon->getPositionX(), r.iconX) << r.style;
        EXPECT_FLOAT_EQ(icon->getPositionY(), r.iconY) << r.style;
        EXPECT_FLOAT_EQ(caption->getPositionX(), r.captionX) << r.style;
        EXPECT_FLOAT_EQ(caption->getPositionY(), r.captionY) << r.style;
        EXPECT_FLOAT_EQ(caption->getWidth(), r.captionW) << r.style;
        EXPECT_FLOAT_EQ(caption->getHeight(), r.captionH) << r.style;
    }
}

TEST_F(buttonTest, PressShiftsTheContentUntilReleaseOrDragEnd)
{
    button* b = gui->addButton("b", nullptr);
    ASSERT_TRUE(b->addLayer(16, 80, WCC_CUSTOM_WIDGET));
    const widget::point3f pressed(2, -1, 0), rest(0, 0, 0);
    // Both ways of ending a press have to undo the shift. The second pass presses the same button
    // again, so it also shows that the first left nothing behind.
    for (IN::EVENT_TYPE release : {IN::MOUSE_LEFT_UP, IN::MOUSE_LEFT_DRAG_LEAVE}) {
        queue(IN::MOUSE_LEFT_DOWN, b);
        tick();
        EXPECT_FLOAT_EQ(b->getSkinCell().x, 80);
        for (widget* w : {static_cast<widget*>(b), static_cast<widget*>(b->getIconBox()), b->getCaptionLabel(),
                 static_cast<widget*>(b->getLayerBox())})
            EXPECT_EQ(w->getContentOffset(), pressed) << w->getId();
        queue(release, b);
        tick();
        for (widget* w : {static_cast<widget*>(b), static_cast<widget*>(b->getIconBox()), b->getCaptionLabel(),
                 static_cast<widget*>(b->getLayerBox())})
            EXPECT_EQ(w->getContentOffset(), rest) << w->getId();
        // Back to the hovered cell, not the resting one: ending a press does not by itself put the
        // button at rest.
        EXPECT_FLOAT_EQ(b->getSkinCell().x, 64);
    }
}

TEST_F(buttonTest, CheckableButtonTogglesRaisesCheckedEventsAndStaysDown)
{
    button* b = gui->addButton("b", nullptr);
    eventLog events;
    events.listen(b, {IN::CHECKED, IN::UNCHECKED});
    b->setCheckable(true);
    // Starts the log afresh so that only the click's events are compared, whatever setCheckable()
    // may have raised.
    events.types.clear();
    click(b);
    EXPECT_TRUE(b->checked.cV());
    EXPECT_EQ(events.types, std::vector<int>{IN::CHECKED});
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 80);
    EXPECT_EQ(b->getContentOffset(), widget::point3f(2, -1, 0));
    EXPECT_TRUE(b->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));
    // Checking widens the button by 2 pixels, and unchecking has to take them off again, or the
    // width would creep up with each toggle.
    EXPECT_FLOAT_EQ(b->getWidth(), 102);
    // Leaving and releasing keep it pressed.
    queue(IN::MOUSE_MOVE_LEAVE, b);
    queue(IN::MOUSE_LEFT_UP, b);
    tick();
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 80);
    EXPECT_EQ(b->getContentOffset(), widget::point3f(2, -1, 0));
    click(b);
    EXPECT_FALSE(b->checked.cV());
    EXPECT_EQ(events.types, (std::vector<int>{IN::CHECKED, IN::UNCHECKED}));
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 48);
    EXPECT_EQ(b->getContentOffset(), widget::point3f(0, 0, 0));
    EXPECT_FALSE(b->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));
    EXPECT_FLOAT_EQ(b->getWidth(), 100);

    // A plain button ignores clicks as far as checked goes.
    button* plain = gui->addButton("p", nullptr);
    click(plain);
    EXPECT_FALSE(plain->checked.cV());
}

TEST_F(buttonTest, FlatButtonDrawsItsBackgroundOnlyWhileHovered)
{
    button* b = gui->addButton("b", nullptr);
    b->setFlat(true);
    auto drawn = [&] {
        // Emptied first, since a "draw b" left from an earlier frame would make a hidden
        // background look drawn.
        wp->log.clear();
        gui->render();
        return std::find(wp->log.begin(), wp->log.end(), "draw b") != wp->log.end();
    };
    EXPECT_FALSE(drawn());
    queue(IN::MOUSE_MOVE_ENTER, b);
    tick();
    EXPECT_TRUE(drawn());
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 64);
    queue(IN::MOUSE_MOVE_LEAVE, b);
    tick();
    EXPECT_FALSE(drawn());
    EXPECT_FLOAT_EQ(b->getSkinCell().x, 48);
    // Checked, it shows its pressed background with the mouse elsewhere.
    b->setCheckable(true);
    // Assigning checked directly is enough to bring the background in and out; no click or tick()
    // is needed before the next frame.
    b->checked = true;
    EXPECT_TRUE(drawn());
    b->checked = false;
    EXPECT_FALSE(drawn());
    b->setFlat(false);
    EXPECT_TRUE(drawn());
}

TEST_F(buttonTest, DescriptorAttributesRoundTrip)
{
    button* b = gui->addButton("b", nullptr);
    b->setCheckable(true);
    b->setFlat(true);
    b->setButtonStyle(button::ICON_ABOVE);
    b->setSizeIcon(24);
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/button.aui";
    ASSERT_TRUE(b->saveToXML(path));
    // The prefix "c_" goes in front of the ids read, so the saved "b" comes back as "c_b" beside
    // the original instead of colliding with it.
    ASSERT_TRUE(gui->openFromFile(path, nullptr, "c_", true));
    button* c = gui->getButton("c_b");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->getCheckable());
    EXPECT_TRUE(c->getFlat());
    EXPECT_EQ(c->getButtonStyle(), button::ICON_ABOVE);
    EXPECT_EQ(c->getSizeIcon(), 24);
    EXPECT_EQ(c->getIcon(), "GUI_NULL_ICON");
}

} // namespace
} // namespace gui_testing
