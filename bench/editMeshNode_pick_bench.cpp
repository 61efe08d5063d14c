// Picking and selection through the edit-mesh node, and the spatial index's
// volume and screen-rectangle queries, on a generated closed arch (300k
// triangles; 20k in builds with assertions, where ctest runs it once).
//
// Rows:
// - nodeRayPick/mode: 1000 picking rays through the node's getRayIntersect,
//   pick mode 0 (vertex tree) and 1 (face tree), the trees built before
//   timing; beside Embree's rtcIntersect1 (one thread) and CGAL's AABB
//   tree first_intersection on the same rays. Before timing, the node's
//   hits are checked against Embree's (same face hit or none, hit points
//   within 1e-3 mm); a mode whose answers disagree fails instead of
//   printing a time.
// - nodeRectSelect/whole: face selection by a window rectangle through the
//   node, a 200 x 150 rectangle (0) and the whole 1280 x 1024 viewport (1),
//   the selection cleared untimed between iterations; beside
//   eigenRectSelect, the whole viewport without an index: every vertex
//   projected by an Eigen matrix product, then the faces with a corner
//   inside.
// - volumeQuery/kind: the face tree's faces in a 2 mm sphere (0), a 4 mm
//   box (1) and crossed by a plane (2) about 1000 points near the surface.
// - screenRect: the face tree's faces with a corner in the 200 x 150
//   rectangle, against every face's corners projected (BruteForce).
#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/archMesh.h"
#include "bench/spatialPeers.h"
#include "engine/editing/editMeshNode.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/spatial/aabbtreeElemWrap.h"

namespace {

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;
using VYR::MESH::EDITING::editMeshNode;
using P = point3<float>;

#ifdef NDEBUG
constexpr unsigned FACES = 300000;
#else
constexpr unsigned FACES = 20000;
#endif
constexpr unsigned QUERIES = 1000;
constexpr unsigned LEAF = 4; // the face tree's default leaf size
constexpr int WIDTH = 1280, HEIGHT = 1024;
constexpr float RECT_X = 500, RECT_Y = 400, RECT_W = 200, RECT_H = 150;

struct scene {
    VYR::BENCH::archMesh lower;
    triangleArrays arrays;
    std::vector<ray3<float>> rays;
    std::vector<P> nearPoints;
    // A view from above and in front of the arch, as a clinician looks at it.
    matrix4<float> projection, view, world;
};

const scene& input()
{
    static const std::unique_ptr<scene> s = [] {
        auto a = std::make_unique<scene>();
        a->lower = VYR::BENCH::makeClosedArchMesh(FACES, 1);
        a->arrays = {a->lower.positions.data(), unsigned(a->lower.positions.size()), a->lower.triangles.data(),
            a->lower.faceCount()};
        VYR::BENCH::pickingQueries(a->arrays, QUERIES, 7, a->rays, a->nearPoints);
        axisAlignedBox3<float> box;
        for (const P& p : a->lower.positions)
            box.add(p);
        const P c = box.getCenter();
        a->view = matrix4<float>::getLookAtLH(c + P(0, -50, 70), c, P(0, 0, 1));
        a->projection.setPerspectiveLHRad(0.8f, float(WIDTH) / float(HEIGHT), 1.0f, 500.0f);
        return a;
    }();
    return *s;
}

// The arch in an edit-mesh node, with the view's render states.
struct nodeSetup {
    editMeshNode node;
    VYR::RENDERING::RENDERSTATE::viewportstate viewport;
    VYR::RENDERING::cameraState camera;
    VYR::RENDERING::transformState transform;
    explicit nodeSetup(const scene& s)
    {
        node.getEditMesh()->buildFromTriangles(s.lower.positions, s.lower.triangles);
        viewport.set(0, 0, WIDTH, HEIGHT, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        camera.initProjectionMatrix(s.projection);
        camera.initViewMatrix(s.view);
        transform.initWorldMatrix(s.world);
    }
};

// ---------------------------------------------------------------- picking

// Whether the node's picks in a mode agree with Embree's, printed once a
// mode.
bool nodePicksAgree(unsigned mode)
{
    static int verdicts[2] = {-1, -1};
    if (verdicts[mode] >= 0)
        return verdicts[mode] != 0;
    const scene& s = input();
    nodeSetup n(s);
    n.node.pickMode = mode;
    const VYR::BENCH::embreeScene e(s.arrays);
    unsigned differ = 0, hits = 0;
    VYR::BENCH::answerHash answers;
    for (const ray3<float>& r : s.rays) {
        P hit;
        unsigned face = ~0u;
        const bool ours = n.node.getRayIntersect(r, hit, face);
        answers.add(ours);
        if (ours) {
            answers.add(hit);
            answers.add(face);
        }
        float t;
        const unsigned peer = VYR::BENCH::embreeRay(e, r, t);
        hits += ours;
        if (ours != (peer != ~0u))
            ++differ;
        else if (ours && (hit - (r.origin + r.direction * t)).length() > 1e-3f)
            ++differ;
    }
    verdicts[mode] = differ == 0;
    std::fprintf(stderr,
        "check node picks (mode %u) vs Embree: %u of %zu rays differ, %u hits (answers hash %016llx)\n", mode, differ,
        s.rays.size(), hits, static_cast<unsigned long long>(answers.value));
    return verdicts[mode] != 0;
}

void BM_nodeRayPick(benchmark::State& state)
{
    const unsigned mode = unsigned(state.range(0));
    if (!nodePicksAgree(mode))
        return state.SkipWithError("the node's picks disagree with Embree's");
    const scene& s = input();
    nodeSetup n(s);
    n.node.pickMode = mode;
    P hit;
    unsigned face = 0;
    n.node.getRayIntersect(s.rays[0], hit, face); // builds the trees
    unsigned found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ray3<float>& r : s.rays)
            found += n.node.getRayIntersect(r, hit, face);
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}

void BM_embreeNodeRays(benchmark::State& state)
{
    const scene& s = input();
    const VYR::BENCH::embreeScene e(s.arrays);
    unsigned found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ray3<float>& r : s.rays) {
            float t;
            found += VYR::BENCH::embreeRay(e, r, t) != ~0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}

void BM_cgalNodeRays(benchmark::State& state)
{
    const scene& s = input();
    const VYR::BENCH::cgalTriangles triangles = VYR::BENCH::cgalTrianglesOf(s.arrays);
    VYR::BENCH::cgalTree tree(triangles.begin(), triangles.end());
    tree.build();
    unsigned found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ray3<float>& r : s.rays)
            found += bool(VYR::BENCH::cgalFirstHit(tree, r));
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}

// ---------------------------------------------------------------- rectangle selection

void BM_nodeRectSelect(benchmark::State& state)
{
    const scene& s = input();
    nodeSetup n(s);
    const bool whole = state.range(0) != 0;
    const float x = whole ? 0 : RECT_X, y = whole ? 0 : RECT_Y, w = whole ? WIDTH : RECT_W, h = whole ? HEIGHT : RECT_H;
    std::vector<unsigned> faces;
    // Trees, edges and adjacency are built by a first selection.
    n.node.selectFaceWithRect2D(0, 0, 1, 1, n.viewport, n.camera, n.transform, faces, false, false);
    unsigned selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        n.node.deselectAllFaces();
        state.ResumeTiming();
        selected = n.node.selectFaceWithRect2D(x, y, w, h, n.viewport, n.camera, n.transform, faces, false, false);
    }
    state.counters["selected"] = double(selected);
}

void BM_eigenRectSelect(benchmark::State& state)
{
    const scene& s = input();
    const matrix4<float> m = (s.world * s.view * s.projection).getTranspose();
    Eigen::Matrix4f M;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            M(r, c) = m.m[r * 4 + c];
    const std::size_t nv = s.lower.positions.size();
    Eigen::Matrix<float, 4, Eigen::Dynamic> points(4, Eigen::Index(nv));
    for (std::size_t v = 0; v < nv; ++v) {
        const P& p = s.lower.positions[v];
        points.col(Eigen::Index(v)) << p.x, p.y, p.z, 1.0f;
    }
    std::vector<unsigned char> inside(nv);
    std::vector<unsigned> out;
    for (auto _ : state) {
        const Eigen::Matrix<float, 4, Eigen::Dynamic> q = M * points;
        for (std::size_t v = 0; v < nv; ++v) {
            const auto i = Eigen::Index(v);
            const float w = q(3, i);
            const float x = (q(0, i) / w + 1) * 0.5f * WIDTH, y = (q(1, i) / w + 1) * 0.5f * HEIGHT;
            inside[v] = w > 0 && x >= 0 && x <= WIDTH && y >= 0 && y <= HEIGHT;
        }
        out.clear();
        const std::vector<std::uint32_t>& t = s.lower.triangles;
        for (unsigned f = 0; f < s.lower.faceCount(); ++f)
            if (inside[t[3 * f]] || inside[t[3 * f + 1]] || inside[t[3 * f + 2]])
                out.push_back(f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["selected"] = double(out.size());
}

// ---------------------------------------------------------------- volume and screen queries

using faceIndex = aabbtreeTriangleArrayFaceWrap<float>;

void BM_volumeQuery(benchmark::State& state)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    std::vector<unsigned> out;
    double found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::size_t i = 0; i < s.nearPoints.size(); ++i) {
            const P& p = s.nearPoints[i];
            out.clear();
            switch (state.range(0)) {
            case 0:
                found += index.getElementsInSphere(sphere3<float>(p, 2.0f), out);
                break;
            case 1:
                found += index.getElementsInBox(axisAlignedBox3<float>(p - P(2, 2, 2), p + P(2, 2, 2)), out);
                break;
            default: {
                const float angle = float(i) * 0.1f;
                found += index.getElementsIntersectedFromPlane(
                    plane3<float>(P(std::cos(angle), std::sin(angle), 0), p), out);
            }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found/query"] = found / double(s.nearPoints.size());
}

point4<float> viewportOf() { return point4<float>(0, 0, float(WIDTH), float(HEIGHT)); }

void BM_screenRect(benchmark::State& state)
{
    const scene& s = input();
    faceIndex index(&s.arrays);
    index.constructUsingBBox(LEAF);
    std::vector<unsigned> out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(
            index.getElementsInRect(RECT_X, RECT_Y, RECT_W, RECT_H, s.projection, s.view, s.world, viewportOf(), out));
    }
    state.counters["found"] = double(out.size());
}

void BM_screenRectBruteForce(benchmark::State& state)
{
    const scene& s = input();
    const triangleArrayFaceWrap w{&s.arrays};
    std::vector<unsigned> out;
    for (auto _ : state) {
        const screenProjection projection(s.projection, s.view, s.world, viewportOf());
        const faceRectIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap> test{
            projection, screenRect(RECT_X, RECT_Y, RECT_W, RECT_H)};
        out.clear();
        for (unsigned f = 0; f < s.arrays.faceCount; ++f)
            if (test(w, f))
                out.push_back(f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}

} // namespace

BENCHMARK(BM_nodeRayPick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_embreeNodeRays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cgalNodeRays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nodeRectSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eigenRectSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_volumeQuery)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_screenRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_screenRectBruteForce)->Unit(benchmark::kMicrosecond);
