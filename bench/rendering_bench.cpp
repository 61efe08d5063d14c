// Per-frame costs of the rendering context without GL: nested state and
// transform pushes of a scene of many nodes, and projecting the vertices of
// a 100k-vertex mesh to window coordinates (what picking and the screen-space
// selections do).
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/viewportStates.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = VYR::MATH::matrix4<float>;
using point3f = VYR::MATH::point3<float>;

// A scene of n objects, each under a material, a light and a transform.
void pushPopPerObject(benchmark::State& state)
{
    renderStateStack stack(nullptr);
    transformStack transforms(nullptr);
    const int objects = static_cast<int>(state.range(0));
    std::vector<materialstate> materials(static_cast<std::size_t>(objects));
    std::vector<transformState> worlds(static_cast<std::size_t>(objects));
    lightstate light;
    for (int i = 0; i < objects; ++i)
        worlds[static_cast<std::size_t>(i)].world() = matrix4f::getTranslate(static_cast<float>(i), 0, 0);
    for (auto _ : state) {
        stack.pushState(renderstate::RS_LIGHT0, &light, false);
        for (int i = 0; i < objects; ++i) {
            stack.pushState(renderstate::RS_MATERIAL, &materials[static_cast<std::size_t>(i)], false);
            transforms.pushTransformState(worlds[static_cast<std::size_t>(i)], false);
            transforms.popTransformState(false);
            stack.popState(renderstate::RS_MATERIAL, false);
        }
        stack.popState(renderstate::RS_LIGHT0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(pushPopPerObject)->Arg(1000)->Arg(10000);

void projectMeshVertices(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<point3f> vertices(n);
    for (std::size_t i = 0; i < n; ++i)
        vertices[i] = point3f(static_cast<float>(i % 317) * 0.01f, static_cast<float>(i % 211) * 0.01f,
            static_cast<float>(i % 97) * 0.01f);
    const viewportstate viewport(0, 0, 1280, 1024, false, viewportstate::VIEWPORT_FREE);
    const matrix4f view = matrix4f::getLookAtLH(point3f(0, 0, -5), point3f(0, 0, 0), point3f(0, 1, 0));
    const matrix4f proj = matrix4f::getProjectionMatrix(true, 45.0f, 1.25f, 0.1f, 100.0f);
    point3f out;
    for (auto _ : state) {
        for (const point3f& v : vertices) {
            renderer::project(matrix4f::IDENTITY(), view, proj, viewport, v, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}
BENCHMARK(projectMeshVertices)->Arg(100000);

} // namespace
