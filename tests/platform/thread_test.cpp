#include "platform/thread/event.h"
#include "platform/thread/mutex.h"
#include "platform/thread/thread.h"
#include "platform/win/errors.h"
#include "platform/win/waits.h"
#include "tests/support/childProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace plat::thread;
using namespace plat::win;

namespace {

// Spins (briefly sleeping) until cond holds or two seconds pass.
template <class F> bool eventually(F cond)
{
    for (int i = 0; i < 2000; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

} // namespace

TEST(PlatThread, bodyWaitsAtStartGateUntilResume)
{
    std::atomic<int> runs{0};
    Thread t([&] { ++runs; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(t.started());
    EXPECT_EQ(t.resume(), 1u); // previous suspend count
    EXPECT_TRUE(eventually([&] { return t.finished(); }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(t.resume(), 0u);
}

TEST(PlatThread, destroyingAnUnstartedThreadNeverRunsItsBody)
{
    std::atomic<int> runs{0};
    {
        Thread t([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 0);
}

TEST(PlatThread, destructorWaitsForARunningBodyAndWakesItsSleep)
{
    std::atomic<bool> inside{false};
    std::atomic<bool> done{false};
    auto t = std::make_unique<Thread>([&] {
        inside = true;
        while (!stopRequested())
            plat::thread::sleep(10000); // returns early on the stop request
        done = true;
    });
    t->resume();
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    t.reset();
    EXPECT_TRUE(done.load());
}

TEST(PlatThread, selfSuspendParksAtOnceAndResumeReleases)
{
    std::atomic<int> stage{0};
    Thread* self = nullptr;
    Thread t([&] {
        stage = 1;
        self->suspend();
        stage = 2;
    });
    self = &t;
    t.resume();
    ASSERT_TRUE(eventually([&] { return t.parked(); }));
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(t.resume(), 1u);
    EXPECT_TRUE(eventually([&] { return t.finished(); }));
    EXPECT_EQ(stage.load(), 2);
}

TEST(PlatThread, suspendFromAnotherThreadParksAtTheNextSleep)
{
    std::atomic<int> laps{0};
    Thread t([&] {
        while (!stopRequested()) {
            ++laps;
            plat::thread::sleep(1);
        }
    });
    t.resume();
    ASSERT_TRUE(eventually([&] { return laps.load() > 0; }));
    EXPECT_EQ(t.suspend(), 0u);
    ASSERT_TRUE(eventually([&] { return t.parked(); }));
    const int frozen = laps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(laps.load(), frozen);
    t.resume();
    EXPECT_TRUE(eventually([&] { return laps.load() > frozen; }));
    EXPECT_FALSE(t.parked()) << "running again, no longer parked";
}

// A thread that joins another keeps running its join hook until the body
// ends: the main thread serves the calls marshalled to it meanwhile, so a
// body that waits for one of them cannot hold the join up for ever.
TEST(PlatThread, joinRunsTheHookUntilTheBodyEnds)
{
    std::atomic<bool> served{false};
    setJoinHook([&] { served = true; });
    Thread t([&] {
        // Waits for the joining thread to serve it, at most half a minute.
        for (int i = 0; i < 30000 && !served; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    t.resume();
    t.join();
    setJoinHook(nullptr);
    EXPECT_TRUE(served.load());
    EXPECT_TRUE(t.finished());
}

TEST(PlatThread, destroyingAParkedThreadCancelsItAtItsParkPoint)
{
    std::atomic<bool> after{false};
    struct guard {
        std::atomic<bool>& unwound;
        ~guard() { unwound = true; }
    };
    std::atomic<bool> unwound{false};
    auto t = std::make_unique<Thread>([&] {
        guard g{unwound};
        for (;;)
            plat::thread::sleep(1);
        after = true;
    });
    t->resume();
    ASSERT_TRUE(eventually([&] { return t->started(); }));
    t->suspend();
    ASSERT_TRUE(eventually([&] { return t->parked(); }));
    t.reset();
    EXPECT_TRUE(unwound.load());
    EXPECT_FALSE(after.load());
}

TEST(PlatThread, idsAreDistinctAndNonzero)
{
    // Also the very first id a process hands out, seen in a new process
    // (which runs this test up to here).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const uint32_t first = currentThreadId();
            std::_Exit(first != 0 && first == currentThreadId() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    Thread a([] {}), b([] {});
    EXPECT_NE(a.id(), 0u);
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(currentThreadId(), 0u);
    EXPECT_EQ(currentThreadId(), currentThreadId());
}

TEST(PlatMutex, recursiveOwnerTrackedAndTimed)
{
    Mutex m;
    EXPECT_FALSE(m.release()); // not owned
    EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(m.wait(0), WAIT_OBJECT_0); // recursion
    std::atomic<uint32_t> other{1};
    std::thread([&] { other = m.wait(0); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    std::thread([&] { other = m.release() ? 1 : 0; }).join();
    EXPECT_EQ(other.load(), 0u); // only the owner releases
    EXPECT_TRUE(m.release());
    std::thread([&] { other = m.wait(0); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
    std::thread([&] {
        other = m.wait(0);
        m.release();
    }).join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
}

TEST(PlatMutex, timedWaitSucceedsWhenReleasedInTime)
{
    Mutex m;
    ASSERT_EQ(m.wait(0), WAIT_OBJECT_0);
    std::atomic<uint32_t> result{0xDEAD};
    std::thread waiter([&] {
        result = m.wait(5000);
        m.release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m.release();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
}

// A forked child copies its parent's memory, the list of mutexes held
// included, but owns none of them: it can neither release one nor count a
// wait as recursion.
TEST(PlatMutex, aForkedChildOwnsNothingItsParentHeld)
{
    Mutex m;
    ASSERT_EQ(m.wait(0), WAIT_OBJECT_0);
    ASSERT_TRUE(m.ownedByCaller());
    testSupport::childProcess child([&](testSupport::childProcess&) {
        if (m.ownedByCaller())
            return 1;
        return m.release() ? 2 : 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.join(), 0);
    EXPECT_TRUE(m.ownedByCaller());
    EXPECT_TRUE(m.release());
}

// A mutex whose owner thread ended while holding it used to stay locked for
// ever; the next waiter now gets it with WAIT_ABANDONED, once.
TEST(PlatMutex, anOwnerThreadThatEndsHoldingItAbandonsItToTheNextWaiter)
{
    Mutex m;
    std::thread([&] {
        m.wait(0);
        m.wait(0); // recursion ends with the thread too
    }).join();
    EXPECT_EQ(m.wait(0), WAIT_ABANDONED);
    std::atomic<uint32_t> other{0};
    std::thread([&] { other = m.wait(0); }).join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT); // the new owner holds it
    EXPECT_TRUE(m.release());
    EXPECT_EQ(m.wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(m.release());

    // A waiter blocked on it wakes when the owner ends.
    std::atomic<bool> holding{false};
    std::thread owner([&] {
        m.wait(INFINITE);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    EXPECT_EQ(m.wait(5000), WAIT_ABANDONED);
    owner.join();
    EXPECT_TRUE(m.release());
}

// Named mutexes used to be private to each process (the lock file only
// recorded the name): a child holding one did not stop its parent, and a
// child that died holding one was never reported.
TEST(PlatNamedMutex, aNameBlocksAcrossProcessesAndADeadOwnerAbandonsIt)
{
    testSupport::childProcess child([](testSupport::childProcess& parent) {
        bool existed = true;
        auto m = NamedMutex::create("plenvue shared", existed);
        if (!m || existed || m->mutex().wait(INFINITE) != WAIT_OBJECT_0)
            return 1;
        parent.say('h');
        if (parent.hear() != 'g' || !m->mutex().release())
            return 2;
        parent.say('r');
        if (parent.hear() != 'g' || m->mutex().wait(INFINITE) != WAIT_OBJECT_0)
            return 3;
        parent.say('h');
        parent.hear();
        return 0; // ends holding it
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.hear(), 'h');
    EXPECT_TRUE(NamedMutex::open("plenvue shared")); // the child's name
    bool existed = false;
    auto m = NamedMutex::create("plenvue shared", existed);
    ASSERT_TRUE(m);
    EXPECT_TRUE(existed);
    EXPECT_EQ(getLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m->mutex().wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(m->mutex().wait(20), WAIT_TIMEOUT);
    child.say('g');
    ASSERT_EQ(child.hear(), 'r');
    EXPECT_EQ(m->mutex().wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(m->mutex().release());
    child.say('g');
    ASSERT_EQ(child.hear(), 'h');
    EXPECT_EQ(m->mutex().wait(0), WAIT_TIMEOUT);
    child.say('g');
    EXPECT_EQ(m->mutex().wait(INFINITE), WAIT_ABANDONED);
    EXPECT_EQ(child.join(), 0);
    EXPECT_TRUE(m->mutex().release());
    EXPECT_EQ(m->mutex().wait(0), WAIT_OBJECT_0); // reported once
    EXPECT_TRUE(m->mutex().release());
}

TEST(PlatNamedMutex, aNameLivesWhileAnyProcessHoldsAHandle)
{
    testSupport::childProcess child([](testSupport::childProcess& parent) {
        bool existed = true;
        auto theirs = NamedMutex::create("plenvue both", existed);
        parent.say(theirs && !existed ? 'y' : 'n');
        parent.hear();
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    // A second copy of the program sees the child's name, before and after
    // its own handle closes.
    for (int round = 0; round < 2; ++round) {
        bool existed = false;
        EXPECT_TRUE(NamedMutex::create("plenvue both", existed));
        EXPECT_TRUE(existed);
    }
    child.say('g');
    EXPECT_EQ(child.join(), 0);
    EXPECT_FALSE(NamedMutex::open("plenvue both"));
    EXPECT_EQ(getLastError(), ERROR_FILE_NOT_FOUND);
    bool existed = true;
    EXPECT_TRUE(NamedMutex::create("plenvue both", existed));
    EXPECT_FALSE(existed);
}

TEST(PlatNamedMutex, handlesOfOneNameShareOneMutexUntilTheLastCloses)
{
    bool existed = true;
    auto a = NamedMutex::create("plenvue test/one", existed);
    ASSERT_TRUE(a);
    EXPECT_FALSE(existed);
    auto b = NamedMutex::create("plenvue test/one", existed);
    ASSERT_TRUE(b);
    EXPECT_TRUE(existed);
    EXPECT_EQ(getLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(&a->mutex(), &b->mutex());
    EXPECT_TRUE(NamedMutex::open("plenvue test/one"));
    EXPECT_FALSE(NamedMutex::open("plenvue test/none"));
    EXPECT_EQ(getLastError(), ERROR_FILE_NOT_FOUND);
    a.reset();
    auto c = NamedMutex::create("plenvue test/one", existed);
    EXPECT_TRUE(existed); // b still holds it
    b.reset();
    c.reset();
    auto d = NamedMutex::create("plenvue test/one", existed);
    EXPECT_FALSE(existed);
}

TEST(PlatNamedMutex, lockFileNamesAreReducedToSafeCharacters)
{
    EXPECT_EQ(lockFileName("Plenvue-1.0_x"), "Plenvue-1.0_x.lock");
    EXPECT_EQ(lockFileName("a/../b c"), "a_.._b_c.lock");
    EXPECT_EQ(lockFileName("Global\\Plenvue:9"), "Global_Plenvue_9.lock");
    EXPECT_EQ(lockFileName(""), "_.lock");
    EXPECT_EQ(lockFileName(".."), "_...lock");
}

TEST(PlatNamedMutex, lockFolderIsPrivateAndRefusedWhenOpenToOthers)
{
    bool existed = false;
    auto a = NamedMutex::create("x", existed);
    ASSERT_TRUE(a);
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/plenvue";
    EXPECT_TRUE(std::filesystem::exists(folder + "/x.lock"));
    EXPECT_EQ(
        std::filesystem::status(folder).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    EXPECT_FALSE(NamedMutex::create("y", existed));
    EXPECT_EQ(getLastError(), ERROR_ACCESS_DENIED);
}

// A lock file the user may not open (its mode changed by hand) refuses the
// name with access denied, as the folder does.
TEST(PlatNamedMutex, aLockFileThatCannotBeOpenedIsAccessDenied)
{
    bool existed = false;
    ASSERT_TRUE(NamedMutex::create("x", existed)); // makes the folder
    const std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/plenvue/" + lockFileName("refused");
    std::ofstream(file).put('x');
    std::filesystem::permissions(file, std::filesystem::perms::none);
    testSupport::childProcess child([&](testSupport::childProcess&) {
        // Without its capabilities, root is held to the mode bits like anyone.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (::syscall(SYS_capget, &header, caps) != 0)
            return 101;
        caps[0].effective = caps[1].effective = 0;
        if (::syscall(SYS_capset, &header, caps) != 0)
            return 102;
        bool ignored = false;
        if (NamedMutex::create("refused", ignored) || getLastError() != ERROR_ACCESS_DENIED)
            return 1;
        if (NamedMutex::open("refused") || getLastError() != ERROR_ACCESS_DENIED)
            return 2;
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.join(), 0);
}

TEST(PlatEvent, manualAndAutoReset)
{
    Event manual(true);
    EXPECT_EQ(manual.wait(0), WAIT_TIMEOUT);
    manual.set();
    EXPECT_EQ(manual.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.wait(0), WAIT_OBJECT_0); // stays set
    manual.reset();
    EXPECT_EQ(manual.wait(1), WAIT_TIMEOUT);

    Event automatic(false, true);
    EXPECT_EQ(automatic.wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(automatic.wait(0), WAIT_TIMEOUT); // consumed by the waiter

    Event joined(true);
    std::thread setter([&] { joined.set(); });
    EXPECT_EQ(joined.wait(INFINITE), WAIT_OBJECT_0);
    setter.join();
}
