// The engine's mutex: recursive, owned per thread, with timed waits that
// return the Windows wait results. It sits on a robust POSIX mutex, so a
// mutex whose owner thread or process ends while holding it is handed to the
// next waiter with WAIT_ABANDONED (0x80) instead of staying locked.
//
// A named mutex lives in <runtime folder>/<name>.lock, mapped into every
// process that opens the name, so it blocks across processes as it does
// across threads. Every process holding a handle keeps a shared lock on the
// file's first byte; the name exists while any such lock is held, and the
// process that finds no holder (re)initialises the mapped state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat::thread {

class Mutex {
public:
    // An unnamed mutex, private to this process.
    Mutex();
    // Closing the handle while the calling thread owns the mutex abandons it
    // (the next waiter elsewhere gets WAIT_ABANDONED). One owned by another
    // thread stays alive until that thread releases it or ends.
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Acquires the mutex within ms milliseconds (INFINITE waits without
    // limit; 0 polls): WAIT_OBJECT_0, WAIT_ABANDONED (acquired: the previous
    // owner ended without releasing), WAIT_TIMEOUT or WAIT_FAILED. The owner
    // may wait again and must release once per successful wait.
    uint32_t wait(uint32_t ms);

    // Releases one level; false when the calling thread does not own it.
    bool release();

    // Whether the calling thread owns it.
    bool ownedByCaller() const;

    struct core;

private:
    friend class NamedMutex;
    explicit Mutex(std::shared_ptr<core> c);
    std::shared_ptr<core> core_;
};

// A handle to a named mutex. All handles of one name in this process share
// one Mutex; the name lives while any handle, here or in another process of
// this user, does.
class NamedMutex {
public:
    // Creates or opens the named mutex. alreadyExisted tells whether a
    // handle of that name was open already, here or in another process of
    // this user. Null (last error set) when the lock folder is unusable.
    static std::shared_ptr<NamedMutex> create(const std::string& name, bool& alreadyExisted);

    // Opens a name that a handle in this or another process of this user
    // holds; null (last error 2) otherwise.
    static std::shared_ptr<NamedMutex> open(const std::string& name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    Mutex& mutex();
    const std::string& name() const { return name_; }

    struct entry;

private:
    NamedMutex(std::shared_ptr<entry> e, std::string name);
    std::shared_ptr<entry> entry_;
    std::string name_;
};

// The name of the lock file for name: characters outside [A-Za-z0-9._-]
// become '_', an empty name becomes "_".
std::string lockFileName(const std::string& name);

} // namespace plat::thread
