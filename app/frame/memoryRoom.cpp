/*
 * Answers how many more bytes may be mapped, judged from the process's address space or from a
 * probe that replaces it.
 */
#include "app/frame/memoryRoom.h"

#include "engine/system/outOfMemory.h"
#include "engine/windows/application.h"
#include "platform/proc/addressSpace.h"

#include <atomic>

namespace memoryRoom {

namespace {
std::atomic<std::uint64_t (*)()> probeInUse{nullptr};
} // namespace

std::uint64_t left()
{
    // Loaded once into a local, so a concurrent setProbe(nullptr) cannot clear the pointer between
    // the test and the call.
    if (std::uint64_t(*probe)() = probeInUse.load())
        return probe();
    const std::uint64_t room = plat::proc::addressSpaceLeft();
    if (room == plat::proc::NO_ADDRESS_SPACE_LIMIT)
        return UINT64_MAX;
    // The reserve given back is room only until the next whole frame.
    constexpr std::uint64_t reserve = VYR::SYSTEM::application::MEMORY_RESERVE;
    // Room smaller than the reserve counts as 0, since the unsigned subtraction would wrap to a
    // huge value.
    if (!VYR::SYSTEM::memoryReserveHeld())
        return room > reserve ? room - reserve : 0;
    return room;
}

bool fits(std::uint64_t bytes) { return bytes <= left(); }

void setProbe(std::uint64_t (*probe)()) { probeInUse.store(probe); }

} // namespace memoryRoom
