// Surface reconstruction from oriented points: ours at Degree 2, in memory
// and out of core, beside Open3D's Poisson (Kazhdan's screened method, one
// thread) and CGAL's Poisson (Delaunay refinement) on the same points.
//
// Inputs: the vertices and normals of the sample scan upper.stl (about 43k
// oriented points) and of a generated closed arch. Counters: output
// triangles and the largest distance from the input vertices to the output
// surface (millimetres). Depth 9 runs and the larger inputs are registered
// only with PLENVUE_BENCH_LARGE=1 (they take seconds each).
#include <benchmark/benchmark.h>

#include "bench/poissonPeers.h"
#include "bench/processingBench.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/registration/poisson/merge.h"
#include "engine/spatial/distance.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

using namespace VYR;
using MESH::POSTPROCESSING::triMesh;

namespace {

BENCH::orientedPoints* input(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<BENCH::orientedPoints>> cache;
    auto& slot = cache[name];
    if (slot)
        return slot.get();
    triMesh mesh;
    if (name == "scan") {
        const std::filesystem::path path = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/upper.stl";
        if (!mesh.readFromFile(path.string(), nullptr))
            return nullptr;
    } else {
        mesh = BENCH::toTriMesh(BENCH::makeClosedArchMesh(300000 / BENCH::sizeDivisor, 7));
    }
    mesh.computeVertexFaceNormalizedNormals(true);
    slot = std::make_unique<BENCH::orientedPoints>();
    const unsigned step = name == "scan" ? (BENCH::sizeDivisor > 1 ? 8 : 1) : 1;
    for (unsigned v = 0; v < mesh.vn(); v += step) {
        slot->positions.push_back(mesh.vPos(v));
        slot->normals.push_back(mesh.vNor(v));
    }
    return slot.get();
}

// Largest distance from a spread of the input points to the triangles.
double worstDistance(const BENCH::orientedPoints& in, const std::vector<MATH::point3<float>>& triangles)
{
    double worst = 0;
    const std::size_t stride = std::max<std::size_t>(1, in.positions.size() / 200);
    for (std::size_t i = 0; i < in.positions.size(); i += stride) {
        float best = 1e30f;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            best = std::min(best,
                MATH::distance<float>::point3Triangle3(
                    in.positions[i], triangles[t], triangles[t + 1], triangles[t + 2]));
        worst = std::max(worst, double(best));
    }
    return worst;
}

void ours(benchmark::State& state, const std::string& name, int depth, bool outOfCore)
{
    BENCH::orientedPoints* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    triMesh output;
    for (auto _ : state) {
        state.PauseTiming();
        triMesh points;
        points.getVertexPositionVector() = in->positions;
        points.getVertexNormalVector() = in->normals;
        MESH::POSTPROCESSING::mergeParam p;
        p.depth = depth;
        p.outOfCore = outOfCore;
        p.meshes.push_back(&points);
        state.ResumeTiming();
        if (!MESH::POSTPROCESSING::merge<2>::doMerge(p, output, nullptr)) {
            state.SkipWithError("reconstruction failed");
            return;
        }
    }
    std::vector<MATH::point3<float>> triangles;
    for (unsigned f = 0; f < output.fn(); ++f)
        for (int k = 0; k < 3; ++k)
            triangles.push_back(output.vPos(f, k));
    state.counters["triangles"] = double(output.fn());
    state.counters["maxDistance"] = worstDistance(*in, triangles);
}

#ifdef PLENVUE_HAVE_OPEN3D
void open3d(benchmark::State& state, const std::string& name, int depth)
{
    BENCH::orientedPoints* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    std::vector<MATH::point3<float>> triangles;
    for (auto _ : state)
        triangles = BENCH::open3dPoisson(*in, depth);
    state.counters["triangles"] = double(triangles.size() / 3);
    state.counters["maxDistance"] = worstDistance(*in, triangles);
}
#endif

void cgal(benchmark::State& state, const std::string& name)
{
    BENCH::orientedPoints* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    std::vector<MATH::point3<float>> triangles;
    for (auto _ : state)
        triangles = BENCH::cgalPoisson(*in);
    if (triangles.empty()) {
        state.SkipWithError("CGAL gave no surface");
        return;
    }
    state.counters["triangles"] = double(triangles.size() / 3);
    state.counters["maxDistance"] = worstDistance(*in, triangles);
}

const bool registered = [] {
    const bool large = std::getenv("PLENVUE_BENCH_LARGE") != nullptr;
    // A sanitizer build only shows that the runs work: depth 7, and no CGAL
    // (its Delaunay refinement trips the undefined-behaviour checker inside
    // its own headers).
    const bool sanitized = BENCH::sizeDivisor > 1;
    std::vector<int> depths{7};
    if (!sanitized)
        depths.push_back(8);
    if (large)
        depths.push_back(9);
    std::vector<std::string> inputs{"scan"};
    if (large)
        inputs.push_back("arch");
    for (const std::string& name : inputs) {
        for (int depth : depths) {
            const std::string suffix = "/" + name + "/depth" + std::to_string(depth);
            benchmark::RegisterBenchmark(("poisson/ours/inCore" + suffix).c_str(), ours, name, depth, false)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("poisson/ours/outOfCore" + suffix).c_str(), ours, name, depth, true)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
#ifdef PLENVUE_HAVE_OPEN3D
            benchmark::RegisterBenchmark(("poisson/open3d" + suffix).c_str(), open3d, name, depth)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
#endif
        }
        if (!sanitized)
            benchmark::RegisterBenchmark(("poisson/cgal/" + name).c_str(), cgal, name)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    return true;
}();

} // namespace
