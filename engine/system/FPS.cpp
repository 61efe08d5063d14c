/*
 * Measures frame times from the millisecond clock and averages the last 32. A frame passes through
 * update, which keeps paused time out of the running total, then add, which stores the sample;
 * update2 goes through add2 instead to nudge a caller's value.
 */
#include "engine/system/FPS.h"

#include "platform/time/clock.h"

namespace VYR::SYSTEM {

unsigned int FPS::getCurrentTime() { return plat::time::tickMs(); }

void FPS::update(bool pause)
{
    if (pause) {
        paused = true;
        elapsedTime = 0;
        return;
    }
    if (paused) {
        // Resume: the total continues from where it stopped.
        pauseOffset = getCurrentTime() - totalTime;
        paused = false;
        elapsedTime = 0;
        return;
    }
    // If the clock reads 9000 and the total is 3000 on resume, the offset is 6000; a frame at 9016
    // then gives 3016, so 16 ms elapsed.
    const unsigned int now = getCurrentTime() - pauseOffset;
    elapsedTime = now - totalTime;
    totalTime = now;
    add(elapsedTime);
}

bool FPS::add(unsigned int frameTime)
{
    const unsigned int now = getCurrentTime();
    samples[unsigned(count) % 32u] = frameTime;
    ++count;
    // Unsigned with wrap-around: a fresh meter (lastAverageTime 0) computes
    // on its first sample whatever the clock reads.
    if (lastAverageTime >= now - 512u)
        return false;
    lastAverageTime = now;
    float sum = 0.0f;
    for (unsigned int s : samples)
        sum += float(s);
    // Unfilled slots hold 0, so after 5 samples the sum is divided by 5, not 32.
    const int n = count < 32 ? count : 32;
    averageFrameTime = sum / float(n);
    return true;
}

void FPS::add2(unsigned int frameTime, unsigned int& value, unsigned int limit)
{
    if (!add(frameTime))
        return;
    const float l = float(limit);
    if (l < averageFrameTime) {
        --value;
    } else if (l > averageFrameTime) {
        ++value;
        if (value > limit)
            value = limit;
    }
}

void FPS::update2(unsigned int, unsigned int& value, unsigned int limit)
{
    const unsigned int now = getCurrentTime() - pauseOffset;
    elapsedTime = now - totalTime;
    totalTime = now;
    add2(elapsedTime, value, limit);
}

} // namespace VYR::SYSTEM
