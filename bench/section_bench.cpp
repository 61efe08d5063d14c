// One step of the section tool's offset slider: the plane moved, both
// arches cut into outline meshes (black and coloured) and the two plane
// squares rebuilt, against CGAL's Polygon_mesh_slicer cutting the same
// arches (its AABB tree built once, as our face tree is). Closed arches of
// about 340k triangles each, in contact; one thread.
#include "app/tools/sectionGeometry.h"
#include "bench/archMesh.h"
#include "bench/processingBench.h"

#include <CGAL/AABB_halfedge_graph_segment_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <list>
#include <vector>

using namespace VYR;
using VYR::BENCH::sizeDivisor;

namespace {

constexpr unsigned ARCH_FACES = 340000;

using kernel = CGAL::Simple_cartesian<double>;
using surfaceMesh = CGAL::Surface_mesh<kernel::Point_3>;
using halfedgePrimitive = CGAL::AABB_halfedge_graph_segment_primitive<surfaceMesh>;
using halfedgeTree = CGAL::AABB_tree<CGAL::AABB_traits<kernel, halfedgePrimitive>>;
using slicer = CGAL::Polygon_mesh_slicer<surfaceMesh, kernel>;

const std::pair<BENCH::archMesh, BENCH::archMesh>& arches()
{
    // Centred on the origin, as arches about their local origin are.
    static const auto pair = [] {
        auto made = BENCH::makeOccludingArchPair(ARCH_FACES / sizeDivisor, 7);
        sectionGeometry::box box;
        for (const auto* a : {&made.first, &made.second})
            for (const auto& q : a->positions)
                box.add(q);
        const sectionGeometry::point c = box.getCenter();
        for (auto* a : {&made.first, &made.second})
            for (auto& q : a->positions)
                q = q - c;
        return made;
    }();
    return pair;
}

void toSurfaceMesh(const BENCH::archMesh& in, surfaceMesh& sm)
{
    std::vector<surfaceMesh::Vertex_index> v;
    v.reserve(in.positions.size());
    for (const auto& p : in.positions)
        v.push_back(sm.add_vertex({p.x, p.y, p.z}));
    for (unsigned f = 0; f < in.faceCount(); ++f)
        sm.add_face(v[in.triangles[3 * f]], v[in.triangles[3 * f + 1]], v[in.triangles[3 * f + 2]]);
}

// The offset steps a slider drag walks through, inside the arches.
float offsetOf(std::size_t step) { return float(int(step % 81) - 40); }

void BM_sectionToolSliderStep(benchmark::State& state)
{
    MESH::POSTPROCESSING::triMesh upper = BENCH::toTriMesh(arches().second);
    MESH::POSTPROCESSING::triMesh lower = BENCH::toTriMesh(arches().first);
    MESH::POSTPROCESSING::triMesh* models[2] = {&upper, &lower};
    sectionGeometry::box box;
    for (auto* m : models)
        box.add(m->computedBoundingBoxRef(true));
    sectionGeometry::plane p;
    sectionGeometry::segmentList warm;
    for (auto* m : models)
        m->getPlaneIntersect(sectionGeometry::plane(sectionGeometry::point(1, 0, 0), 0.0f), warm);
    std::list<sectionGeometry::node> black, coloured;
    sectionGeometry::node square3D, square2D;
    std::size_t step = 0, segments = 0;
    for (auto _ : state) {
        sectionGeometry::planeFor(sectionGeometry::PLANE_YZ, box, offsetOf(step++), p);
        black.clear();
        coloured.clear();
        for (auto* m : models) {
            sectionGeometry::segmentList cut;
            m->getPlaneIntersect(p, cut);
            segments += cut.size();
            sectionGeometry::fillOutline(black.emplace_back(), nullptr, cut, sectionGeometry::OUTLINE_BLACK);
            sectionGeometry::fillOutline(coloured.emplace_back(), nullptr, cut, CORE::color(0, 255, 0, 255));
        }
        const CORE::color planeColour(150, 255, 150, 150);
        sectionGeometry::buildPlaneMesh(square3D, nullptr, p, box, planeColour, true);
        sectionGeometry::buildPlaneMesh(square2D, nullptr, p, box, planeColour, false);
        benchmark::DoNotOptimize(black.back().vn());
    }
    state.counters["segments/step"] = benchmark::Counter(double(segments) / double(step));
}
BENCHMARK(BM_sectionToolSliderStep)->Unit(benchmark::kMillisecond);

void BM_cgalPolygonMeshSlicer(benchmark::State& state)
{
    surfaceMesh upper, lower;
    toSurfaceMesh(arches().second, upper);
    toSurfaceMesh(arches().first, lower);
    halfedgeTree upperTree(edges(upper).first, edges(upper).second, upper);
    halfedgeTree lowerTree(edges(lower).first, edges(lower).second, lower);
    upperTree.accelerate_distance_queries();
    lowerTree.accelerate_distance_queries();
    slicer upperSlicer(upper, upperTree), lowerSlicer(lower, lowerTree);
    double minX = 1e30, maxX = -1e30;
    for (const auto* a : {&arches().first, &arches().second})
        for (const auto& q : a->positions) {
            minX = std::min(minX, double(q.x));
            maxX = std::max(maxX, double(q.x));
        }
    std::size_t step = 0, points = 0;
    for (auto _ : state) {
        const double d = (maxX - minX) / 100.0 * offsetOf(step++);
        const kernel::Plane_3 plane(1, 0, 0, -d);
        std::vector<std::vector<kernel::Point_3>> polylines;
        upperSlicer(plane, std::back_inserter(polylines));
        lowerSlicer(plane, std::back_inserter(polylines));
        for (const auto& l : polylines)
            points += l.size();
        benchmark::DoNotOptimize(polylines.data());
    }
    state.counters["points/step"] = benchmark::Counter(double(points) / double(step));
}
BENCHMARK(BM_cgalPolygonMeshSlicer)->Unit(benchmark::kMillisecond);

} // namespace
