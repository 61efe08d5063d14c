#include "platform/fs/writes.h"

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace plat::fs {

namespace {

struct writes {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    bool stopped = false;
};

// Never destroyed: writers on other threads may still use it while the
// process ends.
writes& state()
{
    static writes* const s = new writes;
    return *s;
}

// The writes this thread holds: a thread that ends the process from inside
// one of its own writes does not wait for itself.
thread_local int ownWrites = 0;

} // namespace

writeInProgress::writeInProgress()
{
    writes& s = state();
    std::unique_lock guard(s.lock);
    s.changed.wait(guard, [&] { return !s.stopped; });
    ++s.count;
    ++ownWrites;
}

writeInProgress::~writeInProgress()
{
    writes& s = state();
    {
        std::lock_guard guard(s.lock);
        --s.count;
        --ownWrites;
    }
    s.changed.notify_all();
}

bool stopWrites(std::chrono::milliseconds limit)
{
    writes& s = state();
    std::unique_lock guard(s.lock);
    if (!s.changed.wait_for(guard, limit, [&] { return s.count <= ownWrites; }))
        return false;
    s.stopped = true;
    return true;
}

int writesInProgress()
{
    writes& s = state();
    std::lock_guard guard(s.lock);
    return s.count;
}

void failWritesPastSizeLimit()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace plat::fs
