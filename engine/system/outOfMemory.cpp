#include "engine/system/outOfMemory.h"

#include "engine/system/console.h"
#include "platform/window/window.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace VYR::SYSTEM {

namespace {
std::atomic<bool> givenUp{false};
std::atomic<void*> reserve{nullptr};

// An allocation that fails gives the reserve back at once, before the work
// unwinds: destructors that allocate on the way out (a widget telling that
// it goes) find room instead of ending the process. The allocation still
// fails.
void giveReserveBack()
{
    releaseMemoryReserve();
    throw std::bad_alloc();
}
} // namespace

void holdMemoryReserve(std::size_t bytes)
{
    if (reserve.load() || bytes == 0)
        return;
    // Address space, not pages: untouched, it costs no memory until given back.
    void* block = std::malloc(bytes);
    void* none = nullptr;
    if (block && !reserve.compare_exchange_strong(none, block))
        std::free(block);
    std::set_new_handler(giveReserveBack);
}

void releaseMemoryReserve() { std::free(reserve.exchange(nullptr)); }

bool memoryReserveHeld() { return reserve.load() != nullptr; }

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
