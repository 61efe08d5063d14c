// The value graph against common peers: notifying a wide field and a long
// chain of fields (Boost.Signals2), tearing a wide graph down, invoking and
// building delegates (std::function) and sharing objects (std::shared_ptr).
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "engine/system/delegate.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"
#include "engine/system/sharedPointer.h"

using namespace VYR::SYSTEM;

namespace {

constexpr int wide = 10000;
constexpr int chainLength = 1000;

// Target of the handlers, and also the object that the pointer benchmarks share.
struct counter {
    long hits = 0;
    void hit() { ++hits; }
    void hitWith(void*) { ++hits; }
    virtual ~counter() = default;
};

// The delegate calls back into c, so the counter has to outlive it; the benchmarks declare the
// counter first, so that it is destroyed last.
sharedPointer<delegate> hitDelegate(counter& c)
{
    return sharedPointer<delegate>(delegate::fromMethod<&counter::hit>(&c));
}

// One store in a master with `wide` slave fields, each with one handler.
void fieldNotifyWide(benchmark::State& state)
{
    counter c;
    field<int> master;
    std::vector<std::unique_ptr<field<int>>> slaves;
    for (int i = 0; i < wide; ++i) {
        // Held by pointer so that a field keeps its address while the vector grows. The slaves are
        // declared after the master and are therefore destroyed before it.
        slaves.push_back(std::make_unique<field<int>>(&master, true));
        slaves.back()->registerEventOnChangeValue(hitDelegate(c));
    }
    // Counts up so that each store brings a new value, a real change for handlers registered on
    // change.
    int v = 0;
    for (auto _ : state)
        master = ++v;
    benchmark::DoNotOptimize(c.hits);
    // One iteration counts as 10,000 items, so the rate is per handler and compares directly with
    // the signal's.
    state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(fieldNotifyWide);

void signals2NotifyWide(benchmark::State& state)
{
    counter c;
    boost::signals2::signal<void()> signal;
    for (int i = 0; i < wide; ++i)
        signal.connect([&c] { c.hit(); });
    for (auto _ : state)
        signal();
    benchmark::DoNotOptimize(c.hits);
    state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(signals2NotifyWide);

// One store at the head of a chain of fields, each the master of the next.
void fieldNotifyChain(benchmark::State& state)
{
    counter c;
    std::vector<std::unique_ptr<field<int>>> chain;
    // The head has no master; the loop below adds the other 999 fields, each a slave of the one
    // before it.
    chain.push_back(std::make_unique<field<int>>());
    for (int i = 1; i < chainLength; ++i)
        chain.push_back(std::make_unique<field<int>>(chain.back().get(), true));
    // Only the last field has a handler, so a store has to pass through the whole chain to reach
    // it.
    chain.back()->registerEventOnChangeValue(hitDelegate(c));
    int v = 0;
    for (auto _ : state) {
        *chain.front() = ++v;
        // Reading the tail inside the loop makes the value's arrival at the far end part of the
        // timed work.
        benchmark::DoNotOptimize(chain.back()->cV());
    }
    state.SetItemsProcessed(state.iterations() * chainLength);
}
BENCHMARK(fieldNotifyChain);

void signals2NotifyChain(benchmark::State& state)
{
    counter c;
    std::vector<std::unique_ptr<boost::signals2::signal<void()>>> chain;
    for (int i = 0; i < chainLength; ++i)
        chain.push_back(std::make_unique<boost::signals2::signal<void()>>());
    // Stops one short of the end, as the last signal has no next one. The slots call each other
    // nested, so one emission goes 1,000 signals deep before it returns.
    for (int i = 0; i + 1 < chainLength; ++i) {
        auto* next = chain[i + 1].get();
        chain[i]->connect([next] { (*next)(); });
    }
    chain.back()->connect([&c] { c.hit(); });
    for (auto _ : state)
        (*chain.front())();
    benchmark::DoNotOptimize(c.hits);
    state.SetItemsProcessed(state.iterations() * chainLength);
}
BENCHMARK(signals2NotifyChain);

// An engine read after one of its inputs changed.
void engineRecompute(benchmark::State& state)
{
    // Declared before the engine, so they outlive it. Only a changes in the loop; b keeps its
    // value.
    field<int> a, b;
    engine<int> e;
    e.addEntry("A", &a);
    e.addEntry("B", &b);
    int v = 0;
    for (auto _ : state) {
        a = ++v;
        // With the read in the loop, the recomputation is timed whether it happens at the store or
        // at the read.
        benchmark::DoNotOptimize(e.cV());
    }
}
BENCHMARK(engineRecompute);

// Destroying a master unlinks each slave once. (Linking is left out of the
// time: every addSlave searches the master's list for a duplicate.)
void destroyMasterOfWide(benchmark::State& state)
{
    // Sized once and never grown, so the linked addresses stay valid. The same slaves are linked
    // again to a new master in each iteration.
    std::vector<linker> slaves(wide);
    for (auto _ : state) {
        // Making the master and linking to it stay off the clock; only the reset below is timed.
        state.PauseTiming();
        auto master = std::make_unique<linker>();
        for (linker& s : slaves)
            s.connect(master.get(), true);
        state.ResumeTiming();
        master.reset();
    }
    state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(destroyMasterOfWide)->Unit(benchmark::kMillisecond);

// Destroying the slaves one by one: each removal searches the master's list.
void destroySlavesOfWide(benchmark::State& state)
{
    linker master;
    for (auto _ : state) {
        state.PauseTiming();
        // An array's elements are destroyed from last to first, so the slave linked last is the
        // first to be removed from the master.
        auto slaves = std::make_unique<linker[]>(wide);
        for (int i = 0; i < wide; ++i)
            slaves[i].connect(&master, true);
        state.ResumeTiming();
        slaves.reset();
    }
    state.SetItemsProcessed(state.iterations() * wide);
}
BENCHMARK(destroySlavesOfWide)->Unit(benchmark::kMillisecond);

void delegateInvoke(benchmark::State& state)
{
    counter c;
    const sharedPointer<delegate> d = hitDelegate(c);
    for (auto _ : state)
        d->invoke();
    benchmark::DoNotOptimize(c.hits);
}
BENCHMARK(delegateInvoke);

void delegate1Invoke(benchmark::State& state)
{
    counter c;
    // The argument is bound when the delegate is built, so invoke() takes none, as with the plain
    // delegate; hitWith ignores the pointer it gets.
    const sharedPointer<delegate> d(delegate1::fromMethod<&counter::hitWith>(&c, &c));
    for (auto _ : state)
        d->invoke();
    benchmark::DoNotOptimize(c.hits);
}
BENCHMARK(delegate1Invoke);

void stdFunctionInvoke(benchmark::State& state)
{
    counter c;
    const std::function<void()> f = std::bind(&counter::hit, &c);
    for (auto _ : state)
        f();
    benchmark::DoNotOptimize(c.hits);
}
BENCHMARK(stdFunctionInvoke);

void delegateBuild(benchmark::State& state)
{
    counter c;
    // The delegate dies at the end of the loop body, so an iteration times building and releasing
    // it.
    for (auto _ : state) {
        sharedPointer<delegate> d = hitDelegate(c);
        benchmark::DoNotOptimize(d.get());
    }
}
BENCHMARK(delegateBuild);

void stdFunctionBuild(benchmark::State& state)
{
    counter c;
    for (auto _ : state) {
        // Wrapped in a shared_ptr to match the delegate, which is also handed out under shared
        // ownership.
        auto f = std::make_shared<std::function<void()>>([&c] { c.hit(); });
        benchmark::DoNotOptimize(f.get());
    }
}
BENCHMARK(stdFunctionBuild);

void sharedPointerCopy(benchmark::State& state)
{
    // p keeps its own reference throughout, so dropping the copy never destroys the counter and an
    // iteration costs one reference taken and one released.
    sharedPointer<counter> p(new counter);
    for (auto _ : state) {
        sharedPointer<counter> q(p);
        benchmark::DoNotOptimize(q.get());
    }
}
BENCHMARK(sharedPointerCopy);

void stdSharedPtrCopy(benchmark::State& state)
{
    auto p = std::make_shared<counter>();
    for (auto _ : state) {
        std::shared_ptr<counter> q(p);
        benchmark::DoNotOptimize(q.get());
    }
}
BENCHMARK(stdSharedPtrCopy);

void sharedPointerCreate(benchmark::State& state)
{
    for (auto _ : state) {
        sharedPointer<counter> p(new counter);
        benchmark::DoNotOptimize(p.get());
    }
}
BENCHMARK(sharedPointerCreate);

void stdSharedPtrCreate(benchmark::State& state)
{
    for (auto _ : state) {
        // Built from a raw pointer and not with make_shared, so the control block is an allocation
        // of its own beside the counter.
        std::shared_ptr<counter> p(new counter);
        benchmark::DoNotOptimize(p.get());
    }
}
BENCHMARK(stdSharedPtrCreate);

} // namespace
