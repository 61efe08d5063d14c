// The polyline cut on generated closed arches of 100k, 500k and 1M
// triangles with a closed 500-point polyline along a plane section of the
// crowns: 500 points inserted into their faces, triangulation, the crossed
// edges split, the cut along the path, the cut edges selected and the flood
// fill of one side. Against CGAL's Surface_mesh doing the same work
// (locate_in_face with the face given, as the tool has it from its pick;
// add_center_vertex or split_edge per point; split_edge per crossing;
// split_face along the chords; connected_components with the cut edges
// constrained), and PMP::clip by the same plane as a whole-operation
// reference. The per-point rebuild of the vertex-edge lists is timed too.
//
// Each run reports the heap of the mesh copy it works on (meshMB) and the
// most heap the operation holds beyond it (peakExtraMB). Both cuts run once
// on every arch before anything is timed and must agree on the faces after
// the cut and on the faces of the top side; the engine's row labels itself
// with a hash of the whole cut mesh and its region, so that a change of
// speed can be shown to leave the result alone.
#include "bench/archMesh.h"
#include "engine/mesh/editMesh.h"
#include "tests/engine/editing/planeCutPath.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/locate.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/Euler_operations.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <map>
#include <memory>
#include <string>

using VYR::MESH::editMesh;
using P = VYR::MATH::point3<float>;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr unsigned POINTS = 500;
// The sanitizer build runs every row once to show that it works, on arches
// this many times smaller.
#if defined(__SANITIZE_ADDRESS__) || defined(PLENVUE_SANITIZED_LIBRARIES)
constexpr unsigned SIZE_DIVISOR = 20;
#else
constexpr unsigned SIZE_DIVISOR = 1;
#endif
// A section 2.5 mm below the highest crown point: one loop along the whole
// arch, closing over the end caps.
constexpr float DEPTH = 2.5f;

// Heap bytes in use and their high-water mark, counted by the global
// allocation functions below (both libraries allocate through them).
std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void countAllocation(void* p)
{
    const long long now = heapInUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
void countRelease(void* p) { heapInUse -= static_cast<long long>(malloc_usable_size(p)); }

// The most heap an operation holds beyond what was in use when it began
// (the mesh copy it works on included in the base).
struct memoryProbe {
    long long base = 0;
    long long extra = 0;
    long long mesh = 0;
    void start()
    {
        base = heapInUse.load();
        heapPeak = base;
    }
    void stop() { extra = std::max(extra, heapPeak.load() - base); }
    void report(benchmark::State& state) const
    {
        state.counters["peakExtraMB"] = double(extra) / (1024.0 * 1024.0);
        state.counters["meshMB"] = double(mesh) / (1024.0 * 1024.0);
    }
};

// Runs work on a fresh copy of source every iteration, the copy made and
// the result checked by after outside the timing; reports the memory.
template <class M, class Work, class After>
void onCopies(benchmark::State& state, const M& source, Work work, After after)
{
    memoryProbe memory;
    for (auto _ : state) {
        state.PauseTiming();
        const long long beforeCopy = heapInUse.load();
        auto m = std::make_unique<M>(source);
        memory.mesh = heapInUse.load() - beforeCopy;
        memory.start();
        state.ResumeTiming();
        work(*m);
        state.PauseTiming();
        memory.stop();
        after(*m);
        m.reset();
        state.ResumeTiming();
    }
    memory.report(state);
}

// The arch, its loop and the same loop's points and crossings for CGAL.
struct scene {
    editMesh mesh;
    planeCutPath::planeLoop loop;
    std::uint32_t top = 0;
    Mesh cgal;
    std::vector<std::uint32_t> pointFaces;
    std::vector<P> points;
    std::vector<std::size_t> pointLoopIndex;
    bool ok = false;
    // Checked before timing: both cuts leave as many faces and as many on
    // the top side.
    bool agree = false;
    std::string disagreement;
    std::string engineHash;
};

// FNV-1a over raw bytes.
struct hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    template <class T> void array(const std::vector<T>& v)
    {
        value(v.size());
        if (!v.empty())
            bytes(v.data(), v.size() * sizeof(T));
    }
};

// Everything the cut leaves in the mesh (records, corners, edges, both
// adjacency lists, flags, counters) and the region, in order.
std::string hashOf(const editMesh& m, const std::vector<std::uint32_t>& region)
{
    hasher h;
    for (const auto& v : m.vert) {
        h.value(v.position);
        h.value(v.normal);
        h.value(v.firstEdge);
        h.value(v.edgeCount);
    }
    for (const auto& f : m.face) {
        h.value(f.normal);
        h.value(f.firstCorner);
        h.value(f.cornerCount);
        h.value(f.chunkId);
    }
    for (const auto& c : m.fv) {
        h.value(c.polygon);
        h.value(c.vertex);
        h.value(c.third);
        h.value(c.chunkIndex);
    }
    for (const auto& e : m.edge) {
        h.value(e.v0);
        h.value(e.v1);
        h.value(e.faces);
    }
    h.array(m.ef);
    h.array(m.ve);
    h.array(m.vflag);
    h.array(m.fflag);
    h.array(m.eflag);
    for (std::uint32_t n : {m.deletedFaceCount, m.deletedCornerCount, m.deletedEdgeCount, m.deletedVertexCount,
             m.selectedEdgeCount, m.selectedVertexCount, m.selectedFaceCount})
        h.value(n);
    h.array(region);
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h.h));
    return text;
}

// The engine's cut as the tool runs it, then the faces on the top side.
std::vector<std::uint32_t> engineWork(editMesh& m, const scene& s, planeCutPath::cutResult& cut)
{
    cut = planeCutPath::runPlaneCut(m, s.loop, POINTS);
    std::vector<std::uint32_t> around, live, region;
    m.collectVertexFaces(s.top, around);
    m.filterFaces(around, live);
    if (!live.empty())
        m.floodFillFaceRegion(live.front(), region);
    return region;
}

std::size_t liveFaces(const editMesh& m)
{
    std::size_t n = 0;
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        n += m.isFaceLive(f);
    return n;
}

std::vector<Mesh::Face_index> cgalWork(Mesh& m, const scene& s);

scene& sceneOf(unsigned faces)
{
    static std::map<unsigned, std::unique_ptr<scene>> scenes;
    auto& s = scenes[faces];
    if (s)
        return *s;
    s = std::make_unique<scene>();
    const auto arch = VYR::BENCH::makeClosedArchMesh(faces, 11);
    s->mesh.buildFromTriangles(arch.positions, arch.triangles);
    s->mesh.computeEdges();
    s->mesh.computeVertexEdgeAdjacency();
    s->ok = planeCutPath::traceLoop(s->mesh, {0, 0, 1}, DEPTH, s->loop, s->top);
    const std::size_t count = s->loop.faces.size();
    const std::size_t want = std::min<std::size_t>(POINTS, count);
    for (std::size_t k = 0; k < want; ++k) {
        const std::size_t i = k * count / want;
        const auto& a = s->loop.crossed[i];
        const auto& b = s->loop.crossed[(i + 1) % count];
        s->pointFaces.push_back(s->loop.faces[i]);
        s->pointLoopIndex.push_back(i);
        s->points.push_back(
            (s->loop.crossing(s->mesh, a.first, a.second) + s->loop.crossing(s->mesh, b.first, b.second)) * 0.5f);
    }
    for (const auto& p : arch.positions)
        s->cgal.add_vertex(K::Point_3(p.x, p.y, p.z));
    for (std::size_t t = 0; t < arch.triangles.size(); t += 3)
        s->cgal.add_face(Mesh::Vertex_index(arch.triangles[t]), Mesh::Vertex_index(arch.triangles[t + 1]),
            Mesh::Vertex_index(arch.triangles[t + 2]));
    s->ok = s->ok && s->cgal.number_of_faces() == s->mesh.polygonCount();
    if (!s->ok)
        return *s;
    // Both answers, before anything is timed.
    editMesh ours(s->mesh);
    planeCutPath::cutResult cut;
    const auto region = engineWork(ours, *s, cut);
    s->engineHash = hashOf(ours, region);
    Mesh theirs(s->cgal);
    const auto cgalRegion = cgalWork(theirs, *s);
    const std::size_t oursFaces = liveFaces(ours);
    s->agree = oursFaces == theirs.number_of_faces() && region.size() == cgalRegion.size();
    if (!s->agree)
        s->disagreement = "answers differ: faces " + std::to_string(oursFaces) + " / "
            + std::to_string(theirs.number_of_faces()) + ", top side " + std::to_string(region.size()) + " / "
            + std::to_string(cgalRegion.size());
    return *s;
}

bool usable(benchmark::State& state, const scene& s)
{
    if (!s.ok) {
        state.SkipWithError("no closed section loop");
        return false;
    }
    if (!s.agree) {
        state.SkipWithError(s.disagreement.c_str());
        return false;
    }
    return true;
}

void engineCut(benchmark::State& state, bool rebuildPerPoint)
{
    scene& s = sceneOf(static_cast<unsigned>(state.range(0)) / SIZE_DIVISOR);
    if (!usable(state, s))
        return;
    std::size_t inside = 0;
    planeCutPath::cutResult cut;
    std::string hash;
    std::vector<std::uint32_t> region;
    onCopies(
        state, s.mesh,
        [&](editMesh& m) {
            if (rebuildPerPoint) {
                cut = planeCutPath::runPlaneCut(m, s.loop, POINTS, true);
                return;
            }
            region = engineWork(m, s, cut);
            inside = region.size();
        },
        [&](editMesh& m) {
            if (!rebuildPerPoint && hash.empty())
                hash = hashOf(m, region);
            // Every pair of the path is an edge of the mesh now.
            for (std::size_t i = 0; i + 1 < cut.pathVertices.size(); ++i)
                if (m.findEdge(cut.pathVertices[i], cut.pathVertices[i + 1]) >= m.edgeCount()) {
                    state.SkipWithError("a path pair was left uncut");
                    break;
                }
        });
    if (!rebuildPerPoint && !hash.empty()) {
        if (hash != s.engineHash)
            state.SkipWithError("the cut changed between runs");
        state.SetLabel("hash " + hash);
    }
    const std::size_t pathLength = cut.pathVertices.size();
    state.counters["insideFaces"] = double(inside);
    state.counters["pathVertices"] = double(pathLength);
    state.counters["faces"] = double(s.mesh.polygonCount());
}

void BM_PolylineCut(benchmark::State& state) { engineCut(state, false); }
void BM_PolylineCutRebuildPerPoint(benchmark::State& state) { engineCut(state, true); }

// The face of m holding both u and w, as the halfedges ending at them;
// false when none does.
bool sharedFace(Mesh& m, Mesh::Vertex_index u, Mesh::Vertex_index w, Mesh::Halfedge_index& hu, Mesh::Halfedge_index& hw)
{
    for (Mesh::Halfedge_index h : CGAL::halfedges_around_target(m.halfedge(u), m)) {
        if (m.is_border(h))
            continue;
        for (Mesh::Halfedge_index g : CGAL::halfedges_around_face(h, m))
            if (m.target(g) == w) {
                hu = h;
                hw = g;
                return true;
            }
    }
    return false;
}

// The same cut with CGAL's operations, then the faces on the top side.
std::vector<Mesh::Face_index> cgalWork(Mesh& mesh, const scene& s)
{
    Mesh* m = &mesh;
    const std::size_t count = s.loop.faces.size();
    // The points, each into the face it was picked on.
    std::vector<Mesh::Vertex_index> pointAt(count, Mesh::null_vertex());
    for (std::size_t k = 0; k < s.points.size(); ++k) {
        const P& p = s.points[k];
        const K::Point_3 q(p.x, p.y, p.z);
        const auto location = PMP::locate_in_face(q, Mesh::Face_index(s.pointFaces[k]), *m);
        const auto where = PMP::get_descriptor_from_location(location, *m);
        Mesh::Vertex_index v;
        if (const auto* vertex = boost::get<Mesh::Vertex_index>(&where)) {
            v = *vertex;
        } else if (const auto* h = boost::get<Mesh::Halfedge_index>(&where)) {
            v = m->target(CGAL::Euler::split_edge(*h, *m));
            m->point(v) = q;
        } else {
            v = m->target(CGAL::Euler::add_center_vertex(m->halfedge(location.first), *m));
            m->point(v) = q;
        }
        pointAt[s.pointLoopIndex[k]] = v;
    }
    // The crossings, splitting the edges they lie on.
    std::vector<Mesh::Vertex_index> crossingAt(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = s.loop.crossed[i];
        const P x = s.loop.crossing(s.mesh, c.first, c.second);
        const auto h = m->halfedge(Mesh::Vertex_index(c.first), Mesh::Vertex_index(c.second));
        crossingAt[i] = m->target(CGAL::Euler::split_edge(h, *m));
        m->point(crossingAt[i]) = K::Point_3(x.x, x.y, x.z);
    }
    std::vector<Mesh::Vertex_index> path;
    for (std::size_t i = 0; i < count; ++i) {
        path.push_back(crossingAt[i]);
        if (pointAt[i] != Mesh::null_vertex())
            path.push_back(pointAt[i]);
    }
    path.push_back(crossingAt[0]);
    // The chords, and the cut edges as constraints of the components.
    auto constrained = m->add_property_map<Mesh::Edge_index, bool>("e:cut", false).first;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const auto joined = m->halfedge(path[i], path[i + 1]);
        if (joined.is_valid()) {
            constrained[m->edge(joined)] = true;
            continue;
        }
        Mesh::Halfedge_index hu, hw;
        if (!sharedFace(*m, path[i], path[i + 1], hu, hw))
            continue;
        constrained[m->edge(CGAL::Euler::split_face(hu, hw, *m))] = true;
    }
    auto component = m->add_property_map<Mesh::Face_index, std::size_t>("f:cc", 0).first;
    PMP::connected_components(*m, component, CGAL::parameters::edge_is_constrained_map(constrained));
    std::vector<Mesh::Face_index> region;
    const auto topFace = m->face(m->halfedge(Mesh::Vertex_index(s.top)));
    if (topFace.is_valid())
        for (Mesh::Face_index f : m->faces())
            if (component[f] == component[topFace])
                region.push_back(f);
    return region;
}

void BM_CgalCut(benchmark::State& state)
{
    scene& s = sceneOf(static_cast<unsigned>(state.range(0)) / SIZE_DIVISOR);
    if (!usable(state, s))
        return;
    std::size_t inside = 0;
    onCopies(
        state, s.cgal, [&](Mesh& m) { inside = cgalWork(m, s).size(); }, [](Mesh&) {});
    state.counters["insideFaces"] = double(inside);
    state.counters["faces"] = double(s.cgal.number_of_faces());
}

void BM_CgalClip(benchmark::State& state)
{
    scene& s = sceneOf(static_cast<unsigned>(state.range(0)) / SIZE_DIVISOR);
    if (!usable(state, s))
        return;
    onCopies(
        state, s.cgal,
        [&](Mesh& m) {
            // Keeps the side below the plane.
            const bool clipped
                = PMP::clip(m, K::Plane_3(s.loop.normal.x, s.loop.normal.y, s.loop.normal.z, -s.loop.offset));
            benchmark::DoNotOptimize(clipped);
        },
        [](Mesh&) {});
}

} // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    countAllocation(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a)
{
    const std::size_t align = static_cast<std::size_t>(a);
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p)
        throw std::bad_alloc();
    countAllocation(p);
    return p;
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    countRelease(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

BENCHMARK(BM_PolylineCut)->Arg(100000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalCut)->Arg(100000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalClip)->Arg(100000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineCutRebuildPerPoint)->Arg(100000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
