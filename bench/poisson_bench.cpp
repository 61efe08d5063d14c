// Surface reconstruction from oriented points: ours at Degree 2, in memory
// and out of core, beside Open3D's Poisson (Kazhdan's screened method, one
// thread, at our scale factor) and CGAL's Poisson (Delaunay refinement) on
// the same points.
//
// Inputs: the vertices and normals of the sample scan upper.stl (about 43k
// oriented points) and of a generated closed arch. Counters, in millimetres
// where a length:
// - in_to_out_max / in_to_out_mean: distance from every input point to the
//   output surface (a missing part of the surface shows here);
// - out_to_in_max / out_to_in_mean / out_far_pct: distance from every output
//   vertex to the input surface, and the share of output vertices more than
//   1 mm from it (a spurious sheet or a piece off the surface shows here; an
//   open scan is closed by every method, which adds a far cap);
// - boundary_edges, nonmanifold_edges, pieces: the output welded by
//   position; a watertight surface has no boundary and no non-manifold edge;
// - peak_MB: the rise of the process's resident peak during the run.
// Depth 9 runs and the larger inputs are registered only with
// PLENVUE_BENCH_LARGE=1 (they take seconds each).
#include <benchmark/benchmark.h>

#include "bench/poissonPeers.h"
#include "bench/processingBench.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/registration/poisson/merge.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

using namespace VYR;
using MESH::POSTPROCESSING::triMesh;
using P = MATH::point3<float>;

namespace {

// An indexed triangle surface with a face tree for distance queries.
struct surface {
    std::vector<P> positions;
    std::vector<std::uint32_t> triangles;
    MATH::SPATIAL::triangleArrays arrays;
    std::unique_ptr<MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float>> tree;

    void index()
    {
        arrays = {positions.data(), unsigned(positions.size()), triangles.data(), unsigned(triangles.size() / 3)};
        tree = std::make_unique<MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float>>(&arrays);
        tree->constructUsingBBox(4);
    }
    // Distances of the points to the surface (INFINITY beyond 1e4).
    std::vector<float> distances(const std::vector<P>& points) const
    {
        std::vector<float> d(points.size());
        std::vector<unsigned> found(points.size());
        tree->getClosestDistances(points.data(), unsigned(points.size()), 1e4f, d.data(), found.data());
        return d;
    }
};

struct inputData {
    BENCH::orientedPoints points;
    surface source; // the surface the points were taken from
};

// Triangles given as three corners each, welded by exact position.
surface welded(const std::vector<P>& corners)
{
    surface s;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> buckets;
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return std::uint64_t(u);
    };
    s.triangles.reserve(corners.size());
    for (const P& p : corners) {
        const std::uint64_t key = (bits(p.x) * 0x9E3779B97F4A7C15ull) ^ (bits(p.y) << 21) ^ (bits(p.z) << 42)
            ^ bits(p.z) ^ (bits(p.y) >> 11);
        auto& bucket = buckets[key];
        std::uint32_t id = ~0u;
        for (std::uint32_t v : bucket)
            if (s.positions[v] == p)
                id = v;
        if (id == ~0u) {
            id = std::uint32_t(s.positions.size());
            s.positions.push_back(p);
            bucket.push_back(id);
        }
        s.triangles.push_back(id);
    }
    s.index();
    return s;
}

inputData* input(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<inputData>> cache;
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
    slot = std::make_unique<inputData>();
    const unsigned step = name == "scan" ? (BENCH::sizeDivisor > 1 ? 8 : 1) : 1;
    for (unsigned v = 0; v < mesh.vn(); v += step) {
        slot->points.positions.push_back(mesh.vPos(v));
        slot->points.normals.push_back(mesh.vNor(v));
    }
    slot->source.positions = mesh.getVertexPositionVector();
    for (unsigned f = 0; f < mesh.fn(); ++f)
        for (int k = 0; k < 3; ++k)
            slot->source.triangles.push_back(std::uint32_t(mesh.fV(f, k)));
    slot->source.index();
    return slot.get();
}

// The resident peak, restarted at the current use; and its rise since.
long long residentKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field));
    return 0;
}
long long restartPeak()
{
    // Freed heap pages go back first, or a run would reuse what an earlier
    // one left resident and show no rise.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentKB("VmRSS:");
}
double peakMBSince(long long startKB) { return double(residentKB("VmHWM:") - startKB) / 1024.0; }

// The quality counters of one output, given as three corners a triangle.
void describe(benchmark::State& state, const inputData& in, const std::vector<P>& corners, double peakMB)
{
    const surface out = welded(corners);
    state.counters["triangles"] = double(out.triangles.size() / 3);
    state.counters["peak_MB"] = peakMB;
    if (out.triangles.empty())
        return;
    auto summary = [](const std::vector<float>& d, double& largest, double& mean, double& farShare) {
        largest = 0;
        double sum = 0;
        unsigned far = 0;
        for (float v : d) {
            largest = std::max(largest, double(v));
            sum += double(v);
            far += v > 1.0f ? 1 : 0;
        }
        mean = sum / double(d.size());
        farShare = 100.0 * double(far) / double(d.size());
    };
    double largest, mean, farShare;
    summary(out.distances(in.points.positions), largest, mean, farShare);
    state.counters["in_to_out_max"] = largest;
    state.counters["in_to_out_mean"] = mean;
    summary(in.source.distances(out.positions), largest, mean, farShare);
    state.counters["out_to_in_max"] = largest;
    state.counters["out_to_in_mean"] = mean;
    state.counters["out_far_pct"] = farShare;

    // Edges by their use count; pieces by joining the corners of each face.
    std::unordered_map<std::uint64_t, unsigned> edges;
    std::vector<std::uint32_t> parent(out.positions.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](std::uint32_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (std::size_t t = 0; t < out.triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = out.triangles[t + k], b = out.triangles[t + (k + 1) % 3];
            ++edges[(std::uint64_t(std::min(a, b)) << 32) | std::max(a, b)];
            parent[root(a)] = root(b);
        }
    unsigned boundary = 0, nonManifold = 0, pieces = 0;
    for (const auto& e : edges) {
        boundary += e.second == 1 ? 1 : 0;
        nonManifold += e.second > 2 ? 1 : 0;
    }
    std::vector<bool> used(out.positions.size(), false);
    for (std::uint32_t v : out.triangles)
        used[v] = true;
    for (std::uint32_t v = 0; v < parent.size(); ++v)
        pieces += used[v] && root(v) == v ? 1 : 0;
    state.counters["boundary_edges"] = double(boundary);
    state.counters["nonmanifold_edges"] = double(nonManifold);
    state.counters["pieces"] = double(pieces);
}

void ours(benchmark::State& state, const std::string& name, int depth, bool outOfCore)
{
    const inputData* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    triMesh output;
    const long long start = restartPeak();
    for (auto _ : state) {
        state.PauseTiming();
        triMesh points;
        points.getVertexPositionVector() = in->points.positions;
        points.getVertexNormalVector() = in->points.normals;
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
    const double peak = peakMBSince(start);
    std::vector<P> corners;
    for (unsigned f = 0; f < output.fn(); ++f)
        for (int k = 0; k < 3; ++k)
            corners.push_back(output.vPos(f, k));
    describe(state, *in, corners, peak);
}

#ifdef PLENVUE_HAVE_OPEN3D
void open3d(benchmark::State& state, const std::string& name, int depth)
{
    const inputData* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    std::vector<P> triangles;
    const long long start = restartPeak();
    for (auto _ : state)
        triangles = BENCH::open3dPoisson(in->points, depth, MESH::POSTPROCESSING::mergeParam().scaleFactor);
    describe(state, *in, triangles, peakMBSince(start));
}
#endif

void cgal(benchmark::State& state, const std::string& name)
{
    const inputData* in = input(name);
    if (!in) {
        state.SkipWithError("sample scan not found");
        return;
    }
    std::vector<P> triangles;
    const long long start = restartPeak();
    for (auto _ : state)
        triangles = BENCH::cgalPoisson(in->points);
    const double peak = peakMBSince(start);
    if (triangles.empty()) {
        state.SkipWithError("CGAL gave no surface");
        return;
    }
    describe(state, *in, triangles, peak);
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
