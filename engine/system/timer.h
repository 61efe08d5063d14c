// A stopwatch in milliseconds. Long operations create one, read elapsed()
// at the end and log the figure.
#pragma once

#include <cstdint>

namespace VYR::SYSTEM {

class timer {
public:
    // Runs from construction.
    timer();
    virtual ~timer() = default;

    // Restarts from zero.
    void start();
    // Freezes the elapsed time until the next start.
    void stop();
    // Milliseconds since the last start (frozen while stopped). Readings are
    // 32-bit and differences wrap, so intervals up to about 24 days hold.
    int32_t elapsed();
    bool isStopped() const { return stopped; }

private:
    static int32_t getTime();

    bool stopped = false;
    int32_t stoppedElapsed = 0;
    int32_t startTime = 0;
};

} // namespace VYR::SYSTEM
