#include "platform/window/mainThread.h"
#include "platform/window/registry.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id mainThreadId = std::this_thread::get_id();

struct Call {
    std::function<void()> fn;
    bool done = false;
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
    Call call{std::move(fn)};
    {
        std::lock_guard lock(callMutex);
        calls.push_back(&call);
    }
    window::detail::wake();
    std::unique_lock lock(callMutex);
    callDone.wait(lock, [&] { return call.done; });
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
        call->fn();
        ++count;
        {
            std::lock_guard lock(callMutex);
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
