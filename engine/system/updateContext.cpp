/*
 * Advances one meter per pass and copies its readings into the fields, reading pause afresh each
 * time.
 */
#include "engine/system/updateContext.h"

namespace VYR::SYSTEM {

updateContext::updateContext()
{
    totalTime = 0u;
    updateElapsedTime = 0u;
    pause = false;
}

void updateContext::updateUPSTime()
{
    updateMeter.update(pause.cV());
    // An average of 20 ms between updates gives 50 updates per second.
    ups = 1000.0f / updateMeter.averageFrameTime;
    totalTime = updateMeter.totalTime;
    updateElapsedTime = updateMeter.elapsedTime;
}

void updateContext::updateFPSTime()
{
    renderMeter.update(pause.cV());
    fps = 1000.0f / renderMeter.averageFrameTime;
    renderElapsedTime = renderMeter.elapsedTime;
}

} // namespace VYR::SYSTEM
