/*
 * Hands work from other threads to the main thread through a queue guarded by callMutex. The
 * caller queues its call, wakes the pump and sleeps until drainMainThreadCalls has run it; on the
 * main thread the function runs directly.
 */
#include "platform/window/mainThread.h"
#include "platform/window/registry.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id mainThreadId = std::this_thread::get_id();

struct Call {
    std::function<void()> fn;
    bool done = false;
    // What fn threw, for the caller to rethrow.
    std::exception_ptr thrown;
};

std::mutex callMutex;
std::condition_variable callDone;
std::deque<Call*> calls;

} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void runOnMainThreadVoid(std::function<void()> fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    // Lives on the caller's stack while the queue holds a pointer to it, so the caller must not
    // leave before done is set.
    Call call{std::move(fn), false, nullptr};
    {
        std::lock_guard lock(callMutex);
        calls.push_back(&call);
    }
    window::detail::wake();
    std::unique_lock lock(callMutex);
    // All waiting callers share callDone, so each checks its own flag.
    callDone.wait(lock, [&] { return call.done; });
    if (call.thrown)
        std::rethrow_exception(call.thrown);
}

int drainMainThreadCalls()
{
    int count = 0;
    for (;;) {
        Call* call = nullptr;
        {
            std::lock_guard lock(callMutex);
            if (calls.empty())
                break;
            call = calls.front();
            calls.pop_front();
        }
        // Runs without callMutex, so fn may take its time and other threads can still queue calls.
        try {
            call->fn();
        } catch (...) {
            // The caller's, not the main thread's: it is thrown again there.
            call->thrown = std::current_exception();
        }
        ++count;
        {
            std::lock_guard lock(callMutex);
            // After this the caller may return and its Call is gone; nothing below may touch it.
            call->done = true;
        }
        callDone.notify_all();
    }
    return count;
}

bool mainThreadCallsPending()
{
    std::lock_guard lock(callMutex);
    return !calls.empty();
}

} // namespace plat
