// The polyline cut tool's computation (what its worker runs when the user
// cuts) on the sample scan Loop-subdivided once (about 340k triangles), with
// closed polylines of 8, 16 and 30 control points round the first tooth's
// crown, each point at the centre of a face as a pick puts it:
// - ToolCut: the whole cut of the tool, from the model to its two parts
//   (copy, points inserted, geodesic paths, path points inserted and cut,
//   loop selected, flood fill, both parts finished);
// - ToolPaths: the geodesic paths alone as the tool lays them, on the copy
//   with the points inserted: the geodesic mesh and exact algorithm set up,
//   then one path per pair of neighbouring points;
// - ToolPaths_CGAL: CGAL's Surface_mesh_shortest_path (exact, Xin and
//   Wang) on the same mesh between the same points (face locations), its
//   set-up included, one sequence tree per pair.
// One thread each. Counters: the largest relative difference of our path
// lengths from CGAL's, the parts' face counts, the mean distance between
// neighbouring points. Under the sanitizers the scan is not subdivided,
// only the 8-point polyline runs and CGAL lays its first path only.
#include "app/tools/polylineCutComputation.h"
#include "bench/scanCrown.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/geodesic/geodesicPath.h"
#include "engine/system/console.h"

#include <CGAL/Surface_mesh_shortest_path.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace SC = VYR::BENCH::scanCrown;
namespace PP = VYR::MESH::POSTPROCESSING;
using SC::K;
using SC::surfaceMesh;
using shortestPath = CGAL::Surface_mesh_shortest_path<CGAL::Surface_mesh_shortest_path_traits<K, surfaceMesh>>;
using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using P = VYR::MATH::point3<float>;

#if defined(__SANITIZE_ADDRESS__) || defined(PLENVUE_SANITIZED_LIBRARIES)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
constexpr unsigned SUBDIVISIONS = sanitized ? 0 : 1;

// The cut's console lines would flood the benchmark output.
struct quietConsole {
    quietConsole()
    {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        VYR::SYSTEM::setConsoleErrorSink([](std::string_view) {});
    }
};
const quietConsole quiet;

struct input {
    SC::indexedMesh mesh;
    unsigned refusedByCgal = 0;
    editMeshNode source;
    surfaceMesh sm;
    std::map<unsigned, std::vector<unsigned>> faces; // control point faces, by point count
    unsigned seedFace = 0;
};

P faceCentre(const SC::indexedMesh& m, unsigned f)
{
    double c[3] = {0, 0, 0};
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned k = 0; k < 3; ++k)
            c[k] += m.coordinates[3 * std::size_t(m.triangles[3 * f + j]) + k] / 3.0;
    return P{float(c[0]), float(c[1]), float(c[2])};
}

// Null without the sample scan.
input* theInput()
{
    static std::unique_ptr<input> cached;
    static bool tried = false;
    if (tried)
        return cached.get();
    tried = true;
    SC::scanTooth tooth;
    if (!SC::loadScanTooth(PLENVUE_SOURCE_DIR, SUBDIVISIONS, tooth))
        return nullptr;
    auto in = std::make_unique<input>();
    in->mesh = std::move(tooth.mesh);
    // Both sides on the faces CGAL accepts, numbered alike.
    in->sm = SC::toSurfaceMesh(in->mesh, in->refusedByCgal);
    if (in->refusedByCgal)
        in->mesh = SC::fromSurfaceMesh(in->sm);
    const SC::indexedMesh& m = in->mesh;
    std::vector<P> points(m.vertexCount());
    for (unsigned v = 0; v < m.vertexCount(); ++v)
        points[v] = P{float(m.coordinates[3 * std::size_t(v)]), float(m.coordinates[3 * std::size_t(v) + 1]),
            float(m.coordinates[3 * std::size_t(v) + 2])};
    editMesh& e = *in->source.getEditMesh();
    e.buildFromTriangles(points, m.triangles);
    e.computeEdges();
    // A face of every vertex; the seed is the face of the crown's highest
    // vertex, inside the loop.
    std::vector<unsigned> faceOf(m.vertexCount(), 0);
    for (unsigned f = 0; f < m.faceCount(); ++f)
        for (unsigned j = 0; j < 3; ++j)
            faceOf[m.triangles[3 * f + j]] = f;
    unsigned top = tooth.candidates.front();
    for (unsigned v : tooth.candidates)
        if (m.coordinates[3 * std::size_t(v) + 1] > m.coordinates[3 * std::size_t(top) + 1])
            top = v;
    in->seedFace = faceOf[top];
    // The points evenly in the angle round the crown axis, on the crown's
    // vertices within 0.3 mm of the centroid's height.
    const double* c0 = tooth.centre;
    for (unsigned n : {8u, 16u, 30u})
        for (unsigned i = 0; i < n; ++i) {
            const double angle = 2 * SC::PI * i / n;
            double best = 1e300;
            unsigned pick = top;
            for (unsigned v : tooth.candidates) {
                const double* c = &m.coordinates[3 * std::size_t(v)];
                if (std::fabs(c[1] - c0[1]) > 0.3)
                    continue;
                const double miss
                    = std::fabs(std::remainder(std::atan2(c[0] - c0[0], c[2] - c0[2]) - angle, 2 * SC::PI));
                if (miss < best) {
                    best = miss;
                    pick = v;
                }
            }
            in->faces[n].push_back(faceOf[pick]);
        }
    cached = std::move(in);
    return cached.get();
}

polylineDescriptor polylineOf(input& in, unsigned n)
{
    polylineDescriptor line;
    line.meshes.push_back(&in.source);
    for (unsigned f : in.faces.at(n))
        line.controlPoints.emplace_back(faceCentre(in.mesh, f), f, 0u);
    return line;
}

// Skips (and answers null) without the sample scan or when two control
// points share a face.
input* inputFor(benchmark::State& state)
{
    input* in = theInput();
    if (!in) {
        state.SkipWithError("sample scan upper.stl not found");
        return nullptr;
    }
    std::vector<unsigned> faces = in->faces.at(unsigned(state.range(0)));
    std::sort(faces.begin(), faces.end());
    if (std::adjacent_find(faces.begin(), faces.end()) != faces.end()) {
        state.SkipWithError("two control points on one face");
        return nullptr;
    }
    return in;
}

void describe(benchmark::State& state, const input& in, unsigned n)
{
    const std::vector<unsigned>& faces = in.faces.at(n);
    double spacing = 0;
    for (unsigned i = 0; i < n; ++i)
        spacing += double((faceCentre(in.mesh, faces[i]) - faceCentre(in.mesh, faces[(i + 1) % n])).length()) / n;
    state.counters["faces"] = in.mesh.faceCount();
    state.counters["spacing_mm"] = spacing;
    state.counters["s_per_path"]
        = benchmark::Counter(double(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (in.refusedByCgal)
        state.SetLabel(std::to_string(in.refusedByCgal) + " non-manifold faces dropped");
}

double pathLength(const std::vector<polylineCut::pathRecord>& path)
{
    double sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        sum += std::hypot(
            double(path[i].x) - path[i - 1].x, double(path[i].y) - path[i - 1].y, double(path[i].z) - path[i - 1].z);
    return sum;
}

// The copy the tool lays its paths on: the model with the control points
// inserted (controls: their vertices).
void preparePathMesh(
    input& in, const polylineDescriptor& line, editMeshNode& work, std::vector<std::uint32_t>& controls)
{
    work.clear();
    editMesh& m = *work.getEditMesh();
    m.assignGeometry(*in.source.getEditMesh());
    if (m.edgeCount() == 0)
        m.computeEdges();
    polylineCut::addPolylineVertsToMesh(line, work, controls);
}

// The tool's paths: set-up and one path per pair, as the cut lays them.
void layPaths(
    editMesh& m, const std::vector<std::uint32_t>& controls, std::vector<std::vector<polylineCut::pathRecord>>& paths)
{
    const std::size_t n = controls.size();
    PP::geodesicPathContext context;
    PP::initGeodesicMeshFromEditMesh(m, context);
    context.algorithmType = 0;
    PP::createGeodesicAlgorithm(context);
    paths.assign(n, {});
    for (std::size_t i = 0; i < n; ++i)
        PP::computeGeodesicPath(controls[(i + 1) % n], controls[i], context, m, paths[i]);
}

// Our path lengths per point count, for the agreement counter.
const std::vector<double>& ourLengths(input& in, unsigned n)
{
    static std::map<unsigned, std::vector<double>> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    editMeshNode work;
    std::vector<std::uint32_t> controls;
    preparePathMesh(in, polylineOf(in, n), work, controls);
    std::vector<std::vector<polylineCut::pathRecord>> paths;
    layPaths(*work.getEditMesh(), controls, paths);
    std::vector<double> lengths;
    for (const auto& p : paths)
        lengths.push_back(pathLength(p));
    return cache[n] = lengths;
}

void BM_ToolCut(benchmark::State& state)
{
    input* in = inputFor(state);
    if (!in)
        return;
    const unsigned n = unsigned(state.range(0));
    const polylineDescriptor line = polylineOf(*in, n);
    bool cut = false;
    unsigned workFaces = 0, resultFaces = 0;
    editMeshNode work, result;
    for (auto _ : state) {
        cut = polylineCut::cutMeshAlongPolyline(line, in->source, in->seedFace, work, result);
        workFaces = work.fn();
        resultFaces = result.fn();
    }
    state.counters["cut"] = cut;
    state.counters["seed_part_faces"] = workFaces;
    state.counters["other_part_faces"] = resultFaces;
    describe(state, *in, n);
}

void BM_ToolPaths(benchmark::State& state)
{
    input* in = inputFor(state);
    if (!in)
        return;
    const unsigned n = unsigned(state.range(0));
    const polylineDescriptor line = polylineOf(*in, n);
    editMeshNode work;
    std::vector<std::uint32_t> controls;
    std::vector<std::vector<polylineCut::pathRecord>> paths;
    for (auto _ : state) {
        state.PauseTiming();
        preparePathMesh(*in, line, work, controls);
        state.ResumeTiming();
        layPaths(*work.getEditMesh(), controls, paths);
        benchmark::DoNotOptimize(paths.data());
    }
    unsigned empty = 0;
    for (const auto& p : paths)
        empty += p.empty() ? 1 : 0;
    state.counters["paths_missing"] = empty;
    describe(state, *in, n);
}

void BM_ToolPaths_CGAL(benchmark::State& state)
{
    input* in = inputFor(state);
    if (!in)
        return;
    const unsigned n = unsigned(state.range(0));
    const std::vector<unsigned>& faces = in->faces.at(n);
    const std::array<double, 3> centre{1.0 / 3, 1.0 / 3, 1.0 / 3};
    // Under the sanitizers CGAL's whole-piece propagation takes seconds a
    // path: the first pair only.
    const unsigned pairs = sanitized ? 1 : n;
    std::vector<double> lengths(n);
    std::vector<K::Point_3> points;
    for (auto _ : state) {
        shortestPath paths(in->sm);
        for (unsigned i = 0; i < pairs; ++i) {
            paths.remove_all_source_points();
            paths.add_source_point(surfaceMesh::Face_index(faces[i]), centre);
            paths.build_sequence_tree();
            points.clear();
            paths.shortest_path_points_to_source_points(
                surfaceMesh::Face_index(faces[(i + 1) % n]), centre, std::back_inserter(points));
            double sum = 0;
            for (std::size_t k = 1; k < points.size(); ++k)
                sum += std::sqrt(CGAL::to_double(CGAL::squared_distance(points[k], points[k - 1])));
            lengths[i] = sum;
        }
    }
    const std::vector<double>& ours = ourLengths(*in, n);
    double worst = 0;
    for (unsigned i = 0; i < pairs; ++i)
        worst = std::max(worst, std::fabs(ours[i] - lengths[i]) / std::max(lengths[i], 1e-12));
    state.counters["rel_diff_ours"] = worst;
    describe(state, *in, n);
    state.counters["s_per_path"] = benchmark::Counter(
        double(state.iterations() * pairs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void pointCounts(benchmark::internal::Benchmark* b)
{
    for (long n : {8L, 16L, 30L})
        if (!sanitized || n == 8)
            b->Arg(n);
    b->ArgName("points")->Iterations(1)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ToolCut)->Apply(pointCounts);
BENCHMARK(BM_ToolPaths)->Apply(pointCounts);
BENCHMARK(BM_ToolPaths_CGAL)->Apply(pointCounts);
