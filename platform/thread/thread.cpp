/*
 * Runs each body on a std::thread behind a start gate and makes suspension cooperative. One mutex
 * and one condition variable per thread guard its suspend count and flags: other threads change
 * these, and the thread itself acts on them at the gate or in parkLocked. The thread-local current
 * pointer tells the free functions whose state the caller has; it is null on threads started
 * elsewhere.
 */
#include "platform/thread/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat::thread {

struct Thread::state {
    std::mutex lock;
    std::condition_variable changed;
    uint32_t suspendCount = 1; // created suspended: the start gate
    bool started = false;
    bool finished = false;
    bool parked = false;
    bool cancel = false; // the owner is gone: never start, unwind at a park
    bool stop = false;
    uint32_t id = 0;
    Body body;
    std::thread os;
};

namespace {

std::atomic<uint32_t> nextId{1};
thread_local Thread::state* current = nullptr;
thread_local uint32_t foreignId = 0;

std::mutex hookLock;
std::function<void()> joinHookFor;
std::thread::id joinHookThread;

// Parks the calling thread while its suspend count is above 0. Called with
// the state's lock held.
void parkLocked(Thread::state& s, std::unique_lock<std::mutex>& guard)
{
    // Loops because the same condition variable also signals stop and finish, so a wake does not
    // mean the count reached 0. Cancel is tested only while the count is above 0; a running thread
    // is never unwound here.
    while (s.suspendCount > 0) {
        if (s.cancel)
            throw threadCancelled{};
        s.parked = true;
        s.changed.notify_all();
        s.changed.wait(guard);
        s.parked = false;
    }
}

// Holding the state by value keeps it, and the raw pointer in current, valid after the Thread
// object is gone.
void entry(std::shared_ptr<Thread::state> s)
{
    current = s.get();
    {
        std::unique_lock<std::mutex> guard(s->lock);
        s->changed.wait(guard, [&] { return s->suspendCount == 0 || s->cancel; });
        // Cancel wins over an open gate: a thread resumed and then destroyed before it wakes here
        // skips its body, yet still sets finished so that join returns.
        if (s->cancel) {
            s->finished = true;
            s->changed.notify_all();
            return;
        }
        s->started = true;
    }
    try {
        // Runs without the lock, because sleep, checkpoint and stopRequested take it and
        // std::mutex is not recursive.
        s->body();
    } catch (const threadCancelled&) {
    }
    std::lock_guard<std::mutex> guard(s->lock);
    s->finished = true;
    s->changed.notify_all();
}

} // namespace

Thread::Thread(Body body) : state_(std::make_shared<state>())
{
    state_->id = nextId++;
    state_->body = std::move(body);
    // Comes last, so the id and body are in place before the new thread can read them.
    state_->os = std::thread(entry, state_);
}

Thread::~Thread()
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->cancel = true;
        state_->stop = true;
        state_->changed.notify_all();
    }
    if (current == state_.get()) {
        // A body destroying its own thread object: it cannot wait for itself.
        // The state stays alive with the running body.
        state_->os.detach();
        return;
    }
    join();
}

uint32_t Thread::resume()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    const uint32_t previous = state_->suspendCount;
    // Only the step to 0 wakes the thread: at a count of 2 this returns 2, leaves 1 and the thread
    // stays parked. A count of 0 stays 0.
    if (previous > 0 && --state_->suspendCount == 0)
        state_->changed.notify_all();
    return previous;
}

uint32_t Thread::suspend()
{
    std::unique_lock<std::mutex> guard(state_->lock);
    const uint32_t previous = state_->suspendCount;
    if (state_->finished)
        return previous;
    ++state_->suspendCount;
    // A self-suspend blocks here until another thread resumes it, then returns the count from
    // before the park.
    if (current == state_.get())
        parkLocked(*state_, guard);
    return previous;
}

void Thread::requestStop()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->stop = true;
    state_->changed.notify_all();
}

// Does not open the start gate: joining a thread that is still suspended waits until someone
// resumes it. A thread joining itself returns at once.
void Thread::join()
{
    if (current == state_.get())
        return;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(hookLock);
        if (joinHookThread == std::this_thread::get_id())
            hook = joinHookFor;
    }
    {
        std::unique_lock<std::mutex> guard(state_->lock);
        while (!state_->finished) {
            if (!hook) {
                state_->changed.wait(guard);
                continue;
            }
            state_->changed.wait_for(guard, std::chrono::milliseconds(5));
            // The hook runs unlocked so that the joined thread can take the lock meanwhile, to
            // pass a park point or to set finished.
            guard.unlock();
            hook();
            guard.lock();
        }
    }
    // The joinable test lets a second join, such as the destructor's after an explicit one, pass
    // through.
    if (state_->os.joinable())
        state_->os.join();
}

bool Thread::started() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->started;
}

bool Thread::finished() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->finished;
}

bool Thread::parked() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->parked;
}

uint32_t Thread::id() const { return state_->id; }

void sleep(uint32_t ms)
{
    Thread::state* s = current;
    if (!s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    std::unique_lock<std::mutex> guard(s->lock);
    parkLocked(*s, guard);
    if (ms > 0 && !s->stop)
        s->changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return s->stop || s->suspendCount > 0; });
    // A suspend that arrived during the sleep takes effect here, before the body goes on.
    parkLocked(*s, guard);
}

void checkpoint()
{
    Thread::state* s = current;
    if (!s)
        return;
    std::unique_lock<std::mutex> guard(s->lock);
    parkLocked(*s, guard);
}

bool stopRequested()
{
    Thread::state* s = current;
    if (!s)
        return false;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->stop;
}

uint32_t currentThreadId()
{
    // Read without the lock, since the id is set before the thread starts and does not change
    // afterwards.
    if (current)
        return current->id;
    if (foreignId == 0)
        foreignId = nextId++;
    return foreignId;
}

// There is one hook for the whole process, bound to the thread that installs it; installing from
// another thread takes it away from the first.
void setJoinHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(hookLock);
    joinHookFor = std::move(hook);
    joinHookThread = std::this_thread::get_id();
}

} // namespace plat::thread
