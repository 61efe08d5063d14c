// Event objects: a flag that threads wait for, reset by hand (manual reset)
// or by the one waiter it releases (auto reset).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat::thread {

class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;

    // WAIT_OBJECT_0 once the event is set, WAIT_TIMEOUT after ms
    // milliseconds (INFINITE: no limit; 0 polls).
    uint32_t wait(uint32_t ms);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    const bool manual_;
    bool set_;
};

} // namespace plat::thread
