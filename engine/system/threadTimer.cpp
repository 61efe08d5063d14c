#include "engine/system/threadTimer.h"

#include "engine/system/outOfMemory.h"

#include <chrono>

namespace VYR::SYSTEM {

threadTimer::threadTimer() : tickThread(sharedPointer<delegate>(delegate::fromMethod<&threadTimer::tick>(this)), true)
{
}

threadTimer::threadTimer(sharedPointer<delegate> target) : threadTimer() { this->target = target; }

threadTimer::~threadTimer()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        running = false;
        exiting = true;
    }
    changed.notify_all();
    // tickThread, destroyed first among the members, joins the loop; a loop
    // never started never runs.
}

void threadTimer::startTicking()
{
    std::lock_guard<std::mutex> guard(lock);
    if (running || exiting || !tickThread.isCreate())
        return;
    running = true;
    if (!started) {
        started = true;
        tickThread.resume();
    }
    changed.notify_all();
}

void threadTimer::stopTicking()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!running)
        return;
    running = false;
    pausedBefore = true;
    changed.notify_all();
}

void threadTimer::stopTickingAndWait()
{
    std::unique_lock<std::mutex> guard(lock);
    if (running) {
        running = false;
        pausedBefore = true;
        changed.notify_all();
    }
    if (std::this_thread::get_id() != tickerId)
        changed.wait(guard, [&] { return !invoking; });
}

bool threadTimer::isTicking() const
{
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

bool threadTimer::pause(std::unique_lock<std::mutex>& guard)
{
    const auto ms = std::chrono::milliseconds(timeout > 0 ? timeout.load() : 0);
    return !changed.wait_for(guard, ms, [&] { return !running || exiting; });
}

void threadTimer::tick()
{
    std::unique_lock<std::mutex> guard(lock);
    tickerId = std::this_thread::get_id();
    for (;;) {
        changed.wait(guard, [&] { return running || exiting; });
        if (exiting)
            return;
        if (pausedBefore) {
            // Restarted after a stop: pause first, then tick.
            pausedBefore = false;
            if (!pause(guard))
                continue;
        }
        // running is true here and checked under the lock, so no tick starts
        // once stopTicking has returned.
        invoking = true;
        guard.unlock();
        // A tick that runs short of memory is skipped; the next comes as
        // ever, and a wait for the tick in progress ends.
        if (target)
            runOrGiveUpOutOfMemory("a timer's tick", [this] { target->invoke(); });
        guard.lock();
        invoking = false;
        changed.notify_all();
        if (running)
            pause(guard);
    }
}

} // namespace VYR::SYSTEM
