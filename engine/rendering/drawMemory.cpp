/*
 * Keeps one process-wide atomic flag, so several shortages before a take collapse into a single
 * report.
 */
#include "engine/rendering/drawMemory.h"

#include "engine/system/outOfMemory.h"

#include <atomic>

namespace VYR::RENDERING {

namespace {
std::atomic<bool> ranShort{false};
}

void reportDrawOutOfMemory()
{
    ranShort.store(true);
    SYSTEM::releaseMemoryReserve();
}

bool takeDrawOutOfMemory() { return ranShort.exchange(false); }

} // namespace VYR::RENDERING
