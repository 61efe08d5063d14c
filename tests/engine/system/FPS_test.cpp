/*
 * Drives the frame-rate meter with a fake clock, so that each elapsed time, average and rate can
 * be worked out by hand. The fixture installs the clock; a test advances it, updates the meter and
 * reads the result. The first update sets only the starting point, so most tests make one bare
 * update before timing frames. The last test runs the update and render timing through
 * updateContext, then checks its stack of bounding volumes.
 */
#include "engine/system/FPS.h"

#include "platform/time/clock.h"

#include <gtest/gtest.h>

using VYR::SYSTEM::FPS;

namespace {

struct FPSTest : ::testing::Test {
    plat::time::FakeClock clock{int64_t(1000) * 1000000};
    // Must stay declared after clock: members are built in order and destroyed in reverse, so the
    // override ends before the clock it refers to.
    plat::time::ScopedClock use{clock};

    // One frame of ms milliseconds.
    void frame(FPS& meter, int ms)
    {
        // The time has to pass before the update, which measures the gap since the previous one.
        clock.advanceMs(ms);
        meter.update(false);
    }
};

} // namespace

TEST_F(FPSTest, newMeterReportsTenFramesPerSecond)
{
    FPS meter;
    EXPECT_FLOAT_EQ(meter.getFps(), 10.0f);
    meter.update(false); // the start: no sample
    EXPECT_EQ(meter.getElapsedTime(), 0u);
    EXPECT_FLOAT_EQ(meter.getFps(), 10.0f);
}

TEST_F(FPSTest, fortyMillisecondFramesGiveTwentyFivePerSecondFromTheFirstSample)
{
    FPS meter;
    meter.update(false);
    frame(meter, 40);
    EXPECT_EQ(meter.getElapsedTime(), 40u);
    EXPECT_FLOAT_EQ(meter.averageFrameTime, 40.0f); // recomputed at once
    EXPECT_FLOAT_EQ(meter.getFps(), 25.0f);
    // These frames span 1600 ms, well past the 512 ms wait, so the average is recomputed along the
    // way and must still give 1000 / 40 = 25.
    for (int i = 0; i < 40; ++i)
        frame(meter, 40);
    EXPECT_FLOAT_EQ(meter.getFps(), 25.0f);
}

TEST_F(FPSTest, averageIsOverTheFramesThatExist)
{
    FPS meter;
    meter.update(false);
    frame(meter, 20);          // computes: 20 / 1
    meter.lastAverageTime = 0; // due again
    frame(meter, 20);
    meter.lastAverageTime = 0;
    frame(meter, 20);
    // Three timed frames give three samples; the starting update adds none.
    EXPECT_EQ(meter.count, 3);
    EXPECT_FLOAT_EQ(meter.averageFrameTime, 20.0f); // 60 / 3, not 60 / 32
}

TEST_F(FPSTest, averageWaitsMoreThan512Milliseconds)
{
    FPS meter;
    meter.update(false);
    frame(meter, 10);  // computed: 10
    frame(meter, 510); // 510 ms after the computation: not due
    EXPECT_FLOAT_EQ(meter.averageFrameTime, 10.0f);
    frame(meter, 2); // 512: still not due
    EXPECT_FLOAT_EQ(meter.averageFrameTime, 10.0f);
    frame(meter, 1); // 513: due
    // Samples taken while the average was not due still count: 523 / 4 = 130.75.
    EXPECT_FLOAT_EQ(meter.averageFrameTime, (10.0f + 510 + 2 + 1) / 4);
}

TEST_F(FPSTest, firstSampleComputesEvenWhenTheClockReadsBelow512)
{
    clock.setMonotonicMs(100); // now - 512 wraps around
    FPS meter;
    meter.update(false);
    frame(meter, 50);
    EXPECT_FLOAT_EQ(meter.averageFrameTime, 50.0f);
    // The computation is stamped with the clock's reading, 100 + 50.
    EXPECT_EQ(meter.lastAverageTime, 150u);
}

TEST_F(FPSTest, pausedTimeIsLeftOutOfTheTotal)
{
    FPS meter;
    meter.update(false);
    frame(meter, 30);
    frame(meter, 30);
    EXPECT_EQ(meter.getTotalTime(), 60u);
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);
        meter.update(true);
        EXPECT_EQ(meter.getElapsedTime(), 0u);
        EXPECT_EQ(meter.getTotalTime(), 60u);
    }
    // The 5 ms between the last paused update and the release belong to the pause, so the
    // releasing update adds nothing either.
    clock.advanceMs(5);
    meter.update(false); // release
    EXPECT_EQ(meter.getElapsedTime(), 0u);
    EXPECT_EQ(meter.getTotalTime(), 60u);
    frame(meter, 25);
    EXPECT_EQ(meter.getElapsedTime(), 25u);
    EXPECT_EQ(meter.getTotalTime(), 85u);
}

TEST_F(FPSTest, totalTimeWrapsWithTheClock)
{
    // The reading goes from 2^32 - 11 to 19; unsigned subtraction still gives 30.
    clock.setMonotonicMs(0xFFFFFFFFll - 10);
    FPS meter;
    meter.update(false);
    frame(meter, 30); // the 32-bit reading wraps in between
    EXPECT_EQ(meter.getElapsedTime(), 30u);
    EXPECT_EQ(meter.getTotalTime(), 30u);
}

TEST_F(FPSTest, update2StepsTheCountersTowardTheLimit)
{
    FPS meter;
    // No starting update is made here, so the reference time is set by hand and the first call
    // measures just the 40 ms that follow.
    meter.pauseOffset = FPS::getCurrentTime();
    unsigned int value = 5;
    clock.advanceMs(40);
    meter.update2(0, value, 25); // average 40 > 25: down
    EXPECT_EQ(value, 4u);
    meter.lastAverageTime = 0;
    clock.advanceMs(10);
    // The samples are now 40 and 10, so the average is 50 / 2 = 25 and the counter moves back up
    // by one.
    meter.update2(0, value, 100); // average 25 < 100: up
    EXPECT_EQ(value, 5u);
    unsigned int capped = 100;
    meter.lastAverageTime = 0;
    clock.advanceMs(1);
    // 40 + 10 + 1 = 51 over three samples gives 17.
    meter.update2(0, capped, 100); // average 17 < 100: up, capped at the limit
    EXPECT_EQ(capped, 100u);
}

#include "engine/system/updateContext.h"

TEST_F(FPSTest, updateContextPublishesRatesAndTimesAndHonoursPause)
{
    VYR::SYSTEM::updateContext context;
    EXPECT_EQ(context.totalTime.cV(), 0u);
    EXPECT_FALSE(context.pause.cV());
    // The two rates are timed separately, and each needs its own starting call.
    context.updateUPSTime(); // start
    context.updateFPSTime();
    clock.advanceMs(40);
    context.updateUPSTime();
    clock.advanceMs(10);
    context.updateFPSTime();
    EXPECT_FLOAT_EQ(context.ups.cV(), 25.0f);
    // The total follows the update side, 40 ms, and not the 50 ms seen by the render side.
    EXPECT_EQ(context.totalTime.cV(), 40u);
    EXPECT_EQ(context.updateElapsedTime.cV(), 40u);
    EXPECT_EQ(context.renderElapsedTime.cV(), 50u);
    EXPECT_FLOAT_EQ(context.fps.cV(), 20.0f);

    context.pause = true;
    clock.advanceMs(3000);
    context.updateUPSTime();
    EXPECT_EQ(context.totalTime.cV(), 40u);
    EXPECT_EQ(context.updateElapsedTime.cV(), 0u);
    context.pause = false;
    // No time passes before this releasing update, so only the next 20 ms are added: 40 + 20 = 60.
    context.updateUPSTime();
    clock.advanceMs(20);
    context.updateUPSTime();
    EXPECT_EQ(context.totalTime.cV(), 60u);

    EXPECT_EQ(context.topBoundingVolume(), nullptr);
    context.popBoundingVolume(); // empty: nothing
    // These addresses point at no objects. They work only while the stack stores and returns the
    // pointers without dereferencing them.
    auto* volume = reinterpret_cast<VYR::MATH::boundingVolume<float>*>(0x20);
    auto* inner = reinterpret_cast<VYR::MATH::boundingVolume<float>*>(0x40);
    context.pushBoundingVolume(volume);
    EXPECT_EQ(context.topBoundingVolume(), volume);
    context.pushBoundingVolume(inner); // the last pushed is on top
    EXPECT_EQ(context.topBoundingVolume(), inner);
    context.popBoundingVolume();
    EXPECT_EQ(context.topBoundingVolume(), volume);
    context.popBoundingVolume();
    EXPECT_EQ(context.topBoundingVolume(), nullptr);
}
