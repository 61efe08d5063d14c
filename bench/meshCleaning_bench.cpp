// The triangle mesh's cleaning operations and repairMesh at 500k and 1M
// triangles of a generated lab scan (duplicate and degenerate faces,
// coinciding vertices, fins and bow ties), against the nearest operations
// of CGAL's polygon mesh processing and, when installed, Open3D. Building
// each library's mesh is left out of the timings.
#include "bench/processingBench.h"

#include "engine/postprocessing/meshRepair.h"
#include "engine/postprocessing/triMesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#ifdef PLENVUE_HAVE_OPEN3D
#include <open3d/geometry/TriangleMesh.h>
#endif

#include <array>
#include <functional>
#include <map>

namespace {

using VYR::BENCH::archMesh;
using VYR::BENCH::toTriMesh;
using VYR::MESH::POSTPROCESSING::triMesh;
using point = VYR::MATH::point3<float>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

const archMesh& labScan(unsigned faces)
{
    // One scan per requested face count, built on first use and shared by the benchmarks of all
    // libraries. A std::map does not move its elements, so references returned earlier stay valid
    // when another size is added.
    static std::map<unsigned, archMesh> cache;
    auto it = cache.find(faces);
    if (it == cache.end()) {
        // The seed is fixed, so each run cleans the same faults. The number of added faults
        // follows the size: 500000 faces pass 500. The key remains the requested count, whatever
        // faceCount() is afterwards.
        archMesh m = VYR::BENCH::makeArchMesh(faces, 3);
        VYR::BENCH::addFinsAndBowTies(m, faces / 1000, 3);
        it = cache.emplace(faces, std::move(m)).first;
    }
    return it->second;
}

using soupPoints = std::vector<Kernel::Point_3>;
using soupFaces = std::vector<std::vector<std::size_t>>;

void toSoup(const archMesh& a, soupPoints& points, soupFaces& faces)
{
    points.clear();
    faces.clear();
    for (const point& p : a.positions)
        points.emplace_back(p.x, p.y, p.z);
    // Faces are copied as they are, faults included; any repair is left to the caller.
    for (unsigned f = 0; f < a.faceCount(); ++f)
        faces.push_back({a.triangles[3 * f], a.triangles[3 * f + 1], a.triangles[3 * f + 2]});
}

// A valid Surface_mesh of the scan, which cannot hold its faults as they
// are: the soup repaired (repeated corners, duplicate faces), oriented
// (non-manifold vertices split) and turned into a mesh.
SurfaceMesh toSurfaceMesh(const archMesh& a)
{
    soupPoints points;
    soupFaces faces;
    toSoup(a, points, faces);
    PMP::repair_polygon_soup(points, faces);
    // Orienting has to come before the conversion, which requires a soup that already describes a
    // valid polygon mesh. Where the faces do not fit together, this step duplicates points.
    PMP::orient_polygon_soup(points, faces);
    SurfaceMesh sm;
    PMP::polygon_soup_to_polygon_mesh(points, faces, sm);
    return sm;
}

// Times op on a fresh copy of the scan in each pass. op changes the mesh in place and returns the
// number to publish as "removed".
void runOurs(benchmark::State& state, const std::function<unsigned(triMesh&)>& op)
{
    const triMesh base = toTriMesh(labScan(unsigned(state.range(0))));
    triMesh m;
    unsigned removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this reset the second pass would get an already cleaned mesh and measure almost
        // no work. m lives outside the loop, so that its old contents are replaced while the clock
        // is stopped.
        m = base;
        state.ResumeTiming();
        // Overwritten, not added up: each pass starts from the same mesh, so the last count stands
        // for one run.
        removed = op(m);
        benchmark::DoNotOptimize(m.fn());
    }
    state.counters["faces"] = double(base.fn());
    state.counters["removed"] = double(removed);
}

// The counterpart of runOurs for CGAL. The meaning of "result" depends on op: removed faces, added
// vertices or removed components.
void runCgalMesh(benchmark::State& state, const std::function<std::size_t(SurfaceMesh&)>& op)
{
    // The base has already been through the soup repair, so its "faces" counter can differ from
    // that of runOurs for the same argument.
    const SurfaceMesh base = toSurfaceMesh(labScan(unsigned(state.range(0))));
    SurfaceMesh sm;
    std::size_t result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sm = base;
        state.ResumeTiming();
        result = op(sm);
        benchmark::DoNotOptimize(sm.number_of_faces());
    }
    state.counters["faces"] = double(base.number_of_faces());
    state.counters["result"] = double(result);
}

// --- ours -------------------------------------------------------------------------------------------

void BM_Ours_RemoveDuplicateVertices(benchmark::State& s)
{
    // This and the following wrappers each run one operation alone on the raw scan, not on the
    // output of the one before.
    runOurs(s, [](triMesh& m) { return m.removeDuplicateVertices(); });
}
void BM_Ours_RemoveDegenerateFace(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeDegenerateFace(); });
}
void BM_Ours_RemoveZeroAreaFace(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeZeroAreaFace(); });
}
void BM_Ours_RemoveDuplicateFaces(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeDuplicateFaces(); });
}
void BM_Ours_RemoveNotManifoldFlagFaces(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeNotManifoldFlagFaces(); });
}
void BM_Ours_RemoveNotManifoldVertices(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeNotManifoldVertices(); });
}
void BM_Ours_RemoveUnReferenceVertex(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeUnReferenceVertex(); });
}
void BM_Ours_RemoveMinorIsolatePieces(benchmark::State& s)
{
    runOurs(s, [](triMesh& m) { return m.removeMinorIsolatePieces(); });
}
void BM_Ours_RepairMesh(benchmark::State& s)
{
    // The same mesh is passed as both arguments, and "removed" shows repairMesh's own return value
    // converted to unsigned.
    runOurs(s, [](triMesh& m) { return unsigned(VYR::MESH::POSTPROCESSING::repairMesh(&m, &m)); });
}

// --- CGAL -------------------------------------------------------------------------------------------

void BM_CGAL_MergeDuplicatePointsInSoup(benchmark::State& state)
{
    // This has its own loop because it needs the raw soup: toSurfaceMesh would already have merged
    // the duplicate points that are to be measured.
    soupPoints basePoints, points;
    soupFaces baseFaces, faces;
    toSoup(labScan(unsigned(state.range(0))), basePoints, baseFaces);
    std::size_t merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        points = basePoints;
        // The faces are restored along with the points, because merging points rewrites the
        // indices in the faces.
        faces = baseFaces;
        state.ResumeTiming();
        merged = PMP::merge_duplicate_points_in_polygon_soup(points, faces);
        benchmark::DoNotOptimize(points.size());
    }
    state.counters["faces"] = double(baseFaces.size());
    state.counters["result"] = double(merged);
}
void BM_CGAL_RemoveDegenerateFaces(benchmark::State& s)
{
    runCgalMesh(s, [](SurfaceMesh& sm) {
        PMP::remove_degenerate_faces(sm);
        // Surface_mesh only marks deleted faces until its garbage is collected, so this reads the
        // number of marked faces after the operation.
        return sm.number_of_removed_faces();
    });
}
void BM_CGAL_DuplicateNonManifoldVertices(benchmark::State& s)
{
    // Returns how many vertices were added to split the non-manifold ones.
    runCgalMesh(s, [](SurfaceMesh& sm) { return PMP::duplicate_non_manifold_vertices(sm); });
}
void BM_CGAL_KeepLargestConnectedComponents(benchmark::State& s)
{
    // Keeps the one largest component and returns how many others were removed.
    runCgalMesh(s, [](SurfaceMesh& sm) { return PMP::keep_largest_connected_components(sm, 1); });
}

#ifdef PLENVUE_HAVE_OPEN3D
// --- Open3D -----------------------------------------------------------------------------------------

void runOpen3d(benchmark::State& state, const std::function<void(open3d::geometry::TriangleMesh&)>& op)
{
    const archMesh& a = labScan(unsigned(state.range(0)));
    // Filled from the raw scan without the repair that CGAL needs, since this mesh type is a plain
    // list of vertices and index triples and can hold the faults.
    open3d::geometry::TriangleMesh base;
    for (const point& p : a.positions)
        base.vertices_.emplace_back(p.x, p.y, p.z);
    for (unsigned f = 0; f < a.faceCount(); ++f)
        base.triangles_.emplace_back(int(a.triangles[3 * f]), int(a.triangles[3 * f + 1]), int(a.triangles[3 * f + 2]));
    open3d::geometry::TriangleMesh m;
    for (auto _ : state) {
        state.PauseTiming();
        m = base;
        state.ResumeTiming();
        op(m);
        benchmark::DoNotOptimize(m.triangles_.size());
    }
    state.counters["faces"] = double(base.triangles_.size());
    // op returns nothing, so the effect is read from m, which still holds the last pass's mesh
    // after the loop. The faces removed are "faces" minus "faces_after".
    state.counters["faces_after"] = double(m.triangles_.size());
}
void BM_Open3D_RemoveDuplicatedVertices(benchmark::State& s)
{
    runOpen3d(s, [](open3d::geometry::TriangleMesh& m) { m.RemoveDuplicatedVertices(); });
}
void BM_Open3D_RemoveDegenerateTriangles(benchmark::State& s)
{
    runOpen3d(s, [](open3d::geometry::TriangleMesh& m) { m.RemoveDegenerateTriangles(); });
}
void BM_Open3D_RemoveNonManifoldEdges(benchmark::State& s)
{
    runOpen3d(s, [](open3d::geometry::TriangleMesh& m) { m.RemoveNonManifoldEdges(); });
}
void BM_Open3D_RemoveUnreferencedVertices(benchmark::State& s)
{
    runOpen3d(s, [](open3d::geometry::TriangleMesh& m) { m.RemoveUnreferencedVertices(); });
}
#endif

// Registers a benchmark at both sizes. The argument arrives as state.range(0), the face count
// asked of labScan; a sizeDivisor of 10 would give 50000 and 100000.
#define CLEANING_BENCH(name)                                                                                           \
    BENCHMARK(name)                                                                                                    \
        ->Arg(500000 / VYR::BENCH::sizeDivisor)                                                                        \
        ->Arg(1000000 / VYR::BENCH::sizeDivisor)                                                                       \
        ->Unit(benchmark::kMillisecond)
// The order here is the order of the report, which puts our operations next to the nearest peer
// ones. A new benchmark runs only once it is listed here.
CLEANING_BENCH(BM_Ours_RemoveDuplicateVertices);
CLEANING_BENCH(BM_CGAL_MergeDuplicatePointsInSoup);
CLEANING_BENCH(BM_Ours_RemoveDegenerateFace);
CLEANING_BENCH(BM_Ours_RemoveZeroAreaFace);
CLEANING_BENCH(BM_CGAL_RemoveDegenerateFaces);
CLEANING_BENCH(BM_Ours_RemoveDuplicateFaces);
CLEANING_BENCH(BM_Ours_RemoveNotManifoldFlagFaces);
CLEANING_BENCH(BM_Ours_RemoveNotManifoldVertices);
CLEANING_BENCH(BM_Ours_RepairMesh);
CLEANING_BENCH(BM_CGAL_DuplicateNonManifoldVertices);
CLEANING_BENCH(BM_Ours_RemoveUnReferenceVertex);
CLEANING_BENCH(BM_Ours_RemoveMinorIsolatePieces);
CLEANING_BENCH(BM_CGAL_KeepLargestConnectedComponents);
#ifdef PLENVUE_HAVE_OPEN3D
// These need the same guard as their definitions, or a build without Open3D would name functions
// that do not exist.
CLEANING_BENCH(BM_Open3D_RemoveDuplicatedVertices);
CLEANING_BENCH(BM_Open3D_RemoveDegenerateTriangles);
CLEANING_BENCH(BM_Open3D_RemoveNonManifoldEdges);
CLEANING_BENCH(BM_Open3D_RemoveUnreferencedVertices);
#endif

} // namespace
