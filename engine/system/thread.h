// One operating-system thread whose body is a delegate, or the run()
// operation of a derived class. Every thread is created suspended and starts
// at its first resume; all run at normal priority.
//
// On this platform suspending a running thread is cooperative: a thread that
// suspends itself parks at once, one suspended from another thread parks at
// its next sleep. Destroying a thread never starts a body that has not run,
// waits for a body that is running (sleep() returns early once the owner is
// going, see stopRequested()), and cancels a body parked by suspend at its
// park point. The body's delegate lives until the thread has ended. A body
// that runs short of memory (see outOfMemory.h) ends, reported; a thread
// that the system cannot start throws std::system_error from create.
#pragma once

#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"

#include <memory>
#include <string>

namespace plat::thread {
class Thread;
}

namespace VYR::SYSTEM {

class mutex;

class thread {
public:
    // The operating system's priority levels; every thread keeps NORMAL.
    enum THREAD_PRIORITY : int {
        THREAD_PRIORITY_IDLE = -15,
        THREAD_PRIORITY_LOWEST = -2,
        THREAD_PRIORITY_BELOW_NORMAL = -1,
        THREAD_PRIORITY_NORMAL = 0,
        THREAD_PRIORITY_ABOVE_NORMAL = 1,
        THREAD_PRIORITY_HIGHEST = 2,
        THREAD_PRIORITY_TIME_CRITICAL = 15,
    };

    // With create true the (suspended) thread exists at once.
    explicit thread(bool create = true);
    explicit thread(const sharedPointer<delegate>& body, bool create = true);
    virtual ~thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    // Invokes the body, when one is set, without arguments.
    virtual void run();

    // Starts the suspended thread; false when one exists already.
    bool create();
    bool isCreate() const { return handle != nullptr; }
    // False when not suspended or not created.
    bool resume();
    // False when already suspended or not created.
    bool suspend();
    bool isSuspend() const { return suspended; }
    // Stores the priority; false without a thread. Threads keep running at
    // normal priority.
    bool setPriority(THREAD_PRIORITY p);
    THREAD_PRIORITY getPriority() const { return priority; }

    // Sleeps the calling thread; on a thread of this class it is a park
    // point and returns early once the owner asked it to stop.
    static void sleep(long milliseconds);
    // Whether the calling thread's owner asked it to stop (it is being
    // destroyed); long bodies check it between steps.
    static bool stopRequested();

    // True when the mutex was acquired within the time-out (-1 or
    // 0xFFFFFFFF: no limit), also when its previous owner had ended holding
    // it: the caller then owns it and must release it. False without a
    // mutex, on a time-out or failure.
    static bool wait(const mutex& m, long timeout);
    // The same on the named mutex, which a handle in this or another process
    // of this user must hold open.
    static bool wait(const std::string& name, long timeout);
    static bool release(const mutex& m);
    static bool release(const std::string& name);

    // Thread messages have no receiver on this platform: always false.
    bool postThreadMessage(unsigned int message, unsigned int wParam, long lParam);

    plat::thread::Thread* getHandleThread() const { return handle.get(); }
    unsigned int getThreadId() const { return threadId; }

protected:
    sharedPointer<delegate> body;

private:
    std::unique_ptr<plat::thread::Thread> handle;
    unsigned int threadId = 0;
    THREAD_PRIORITY priority = THREAD_PRIORITY_NORMAL;
    bool suspended = true;
};

} // namespace VYR::SYSTEM
