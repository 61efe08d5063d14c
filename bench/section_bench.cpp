// One step of the section tool's offset slider: the plane moved, both
// arches cut into outline meshes (black and coloured) and the two plane
// squares rebuilt, against CGAL's Polygon_mesh_slicer cutting the same
// arches. Both sides are timed warm: our face trees and CGAL's AABB trees
// are built by a first cut before timing, which also checks that the two
// outlines agree. Closed arches of about 340k triangles each, in contact;
// one thread.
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

#include <array>
#include <cmath>
#include <list>
#include <memory>
#include <string>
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

// Our side: the two arches as triangle meshes, their face trees built by a
// first cut, and the box the slider's planes are placed in.
struct oursSide {
    MESH::POSTPROCESSING::triMesh upper = BENCH::toTriMesh(arches().second);
    MESH::POSTPROCESSING::triMesh lower = BENCH::toTriMesh(arches().first);
    sectionGeometry::box box;
    oursSide()
    {
        for (auto* m : models())
            box.add(m->computedBoundingBoxRef(true));
        sectionGeometry::segmentList warm;
        for (auto* m : models())
            m->getPlaneIntersect(sectionGeometry::plane(sectionGeometry::point(1, 0, 0), 0.0f), warm);
    }
    std::array<MESH::POSTPROCESSING::triMesh*, 2> models() { return {&upper, &lower}; }
    sectionGeometry::plane planeAt(std::size_t step) const
    {
        sectionGeometry::plane p;
        sectionGeometry::planeFor(sectionGeometry::PLANE_YZ, box, offsetOf(step), p);
        return p;
    }
};

// CGAL's side: the same arches as surface meshes with their slicers, the
// trees built by a first cut as well, so both sides are timed warm.
struct cgalSide {
    surfaceMesh upper, lower;
    std::unique_ptr<halfedgeTree> upperTree, lowerTree;
    std::unique_ptr<slicer> upperSlicer, lowerSlicer;
    double minX = 1e30, maxX = -1e30;
    cgalSide()
    {
        toSurfaceMesh(arches().second, upper);
        toSurfaceMesh(arches().first, lower);
        upperTree = std::make_unique<halfedgeTree>(edges(upper).first, edges(upper).second, upper);
        lowerTree = std::make_unique<halfedgeTree>(edges(lower).first, edges(lower).second, lower);
        upperTree->accelerate_distance_queries();
        lowerTree->accelerate_distance_queries();
        upperSlicer = std::make_unique<slicer>(upper, *upperTree);
        lowerSlicer = std::make_unique<slicer>(lower, *lowerTree);
        for (const auto* a : {&arches().first, &arches().second})
            for (const auto& q : a->positions) {
                minX = std::min(minX, double(q.x));
                maxX = std::max(maxX, double(q.x));
            }
        std::vector<std::vector<kernel::Point_3>> warm;
        cut(0, warm);
    }
    void cut(std::size_t step, std::vector<std::vector<kernel::Point_3>>& polylines)
    {
        const double d = (maxX - minX) / 100.0 * offsetOf(step);
        const kernel::Plane_3 plane(1, 0, 0, -d);
        (*upperSlicer)(plane, std::back_inserter(polylines));
        (*lowerSlicer)(plane, std::back_inserter(polylines));
    }
};

oursSide& ours()
{
    static oursSide side;
    return side;
}

cgalSide& cgal()
{
    static cgalSide side;
    return side;
}

// Before either side is timed: on every tenth offset the outlines' total
// length agrees within 1e-4 (our cut is in floats). Empty when agreed.
const std::string& agreement()
{
    static const std::string answer = [] {
        for (std::size_t step = 0; step < 81; step += 10) {
            double ourLength = 0, cgalLength = 0;
            for (auto* m : ours().models()) {
                sectionGeometry::segmentList cut;
                m->getPlaneIntersect(ours().planeAt(step), cut);
                for (const auto& [a, b] : cut)
                    ourLength += double((b - a).length());
            }
            std::vector<std::vector<kernel::Point_3>> polylines;
            cgal().cut(step, polylines);
            for (const auto& l : polylines)
                for (std::size_t i = 1; i < l.size(); ++i)
                    cgalLength += std::sqrt(CGAL::squared_distance(l[i - 1], l[i]));
            if (std::abs(ourLength - cgalLength) > 1e-4 * std::max(1.0, cgalLength))
                return "DISAGREE at offset " + std::to_string(offsetOf(step)) + ": outline length "
                    + std::to_string(ourLength) + " ours, " + std::to_string(cgalLength) + " CGAL";
        }
        return std::string();
    }();
    return answer;
}

void BM_sectionToolSliderStep(benchmark::State& state)
{
    if (!agreement().empty())
        return state.SkipWithError(agreement().c_str());
    oursSide& side = ours();
    std::list<sectionGeometry::node> black, coloured;
    sectionGeometry::node square3D, square2D;
    std::size_t step = 0, segments = 0;
    for (auto _ : state) {
        const sectionGeometry::plane p = side.planeAt(step++);
        black.clear();
        coloured.clear();
        for (auto* m : side.models()) {
            sectionGeometry::segmentList cut;
            m->getPlaneIntersect(p, cut);
            segments += cut.size();
            sectionGeometry::fillOutline(black.emplace_back(), nullptr, cut, sectionGeometry::OUTLINE_BLACK);
            sectionGeometry::fillOutline(coloured.emplace_back(), nullptr, cut, CORE::color(0, 255, 0, 255));
        }
        const CORE::color planeColour(150, 255, 150, 150);
        sectionGeometry::buildPlaneMesh(square3D, nullptr, p, side.box, planeColour, true);
        sectionGeometry::buildPlaneMesh(square2D, nullptr, p, side.box, planeColour, false);
        benchmark::DoNotOptimize(black.back().vn());
    }
    state.counters["segments/step"] = benchmark::Counter(double(segments) / double(step));
}
BENCHMARK(BM_sectionToolSliderStep)->Unit(benchmark::kMillisecond);

void BM_cgalPolygonMeshSlicer(benchmark::State& state)
{
    if (!agreement().empty())
        return state.SkipWithError(agreement().c_str());
    cgalSide& side = cgal();
    std::size_t step = 0, points = 0;
    for (auto _ : state) {
        std::vector<std::vector<kernel::Point_3>> polylines;
        side.cut(step++, polylines);
        for (const auto& l : polylines)
            points += l.size();
        benchmark::DoNotOptimize(polylines.data());
    }
    state.counters["points/step"] = benchmark::Counter(double(points) / double(step));
}
BENCHMARK(BM_cgalPolygonMeshSlicer)->Unit(benchmark::kMillisecond);

} // namespace
