/*
 * Checks how delegates bind an object to a method, pass or drop arguments, compare and copy. The
 * target records each call it receives, so a test binds one of its methods, invokes the delegate
 * with varying arguments and compares the record with what was expected. Delegates are used both
 * through shared pointers and, for input events, as plain values.
 */
#include "engine/system/delegate.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/system/sharedPointer.h"

using namespace VYR::SYSTEM;

namespace {

struct target {
    virtual ~target() = default;
    void tick() { ++ticks; }
    void other() { ++others; }
    void take(int* p) { received.push_back(p); }
    // Records a letter for the class whose version ran, so a test can tell the base from the
    // override.
    virtual void hook() { hooks.push_back('b'); }

    int ticks = 0;
    int others = 0;
    std::vector<int*> received;
    std::vector<char> hooks;
};

struct derivedTarget : target {
    void hook() override { hooks.push_back('d'); }
};

// Only the addresses matter: they serve as distinguishable arguments, and the values are not read.
int slots[4];

} // namespace

TEST(delegate, plainCallsOnceAndIgnoresArguments)
{
    // Declared before the delegate, which calls back into it, so that it is still alive for as
    // long as the delegate is.
    target t;
    sharedPointer<delegate> d(delegate::fromMethod<&target::tick>(&t));
    d->invoke();
    d->invoke(&slots[0]);
    d->invoke(&slots[0], &slots[1]);
    d->invoke(&slots[0], &slots[1], &slots[2]);
    d->invoke(&slots[0], &slots[1], &slots[2], &slots[3]);
    EXPECT_EQ(t.ticks, 5);

    // A reset delegate can still be invoked, does nothing, and equals a default-constructed one.
    d->reset();
    d->invoke(&slots[0], &slots[1], &slots[2], &slots[3]);
    EXPECT_EQ(t.ticks, 5);
    EXPECT_TRUE(d->equals(delegate()));
}

TEST(delegate, oneArgumentPassesFirstOrBoundArgument)
{
    target t;
    // The bound slots[3] is what take receives when invoke is given no argument; otherwise the
    // first argument wins and the rest are dropped.
    sharedPointer<delegate> d(delegate1::fromMethod<&target::take>(&t, &slots[3]));
    d->invoke();
    d->invoke(&slots[0], &slots[1], &slots[2]);
    d->invoke(&slots[1]);
    d->invoke(&slots[2], &slots[0]);
    d->invoke(&slots[1], &slots[2], &slots[3], &slots[0]);
    EXPECT_EQ(t.received, (std::vector<int*>{&slots[3], &slots[0], &slots[1], &slots[2], &slots[1]}));

    // Reset clears the bound argument as well, so even the call without arguments adds nothing to
    // the five already recorded.
    d->reset();
    d->invoke(&slots[0]);
    d->invoke();
    EXPECT_EQ(t.received.size(), 5u);
    // The cast is valid because d was made by delegate1::fromMethod.
    EXPECT_TRUE(static_cast<delegate1&>(*d).equals1(delegate1()));
}

TEST(delegate, equalityIsObjectStubAndBoundArgument)
{
    target a, b;
    // Each row is compared in both directions, so equality must be symmetric. In the last row the
    // object and method are the same, yet the delegates differ because one is the one-argument
    // kind.
    struct row {
        const char* what;
        sharedPointer<delegate> left, right;
        bool equal;
    } rows[] = {
        {"same method, same object", sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&a)),
            sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&a)), true},
        {"other object", sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&a)),
            sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&b)), false},
        {"other method", sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&a)),
            sharedPointer<delegate>(delegate::fromMethod<&target::other>(&a)), false},
        {"same bound argument", sharedPointer<delegate>(delegate1::fromMethod<&target::take>(&a, &slots[0])),
            sharedPointer<delegate>(delegate1::fromMethod<&target::take>(&a, &slots[0])), true},
        {"other bound argument", sharedPointer<delegate>(delegate1::fromMethod<&target::take>(&a, &slots[0])),
            sharedPointer<delegate>(delegate1::fromMethod<&target::take>(&a, &slots[1])), false},
        {"one-argument against plain", sharedPointer<delegate>(delegate1::fromMethod<&target::tick>(&a)),
            sharedPointer<delegate>(delegate::fromMethod<&target::tick>(&a)), false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.left->equals(*r.right), r.equal) << r.what;
        EXPECT_EQ(r.right->equals(*r.left), r.equal) << r.what;
        // Shared pointers compare holders, not delegates.
        EXPECT_FALSE(r.left == r.right) << r.what;
    }
    const auto x = INPUT::inputEventDelegate::fromMethod<&target::take>(&a);
    EXPECT_TRUE(x.equals1(INPUT::inputEventDelegate::fromMethod<&target::take>(&a)));
    EXPECT_FALSE(x.equals1(INPUT::inputEventDelegate::fromMethod<&target::take>(&b)));
}

TEST(delegate, bindingInTheBaseRunsTheDerivedOverride)
{
    derivedTarget t;
    target* base = &t;
    // The method is named through the base, but the call is virtual and is resolved by the
    // object's real type, so 'd' is recorded.
    sharedPointer<delegate> d(delegate::fromMethod<&target::hook>(base));
    d->invoke();
    // hook takes no parameter, so the argument given to the input delegate is dropped.
    auto in = INPUT::inputEventDelegate::fromMethod<&target::hook>(base);
    in.invoke(&slots[0]);
    EXPECT_EQ(t.hooks, (std::vector<char>{'d', 'd'}));
}

TEST(delegate, inputDelegatesAreCopiedByValue)
{
    target t;
    std::vector<INPUT::inputEventDelegate> list;
    const auto d = INPUT::inputEventDelegate::fromMethod<&target::take>(&t);
    // Both copies keep the same target, so invoking each entry records the argument twice in t.
    list.push_back(d);
    list.push_back(d);
    for (const auto& entry : list)
        entry.invoke(&slots[2]);
    EXPECT_EQ(t.received, (std::vector<int*>{&slots[2], &slots[2]}));
}
