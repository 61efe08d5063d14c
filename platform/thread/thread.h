// Operating-system threads as the engine expects them: created suspended
// (the body waits at a start gate until resume), all at normal priority,
// suspended only cooperatively. A thread suspended by another thread parks
// at its next sleep(); a thread that suspends itself parks at once.
//
// Destruction never starts a body that has not run and never detaches:
// a running body is asked to stop (stopRequested(), sleep() returns early)
// and joined; a parked body is cancelled at its park point by unwinding it
// with threadCancelled, which the thread's entry catches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace plat::thread {

// Thrown at a park point of a thread whose owner is being destroyed. Bodies
// that catch everything must rethrow it.
struct threadCancelled { };

class Thread {
public:
    using Body = std::function<void()>;

    // Starts the operating-system thread, which waits at the start gate.
    explicit Thread(Body body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Opens the start gate or releases a park; returns the previous suspend
    // count (1 for a new thread, 0 when it was running).
    uint32_t resume();

    // Requests a pause; returns the previous suspend count. The thread parks
    // at once when it suspends itself, else at its next sleep().
    uint32_t suspend();

    // Asks the body to end (see stopRequested()) and wakes its sleep.
    void requestStop();

    // Waits for the body to end; on a thread with a join hook installed the
    // hook runs between short waits (it serves calls marshalled to it).
    void join();

    bool started() const;  // the body has begun
    bool finished() const; // the body has returned (or was never run)
    bool parked() const;   // waiting at a park point
    uint32_t id() const;   // nonzero, never reused in this process

    struct state;

private:
    std::shared_ptr<state> state_;
};

// Sleeps the calling thread for ms milliseconds. On a Thread it is a park
// point, and it returns early once a stop is requested.
void sleep(uint32_t ms);

// A park point without sleeping.
void checkpoint();

// Whether the calling Thread has been asked to stop; false on other threads.
bool stopRequested();

// The id of the calling thread: the Thread's id, or a per-thread number
// from the same sequence for threads the layer did not start.
uint32_t currentThreadId();

// Runs while this thread joins another (set on the main thread to keep
// serving marshalled calls). Installing replaces the previous hook.
void setJoinHook(std::function<void()> hook);

} // namespace plat::thread
