// Quadric decimation to a tenth of the faces (1M to 100k on the largest
// input), ours beside OpenMesh's Decimater (ModQuadricT), CGAL's edge
// collapse with Garland-Heckbert plane policies, meshoptimizer's simplifier
// and Open3D's quadric decimation, each on one thread on the same input.
// Every row is timed over the same span: from plain arrays to the library's
// mesh, the decimation, and back to arrays.
// Counters: the result's faces and the target (the label says when a row
// missed it by more than 5 %), its border and non-manifold edges and
// vertices (more than one fan of faces around the vertex), the surface
// error (exact closest points of our face tree from every vertex and 200k
// points sampled by area on one surface to the other, both ways: the
// largest from the input to the result, the symmetric largest and the
// larger of the two means, mm) and the peak heap taken through operator
// new (MB).
//
// Inputs: the sample scan upper.stl (welded; 85k faces) Loop-subdivided
// once and twice (about 340k and 1.36M faces), and a generated closed,
// manifold arch of 300k and 1M faces.
//
// The decimation tool's worker (decimation, cleaning, the swap under the
// tool's mesh mutex and the history copy) runs beside them on the 1.36M
// scan to 100k faces, while a drawing thread takes the same mutex for a
// frame every 16 ms, as the tool window does: frames_while_busy and
// longest_frame_wait_ms show that frames keep coming meanwhile.
#include <benchmark/benchmark.h>

#include "bench/archMesh.h"
#include "bench/meshProcessingPeers.h"
#include "bench/peakMemory.h"
#include "bench/processingBench.h"
#include "engine/postprocessing/editing.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/system/mutex.h"

#include "app/tools/gwWizardContainerDeci.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace VYR;
using namespace VYR::BENCH;
using MESH::POSTPROCESSING::triMesh;

namespace {

struct input {
    std::string name;
    plainMesh mesh;
};

const input* inputFor(int which)
{
    static std::map<int, std::unique_ptr<input>> cache;
    auto& slot = cache[which];
    if (slot)
        return slot->mesh.faceCount() ? slot.get() : nullptr;
    slot = std::make_unique<input>();
    if (which >= 3) {
        const unsigned faces = (which == 3 ? 300000u : 1000000u) / sizeDivisor;
        slot->name = which == 3 ? "arch300k" : "arch1M";
        slot->mesh = fromArch(makeClosedArchMesh(faces, 7));
        return slot.get();
    }
    triMesh scan;
    if (!scan.readStlFromFile(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", true, nullptr))
        return nullptr;
    for (const auto& p : scan.getVertexPositionVector())
        slot->mesh.xyz.insert(slot->mesh.xyz.end(), {p.x, p.y, p.z});
    slot->mesh.indices.assign(scan.getFaceIndexVector().begin(), scan.getFaceIndexVector().end());
    const unsigned levels = sizeDivisor > 1 ? 0u : unsigned(which);
    if (levels)
        loopSubdivide(slot->mesh, levels);
    slot->name = "scan" + std::string(levels ? "x" + std::to_string(levels) : "");
    return slot.get();
}

// Points on the surface of `from`: its vertices, then `samples` points
// spread by area over its faces (uniform barycentric, a fixed seed), so the
// error between vertices is seen as well as at them.
std::vector<MATH::point3<float>> surfaceSamples(const plainMesh& from, unsigned samples)
{
    std::vector<MATH::point3<float>> out;
    out.reserve(from.vertexCount() + samples);
    for (unsigned i = 0; i < from.vertexCount(); ++i)
        out.emplace_back(from.xyz[3 * i], from.xyz[3 * i + 1], from.xyz[3 * i + 2]);
    if (!from.faceCount())
        return out;
    auto corner = [&](unsigned f, unsigned k) {
        const unsigned v = from.indices[3 * f + k];
        return MATH::point3<float>(from.xyz[3 * v], from.xyz[3 * v + 1], from.xyz[3 * v + 2]);
    };
    std::vector<double> area(from.faceCount());
    double total = 0;
    for (unsigned f = 0; f < from.faceCount(); ++f) {
        const MATH::point3<float> a = corner(f, 0);
        total += 0.5 * double((corner(f, 1) - a).cross(corner(f, 2) - a).length());
        area[f] = total;
    }
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (unsigned i = 0; i < samples && total > 0; ++i) {
        const auto at = std::lower_bound(area.begin(), area.end(), unit(random) * total);
        const unsigned f = unsigned(std::min<std::ptrdiff_t>(at - area.begin(), area.size() - 1));
        double r1 = std::sqrt(unit(random)), r2 = unit(random);
        const float u = float(1 - r1), v = float(r1 * (1 - r2)), w = float(r1 * r2);
        out.push_back(corner(f, 0) * u + corner(f, 1) * v + corner(f, 2) * w);
    }
    return out;
}

struct surfaceError {
    double worst = 0; // mm
    double mean = 0;  // mm
};

// The distances from points sampled on `from` to the surface of `to`
// (exact closest points of our face tree).
surfaceError oneSidedError(const plainMesh& from, const plainMesh& to)
{
    if (!to.faceCount())
        return {INFINITY, INFINITY};
    MATH::SPATIAL::triangleArrays arrays;
    arrays.positions = reinterpret_cast<const MATH::point3<float>*>(to.xyz.data());
    arrays.vertexCount = to.vertexCount();
    arrays.triangles = to.indices.data();
    arrays.faceCount = to.faceCount();
    MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float> tree(&arrays);
    tree.constructUsingBBox(8);
    surfaceError e;
    const std::vector<MATH::point3<float>> points = surfaceSamples(from, 200000 / sizeDivisor);
    for (const MATH::point3<float>& p : points) {
        float d = 0;
        MATH::point3<float> c;
        unsigned face = 0;
        if (tree.getClosestPoint(p, 1e30f, d, c, face)) {
            e.worst = std::max(e.worst, double(d));
            e.mean += double(d);
        }
    }
    e.mean /= double(std::max<std::size_t>(1, points.size()));
    return e;
}

void describe(benchmark::State& state, const input& in, const plainMesh& out, unsigned target, long long peak)
{
    std::map<std::pair<unsigned, unsigned>, int> use;
    for (unsigned f = 0; f < out.faceCount(); ++f)
        for (unsigned k = 0; k < 3; ++k) {
            unsigned a = out.indices[3 * f + k], b = out.indices[3 * f + (k + 1) % 3];
            if (a > b)
                std::swap(a, b);
            ++use[{a, b}];
        }
    unsigned border = 0, nonManifold = 0;
    for (const auto& [e, n] : use) {
        border += n == 1;
        nonManifold += n > 2;
    }
    // A vertex whose faces form more than one fan (joined through edges at
    // the vertex) pinches the surface even where every edge is manifold.
    std::vector<std::vector<unsigned>> around(out.vertexCount());
    for (unsigned f = 0; f < out.faceCount(); ++f)
        for (unsigned k = 0; k < 3; ++k)
            around[out.indices[3 * f + k]].push_back(f);
    unsigned pinched = 0;
    std::vector<unsigned> fan;
    for (unsigned v = 0; v < out.vertexCount(); ++v) {
        const std::vector<unsigned>& faces = around[v];
        if (faces.size() < 2)
            continue;
        fan.assign(faces.size(), 0);
        for (unsigned i = 0; i < fan.size(); ++i)
            fan[i] = i;
        auto root = [&](unsigned i) {
            while (fan[i] != i)
                i = fan[i] = fan[fan[i]];
            return i;
        };
        for (unsigned i = 0; i < faces.size(); ++i)
            for (unsigned j = i + 1; j < faces.size(); ++j) {
                unsigned shared = 0;
                for (unsigned a = 0; a < 3; ++a)
                    for (unsigned b = 0; b < 3; ++b) {
                        const unsigned u = out.indices[3 * faces[i] + a];
                        shared += u != v && u == out.indices[3 * faces[j] + b];
                    }
                if (shared)
                    fan[root(i)] = root(j);
            }
        unsigned fans = 0;
        for (unsigned i = 0; i < fan.size(); ++i)
            fans += root(i) == i;
        pinched += fans > 1;
    }
    state.counters["faces"] = double(out.faceCount());
    state.counters["target"] = double(target);
    state.counters["border_edges"] = double(border);
    state.counters["nonmanifold_edges"] = double(nonManifold);
    state.counters["nonmanifold_vertices"] = double(pinched);
    const surfaceError toResult = oneSidedError(in.mesh, out);
    const surfaceError toInput = oneSidedError(out, in.mesh);
    state.counters["hausdorff_in_to_out_mm"] = toResult.worst;
    state.counters["hausdorff_sym_mm"] = std::max(toResult.worst, toInput.worst);
    state.counters["mean_sym_mm"] = std::max(toResult.mean, toInput.mean);
    state.counters["peak_MB"] = double(peak) / 1e6;
    // Rows compare like with like only when each reached the target.
    const bool missed = out.faceCount() > target + target / 20;
    state.SetLabel(in.name + " " + std::to_string(in.mesh.faceCount()) + " faces" + (missed ? " MISSED TARGET" : ""));
}

enum peer { OURS, OPENMESH, CGAL_GH, MESHOPT, OPEN3D, DECIMATION_TOOL };

void BM_decimate(benchmark::State& state)
{
    // A sanitizer build reads the scan once, unsubdivided.
    const input* in = sizeDivisor > 1 && state.range(0) == 2 ? nullptr : inputFor(int(state.range(0)));
    if (!in) {
        state.SkipWithError("input missing");
        return;
    }
    // A third argument fixes the target; else a tenth of the faces.
    const unsigned fixed = state.range(2) > 0 ? unsigned(state.range(2)) : 0u;
    const unsigned target = fixed && fixed < in->mesh.faceCount() ? fixed : in->mesh.faceCount() / 10;
    const peer who = peer(state.range(1));
    long long frames = 0;
    double longestWait = 0;
    plainMesh out;
    long long peak = 0;
    bool ok = true;
    for (auto _ : state) {
        const long long base = heapNow.load();
        resetPeak();
        switch (who) {
        case OURS: {
            // From the arrays and back, as every peer is timed.
            const triMesh source = toTriMesh(in->mesh);
            triMesh result;
            ok = MESH::POSTPROCESSING::editing::decimate(source, target, result, nullptr);
            out.xyz.assign(&result.vPos(0).x, &result.vPos(0).x + 3 * std::size_t(result.vn()));
            out.indices.assign(result.getFaceIndexVector().begin(), result.getFaceIndexVector().end());
            break;
        }
#ifdef PLENVUE_HAVE_OPENMESH
        case OPENMESH:
            ok = openMeshDecimate(in->mesh, target, out);
            break;
#endif
        case CGAL_GH:
            ok = cgalDecimate(in->mesh, target, out);
            break;
        case MESHOPT:
            ok = meshoptDecimate(in->mesh, target, out);
            break;
#ifdef PLENVUE_HAVE_OPEN3D
        case OPEN3D:
            ok = open3dDecimate(in->mesh, target, out);
            break;
#endif
        case DECIMATION_TOOL: {
            gwWizardContainerDeci::modelList models{SYSTEM::sharedPointer<triMesh>(new triMesh(toTriMesh(in->mesh)))};
            gwWizardContainerDeci::modelList copies;
            SYSTEM::mutex meshMutex(true);
            std::atomic<bool> busy{true};
            std::thread drawer([&] {
                while (busy.load()) {
                    const auto asked = std::chrono::steady_clock::now();
                    meshMutex.wait(0xFFFFFFFFu);
                    benchmark::DoNotOptimize(models.front()->fn());
                    meshMutex.release();
                    longestWait = std::max(longestWait,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
                    ++frames;
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                }
            });
            gwWizardContainerDeci::decimateModels(models, target, meshMutex, nullptr, copies);
            busy = false;
            drawer.join();
            const triMesh& result = *models.front();
            ok = result.fn() <= target && result.fn() > 0;
            out.xyz.assign(&result.vPos(0).x, &result.vPos(0).x + 3 * std::size_t(result.vn()));
            out.indices.assign(result.getFaceIndexVector().begin(), result.getFaceIndexVector().end());
            break;
        }
        default:
            state.SkipWithError("peer not built");
            return;
        }
        peak = peakSince(base);
    }
    if (!ok) {
        state.SkipWithError("decimation failed");
        return;
    }
    describe(state, *in, out, target, peak);
    if (who == DECIMATION_TOOL) {
        state.counters["frames_while_busy"] = double(frames);
        state.counters["longest_frame_wait_ms"] = longestWait;
    }
}

void inputs(benchmark::internal::Benchmark* b)
{
    for (int which : {1, 2, 3, 4})
        for (int who : {OURS, OPENMESH, CGAL_GH, MESHOPT, OPEN3D})
            b->Args({which, who, 0});
}

} // namespace

BENCHMARK(BM_decimate)->Apply(inputs)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

// The 1.36M scan to 100k: the tool's worker, then ours and the peers alone.
void toolInputs(benchmark::internal::Benchmark* b)
{
    for (int who : {DECIMATION_TOOL, OURS, OPENMESH, CGAL_GH, MESHOPT, OPEN3D})
        b->Args({2, who, 100000});
}

} // namespace

BENCHMARK(BM_decimate)->Name("BM_decimationTool")->Apply(toolInputs)->Iterations(1)->Unit(benchmark::kMillisecond);
