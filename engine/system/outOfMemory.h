// Work that runs short of memory outside drawing: a command's handler, a
// message, a worker. Where an allocation fails, or a thread or lock cannot
// be had from the system, that piece of work is given up where it runs and
// reported here, from any thread; the main loop takes the report on the main
// thread and its window tells the user, once for each report taken. Drawing
// has its own report (RENDERING::reportDrawOutOfMemory), since a model that
// cannot be drawn stays undrawn rather than given up once.
//
// Only these failures are caught: any other exception is a fault and goes
// on as it would.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

namespace VYR::SYSTEM {

// Whether e says that the system had no room for a thread, a lock or memory
// (EAGAIN or ENOMEM, as a thread that cannot start throws); other system
// errors (a file that cannot be read, a filesystem error) are not shortages.
bool isOutOfMemory(const std::system_error& e);

// Writes one console line naming the work given up, marks the report and
// wakes the main loop. Any thread.
void reportOutOfMemory(std::string_view work);
// Whether work was reported given up since the last take; clears the mark.
bool takeOutOfMemory();

// Memory held back for what still has to run once memory is short: the
// destructors the work unwinds through, the box that tells the user, the
// window system's and the graphics driver's own allocations, which end the
// process when they fail. Given back when anything runs short (a failing
// operator new does, before it throws; ranShortOfMemory and drawing's report
// do), so that they find room; held again, by the main loop, once memory
// allows. Any thread.
void holdMemoryReserve(std::size_t bytes);
// Gives the reserve back; a shortage was just caught.
void releaseMemoryReserve();
bool memoryReserveHeld();

// Runs work(); true when it ran short (std::bad_alloc, or a system error
// that isOutOfMemory accepts), which ends it there. Any other exception
// passes on.
template <class Work> bool ranShortOfMemory(Work&& work)
{
    try {
        std::forward<Work>(work)();
        return false;
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error& e) {
        if (!isOutOfMemory(e))
            throw;
    }
    releaseMemoryReserve();
    return true;
}

// Runs work(); when it runs short the rest of it is given up and reported
// under the name `what`. True when work ran to its end.
template <class Work> bool runOrGiveUpOutOfMemory(std::string_view what, Work&& work)
{
    if (!ranShortOfMemory(std::forward<Work>(work)))
        return true;
    reportOutOfMemory(what);
    return false;
}

} // namespace VYR::SYSTEM
