// Mesh operations of the edit-mesh node against peers on the same generated
// meshes: hole filling of 20 punched holes in a closed 284k-triangle surface
// against CGAL's extract_boundary_cycles + triangulate_hole, and the
// face-face topology of a generated closed, manifold arch against OpenMesh
// building its half-edge connectivity (every face taken). Each pair is
// checked for the same answer before it is timed.
//
// With a display (Xvfb under ctest), the first frame of a generated arch:
// the node's cache build (chunks of at most 20000 vertices, 16-bit indices)
// and draw, flat and smooth, against one glBufferData per array and one
// glDrawElements of the same data, each frame finished with glFinish.
#include <GL/glew.h>

#include "bench/archMesh.h"
#include "bench/guiBenchSupport.h"
#include "engine/editing/editMeshNode.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "platform/gl/context.h"

#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#ifdef PLENVUE_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using P = VYR::MATH::point3<float>;
using VYR::MESH::EDITING::editMeshNode;

struct soup {
    std::vector<P> points;
    std::vector<std::uint32_t> triangles;
};

// A closed torus of about `faces` triangles with `holes` holes punched by
// removing the faces around well-separated vertices (two rings: 12 border
// vertices a hole).
soup punchedTorus(unsigned faces, unsigned holes)
{
    const unsigned nv = static_cast<unsigned>(std::sqrt(faces / 4.0)), nu = faces / (2 * nv);
    soup s;
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            const float a = 6.2831853f * i / nu, b = 6.2831853f * j / nv;
            s.points.push_back(
                {(30 + 8 * std::cos(b)) * std::cos(a), (30 + 8 * std::cos(b)) * std::sin(a), 8 * std::sin(b)});
        }
    auto at = [&](unsigned i, unsigned j) { return (i % nu) * nv + (j % nv); };
    std::set<std::uint32_t> removed;
    for (unsigned h = 0; h < holes; ++h) {
        // Hole centres spread along the tube; the faces of the 2 x 2 quads
        // around each centre go.
        const unsigned ci = (h * nu) / holes, cj = (h * 7) % nv;
        for (unsigned di = 0; di < 2; ++di)
            for (unsigned dj = 0; dj < 2; ++dj) {
                const unsigned q = ((ci + di) % nu) * nv + (cj + dj) % nv;
                removed.insert(2 * q);
                removed.insert(2 * q + 1);
            }
    }
    for (unsigned i = 0; i < nu; ++i)
        for (unsigned j = 0; j < nv; ++j) {
            const std::uint32_t q = i * nv + j;
            const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (!removed.count(2 * q))
                s.triangles.insert(s.triangles.end(), {a, b, c});
            if (!removed.count(2 * q + 1))
                s.triangles.insert(s.triangles.end(), {a, c, d});
        }
    return s;
}

const soup& holed()
{
    static const soup s = punchedTorus(284000, 20);
    return s;
}

const std::string& holeFillingAgreement();

void BM_nodeHoleFilling(benchmark::State& state)
{
    if (!holeFillingAgreement().empty())
        return state.SkipWithError(holeFillingAgreement().c_str());
    const soup& s = holed();
    unsigned filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<editMeshNode>();
        node->getEditMesh()->buildFromTriangles(s.points, s.triangles);
        state.ResumeTiming();
        filled = node->holeFilling(64);
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
    state.counters["filled"] = filled;
}

using K = CGAL::Simple_cartesian<double>;
using surfaceMesh = CGAL::Surface_mesh<K::Point_3>;

surfaceMesh cgalMesh(const soup& s)
{
    surfaceMesh mesh;
    std::vector<surfaceMesh::Vertex_index> v;
    for (const P& p : s.points)
        v.push_back(mesh.add_vertex(K::Point_3(p.x, p.y, p.z)));
    for (std::size_t t = 0; t + 2 < s.triangles.size(); t += 3)
        mesh.add_face(v[s.triangles[t]], v[s.triangles[t + 1]], v[s.triangles[t + 2]]);
    return mesh;
}

// Both fills once before timing: the same holes filled with as many
// triangles (the node's one polygon a hole counted as the triangles it
// makes; n border vertices make n - 2 whichever way they are cut). Empty
// when agreed.
const std::string& holeFillingAgreement()
{
    static const std::string answer = [] {
        const soup& s = holed();
        editMeshNode node;
        node.getEditMesh()->buildFromTriangles(s.points, s.triangles);
        const unsigned before = node.fn();
        const unsigned nodeFilled = node.holeFilling(64);
        // The node closes a hole with one polygon: count its triangles.
        unsigned nodeAdded = 0;
        for (unsigned f = before; f < node.fn(); ++f)
            nodeAdded += node.getEditMesh()->face[f].cornerCount - 2;
        surfaceMesh mesh = cgalMesh(s);
        std::vector<surfaceMesh::Halfedge_index> cycles;
        CGAL::Polygon_mesh_processing::extract_boundary_cycles(mesh, std::back_inserter(cycles));
        std::size_t cgalFilled = 0, cgalAdded = 0;
        for (auto h : cycles) {
            std::vector<surfaceMesh::Face_index> added;
            CGAL::Polygon_mesh_processing::triangulate_hole(mesh, h, std::back_inserter(added));
            cgalFilled += !added.empty();
            cgalAdded += added.size();
        }
        if (nodeFilled != cgalFilled || nodeAdded != cgalAdded)
            return "DISAGREE: node filled " + std::to_string(nodeFilled) + " holes with " + std::to_string(nodeAdded)
                + " triangles, CGAL " + std::to_string(cgalFilled) + " with " + std::to_string(cgalAdded);
        return std::string();
    }();
    return answer;
}

// CGAL's fill alone (its half-edge connectivity built before timing), or
// with building that connectivity from the arrays (range(0) = 1), which our
// node needs no equivalent of.
void BM_cgalHoleFilling(benchmark::State& state)
{
    if (!holeFillingAgreement().empty())
        return state.SkipWithError(holeFillingAgreement().c_str());
    const soup& s = holed();
    const surfaceMesh base = cgalMesh(s);
    const bool withBuild = state.range(0) != 0;
    std::size_t filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        surfaceMesh mesh = withBuild ? surfaceMesh() : base;
        state.ResumeTiming();
        if (withBuild)
            mesh = cgalMesh(s);
        std::vector<surfaceMesh::Halfedge_index> cycles;
        CGAL::Polygon_mesh_processing::extract_boundary_cycles(mesh, std::back_inserter(cycles));
        filled = 0;
        for (auto h : cycles) {
            std::vector<surfaceMesh::Face_index> added;
            CGAL::Polygon_mesh_processing::triangulate_hole(mesh, h, std::back_inserter(added));
            filled += !added.empty();
        }
    }
    state.counters["filled"] = double(filled);
}

const VYR::BENCH::archMesh& arch(unsigned faces)
{
    static std::map<unsigned, VYR::BENCH::archMesh> cache;
    auto it = cache.find(faces);
    if (it == cache.end())
        it = cache.emplace(faces, VYR::BENCH::makeClosedArchMesh(faces, 1)).first;
    return it->second;
}

#ifdef PLENVUE_HAVE_OPENMESH
using openMesh = OpenMesh::TriMesh_ArrayKernelT<>;

// OpenMesh's half-edge mesh of the arch, as its rows build it.
void buildOpenMesh(const VYR::BENCH::archMesh& a, openMesh& mesh)
{
    std::vector<OpenMesh::VertexHandle> v;
    v.reserve(a.positions.size());
    for (const P& p : a.positions)
        v.push_back(mesh.add_vertex({p.x, p.y, p.z}));
    for (std::size_t t = 0; t + 2 < a.triangles.size(); t += 3)
        mesh.add_face(v[a.triangles[t]], v[a.triangles[t + 1]], v[a.triangles[t + 2]]);
}
#endif

// Before the topology rows are timed: every face has the same neighbours in
// the node's face-face topology as in OpenMesh's connectivity, which took
// every face (the arch is closed and manifold). Empty when agreed.
const std::string& topologyAgreement(unsigned faces)
{
    static std::map<unsigned, std::string> answers;
    const auto known = answers.find(faces);
    if (known != answers.end())
        return known->second;
    std::string& answer = answers[faces];
#ifdef PLENVUE_HAVE_OPENMESH
    const VYR::BENCH::archMesh& a = arch(faces);
    editMeshNode node;
    node.getEditMesh()->buildFromTriangles(a.positions, a.triangles);
    node.computeFaceFaceTopology();
    openMesh mesh;
    buildOpenMesh(a, mesh);
    if (mesh.n_faces() != a.faceCount() || node.fn() != a.faceCount())
        return answer = "DISAGREE: OpenMesh took " + std::to_string(mesh.n_faces()) + " of "
            + std::to_string(a.faceCount()) + " faces";
    std::vector<unsigned> ours, theirs;
    for (unsigned f = 0; f < a.faceCount(); ++f) {
        ours.clear();
        theirs.clear();
        for (unsigned k = 0; k < node.f2fNum(f); ++k)
            ours.push_back(node.f2f(f, k));
        for (auto g = mesh.ff_iter(mesh.face_handle(f)); g.is_valid(); ++g)
            theirs.push_back(unsigned(g->idx()));
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs)
            return answer = "DISAGREE: neighbours of face " + std::to_string(f);
    }
#endif
    return answer;
}

void BM_nodeFaceFaceTopology(benchmark::State& state)
{
    // From the arrays, as OpenMesh builds its connectivity from them.
    if (!topologyAgreement(unsigned(state.range(0))).empty())
        return state.SkipWithError(topologyAgreement(unsigned(state.range(0))).c_str());
    const VYR::BENCH::archMesh& a = arch(unsigned(state.range(0)));
    for (auto _ : state) {
        editMeshNode node;
        node.getEditMesh()->buildFromTriangles(a.positions, a.triangles);
        node.computeFaceFaceTopology();
        benchmark::DoNotOptimize(node.f2fNum(0));
    }
}

#ifdef PLENVUE_HAVE_OPENMESH
void BM_openMeshTopology(benchmark::State& state)
{
    if (!topologyAgreement(unsigned(state.range(0))).empty())
        return state.SkipWithError(topologyAgreement(unsigned(state.range(0))).c_str());
    const VYR::BENCH::archMesh& a = arch(unsigned(state.range(0)));
    for (auto _ : state) {
        openMesh mesh;
        buildOpenMesh(a, mesh);
        benchmark::DoNotOptimize(mesh.n_faces());
    }
}
BENCHMARK(BM_openMeshTopology)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

// ---- first frame under a display

constexpr int VIEW_SIZE = 800;
using viewLoop = gui_bench::shownWindowLoopOf<VIEW_SIZE, VIEW_SIZE>;

// The arch scaled into the unit cube (identity camera) at depth 0.5..0.9.
VYR::MATH::matrix4<float> fitMatrix(const VYR::BENCH::archMesh& a)
{
    VYR::MATH::axisAlignedBox3<float> box;
    for (const P& p : a.positions)
        box.add(p);
    const P c = (box.minimum + box.maximum) * 0.5f, d = box.maximum - box.minimum;
    const float s = 0.8f / std::max({d.x, d.y, d.z});
    VYR::MATH::matrix4<float> m;
    m.m[0] = m.m[5] = m.m[10] = s;
    m.m[12] = -c.x * s;
    m.m[13] = -c.y * s;
    m.m[14] = -c.z * s + 0.5f;
    return m;
}

// Every iteration invalidates the node's caches: the frame rebuilds and
// uploads every chunk, then draws. range(1): 0 flat, 1 smooth.
void BM_nodeFirstFrameGL(benchmark::State& state)
{
    viewLoop w;
    const VYR::BENCH::archMesh& a = arch(unsigned(state.range(0)));
    editMeshNode node;
    node.getEditMesh()->buildFromTriangles(a.positions, a.triangles);
    node.setTransformMatrix(fitMatrix(a));
    node.setSurfaceDisplayMode(state.range(1) ? editMeshNode::MESH_SHADING_SMOOTH : editMeshNode::MESH_SHADING_FLAT);
    node.computeVertexFaceNormalizedNormals(true);
    VYR::RENDERING::cameraState camera;
    camera.initProjectionMatrix(VYR::MATH::matrix4<float>());
    camera.initViewMatrix(VYR::MATH::matrix4<float>());
    w.window->scene = [&] {
        VYR::RENDERING::renderingContext* rc = w.window->getRenderingContext();
        rc->getCameraStack()->pushCameraState(&camera, true);
        node.render(rc);
        rc->getCameraStack()->popCameraState(true);
    };
    w.frame();
    for (auto _ : state) {
        node.invalidateRenderData();
        w.frame();
    }
    w.window->scene = nullptr;
    node.discard();
    state.counters["chunks"] = double(node.getEditMesh()->chunkLists[0].size());
}

// The same triangles uploaded in one buffer per array (positions, normals,
// colours; one vertex per corner when flat, shared when smooth) and one
// 32-bit index buffer, drawn by one glDrawElements.
void BM_glBufferDataFirstFrame(benchmark::State& state)
{
    viewLoop w;
    const VYR::BENCH::archMesh& a = arch(unsigned(state.range(0)));
    const bool smooth = state.range(1) != 0;
    std::vector<P> positions, normals;
    std::vector<std::uint32_t> colors, indices;
    if (smooth) {
        positions = a.positions;
        normals.assign(a.positions.size(), P{0, 0, 1});
        indices = a.triangles;
    } else {
        for (std::size_t k = 0; k < a.triangles.size(); ++k) {
            positions.push_back(a.positions[a.triangles[k]]);
            indices.push_back(static_cast<std::uint32_t>(k));
        }
        normals.assign(positions.size(), P{0, 0, 1});
    }
    colors.assign(positions.size(), 0xFF646464u);
    const VYR::MATH::matrix4<float> fit = fitMatrix(a);
    GLuint buffers[4];
    w.window->scene = [&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(fit.m);
        glGenBuffers(4, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(P)), positions.data(), GL_STATIC_DRAW);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(normals.size() * sizeof(P)), normals.data(), GL_STATIC_DRAW);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colors.size() * 4), colors.data(), GL_STATIC_DRAW);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(4, buffers);
    };
    for (auto _ : state)
        w.frame();
    w.window->scene = nullptr;
}

// The display benchmarks, registered only when a window opens and draws.
void registerDisplayBenchmarks()
{
    if (!std::getenv("DISPLAY"))
        return;
    plat::window::useHeadlessVideo(false);
    if (!plat::window::startVideo())
        return;
    plat::gl::setMaxSamples(0);
    {
        viewLoop probe;
        if (!probe.shown())
            return;
    }
    for (auto* b : {benchmark::RegisterBenchmark("BM_nodeFirstFrameGL", BM_nodeFirstFrameGL),
             benchmark::RegisterBenchmark("BM_glBufferDataFirstFrame", BM_glBufferDataFirstFrame)})
        b->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_nodeHoleFilling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgalHoleFilling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nodeFaceFaceTopology)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerDisplayBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
