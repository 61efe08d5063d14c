// Rigid alignment of two scans of one arch, ours (the 1-2-3 tool's fine
// alignment: 20000 samples, 16 iterations, 3 % rejection, 8 % overlap,
// first pairing radius 1 mm, runs repeated while the error falls) against
// point-to-plane ICP of Open3D (RegistrationICP, max distance 1 mm, its
// default criteria on every point, and 20000 samples with 16 iterations)
// and PCL (IterativeClosestPointWithNormals, 20000 samples, 16 iterations),
// all on one thread, every one starting from the identity.
// Inputs:
// - the sample scan upper.stl (welded) against a copy moved by 2 degrees
//   about (1, 2, 3) through its box centre and by (1/3, -1/3, 1/6) mm, with
//   0.02 mm of seeded Gaussian noise on every coordinate;
// - in an optimised build, the same scan Loop-subdivided once and twice
//   (CGAL; about 340k and 1.36M triangles), moved and noised alike;
// - the generated closed 300k-triangle arch against a copy moved by
//   2 degrees about (1, 2, 3) and by (1/3, -1/3, 1/6) mm.
// Before an input's rows are timed, our result is checked against Open3D's
// on every point: the two must lie within 0.05 degrees and 0.05 mm of each
// other, or the rows fail instead of printing a time.
// Counters: the RMS distance of every vertex of the moved copy, placed by
// the result, from the fixed surface (exact closest point of the face
// tree); the rotation (degrees) and translation (mm) left between the
// result and the known motion.
#include "bench/answerHash.h"
#include "bench/processingBench.h"
#include "bench/registrationPeers.h"

#include "engine/postprocessing/triMesh.h"
#include "engine/registration/align.h"
#include "engine/system/console.h"
#include "platform/time/clock.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>

namespace VYR::BENCH {

std::vector<unsigned> peerSample(unsigned total, unsigned count)
{
    std::vector<unsigned> all(total);
    std::iota(all.begin(), all.end(), 0u);
    if (count == 0 || count >= total)
        return all;
    std::mt19937 rng(7);
    std::vector<unsigned> picked;
    picked.reserve(count);
    std::sample(all.begin(), all.end(), std::back_inserter(picked), count, rng);
    return picked;
}

} // namespace VYR::BENCH

namespace {

using VYR::MESH::POSTPROCESSING::align;
using VYR::MESH::POSTPROCESSING::alignParam;
using VYR::MESH::POSTPROCESSING::triMesh;
using matrix = VYR::MATH::matrix4<float>;
using point = VYR::MATH::point3<float>;

// The sampling line of every run would flood the benchmark output.
struct quietConsole {
    quietConsole()
    {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        VYR::SYSTEM::setConsoleErrorSink([](std::string_view) {});
    }
};
const quietConsole quiet;

struct registrationInput {
    triMesh fixed, moving; // moving: the copy, in its own coordinates
    matrix truth;          // takes the copy back onto the fixed arch
    std::vector<point> fixedNormals, movingNormals;
    bool loaded = false;
};

// The copy is fixed * known (plus noise); the answer is known's inverse.
void makeCopy(registrationInput& in, const point& centre, float noise)
{
    const point axis = point(1, 2, 3).normalize();
    const matrix known = matrix::getTranslate(-centre.x, -centre.y, -centre.z) * matrix::getRotateDeg(2.0f, axis)
        * matrix::getTranslate(centre.x + 1.0f / 3.0f, centre.y - 1.0f / 3.0f, centre.z + 1.0f / 6.0f);
    in.moving = in.fixed;
    in.moving.transform(known);
    if (noise > 0.0f) {
        std::mt19937 rng(2024);
        std::normal_distribution<float> n(0.0f, noise);
        for (point& p : in.moving.getVertexPositionVector())
            p = point(p.x + n(rng), p.y + n(rng), p.z + n(rng));
    }
    in.truth = known.getInverse();
    in.fixed.computeVertexFaceNormalizedNormals(true);
    in.moving.computeVertexFaceNormalizedNormals(true);
    in.fixedNormals = in.fixed.getVertexNormalVector();
    in.movingNormals = in.moving.getVertexNormalVector();
    in.fixed.world().V() = matrix();
    in.moving.world().V() = matrix();
    in.loaded = true;
}

// The welded scan, Loop-subdivided `subdivisions` times (faces CGAL's
// surface mesh refuses as non-manifold are left out of the subdivided ones).
bool loadScan(triMesh& out, unsigned subdivisions)
{
    if (!out.readStlFromFile(PLENVUE_SOURCE_DIR "/tests/data/scans/upper.stl", true, nullptr))
        return false;
    if (subdivisions == 0)
        return true;
    using surfaceMesh = CGAL::Surface_mesh<CGAL::Simple_cartesian<double>::Point_3>;
    surfaceMesh sm;
    std::vector<surfaceMesh::Vertex_index> v;
    for (const point& p : out.getVertexPositionVector())
        v.push_back(sm.add_vertex({p.x, p.y, p.z}));
    for (unsigned f = 0; f < out.fn(); ++f)
        sm.add_face(v[out.fV(f, 0)], v[out.fV(f, 1)], v[out.fV(f, 2)]);
    CGAL::Subdivision_method_3::Loop_subdivision(sm, CGAL::parameters::number_of_iterations(int(subdivisions)));
    triMesh m;
    m.vertexReserve(unsigned(sm.number_of_vertices()));
    std::vector<unsigned> index(sm.num_vertices());
    for (auto vi : sm.vertices()) {
        const auto& p = sm.point(vi);
        index[vi.idx()] = m.vn();
        m.addVertex(point(float(p.x()), float(p.y()), float(p.z())));
    }
    m.facesReserve(unsigned(sm.number_of_faces()));
    for (auto f : sm.faces()) {
        unsigned c[3] = {0, 0, 0}, k = 0;
        for (auto vi : CGAL::vertices_around_face(sm.halfedge(f), sm))
            if (k < 3)
                c[k++] = index[vi.idx()];
        m.addTriFace(c[0], c[1], c[2]);
    }
    out = std::move(m);
    return true;
}

registrationInput& sampleArch(unsigned subdivisions)
{
    static std::unique_ptr<registrationInput> cache[3];
    auto& slot = cache[subdivisions];
    if (slot)
        return *slot;
    slot = std::make_unique<registrationInput>();
    registrationInput& r = *slot;
    if (!loadScan(r.fixed, subdivisions))
        return r;
    const auto& v = r.fixed.getVertexPositionVector();
    point lo = v.front(), hi = v.front();
    for (const point& p : v) {
        lo = point(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = point(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    makeCopy(r, point((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2), 0.02f);
    return r;
}
registrationInput& sampleArch() { return sampleArch(0); }
registrationInput& sampleArch340k() { return sampleArch(1); }
registrationInput& sampleArch1360k() { return sampleArch(2); }

registrationInput& generatedArch()
{
    static registrationInput in = [] {
        registrationInput r;
        r.fixed = VYR::BENCH::toTriMesh(VYR::BENCH::makeClosedArchMesh(300000 / VYR::BENCH::sizeDivisor, 11));
        makeCopy(r, point(0, 0, 0), 0.0f);
        return r;
    }();
    return in;
}

using inputFn = registrationInput& (*)();

void report(benchmark::State& state, registrationInput& in, const matrix& result)
{
    // Every vertex of the copy, placed by the result, against the fixed surface.
    double sum = 0.0;
    for (const point& v : in.moving.getVertexPositionVector()) {
        float d = 10.0f;
        point closest;
        unsigned face = 0;
        in.fixed.getClosestPoint(v * result, 10.0f, d, closest, face);
        sum += double(d) * d;
    }
    state.counters["rmse_mm"] = std::sqrt(sum / double(std::max(1u, in.moving.vn())));
    // The rotation left, from the antisymmetric part and the trace (exact
    // for tiny angles too), and the translation left.
    const matrix diff = result * in.truth.getInverse();
    const double sx = double(diff.m[6]) - diff.m[9], sy = double(diff.m[8]) - diff.m[2],
                 sz = double(diff.m[1]) - diff.m[4];
    const double c = (double(diff.m[0]) + diff.m[5] + diff.m[10] - 1.0) / 2.0;
    state.counters["rotation_error_deg"] = std::atan2(0.5 * std::sqrt(sx * sx + sy * sy + sz * sz), c) * 180.0 / M_PI;
    const point t = result.getTranslateVector() - in.truth.getTranslateVector();
    state.counters["translation_error_mm"] = t.length();
    state.counters["vertices"] = double(in.moving.vn());
    state.counters["faces"] = double(in.moving.fn());
}

const char* inputName(inputFn input)
{
    return input == static_cast<inputFn>(sampleArch) ? "sampleArch"
        : input == sampleArch340k                    ? "sampleArch340k"
        : input == sampleArch1360k                   ? "sampleArch1360k"
                                                     : "generatedArch300k";
}

// The fine alignment as the 1-2-3 tool runs it; false when it fails.
bool alignOurs(registrationInput& in, matrix& result, float& mean)
{
    // The sampling reseeds from the clock: a fixed second gives the same
    // samples every run.
    const plat::time::FakeClock clock(0, 1700000000LL * 1000000000LL);
    const plat::time::ScopedClock scoped(clock);
    alignParam p;
    p.meshes = {&in.fixed, &in.moving};
    p.icpSampleCount = 20000;
    p.errorBound = 1.0f;
    p.icpIterations = 16;
    p.rejectPercent = 3;
    p.minOverlapPercent = 8;
    p.globalPasses = 0;
    p.maxPairsPerLink = 0;
    std::vector<matrix> matrices{matrix(), matrix()};
    std::vector<float> errors;
    const bool ok = align::doBestAlign(p, matrices, mean, errors, nullptr);
    result = matrices[1] * matrices[0].getInverse();
    return ok;
}

// The rotation (degrees) and translation (mm) between two motions.
void motionApart(const matrix& a, const matrix& b, double& degrees, double& mm)
{
    const matrix diff = a * b.getInverse();
    const double sx = double(diff.m[6]) - diff.m[9], sy = double(diff.m[8]) - diff.m[2],
                 sz = double(diff.m[1]) - diff.m[4];
    const double c = (double(diff.m[0]) + diff.m[5] + diff.m[10] - 1.0) / 2.0;
    degrees = std::atan2(0.5 * std::sqrt(sx * sx + sy * sy + sz * sz), c) * 180.0 / M_PI;
    mm = (a.getTranslateVector() - b.getTranslateVector()).length();
}

// Our result and its mean error: equal hashes before and after a change of
// speed show the alignment unchanged.
VYR::BENCH::answerHash resultHash(const matrix& m, float mean)
{
    VYR::BENCH::answerHash h;
    h.add(m.m);
    h.add(mean);
    return h;
}

using peerFn = matrix (*)(const VYR::BENCH::peerInput&);

VYR::BENCH::peerInput peerInputOf(registrationInput& in, unsigned samples, int iterations)
{
    VYR::BENCH::peerInput p;
    p.sourcePoints = &in.moving.getVertexPositionVector();
    p.sourceNormals = &in.movingNormals;
    p.targetPoints = &in.fixed.getVertexPositionVector();
    p.targetNormals = &in.fixedNormals;
    p.sampleCount = samples;
    p.iterations = iterations;
    return p;
}

// Before a row of an input is timed, our result and Open3D's (point-to-plane
// on every point) must place the copy alike: within 0.05 degrees and 0.05 mm
// of each other. Empty when they agree (or without Open3D), else the reason.
const std::string& agreement(registrationInput& in, const char* name)
{
    static std::map<const registrationInput*, std::string> verdicts;
    const auto found = verdicts.find(&in);
    if (found != verdicts.end())
        return found->second;
    std::string& v = verdicts[&in];
#ifdef PLENVUE_HAVE_OPEN3D
    matrix ours;
    float mean = 0.0f;
    if (!alignOurs(in, ours, mean)) {
        v = "our alignment failed";
    } else {
        const matrix peer = VYR::BENCH::open3dPointToPlane(peerInputOf(in, 0, 30));
        double degrees = 0.0, mm = 0.0;
        motionApart(ours, peer, degrees, mm);
        char text[160];
        std::snprintf(text, sizeof text, "%.5f deg and %.5f mm apart", degrees, mm);
        if (!(degrees <= 0.05 && mm <= 0.05))
            v = std::string("results disagree: ") + text;
        std::fprintf(stderr, "check fine align vs Open3D %-16s %s%s (ours: %016llx)\n", name, text,
            v.empty() ? ": agree" : "", static_cast<unsigned long long>(resultHash(ours, mean).value));
    }
#else
    (void)name;
#endif
    return v;
}

void BM_Ours(benchmark::State& state, inputFn input)
{
    registrationInput& in = input();
    if (!in.loaded) {
        state.SkipWithError("input not found");
        return;
    }
    if (const std::string& v = agreement(in, inputName(input)); !v.empty()) {
        state.SkipWithError(v.c_str());
        return;
    }
    matrix result;
    float mean = 0.0f;
    bool ok = false;
    for (auto _ : state) {
        ok = alignOurs(in, result, mean);
        benchmark::DoNotOptimize(result);
    }
    if (!ok)
        state.SkipWithError("alignment failed");
    report(state, in, result);
    state.counters["icp_error_mm"] = mean;
}

void runPeer(benchmark::State& state, inputFn input, peerFn peer, unsigned samples, int iterations)
{
    registrationInput& in = input();
    if (!in.loaded) {
        state.SkipWithError("input not found");
        return;
    }
    if (const std::string& v = agreement(in, inputName(input)); !v.empty()) {
        state.SkipWithError(v.c_str());
        return;
    }
    const VYR::BENCH::peerInput p = peerInputOf(in, samples, iterations);
    matrix result;
    for (auto _ : state) {
        result = peer(p);
        benchmark::DoNotOptimize(result);
    }
    report(state, in, result);
}

#ifdef PLENVUE_HAVE_OPEN3D
void BM_Open3D_AllPointsDefaultCriteria(benchmark::State& state, inputFn input)
{
    runPeer(state, input, VYR::BENCH::open3dPointToPlane, 0, 30);
}
void BM_Open3D_20kSamples16Iterations(benchmark::State& state, inputFn input)
{
    runPeer(state, input, VYR::BENCH::open3dPointToPlane, 20000, 16);
}
#endif

#ifdef PLENVUE_HAVE_PCL
void BM_PCL_20kSamples16Iterations(benchmark::State& state, inputFn input)
{
    runPeer(state, input, VYR::BENCH::pclPointToPlane, 20000, 16);
}
#endif

// The subdivided scans only in an optimised build: under the sanitizers
// the benchmarks run once to show that they work.
#ifdef NDEBUG
#define SUBDIVIDED_ROWS(fn)                                                                                            \
    BENCHMARK_CAPTURE(fn, sampleArch340k, sampleArch340k)->Unit(benchmark::kMillisecond);                              \
    BENCHMARK_CAPTURE(fn, sampleArch1360k, sampleArch1360k)->Unit(benchmark::kMillisecond)
#else
#define SUBDIVIDED_ROWS(fn) static_assert(true)
#endif
#define REGISTRATION_ROWS(fn)                                                                                          \
    BENCHMARK_CAPTURE(fn, sampleArch, sampleArch)->Unit(benchmark::kMillisecond);                                      \
    SUBDIVIDED_ROWS(fn);                                                                                               \
    BENCHMARK_CAPTURE(fn, generatedArch300k, generatedArch)->Unit(benchmark::kMillisecond)

REGISTRATION_ROWS(BM_Ours);
#ifdef PLENVUE_HAVE_OPEN3D
REGISTRATION_ROWS(BM_Open3D_AllPointsDefaultCriteria);
REGISTRATION_ROWS(BM_Open3D_20kSamples16Iterations);
#endif
#ifdef PLENVUE_HAVE_PCL
REGISTRATION_ROWS(BM_PCL_20kSamples16Iterations);
#endif

} // namespace
