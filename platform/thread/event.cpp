/*
 * Keeps a flag under a mutex and signals its changes through a condition variable; wait tests the
 * flag itself, so an event already set returns at once and a stray wake-up does not.
 */
#include "platform/thread/event.h"

#include "platform/win/waits.h"

#include <chrono>

namespace plat::thread {

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) { }

void Event::set()
{
    std::lock_guard<std::mutex> guard(lock_);
    set_ = true;
    if (manual_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void Event::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    set_ = false;
}

bool Event::isSet() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return set_;
}

uint32_t Event::wait(uint32_t ms)
{
    std::unique_lock<std::mutex> guard(lock_);
    auto ready = [&] { return set_; };
    if (ms == win::INFINITE)
        changed_.wait(guard, ready);
    else if (!changed_.wait_for(guard, std::chrono::milliseconds(ms), ready))
        return win::WAIT_TIMEOUT;
    // Cleared under the same lock, so one set of an auto-reset event releases only one waiter.
    if (!manual_)
        set_ = false;
    return win::WAIT_OBJECT_0;
}

} // namespace plat::thread
