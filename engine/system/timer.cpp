/*
 * Keeps one truncated clock reading and subtracts it from a later one; stop stores that
 * difference, which elapsed then returns unchanged.
 */
#include "engine/system/timer.h"

#include "platform/time/clock.h"

namespace VYR::SYSTEM {

timer::timer() : startTime(getTime()) { }

int32_t timer::getTime()
{
    // The performance counter in milliseconds, truncated to 32 bits.
    return int32_t(plat::time::tickMs());
}

void timer::start()
{
    startTime = getTime();
    stopped = false;
}

void timer::stop()
{
    stopped = true;
    stoppedElapsed = int32_t(uint32_t(getTime()) - uint32_t(startTime));
}

int32_t timer::elapsed()
{
    if (stopped)
        return stoppedElapsed;
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    return int32_t(uint32_t(getTime()) - uint32_t(startTime));
}

} // namespace VYR::SYSTEM
