// The spatial indexes against the peers a user would otherwise pick, on one
// thread, equal work on both sides: Embree 3 (a device with "threads=1";
// rtcIntersect1 for rays, rtcPointQuery with the standard closest-point
// callback for distances), CGAL's AABB tree, and nanoflann for the point
// kd-tree.
//
// Input: a generated closed, manifold 300k-triangle arch (bench/archMesh.h)
// and its opposing arch, 100k queries of each kind. Every benchmark
// iteration answers the whole query set. Before a row is timed, its answers
// are checked against the peer's: as many found on both sides, and every
// distance (measured in double to the elements each side picked) within
// 1e-5 mm (ray parameters: see rayVerdict); a row whose answers disagree
// fails instead of printing a time.
// Run it pinned to one core (taskset -c N) to read ratios.
//
// Rows:
// - build: our face tree (leaf size 4) vs the Embree scene commit (and
//   CGAL's tree with its distance acceleration).
// - closestPoint: the nearest face to 100k points near the surface.
// - rayNearest: 100k picking rays, the nearest hit. rayList: the same rays
//   listing every face the line crosses, as the index's list query does.
// - occlusion: every vertex of the upper arch (150k) to the lower arch's
//   faces, up to 3 mm, tree build included.
// - kd: the nearest lower-arch vertex to every upper-arch vertex, up to
//   3 mm and without a limit, build and queries.
// - leafSize: the closest-point and ray queries over leaf sizes 1 to 32,
//   from which the owners' default leaf size was chosen.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/archMesh.h"
#include "bench/spatialPeers.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/spatial/kdTree.h"

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;
using D = point3<double>;

constexpr unsigned FACES = 300000;
constexpr unsigned QUERIES = 100000;
constexpr unsigned LEAF = 4;
constexpr float CUTOFF = 3.0f;
constexpr double TOLERANCE = 1e-5;

struct scene {
    VYR::BENCH::archMesh lower, upper;
    triangleArrays arrays, upperArrays;
    std::vector<ray3<float>> rays;
    std::vector<P> nearPoints;
};

const scene& input()
{
    static const std::unique_ptr<scene> s = [] {
        auto a = std::make_unique<scene>();
        a->lower = VYR::BENCH::makeClosedArchMesh(FACES, 1);
        a->upper = VYR::BENCH::makeClosedArchMesh(FACES, 2, true);
        a->arrays = {a->lower.positions.data(), unsigned(a->lower.positions.size()), a->lower.triangles.data(),
            a->lower.faceCount()};
        a->upperArrays = {a->upper.positions.data(), unsigned(a->upper.positions.size()), a->upper.triangles.data(),
            a->upper.faceCount()};
        VYR::BENCH::pickingQueries(a->arrays, QUERIES, 7, a->rays, a->nearPoints);
        return a;
    }();
    return *s;
}

// ---------------------------------------------------------------- exact references

D wide(const P& p) { return D(p.x, p.y, p.z); }

// The distance from p to face f, in double.
double exactDistance(const triangleArrays& m, unsigned f, const P& p)
{
    const D a = wide(m.positions[m.triangles[3 * f]]), b = wide(m.positions[m.triangles[3 * f + 1]]),
            c = wide(m.positions[m.triangles[3 * f + 2]]);
    D q;
    DETAIL::closestOnTriangle(wide(p), a, b, c, q);
    return (q - wide(p)).length();
}

// The verdict of one comparison, printed once and kept for the rows.
struct verdict {
    bool ok = true;
    std::string message;
};

void report(const char* what, const verdict& v)
{
    std::fprintf(stderr, "check %-28s %s\n", what, v.ok ? "answers agree" : v.message.c_str());
}

// Found on both sides alike, and distances within the tolerance.
struct comparer {
    unsigned onlyOurs = 0, onlyPeer = 0, far = 0;
    double worst = 0;
    void add(bool ours, bool peer, double ourExact, double peerExact)
    {
        if (ours != peer) {
            (ours ? onlyOurs : onlyPeer)++;
            return;
        }
        if (!ours)
            return;
        const double gap = std::fabs(ourExact - peerExact);
        worst = std::max(worst, gap);
        if (gap > TOLERANCE)
            ++far;
    }
    verdict result() const
    {
        verdict v;
        v.ok = onlyOurs == 0 && onlyPeer == 0 && far == 0;
        char text[200];
        std::snprintf(text, sizeof text,
            "DISAGREE: %u found only by us, %u only by the peer, %u farther than 1e-5 (worst %g)", onlyOurs, onlyPeer,
            far, worst);
        v.message = text;
        return v;
    }
};

// ---------------------------------------------------------------- Embree

using VYR::BENCH::embreeRay;
using VYR::BENCH::embreeScene;

using VYR::BENCH::embreeClosest;
using VYR::BENCH::embreePointQuery;

// ---------------------------------------------------------------- CGAL

using K = VYR::BENCH::cgalKernel;
using VYR::BENCH::cgalTree;
using VYR::BENCH::cgalTriangles;
using VYR::BENCH::cgalTrianglesOf;

// ---------------------------------------------------------------- checks

using faceIndex = aabbtreeTriangleArrayFaceWrap<float>;

// Builds our index and Embree's scene over the lower arch, lets compare
// feed the comparer, and prints the verdict.
template <class Compare> verdict checkAgainstEmbree(const char* what, Compare compare)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    const embreeScene e(s.arrays);
    comparer c;
    compare(s, index, e, c);
    const verdict r = c.result();
    report(what, r);
    return r;
}

const verdict& closestPointVerdict()
{
    static const verdict v = checkAgainstEmbree(
        "closest point vs Embree", [](const scene& s, faceIndex& index, const embreeScene& e, comparer& c) {
            for (const P& p : s.nearPoints) {
                float d;
                P closest;
                unsigned face = ~0u;
                const bool ours = index.getClosestPoint(p, FLT_MAX, d, closest, face);
                const embreeClosest peer = embreePointQuery(e, s.arrays, p, INFINITY);
                const bool found = peer.face != RTC_INVALID_GEOMETRY_ID;
                c.add(ours, found, ours ? exactDistance(s.arrays, face, p) : 0,
                    found ? exactDistance(s.arrays, peer.face, p) : 0);
                // What we report matches what we picked.
                if (ours && std::fabs(double(d) - exactDistance(s.arrays, face, p)) > TOLERANCE)
                    ++c.far;
            }
        });
    return v;
}

// The nearest crossing of the ray with any face ahead of its origin, in
// double over all faces (t = INFINITY for none), faces taken to within
// float precision of their edges: the arbiter where the two sides differ.
double exactNearestHit(const triangleArrays& m, const ray3<float>& r)
{
    const D o = wide(r.origin), d = wide(r.direction);
    double best = INFINITY;
    for (unsigned f = 0; f < m.faceCount; ++f) {
        const D a = wide(m.positions[m.triangles[3 * f]]), b = wide(m.positions[m.triangles[3 * f + 1]]),
                c = wide(m.positions[m.triangles[3 * f + 2]]);
        const D e1 = b - a, e2 = c - a, p = d.cross(e2);
        const double det = e1.dot(p);
        if (det == 0)
            continue;
        const D s = o - a, q = s.cross(e1);
        const double u = s.dot(p) / det, v = d.dot(q) / det, t = e2.dot(q) / det;
        // Faces that the crossing misses by less than float precision count, so
        // that a crossing on a shared edge is not lost between two faces.
        constexpr double slack = 1e-6;
        if (u >= -slack && v >= -slack && u + v <= 1 + slack && t >= 0 && t < best)
            best = t;
    }
    return best;
}

// Ray parameters are compared to float precision of the ray's position
// (1e-5 of its length: 5e-4 mm at 50 mm) divided by the cosine of the
// incidence angle on the face hit, since a grazing hit moves far along the
// ray for a tiny sideways shift of it. Where the sides differ by more, the
// exact search decides; a peer that misses a nearer face is counted and
// named, not held against us.
const verdict& rayVerdict()
{
    static const verdict v = [] {
        const scene& s = input();
        faceIndex index(&s.arrays);
        index.constructUsingBBox(LEAF);
        const embreeScene e(s.arrays);
        unsigned oursWrong = 0, peerWrong = 0;
        VYR::BENCH::answerHash answers;
        auto tolerance = [&](unsigned f, const ray3<float>& r, double t) {
            const triangleArrays& m = s.arrays;
            if (f == ~0u)
                return 0.0;
            const D a = wide(m.positions[m.triangles[3 * f]]), b = wide(m.positions[m.triangles[3 * f + 1]]),
                    c = wide(m.positions[m.triangles[3 * f + 2]]);
            D n = (b - a).cross(c - a), d = wide(r.direction);
            n.normalize();
            d.normalize();
            return 1e-5 * std::max(1.0, std::fabs(t)) / std::max(std::fabs(n.dot(d)), 1e-3);
        };
        auto near = [](double x, double y, double tol) {
            return (std::isinf(x) && std::isinf(y)) || std::fabs(x - y) <= tol;
        };
        for (const ray3<float>& r : s.rays) {
            P hit;
            unsigned face = ~0u;
            const bool found = index.getNearestElementIntersectedFromRay(r, hit, face);
            answers.add(found);
            if (found) {
                answers.add(hit);
                answers.add(face);
            }
            const double ours
                = found ? double((hit - r.origin).dot(r.direction) / r.direction.dot(r.direction)) : INFINITY;
            float t;
            const unsigned peerFace = embreeRay(e, r, t);
            const double peer = peerFace != ~0u ? double(t) : INFINITY;
            const double oursTolerance = tolerance(face, r, ours), peerTolerance = tolerance(peerFace, r, peer);
            if (near(ours, peer, std::max(oursTolerance, peerTolerance)))
                continue;
            const double exact = exactNearestHit(s.arrays, r);
            const bool oursRight = near(ours, exact, oursTolerance), peerRight = near(peer, exact, peerTolerance);
            oursWrong += !oursRight;
            peerWrong += !peerRight;
            std::fprintf(stderr, "  ray %zu: our t = %.7g, Embree's %.7g, exact %.7g\n",
                std::size_t(&r - s.rays.data()), ours, peer, exact);
        }
        verdict r;
        r.ok = oursWrong == 0;
        char text[200];
        std::snprintf(text, sizeof text, "%s: %u of our hits off the exact one; %u of Embree's",
            r.ok ? "answers agree" : "DISAGREE", oursWrong, peerWrong);
        r.message = text;
        std::fprintf(stderr, "check %-28s %s (answers hash %016llx)\n", "nearest ray hit vs Embree", text,
            static_cast<unsigned long long>(answers.value));
        return r;
    }();
    return v;
}

const verdict& occlusionVerdict()
{
    static const verdict v = checkAgainstEmbree(
        "occlusion (3 mm) vs Embree", [](const scene& s, faceIndex& index, const embreeScene& e, comparer& c) {
            const unsigned n = s.upperArrays.vertexCount;
            std::vector<float> distances(n);
            std::vector<unsigned> faces(n);
            index.getClosestDistances(s.upperArrays.positions, n, CUTOFF, distances.data(), faces.data());
            for (unsigned i = 0; i < n; ++i) {
                const P& p = s.upperArrays.positions[i];
                const embreeClosest peer = embreePointQuery(e, s.arrays, p, CUTOFF);
                const bool ours = faces[i] != ~0u, found = peer.face != RTC_INVALID_GEOMETRY_ID;
                c.add(ours, found, ours ? exactDistance(s.arrays, faces[i], p) : 0,
                    found ? exactDistance(s.arrays, peer.face, p) : 0);
            }
        });
    return v;
}

// ---------------------------------------------------------------- builds

void BM_build(benchmark::State& state)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    for (auto _ : state) {
        index.constructUsingBBox(LEAF);
        benchmark::DoNotOptimize(index.tree.nodes.data());
    }
    state.counters["nodes"] = double(index.tree.nodes.size());
}

void BM_embreeBuild(benchmark::State& state)
{
    const scene& s = input();
    for (auto _ : state) {
        embreeScene e(s.arrays);
        benchmark::DoNotOptimize(e.handle);
    }
}

void BM_cgalBuild(benchmark::State& state)
{
    const scene& s = input();
    const cgalTriangles triangles = cgalTrianglesOf(s.arrays);
    for (auto _ : state) {
        cgalTree tree(triangles.begin(), triangles.end());
        tree.build();
        tree.accelerate_distance_queries();
        benchmark::DoNotOptimize(tree.size());
    }
}

// ---------------------------------------------------------------- closest point

void BM_closestPoint(benchmark::State& state)
{
    if (!closestPointVerdict().ok)
        return state.SkipWithError(closestPointVerdict().message.c_str());
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    for (auto _ : state) {
        unsigned found = 0;
        for (const P& p : s.nearPoints) {
            float d;
            P c;
            unsigned face;
            found += index.getClosestPoint(p, FLT_MAX, d, c, face);
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_embreeClosestPoint(benchmark::State& state)
{
    if (!closestPointVerdict().ok)
        return state.SkipWithError(closestPointVerdict().message.c_str());
    const scene& s = input();
    const embreeScene e(s.arrays);
    for (auto _ : state) {
        unsigned found = 0;
        for (const P& p : s.nearPoints)
            found += embreePointQuery(e, s.arrays, p, INFINITY).face != ~0u;
        benchmark::DoNotOptimize(found);
    }
}

void BM_cgalClosestPoint(benchmark::State& state)
{
    const scene& s = input();
    const cgalTriangles triangles = cgalTrianglesOf(s.arrays);
    cgalTree tree(triangles.begin(), triangles.end());
    tree.build();
    tree.accelerate_distance_queries();
    for (auto _ : state) {
        for (const P& p : s.nearPoints) {
            auto hit = tree.closest_point_and_primitive(K::Point_3(p.x, p.y, p.z));
            benchmark::DoNotOptimize(hit);
        }
    }
}

// ---------------------------------------------------------------- rays

void BM_rayNearest(benchmark::State& state)
{
    if (!rayVerdict().ok)
        return state.SkipWithError(rayVerdict().message.c_str());
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    for (auto _ : state) {
        unsigned found = 0;
        for (const ray3<float>& r : s.rays) {
            P hit;
            unsigned face;
            found += index.getNearestElementIntersectedFromRay(r, hit, face);
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_embreeRay(benchmark::State& state)
{
    if (!rayVerdict().ok)
        return state.SkipWithError(rayVerdict().message.c_str());
    const scene& s = input();
    const embreeScene e(s.arrays);
    for (auto _ : state) {
        unsigned found = 0;
        for (const ray3<float>& r : s.rays) {
            float t;
            found += embreeRay(e, r, t) != ~0u;
        }
        benchmark::DoNotOptimize(found);
    }
}

// Every face the whole line crosses, as the list query reports them: more
// work than the nearest hit, shown beside it.
void BM_rayList(benchmark::State& state)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    std::vector<P> points;
    std::vector<unsigned> faces;
    double listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (const ray3<float>& r : s.rays) {
            points.clear();
            listed += index.getElementsIntersectedFromRay(r, points, faces);
        }
    }
    state.counters["faces/ray"] = listed / double(s.rays.size());
}

void BM_cgalRay(benchmark::State& state)
{
    const scene& s = input();
    const cgalTriangles triangles = cgalTrianglesOf(s.arrays);
    cgalTree tree(triangles.begin(), triangles.end());
    tree.build();
    for (auto _ : state) {
        for (const ray3<float>& r : s.rays) {
            auto hit = VYR::BENCH::cgalFirstHit(tree, r);
            benchmark::DoNotOptimize(hit);
        }
    }
}

// ---------------------------------------------------------------- occlusion

void BM_occlusion(benchmark::State& state)
{
    if (!occlusionVerdict().ok)
        return state.SkipWithError(occlusionVerdict().message.c_str());
    const scene& s = input();
    const unsigned n = s.upperArrays.vertexCount;
    std::vector<float> distances(n);
    std::vector<unsigned> faces(n);
    unsigned found = 0;
    for (auto _ : state) {
        faceIndex index(&s.arrays);
        index.constructUsingBBox(LEAF);
        found = index.getClosestDistances(s.upperArrays.positions, n, CUTOFF, distances.data(), faces.data());
        benchmark::DoNotOptimize(distances.data());
    }
    state.counters["vertices"] = double(n);
    state.counters["within"] = double(found);
}

void BM_embreeOcclusion(benchmark::State& state)
{
    if (!occlusionVerdict().ok)
        return state.SkipWithError(occlusionVerdict().message.c_str());
    const scene& s = input();
    const unsigned n = s.upperArrays.vertexCount;
    std::vector<float> distances(n);
    for (auto _ : state) {
        const embreeScene e(s.arrays);
        for (unsigned i = 0; i < n; ++i)
            distances[i] = embreePointQuery(e, s.arrays, s.upperArrays.positions[i], CUTOFF).distance;
        benchmark::DoNotOptimize(distances.data());
    }
}

// ---------------------------------------------------------------- kd-tree

struct cloudAdaptor {
    const std::vector<P>& points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
    template <class B> bool kdtree_get_bbox(B&) const { return false; }
};
using flannTree
    = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloudAdaptor>, cloudAdaptor, 3, unsigned>;

// The nearest point strictly within the limit (INFINITY for none): the
// 1-nearest search with its initial worst distance set to the limit.
float flannNearest(const flannTree& tree, const P& p, float limit, unsigned& index)
{
    float d2 = 0;
    nanoflann::KNNResultSet<float, unsigned> result(1);
    result.init(&index, &d2);
    if (limit < INFINITY)
        d2 = limit * limit;
    tree.findNeighbors(result, &p.x, nanoflann::SearchParams());
    return result.size() ? std::sqrt(d2) : INFINITY;
}

float kdNearest(const kdTree& tree, const P& p, float limit)
{
    kdTreeQuery q;
    q.start(&p.x, limit);
    tree.ballQuery(q);
    return q.closest ? q.closestDistance : INFINITY;
}

std::vector<const float*> positionRefs(const std::vector<P>& points)
{
    std::vector<const float*> refs(points.size());
    for (std::size_t i = 0; i < refs.size(); ++i)
        refs[i] = &points[i].x;
    return refs;
}

const verdict& kdVerdict(float limit)
{
    static verdict verdicts[2];
    static bool done[2] = {false, false};
    const int slot = limit < INFINITY ? 0 : 1;
    if (!done[slot]) {
        const scene& s = input();
        std::vector<const float*> refs = positionRefs(s.lower.positions);
        kdTree tree;
        tree.build(refs.data(), unsigned(refs.size()));
        const cloudAdaptor cloud{s.lower.positions};
        flannTree flann(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        flann.buildIndex();
        comparer c;
        for (const P& p : s.upper.positions) {
            unsigned index;
            const float ours = kdNearest(tree, p, limit), peer = flannNearest(flann, p, limit, index);
            c.add(ours < INFINITY, peer < INFINITY, ours, peer);
        }
        verdicts[slot] = c.result();
        report(slot == 0 ? "kd-tree 3 mm vs nanoflann" : "kd-tree unlimited vs nanoflann", verdicts[slot]);
        done[slot] = true;
    }
    return verdicts[slot];
}

// Arguments: 0 with the 3 mm limit, 1 without.
float kdLimit(const benchmark::State& state) { return state.range(0) == 0 ? CUTOFF : INFINITY; }

void BM_kd(benchmark::State& state)
{
    const float limit = kdLimit(state);
    if (!kdVerdict(limit).ok)
        return state.SkipWithError(kdVerdict(limit).message.c_str());
    const scene& s = input();
    std::vector<const float*> refs = positionRefs(s.lower.positions);
    for (auto _ : state) {
        kdTree tree;
        tree.build(refs.data(), unsigned(refs.size()));
        unsigned found = 0;
        for (const P& p : s.upper.positions)
            found += kdNearest(tree, p, limit) < INFINITY;
        benchmark::DoNotOptimize(found);
    }
}

void BM_nanoflann(benchmark::State& state)
{
    const float limit = kdLimit(state);
    if (!kdVerdict(limit).ok)
        return state.SkipWithError(kdVerdict(limit).message.c_str());
    const scene& s = input();
    const cloudAdaptor cloud{s.lower.positions};
    for (auto _ : state) {
        flannTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        unsigned found = 0, index;
        for (const P& p : s.upper.positions)
            found += flannNearest(tree, p, limit, index) < INFINITY;
        benchmark::DoNotOptimize(found);
    }
}

// ---------------------------------------------------------------- leaf sizes

// 0 closest point, 1 nearest ray hit; over the leaf size.
void BM_leafSize(benchmark::State& state)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(unsigned(state.range(1)));
    for (auto _ : state) {
        unsigned found = 0;
        if (state.range(0) == 0) {
            for (const P& p : s.nearPoints) {
                float d;
                P c;
                unsigned face;
                found += index.getClosestPoint(p, FLT_MAX, d, c, face);
            }
        } else {
            for (const ray3<float>& r : s.rays) {
                P hit;
                unsigned face;
                found += index.getNearestElementIntersectedFromRay(r, hit, face);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void leafSizes(benchmark::internal::Benchmark* b)
{
    for (long kind : {0L, 1L})
        for (long leaf : {1L, 2L, 4L, 8L, 16L, 32L})
            b->Args({kind, leaf});
}

} // namespace

BENCHMARK(BM_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_closestPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embreeClosestPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalClosestPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rayNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embreeRay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rayList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalRay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_occlusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_embreeOcclusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nanoflann)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_leafSize)->Apply(leafSizes)->Unit(benchmark::kMillisecond);
