/*
 * Checks a scroll bar made of two arrows, a track between them and a thumb inside the track.
 * Wheel, keys, arrows, track clicks and thumb drags all change the one value, and a render then
 * places the thumb from it. Tests therefore render before they read the thumb's position after
 * setting the value or stepping it. The direction of a step depends on the orientation: the start
 * arrow lowers a horizontal bar and raises a vertical one.
 */
#include "widgetsTestSupport.h"

#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/scrollbar.h"

namespace gui_testing {
namespace {

class scrollbarTest : public widgetFixture {
protected:
    // Adds a bar without a name, so a test can make several in one loop. A vertical bar is resized
    // as well as turned, since a new one is 200 x 20. The null check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    scrollbar* make(WIDGET_ORIENTATION o)
    {
        scrollbar* sb = gui->addScrollbar(nullptr);
        EXPECT_NE(sb, nullptr);
        if (o == WO_VERTICAL) {
            sb->setOrientation(WO_VERTICAL);
            sb->setSize(20, 200);
        }
        gui->render();
        return sb;
    }
    // The thumb's distance from the centre of the track along the bar's axis: 0 in the middle,
    // minus half the travel at the start and plus half at the end.
    float thumbOffset(scrollbar* sb)
    {
        return sb->getOrientation() == WO_HORIZONTAL ? offsetH(sb->getThumb()) : offsetV(sb->getThumb());
    }
};

TEST_F(scrollbarTest, DefaultsCentreTheThumbAndLayTheTrackBetweenTheArrows)
{
    scrollbar* sb = make(WO_HORIZONTAL);
    EXPECT_EQ(sb->getClass(), WC_SCROLLBAR);
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
    EXPECT_FLOAT_EQ(sb->getScrollbarRatio(), 0.2f);
    EXPECT_FLOAT_EQ(sb->getWidth(), 200);
    EXPECT_FLOAT_EQ(sb->getHeight(), 20);
    // Two arrows of 16 leave 200 - 32 = 168 for the track. The thumb takes a fifth of that, 33.6,
    // and the travel is what remains less 4, so 130.4.
    EXPECT_FLOAT_EQ(sb->getTrack()->getWidth(), 168);
    EXPECT_FLOAT_EQ(sb->getTrack()->getHeight(), 16);
    EXPECT_FLOAT_EQ(sb->getThumb()->getWidth(), 168 * 0.2f);
    EXPECT_FLOAT_EQ(sb->getTravel(), 168 - 168 * 0.2f - 4);
    EXPECT_FLOAT_EQ(thumbOffset(sb), 0);
    EXPECT_FLOAT_EQ(sb->getArrowStart()->getPositionX(), 2);
    EXPECT_FLOAT_EQ(sb->getArrowEnd()->getPositionX(), 200 - 16 - 2);
    EXPECT_FLOAT_EQ(sb->getArrowStart()->getLayerBox()->getSkinCell().x, 16);
    EXPECT_FLOAT_EQ(sb->getArrowEnd()->getLayerBox()->getSkinCell().x, 32);
    EXPECT_FLOAT_EQ(sb->getTrack()->getSkinCell().y, 128);
    EXPECT_EQ(sb->getThumb()->getParent(), sb->getTrack());
    EXPECT_EQ(sb->getThumb()->getRedirect(), sb);
    // The bar keeps its height whatever is asked.
    sb->setSize(300, 50);
    gui->render();
    gui->render();
    EXPECT_FLOAT_EQ(sb->getHeight(), 20);
}

// While pressed an arrow's icon moves two pixels the way it points: left,
// right, up (y grows upwards) and down.
TEST_F(scrollbarTest, APressedArrowShiftsItsIconTheWayItPoints)
{
    const struct {
        WIDGET_ORIENTATION o;
        bool start;
        widget::point3f offset;
    } rows[] = {
        {WO_HORIZONTAL, true, {-2, 0, 0}},
        {WO_HORIZONTAL, false, {2, 0, 0}},
        {WO_VERTICAL, true, {0, 2, 0}},
        {WO_VERTICAL, false, {0, -2, 0}},
    };
    for (const auto& r : rows) {
        scrollbar* sb = make(r.o);
        button* arrow = r.start ? sb->getArrowStart() : sb->getArrowEnd();
        queue(IN::MOUSE_LEFT_DOWN, arrow);
        tick();
        // Checked between press and release, because the shift lasts only while the button is
        // held; the release must bring the icon back to zero.
        EXPECT_EQ(arrow->getLayerBox()->getContentOffset(), r.offset) << r.o << r.start;
        queue(IN::MOUSE_LEFT_UP, arrow);
        tick();
        EXPECT_EQ(arrow->getLayerBox()->getContentOffset(), widget::point3f(0, 0, 0)) << r.o << r.start;
    }
}

TEST_F(scrollbarTest, WheelStepsByTheRatioAndJumpsAboveAHalf)
{
    scrollbar* sb = make(WO_HORIZONTAL);
    eventLog events;
    events.listen(sb, {IN::VALUE_CHANGE});
    wheel(sb, 1);
    // A step is the ratio times the range, 0.2 x 100 = 20. Three steps from 70 would reach 130 and
    // stop at 100.
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
    EXPECT_EQ(events.types.size(), 1u);
    wheel(sb, 3);
    EXPECT_FLOAT_EQ(sb->value.cV(), 100);
    wheel(sb, -1);
    EXPECT_FLOAT_EQ(sb->value.cV(), 80);

    // With a ratio above 0.5 a single step goes straight to the limit: 80 falls to 0 and the arrow
    // then raises it to 100, not by 60.
    sb->setScrollbarRatio(0.6f);
    wheel(sb, -1);
    EXPECT_FLOAT_EQ(sb->value.cV(), 0);
    click(sb->getArrowEnd());
    EXPECT_FLOAT_EQ(sb->value.cV(), 100);
    gui->render();
    EXPECT_FLOAT_EQ(thumbOffset(sb), sb->getTravel() / 2);
}

TEST_F(scrollbarTest, ArrowsKeysAndTrackClicksOnAHorizontalBar)
{
    scrollbar* sb = make(WO_HORIZONTAL);
    click(sb->getArrowStart());
    EXPECT_FLOAT_EQ(sb->value.cV(), 30);
    click(sb->getArrowEnd());
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
    key(sb, 39);
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
    key(sb, 37);
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
    key(sb, 38); // up does nothing on a horizontal bar
    key(sb, 65);
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
    // The track and the thumb leave the value.
    const widget::point3f t = sb->getTrack()->getAbsolutePos();
    // This point lies near the start of the track, clear of the centred thumb. On a vertical bar
    // such a click would step the value.
    click(sb->getTrack(), t.x + 2, t.y + 5);
    click(sb->getThumb());
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
}

TEST_F(scrollbarTest, VerticalBarCountsUpwards)
{
    scrollbar* sb = make(WO_VERTICAL);
    EXPECT_FLOAT_EQ(sb->getWidth(), 20);
    EXPECT_FLOAT_EQ(sb->getTrack()->getHeight(), 168);
    EXPECT_FLOAT_EQ(sb->getArrowStart()->getLayerBox()->getSkinCell().x, 64);
    // The up arrow sits at the top.
    EXPECT_FLOAT_EQ(sb->getArrowStart()->getPositionY(), 200 - 16 - 2);
    click(sb->getArrowStart());
    // The start arrow points up here, so it raises the value, where on a horizontal bar it lowers
    // it.
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
    gui->render();
    EXPECT_GT(thumbOffset(sb), 0);
    key(sb, 40);
    EXPECT_FLOAT_EQ(sb->value.cV(), 50);
    key(sb, 38);
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
    key(sb, 37); // left does nothing on a vertical bar
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
    gui->render();
    // A track click above the thumb steps up, below it down, on it nothing.
    const widget::point3f thumbAt = sb->getThumb()->getAbsolutePos();
    const float x = thumbAt.x + 4;
    click(sb->getTrack(), x, thumbAt.y + sb->getThumb()->getHeight() + 3);
    EXPECT_FLOAT_EQ(sb->value.cV(), 90);
    // The thumb has to move to its place for 90 before its position is read again, or the next
    // clicks would aim at where it stood for 70.
    gui->render();
    const widget::point3f moved = sb->getThumb()->getAbsolutePos();
    click(sb->getTrack(), x, moved.y + 1);
    EXPECT_FLOAT_EQ(sb->value.cV(), 90);
    click(sb->getTrack(), x, moved.y - 3);
    EXPECT_FLOAT_EQ(sb->value.cV(), 70);
}

TEST_F(scrollbarTest, ThumbDragMovesTheValueByItsShareOfTheTravel)
{
    for (WIDGET_ORIENTATION o : {WO_HORIZONTAL, WO_VERTICAL}) {
        scrollbar* sb = make(o);
        // A tenth of the travel is worth a tenth of the range, so the value goes from 50 to 60,
        // and three tenths back bring it to 30.
        const float tenth = sb->getTravel() / 10;
        const bool h = o == WO_HORIZONTAL;
        drag(sb->getThumb(), 0, 0, h ? tenth : 0, h ? 0 : tenth);
        EXPECT_NEAR(sb->value.cV(), 60, 1e-3) << o;
        EXPECT_NEAR(thumbOffset(sb), tenth, 1e-3) << o;
        // The drag starts on the thumb's inner box this time and must move the thumb just the
        // same.
        drag(sb->getThumb()->getLayerBox(), 0, 0, h ? -3 * tenth : 0, h ? 0 : -3 * tenth);
        EXPECT_NEAR(sb->value.cV(), 30, 1e-3) << o;
        // Past the end of the travel the value stops at the limit.
        drag(sb->getThumb(), 0, 0, h ? 50 * tenth : 0, h ? 0 : 50 * tenth);
        EXPECT_FLOAT_EQ(sb->value.cV(), 100) << o;
    }
}

TEST_F(scrollbarTest, PlacementClampsAndRoundsWholeNumberBars)
{
    scrollbar* sb = make(WO_HORIZONTAL);
    sb->value = 150;
    // Assignment lets a value outside the limits stand; it is pulled back to 100 when the next
    // render places the thumb.
    EXPECT_FLOAT_EQ(sb->value.cV(), 150);
    gui->render();
    EXPECT_FLOAT_EQ(sb->value.cV(), 100);
    EXPECT_FLOAT_EQ(sb->getValuePercent(), 100);

    // A range of 0 keeps the thumb at the start.
    sb->setValues(WIDGET_VALUE_TYPE{}, 0, 0, 0);
    gui->render();
    EXPECT_FLOAT_EQ(sb->getValuePercent(), 0);
    EXPECT_FLOAT_EQ(thumbOffset(sb), -sb->getTravel() / 2);

    // The results match adding 0.5 and dropping the fraction: 2.4 becomes 2.9 and gives 2, -2.5
    // becomes -2 and -2.6 becomes -2.1, which gives -2.
    struct row {
        float in, out;
    } rows[] = {{2.5f, 3}, {-2.5f, -2}, {2.4f, 2}, {-2.6f, -2}, {7, 7}};
    for (const row& r : rows) {
        sb->setValues(static_cast<WIDGET_VALUE_TYPE>(1), r.in, -10, 10);
        gui->render();
        EXPECT_FLOAT_EQ(sb->value.cV(), r.out) << r.in;
    }
}

} // namespace
} // namespace gui_testing
