// Frame-rate meter of a window's update or render pass: the last 32 frame
// times and their average, recomputed at most every 512 ms. Paused time is
// left out of the total. Constant work per frame, no allocation.
#pragma once

#include <cstdint>

namespace VYR::SYSTEM {

class FPS {
public:
    FPS() = default;

    // The performance counter in milliseconds, truncated to 32 bits.
    static unsigned int getCurrentTime();

    // 1000 / average frame time; 10 until the first average.
    float getFps() const { return 1000.0f / averageFrameTime; }
    unsigned int getTotalTime() const { return totalTime; }
    void setTotalTime(unsigned int t) { totalTime = t; }
    unsigned int getElapsedTime() const { return elapsedTime; }

    // Advances by one frame. While paused the total stands still and the
    // elapsed time is 0; the first frame after a pause (or the start) has an
    // elapsed time of 0 and adds no sample.
    void update(bool paused);

    // Variant without pausing that steps value toward limit after each new
    // average (down while the average is above limit, up to limit while
    // below). Not used by the engine.
    void update2(unsigned int ignored, unsigned int& value, unsigned int limit);

    unsigned int samples[32] = {};
    int count = 0;
    float averageFrameTime = 100.0f;
    unsigned int lastAverageTime = 0;
    unsigned int elapsedTime = 0;
    unsigned int totalTime = 0;
    bool paused = true;
    unsigned int pauseOffset = 0;

private:
    // Stores a sample; returns whether the average was recomputed.
    bool add(unsigned int frameTime);
    void add2(unsigned int frameTime, unsigned int& value, unsigned int limit);
};

} // namespace VYR::SYSTEM
