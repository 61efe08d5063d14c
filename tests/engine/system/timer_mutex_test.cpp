#include "engine/system/mutex.h"
#include "engine/system/timer.h"

#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using VYR::SYSTEM::mutex;
using VYR::SYSTEM::timer;

TEST(Timer, runsFromConstructionFreezesOnStopAndRestarts)
{
    plat::time::FakeClock clock(int64_t(0xFFFFFFF0ll) * 1000000); // about to wrap
    plat::time::ScopedClock use(clock);
    timer t;
    EXPECT_EQ(t.elapsed(), 0);
    clock.advanceMs(40);
    EXPECT_EQ(t.elapsed(), 40); // across the 32-bit wrap
    t.stop();
    clock.advanceMs(100);
    EXPECT_TRUE(t.isStopped());
    EXPECT_EQ(t.elapsed(), 40);
    EXPECT_EQ(t.elapsed(), 40);
    t.stop(); // re-freezes at the time since the last start
    EXPECT_EQ(t.elapsed(), 140);
    t.start();
    EXPECT_FALSE(t.isStopped());
    EXPECT_EQ(t.elapsed(), 0);
    clock.advanceMs(7);
    EXPECT_EQ(t.elapsed(), 7);
}

TEST(Mutex, withoutHandleWaitFailsAndReleaseIsFalse)
{
    mutex m;
    EXPECT_EQ(m.getMutexHandle(), nullptr);
    EXPECT_EQ(m.wait(0), 0xFFFFFFFFu);
    EXPECT_FALSE(m.release());
    EXPECT_TRUE(m.create());
    EXPECT_EQ(m.wait(0), 0u);
    EXPECT_TRUE(m.release());
    m.destroy();
    EXPECT_EQ(m.wait(0), 0xFFFFFFFFu);
}

TEST(Mutex, recursiveAndHeldAgainstOtherThreads)
{
    mutex m(true);
    EXPECT_EQ(m.wait(0xFFFFFFFF), 0u);
    EXPECT_EQ(m.wait(0), 0u);
    std::atomic<uint32_t> other{0};
    std::thread([&] { other = m.wait(0); }).join();
    EXPECT_EQ(other.load(), 0x102u);
    EXPECT_TRUE(m.release());
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
}

TEST(Mutex, twoObjectsOfOneNameShareOneMutex)
{
    mutex a("plenvue-test-shared");
    mutex b("plenvue-test-shared");
    EXPECT_EQ(a.getName(), "plenvue-test-shared");
    ASSERT_NE(a.getMutexHandle(), nullptr);
    EXPECT_EQ(a.getMutexHandle(), b.getMutexHandle());
    ASSERT_EQ(a.wait(0), 0u);
    std::atomic<uint32_t> other{0};
    std::thread([&] { other = b.wait(0); }).join();
    EXPECT_EQ(other.load(), 0x102u);
    EXPECT_TRUE(a.release());
    std::thread([&] {
        other = b.wait(0);
        b.release();
    }).join();
    EXPECT_EQ(other.load(), 0u);
}

TEST(Mutex, createClosesTheHeldMutexFirst)
{
    mutex m("plenvue-test-recreate");
    plat::thread::Mutex* first = m.getMutexHandle();
    ASSERT_EQ(m.wait(0), 0u);
    EXPECT_TRUE(m.create());
    EXPECT_TRUE(m.getName().empty());
    EXPECT_NE(m.getMutexHandle(), first);
    EXPECT_EQ(m.wait(0), 0u); // the new unnamed mutex is free
    EXPECT_TRUE(m.release());
    // Closing a handle does not give up what this thread owns: the name
    // lives on, held, until its owner releases it through another handle.
    mutex again("plenvue-test-recreate");
    std::atomic<uint32_t> other{0};
    std::thread([&] { other = again.wait(0); }).join();
    EXPECT_EQ(other.load(), 0x102u);
    EXPECT_TRUE(again.release());
    std::thread([&] {
        other = again.wait(0);
        again.release();
    }).join();
    EXPECT_EQ(other.load(), 0u);
}

TEST(Mutex, waitPassesTheAbandonedResultOnAndCreateByNameJoinsTheName)
{
    // An owner that ends holding the mutex: the next wait acquires it with
    // 0x80, and the mutex is then held as after any wait.
    mutex m(true);
    std::thread([&] { m.wait(0); }).join();
    EXPECT_EQ(m.wait(0), 0x80u);
    EXPECT_EQ(m.wait(0), 0u);
    EXPECT_TRUE(m.release());
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());

    // create(name) drops the unnamed mutex and opens the named one.
    mutex named("plenvue-test-join");
    ASSERT_TRUE(m.create(std::string("plenvue-test-join")));
    EXPECT_EQ(m.getName(), "plenvue-test-join");
    ASSERT_EQ(named.wait(0), 0u);
    std::atomic<uint32_t> other{0};
    std::thread([&] { other = m.wait(0); }).join();
    EXPECT_EQ(other.load(), 0x102u);
    EXPECT_TRUE(named.release());
}
