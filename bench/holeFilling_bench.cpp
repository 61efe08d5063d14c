// Hole detection and filling against CGAL's extract_boundary_cycles with
// triangulate_refine_and_fair_hole (full fill) or triangulate_hole
// (triangulation only), one thread, on generated arches:
// - the goal: 20 holes of about 30 to 114 border vertices punched in a
//   closed 300k-triangle arch, every hole filled;
// - 200 holes of about 10 to 80 border vertices in an open band whose base
//   border (thousands of vertices) stays open;
// - the loader's whole clean-up and eight-pass hole rule on a 500k lab scan.
// Before a case is timed both sides fill it once and must close the same
// holes (border edges left, patches). Counters per row: border edges left
// and, over the faces the fill added, grouped into patches, the largest and
// mean distance from the surface the holes were punched from (mm) and the
// smallest angle (degrees; also its mean over the patches).
#include "bench/holePatches.h"
#include "bench/processingBench.h"

#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshCleanUp.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/console.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using VYR::BENCH::archMesh;
using VYR::BENCH::cornersOf;
using VYR::BENCH::toTriMesh;
using VYR::MESH::POSTPROCESSING::triMesh;
using point = VYR::MATH::point3<float>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The detection's console lines would flood the benchmark output.
struct quietConsole {
    quietConsole()
    {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        VYR::SYSTEM::setConsoleErrorSink([](std::string_view) {});
    }
};
const quietConsole quiet;

SurfaceMesh toSurfaceMesh(const archMesh& a)
{
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    v.reserve(a.positions.size());
    for (const point& p : a.positions)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (unsigned f = 0; f < a.faceCount(); ++f)
        sm.add_face(v[a.triangles[3 * f]], v[a.triangles[3 * f + 1]], v[a.triangles[3 * f + 2]]);
    return sm;
}

std::vector<VYR::BENCH::cornerTriple> cornersOf(const triMesh& m)
{
    std::vector<VYR::BENCH::cornerTriple> t(m.fn());
    for (unsigned f = 0; f < m.fn(); ++f)
        t[f] = {m.vPos(f, 0), m.vPos(f, 1), m.vPos(f, 2)};
    return t;
}

std::vector<VYR::BENCH::cornerTriple> cornersOf(const SurfaceMesh& sm)
{
    std::vector<VYR::BENCH::cornerTriple> t;
    for (auto f : sm.faces()) {
        VYR::BENCH::cornerTriple c;
        int k = 0;
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm)) {
            const auto& p = sm.point(v);
            if (k < 3)
                c[std::size_t(k)] = point(float(p.x()), float(p.y()), float(p.z()));
            ++k;
        }
        t.push_back(c);
    }
    return t;
}

struct holeCase {
    archMesh reference; // the surface before punching
    archMesh punched;
    unsigned maxBorder; // holes above this size stay open (0: all)
};

const holeCase& goalCase()
{
    constexpr unsigned faces = 300000 / VYR::BENCH::sizeDivisor;
    static const holeCase c{
        VYR::BENCH::makeArchSurface(faces, 7, true), VYR::BENCH::makeArchSurface(faces, 7, true, 20, 4, 15), 0};
    return c;
}

const holeCase& manyHolesCase()
{
    constexpr unsigned faces = 500000 / VYR::BENCH::sizeDivisor;
    static const holeCase c{
        VYR::BENCH::makeArchSurface(faces, 11, false), VYR::BENCH::makeArchSurface(faces, 11, false, 200, 1, 10), 80};
    return c;
}

// Each side's fill of one case, as the rows time it.
triMesh fillOurs(const triMesh& base, const holeCase& c, bool triangulateOnly)
{
    triMesh result = base;
    VYR::MESH::POSTPROCESSING::fillHoles(&result, c.maxBorder, &result, triangulateOnly);
    return result;
}

void fillCgal(SurfaceMesh& sm, const holeCase& c, bool triangulateOnly)
{
    std::vector<SurfaceMesh::Halfedge_index> cycles;
    PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
    std::vector<SurfaceMesh::Face_index> faces;
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (auto h : cycles) {
        if (c.maxBorder != 0) {
            unsigned n = 0;
            for (auto hh : CGAL::halfedges_around_face(h, sm)) {
                (void)hh;
                ++n;
            }
            if (n > c.maxBorder)
                continue;
        }
        faces.clear();
        vertices.clear();
        if (triangulateOnly)
            PMP::triangulate_hole(sm, h, std::back_inserter(faces));
        else
            PMP::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces), std::back_inserter(vertices));
    }
}

VYR::BENCH::patchQuality qualityOf(const holeCase& c, const std::vector<VYR::BENCH::cornerTriple>& after)
{
    VYR::BENCH::referenceSurface reference(c.reference.positions, c.reference.triangles);
    return VYR::BENCH::measurePatches(cornersOf(c.punched), after, reference);
}

// Both sides' answers on a case, compared once before any row of it is
// timed: the same holes must be closed.
bool agreed(const holeCase& c, bool triangulateOnly, const char* what)
{
    static std::map<std::pair<const holeCase*, bool>, bool> verdicts;
    const auto key = std::make_pair(&c, triangulateOnly);
    if (auto found = verdicts.find(key); found != verdicts.end())
        return found->second;
    const VYR::BENCH::patchQuality ours = qualityOf(c, cornersOf(fillOurs(toTriMesh(c.punched), c, triangulateOnly)));
    SurfaceMesh sm = toSurfaceMesh(c.punched);
    fillCgal(sm, c, triangulateOnly);
    const VYR::BENCH::patchQuality peer = qualityOf(c, cornersOf(sm));
    return verdicts[key] = VYR::BENCH::samePatches(what, ours, peer);
}

void runOurs(benchmark::State& state, const holeCase& c, bool triangulateOnly, const char* what)
{
    if (!agreed(c, triangulateOnly, what))
        return state.SkipWithError("holes closed differ from CGAL's");
    const triMesh base = toTriMesh(c.punched);
    triMesh result;
    // The sizes are for the counters only: the fill finds the holes itself,
    // as CGAL's side extracts its border cycles once, in the timing.
    std::vector<unsigned> sizes;
    result = base;
    VYR::MESH::POSTPROCESSING::getHoleSizes(&result, sizes);
    for (auto _ : state) {
        state.PauseTiming();
        result = base;
        state.ResumeTiming();
        VYR::MESH::POSTPROCESSING::fillHoles(&result, c.maxBorder, &result, triangulateOnly);
        benchmark::DoNotOptimize(result.fn());
    }
    state.counters["faces_before"] = double(base.fn());
    state.counters["holes"] = double(sizes.size());
    state.counters["smallest_hole"] = sizes.empty() ? 0.0 : double(sizes.front());
    state.counters["largest_hole"] = sizes.empty() ? 0.0 : double(sizes.back());
    qualityOf(c, cornersOf(result)).publish(state);
}

void runCgal(benchmark::State& state, const holeCase& c, bool triangulateOnly, const char* what)
{
    if (!agreed(c, triangulateOnly, what))
        return state.SkipWithError("holes closed differ from ours");
    const SurfaceMesh base = toSurfaceMesh(c.punched);
    SurfaceMesh sm;
    for (auto _ : state) {
        state.PauseTiming();
        sm = base;
        state.ResumeTiming();
        fillCgal(sm, c, triangulateOnly);
        benchmark::DoNotOptimize(sm.number_of_faces());
    }
    state.counters["faces_before"] = double(base.number_of_faces());
    qualityOf(c, cornersOf(sm)).publish(state);
}

// The goal: our full fill no slower than CGAL's refine-and-fair on it.
void BM_GoalFill20Holes_Ours(benchmark::State& state) { runOurs(state, goalCase(), false, "fill 20 holes"); }
void BM_GoalFill20Holes_CGAL(benchmark::State& state) { runCgal(state, goalCase(), false, "fill 20 holes"); }
BENCHMARK(BM_GoalFill20Holes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoalFill20Holes_CGAL)->Unit(benchmark::kMillisecond);

void BM_Fill200Holes_Ours(benchmark::State& state) { runOurs(state, manyHolesCase(), false, "fill 200 holes"); }
void BM_Fill200Holes_CGAL(benchmark::State& state) { runCgal(state, manyHolesCase(), false, "fill 200 holes"); }
void BM_Triangulate200Holes_Ours(benchmark::State& state)
{
    runOurs(state, manyHolesCase(), true, "triangulate 200 holes");
}
void BM_Triangulate200Holes_CGAL(benchmark::State& state)
{
    runCgal(state, manyHolesCase(), true, "triangulate 200 holes");
}
BENCHMARK(BM_Fill200Holes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill200Holes_CGAL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate200Holes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate200Holes_CGAL)->Unit(benchmark::kMillisecond);

// A lab scan of 500k triangles: punched holes, fins, bow ties, duplicate
// and degenerate faces, coinciding vertices; the clean-up sequence, then
// the eight-pass hole rule.
void BM_LoadRule500k_Ours(benchmark::State& state)
{
    archMesh scan = VYR::BENCH::makeArchSurface(500000 / VYR::BENCH::sizeDivisor, 5, true, 40, 2, 12);
    VYR::BENCH::addFinsAndBowTies(scan, 200, 5);
    const archMesh defects = VYR::BENCH::makeArchMesh(5000, 5); // duplicates and degenerates, apart
    const std::uint32_t offset = std::uint32_t(scan.positions.size());
    scan.positions.insert(scan.positions.end(), defects.positions.begin(), defects.positions.end());
    for (std::uint32_t i : defects.triangles)
        scan.triangles.push_back(i + offset);
    const triMesh base = toTriMesh(scan);
    triMesh m;
    unsigned passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m = base;
        state.ResumeTiming();
        VYR::MESH::POSTPROCESSING::runCleanUpSequence(&m);
        passes = VYR::MESH::POSTPROCESSING::runLoadTimeHoleRule(&m);
        benchmark::DoNotOptimize(m.fn());
    }
    std::vector<unsigned> sizes;
    VYR::MESH::POSTPROCESSING::getHoleSizes(&m, sizes);
    state.counters["faces_before"] = double(base.fn());
    state.counters["passes"] = double(passes);
    state.counters["holes_left"] = double(sizes.size());
    state.counters["smallest_hole_left"] = sizes.empty() ? 0.0 : double(sizes.front());
}
BENCHMARK(BM_LoadRule500k_Ours)->Unit(benchmark::kMillisecond);

} // namespace
