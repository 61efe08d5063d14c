// Per-vertex distances from one arch to the other, as the occlusion tool
// measures them: every vertex of the lower arch against the upper one in
// contact, at maxDistance 3.0 and with the cap lifted, tree build included.
// Ours (editing::computeDistance) beside Embree's rtcPointQuery, CGAL's
// AABB-tree closest point (exact: the reference), Open3D's
// RaycastingScene::ComputeDistance and nanoflann's kd-tree (the nearest
// target vertex only, a floor for any search), each on one thread.
// Every row measures its answers against CGAL's exact distances once before
// timing and is skipped when one is off: a vertex left at the cap whose
// surface lies within the limit, or a distance off the exact one by more
// than float rounding. Counters: those vertices (left_at_cap_wrongly,
// off_exact), the largest error (mm) and the vertices rightly at the cap.
//
// Inputs: the sample scans lower.stl against upper.stl stacked in contact
// (85k faces each, Loop-subdivided once: about 340k), and generated closed,
// manifold arches in contact of 300k and 1M faces.
#include <benchmark/benchmark.h>

#include "bench/archMesh.h"
#include "bench/meshProcessingPeers.h"
#include "bench/processingBench.h"
#include "bench/spatialPeers.h"
#include "engine/postprocessing/editing.h"

#include <nanoflann.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace VYR;
using namespace VYR::BENCH;
using MESH::POSTPROCESSING::triMesh;
using P = MATH::point3<float>;

namespace {

constexpr float CAP = 3.0f;
constexpr float UNCAPPED = 1e4f;

struct input {
    std::string name;
    plainMesh lower, upper;
    triMesh lowerMesh, upperMesh;
    std::vector<float> queries; // the lower arch's vertices
    std::vector<double> exact;  // CGAL's distances, once
};

MATH::SPATIAL::triangleArrays arraysOf(const plainMesh& m)
{
    MATH::SPATIAL::triangleArrays a;
    a.positions = reinterpret_cast<const P*>(m.xyz.data());
    a.vertexCount = m.vertexCount();
    a.triangles = m.indices.data();
    a.faceCount = m.faceCount();
    return a;
}

std::vector<double> cgalDistances(const plainMesh& target, const std::vector<float>& queries)
{
    const MATH::SPATIAL::triangleArrays arrays = arraysOf(target);
    const cgalTriangles triangles = cgalTrianglesOf(arrays);
    cgalTree tree(triangles.begin(), triangles.end());
    tree.accelerate_distance_queries();
    std::vector<double> out(queries.size() / 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const cgalKernel::Point_3 q(queries[3 * i], queries[3 * i + 1], queries[3 * i + 2]);
        out[i] = std::sqrt(tree.squared_distance(q));
    }
    return out;
}

const input* inputFor(int which)
{
    static std::map<int, std::unique_ptr<input>> cache;
    auto& slot = cache[which];
    if (slot)
        return slot->lower.faceCount() ? slot.get() : nullptr;
    slot = std::make_unique<input>();
    input& in = *slot;
    if (which == 0) {
        in.name = "scan";
        if (!readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/lower.stl", in.lower)
            || !readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", in.upper))
            return nullptr;
        // Each scan lies in its own frame near the origin, the occlusal axis
        // y: the upper one is stacked on the lower one so that they touch
        // (its lowest point 1 mm below the lower one's highest). The frames
        // do not match the bite, so few vertices meet within 3 mm: the
        // generated pairs are the realistic contact.
        float lowerTop = -INFINITY, upperBottom = INFINITY;
        for (std::size_t i = 1; i < in.lower.xyz.size(); i += 3)
            lowerTop = std::max(lowerTop, in.lower.xyz[i]);
        for (std::size_t i = 1; i < in.upper.xyz.size(); i += 3)
            upperBottom = std::min(upperBottom, in.upper.xyz[i]);
        for (std::size_t i = 1; i < in.upper.xyz.size(); i += 3)
            in.upper.xyz[i] += lowerTop - upperBottom - 1.0f;
        if (sizeDivisor == 1) {
            in.name = "scanx1";
            loopSubdivide(in.lower, 1);
            loopSubdivide(in.upper, 1);
        }
    } else {
        const unsigned faces = (which == 1 ? 300000u : 1000000u) / sizeDivisor;
        in.name = which == 1 ? "arch300k" : "arch1M";
        const auto pair = makeOccludingArchPair(faces, 11);
        in.lower = fromArch(pair.first);
        in.upper = fromArch(pair.second);
    }
    in.lowerMesh = toTriMesh(in.lower);
    in.upperMesh = toTriMesh(in.upper);
    in.queries = in.lower.xyz;
    in.exact = cgalDistances(in.upper, in.queries);
    return slot.get();
}

void label(benchmark::State& state, const input& in, float limit)
{
    state.SetLabel(in.name + " " + std::to_string(in.lower.vertexCount()) + " vertices against "
        + std::to_string(in.upper.faceCount()) + " faces" + (limit == CAP ? ", cap 3" : ", uncapped"));
}

float limitOf(benchmark::State& state) { return state.range(1) ? CAP : UNCAPPED; }

// One side's answers against the exact distances: a vertex whose surface
// lies within the limit must get its distance, one beyond it the limit.
// Vertices within rounding of the limit are not judged.
struct check {
    unsigned wronglyAtCap = 0, offExact = 0, rightlyAtCap = 0;
    double worst = 0;

    bool ok() const { return wronglyAtCap == 0 && offExact == 0; }
};

template <class Distances> check against(const input& in, const Distances& d, float limit, const char* who)
{
    check c;
    for (std::size_t i = 0; i < in.exact.size(); ++i) {
        const double exact = in.exact[i], got = double(d[i]);
        const double tolerance = 1e-4 + 1e-5 * exact;
        if (std::fabs(exact - limit) <= tolerance)
            continue;
        if (exact > limit) {
            if (got == limit)
                ++c.rightlyAtCap;
            else
                ++c.offExact;
            continue;
        }
        const double error = std::fabs(got - exact);
        c.worst = std::max(c.worst, error);
        if (got == limit && limit == CAP)
            ++c.wronglyAtCap;
        else if (error > tolerance)
            ++c.offExact;
    }
    if (!c.ok())
        std::fprintf(stderr, "%s on %s, limit %g: %u vertices left at the cap within it, %u off the exact distance\n",
            who, in.name.c_str(), double(limit), c.wronglyAtCap, c.offExact);
    return c;
}

// Publishes a check; false (the row skipped) when it failed.
bool judged(benchmark::State& state, const check& c)
{
    state.counters["left_at_cap_wrongly"] = double(c.wronglyAtCap);
    state.counters["off_exact"] = double(c.offExact);
    state.counters["at_cap_rightly"] = double(c.rightlyAtCap);
    state.counters["max_error_mm"] = c.worst;
    if (c.ok())
        return true;
    state.SkipWithError("answers differ from CGAL's exact distances");
    return false;
}

void BM_ours(benchmark::State& state)
{
    const input* in = inputFor(int(state.range(0)));
    if (!in)
        return state.SkipWithError("input missing");
    const float limit = limitOf(state);
    label(state, *in, limit);
    std::vector<float> d;
    MESH::POSTPROCESSING::editing::computeDistance(&in->lowerMesh, &in->upperMesh, limit, d, nullptr);
    if (!judged(state, against(*in, d, limit, "ours")))
        return;
    for (auto _ : state)
        MESH::POSTPROCESSING::editing::computeDistance(&in->lowerMesh, &in->upperMesh, limit, d, nullptr);
}

void embreeDistances(const input& in, float limit, std::vector<float>& d)
{
    const MATH::SPATIAL::triangleArrays arrays = arraysOf(in.upper);
    const embreeScene scene(arrays);
    d.resize(in.lower.vertexCount());
    for (std::size_t i = 0; i < d.size(); ++i) {
        const P q(in.queries[3 * i], in.queries[3 * i + 1], in.queries[3 * i + 2]);
        d[i] = std::min(embreePointQuery(scene, arrays, q, limit).distance, limit);
    }
}

void BM_embree(benchmark::State& state)
{
    const input* in = inputFor(int(state.range(0)));
    if (!in)
        return state.SkipWithError("input missing");
    const float limit = limitOf(state);
    label(state, *in, limit);
    std::vector<float> d;
    embreeDistances(*in, limit, d);
    if (!judged(state, against(*in, d, limit, "Embree")))
        return;
    for (auto _ : state)
        embreeDistances(*in, limit, d);
}

void BM_cgal(benchmark::State& state)
{
    const input* in = inputFor(int(state.range(0)));
    if (!in)
        return state.SkipWithError("input missing");
    std::vector<double> d;
    for (auto _ : state)
        d = cgalDistances(in->upper, in->queries);
    label(state, *in, UNCAPPED);
}

#ifdef PLENVUE_HAVE_OPEN3D
void BM_open3d(benchmark::State& state)
{
    const input* in = inputFor(int(state.range(0)));
    if (!in)
        return state.SkipWithError("input missing");
    label(state, *in, UNCAPPED);
    std::vector<float> d;
    open3dDistances(in->upper, in->queries, d);
    if (!judged(state, against(*in, d, UNCAPPED, "Open3D")))
        return;
    for (auto _ : state)
        open3dDistances(in->upper, in->queries, d);
}
#endif

// The upper arch's vertices as a nanoflann point cloud.
struct cloud {
    const plainMesh* mesh;
    std::size_t kdtree_get_point_count() const { return mesh->vertexCount(); }
    float kdtree_get_pt(std::size_t i, std::size_t k) const { return mesh->xyz[3 * i + k]; }
    template <class B> bool kdtree_get_bbox(B&) const { return false; }
};
using nanoTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloud>, cloud, 3, unsigned>;

void BM_nanoflannNearestVertex(benchmark::State& state)
{
    const input* in = inputFor(int(state.range(0)));
    if (!in)
        return state.SkipWithError("input missing");
    const cloud c{&in->upper};
    std::vector<float> d(in->lower.vertexCount());
    for (auto _ : state) {
        nanoTree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        for (std::size_t i = 0; i < d.size(); ++i) {
            unsigned index = 0;
            float d2 = 0;
            tree.knnSearch(&in->queries[3 * i], 1, &index, &d2);
            d[i] = std::sqrt(d2);
        }
    }
    label(state, *in, UNCAPPED);
}

void capped(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2})
        for (int cap : {1, 0})
            b->Args({which, cap});
}
void uncapped(benchmark::internal::Benchmark* b)
{
    for (int which : {0, 1, 2})
        b->Args({which, 0});
}

} // namespace

BENCHMARK(BM_ours)->Apply(capped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embree)->Apply(capped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgal)->Apply(uncapped)->Unit(benchmark::kMillisecond);
#ifdef PLENVUE_HAVE_OPEN3D
BENCHMARK(BM_open3d)->Apply(uncapped)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_nanoflannNearestVertex)->Apply(uncapped)->Unit(benchmark::kMillisecond);
