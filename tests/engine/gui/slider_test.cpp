#include "widgetsTestSupport.h"

#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/slider.h"

namespace gui_testing {
namespace {

class sliderTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        s = gui->addSlider("s", nullptr);
        ASSERT_NE(s, nullptr);
        s->setPosition(100, 100);
        gui->render();
        events.listen(s, {IN::VALUE_CHANGE});
    }
    // A click at a share of the track's length.
    void clickAt(float share)
    {
        const widget::point3f t = s->getTrack()->getAbsolutePos();
        click(s->getTrack(), t.x + share * s->getTrack()->getWidth(), t.y + 8);
    }
    slider* s = nullptr;
    eventLog events;
};

TEST_F(sliderTest, NewSliderPutsTheCursorAtTheLeftEnd)
{
    EXPECT_EQ(s->getClass(), WC_SLIDER);
    EXPECT_FLOAT_EQ(s->getWidth(), 200);
    EXPECT_FLOAT_EQ(s->getHeight(), 16);
    EXPECT_FLOAT_EQ(s->getTrack()->getWidth(), 184);
    EXPECT_FLOAT_EQ(s->getTrack()->getHeight(), 16);
    EXPECT_FLOAT_EQ(s->getCursor()->getWidth(), 16);
    EXPECT_FLOAT_EQ(s->getCursor()->getHeight(), 16);
    EXPECT_FLOAT_EQ(offsetH(s->getCursor()), -92);
    EXPECT_FLOAT_EQ(s->getCursor()->getPositionX(), 100 - 8 - 92);
    EXPECT_FLOAT_EQ(s->getTrack()->getSkinCell().x, 32);
    EXPECT_FLOAT_EQ(s->getCursor()->getSkinCell().x, 0);
}

// A slider resized after it was first drawn lays its parts out again: the
// track stays 16 shorter than the slider and the cursor stands where the
// value puts it on the new track. Resized by the program, and by the layout
// of a parent that changes size.
TEST_F(sliderTest, AChangeOfSizeLaysThePartsOutAgain)
{
    s->value = 25;
    gui->render();
    ASSERT_FLOAT_EQ(s->getTrack()->getWidth(), 184);
    s->setSize(300, 16);
    gui->render();
    EXPECT_FLOAT_EQ(s->getTrack()->getWidth(), 284);
    EXPECT_FLOAT_EQ(offsetH(s->getCursor()), 284 * (0.25f - 0.5f));

    panel* parent = gui->addPanel("parent", nullptr);
    ASSERT_NE(parent, nullptr);
    parent->getMargin() = widget::point4f(0, 0, 0, 0);
    parent->setRect2D(0, 0, 200, 40);
    ASSERT_TRUE(s->connect(parent, true));
    s->getLayout().setWidthSizeLayout(layout::W_FILL, -20, false);
    gui->render();
    ASSERT_FLOAT_EQ(s->getWidth(), 180);
    EXPECT_FLOAT_EQ(s->getTrack()->getWidth(), 164);
    parent->setSize(420, 40);
    gui->render();
    ASSERT_FLOAT_EQ(s->getWidth(), 400);
    EXPECT_FLOAT_EQ(s->getTrack()->getWidth(), 384);
    EXPECT_FLOAT_EQ(offsetH(s->getCursor()), 384 * (0.25f - 0.5f));
}

TEST_F(sliderTest, ClicksPickTheValueAlongTheTrack)
{
    s->valueMax = 10;
    events.types.clear();
    clickAt(0.5f);
    EXPECT_FLOAT_EQ(s->value.cV(), 5);
    EXPECT_EQ(events.types.size(), 1u);
    gui->render();
    EXPECT_FLOAT_EQ(offsetH(s->getCursor()), 0);
    clickAt(-0.2f);
    EXPECT_FLOAT_EQ(s->value.cV(), 0);
    clickAt(1.3f);
    EXPECT_FLOAT_EQ(s->value.cV(), 10);
    // A drag on the cursor picks the same way.
    const widget::point3f t = s->getTrack()->getAbsolutePos();
    drag(s->getCursor(), t.x + 0.25f * 184, t.y, 3, 0);
    EXPECT_FLOAT_EQ(s->value.cV(), 2.5f);

    s->setValues(static_cast<WIDGET_VALUE_TYPE>(1), 0, 0, 10);
    clickAt(0.37f);
    EXPECT_FLOAT_EQ(s->value.cV(), 4);
    clickAt(0.32f);
    EXPECT_FLOAT_EQ(s->value.cV(), 3);
}

TEST_F(sliderTest, VerticalSliderPicksTheValueAlongTheTrackHeight)
{
    s->setOrientation(WO_VERTICAL);
    s->setSize(30, 200);
    s->valueMax = 10;
    gui->render();
    // The track is 184 high; a click a quarter of the way along it, near its
    // left edge, picks by the height and not by the width.
    const widget::point3f t = s->getTrack()->getAbsolutePos();
    ASSERT_FLOAT_EQ(s->getTrack()->getHeight(), 184);
    click(s->getTrack(), t.x + 2, t.y + 0.25f * 184);
    EXPECT_FLOAT_EQ(s->value.cV(), 2.5f);
    click(s->getTrack(), t.x + 14, t.y + 0.75f * 184);
    EXPECT_FLOAT_EQ(s->value.cV(), 7.5f);
}

TEST_F(sliderTest, WheelAndArrowKeysStepATenthOfTheRange)
{
    wheel(s, 1);
    EXPECT_FLOAT_EQ(s->value.cV(), 10);
    s->value = 95;
    wheel(s, 1);
    EXPECT_FLOAT_EQ(s->value.cV(), 100);
    key(s, 37);
    EXPECT_FLOAT_EQ(s->value.cV(), 90);
    key(s, 39);
    EXPECT_FLOAT_EQ(s->value.cV(), 100);
    key(s, 38); // up does nothing on a horizontal slider
    key(s, 40);
    EXPECT_FLOAT_EQ(s->value.cV(), 100);

    s->setOrientation(WO_VERTICAL);
    s->setSize(16, 200);
    gui->render();
    key(s, 40);
    EXPECT_FLOAT_EQ(s->value.cV(), 90);
    key(s, 37);
    EXPECT_FLOAT_EQ(s->value.cV(), 90);
    gui->render();
    EXPECT_FLOAT_EQ(s->getTrack()->getHeight(), 184);
    EXPECT_FLOAT_EQ(offsetV(s->getCursor()), 184 * 0.4f);
}

TEST_F(sliderTest, LoweringTheMaximumBelowTheValueCorrectsItSilently)
{
    s->value = 80;
    events.types.clear();
    s->valueMax = 50;
    EXPECT_FLOAT_EQ(s->value.cV(), 50);
    EXPECT_TRUE(events.types.empty());
    gui->render();
    EXPECT_FLOAT_EQ(offsetH(s->getCursor()), 92);
}

} // namespace
} // namespace gui_testing
