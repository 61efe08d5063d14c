/*
 * Checks how a field stores its value, reads through its masters and tells its handlers about
 * changes. The recorder hangs named probes on fields, so a test can change a value and compare the
 * log with the expected order of names. The value tests keep apart cV(), which reads through an
 * enabled connection, and V(), which reaches the field's own store. The later tests change the
 * handler list, even from inside a running handler, and let a master die before its slave.
 */
#include "engine/system/field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

// Records the order in which watched fields notify.
struct recorder {
    std::vector<std::string> log;

    struct probe {
        recorder* owner;
        std::string name;
        void onChange() { owner->log.push_back(name); }
    };
    // Each probe is allocated on its own because the delegates hold its raw address, which must
    // stay put while this vector grows.
    std::vector<std::unique_ptr<probe>> probes;

    sharedPointer<delegate> watch(fieldBase& f, const std::string& name)
    {
        probes.push_back(std::make_unique<probe>(probe{this, name}));
        sharedPointer<delegate> d(delegate::fromMethod<&probe::onChange>(probes.back().get()));
        f.registerEventOnChangeValue(d);
        return d;
    }
};

} // namespace

TEST(field, valuesStartValueInitialised)
{
    EXPECT_EQ(field<int>().cV(), 0);
    EXPECT_EQ(field<double>().cV(), 0.0);
    EXPECT_EQ(field<VYR::MESH::EDITING::editMeshNode*>().cV(), nullptr);
    EXPECT_EQ(field<std::string>().cV(), "");
    EXPECT_EQ(field<flags<int>>().cV().getMask(), 0);
}

TEST(field, notificationIsDepthFirstMasterThenSlavesInOrder)
{
    field<int> master, s1, s2, t;
    s1.connect(&master, true);
    // s2 is linked with its connection disabled: it still gets the notification, but its reads
    // stay on its own store.
    s2.connect(&master, false);
    t.connect(&s1, true);
    recorder r;
    r.watch(master, "master");
    r.watch(s1, "s1");
    r.watch(s2, "s2");
    r.watch(t, "t");
    master = 5;
    EXPECT_EQ(r.log, (std::vector<std::string>{"master", "s1", "t", "s2"}));
    // An equal value notifies all the same.
    r.log.clear();
    master.setValue(5);
    EXPECT_EQ(r.log.size(), 4u);
    EXPECT_EQ(s2.cV(), 0); // notified, never copied
}

TEST(field, readsThroughTheFirstMasterOnlyWhileEnabled)
{
    field<int> m1(1), m2(2);
    field<int> chained(0, &m1, true);
    field<int> slave(7);
    slave.connect(&m1, true);
    slave.connect(&m2, true);
    slave.setValue(9);
    EXPECT_EQ(slave.cV(), 1); // first master wins, over the own store
    EXPECT_EQ(static_cast<int>(slave), 1);
    field<int> grand(0, &chained, true);
    EXPECT_EQ(grand.cV(), 1); // a chain passes the read on

    // Disabling keeps both masters linked and only bypasses them, so the 9 stored while m1 was
    // hiding it comes to light.
    slave.setEnableConnection(false);
    EXPECT_EQ(slave.cV(), 9);
    slave.setEnableConnection(true);
    // Masters leave from the front: reads give 1 through m1, then 2 through m2, then the field's
    // own 9.
    slave.disconnect(); // leaves m2
    EXPECT_EQ(slave.cV(), 2);
    slave.disconnect();
    EXPECT_EQ(slave.cV(), 9);
}

TEST(field, assignmentAndCopyTakeTheEffectiveValue)
{
    field<std::string> master("m");
    field<std::string> follower("own", &master, true);
    field<std::string> target;
    recorder r;
    r.watch(follower, "follower");
    target = follower;
    EXPECT_EQ(target.V(), "m");
    // setValue from a field alike, and it notifies.
    field<std::string> second;
    r.watch(second, "second");
    second.setValue(follower);
    EXPECT_EQ(second.V(), "m");
    EXPECT_EQ(r.log, std::vector<std::string>{"second"});
    r.log.clear();

    // Reading the right-hand side goes through the master, so the own store changes from "own" to
    // "m".
    follower = follower; // stores the effective value and notifies
    EXPECT_EQ(follower.V(), "m");
    EXPECT_EQ(r.log.size(), 1u);

    // A copy takes the effective value alone: neither the master link nor the handlers come along.
    field<std::string> copy(follower);
    EXPECT_FALSE(copy.isConnected());
    EXPECT_FALSE(copy.isConnectionEnabled());
    EXPECT_EQ(copy.cV(), "m");
    EXPECT_EQ(copy.getEventOnChangeValueCount(), 0);
}

TEST(field, vChangesSilentlyAndTouchNotifies)
{
    field<int> f;
    recorder r;
    r.watch(f, "f");
    f.V() = 3;
    EXPECT_TRUE(r.log.empty());
    f.touch();
    EXPECT_EQ(r.log.size(), 1u);
    EXPECT_EQ(f.cV(), 3);
}

TEST(field, registrationsCountAndRemovalTakesOneEqualHandler)
{
    field<int> f;
    recorder r;
    const auto d = r.watch(f, "f");
    // watch() has already registered d, so this is a second registration and one change logs "f"
    // twice.
    f.registerEventOnChangeValue(d);
    f = 1;
    EXPECT_EQ(r.log.size(), 2u);

    // An equal delegate built afresh removes one registration.
    sharedPointer<delegate> fresh(delegate::fromMethod<&recorder::probe::onChange>(r.probes[0].get()));
    const auto held = d.useCount();
    f.removeEventOnChangeValue(fresh);
    EXPECT_EQ(d.useCount(), held - 1) << "a removal outside a notification lets go of the handler at once";
    r.log.clear();
    f = 2;
    EXPECT_EQ(r.log.size(), 1u);

    // The same method on another probe is not an equal delegate, and an empty pointer matches
    // nothing, so the one remaining registration survives both removals.
    recorder other;
    other.probes.push_back(std::make_unique<recorder::probe>(recorder::probe{&other, "x"}));
    f.removeEventOnChangeValue(
        sharedPointer<delegate>(delegate::fromMethod<&recorder::probe::onChange>(other.probes[0].get())));
    f.removeEventOnChangeValue(sharedPointer<delegate>());
    EXPECT_EQ(f.getEventOnChangeValueCount(), 1);
}

TEST(field, handlersMayAddAndRemoveHandlersWhileNotifying)
{
    // A handler that removes itself and a later one, and adds a new one.
    struct actor {
        field<int>* f = nullptr;
        std::vector<std::string>* log = nullptr;
        sharedPointer<delegate> self, later, added;
        void first()
        {
            log->push_back("first");
            f->removeEventOnChangeValue(self);
            f->removeEventOnChangeValue(later);
            f->registerEventOnChangeValue(added);
        }
        void second() { log->push_back("second"); }
        void third() { log->push_back("third"); }
    };
    field<int> f;
    std::vector<std::string> log;
    actor a;
    a.f = &f;
    a.log = &log;
    a.self = sharedPointer<delegate>(delegate::fromMethod<&actor::first>(&a));
    a.later = sharedPointer<delegate>(delegate::fromMethod<&actor::second>(&a));
    a.added = sharedPointer<delegate>(delegate::fromMethod<&actor::third>(&a));
    f.registerEventOnChangeValue(a.self);
    f.registerEventOnChangeValue(a.later);
    a.self.release(); // the field holds the last reference of the running one
    // The new delegate is equal to the registered one but a separate object, so first() can remove
    // itself by equality while the field alone keeps the running delegate alive.
    a.self = sharedPointer<delegate>(delegate::fromMethod<&actor::first>(&a));

    f = 1;
    // "second" is missing because it was removed before its turn; "third" was added during the
    // pass and still runs in it.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    log.clear();
    f = 2;
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
    EXPECT_EQ(f.getEventOnChangeValueCount(), 1);
    EXPECT_EQ(a.later.useCount(), 1) << "a handler removed while notifying is let go once the notification ends";
}

TEST(field, destructionRunsNoHandlerAndSlavesReadTheirOwnValue)
{
    field<int> slave(4);
    recorder r;
    {
        field<int> master(8);
        slave.connect(&master, true);
        r.watch(master, "master");
        r.watch(slave, "slave");
        EXPECT_EQ(slave.cV(), 8);
    }
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(slave.cV(), 4);
}
