// A periodic ticker on its own thread: calls the target, then pauses for the
// time-out, while ticking. Engine windows pace their update and render
// passes with two of them.
//
// Starting and stopping are flags the loop checks between ticks, never in
// the middle of the target: stopTicking only requests the pause and returns
// at once (it may be called from the target itself), and no tick starts
// after it until the next startTicking; stopTickingAndWait also waits for a
// tick in progress to end (from any thread but the timer's own, where it
// cannot wait). The very first start ticks at once;
// after a later start the loop first pauses for the time-out. The destructor
// (never called on the timer's own thread) stops the loop and joins it.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"
#include "engine/system/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VYR::SYSTEM {

class threadTimer {
public:
    threadTimer();
    explicit threadTimer(sharedPointer<delegate> target);
    virtual ~threadTimer();
    threadTimer(const threadTimer&) = delete;
    threadTimer& operator=(const threadTimer&) = delete;

    void startTicking();
    void stopTicking();
    void stopTickingAndWait();
    bool isTicking() const;

    // The pause after each tick in milliseconds; applies from the next pause.
    void setTimeout(long ms) { timeout = ms; }
    long getTimeout() const { return timeout; }

protected:
    // The loop: target, pause, repeat, while ticking.
    virtual void tick();

    sharedPointer<delegate> target;
    std::atomic<long> timeout{10};

private:
    // Waits up to the time-out; false when the loop must leave the pause
    // early (stopped or exiting).
    bool pause(std::unique_lock<std::mutex>& guard);

    mutable std::mutex lock;
    std::condition_variable changed;
    bool running = false;
    bool exiting = false;
    bool started = false;      // the thread has been resumed once
    bool pausedBefore = false; // a stop came since the last start
    bool invoking = false;     // the target is being called
    std::thread::id tickerId;  // the loop's thread
    // Last, so it is destroyed (joined) before the members the loop uses.
    thread tickThread;
};

} // namespace VYR::SYSTEM
