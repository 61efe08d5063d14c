// The operations over the uniform face grid: the intersecting face pairs of
// two arches (editing::computeTriangleIntersect, cells of 1 mm), the mesh
// difference of the lower arch without the faces near the upper one (0.3 mm,
// cells of 1 mm and automatic cells) and the clustering of both arches
// (cells of 1 mm), each on one thread.
//
// Inputs:
// - scans: the sample scans (tests/data/scans, MIT licence, see the README
//   beside them) as read, each in its own frame: the crowns of the two
//   arches overlap in space;
// - bite: the upper scan settled onto the lower one as the sample case
//   places it, then pressed 0.3 mm further down, so that the crowns cut into
//   each other where they touch;
// - bite674k and bite2.7M: that pressed bite Loop-subdivided once and twice
//   (CGAL), a dense arch pair;
// - the scans with far vertices (a corrupt coordinate pulls a vertex, and
//   the long faces around it, far away): two on the lower arch pointing
//   different ways, one on each arch, forty and a hundred on the lower arch
//   in one direction. These rows run once each (the grid once spread every
//   face over a few cells for them).
//
// Every row prints a hash of its answer (the pairs in order, the kept faces,
// the clusters' faces) on the standard error once before timing, so that a
// change of speed can show it kept every answer; the label carries it too.
#include <benchmark/benchmark.h>

#include "app/cases/sampleBite.h"
#include "bench/answerHash.h"
#include "bench/meshProcessingPeers.h"
#include "bench/processingBench.h"
#include "engine/postprocessing/editing.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace VYR;
using namespace VYR::BENCH;
using MESH::POSTPROCESSING::editing;
using MESH::POSTPROCESSING::triMesh;
using P = MATH::point3<float>;

namespace {

constexpr float CELL = 1.0f;
constexpr float NEAR = 0.3f;
constexpr float PRESS = 0.3f;
constexpr float BITE_CLEARANCE = 0.05f;

struct input {
    std::string name;
    triMesh lower, upper;
};

// The upper arch at rest on the lower one, then pressed into it.
bool pressBite(plainMesh& upper, const plainMesh& lower)
{
    const triMesh u = toTriMesh(upper), l = toTriMesh(lower);
    const sampleBite::rest bite = sampleBite::settleBite(u, l, BITE_CLEARANCE);
    if (!bite.found)
        return false;
    const auto& r = bite.rotation;
    for (std::size_t i = 0; i + 2 < upper.xyz.size(); i += 3) {
        const double x = upper.xyz[i], y = upper.xyz[i + 1], z = upper.xyz[i + 2];
        upper.xyz[i] = float(r[0] * x + r[1] * y + r[2] * z) + bite.translation.x;
        upper.xyz[i + 1] = float(r[3] * x + r[4] * y + r[5] * z) + bite.translation.y - BITE_CLEARANCE - PRESS;
        upper.xyz[i + 2] = float(r[6] * x + r[7] * y + r[8] * z) + bite.translation.z;
    }
    return true;
}

const char* const NAMES[] = {"scans", "bite", "bite674k", "bite2.7M", "far2ways", "far1each", "far40", "far100"};
constexpr int FIRST_FAR = 4;
constexpr float FAR = 1e30f;

// Moves `count` vertices spread over the mesh to far points along `direction`.
void pullFar(plainMesh& m, unsigned count, const P& direction, unsigned offset)
{
    const unsigned step = m.vertexCount() / (count + 1);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t v = std::size_t(offset + (i + 1) * step) % m.vertexCount();
        const float scale = FAR * (1.0f + 0.01f * float(i));
        m.xyz[3 * v] = direction.x * scale;
        m.xyz[3 * v + 1] = direction.y * scale;
        m.xyz[3 * v + 2] = direction.z * scale;
    }
}

// Built once per process, on first use.
const input* inputFor(int which)
{
    static std::map<int, std::unique_ptr<input>> cache;
    auto& slot = cache[which];
    if (slot)
        return slot->lower.fn() ? slot.get() : nullptr;
    slot = std::make_unique<input>();
    plainMesh lower, upper;
    if (!readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/lower.stl", lower)
        || !readScan(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", upper))
        return nullptr;
    if (which == 4) {
        pullFar(lower, 1, P(1, 0, 0), 0);
        pullFar(lower, 1, P(0, 1, 0), 1000);
    } else if (which == 5) {
        pullFar(lower, 1, P(1, 0, 0), 0);
        pullFar(upper, 1, P(0, -1, 0), 0);
    } else if (which >= 6)
        pullFar(lower, which == 6 ? 40 : 100, P(1, 0, 0), 0);
    else if (which >= 1 && !pressBite(upper, lower))
        return nullptr;
    if (which >= 2 && which < FIRST_FAR && sizeDivisor == 1) {
        loopSubdivide(lower, unsigned(which - 1));
        loopSubdivide(upper, unsigned(which - 1));
    }
    slot->name = NAMES[which];
    slot->lower = toTriMesh(lower);
    slot->upper = toTriMesh(upper);
    // The reference boxes as a loaded model has them.
    slot->lower.computedBoundingBoxRef(true);
    slot->upper.computedBoundingBoxRef(true);
    return slot.get();
}

void hashMesh(answerHash& h, const triMesh& m)
{
    h.add(m.fn());
    for (const P& p : m.getVertexPositionVector())
        h.add(p);
    for (unsigned i : m.getFaceIndexVector())
        h.add(i);
}

// Runs the operation once, prints and labels its answer's hash, then times it.
template <class Operation> void timed(benchmark::State& state, const char* what, Operation operation)
{
    input* in = const_cast<input*>(inputFor(int(state.range(0))));
    if (!in)
        return state.SkipWithError("input missing");
    answerHash h;
    const std::string size = std::to_string(in->lower.fn()) + "+" + std::to_string(in->upper.fn()) + " faces";
    // A far row runs once, timed, with its hash.
    const bool once = in->name.rfind("far", 0) == 0;
    if (once)
        for (auto _ : state)
            operation(*in, &h);
    else
        operation(*in, &h);
    char text[160];
    std::snprintf(text, sizeof text, "%s on %s (%s): answer %016llx", what, in->name.c_str(), size.c_str(),
        static_cast<unsigned long long>(h.value));
    static std::set<std::string> printed;
    if (printed.insert(text).second)
        std::fprintf(stderr, "%s\n", text);
    state.SetLabel(text);
    if (!once)
        for (auto _ : state)
            operation(*in, nullptr);
}

void BM_intersect(benchmark::State& state)
{
    timed(state, "intersect", [](input& in, answerHash* h) {
        unsigned count = 0;
        std::vector<unsigned> a, b;
        editing::computeTriangleIntersect(&in.lower, &in.upper, count, a, b, CELL, nullptr);
        benchmark::DoNotOptimize(count);
        if (h && in.name.rfind("far", 0) == 0) {
            // Far faces cross other cells than before: the pairs found.
            std::set<std::pair<unsigned, unsigned>> pairs;
            for (std::size_t i = 0; i < a.size(); ++i)
                pairs.insert({a[i], b[i]});
            h->add(pairs.size());
            for (const auto& [x, y] : pairs) {
                h->add(x);
                h->add(y);
            }
        } else if (h) {
            h->add(count);
            for (std::size_t i = 0; i < a.size(); ++i) {
                h->add(a[i]);
                h->add(b[i]);
            }
        }
    });
}

void BM_differenceSized(benchmark::State& state)
{
    timed(state, "difference", [](input& in, answerHash* h) {
        triMesh out;
        editing::difference(in.lower, in.upper, NEAR, CELL, out);
        benchmark::DoNotOptimize(out.fn());
        if (h)
            hashMesh(*h, out);
    });
}

void BM_differenceAutomatic(benchmark::State& state)
{
    timed(state, "difference, automatic cells", [](input& in, answerHash* h) {
        triMesh out;
        editing::difference(in.lower, in.upper, NEAR, out);
        benchmark::DoNotOptimize(out.fn());
        if (h)
            hashMesh(*h, out);
    });
}

void BM_cluster(benchmark::State& state)
{
    timed(state, "cluster", [](input& in, answerHash* h) {
        std::vector<std::vector<triMesh>> groups;
        editing::cluster({&in.lower, &in.upper}, CELL, groups);
        benchmark::DoNotOptimize(groups.size());
        if (h) {
            h->add(groups.size());
            for (const auto& g : groups) {
                h->add(g.size());
                for (const triMesh& m : g)
                    hashMesh(*h, m);
            }
        }
    });
}

void inputs(benchmark::internal::Benchmark* b)
{
    b->ArgName("input")->Unit(benchmark::kMillisecond);
    for (int i = 0; i < FIRST_FAR; ++i)
        b->Arg(i);
}

void farInputs(benchmark::internal::Benchmark* b)
{
    b->ArgName("input")->Unit(benchmark::kMillisecond)->Iterations(1);
    for (int i = FIRST_FAR; i < int(std::size(NAMES)); ++i)
        b->Arg(i);
}

} // namespace

BENCHMARK(BM_intersect)->Apply(inputs);
BENCHMARK(BM_differenceSized)->Apply(inputs);
BENCHMARK(BM_differenceAutomatic)->Apply(inputs);
BENCHMARK(BM_cluster)->Apply(inputs);
BENCHMARK(BM_intersect)->Apply(farInputs);
BENCHMARK(BM_differenceSized)->Apply(farInputs);
BENCHMARK(BM_differenceAutomatic)->Apply(farInputs);
BENCHMARK(BM_cluster)->Apply(farInputs);
