// Terrain maps and the quadtree on a level-10 map (1025 x 1025): deriving
// the vertex, normal and triangle lists, the diffuse shade, the marched cast
// shadow, and building a tree of 1024 leaves (leaf level 5).
//
// The shadow march is compared with the plain march that keeps no scratch
// values. The two give the same map only for an axis-aligned light with a
// unit horizontal step on heights >= 0, where every sample lands on a grid
// point: that case is checked for equality (level 10) and the speed is
// compared for an oblique light (level 9, the plain march being slow).
#include "engine/scene/terrain/colorMap.h"
#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/shadeMap.h"
#include "engine/scene/terrain/shadowMap.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/system/console.h"
#include "tests/engine/scene/terrain/shadowReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

using namespace VYR::TERRAIN;
using p3 = VYR::MATH::point3<float>;

namespace {

// Rolling hills plus a little deterministic noise, heights in [0, 60].
MAP::heightMap hills(int level)
{
    MAP::heightMap m;
    m.set(level, 0.0f);
    std::uint32_t state = 1;
    const unsigned s = m.getWidth();
    for (unsigned z = 0; z < s; ++z)
        for (unsigned x = 0; x < s; ++x) {
            state = state * 214013u + 2531011u;
            const float noise = float((state >> 16) & 0xFF) / 255.0f;
            m.setValue(x, z,
                30.0f + 20.0f * std::sin(0.013f * float(x)) * std::cos(0.017f * float(z))
                    + 8.0f * std::sin(0.05f * float(x + 2 * z)) + noise);
        }
    m.compute();
    return m;
}

const MAP::heightMap& levelTen()
{
    static const MAP::heightMap m = hills(10);
    return m;
}

void BM_HeightMapCompute(benchmark::State& state)
{
    MAP::heightMap m = levelTen();
    for (auto _ : state) {
        m.compute();
        benchmark::DoNotOptimize(m.getNormals().data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.getVertexNumber()));
}
BENCHMARK(BM_HeightMapCompute)->Unit(benchmark::kMillisecond);

void BM_ShadeMapCompute(benchmark::State& state)
{
    const MAP::heightMap& m = levelTen();
    MAP::shadeMap shade;
    for (auto _ : state) {
        shade.compute(m, p3(0.6f, -0.5f, 0.3f));
        benchmark::DoNotOptimize(shade.getArray());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.getVertexNumber()));
}
BENCHMARK(BM_ShadeMapCompute)->Unit(benchmark::kMillisecond);

// Axis-aligned unit-step light: the scratch march, checked against the
// plain one once.
void BM_ShadowMapAxisLight(benchmark::State& state)
{
    const MAP::heightMap& m = levelTen();
    const p3 light(1, -0.05f, 0);
    MAP::shadowMap shadow;
    shadow.compute(m, light, 0.5f);
    const auto reference = VYR::TEST::bruteForceShadow(m, light.x, light.y, light.z, 0.5f);
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (reference[i] != shadow.getValue(unsigned(i))) {
            state.SkipWithError("the scratch march differs from the plain march");
            return;
        }
    for (auto _ : state) {
        shadow.compute(m, light, 0.5f);
        benchmark::DoNotOptimize(shadow.getArray());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.getVertexNumber()));
}
BENCHMARK(BM_ShadowMapAxisLight)->Unit(benchmark::kMillisecond);

const MAP::heightMap& levelNine()
{
    static const MAP::heightMap m = hills(9);
    return m;
}

const p3 obliqueLight(0.6f, -0.2f, 0.3f);

void BM_ShadowMapOblique(benchmark::State& state)
{
    const MAP::heightMap& m = state.range(0) == 10 ? levelTen() : levelNine();
    MAP::shadowMap shadow;
    for (auto _ : state) {
        shadow.compute(m, obliqueLight, 0.5f);
        benchmark::DoNotOptimize(shadow.getArray());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.getVertexNumber()));
}
BENCHMARK(BM_ShadowMapOblique)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond);

// Peer: the plain march without scratch values.
void BM_ShadowPlainMarchOblique(benchmark::State& state)
{
    const MAP::heightMap& m = levelNine();
    for (auto _ : state) {
        auto out = VYR::TEST::bruteForceShadow(m, obliqueLight.x, obliqueLight.y, obliqueLight.z, 0.5f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(m.getVertexNumber()));
}
BENCHMARK(BM_ShadowPlainMarchOblique)->Unit(benchmark::kMillisecond);

void BM_CreateTerrain(benchmark::State& state)
{
    MAP::heightMap m = levelTen();
    MAP::colorMap colors;
    colors.set(10, VYR::CORE::color(90, 140, 60, 255));
    colors.setColorHeight(m, 40, 60, VYR::CORE::color(120, 110, 90, 255), VYR::CORE::color(250, 250, 250, 255));
    // The build's console line is not what is measured.
    auto previous = VYR::SYSTEM::setConsoleSink([](std::string_view) {});
    for (auto _ : state) {
        terrain t(nullptr);
        if (!t.createTerrain(m, colors, 5)) {
            state.SkipWithError("createTerrain failed");
            break;
        }
        benchmark::DoNotOptimize(t.getRoot());
    }
    VYR::SYSTEM::setConsoleSink(std::move(previous));
    state.counters["leaves"] = 1024;
}
BENCHMARK(BM_CreateTerrain)->Unit(benchmark::kMillisecond);

} // namespace
