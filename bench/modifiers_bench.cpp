// The polyline and sculpt modifiers on generated arches of 500k to 1M
// triangles: the per-frame occlusion test of 200 handles (one ray each)
// against Embree's rtcIntersect1 on the same rays; one sculpt step on about
// 1M vertices, and the vertex tree's share of it (the rebuild the step does
// against a refit over the brushed vertices); the brush neighbourhood
// through the vertex tree against a nanoflann radius search; and one handle
// drag step (pick on the mesh, handle and line refresh).
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/archMesh.h"
#include "bench/spatialPeers.h"
#include "engine/editing/editMeshNode.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/modifiers/sculptModifier.h"
#include "engine/spatial/aabbtreeElemWrap.h"

namespace {

using namespace VYR;
using P = MATH::point3<float>;
using M = MATH::matrix4<float>;
using R = MATH::ray3<float>;
using MESH::EDITING::editMeshNode;
using MESH::EDITING::MODIFIER::polylineControlPointPositionModifier;
using MESH::EDITING::MODIFIER::polylineDescriptor;
using MESH::EDITING::MODIFIER::sculptDescriptor;
using MESH::EDITING::MODIFIER::sculptModifier;

// A modifier that looks at the arch from above (+z down), 800 x 600.
struct viewedModifier : polylineControlPointPositionModifier {
    P eye;
    explicit viewedModifier(const P& centre, float distance)
    {
        eye = centre + P{0, 0, distance};
        currentViewportState.computedWidth = 800;
        currentViewportState.computedHeight = 600;
        currentManipCameraState.initProjectionMatrix(M::getPerspectiveLHDeg(45, 800.0f / 600.0f, 1.0f, 1000.0f));
        currentManipCameraState.initViewMatrix(
            M::getLookAtLH(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0, 1, 0));
    }
};

struct archScene {
    BENCH::archMesh arch;
    editMeshNode node;
    P centre;
    explicit archScene(unsigned faces) : arch(BENCH::makeArchSurface(faces, 7, false))
    {
        node.getEditMesh()->buildFromTriangles(arch.positions, arch.triangles);
        node.getEditMesh()->computeEdges();
        node.getEditMesh()->computeNormals();
        const auto& box = node.computedBoundingBoxVert(true);
        centre = (box.minimum + box.maximum) * 0.5f;
        P hit;
        node.getRayIntersect(R(centre + P{0, 0, 500}, P{0, 0, -1}), hit); // builds the face tree
    }
};

archScene& scene(unsigned faces)
{
    static std::unique_ptr<archScene> s;
    static unsigned made = 0;
    if (!s || made != faces) {
        s.reset();
        s = std::make_unique<archScene>(faces);
        made = faces;
    }
    return *s;
}

// 200 points spread over the vertices that face the eye.
std::vector<P> handlePoints(editMeshNode& node)
{
    std::vector<P> out;
    const unsigned step = std::max(1u, node.vn() / 2000);
    for (unsigned v = 0; v < node.vn() && out.size() < 200; v += step)
        if (node.vNor(v).z > 0.3f)
            out.push_back(node.vPos(v));
    return out;
}

// A polyline of those points on the mesh.
polylineDescriptor handleLine(editMeshNode& node)
{
    polylineDescriptor line;
    line.meshes = {&node};
    for (const P& p : handlePoints(node))
        line.controlPoints.emplace_back(p, 0, 0);
    return line;
}

void BM_occlusionOf200Handles_modifier(benchmark::State& state)
{
    archScene& s = scene(unsigned(state.range(0)));
    polylineDescriptor line = handleLine(s.node);
    viewedModifier m(s.centre, 150);
    m.set(&line);
    for (auto _ : state)
        m.testControlPointOcclusion();
    state.counters["handles"] = double(line.controlPoints.size());
}

void BM_occlusionOf200Handles_embree(benchmark::State& state)
{
    archScene& s = scene(unsigned(state.range(0)));
    const MATH::SPATIAL::triangleArrays arrays{
        s.arch.positions.data(), unsigned(s.arch.positions.size()), s.arch.triangles.data(), s.arch.faceCount()};
    const BENCH::embreeScene e(arrays);
    const P eye = s.centre + P{0, 0, 150};
    std::vector<R> rays;
    for (const P& p : handlePoints(s.node)) {
        P d = p - eye;
        d.normalize();
        rays.emplace_back(eye, d);
    }
    unsigned hidden = 0;
    for (auto _ : state) {
        for (const R& r : rays) {
            float t = 0;
            hidden += BENCH::embreeRay(e, r, t) != ~0u;
        }
        benchmark::DoNotOptimize(hidden);
    }
}

// The vertices under the brush at five spots beside one another on the
// arch, and the rays from an eye above it that hit them.
struct brushSpots {
    P eye, spot;
    std::vector<std::vector<unsigned>> brushed = std::vector<std::vector<unsigned>>(5);
    R towards(const P& p) const
    {
        P d = p - eye;
        d.normalize();
        return R(eye, d);
    }
    R at(int k) const { return towards(spot + P{0.5f * float(k % 5) - 1.0f, 0, 0}); }
    bool find(editMeshNode& node, const P& centre, float radius)
    {
        eye = centre + P{0, 0, 150};
        spot = node.vPos(node.vn() / 3);
        node.computeVABBTree(40);
        for (int k = 0; k < 5; ++k) {
            P hit;
            if (!node.getRayIntersect(at(k), hit))
                return false;
            for (unsigned v = 0; v < node.vn(); ++v)
                if ((node.vPos(v) - hit).length() <= radius)
                    brushed[k].push_back(v);
        }
        return true;
    }
};

// One brush step at alternating spots, as the modifier runs it: the
// displacement, the normals, the vertex tree rebuilt (leaf size 40) and the
// face tree refitted.
void BM_sculptStep(benchmark::State& state)
{
    archScene& s = scene(2000000);
    sculptDescriptor d;
    d.sculptNodes = {&s.node};
    sculptModifier m;
    m.setSculptDescriptor(&d);
    m.brushRadius = 2.0f;
    m.strength = 0.0001f;
    m.recordUndo = false;
    brushSpots spots;
    if (!spots.find(s.node, s.centre, 2.0f))
        return state.SkipWithError("brush missed the arch");
    R r = spots.at(0);
    m.onMouseDragEnter(0, 0, r);
    int k = 0;
    for (auto _ : state) {
        r = spots.at(k++);
        m.onMouseDrag(0, 0, r);
    }
    m.onMouseDragLeave(0, 0, r);
    state.counters["vertices"] = double(s.node.vn());
    state.counters["brushed"] = double(spots.brushed[0].size());
}

// The vertex tree's part of a step alone, after the brush's vertices moved:
// rebuilt whole, as the step does, or refitted over those vertices' leaves.
void vertexTreeUpkeep(benchmark::State& state, bool rebuild)
{
    archScene& s = scene(2000000);
    brushSpots spots;
    if (!spots.find(s.node, s.centre, 2.0f))
        return state.SkipWithError("brush missed the arch");
    int k = 0;
    for (auto _ : state) {
        if (rebuild) {
            s.node.computeVABBTree(40);
        } else {
            s.node.verticesMoved(spots.brushed[k % 5]);
            s.node.updateVABBTree();
        }
        ++k;
    }
    state.counters["vertices"] = double(s.node.vn());
}
void BM_vertexTreeAfterAStep_rebuild(benchmark::State& state) { vertexTreeUpkeep(state, true); }
void BM_vertexTreeAfterAStep_refit(benchmark::State& state) { vertexTreeUpkeep(state, false); }

// The brush neighbourhood alone: the vertices within R of a surface point.
struct cloud {
    const std::vector<P>& points;
    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[i][int(dim)]; }
    template <class B> bool kdtree_get_bbox(B&) const { return false; }
};
using flannTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, cloud>, cloud, 3, unsigned>;

void BM_brushNeighbourhood_vertexTree(benchmark::State& state)
{
    archScene& s = scene(2000000);
    s.node.computeVABBTree(40);
    auto& t = s.node.getEditMesh()->vertexTree->tree;
    const P c = s.node.vPos(s.node.vn() / 3);
    std::vector<unsigned> leaves, inside;
    for (auto _ : state) {
        leaves.clear();
        inside.clear();
        t.collectLeavesInSphere(c, 2.0f, leaves);
        for (unsigned id : leaves)
            for (std::int32_t k = t.nodes[id].first; k <= t.nodes[id].last; ++k) {
                const P d = s.node.vPos(t.indices[k]) - c;
                if (d.dot(d) < 4.0f)
                    inside.push_back(t.indices[k]);
            }
        benchmark::DoNotOptimize(inside.data());
    }
    state.counters["found"] = double(inside.size());
}

void BM_brushNeighbourhood_nanoflann(benchmark::State& state)
{
    archScene& s = scene(2000000);
    const cloud c{s.arch.positions};
    flannTree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const P centre = s.node.vPos(s.node.vn() / 3);
    std::vector<std::pair<unsigned, float>> found;
    for (auto _ : state) {
        found.clear();
        tree.radiusSearch(&centre.x, 4.0f, found, nanoflann::SearchParams());
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}

void BM_handleDragStep(benchmark::State& state)
{
    archScene& s = scene(unsigned(state.range(0)));
    polylineDescriptor line = handleLine(s.node);
    viewedModifier m(s.centre, 150);
    m.set(&line);
    // Pick the first handle from the eye, then slide it to and fro.
    const P start = line.controlPoints[0].position;
    auto towards = [&](const P& p) {
        P d = p - m.eye;
        d.normalize();
        return R(m.eye, d);
    };
    R r = towards(start);
    m.onMouseDragEnter(0, 0, r);
    int k = 0;
    for (auto _ : state) {
        r = towards(start + P{0.2f * float(k % 4), 0, 0});
        ++k;
        m.onMouseDrag(0, 0, r);
    }
    state.counters["dragState"] = double(m.dragState.cV());
    state.counters["points"] = double(line.controlPoints.size());
    m.onMouseDragLeave(0, 0, r);
}

} // namespace

BENCHMARK(BM_occlusionOf200Handles_modifier)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_occlusionOf200Handles_embree)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sculptStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vertexTreeAfterAStep_rebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_vertexTreeAfterAStep_refit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_brushNeighbourhood_vertexTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_brushNeighbourhood_nanoflann)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_handleDragStep)->Arg(1000000)->Unit(benchmark::kMicrosecond);
