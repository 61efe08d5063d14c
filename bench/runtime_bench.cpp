// Runtime services: value-map passes on a level-10 float map (1025 x 1025),
// the in-place blur against a two-buffer one (the cost of the pinned
// in-place visiting order), undo/redo traffic, and the period of a thread
// timer (time-out 40 ms, a 10 ms target: about 50 ms).
#include "engine/system/console.h"
#include "engine/system/delegate.h"
#include "engine/system/map.h"
#include "engine/system/threadTimer.h"
#include "engine/system/undoRedoStack.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace VYR::SYSTEM;

namespace {

map<float> levelTenMap()
{
    map<float> m;
    m.set(10, 0.0f);
    uint32_t state = 1;
    for (unsigned i = 0; i < m.getWidth() * m.getHeight(); ++i) {
        state = state * 214013u + 2531011u;
        m[int(i)] = float((state >> 16) & 0x7FFF);
    }
    return m;
}

void BM_MapBlurInPlace(benchmark::State& state)
{
    const map<float> source = levelTenMap();
    for (auto _ : state) {
        map<float> m = source;
        m.computeBlurring(10);
        benchmark::DoNotOptimize(m.getArray());
    }
    state.SetItemsProcessed(state.iterations() * 10 * int64_t(source.getWidth()) * source.getHeight());
}
BENCHMARK(BM_MapBlurInPlace)->Unit(benchmark::kMillisecond);

// The same averaging from one buffer into another, row by row.
void BM_MapBlurTwoBuffers(benchmark::State& state)
{
    const map<float> source = levelTenMap();
    const size_t w = source.getWidth(), h = source.getHeight();
    for (auto _ : state) {
        std::vector<float> a(source.getArray(), source.getArray() + w * h), b = a;
        for (int pass = 0; pass < 10; ++pass) {
            for (size_t y = 1; y + 1 < h; ++y)
                for (size_t x = 1; x + 1 < w; ++x) {
                    const size_t i = x + y * w;
                    b[i] = float((double(a[i + 1]) + a[i - 1] + a[i - w] + a[i + w]) * 0.25);
                }
            a.swap(b);
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * 10 * int64_t(w) * h);
}
BENCHMARK(BM_MapBlurTwoBuffers)->Unit(benchmark::kMillisecond);

void BM_MapStretch(benchmark::State& state)
{
    map<float> m = levelTenMap();
    for (auto _ : state) {
        m.stretch(0.0f, 1.0f);
        benchmark::DoNotOptimize(m.getArray());
    }
}
BENCHMARK(BM_MapStretch)->Unit(benchmark::kMillisecond);

void BM_MapMinMax(benchmark::State& state)
{
    const map<float> m = levelTenMap();
    for (auto _ : state) {
        float lo, hi;
        m.computeMinMax(lo, hi);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_MapMinMax)->Unit(benchmark::kMillisecond);

struct applyTarget {
    int state = 0;
    void apply(int* v) { state = *v; }
};

// 10^5 pushes, then as many undos and redos, with the log line muted.
void BM_UndoRedo(benchmark::State& state)
{
    const consoleSink previous = setConsoleSink([](std::string_view) {});
    applyTarget target;
    sharedPointer<delegate> d(delegate1::fromMethod<&applyTarget::apply>(&target));
    const int n = int(state.range(0));
    for (auto _ : state) {
        undoRedoStack s;
        for (int i = 0; i < n; ++i)
            s.push(new undoRedoRecord<int>(i, d, d));
        while (s.undo()) {
        }
        while (s.redo()) {
        }
        benchmark::DoNotOptimize(target.state);
    }
    state.SetItemsProcessed(state.iterations() * 3 * int64_t(n));
    setConsoleSink(previous);
}
BENCHMARK(BM_UndoRedo)->Arg(100000)->Unit(benchmark::kMillisecond);

struct slowTarget {
    std::atomic<int> ticks{0};
    void onTick()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++ticks;
    }
};

// Reports the mean tick period in ms as a counter.
void BM_ThreadTimerPeriod(benchmark::State& state)
{
    for (auto _ : state) {
        slowTarget target;
        threadTimer timer(sharedPointer<delegate>(delegate::fromMethod<&slowTarget::onTick>(&target)));
        timer.setTimeout(40);
        const auto start = std::chrono::steady_clock::now();
        timer.startTicking();
        while (target.ticks < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        timer.stopTicking();
        // The first tick comes at once: four periods between five ticks, plus one target.
        state.counters["periodMs"] = (ms - 10.0) / 4.0;
    }
}
BENCHMARK(BM_ThreadTimerPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
