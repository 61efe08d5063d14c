// The engine's mutex: unnamed or named, not initially owned, recursive per
// thread, with waits that return the raw wait result. It guards the window
// queue, widget trees, discard lists, edit-mesh nodes and the progress
// callback. A named mutex is shared by every process of the user that opens
// the name (see plat::thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat::thread {
class Mutex;
}

namespace VYR::SYSTEM {

class mutex {
public:
    // With create false the object holds no mutex until create().
    explicit mutex(bool create = false);
    // Creates or opens the named mutex.
    explicit mutex(const std::string& name);
    explicit mutex(const char* name) : mutex(std::string(name)) { }
    virtual ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    // Replace any held mutex; true when one was obtained.
    bool create();
    bool create(const std::string& name);

    // 0 acquired, 0x80 acquired after its owner ended without releasing it
    // (the guarded data may be half changed), 0x102 time-out, 0xFFFFFFFF
    // without a mutex. A time-out of 0xFFFFFFFF waits without limit.
    uint32_t wait(uint32_t milliseconds);
    // False without a mutex or when the caller does not own it.
    bool release();
    // Drops the mutex; the object can be created again.
    void destroy();

    const std::string& getName() const { return name; }
    plat::thread::Mutex* getMutexHandle() const { return handle.get(); }

private:
    std::shared_ptr<plat::thread::Mutex> handle;
    std::string name;
};

} // namespace VYR::SYSTEM
