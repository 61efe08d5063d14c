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
// Counters: holes and their sizes, border edges left, faces added.
#include "app/tools/gwHoleFilling.h"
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

#include <map>
#include <utility>
#include <vector>

namespace {

using VYR::BENCH::archMesh;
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

void load(editMeshNode& node, const archMesh& a)
{
    node.clear();
    node.getEditMesh()->buildFromTriangles(a.positions, a.triangles);
}

unsigned borderEdges(meshInterface& m)
{
    std::map<std::pair<unsigned, unsigned>, int> count;
    for (unsigned f = 0; f < m.fn(); ++f) {
        const unsigned n = m.f2vNum(f);
        for (unsigned j = 0; j < n; ++j) {
            const unsigned a = m.fV(f, j), b = m.fV(f, (j + 1) % n);
            ++count[{std::min(a, b), std::max(a, b)}];
        }
    }
    unsigned border = 0;
    for (const auto& e : count)
        border += e.second == 1 ? 1 : 0;
    return border;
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
    state.counters["border_edges_left"] = borderEdges(node);
}

void BM_Triangulate50Holes_Ours(benchmark::State& state)
{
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
    const archMesh& a = punchedArch();
    SurfaceMesh sm;
    unsigned holes = 0, before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sm.clear();
        std::vector<SurfaceMesh::Vertex_index> v;
        v.reserve(a.positions.size());
        for (const auto& p : a.positions)
            v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        for (unsigned f = 0; f < a.faceCount(); ++f)
            sm.add_face(v[a.triangles[3 * f]], v[a.triangles[3 * f + 1]], v[a.triangles[3 * f + 2]]);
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
    unsigned border = 0;
    for (auto h : sm.halfedges())
        border += sm.is_border(h) ? 1 : 0;
    state.counters["faces_before"] = before;
    state.counters["holes"] = holes;
    state.counters["faces_added"] = double(sm.number_of_faces()) - double(before);
    state.counters["border_edges_left"] = border;
}

} // namespace

BENCHMARK(BM_Triangulate50Holes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate50Holes_CGAL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePass50Holes_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);
