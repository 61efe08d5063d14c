// Geodesic paths as the polyline cut runs them: a closed loop of control
// points around one crown, one exact propagation (stop at 0.2 mm once the
// target is settled) and one trace-back per pair of neighbours. Ours beside
// CGAL's Surface_mesh_shortest_path (Xin and Wang's exact algorithm) on the
// same pairs of the same mesh, both on one thread; the counters give the
// agreement of the path lengths, the peak window count and our memory.
//
// Inputs: the sample scan upper.stl (when present), Loop-subdivided once and
// twice, and a generated closed, manifold arch of 300k and 1M triangles
// (ours only: see cgalLoops).
#include <benchmark/benchmark.h>

#include <CGAL/Surface_mesh_shortest_path.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"
#include "engine/postprocessing/geodesic/geodesicPath.h"
#include "bench/scanCrown.h"

namespace {

using VYR::BENCH::scanCrown::crownLoop;
using VYR::BENCH::scanCrown::fromSurfaceMesh;
using VYR::BENCH::scanCrown::K;
using VYR::BENCH::scanCrown::surfaceMesh;
using VYR::BENCH::scanCrown::toSurfaceMesh;
using shortestPath = CGAL::Surface_mesh_shortest_path<CGAL::Surface_mesh_shortest_path_traits<K, surfaceMesh>>;
using geodesicTest::indexedMesh;
using VYR::MESH::editMesh;
namespace PP = VYR::MESH::POSTPROCESSING;

using VYR::BENCH::scanCrown::PI;

// A closed, manifold tube along a horseshoe arch (millimetres): an elliptic
// cross-section whose top rises into one bump per tooth, the two ends capped
// by fans. About `faces` triangles.
indexedMesh closedArch(unsigned faces)
{
    const double ratio = 3.2; // arch length over cross-section perimeter
    const unsigned across = unsigned(std::sqrt(faces / 2.0 / ratio));
    const unsigned along = faces / (2 * across);
    indexedMesh m;
    const auto centre = [](double u, double& cx, double& cy, double& nx, double& ny) {
        const double a = (u - 0.5) * 0.95 * PI;
        cx = 25.0 * std::sin(a);
        cy = 30.0 * std::cos(a) - 10.0;
        nx = std::sin(a);
        ny = std::cos(a);
    };
    for (unsigned i = 0; i < along; ++i) {
        const double u = double(i) / (along - 1);
        double cx, cy, nx, ny;
        centre(u, cx, cy, nx, ny);
        const double bump = std::fabs(std::sin(u * 14.0 * PI));
        for (unsigned j = 0; j < across; ++j) {
            const double b = 2 * PI * j / across; // 0 at the top
            const double lift = 1.0 + 0.4 * bump * std::max(0.0, std::cos(b));
            const double w = 4.0 * std::sin(b);
            const double h = 5.0 * std::cos(b) * (std::cos(b) > 0 ? lift : 1.0);
            m.coordinates.insert(m.coordinates.end(), {cx + nx * w, cy + ny * w, h});
        }
    }
    const auto id = [across](unsigned i, unsigned j) { return i * across + j % across; };
    for (unsigned i = 0; i + 1 < along; ++i)
        for (unsigned j = 0; j < across; ++j) {
            const unsigned a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            m.triangles.insert(m.triangles.end(), {a, c, b, a, d, c});
        }
    for (unsigned end : {0u, along - 1}) {
        double x = 0, y = 0, z = 0;
        for (unsigned j = 0; j < across; ++j) {
            x += m.coordinates[3 * id(end, j)] / across;
            y += m.coordinates[3 * id(end, j) + 1] / across;
            z += m.coordinates[3 * id(end, j) + 2] / across;
        }
        const unsigned hub = m.vertexCount();
        m.coordinates.insert(m.coordinates.end(), {x, y, z});
        for (unsigned j = 0; j < across; ++j) {
            if (end == 0)
                m.triangles.insert(m.triangles.end(), {hub, id(end, j + 1), id(end, j)});
            else
                m.triangles.insert(m.triangles.end(), {hub, id(end, j), id(end, j + 1)});
        }
    }
    return m;
}

struct model {
    std::string name;
    indexedMesh mesh;
    unsigned refusedByCgal = 0;
    editMesh edit;
    std::unique_ptr<PP::geodesicPathContext> context;
    surfaceMesh sm;
    std::unique_ptr<shortestPath> cgal;
    std::map<unsigned, std::vector<unsigned>> loops; // by control-point count
    double spacing[3] = {0, 0, 0};                   // mean neighbour distance
};

void finish(model& m, const std::vector<unsigned>& candidates, const double centre[3], unsigned axis, double h0)
{
    m.sm = toSurfaceMesh(m.mesh, m.refusedByCgal);
    if (m.refusedByCgal)
        m.mesh = fromSurfaceMesh(m.sm); // both sides run on the same faces
    m.edit.vert.reserve(m.mesh.vertexCount());
    for (unsigned v = 0; v < m.mesh.vertexCount(); ++v)
        m.edit.addVertex(float(m.mesh.coordinates[3 * v]), float(m.mesh.coordinates[3 * v + 1]),
            float(m.mesh.coordinates[3 * v + 2]));
    for (unsigned f = 0; f < m.mesh.faceCount(); ++f)
        m.edit.addTriangle(m.mesh.triangles[3 * f], m.mesh.triangles[3 * f + 1], m.mesh.triangles[3 * f + 2], false);
    m.edit.computeEdges();
    m.context = PP::createGeodesicPathContext(m.edit);
    m.cgal = std::make_unique<shortestPath>(m.sm);
    if (!candidates.empty())
        for (unsigned n : {8u, 16u, 30u})
            m.loops[n] = crownLoop(m.mesh, candidates, centre, axis, h0, 0.3, n);
}

// The scan's first tooth: its vertices' centroid, crown axis y.
model* scanModel(unsigned subdivisions)
{
    static std::map<unsigned, std::unique_ptr<model>> cache;
    auto& slot = cache[subdivisions];
    if (slot)
        return slot.get();
    VYR::BENCH::scanCrown::scanTooth tooth;
    if (!VYR::BENCH::scanCrown::loadScanTooth(PLENVUE_SOURCE_DIR, subdivisions, tooth))
        return nullptr;
    slot = std::make_unique<model>();
    model& m = *slot;
    m.name = "scan";
    m.mesh = std::move(tooth.mesh);
    finish(m, tooth.candidates, tooth.centre, 1, tooth.centre[1]);
    return slot.get();
}

// The generated arch: the loop runs round the bump at the arch's middle, on
// the sphere of 3.5 mm about its top, evenly in the horizontal angle.
model* archModel(unsigned faces)
{
    static std::map<unsigned, std::unique_ptr<model>> cache;
    auto& slot = cache[faces];
    if (slot)
        return slot.get();
    slot = std::make_unique<model>();
    model& m = *slot;
    m.name = "arch";
    m.mesh = closedArch(faces);
    const double u = 7.5 / 14, a = (u - 0.5) * 0.95 * PI;
    const double cx = 25.0 * std::sin(a), cy = 30.0 * std::cos(a) - 10.0;
    unsigned top = 0;
    for (unsigned v = 0; v < m.mesh.vertexCount(); ++v) {
        const double* c = &m.mesh.coordinates[3 * std::size_t(v)];
        const double* t = &m.mesh.coordinates[3 * std::size_t(top)];
        if (std::hypot(c[0] - cx, c[1] - cy) < 2.0 && c[2] > t[2])
            top = v;
    }
    const double* t = &m.mesh.coordinates[3 * std::size_t(top)];
    const double centre[3] = {t[0], t[1], t[2]};
    finish(m, {}, centre, 2, 0);
    for (unsigned n : {8u, 16u, 30u}) {
        std::vector<unsigned>& loop = m.loops[n];
        loop.clear();
        for (unsigned i = 0; i < n; ++i) {
            const double angle = -PI + 2 * PI * (i + 0.5) / n;
            double best = 1e300;
            unsigned pick = top;
            for (unsigned v = 0; v < m.mesh.vertexCount(); ++v) {
                const double* c = &m.mesh.coordinates[3 * std::size_t(v)];
                if (std::fabs(std::hypot(c[0] - t[0], c[1] - t[1], c[2] - t[2]) - 3.5) > 0.2)
                    continue;
                const double miss = std::fabs(std::remainder(std::atan2(c[1] - t[1], c[0] - t[0]) - angle, 2 * PI));
                if (miss < best) {
                    best = miss;
                    pick = v;
                }
            }
            loop.push_back(pick);
        }
    }
    return slot.get();
}

model* modelOf(int input);

// The model of the benchmark's first argument; null (and the benchmark
// skipped) without the sample scan.
model* modelFor(benchmark::State& state)
{
    model* m = modelOf(int(state.range(0)));
    if (!m)
        state.SkipWithError("sample scan upper.stl not found");
    return m;
}

model* modelOf(int input)
{
    switch (input) {
    case 0:
        return scanModel(0);
    case 1:
        return scanModel(1);
    case 2:
        return scanModel(2);
    case 3:
        return archModel(300000);
    default:
        return archModel(1000000);
    }
}

double cgalPath(model& m, unsigned source, unsigned target, std::vector<K::Point_3>& points)
{
    m.cgal->remove_all_source_points();
    m.cgal->add_source_point(surfaceMesh::Vertex_index(source));
    m.cgal->build_sequence_tree();
    points.clear();
    m.cgal->shortest_path_points_to_source_points(surfaceMesh::Vertex_index(target), std::back_inserter(points));
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += std::sqrt(CGAL::to_double(CGAL::squared_distance(points[i], points[i - 1])));
    return sum;
}

// Paths per second and time per path, the input's size and the mean
// distance between neighbouring control points.
void describe(benchmark::State& state, const model& m, unsigned n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["s_per_path"]
        = benchmark::Counter(double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const std::vector<unsigned>& loop = m.loops.at(n);
    double spacing = 0;
    for (unsigned i = 0; i < n; ++i) {
        const double* a = &m.mesh.coordinates[3 * std::size_t(loop[i])];
        const double* b = &m.mesh.coordinates[3 * std::size_t(loop[(i + 1) % n])];
        spacing += std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) / n;
    }
    state.counters["faces"] = m.mesh.faceCount();
    state.counters["spacing_mm"] = spacing;
    state.SetLabel(
        m.name + (m.refusedByCgal ? " (" + std::to_string(m.refusedByCgal) + " non-manifold faces dropped)" : ""));
}

void BM_initGeodesicMesh(benchmark::State& state)
{
    model* m = modelFor(state);
    if (!m)
        return;
    for (auto _ : state) {
        PP::geodesicPathContext context;
        PP::initGeodesicMeshFromEditMesh(m->edit, context);
        benchmark::DoNotOptimize(context.mesh.edges.data());
        state.counters["valid"] = context.mesh.isValid();
        state.counters["meshMB"] = double(context.mesh.memoryBytes()) / 1e6;
    }
    state.counters["faces"] = m->mesh.faceCount();
    state.SetLabel(m->name);
}

// Time per path; the counters: peak windows of a propagation and our memory
// (mesh and windows, MB).
void BM_geodesicLoop(benchmark::State& state)
{
    model* m = modelFor(state);
    if (!m)
        return;
    const unsigned n = unsigned(state.range(1));
    const std::vector<unsigned>& loop = m->loops.at(n);
    auto* exact = static_cast<geodesic::GeodesicAlgorithmExact*>(m->context->algorithm.get());
    std::vector<std::vector<VYR::MESH::ALGO::PATH::geodesicVert>> paths(n);
    std::size_t peakWindows = 0, peakBytes = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < n; ++i) {
            paths[i].clear();
            PP::computeGeodesicPath(loop[(i + 1) % n], loop[i], *m->context, m->edit, paths[i]);
            peakWindows = std::max(peakWindows, exact->windowCount());
            peakBytes = std::max(peakBytes, exact->memoryBytes());
        }
    }
    state.counters["peak_windows"] = double(peakWindows);
    state.counters["memory_MB"] = double(m->context->mesh.memoryBytes() + peakBytes) / 1e6;
    describe(state, *m, n);
}

// Time per path, and the largest relative difference of our path lengths
// from CGAL's over the loop.
void BM_cgalLoop(benchmark::State& state)
{
    model* m = modelFor(state);
    if (!m)
        return;
    const unsigned n = unsigned(state.range(1));
    const std::vector<unsigned>& loop = m->loops.at(n);
    std::vector<K::Point_3> points;
    std::vector<double> lengths(n);
    for (auto _ : state)
        for (unsigned i = 0; i < n; ++i)
            lengths[i] = cgalPath(*m, loop[i], loop[(i + 1) % n], points);
    // Agreement: our path lengths (in double precision: the distance the
    // trace-back follows; the records round positions to float) against these.
    double worst = 0;
    std::vector<VYR::MESH::ALGO::PATH::geodesicVert> ours;
    for (unsigned i = 0; i < n; ++i) {
        ours.clear();
        const unsigned target = loop[(i + 1) % n];
        PP::computeGeodesicPath(target, loop[i], *m->context, m->edit, ours);
        geodesic::MeshPoint point(&m->context->mesh.vertices[target]);
        double distance = 0;
        m->context->algorithm->bestSource(point, distance);
        worst = std::max(worst, std::fabs(distance - lengths[i]) / std::max(lengths[i], 1e-12));
    }
    state.counters["rel_diff_ours"] = worst;
    describe(state, *m, n);
}

// Inputs: 0 scan, 1 scan Loop x1, 2 scan Loop x2, 3 arch 300k, 4 arch 1M.
// The sanitizer build (the test suite runs every benchmark once) keeps to
// the scan and CGAL's 8-point loop. CGAL's propagation has no stop distance
// and covers the whole connected piece: on the scan that is one tooth's
// shell, so it runs the 8-point loop of the subdivided scans too; on the
// connected arch its sequence tree outgrew 18 GB at 300k faces, so it does
// not run there.
#if defined(__SANITIZE_ADDRESS__) || defined(PLENVUE_SANITIZED_LIBRARIES)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
constexpr long inputCount = sanitized ? 1 : 5;

void inputs(benchmark::internal::Benchmark* b)
{
    for (long input = 0; input < inputCount; ++input)
        b->Args({input});
}

void loops(benchmark::internal::Benchmark* b)
{
    for (long input = 0; input < inputCount; ++input)
        for (long n : {8L, 16L, 30L})
            b->Args({input, n});
}

void cgalLoops(benchmark::internal::Benchmark* b)
{
    for (long input = 0; input < std::min(inputCount, 3L); ++input)
        for (long n : {8L, 16L, 30L})
            if ((input == 0 && !sanitized) || n == 8)
                b->Args({input, n});
}

} // namespace

BENCHMARK(BM_initGeodesicMesh)->Apply(inputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_geodesicLoop)->Apply(loops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalLoop)->Apply(cgalLoops)->Unit(benchmark::kMillisecond);
