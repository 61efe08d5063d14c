// The point-triangle distance inside the face trees' closest-point queries:
// the trees' own routine (squaredDistanceToTriangle, engine/spatial/
// triangleKernels.h, behind faceMinDistanceFunctor) beside the general
// intersection<float>::triangle3Point3Distance of the geometric queries,
// on the sample scans (tests/data/scans), one thread, leaf size 4 as the
// owners build their face trees.
//
// Rows, each once with the trees' routine ("trees") and once with the
// general one ("general"):
// - kernel: the routine alone over the (point, face) pairs that the
//   closest-point rows test, in the order they test them;
// - closestPoint: the nearest face of each scan to 100k points about
//   0.5 mm from its surface (getClosestPoint without a limit), as snapping
//   and picking ask;
// - occlusion: every vertex of the lower scan to the upper scan stacked on
//   it in contact, up to 3 mm (getClosestDistances), as the occlusion
//   tool measures.
// Before a query row is timed its answers are measured against CGAL's
// exact distances (double): the counters give the largest error (mm) and
// how many answers are off by more than 1e-5 mm; the label tells how the
// two routines' answers differ.
#include <benchmark/benchmark.h>

#include "bench/processingBench.h"
#include "bench/spatialPeers.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/spatial/intersection.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;

constexpr unsigned LEAF = 4;
constexpr unsigned QUERIES = 100000 / VYR::BENCH::sizeDivisor;
constexpr float CUTOFF = 3.0f;
constexpr double TOLERANCE = 1e-5;

// The face tree's nearest-face test with the general routine in place of
// the trees' own: the same fan walk, a later triangle replacing the answer
// only when strictly nearer.
template <class FaceWrap, class VertWrap> struct generalMinDistance {
    const P& p;
    float squared(const FaceWrap& w, unsigned e, P& closest) const
    {
        float d2 = INFINITY;
        anyFanTriangle(w, e, [&](const P& a, const P& b, const P& c) {
            float d;
            P ct;
            intersection<float>::triangle3Point3Distance(a, b, c, p, d, ct);
            if (d * d < d2) {
                d2 = d * d;
                closest = ct;
            }
            return false;
        });
        return d2;
    }
    void operator()(const FaceWrap& w, unsigned e, float& d, P& closest) const
    {
        d = std::sqrt(squared(w, e, closest));
    }
};

using treesIndex = faceIndexBase<triangleArrayVertWrap, triangleArrayFaceWrap>;
using generalIndex = aabbtreeElemWrap<float, triangleArrayVertWrap, triangleArrayFaceWrap, triangleArrayFaceWrap,
    faceRayIntersectionFunctor, faceCapsuleIntersectionFunctor, faceBoxIntersectionFunctor,
    faceSphereIntersectionFunctor, facePlaneIntersectionFunctor, faceRectIntersectionFunctor,
    faceCircleIntersectionFunctor, generalMinDistance>;

// The trees' routine, recording every face it is asked about.
template <class FaceWrap, class VertWrap> struct recordingMinDistance {
    const P& p;
    static inline std::vector<std::pair<P, unsigned>>* pairs = nullptr;
    float squared(const FaceWrap& w, unsigned e, P& closest) const
    {
        pairs->emplace_back(p, e);
        return faceMinDistanceFunctor<FaceWrap, VertWrap>{p}.squared(w, e, closest);
    }
    void operator()(const FaceWrap& w, unsigned e, float& d, P& closest) const
    {
        d = std::sqrt(squared(w, e, closest));
    }
};
using recordingIndex = aabbtreeElemWrap<float, triangleArrayVertWrap, triangleArrayFaceWrap, triangleArrayFaceWrap,
    faceRayIntersectionFunctor, faceCapsuleIntersectionFunctor, faceBoxIntersectionFunctor,
    faceSphereIntersectionFunctor, facePlaneIntersectionFunctor, faceRectIntersectionFunctor,
    faceCircleIntersectionFunctor, recordingMinDistance>;

struct scan {
    VYR::BENCH::plainMesh mesh;
    triangleArrays arrays;
    std::vector<P> nearPoints;
    std::vector<double> nearExact;

    P* positions() { return reinterpret_cast<P*>(mesh.xyz.data()); }
};

bool readScan(const char* path, scan& out)
{
    if (!VYR::BENCH::readScan(path, out.mesh))
        return false;
    out.arrays = {out.positions(), out.mesh.vertexCount(), out.mesh.indices.data(), out.mesh.faceCount()};
    return true;
}

std::vector<double> exactDistances(const triangleArrays& target, const std::vector<P>& points)
{
    const VYR::BENCH::cgalTriangles triangles = VYR::BENCH::cgalTrianglesOf(target);
    VYR::BENCH::cgalTree tree(triangles.begin(), triangles.end());
    tree.accelerate_distance_queries();
    std::vector<double> out;
    out.reserve(points.size());
    for (const P& p : points)
        out.push_back(std::sqrt(tree.squared_distance(VYR::BENCH::cgalKernel::Point_3(p.x, p.y, p.z))));
    return out;
}

struct input {
    scan upper, lower;
    std::vector<P> occlusionPoints; // the lower scan's vertices
    scan stacked;                   // the upper scan stacked on the lower one
    std::vector<double> occlusionExact;
    // The (point, face) pairs of the closest-point queries, the upper
    // scan's first.
    std::vector<std::pair<P, unsigned>> pairs;
    std::size_t upperPairs = 0;
};

const input* sample()
{
    static const std::unique_ptr<input> in = []() -> std::unique_ptr<input> {
        auto s = std::make_unique<input>();
        if (!readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", s->upper)
            || !readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/lower.stl", s->lower)
            || !readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", s->stacked))
            return nullptr;
        std::vector<ray3<float>> rays;
        VYR::BENCH::pickingQueries(s->upper.arrays, QUERIES, 7, rays, s->upper.nearPoints);
        VYR::BENCH::pickingQueries(s->lower.arrays, QUERIES, 8, rays, s->lower.nearPoints);
        s->upper.nearExact = exactDistances(s->upper.arrays, s->upper.nearPoints);
        s->lower.nearExact = exactDistances(s->lower.arrays, s->lower.nearPoints);
        // Each scan lies in its own frame, the occlusal axis y: the upper one
        // is stacked on the lower one so that they touch (its lowest point
        // 1 mm below the lower one's highest).
        const std::span<P> lower(s->lower.positions(), s->lower.mesh.vertexCount());
        const std::span<P> stacked(s->stacked.positions(), s->stacked.mesh.vertexCount());
        float lowerTop = -INFINITY, upperBottom = INFINITY;
        for (const P& p : lower)
            lowerTop = std::max(lowerTop, p.y);
        for (const P& p : stacked)
            upperBottom = std::min(upperBottom, p.y);
        for (P& p : stacked)
            p.y += lowerTop - upperBottom - 1.0f;
        s->occlusionPoints.assign(lower.begin(), lower.end());
        s->occlusionExact = exactDistances(s->stacked.arrays, s->occlusionPoints);
        // The pairs the closest-point queries test.
        recordingMinDistance<triangleArrayFaceWrap, triangleArrayVertWrap>::pairs = &s->pairs;
        for (const scan* m : {&s->upper, &s->lower}) {
            recordingIndex index({&m->arrays}, {&m->arrays});
            index.buildTree(LEAF);
            for (const P& p : m->nearPoints) {
                float d;
                P c;
                unsigned f;
                index.getClosestPoint(p, FLT_MAX, d, c, f);
            }
            if (m == &s->upper)
                s->upperPairs = s->pairs.size();
        }
        return s;
    }();
    return in.get();
}

template <class Index> std::unique_ptr<Index> build(const triangleArrays& arrays)
{
    auto index = std::make_unique<Index>(triangleArrayVertWrap{&arrays}, triangleArrayFaceWrap{&arrays});
    index->buildTree(LEAF);
    return index;
}

struct answers {
    std::vector<float> distance;
    std::vector<unsigned> face;
};

template <class Index> answers closestPoints(Index& index, const std::vector<P>& points)
{
    answers a;
    for (const P& p : points) {
        float d = INFINITY;
        P c;
        unsigned f = ~0u;
        index.getClosestPoint(p, FLT_MAX, d, c, f);
        a.distance.push_back(d);
        a.face.push_back(f);
    }
    return a;
}

template <class Index> answers occlusion(Index& index, const std::vector<P>& points)
{
    answers a;
    a.distance.resize(points.size());
    a.face.resize(points.size());
    index.getClosestDistances(points.data(), unsigned(points.size()), CUTOFF, a.distance.data(), a.face.data());
    return a;
}

// Errors against the exact distances (answers at the cap are judged only
// where the exact distance is clearly beyond it).
void judge(benchmark::State& state, const answers& a, const std::vector<double>& exact, float cap)
{
    double worst = 0;
    unsigned off = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        const bool found = a.face[i] != ~0u;
        if (!found) {
            if (exact[i] < double(cap) - TOLERANCE)
                ++off;
            continue;
        }
        const double error = std::fabs(double(a.distance[i]) - exact[i]);
        worst = std::max(worst, error);
        if (error > TOLERANCE)
            ++off;
    }
    state.counters["max_error_mm"] = worst;
    state.counters["off_exact"] = double(off);
}

// How the two routines' answers differ: how many name another face (ties
// and near ties), how many distances differ by more than 1e-5 mm, and the
// largest difference.
std::string differences(const answers& a, const answers& b)
{
    unsigned faces = 0, far = 0;
    double worst = 0;
    for (std::size_t i = 0; i < a.distance.size(); ++i) {
        faces += a.face[i] != b.face[i];
        const double gap = std::fabs(double(a.distance[i]) - double(b.distance[i]));
        far += gap > TOLERANCE;
        if (std::isfinite(gap))
            worst = std::max(worst, gap);
    }
    char text[160];
    std::snprintf(text, sizeof text,
        "%zu answers: %u on another face, %u off by more than 1e-5 mm, largest gap %.3g mm", a.distance.size(), faces,
        far, worst);
    return text;
}

const scan& scanOf(const input& in, int which) { return which == 0 ? in.upper : in.lower; }

// state.range(0): 0 the trees' routine, 1 the general one; range(1): 0
// the upper scan, 1 the lower one.
void BM_closestPoint(benchmark::State& state)
{
    const input* in = sample();
    if (!in)
        return state.SkipWithError("sample scans missing");
    const scan& m = scanOf(*in, int(state.range(1)));
    auto trees = build<treesIndex>(m.arrays);
    auto general = build<generalIndex>(m.arrays);
    const answers a = closestPoints(*trees, m.nearPoints), b = closestPoints(*general, m.nearPoints);
    judge(state, state.range(0) ? b : a, m.nearExact, FLT_MAX);
    state.SetLabel(std::string(state.range(1) ? "lower" : "upper") + ", " + differences(a, b));
    for (auto _ : state) {
        const answers r = state.range(0) ? closestPoints(*general, m.nearPoints) : closestPoints(*trees, m.nearPoints);
        benchmark::DoNotOptimize(r.distance.data());
    }
}

void BM_occlusion(benchmark::State& state)
{
    const input* in = sample();
    if (!in)
        return state.SkipWithError("sample scans missing");
    auto trees = build<treesIndex>(in->stacked.arrays);
    auto general = build<generalIndex>(in->stacked.arrays);
    const answers a = occlusion(*trees, in->occlusionPoints), b = occlusion(*general, in->occlusionPoints);
    judge(state, state.range(0) ? b : a, in->occlusionExact, CUTOFF);
    state.SetLabel("lower vertices to the stacked upper scan, " + differences(a, b));
    for (auto _ : state) {
        const answers r
            = state.range(0) ? occlusion(*general, in->occlusionPoints) : occlusion(*trees, in->occlusionPoints);
        benchmark::DoNotOptimize(r.distance.data());
    }
}

void BM_kernel(benchmark::State& state)
{
    const input* in = sample();
    if (!in)
        return state.SkipWithError("sample scans missing");
    const triangleArrayFaceWrap upper{&in->upper.arrays}, lower{&in->lower.arrays};
    state.SetLabel(std::to_string(in->pairs.size()) + " point-face pairs");
    const bool general = state.range(0) != 0;
    for (auto _ : state) {
        float sum = 0;
        std::size_t i = 0;
        for (const auto& [p, f] : in->pairs) {
            const triangleArrayFaceWrap& w = i++ < in->upperPairs ? upper : lower;
            P c;
            float d2;
            if (general) {
                float d;
                intersection<float>::triangle3Point3Distance(w.corner(f, 0), w.corner(f, 1), w.corner(f, 2), p, d, c);
                d2 = d * d;
            } else {
                d2 = squaredDistanceToTriangle(p, w.corner(f, 0), w.corner(f, 1), w.corner(f, 2), c);
            }
            sum += d2;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(in->pairs.size()));
}

void routines(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"general", "lower"});
    for (int general : {0, 1})
        for (int which : {0, 1})
            b->Args({general, which});
}

} // namespace

BENCHMARK(BM_kernel)->ArgName("general")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_closestPoint)->Apply(routines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_occlusion)->ArgName("general")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
