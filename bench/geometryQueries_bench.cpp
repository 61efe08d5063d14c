// The per-element queries of picking, closest points, sections and mesh
// intersection, each over the same 2^20 random cases as CGAL's
// Simple_cartesian<float> peer (do_intersect, squared_distance). The
// "allocations" counter counts operator new calls inside the timed loop.
#include <CGAL/Simple_cartesian.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/spatial/distance.h"
#include "engine/spatial/intersection.h"

namespace {
// Times ten geometric queries, five from the engine and five CGAL counterparts, on one shared set
// of random cases. The first benchmark to ask for the set builds it, and later ones read the same
// constant instance. Each benchmark hands a one-case function to a common loop, which sums the
// results and reports throughput, hits and heap allocations. Comparing the hit counts of two peers
// shows whether they answer the same question. The replaced global operator new feeds the
// allocation counter, so it counts for the whole program and only differences of the counter are
// meaningful.
std::atomic<long> allocations{0};
} // namespace

// The replacements pair malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    // Relaxed order is enough, since only the total is read and no other data is published through
    // it. Default array new forwards here and is counted too; direct malloc calls and over-aligned
    // new are not.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A request for zero bytes must still give a non-null pointer, but malloc(0) may return null,
    // which would end in bad_alloc below.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// Compilers may call the sized form instead of the plain one, so both must release with free to
// match the malloc above.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace VYR::MATH;
using K = CGAL::Simple_cartesian<float>;
using P3 = point3<float>;

constexpr std::size_t caseCount = std::size_t(1) << 20;

// Small triangles (edges up to 0.2) scattered in the unit cube, each with a
// neighbour near it, query points, rays aimed into the cube, cutting planes
// and boxes; the same values as CGAL objects.
struct cases {
    std::vector<P3> a0, a1, a2, b0, b1, b2, points;
    std::vector<ray3<float>> rays;
    // Reciprocal ray directions, and below them three sign flags per ray, prepared here so that
    // the slab test's timing leaves them out.
    std::vector<P3> inverse;
    std::vector<unsigned char> signs;
    std::vector<plane3<float>> planes;
    std::vector<P3> boxCentre, boxHalf;
    std::vector<segment3<float>> segments;

    std::vector<K::Triangle_3> ka, kb;
    std::vector<K::Point_3> kpoints;
    std::vector<K::Ray_3> krays;
    std::vector<K::Plane_3> kplanes;
    std::vector<CGAL::Bbox_3> kboxes;
    std::vector<K::Segment_3> ksegments;

    cases()
    {
        // The fixed seed repeats the cases from run to run. All values come from this one engine,
        // so adding, removing or moving a draw changes every case after it.
        std::mt19937 engine(2024);
        std::uniform_real_distribution<float> unit(0, 1), small(-0.1f, 0.1f), any(-1, 1);
        auto near = [&](const P3& c) { return c + P3(small(engine), small(engine), small(engine)); };
        auto kp = [](const P3& p) { return K::Point_3(p.x, p.y, p.z); };
        for (std::size_t i = 0; i < caseCount; ++i) {
            const P3 c(unit(engine), unit(engine), unit(engine));
            a0.push_back(near(c));
            a1.push_back(near(c));
            a2.push_back(near(c));
            // The second triangle is scattered about a point already shifted from c, so its
            // corners lie up to 0.2 from c on each axis against 0.1 for the first. This gives a
            // mix of crossing and separate pairs.
            const P3 d = near(c);
            b0.push_back(near(d));
            b1.push_back(near(d));
            b2.push_back(near(d));
            points.push_back(near(c));
            P3 origin(any(engine) * 3, any(engine) * 3, any(engine) * 3);
            P3 dir = near(c) - origin;
            dir.normalize();
            rays.emplace_back(origin, dir);
            inverse.emplace_back(1 / dir.x, 1 / dir.y, 1 / dir.z);
            // The sign is taken from the reciprocal, so a direction of -0 gives minus infinity and
            // flag 1. For example, dir.x = -0.5 gives -2 and flag 1.
            for (int k = 0; k < 3; ++k)
                signs.push_back(inverse.back()[k] < 0 ? 1 : 0);
            P3 n(any(engine), any(engine), any(engine));
            n.normalize();
            planes.emplace_back(n, n.dot(near(c)));
            boxCentre.push_back(near(c));
            // Half sizes stay positive: 0.05 plus or minus 0.1 * 0.4 lies between 0.01 and 0.09.
            boxHalf.emplace_back(
                0.05f + small(engine) * 0.4f, 0.05f + small(engine) * 0.4f, 0.05f + small(engine) * 0.4f);
            const P3 s0 = near(c), s1 = near(c);
            segment3<float> s;
            // The engine's segment is a midpoint, a unit direction and a half length. Ends at x =
            // 0 and x = 0.1 give origin 0.05 and extent 0.05. The extent must be taken before
            // normalize, which discards the length.
            s.origin = (s0 + s1) * 0.5f;
            s.direction = s1 - s0;
            s.extent = s.direction.length() * 0.5f;
            s.direction.normalize();
            segments.push_back(s);

            // Each pass adds one element per vector (three to signs), so index i is the element
            // just pushed.
            ka.emplace_back(kp(a0[i]), kp(a1[i]), kp(a2[i]));
            kb.emplace_back(kp(b0[i]), kp(b1[i]), kp(b2[i]));
            kpoints.push_back(kp(points[i]));
            krays.emplace_back(kp(origin), K::Vector_3(dir.x, dir.y, dir.z));
            // The engine's plane holds n.p = d, while CGAL's equation is ax + by + cz + d = 0,
            // hence the minus sign.
            kplanes.emplace_back(n.x, n.y, n.z, -planes.back().d);
            const P3 lo = boxCentre[i] - boxHalf[i], hi = boxCentre[i] + boxHalf[i];
            kboxes.emplace_back(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
            ksegments.emplace_back(kp(s0), kp(s1));
        }
    }
};

const cases& data()
{
    // Built on the first call, so call this before a timed loop starts.
    static const cases instance;
    return instance;
}

// Runs body(i) over every case per iteration; reports cases per second and
// the allocations made inside the loop.
template <class F> void run(benchmark::State& state, F body)
{
    // Makes sure the cases exist before the counter is read, so that filling the vectors is not
    // counted as allocations of the query.
    const cases& d = data();
    (void)d;
    long count = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        for (std::size_t i = 0; i < caseCount; ++i)
            count += body(i);
        // Keeps the summed results observable, so the compiler cannot drop the queries.
        benchmark::DoNotOptimize(count);
    }
    // A total over all iterations, whereas "positive" below is the number of hits in one pass over
    // the cases.
    state.counters["allocations"] = double(allocations.load() - before);
    state.counters["positive"] = double(count) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * long(caseCount));
}

void rayTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        // The second call swaps the first and last corners and runs only when the first misses, so
        // a miss costs two tests.
        P3 hit;
        // Both windings, as the pickers call it.
        return intersection<float>::ray3Triangle(d.rays[i], d.a0[i], d.a1[i], d.a2[i], hit)
            || intersection<float>::ray3Triangle(d.rays[i], d.a2[i], d.a1[i], d.a0[i], hit);
    });
}
void cgalRayTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) { return CGAL::do_intersect(d.krays[i], d.ka[i]); });
}

void pointTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        // The limit applies to the squared distance, so a hit means closer than about 0.032.
        return distance<float>::squaredPoint3Triangle3(d.points[i], d.a0[i], d.a1[i], d.a2[i]) < 1e-3f;
    });
}
void cgalPointTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) { return CGAL::squared_distance(d.kpoints[i], d.ka[i]) < 1e-3f; });
}

void triangleTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        return intersection<float>::triangleTriangle(d.a0[i], d.a1[i], d.a2[i], d.b0[i], d.b1[i], d.b2[i]);
    });
}
void cgalTriangleTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) { return CGAL::do_intersect(d.ka[i], d.kb[i]); });
}

void planeTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        // A new description for each case, so its construction is part of the measured time.
        planeTriangleIntersectionDescription<float> description;
        return intersection<float>::planeTriangle(d.planes[i], d.a0[i], d.a1[i], d.a2[i], description);
    });
}
void cgalPlaneTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) { return CGAL::do_intersect(d.kplanes[i], d.ka[i]); });
}

void slabTest(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        float t;
        return intersection<float>::ray3AxisAlignedBox3(
            d.boxCentre[i], d.boxHalf[i], d.rays[i], d.inverse[i], &d.signs[3 * i], t);
    });
}
void cgalRayBox(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) { return CGAL::do_intersect(d.krays[i], d.kboxes[i]); });
}

void segmentTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        return distance<float>::squaredSegment3Triangle3(d.segments[i], d.a0[i], d.a1[i], d.a2[i]) < 1e-3f;
    });
}
// The usual composition: three segment-edge distances and the two ends
// against the triangle (exact when the segment does not cross the face).
void cgalSegmentTriangle(benchmark::State& state)
{
    const cases& d = data();
    run(state, [&](std::size_t i) {
        const K::Triangle_3& t = d.ka[i];
        const K::Segment_3& s = d.ksegments[i];
        // When the segment pierces the face this minimum stays above the true distance of 0. With
        // every edge and both ends 0.05 away it gives 0.0025, which is no hit here, so the hit
        // count can fall below segmentTriangle's.
        float best = CGAL::squared_distance(s, K::Segment_3(t[0], t[1]));
        best = std::min(best, float(CGAL::squared_distance(s, K::Segment_3(t[1], t[2]))));
        best = std::min(best, float(CGAL::squared_distance(s, K::Segment_3(t[2], t[0]))));
        best = std::min(best, float(CGAL::squared_distance(s.source(), t)));
        best = std::min(best, float(CGAL::squared_distance(s.target(), t)));
        return best < 1e-3f;
    });
}

} // namespace

// One iteration covers all 2^20 cases, so 1 ms reported is about 0.95 ns per case.
BENCHMARK(rayTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalRayTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(pointTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalPointTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(triangleTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalTriangleTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(planeTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalPlaneTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(slabTest)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalRayBox)->Unit(benchmark::kMillisecond);
BENCHMARK(segmentTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(cgalSegmentTriangle)->Unit(benchmark::kMillisecond);
