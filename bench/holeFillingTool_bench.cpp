// Hole filling as the hole-filling tool's worker runs it, on an edit-mesh
// node holding a closed 340k-triangle arch with 50 punched holes (face
// patches deleted), beside CGAL's triangulate_hole on every border cycle of
// the same mesh. One thread each.
// - Triangulate: the fill call of the worker alone (every hole, whatever its
//   size, triangulated only), the vertex normals it scores with already
//   there, against CGAL's triangulate_hole;
// - WholePass: the worker's whole pass over a model, in its order: the
//   clean-up (duplicates, degenerate and zero-area faces, non-manifold
//   faces and vertices), the repair, the unreferenced vertices, normals,
//   the fill, box and normals again.
// Before timing, ours and CGAL's fill the holes once and must close the same
// holes, in triangles. Counters: holes and their sizes, faces added, faces
// of more than three corners left, and over the added faces, grouped into
// patches: border edges left, the largest and mean distance from the
// surface the holes were punched from (mm) and the smallest angle (degrees;
// also its mean over the patches).
#include "app/tools/gwHoleFilling.h"
#include "bench/holePatches.h"
#include "bench/processingBench.h"
#include "engine/editing/editMeshNode.h"
#include "engine/mesh/editMesh.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/system/console.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

using VYR::BENCH::archMesh;
using VYR::BENCH::cornersOf;
using VYR::MESH::meshInterface;
using VYR::MESH::EDITING::editMeshNode;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
namespace PP = VYR::MESH::POSTPROCESSING;

// The detection's console lines would flood the benchmark output.
struct quietConsole {
    quietConsole()
    {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        VYR::SYSTEM::setConsoleErrorSink([](std::string_view) {});
    }
};
const quietConsole quiet;

constexpr unsigned HOLES = 50;

// Hole radii of 2 to 9 grid cells: borders of about 16 to 80 vertices; the
// smaller arch of a sanitizer build gets smaller holes to fit them all.
const archMesh& punchedArch()
{
    constexpr bool small = VYR::BENCH::sizeDivisor > 1;
    static const archMesh a
        = VYR::BENCH::makeArchSurface(340000 / VYR::BENCH::sizeDivisor, 13, true, HOLES, small ? 1 : 2, small ? 3 : 9);
    return a;
}

// The arch before punching: the surface the patches should follow.
const archMesh& wholeArch()
{
    static const archMesh a = VYR::BENCH::makeArchSurface(340000 / VYR::BENCH::sizeDivisor, 13, true);
    return a;
}

void load(editMeshNode& node, const archMesh& a)
{
    node.clear();
    node.getEditMesh()->buildFromTriangles(a.positions, a.triangles);
}

SurfaceMesh toSurfaceMesh(const archMesh& a)
{
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    v.reserve(a.positions.size());
    for (const auto& p : a.positions)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (unsigned f = 0; f < a.faceCount(); ++f)
        sm.add_face(v[a.triangles[3 * f]], v[a.triangles[3 * f + 1]], v[a.triangles[3 * f + 2]]);
    return sm;
}

// Faces as corner triples; a polygon as the fan from its first corner.
std::vector<VYR::BENCH::cornerTriple> cornersOf(meshInterface& m)
{
    std::vector<VYR::BENCH::cornerTriple> t;
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned k = 1; k + 1 < m.f2vNum(f); ++k)
            t.push_back({m.vPos(m.fV(f, 0)), m.vPos(m.fV(f, k)), m.vPos(m.fV(f, k + 1))});
    return t;
}

std::vector<VYR::BENCH::cornerTriple> cornersOf(const SurfaceMesh& sm)
{
    std::vector<VYR::BENCH::cornerTriple> t;
    for (auto f : sm.faces()) {
        std::vector<VYR::MATH::point3<float>> c;
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm)) {
            const auto& p = sm.point(v);
            c.emplace_back(float(p.x()), float(p.y()), float(p.z()));
        }
        for (std::size_t k = 1; k + 1 < c.size(); ++k)
            t.push_back({c[0], c[k], c[k + 1]});
    }
    return t;
}

VYR::BENCH::patchQuality qualityOf(const std::vector<VYR::BENCH::cornerTriple>& after)
{
    const archMesh& whole = wholeArch();
    VYR::BENCH::referenceSurface reference(whole.positions, whole.triangles);
    return VYR::BENCH::measurePatches(cornersOf(punchedArch()), after, reference);
}

unsigned polygonsOf(meshInterface& m)
{
    unsigned n = 0;
    for (unsigned f = 0; f < m.fn(); ++f)
        n += m.f2vNum(f) > 3 ? 1 : 0;
    return n;
}

void describeOurs(benchmark::State& state, editMeshNode& node, unsigned facesBefore)
{
    std::vector<unsigned> sizes;
    editMeshNode punched;
    load(punched, punchedArch());
    PP::getHoleSizes(&punched, sizes);
    state.counters["faces_before"] = facesBefore;
    state.counters["holes"] = double(sizes.size());
    state.counters["smallest_hole"] = sizes.empty() ? 0.0 : double(sizes.front());
    state.counters["largest_hole"] = sizes.empty() ? 0.0 : double(sizes.back());
    state.counters["faces_added"] = double(node.fn()) - double(facesBefore);
    state.counters["polygons"] = polygonsOf(node);
    qualityOf(cornersOf(node)).publish(state);
}

// The tool's worker on a fresh node: the fill alone, or its whole pass.
void fillOurs(editMeshNode& node, bool wholePass)
{
    load(node, punchedArch());
    if (wholePass) {
        gwWizardContainerHoleFilling::fillModel(&node, nullptr);
        return;
    }
    node.computeVertexFaceNormalizedNormals(true);
    PP::fillHoles(&node, ~0u, &node, true);
}

void fillCgal(SurfaceMesh& sm)
{
    std::vector<SurfaceMesh::Halfedge_index> cycles;
    PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
    std::vector<SurfaceMesh::Face_index> faces;
    for (auto h : cycles) {
        faces.clear();
        PMP::triangulate_hole(sm, h, std::back_inserter(faces));
    }
}

// Ours (the fill alone or the whole pass) against CGAL's triangulation,
// once before timing: the same holes closed, in triangles.
bool agreed(bool wholePass)
{
    static int verdict[2] = {-1, -1};
    int& v = verdict[wholePass ? 1 : 0];
    if (v < 0) {
        editMeshNode node;
        fillOurs(node, wholePass);
        const VYR::BENCH::patchQuality ours = qualityOf(cornersOf(node));
        SurfaceMesh sm = toSurfaceMesh(punchedArch());
        fillCgal(sm);
        const VYR::BENCH::patchQuality peer = qualityOf(cornersOf(sm));
        const unsigned polygons = polygonsOf(node);
        v = VYR::BENCH::samePatches(wholePass ? "whole pass, 50 holes" : "triangulate 50 holes", ours, peer)
            && polygons == 0;
        if (polygons)
            std::fprintf(stderr, "  ours left %u faces of more than three corners\n", polygons);
    }
    return v == 1;
}

void BM_Triangulate50Holes_Ours(benchmark::State& state)
{
    if (!agreed(false))
        return state.SkipWithError("holes closed differ from CGAL's");
    editMeshNode node;
    unsigned before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load(node, punchedArch());
        node.computeVertexFaceNormalizedNormals(true);
        before = node.fn();
        state.ResumeTiming();
        PP::fillHoles(&node, ~0u, &node, true);
        benchmark::DoNotOptimize(node.fn());
    }
    describeOurs(state, node, before);
}

void BM_WholePass50Holes_Ours(benchmark::State& state)
{
    if (!agreed(true))
        return state.SkipWithError("holes closed differ from CGAL's");
    editMeshNode node;
    unsigned before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load(node, punchedArch());
        before = node.fn();
        state.ResumeTiming();
        gwWizardContainerHoleFilling::fillModel(&node, nullptr);
        benchmark::DoNotOptimize(node.fn());
    }
    describeOurs(state, node, before);
}

void BM_Triangulate50Holes_CGAL(benchmark::State& state)
{
    if (!agreed(false))
        return state.SkipWithError("holes closed differ from ours");
    const archMesh& a = punchedArch();
    SurfaceMesh sm;
    unsigned holes = 0, before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sm = toSurfaceMesh(a);
        before = unsigned(sm.number_of_faces());
        state.ResumeTiming();
        std::vector<SurfaceMesh::Halfedge_index> cycles;
        PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
        holes = unsigned(cycles.size());
        std::vector<SurfaceMesh::Face_index> faces;
        for (auto h : cycles) {
            faces.clear();
            PMP::triangulate_hole(sm, h, std::back_inserter(faces));
        }
        benchmark::DoNotOptimize(sm.number_of_faces());
    }
    state.counters["faces_before"] = before;
    state.counters["holes"] = holes;
    state.counters["faces_added"] = double(sm.number_of_faces()) - double(before);
    qualityOf(cornersOf(sm)).publish(state);
}

} // namespace

BENCHMARK(BM_Triangulate50Holes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate50Holes_CGAL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePass50Holes_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);
