// The room the address space has left (memoryRoom) as the program sees it,
// set for a span of a test: what a case or a tool is charged against.
#pragma once

#include "app/frame/memoryRoom.h"

#include <atomic>
#include <cstdint>

namespace frameTesting {

class addressSpaceRoom {
public:
    explicit addressSpaceRoom(std::uint64_t bytes)
    {
        room = bytes;
        memoryRoom::setProbe([] { return room.load(); });
    }
    ~addressSpaceRoom() { memoryRoom::setProbe(nullptr); }
    addressSpaceRoom(const addressSpaceRoom&) = delete;
    addressSpaceRoom& operator=(const addressSpaceRoom&) = delete;

    void set(std::uint64_t bytes) { room = bytes; }

private:
    static inline std::atomic<std::uint64_t> room{0};
};

} // namespace frameTesting
