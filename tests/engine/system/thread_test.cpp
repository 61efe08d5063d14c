#include "engine/system/mutex.h"
#include "engine/system/outOfMemory.h"
#include "engine/system/thread.h"
#include "engine/system/threadTimer.h"
#include "tests/support/childProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace VYR::SYSTEM;

namespace {

template <class F> bool eventually(F cond, int ms = 3000)
{
    for (int i = 0; i < ms; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

struct counter {
    std::atomic<int> runs{0};
    void bump() { ++runs; }
    sharedPointer<delegate> bind() { return sharedPointer<delegate>(delegate::fromMethod<&counter::bump>(this)); }
};

} // namespace

TEST(Thread, createAndResumeResults)
{
    counter c;
    thread t(c.bind(), false);
    EXPECT_FALSE(t.isCreate());
    EXPECT_FALSE(t.resume()); // no thread yet
    EXPECT_FALSE(t.suspend());
    EXPECT_FALSE(t.setPriority(thread::THREAD_PRIORITY_HIGHEST));
    EXPECT_TRUE(t.create());
    auto* first = t.getHandleThread();
    EXPECT_FALSE(t.create()); // keeps the first thread
    EXPECT_EQ(t.getHandleThread(), first);
    EXPECT_NE(t.getThreadId(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(c.runs.load(), 0); // created suspended
    EXPECT_TRUE(t.isSuspend());
    EXPECT_TRUE(t.resume());
    EXPECT_FALSE(t.resume());
    EXPECT_TRUE(eventually([&] { return c.runs.load() == 1; }));
    EXPECT_TRUE(t.suspend());
    EXPECT_FALSE(t.suspend());
    EXPECT_TRUE(t.resume());
    EXPECT_TRUE(t.setPriority(thread::THREAD_PRIORITY_HIGHEST));
    EXPECT_FALSE(t.postThreadMessage(0x400, 0, 0));
}

TEST(Thread, derivedRunReplacesTheBody)
{
    struct worker : thread {
        std::atomic<int> ran{0};
        worker() : thread(false) { }
        void run() override { ++ran; }
    } w;
    ASSERT_TRUE(w.create());
    ASSERT_TRUE(w.resume());
    EXPECT_TRUE(eventually([&] { return w.ran.load() == 1; }));
}

TEST(Thread, destroyingANeverResumedThreadNeverRunsItsBody)
{
    counter c;
    {
        thread t(c.bind());
    }
    EXPECT_EQ(c.runs.load(), 0);
}

TEST(Thread, destroyingARunningThreadWaitsForItsBody)
{
    struct loop {
        std::atomic<bool> inside{false}, done{false};
        void body()
        {
            inside = true;
            while (!thread::stopRequested())
                thread::sleep(60000);
            done = true;
        }
    } l;
    auto t = std::make_unique<thread>(sharedPointer<delegate>(delegate::fromMethod<&loop::body>(&l)));
    t->resume();
    ASSERT_TRUE(eventually([&] { return l.inside.load(); }));
    t.reset();
    EXPECT_TRUE(l.done.load());
}

TEST(Thread, waitAndReleaseOnMutexes)
{
    mutex none;
    EXPECT_FALSE(thread::wait(none, 0));
    EXPECT_FALSE(thread::release(none));
    EXPECT_FALSE(thread::wait(std::string("plenvue-no-such-mutex"), 0));
    EXPECT_FALSE(thread::release(std::string("plenvue-no-such-mutex")));

    mutex named("plenvue-thread-wait");
    EXPECT_TRUE(thread::wait(std::string("plenvue-thread-wait"), 0));
    std::atomic<int> other{-1};
    std::thread([&] { other = thread::wait(named, 0) ? 1 : 0; }).join();
    EXPECT_EQ(other.load(), 0); // held by this thread
    EXPECT_TRUE(thread::release(named));
    EXPECT_FALSE(thread::release(std::string("plenvue-thread-wait")));

    // A mutex left by an ended owner is acquired: the caller must release it.
    mutex left(true);
    std::thread([&] { left.wait(0); }).join();
    EXPECT_TRUE(thread::wait(left, 0));
    EXPECT_TRUE(thread::release(left));
    EXPECT_FALSE(thread::release(left));
}

// Named mutexes used to be private to each process: a child holding one did
// not stop its parent, and the by-name forms found only names of their own
// process.
TEST(Thread, namedMutexesReachAcrossProcesses)
{
    testSupport::childProcess child([](testSupport::childProcess& parent) {
        mutex held("plenvue-across");
        mutex open("plenvue-across-free");
        if (held.wait(0) != 0)
            return 1;
        parent.say('h');
        // The parent now owns the free one by name.
        if (parent.hear() != 'w')
            return 2;
        parent.say(open.wait(0) == 0x102 ? 'b' : 'x');
        if (parent.hear() != 'r')
            return 3;
        const bool free = open.wait(0) == 0;
        open.release();
        held.release();
        parent.say(free ? 'f' : 'x');
        return 0;
    });
    ASSERT_EQ(child.hear(), 'h');
    mutex shared("plenvue-across");
    EXPECT_EQ(shared.wait(0), 0x102u);
    EXPECT_FALSE(thread::wait(std::string("plenvue-across"), 10));
    EXPECT_TRUE(thread::wait(std::string("plenvue-across-free"), 0)); // open only in the child
    child.say('w');
    EXPECT_EQ(child.hear(), 'b');
    EXPECT_TRUE(thread::release(std::string("plenvue-across-free")));
    child.say('r');
    EXPECT_EQ(child.hear(), 'f');
    EXPECT_EQ(child.join(), 0);
    EXPECT_EQ(shared.wait(0), 0u);
    EXPECT_TRUE(shared.release());
}

TEST(ThreadTimer, firstStartTicksAtOnceAndStopEndsTicks)
{
    counter c;
    threadTimer t(c.bind());
    t.setTimeout(1);
    EXPECT_EQ(t.getTimeout(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(c.runs.load(), 0);
    t.startTicking();
    t.startTicking(); // already ticking: nothing
    ASSERT_TRUE(eventually([&] { return c.runs.load() >= 3; }));
    t.stopTicking();
    t.stopTicking(); // already stopped: nothing
    // A tick that had begun before the stop may still finish; none may start.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int frozen = c.runs.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(c.runs.load(), frozen);
}

// A tick that takes a while and says whether it is still running.
struct slowTick {
    std::atomic<bool> inside{false};
    std::atomic<int> runs{0};
    void run()
    {
        inside = true;
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        inside = false;
    }
};

TEST(ThreadTimer, stopAndWaitReturnsOnlyOnceATickInProgressHasEnded)
{
    slowTick s;
    threadTimer t(sharedPointer<delegate>(delegate::fromMethod<&slowTick::run>(&s)));
    t.setTimeout(1);
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.inside.load(); }));
    t.stopTickingAndWait();
    EXPECT_FALSE(s.inside.load());
    const int runs = s.runs.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(s.runs.load(), runs);
    t.stopTickingAndWait(); // stopped, nothing in progress: returns at once
}

// Only a system with no room for a thread, a lock or memory gives the work
// up; any other system error goes on as the fault it is.
TEST(OutOfMemory, onlyShortagesOfTheSystemGiveWorkUp)
{
    using VYR::SYSTEM::ranShortOfMemory;
    EXPECT_FALSE(ranShortOfMemory([] {}));
    EXPECT_TRUE(ranShortOfMemory([] { throw std::bad_alloc(); }));
    struct row {
        std::errc code;
        bool shortage;
    };
    for (const row r : {row{std::errc::resource_unavailable_try_again, true}, row{std::errc::not_enough_memory, true},
             row{std::errc::invalid_argument, false}, row{std::errc::no_such_file_or_directory, false},
             row{std::errc::permission_denied, false}}) {
        const auto fail = [&] { throw std::system_error(std::make_error_code(r.code)); };
        if (r.shortage)
            EXPECT_TRUE(ranShortOfMemory(fail)) << int(r.code);
        else
            EXPECT_THROW(ranShortOfMemory(fail), std::system_error) << int(r.code);
    }
}

// Once memory has run short, what still has to run (the destructors the
// work unwinds through, the box that tells the user, the window system's
// and the graphics driver's own allocations, which end the process when
// they fail) finds room: the shortage gives back the reserve held for it.
// Under a real address-space limit, in a child process.
TEST(OutOfMemory, aShortageGivesBackTheReserveForWhatFollows)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
    testSupport::childProcess child([](testSupport::childProcess&) {
        constexpr std::size_t MiB = std::size_t(1) << 20;
        holdMemoryReserve(64 * MiB);
        if (!memoryReserveHeld())
            return 2;
        std::size_t pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        if (pages == 0)
            return 3;
        std::vector<void*> blocks;
        blocks.reserve(4096);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + 256 * MiB;
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 4;
        // Allocates as the work unwinds: a throw from a destructor then
        // would end the process.
        struct allocatesWhenGone {
            ~allocatesWhenGone() { ::operator delete(::operator new(16 * MiB)); }
        };
        const bool ranShort = ranShortOfMemory([&] {
            allocatesWhenGone gone;
            for (std::size_t i = 0; i < blocks.capacity(); ++i)
                blocks.push_back(::operator new(MiB));
        });
        if (!ranShort)
            return 5;
        // 16 MiB where the blocks had left none.
        void* after = std::malloc(16 * MiB);
        return after && !memoryReserveHeld() ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.join(), 0);
#endif
}

TEST(ThreadTimer, aTickThatRunsShortOfMemoryIsSkippedAndTheTimerTicksOn)
{
    // The tick left its thread: the timer ticked no more, and a wait for
    // the tick in progress never returned.
    struct shortTick {
        std::atomic<int> runs{0};
        void run()
        {
            if (++runs == 1)
                throw std::bad_alloc();
        }
    } s;
    takeOutOfMemory();
    threadTimer t(sharedPointer<delegate>(delegate::fromMethod<&shortTick::run>(&s)));
    t.setTimeout(1);
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.runs.load() >= 3; }));
    t.stopTickingAndWait();
    EXPECT_TRUE(takeOutOfMemory());
}

namespace {

// A target that stops its own timer on its first tick, so that the timer's
// thread has seen the stop once that tick has ended; it notes when each
// tick began.
struct stopsOnFirstTick {
    threadTimer* timer = nullptr;
    std::atomic<int> runs{0};
    std::atomic<std::chrono::steady_clock::time_point> second{};
    void run()
    {
        if (++runs == 1)
            timer->stopTicking();
        else if (runs == 2)
            second = std::chrono::steady_clock::now();
    }
};

} // namespace

TEST(ThreadTimer, restartPausesForTheTimeoutBeforeTicking)
{
    stopsOnFirstTick s;
    threadTimer t(sharedPointer<delegate>(delegate::fromMethod<&stopsOnFirstTick::run>(&s)));
    s.timer = &t;
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.runs.load() == 1; }));
    // Returns once the first tick has ended: the loop stands stopped.
    t.stopTickingAndWait();
    ASSERT_FALSE(t.isTicking());
    const long pause = 300;
    t.setTimeout(pause);
    const auto restarted = std::chrono::steady_clock::now();
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.runs.load() >= 2; }, 10000));
    // The pause comes first, however slow the machine: no tick before it.
    EXPECT_GE(s.second.load() - restarted, std::chrono::milliseconds(pause));
}

// A stop ends the pause a restart begins with: the restart never ticks.
TEST(ThreadTimer, aRestartStoppedDuringItsPauseNeverTicks)
{
    stopsOnFirstTick s;
    threadTimer t(sharedPointer<delegate>(delegate::fromMethod<&stopsOnFirstTick::run>(&s)));
    s.timer = &t;
    t.setTimeout(60000);
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.runs.load() == 1; }));
    t.stopTickingAndWait(); // the loop stands stopped
    t.startTicking();       // a minute's pause before its first tick
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.runs.load(), 1);
    t.stopTicking();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s.runs.load(), 1);
}

TEST(ThreadTimer, targetMayStopItsOwnTimer)
{
    struct selfStop {
        threadTimer* timer = nullptr;
        std::atomic<int> ticks{0};
        void onTick()
        {
            ++ticks;
            timer->stopTicking(); // returns at once from the timer's thread
        }
    } s;
    threadTimer t(sharedPointer<delegate>(delegate::fromMethod<&selfStop::onTick>(&s)));
    s.timer = &t;
    t.setTimeout(1);
    t.startTicking();
    ASSERT_TRUE(eventually([&] { return s.ticks.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.ticks.load(), 1);
    EXPECT_FALSE(t.isTicking());
}

TEST(ThreadTimer, emptyTargetLoopsAndDestructionJoins)
{
    {
        threadTimer t;
        t.setTimeout(1);
        t.startTicking();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        threadTimer neverStarted;
    }
    counter c;
    {
        threadTimer t(c.bind());
        t.setTimeout(100000); // destruction must not wait for the pause
        t.startTicking();
        ASSERT_TRUE(eventually([&] { return c.runs.load() == 1; }));
    }
    EXPECT_EQ(c.runs.load(), 1);
}
