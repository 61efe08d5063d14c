// The engine's mutex: recursive, owned per thread, with timed waits that
// return the Windows wait results. Named mutexes are shared by name within
// the process; across processes a name is marked by an exclusive lock on
// <runtime folder>/<name>.lock, so a second process learns that the name is
// taken (the single-instance check) but does not block on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat::thread {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Acquires the mutex within ms milliseconds (INFINITE waits without
    // limit; 0 polls): WAIT_OBJECT_0 or WAIT_TIMEOUT. The owner may wait
    // again and must release once per successful wait.
    uint32_t wait(uint32_t ms);

    // Releases one level; false when the calling thread does not own it.
    bool release();

    // Whether the calling thread owns it.
    bool ownedByCaller() const;

private:
    mutable std::mutex lock_;
    std::condition_variable freed_;
    std::thread::id owner_;
    uint32_t depth_ = 0;
};

// A handle to a named mutex. All handles of one name in this process share
// one Mutex; the name lives while any handle does.
class NamedMutex {
public:
    // Creates or opens the named mutex. alreadyExisted tells whether a
    // handle of that name was open already, here or in another process of
    // this user. Null (last error set) when the lock folder is unusable.
    static std::shared_ptr<NamedMutex> create(const std::string& name, bool& alreadyExisted);

    // Opens an existing name of this process; null (last error 2) otherwise.
    static std::shared_ptr<NamedMutex> open(const std::string& name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    Mutex& mutex() { return *mutex_; }
    const std::string& name() const { return name_; }

    struct entry;

private:
    NamedMutex(std::shared_ptr<entry> e, std::string name, Mutex* m);
    std::shared_ptr<entry> entry_;
    std::string name_;
    Mutex* mutex_;
};

// The name of the lock file for name: characters outside [A-Za-z0-9._-]
// become '_', an empty name becomes "_".
std::string lockFileName(const std::string& name);

} // namespace plat::thread
