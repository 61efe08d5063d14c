// Opening cases, picking on them and the model-load worker, on generated
// closed arches (500k triangles each; 1M for the worker; a twentieth in
// sanitizer builds, where ctest runs each row once).
//
// Rows:
// - openOrthoipad: a ".orthoipad" buffer of both arches through the reader
//   (parse, model frame, normals).
// - openOrtho: a ".ortho" archive of both arches as em2 through the reader
//   (private folder, inflate, em2 parse, normals), beside
//   readPly_Open3D (open3d::io::ReadTriangleMesh of both arches as binary
//   PLY, then ComputeVertexNormals), readPly_OpenMesh (OpenMesh::IO::
//   read_mesh, then update_normals), readPly_Ours (the edit-mesh node's PLY
//   reader, then normals) and plainRead (the PLY files' bytes into memory:
//   the ceiling).
// - pick: 1000 window pixels over both arches through the worksheet's pick,
//   beside pick_Embree (the same rays, rtcIntersect1 on each arch, nearest
//   kept, one thread).
// - loadWorker: one 1M-triangle arch with 20 holes and a second small piece,
//   plus a small lower arch, through the worker's load step (largest piece,
//   decimation to 500k when a decimator is installed, cleaning, normals,
//   hole filling); beside loadWorker_CGAL, the same steps on both arches:
//   keep_largest_connected_components, edge_collapse to 500k (when ours
//   decimates), remove_degenerate_faces, compute_vertex_normals, then the
//   worker's rule for holes: triangulate_hole on holes of at most 40 border
//   vertices, triangulate_refine_and_fair_hole on those of 41 to 80, larger
//   ones left open.
//
// The peers' results are checked against ours: the PLY readers' vertex and
// face counts, Embree's hits (the same rays hit and miss, at the same
// distance), and the load step's output (one piece, no hole of 80 border
// vertices or fewer left, face counts within 25%: the two decimators treat
// the holes' borders differently, and the patches differ with them).
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/compute_normal.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <benchmark/benchmark.h>
#ifdef PLENVUE_HAVE_OPENMESH
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif
#ifdef PLENVUE_HAVE_OPEN3D
#include <open3d/geometry/TriangleMesh.h>
#include <open3d/io/TriangleMeshIO.h>
#endif

#include "app/cases/modelSetXml.h"
#include "app/cases/orthoCaseFile.h"
#include "app/cases/orthoipadCaseFile.h"
#include "app/cases/workSheet.h"
#include "bench/processingBench.h"
#include "bench/spatialPeers.h"
#include "engine/core/ioFile.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "engine/editing/meshOperationSlots.h"
#include "engine/postprocessing/holeFilling.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"
#include "platform/dialog/scriptedProvider.h"
#if __has_include("engine/postprocessing/editing.h")
#include "engine/postprocessing/editing.h"
#define PLENVUE_HAVE_MESH_OPERATIONS 1
#endif
#include "platform/fs/files.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using VYR::BENCH::archMesh;
using VYR::MESH::EDITING::editMeshNode;
using P = VYR::MATH::point3<float>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

const unsigned ARCH_FACES = 500000 / VYR::BENCH::sizeDivisor;
const unsigned WORKER_FACES = 1000000 / VYR::BENCH::sizeDivisor;
constexpr int WIDTH = 1280, HEIGHT = 1024;

struct quietRun {
    quietRun()
    {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        VYR::SYSTEM::setConsoleErrorSink([](std::string_view) {});
        plat::dialog::setProvider(std::make_shared<plat::dialog::ScriptedProvider>());
    }
};
const quietRun quiet;

void putU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Both arches, written once in every form the rows read.
struct caseFiles {
    archMesh lower, upper;
    plat::fs::TempDir folder;
    std::string orthoipad;
    std::string ortho, lowerPly, upperPly;

    caseFiles()
        : lower(VYR::BENCH::makeClosedArchMesh(ARCH_FACES, 1))
        , upper(VYR::BENCH::makeClosedArchMesh(ARCH_FACES, 2, true))
    {
        const std::string base = folder.path() + "/";
        putU32(orthoipad, std::uint32_t(ORTHOIPAD_MAGIC));
        for (const archMesh* m : {&upper, &lower}) {
            putU32(orthoipad, unsigned(m->positions.size()));
            putU32(orthoipad, m->faceCount());
            orthoipad.append(reinterpret_cast<const char*>(m->positions.data()), m->positions.size() * 12);
            orthoipad.append(reinterpret_cast<const char*>(m->triangles.data()), m->triangles.size() * 4);
        }
        for (int k = 0; k < 7; ++k)
            putU32(orthoipad, 0);
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 16; ++i) {
                const float v = i % 5 == 0 ? 1.0f : 0.0f;
                orthoipad.append(reinterpret_cast<const char*>(&v), 4);
            }

        orthoWorkSheet sheet;
        orthoModelSet& set = sheet.getOrthoModelSet(0);
        const std::array<std::string, 2> names = {"UPPER.m", "LOWER.m"};
        set.mesh(0).getEditMesh()->buildFromTriangles(upper.positions, upper.triangles);
        set.mesh(1).getEditMesh()->buildFromTriangles(lower.positions, lower.triangles);
        upperPly = base + "upper.ply";
        lowerPly = base + "lower.ply";
        set.mesh(0).writePlyToFile(upperPly, false, true, nullptr);
        set.mesh(1).writePlyToFile(lowerPly, false, true, nullptr);
        for (unsigned i = 0; i < 2; ++i)
            set.mesh(i).writeEm2ToFile(base + names[i], false, false, nullptr);
        VYR::IO::XML::xmlDocument document;
        VYR::IO::XML::xmlDeclaration("1.0", "", "").connect(&document, true);
        auto* root = VYR::IO::XML::xmlElement("CASE").connect(&document, true);
        root->setAttribute("Id", 1);
        root->setAttribute("Version", 2);
        writeModelSetXml(set, VYR::IO::XML::xmlElement("ModelSets").connect(root, true), "ModelSet0", names, nullptr);
        document.writeToFile(base + "case.xml");
        ortho = base + "case.ortho";
        VYR::IO::ioFile::writeToZipFile(
            ortho, {"case.xml", names[0], names[1]}, {base + "case.xml", base + names[0], base + names[1]});
    }
};

const caseFiles& files()
{
    static const caseFiles f;
    return f;
}

// ---------------------------------------------------------------- opening

void BM_openOrthoipad(benchmark::State& state)
{
    const caseFiles& f = files();
    orthoWorkSheet sheet;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(f.orthoipad.data());
    for (auto _ : state) {
        sheet.clear();
        if (!readOrthoipadCase(bytes, f.orthoipad.size(), sheet, nullptr))
            return state.SkipWithError("the buffer was refused");
        benchmark::DoNotOptimize(sheet.getModelSet(0).mesh(1).fn());
    }
    state.counters["faces"] = double(sheet.getModelSet(0).mesh(0).fn() + sheet.getModelSet(0).mesh(1).fn());
}
BENCHMARK(BM_openOrthoipad)->Unit(benchmark::kMillisecond);

void BM_openOrtho(benchmark::State& state)
{
    const caseFiles& f = files();
    orthoWorkSheet sheet;
    for (auto _ : state) {
        openOrthoCaseFile(sheet, f.ortho, 0);
        if (sheet.getModelSet(0).mesh(1).fn() == 0)
            return state.SkipWithError("the archive was refused");
    }
    state.counters["faces"] = double(sheet.getModelSet(0).mesh(0).fn() + sheet.getModelSet(0).mesh(1).fn());
}
BENCHMARK(BM_openOrtho)->Unit(benchmark::kMillisecond);

// Whether a reader gave both arches whole: their vertex and face counts.
bool readWhole(benchmark::State& state, std::size_t upperVertices, std::size_t upperFaces, std::size_t lowerVertices,
    std::size_t lowerFaces)
{
    const caseFiles& f = files();
    if (upperVertices == f.upper.positions.size() && upperFaces == f.upper.faceCount()
        && lowerVertices == f.lower.positions.size() && lowerFaces == f.lower.faceCount())
        return true;
    state.SkipWithError("the reader did not give the arches whole");
    return false;
}

void BM_readPly_Ours(benchmark::State& state)
{
    const caseFiles& f = files();
    editMeshNode upper, lower;
    for (auto _ : state) {
        upper.readPlyFromFile(f.upperPly, nullptr);
        lower.readPlyFromFile(f.lowerPly, nullptr);
        upper.computeVertexFaceNormalizedNormals(true);
        lower.computeVertexFaceNormalizedNormals(true);
        benchmark::DoNotOptimize(lower.fn());
    }
    readWhole(state, upper.vn(), upper.fn(), lower.vn(), lower.fn());
}
BENCHMARK(BM_readPly_Ours)->Unit(benchmark::kMillisecond);

#ifdef PLENVUE_HAVE_OPEN3D
void BM_readPly_Open3D(benchmark::State& state)
{
    const caseFiles& f = files();
    std::size_t counts[4] = {};
    for (auto _ : state) {
        int k = 0;
        for (const std::string* path : {&f.upperPly, &f.lowerPly}) {
            open3d::geometry::TriangleMesh mesh;
            open3d::io::ReadTriangleMeshOptions options;
            open3d::io::ReadTriangleMesh(*path, mesh, options);
            mesh.ComputeVertexNormals();
            counts[k++] = mesh.vertices_.size();
            counts[k++] = mesh.triangles_.size();
        }
    }
    readWhole(state, counts[0], counts[1], counts[2], counts[3]);
}
BENCHMARK(BM_readPly_Open3D)->Unit(benchmark::kMillisecond);
#endif

#ifdef PLENVUE_HAVE_OPENMESH
void BM_readPly_OpenMesh(benchmark::State& state)
{
    using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
    const caseFiles& f = files();
    std::size_t counts[4] = {};
    for (auto _ : state) {
        int k = 0;
        for (const std::string* path : {&f.upperPly, &f.lowerPly}) {
            Mesh mesh;
            mesh.request_face_normals();
            mesh.request_vertex_normals();
            OpenMesh::IO::Options options = OpenMesh::IO::Options::Binary | OpenMesh::IO::Options::MSB;
            OpenMesh::IO::read_mesh(mesh, *path, options);
            mesh.update_normals();
            counts[k++] = mesh.n_vertices();
            counts[k++] = mesh.n_faces();
        }
    }
    readWhole(state, counts[0], counts[1], counts[2], counts[3]);
}
BENCHMARK(BM_readPly_OpenMesh)->Unit(benchmark::kMillisecond);
#endif

void BM_plainRead(benchmark::State& state)
{
    const caseFiles& f = files();
    for (auto _ : state) {
        for (const std::string* path : {&f.upperPly, &f.lowerPly}) {
            void* data = nullptr;
            std::uint32_t length = 0;
            VYR::IO::ioFile::readFromFile(*path, data, length, true);
            benchmark::DoNotOptimize(length);
            std::free(data);
        }
    }
}
BENCHMARK(BM_plainRead)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- picking

// Both arches in a worksheet, seen from above and in front as a clinician
// looks at them, with 1000 pixels spread over the window.
struct pickScene {
    orthoWorkSheet sheet;
    testing_support::recordingRenderer renderer;
    std::vector<std::pair<int, int>> pixels;
    pickScene()
    {
        const caseFiles& f = files();
        orthoModelSet& set = sheet.getOrthoModelSet(0);
        set.mesh(0).getEditMesh()->buildFromTriangles(f.upper.positions, f.upper.triangles);
        set.mesh(1).getEditMesh()->buildFromTriangles(f.lower.positions, f.lower.triangles);
        set.setFlag(modelSet::LOADED);
        VYR::MATH::axisAlignedBox3<float> box;
        for (const P& p : f.lower.positions)
            box.add(p);
        const P c = box.getCenter();
        VYR::MATH::matrix4<float> projection;
        projection.setPerspectiveLHRad(0.8f, float(WIDTH) / float(HEIGHT), 1.0f, 500.0f);
        renderer.viewport.set(0, 0, WIDTH, HEIGHT, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        renderer.setCameraState(projection, VYR::MATH::matrix4<float>::getLookAtLH(c + P(0, -50, 70), c, P(0, 0, 1)));
        VYR::RENDERING::renderingContext context(&renderer, nullptr);
        for (unsigned i = 0; i < 2; ++i) {
            set.mesh(i).updateRenderMatrix(&context);
            set.mesh(i).computeFABBTree(editMeshNode::TREE_LEAF_SIZE);
        }
        for (int j = 0; j < 25; ++j)
            for (int i = 0; i < 40; ++i)
                pixels.push_back({WIDTH / 4 + i * WIDTH / 80, HEIGHT / 4 + j * HEIGHT / 50});
    }
};

pickScene& scene()
{
    static pickScene s;
    return s;
}

void BM_pick(benchmark::State& state)
{
    pickScene& s = scene();
    unsigned hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& [x, y] : s.pixels) {
            P hit;
            hits += s.sheet.pickPoint(hit, -1, x, y);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_pick)->Unit(benchmark::kMicrosecond);

void BM_pick_Embree(benchmark::State& state)
{
    pickScene& s = scene();
    const caseFiles& f = files();
    const VYR::MATH::SPATIAL::triangleArrays upper{
        f.upper.positions.data(), unsigned(f.upper.positions.size()), f.upper.triangles.data(), f.upper.faceCount()};
    const VYR::MATH::SPATIAL::triangleArrays lower{
        f.lower.positions.data(), unsigned(f.lower.positions.size()), f.lower.triangles.data(), f.lower.faceCount()};
    const VYR::BENCH::embreeScene scenes[2] = {VYR::BENCH::embreeScene(upper), VYR::BENCH::embreeScene(lower)};
    std::vector<VYR::MATH::ray3<float>> rays;
    // Our distance along each ray, infinite for a miss.
    std::vector<float> ours;
    for (const auto& [x, y] : s.pixels) {
        P origin, direction;
        s.sheet.getModelSet(0).mesh(0).pickRay(x, y, origin, direction);
        rays.emplace_back(origin, direction);
        P hit;
        ours.push_back(s.sheet.pickPoint(hit, -1, x, y) ? (hit - origin).length() : INFINITY);
    }
    std::vector<float> nearest(rays.size(), INFINITY);
    unsigned hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            float best = INFINITY;
            for (const auto& e : scenes) {
                float t;
                if (VYR::BENCH::embreeRay(e, rays[i], t) != ~0u && t < best)
                    best = t;
            }
            nearest[i] = best;
            hits += best < INFINITY;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    // Embree's t counts in direction lengths: both distances as lengths.
    unsigned differ = 0;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const float t = nearest[i] * rays[i].direction.length();
        if (std::isinf(t) != std::isinf(ours[i]) || (!std::isinf(t) && std::fabs(t - ours[i]) > 1e-3f * (1 + t)))
            ++differ;
    }
    state.counters["differ"] = differ;
    // A grazing ray along a silhouette may go either way.
    if (differ > rays.size() / 200)
        state.SkipWithError("Embree's hits differ from ours");
}
BENCHMARK(BM_pick_Embree)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the load worker

struct workerInput {
    archMesh big;
    archMesh small;
    workerInput()
        : big(VYR::BENCH::makeArchSurface(WORKER_FACES, 3, true, 20))
        , small(VYR::BENCH::makeClosedArchMesh(20000 / VYR::BENCH::sizeDivisor, 4))
    {
        // A second, small piece beside the arch, as a scan's stray fragment.
        archMesh stray = VYR::BENCH::makeClosedArchMesh(4000, 5);
        const auto base = unsigned(big.positions.size());
        for (const P& p : stray.positions)
            big.positions.push_back(p * 0.1f + P(0, 0, 40));
        for (std::uint32_t v : stray.triangles)
            big.triangles.push_back(base + v);
    }
};

const workerInput& worker()
{
    static const workerInput w;
    return w;
}

// The sizes of a mesh's holes (border vertices each), ascending.
std::vector<unsigned> holeSizes(editMeshNode& m)
{
    std::vector<unsigned> sizes;
    VYR::MESH::POSTPROCESSING::getHoleSizes(&m, sizes);
    return sizes;
}

std::vector<unsigned> holeSizes(const SurfaceMesh& sm)
{
    std::vector<SurfaceMesh::Halfedge_index> cycles;
    PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
    std::vector<unsigned> sizes;
    for (auto h : cycles)
        sizes.push_back(unsigned(CGAL::halfedges_around_face(h, sm).size()));
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// What both load steps must give for the big arch: one piece and no hole
// the rule fills left open.
bool loadedWell(const std::vector<unsigned>& holes, std::size_t pieces)
{
    return pieces == 1 && (holes.empty() || holes.front() > 80);
}

// The faces each side gave the big arch, for the comparison of the two rows.
double ourFacesOut = 0, cgalFacesOut = 0;

bool facesAgree(benchmark::State& state)
{
    if (ourFacesOut > 0 && cgalFacesOut > 0 && std::fabs(ourFacesOut - cgalFacesOut) > 0.25 * ourFacesOut) {
        const std::string what = "the two load steps give face counts more than 25% apart: "
            + std::to_string(long(ourFacesOut)) + " and " + std::to_string(long(cgalFacesOut));
        state.SkipWithError(what.c_str());
        return false;
    }
    return true;
}

void BM_loadWorker(benchmark::State& state)
{
#ifdef PLENVUE_HAVE_MESH_OPERATIONS
    // The processing library's decimator, as the program installs it at start-up.
    VYR::MESH::POSTPROCESSING::installMeshOperations();
#endif
    const workerInput& w = worker();
    editMeshNode upper, lower;
    upper.getEditMesh()->buildFromTriangles(w.big.positions, w.big.triangles);
    lower.getEditMesh()->buildFromTriangles(w.small.positions, w.small.triangles);
    orthoWorkSheet sheet;
    sheet.loadFaceLimit = 500000u / VYR::BENCH::sizeDivisor;
    for (auto _ : state) {
        if (!sheet.loadFromMeshes({&upper, &lower}))
            return state.SkipWithError("the load failed");
    }
    editMeshNode& out = sheet.getModelSet(0).mesh(0);
    std::vector<unsigned> pieces;
    out.countIsolatePieces(pieces);
    if (!loadedWell(holeSizes(out), pieces.size()))
        return state.SkipWithError("the big arch kept a small hole or a second piece");
    ourFacesOut = double(out.fn());
    if (!facesAgree(state))
        return;
    state.counters["faces_in"] = double(upper.fn());
    state.counters["faces_out"] = ourFacesOut;
    state.counters["decimator"] = VYR::MESH::EDITING::getDecimator() ? 1 : 0;
}
BENCHMARK(BM_loadWorker)->Unit(benchmark::kMillisecond)->Iterations(1);

SurfaceMesh toSurfaceMesh(const archMesh& a)
{
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const P& p : a.positions)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (unsigned f = 0; f < a.faceCount(); ++f)
        sm.add_face(v[a.triangles[3 * f]], v[a.triangles[3 * f + 1]], v[a.triangles[3 * f + 2]]);
    return sm;
}

// The worker's steps on one mesh, in CGAL: the largest piece, decimation
// above the limit, degenerate faces out, normals, then holes of up to 40
// border vertices triangulated and of 41 to 80 refined and faired.
void cgalLoadStep(SurfaceMesh& sm, unsigned faceLimit, bool decimate)
{
    PMP::keep_largest_connected_components(sm, 1);
    sm.collect_garbage();
    if (decimate && sm.number_of_faces() > faceLimit) {
        // CGAL counts edges: a closed triangle mesh has 3/2 edges a face.
        CGAL::Surface_mesh_simplification::Count_stop_predicate<SurfaceMesh> stop(3 * faceLimit / 2);
        CGAL::Surface_mesh_simplification::edge_collapse(sm, stop);
        sm.collect_garbage();
    }
    PMP::remove_degenerate_faces(sm);
    sm.collect_garbage();
    auto normals = sm.add_property_map<SurfaceMesh::Vertex_index, Kernel::Vector_3>("v:normal").first;
    PMP::compute_vertex_normals(sm, normals);
    std::vector<SurfaceMesh::Halfedge_index> cycles;
    PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
    bool filled = false;
    for (auto h : cycles) {
        const auto n = CGAL::halfedges_around_face(h, sm).size();
        std::vector<SurfaceMesh::Face_index> faces;
        std::vector<SurfaceMesh::Vertex_index> vertices;
        if (n <= 40)
            PMP::triangulate_hole(sm, h, std::back_inserter(faces));
        else if (n <= 80)
            PMP::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces), std::back_inserter(vertices));
        else
            continue;
        filled = true;
    }
    if (filled)
        PMP::compute_vertex_normals(sm, normals);
}

void BM_loadWorker_CGAL(benchmark::State& state)
{
#ifdef PLENVUE_HAVE_MESH_OPERATIONS
    VYR::MESH::POSTPROCESSING::installMeshOperations();
#endif
    // Decimated as ours is: only when the program has a decimator.
    const bool decimate = VYR::MESH::EDITING::getDecimator() != nullptr;
    const unsigned faceLimit = 500000u / VYR::BENCH::sizeDivisor;
    const workerInput& w = worker();
    const SurfaceMesh upperIn = toSurfaceMesh(w.big), lowerIn = toSurfaceMesh(w.small);
    SurfaceMesh upper, lower;
    for (auto _ : state) {
        state.PauseTiming();
        upper = upperIn;
        lower = lowerIn;
        state.ResumeTiming();
        cgalLoadStep(upper, faceLimit, decimate);
        cgalLoadStep(lower, faceLimit, decimate);
        benchmark::DoNotOptimize(lower.number_of_faces());
    }
    auto pieceOf = upper.add_property_map<SurfaceMesh::Face_index, std::size_t>("f:piece").first;
    const std::size_t pieces = PMP::connected_components(upper, pieceOf);
    if (!loadedWell(holeSizes(upper), pieces))
        return state.SkipWithError("the big arch kept a small hole or a second piece");
    cgalFacesOut = double(upper.number_of_faces());
    if (!facesAgree(state))
        return;
    state.counters["faces_in"] = double(upperIn.number_of_faces());
    state.counters["faces_out"] = cgalFacesOut;
}
BENCHMARK(BM_loadWorker_CGAL)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
