/*
 * Checks a progress bar through its share of the range, its caption, and the size and visibility
 * of its inner bar. SetUp adds a fresh bar for each test and renders once, so a test starts at 50
 * in a range of 0 to 100. Assigning a value or a limit corrects the value at once, whereas the
 * inner bar is measured after a render. The later tests advance the update clock with tick, which
 * steps the loop and delivers what worker threads reported through a call-back object.
 */
#include "widgetsTestSupport.h"

#include "engine/gui/widgets/progressbar.h"

#include <cmath>
#include <limits>
#include <thread>

namespace gui_testing {
namespace {

class progressbarTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        bar = gui->addProgressbar("pb", nullptr);
        ASSERT_NE(bar, nullptr);
        gui->render();
    }
    // Renders before reading, so the width reflects the values and limits set since the last
    // frame.
    float barWidth()
    {
        gui->render();
        return bar->getBar()->getWidth();
    }
    progressbar* bar = nullptr;
};

TEST_F(progressbarTest, DefaultsAndTheValueAsAShareOfTheInside)
{
    EXPECT_EQ(bar->getClass(), WC_PROGRESSBAR);
    EXPECT_FLOAT_EQ(bar->getWidth(), 200);
    EXPECT_FLOAT_EQ(bar->getHeight(), 24);
    EXPECT_FLOAT_EQ(bar->value.cV(), 50);
    EXPECT_EQ(bar->getCaption(), "50");
    EXPECT_FLOAT_EQ(barWidth(), 97); // half of 200 less the margins of 3
    EXPECT_FLOAT_EQ(bar->getSkinCell().x, 96);
    EXPECT_FLOAT_EQ(bar->getBar()->getSkinCell().x, 144);

    bar->setPrefixCaption("p ");
    bar->setSuffixCaption(" %");
    bar->valueMax = 200;
    EXPECT_FLOAT_EQ(bar->getPercent(), 25);
    EXPECT_EQ(bar->getCaption(), "p 50 %");
    EXPECT_FLOAT_EQ(barWidth(), 194 * 0.25f);
    bar->value = 12.5f;
    EXPECT_EQ(bar->getCaption(), "p 12.5 %");
}

TEST_F(progressbarTest, OutOfRangeValuesAreCorrectedAndAnEmptyBarHides)
{
    bar->value = 150;
    EXPECT_FLOAT_EQ(bar->value.cV(), 100);
    EXPECT_FLOAT_EQ(barWidth(), 194);
    bar->value = -5;
    EXPECT_FLOAT_EQ(bar->value.cV(), 0);
    EXPECT_FALSE(bar->getBar()->visible.cV());
    bar->value = 30;
    EXPECT_TRUE(bar->getBar()->visible.cV());
    // Minimum and maximum are now both 100, a range of 0 that cannot be divided by; the share
    // counts as 0, which also hides the inner bar.
    bar->valueMin = 100; // equal limits
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
    EXPECT_FALSE(bar->getBar()->visible.cV());
}

// Limits near the ends of the float range made the share infinite, and
// pulling the value back onto the maximum re-ran the handler without end.
TEST_F(progressbarTest, LimitsAtTheEndsOfTheFloatRangeGiveAFiniteShare)
{
    // In the first row the 50 and the 100 both vanish in float rounding beside 1e37, so the share
    // is full. In the next two the range of 6e38 exceeds the largest float, about 3.4e38, so a
    // plain float subtraction would give infinity.
    struct row {
        float min, max, value, percent;
    } rows[] = {
        {-1e37f, 100, 50, 100},
        {-3e38f, 3e38f, 0, 50},
        {-3e38f, 3e38f, 3e38f, 100},
        {0, 3e38f, -3e38f, 0},
        {-std::numeric_limits<float>::infinity(), 100, 50, 0},
        {0, 100, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows) {
        bar->setValues(static_cast<WIDGET_VALUE_TYPE>(0), r.value, r.min, r.max);
        EXPECT_FLOAT_EQ(bar->getPercent(), r.percent) << r.min << " " << r.max << " " << r.value;
        // NaN compares false with any number, so the limit checks would fail on that row whatever
        // the bar did.
        if (!std::isnan(r.value)) {
            EXPECT_GE(bar->value.cV(), r.min);
            EXPECT_LE(bar->value.cV(), r.max);
        }
        bar->setValues(static_cast<WIDGET_VALUE_TYPE>(0), 50, 0, 100);
    }

    ASSERT_TRUE(gui->openFromString("<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"6\" WIDGET_ID=\"p\" "
                                    "WIDGET_VALUE_MIN=\"-1e37\" /></VYR_GUI_PROJECT>",
        nullptr, "", true));
    progressbar* loaded = gui->getProgressbar("p");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->getPercent(), 100);
    EXPECT_FLOAT_EQ(loaded->value.cV(), 50); // inside the limits, so kept
    loaded->valueMin = -1e37f;
    EXPECT_FLOAT_EQ(loaded->value.cV(), 50);
}

TEST_F(progressbarTest, VerticalBarGrowsUpFromTheBottomMargin)
{
    bar->setSize(24, 200);
    bar->setOrientation(WO_VERTICAL);
    bar->value = 40;
    gui->render();
    EXPECT_FLOAT_EQ(bar->getBar()->getSkinCell().x, 160);
    EXPECT_FLOAT_EQ(bar->getBar()->getHeight(), 194 * 0.4f);
    EXPECT_FLOAT_EQ(bar->getBar()->getPositionY(), 3);
    EXPECT_FLOAT_EQ(bar->getBar()->getWidth(), 18);
}

TEST_F(progressbarTest, LoopRunsOnTheUpdateClockAndStops)
{
    bar->startLoopValue(20);
    EXPECT_TRUE(bar->isLooping());
    std::vector<float> seen{bar->value.cV()};
    for (int i = 0; i < 104; ++i) {
        tick(20);
        seen.push_back(bar->value.cV());
    }
    // Starting shows 1 at once and each period adds 1, so 99 is reached after 98 ticks. The next
    // tick wraps to 0, and from there the step is 2.
    EXPECT_FLOAT_EQ(seen[0], 1);
    EXPECT_FLOAT_EQ(seen[1], 2);
    EXPECT_FLOAT_EQ(seen[98], 99);
    EXPECT_FLOAT_EQ(seen[99], 0);
    EXPECT_FLOAT_EQ(seen[100], 2);
    EXPECT_FLOAT_EQ(seen[101], 4);
    // Half a period moves nothing; a long update catches up step by step.
    tick(10);
    EXPECT_FLOAT_EQ(bar->value.cV(), seen.back());
    // The 10 left over from the tick before still counts: 10 + 50 makes three periods of 20, each
    // worth 2 on this second pass, hence 6.
    tick(50);
    EXPECT_FLOAT_EQ(bar->value.cV(), seen.back() + 6);

    // A second start replaces the loop.
    bar->startLoopValue(1000);
    EXPECT_FLOAT_EQ(bar->value.cV(), 1);
    tick(999);
    EXPECT_FLOAT_EQ(bar->value.cV(), 1);
    tick(1);
    EXPECT_FLOAT_EQ(bar->value.cV(), 2);

    bar->stopLoopValue(0);
    EXPECT_FALSE(bar->isLooping());
    EXPECT_FLOAT_EQ(bar->value.cV(), 0);
    tick(5000);
    EXPECT_FLOAT_EQ(bar->value.cV(), 0);
    // Stopping an idle bar only sets the value.
    bar->stopLoopValue(42);
    EXPECT_FLOAT_EQ(bar->value.cV(), 42);
}

TEST_F(progressbarTest, WorkerReportsThroughTheCallBackShowAtTheNextUpdate)
{
    VYR::SYSTEM::callBack cb;
    bar->attachCallBack(cb);
    std::thread worker([&cb] {
        cb.setValue(40);
        cb.startLoopValue(100);
    });
    worker.join();
    // Joining the worker proves that both reports were made, yet the bar is untouched until tick.
    // The loop start was reported after the 40, so 1 is what shows.
    EXPECT_FLOAT_EQ(bar->value.cV(), 50);
    EXPECT_FALSE(bar->isLooping());
    tick();
    EXPECT_TRUE(bar->isLooping());
    EXPECT_FLOAT_EQ(bar->value.cV(), 1);
    std::thread stopper([&cb] { cb.stopLoopValue(100); });
    stopper.join();
    tick();
    EXPECT_FALSE(bar->isLooping());
    EXPECT_FLOAT_EQ(bar->value.cV(), 100);

    // A report that arrives after the bar is gone is dropped.
    std::thread late([&cb] { cb.setValue(10); });
    late.join();
    // The bar is erased between the report and the update that would deliver it, so the tick below
    // meets a report without a target.
    gui->erase("pb");
    tick();
    EXPECT_EQ(gui->getProgressbar("pb"), nullptr);
}

} // namespace
} // namespace gui_testing
