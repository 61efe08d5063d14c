#include "engine/system/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

// The owner of an engine: computes a + b from the named inputs and records
// what the engine's handler sees.
struct adder {
    int computations = 0;
    int notifications = 0;
    int seenDuringCompute = -1;
    std::vector<std::string> order;

    void compute(engine<int>* e)
    {
        ++computations;
        order.push_back("compute");
        seenDuringCompute = e->cV();
        auto* a = static_cast<field<int>*>(e->getEntry("A"));
        auto* b = static_cast<field<int>*>(e->getEntry("B"));
        e->V() = (a ? a->cV() : 0) + (b ? b->cV() : 0);
    }
    void changed()
    {
        ++notifications;
        order.push_back("notify");
    }

    void attach(engine<int>& e)
    {
        e.computeDelegate = sharedPointer<delegate>(delegate1::fromMethod<&adder::compute>(this, &e));
        e.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&adder::changed>(this)));
    }
};

} // namespace

TEST(engine, computesOnceAtTheNextReadAfterChanges)
{
    field<int> a(1), b(2);
    engine<int> e;
    adder owner;
    owner.attach(e);
    EXPECT_EQ(e.cV(), 0); // fresh: no computation, nobody notified
    EXPECT_EQ(owner.computations + owner.notifications, 0);

    ASSERT_TRUE(e.addEntry("A", &a));
    ASSERT_TRUE(e.addEntry("B", &b));
    EXPECT_EQ(owner.computations, 0);
    EXPECT_EQ(static_cast<int>(e), 3);
    EXPECT_EQ(e.cV(), 3);
    EXPECT_EQ(owner.computations, 1);
    EXPECT_EQ(owner.order, (std::vector<std::string>{"compute", "notify"}));

    a = 10;
    b = 20;
    EXPECT_EQ(owner.notifications, 1); // input changes notify nobody yet
    EXPECT_EQ(e.cV(), 30);
    EXPECT_EQ(owner.computations, 2);
    EXPECT_EQ(owner.seenDuringCompute, 3); // the computation reads the old value
}

TEST(engine, addEntryAndEraseRules)
{
    field<int> a(1);
    field<double> other(2.0);
    linker plain;
    engine<int> e;
    adder owner;
    owner.attach(e);

    ASSERT_TRUE(e.addEntry("A", &a));
    e.cV();
    EXPECT_FALSE(e.addEntry("A", &other)); // taken name
    EXPECT_FALSE(e.addEntry("", &other));
    EXPECT_FALSE(e.addEntry("N", nullptr));
    EXPECT_FALSE(e.addEntry("P", &plain));
    EXPECT_FALSE(e.isOutOfDate());
    EXPECT_EQ(other.getEventOnChangeValueCount(), 0);

    EXPECT_FALSE(e.erase("missing"));
    EXPECT_FALSE(e.isOutOfDate());

    // The same input under two names: one erase removes one handler.
    ASSERT_TRUE(e.addEntry("A2", &a));
    EXPECT_EQ(a.getEventOnChangeValueCount(), 2);
    e.cV();
    EXPECT_TRUE(e.erase("A2"));
    EXPECT_TRUE(e.isOutOfDate()); // erase alone puts it out of date
    e.cV();
    EXPECT_EQ(a.getEventOnChangeValueCount(), 1);
    a = 5;
    EXPECT_TRUE(e.isOutOfDate());
}

TEST(engine, unnamedInputsGetGeneratedNames)
{
    field<int> x, y;
    engine<bool> e;
    EXPECT_TRUE(e.addEntry(&x));
    EXPECT_TRUE(e.addEntry(&y));
    EXPECT_EQ(e.getName(0), "RESOURCE0");
    EXPECT_EQ(e.getName(1), "RESOURCE1");
    EXPECT_EQ(e.getEntry("RESOURCE1"), &y);
}

TEST(engine, outOfDateWithoutComputationStillNotifies)
{
    field<int> a;
    engine<int> e;
    field<int> follower(0, &e, true);
    adder owner;
    e.registerEventOnChangeValue(sharedPointer<delegate>(delegate::fromMethod<&adder::changed>(&owner)));
    e.V() = 7;
    e.addEntry("A", &a);
    // A follower's read sets off the engine's read.
    EXPECT_EQ(follower.cV(), 7);
    EXPECT_EQ(owner.notifications, 1);
    EXPECT_EQ(follower.cV(), 7);
    EXPECT_EQ(owner.notifications, 1);
}

TEST(engine, readingThroughAMasterComputesNothing)
{
    field<int> a(1), master(42);
    engine<int> e;
    adder owner;
    owner.attach(e);
    e.addEntry("A", &a);
    e.connect(&master, true);
    EXPECT_EQ(e.cV(), 42);
    EXPECT_EQ(owner.computations, 0);
    e.disconnect();
    EXPECT_EQ(e.cV(), 1); // the pending computation runs now
    EXPECT_EQ(owner.computations, 1);
}

TEST(engine, noChangeReachesADestroyedEngine)
{
    field<int> a, b;
    {
        engine<int> e;
        e.addEntry("A", &a);
        e.addEntry("B", &b);
        e.clear(); // b and a are former inputs now
    }
    a = 1; // must not touch the destroyed engine (ASan would tell)
    b = 2;
    // The expired handlers are dropped by the inputs.
    EXPECT_EQ(a.getEventOnChangeValueCount(), 0);
    EXPECT_EQ(b.getEventOnChangeValueCount(), 0);
}

TEST(engine, copyRegistersNoHandler)
{
    field<int> a(2);
    engine<int> e;
    adder owner;
    owner.attach(e);
    e.addEntry("A", &a);
    engine<int> copy(e); // computes e first
    EXPECT_EQ(owner.computations, 1);
    EXPECT_EQ(copy.cV(), 2);
    EXPECT_EQ(copy.getEntry("A"), &a);
    EXPECT_EQ(a.getEventOnChangeValueCount(), 1);
    a = 3;
    EXPECT_FALSE(copy.isOutOfDate());
    EXPECT_TRUE(e.isOutOfDate());

    // Assignment reads the source's current value and so is up to date too,
    // whatever the target's own inputs had done.
    field<int> c(7);
    engine<int> target;
    ASSERT_TRUE(target.addEntry("C", &c));
    ASSERT_TRUE(target.isOutOfDate());
    target = e;
    EXPECT_FALSE(target.isOutOfDate());
    EXPECT_EQ(target.cV(), 3);
}
