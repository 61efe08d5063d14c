#include "engine/rendering/drawMemory.h"

#include <atomic>

namespace VYR::RENDERING {

namespace {
std::atomic<bool> ranShort{false};
}

void reportDrawOutOfMemory() { ranShort.store(true); }

bool takeDrawOutOfMemory() { return ranShort.exchange(false); }

} // namespace VYR::RENDERING
