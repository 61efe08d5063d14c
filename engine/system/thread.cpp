/*
 * Wraps a platform thread that runs the virtual run() inside the out-of-memory guard, and keeps a
 * suspended flag beside it. The flag starts true because the thread is created parked; resume and
 * suspend act only when it would change. The static wait and release functions work on mutexes and
 * use no thread object.
 */
#include "engine/system/thread.h"

#include "engine/system/mutex.h"
#include "engine/system/outOfMemory.h"
#include "platform/thread/mutex.h"
#include "platform/thread/thread.h"
#include "platform/win/waits.h"

namespace VYR::SYSTEM {

namespace {

uint32_t waitTime(long timeout)
{
    // Negative values and those from INFINITE up mean no limit: -1 becomes INFINITE, 250 stays
    // 250, and 0 stays 0.
    if (timeout < 0 || timeout >= long(plat::win::INFINITE))
        return plat::win::INFINITE;
    return uint32_t(timeout);
}

} // namespace

thread::thread(bool create)
{
    // The new thread stays parked until resume, so run() is not entered while a derived class is
    // still being constructed.
    if (create)
        this->create();
}

thread::thread(const sharedPointer<delegate>& body, bool create) : body(body)
{
    if (create)
        this->create();
}

thread::~thread()
{
    // Joins (or cancels a parked body) before the body is released.
    handle.reset();
}

void thread::run()
{
    if (body)
        body->invoke();
}

bool thread::create()
{
    // The handle stays set after the body has ended, so one object runs its body at most once.
    if (handle)
        return false;
    // A body that runs short of memory ends its thread, reported; the
    // program goes on.
    handle = std::make_unique<plat::thread::Thread>(
        [this] { runOrGiveUpOutOfMemory("a worker thread", [this] { run(); }); });
    threadId = handle->id();
    return true;
}

bool thread::resume()
{
    if (!suspended || !handle)
        return false;
    // Cleared before the thread wakes: a body that suspends itself at once must find the flag
    // false, or suspend would refuse.
    suspended = false;
    handle->resume();
    return true;
}

bool thread::suspend()
{
    if (suspended || !handle)
        return false;
    // Set before the call, because a thread suspending itself parks inside it, and resume from
    // another thread needs the flag to be true by then.
    suspended = true;
    handle->suspend();
    return true;
}

bool thread::setPriority(THREAD_PRIORITY p)
{
    if (!handle)
        return false;
    priority = p;
    return true;
}

void thread::sleep(long milliseconds) { plat::thread::sleep(milliseconds > 0 ? uint32_t(milliseconds) : 0); }

bool thread::stopRequested() { return plat::thread::stopRequested(); }

bool thread::wait(const mutex& m, long timeout)
{
    plat::thread::Mutex* h = m.getMutexHandle();
    return h && plat::win::acquired(h->wait(waitTime(timeout)));
}

bool thread::wait(const std::string& name, long timeout)
{
    // This handle lasts for the one call; release by name opens its own.
    auto named = plat::thread::NamedMutex::open(name);
    return named && plat::win::acquired(named->mutex().wait(waitTime(timeout)));
}

bool thread::release(const mutex& m)
{
    plat::thread::Mutex* h = m.getMutexHandle();
    return h && h->release();
}

bool thread::release(const std::string& name)
{
    auto named = plat::thread::NamedMutex::open(name);
    return named && named->mutex().release();
}

bool thread::postThreadMessage(unsigned int, unsigned int, long) { return false; }

} // namespace VYR::SYSTEM
