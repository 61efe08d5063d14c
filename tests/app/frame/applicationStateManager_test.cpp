/*
 * Checks what observers of the state manager see when its state, previous state and busy flag
 * change: the values, the notification order and the thread. Tests that watch notifications attach
 * a spy to the two state fields, act through setState or resetState, and compare the spy's log.
 * The spy is attached after any preparatory setState call, so the log holds only the changes under
 * test. The last test makes changes on a second thread while the main one drains queued calls.
 */
#include "app/frame/applicationStateManager.h"

#include "platform/window/mainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

// Records which field notified, the values both held at that moment and the
// thread the handler ran on.
struct stateSpy {
    applicationStateManagerInterface* manager = nullptr;
    std::vector<std::string> order;
    // Each pair is (current, previous), read while the handler runs, so it shows how far a change
    // had got at that moment.
    std::vector<std::pair<unsigned long, unsigned long>> seen;
    std::vector<std::thread::id> threads;

    void onPrevious() { record("previous"); }
    void onCurrent() { record("current"); }
    void record(const char* name)
    {
        order.push_back(name);
        seen.emplace_back(manager->currentState.cV(), manager->previousState.cV());
        threads.push_back(std::this_thread::get_id());
    }
    void attach(applicationStateManagerInterface& m)
    {
        manager = &m;
        m.previousState.registerEventOnChangeValue(
            sharedPointer<delegate>(delegate::fromMethod<&stateSpy::onPrevious>(this)));
        m.currentState.registerEventOnChangeValue(
            sharedPointer<delegate>(delegate::fromMethod<&stateSpy::onCurrent>(this)));
    }
};

TEST(applicationStateManager, startsAtTheStartPageWithNoPreviousState)
{
    applicationStateManager manager;
    EXPECT_EQ(manager.getState(), 1000u);
    // This value, not 0, marks the absence of a previous state; 0 is itself a state that tests
    // below set.
    EXPECT_EQ(manager.previousState.cV(), 0x7fffffffu);
    EXPECT_FALSE(manager.busy.cV());
    EXPECT_TRUE(manager.notBusy->cV());
    EXPECT_EQ(manager.progress.value.cV(), 0.0f);
    EXPECT_EQ(manager.application, nullptr);
}

TEST(applicationStateManager, setStateNotifiesPreviousThenCurrentEvenWhenUnchanged)
{
    applicationStateManager manager;
    // Leaves current at 0 and previous at 1000. The next setState then writes 0 to previous,
    // logged as (0, 0), and 6 to current, logged as (6, 0).
    manager.setState(0, 0);
    stateSpy spy;
    spy.attach(manager);

    manager.setState(6, 0);
    EXPECT_EQ(manager.getState(), 6u);
    EXPECT_EQ(manager.previousState.cV(), 0u);
    // ASSERT, because the lines below index seen and would read past its end with fewer than two
    // records.
    ASSERT_EQ(spy.order, (std::vector<std::string>{"previous", "current"}));
    // The previous state is stored before the current one changes.
    EXPECT_EQ(spy.seen[0], std::make_pair(0ul, 0ul));
    EXPECT_EQ(spy.seen[1], std::make_pair(6ul, 0ul));

    spy.order.clear();
    // Previous goes from 0 to 6 while current is set to the 6 it already holds; both must still
    // notify.
    manager.setState(6, 0);
    EXPECT_EQ(spy.order, (std::vector<std::string>{"previous", "current"}));
    EXPECT_EQ(manager.previousState.cV(), manager.currentState.cV());
}

TEST(applicationStateManager, resetStateNotifiesCurrentThenPrevious)
{
    applicationStateManager manager;
    manager.setState(30, 0);
    manager.setState(1091, 0);
    stateSpy spy;
    spy.attach(manager);

    manager.resetState();
    EXPECT_EQ(manager.getState(), 1000u);
    EXPECT_EQ(manager.previousState.cV(), 0x7fffffffu);
    // The reverse of setState's order, so an observer cannot count on one fixed order between the
    // two fields.
    EXPECT_EQ(spy.order, (std::vector<std::string>{"current", "previous"}));
}

TEST(applicationStateManager, notBusyFollowsBusy)
{
    applicationStateManager manager;
    manager.setBusy(true);
    EXPECT_FALSE(manager.notBusy->cV());
    manager.setBusy(false);
    EXPECT_TRUE(manager.notBusy->cV());
    // Writes the field itself, so notBusy has to follow the field and not just calls to setBusy.
    manager.busy = true;
    EXPECT_FALSE(manager.notBusy->cV());
}

TEST(applicationStateManager, getStateReadsThroughAMaster)
{
    applicationStateManager manager;
    field<unsigned long> master(30);
    manager.currentState.connect(&master, true);
    EXPECT_EQ(manager.getState(), 30u);
}

TEST(applicationStateManager, interfaceAloneAnswersZeroAndIgnoresChanges)
{
    applicationStateManagerInterface manager;
    stateSpy spy;
    spy.attach(manager);
    manager.setState(6, 0);
    manager.resetState();
    EXPECT_EQ(manager.getState(), 0u);
    EXPECT_EQ(manager.currentState.cV(), 0u);
    EXPECT_EQ(manager.previousState.cV(), 0u);
    EXPECT_TRUE(spy.order.empty());
}

// A worker's state and busy changes reach the observers on the main thread,
// in the order the worker made them.
TEST(applicationStateManager, workerChangesAreObservedOnTheMainThread)
{
    ASSERT_TRUE(plat::isMainThread());
    applicationStateManager manager;
    stateSpy spy;
    spy.attach(manager);
    std::vector<std::thread::id> busyThreads;
    struct busySpy {
        std::vector<std::thread::id>* threads;
        void changed() { threads->push_back(std::this_thread::get_id()); }
    } busyObserver{&busyThreads};
    manager.busy.registerEventOnChangeValue(
        sharedPointer<delegate>(delegate::fromMethod<&busySpy::changed>(&busyObserver)));

    manager.setBusy(true);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        manager.progress.setValue(100);
        manager.setState(0, 0);
        manager.setBusy(false);
        done = true;
    });
    // The main thread drains before it joins: if a worker's call waits for the main thread to run
    // it, joining first would block both.
    while (!done) {
        plat::drainMainThreadCalls();
        std::this_thread::yield();
    }
    worker.join();
    // Runs whatever the worker queued between the loop's last drain and its setting of done.
    plat::drainMainThreadCalls();

    EXPECT_EQ(manager.getState(), 0u);
    EXPECT_EQ(manager.previousState.cV(), 1000u);
    EXPECT_FALSE(manager.busy.cV());
    EXPECT_TRUE(manager.notBusy->cV());
    EXPECT_EQ(spy.order, (std::vector<std::string>{"previous", "current"}));
    for (const std::thread::id& id : spy.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // One change comes from setBusy(true) on the main thread, the other from the worker's
    // setBusy(false).
    ASSERT_EQ(busyThreads.size(), 2u);
    for (const std::thread::id& id : busyThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace
