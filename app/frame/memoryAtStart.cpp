/*
 * Works out at the start how much address space the windows take and how many renderer helper
 * threads fit beside them. fitToLimit gathers the limit, the screen size and the thread figures
 * and hands them to planFor, which only computes; it then applies the thread count and stores the
 * plan that current returns. shortageText turns a plan into the message for the user.
 */
#include "app/frame/memoryAtStart.h"

#include "engine/system/console.h"
#include "platform/gl/context.h"
#include "platform/proc/addressSpace.h"
#include "platform/win/types.h"
#include "platform/window/window.h"

#include <algorithm>

namespace memoryAtStart {

namespace {

plan kept{plat::proc::NO_ADDRESS_SPACE_LIMIT, 0, 0};

std::string mebibytes(std::uint64_t bytes, bool up)
{
    return std::to_string(up ? (bytes + MiB - 1) / MiB : bytes / MiB) + " MiB";
}

} // namespace

plan planFor(std::uint64_t limit, std::uint64_t screenPixels, int defaultThreads, bool threadsChosen,
    std::uint64_t threadStackBytes)
{
    plan p;
    p.limit = limit;
    p.rendererThreads = std::max(defaultThreads, 0);
    const std::uint64_t windows = BASE_BYTES + BYTES_PER_SCREEN_PIXEL * screenPixels;
    const std::uint64_t perThread = 2 * threadStackBytes;
    // With 1024x1024 pixels the windows take 416 + 12 = 428 MiB; a limit of 1000 MiB then leaves
    // 1000 - 428 - 512 = 60 MiB, which holds three threads of two 8 MiB stacks, and the need
    // becomes 476 MiB.
    if (limit != plat::proc::NO_ADDRESS_SPACE_LIMIT && !threadsChosen) {
        const std::uint64_t kept = windows + WORK_ROOM;
        const std::uint64_t room = limit > kept ? limit - kept : 0;
        const std::uint64_t fit = perThread ? room / perThread : room;
        // Compared in 64 bits, so the result never exceeds the default and the cast to int cannot
        // overflow.
        p.rendererThreads = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(p.rendererThreads), fit));
    }
    p.need = windows + perThread * std::uint64_t(p.rendererThreads);
    return p;
}

plan fitToLimit()
{
    const std::uint64_t limit = plat::proc::addressSpaceLimit();
    // The initial plan has a need of 0, so its fits() holds.
    if (limit == plat::proc::NO_ADDRESS_SPACE_LIMIT)
        return kept;
    plat::proc::keepOneHeapUnderLimit();
    std::uint64_t pixels = 0;
    // Without video the pixel count stays 0, and the need covers only the base and the threads.
    if (plat::window::startVideo()) {
        const plat::win::POINT screen = plat::window::screenSize();
        pixels = std::uint64_t(std::max(screen.x, 0)) * std::uint64_t(std::max(screen.y, 0));
    }
    kept = planFor(limit, pixels, plat::gl::softwareRendererThreads(), plat::gl::softwareRendererThreadsChosen(),
        plat::proc::threadStackBytes());
    plat::gl::limitSoftwareRendererThreads(kept.rendererThreads);
    VYR::SYSTEM::consoleLine("address space limited to " + mebibytes(limit, false) + "; the windows need "
        + mebibytes(kept.need, true) + ", the renderer has " + std::to_string(kept.rendererThreads)
        + " helper threads");
    return kept;
}

const plan& current() { return kept; }

std::string shortageText(const std::function<std::string(std::size_t)>& text, const plan& p)
{
    // A table that could not be read still says what is wrong.
    const auto line = [&](std::size_t index, const char* english) {
        std::string t = text(index);
        return t.empty() ? std::string(english) : t;
    };
    std::string box = line(TEXT_NO_MEMORY_TO_START, "There is not enough memory to start the program.");
    if (p.limit == plat::proc::NO_ADDRESS_SPACE_LIMIT)
        return box;
    return box + "\n" + line(TEXT_MEMORY_NEEDED, "Address space needed:") + " " + mebibytes(p.need, true) + "\n"
        + line(TEXT_MEMORY_LIMIT, "Address space the limit allows (ulimit -v):") + " " + mebibytes(p.limit, false);
}

} // namespace memoryAtStart
