// What the program needs of a limited address space (`ulimit -v`) to build
// its windows and draw the start page, and how the start fits itself to
// the limit. Under a limit every mapping counts, memory or not, and Mesa's
// software renderer ends the process (a signal) when one of its own
// allocations fails. So the program entry, before the second thread and
// the first GL context, keeps one heap for every thread and gives the
// renderer only as many helper threads as the limit leaves room for; a
// limit below what the windows need is said in one box, and the program
// ends with code 1. A window whose building still runs short gives the same
// box (applicationInterface::windowRanShortOfMemory). Cases and tools are
// charged against what is left when they open (memoryRoom.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace memoryAtStart {

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
// What the windows and the start page take without the renderer's helper
// threads, with one heap, the 64 MiB memory reserve included: measured
// 401 MiB with the release build at 1280x1024 and 8 bytes more a screen
// pixel (the window's colour, depth and stencil buffers), kept with room
// to spare.
constexpr std::uint64_t BASE_BYTES = 416 * MiB;
constexpr std::uint64_t BYTES_PER_SCREEN_PIXEL = 12;
// Kept for a case and its tools before the renderer gets helper threads.
constexpr std::uint64_t WORK_ROOM = 512 * MiB;

// The translation texts of the box: its first line, and the labels of the
// need and the limit.
constexpr std::size_t TEXT_NO_MEMORY_TO_START = 384;
constexpr std::size_t TEXT_MEMORY_NEEDED = 385;
constexpr std::size_t TEXT_MEMORY_LIMIT = 386;

struct plan {
    // The address-space limit in bytes (plat::proc::NO_ADDRESS_SPACE_LIMIT
    // without one).
    std::uint64_t limit = UINT64_MAX;
    // What the windows need, the renderer's threads included.
    std::uint64_t need = 0;
    // The renderer's helper threads.
    int rendererThreads = 0;
    bool fits() const { return need <= limit; }
};

// The plan for a limit: the windows' need on a screen of screenPixels, and
// the renderer's threads (each costs two stacks of threadStackBytes): its
// default (defaultThreads) lowered to what the limit leaves beyond the need
// and WORK_ROOM, unless the user chose the number (threadsChosen), which
// stays and is charged. Without a limit nothing changes.
plan planFor(std::uint64_t limit, std::uint64_t screenPixels, int defaultThreads, bool threadsChosen,
    std::uint64_t threadStackBytes);

// At the start of the program entry, before any other thread: one heap
// under a limit, the renderer's threads fitted to it (plat::gl), the plan
// kept for the box. Starts the video layer to learn the screen's size.
plan fitToLimit();
// The plan fitToLimit made (a plan without a limit before it ran).
const plan& current();

// The box's text from the translation table `text` (a text of that table
// by index): the first line, then under a limit the need and the limit in
// MiB (rounded up and down, so that the need never reads as fitting).
std::string shortageText(const std::function<std::string(std::size_t)>& text, const plan& p);

} // namespace memoryAtStart
