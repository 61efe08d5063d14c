#include "engine/system/outOfMemory.h"

#include "engine/system/console.h"
#include "platform/window/window.h"

#include <atomic>
#include <string>

namespace VYR::SYSTEM {

namespace {
std::atomic<bool> givenUp{false};
}

bool isOutOfMemory(const std::system_error& e)
{
    const std::error_condition c = e.code().default_error_condition();
    return c == std::errc::resource_unavailable_try_again || c == std::errc::not_enough_memory;
}

void reportOutOfMemory(std::string_view work)
{
    givenUp.store(true);
    try {
        // A loop waiting for messages takes the report at once.
        plat::window::postMessage(0, 0, 0, 0);
        consoleLine("not enough memory; given up: " + std::string(work));
    } catch (const std::bad_alloc&) {
        // The mark stands: the loop takes it at its next pass.
    }
}

bool takeOutOfMemory() { return givenUp.exchange(false); }

} // namespace VYR::SYSTEM
