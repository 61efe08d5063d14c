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
//   decimation to 500k when a decimator is installed, cleaning, hole
//   filling); beside loadWorker_CGAL: keep_largest_connected_components,
//   edge_collapse to 500k and triangulate_refine_and_fair_hole on every hole
//   of at most 80 border vertices.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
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
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"
#include "platform/dialog/scriptedProvider.h"
#if __has_include("engine/postprocessing/editing.h")
#include "engine/postprocessing/editing.h"
#define PLENVUE_HAVE_MESH_OPERATIONS 1
#endif
#include "platform/fs/files.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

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
}
BENCHMARK(BM_readPly_Ours)->Unit(benchmark::kMillisecond);

#ifdef PLENVUE_HAVE_OPEN3D
void BM_readPly_Open3D(benchmark::State& state)
{
    const caseFiles& f = files();
    for (auto _ : state) {
        for (const std::string* path : {&f.upperPly, &f.lowerPly}) {
            open3d::geometry::TriangleMesh mesh;
            open3d::io::ReadTriangleMeshOptions options;
            open3d::io::ReadTriangleMesh(*path, mesh, options);
            mesh.ComputeVertexNormals();
            benchmark::DoNotOptimize(mesh.triangles_.size());
        }
    }
}
BENCHMARK(BM_readPly_Open3D)->Unit(benchmark::kMillisecond);
#endif

#ifdef PLENVUE_HAVE_OPENMESH
void BM_readPly_OpenMesh(benchmark::State& state)
{
    using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
    const caseFiles& f = files();
    for (auto _ : state) {
        for (const std::string* path : {&f.upperPly, &f.lowerPly}) {
            Mesh mesh;
            mesh.request_face_normals();
            mesh.request_vertex_normals();
            OpenMesh::IO::Options options = OpenMesh::IO::Options::Binary | OpenMesh::IO::Options::MSB;
            OpenMesh::IO::read_mesh(mesh, *path, options);
            mesh.update_normals();
            benchmark::DoNotOptimize(mesh.n_faces());
        }
    }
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
    for (const auto& [x, y] : s.pixels) {
        P origin, direction;
        s.sheet.getModelSet(0).mesh(0).pickRay(x, y, origin, direction);
        rays.emplace_back(origin, direction);
    }
    unsigned hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& r : rays) {
            float best = INFINITY;
            for (const auto& e : scenes) {
                float t;
                if (VYR::BENCH::embreeRay(e, r, t) != ~0u && t < best)
                    best = t;
            }
            hits += best < INFINITY;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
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
    state.counters["faces_in"] = double(upper.fn());
    state.counters["faces_out"] = double(sheet.getModelSet(0).mesh(0).fn());
    state.counters["decimator"] = VYR::MESH::EDITING::getDecimator() ? 1 : 0;
}
BENCHMARK(BM_loadWorker)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_loadWorker_CGAL(benchmark::State& state)
{
    const workerInput& w = worker();
    SurfaceMesh base;
    {
        std::vector<SurfaceMesh::Vertex_index> v;
        for (const P& p : w.big.positions)
            v.push_back(base.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        for (unsigned f = 0; f < w.big.faceCount(); ++f)
            base.add_face(v[w.big.triangles[3 * f]], v[w.big.triangles[3 * f + 1]], v[w.big.triangles[3 * f + 2]]);
    }
    SurfaceMesh sm;
    for (auto _ : state) {
        state.PauseTiming();
        sm = base;
        state.ResumeTiming();
        PMP::keep_largest_connected_components(sm, 1);
        sm.collect_garbage();
        CGAL::Surface_mesh_simplification::Count_stop_predicate<SurfaceMesh> stop(500000 / VYR::BENCH::sizeDivisor);
        CGAL::Surface_mesh_simplification::edge_collapse(sm, stop);
        sm.collect_garbage();
        std::vector<SurfaceMesh::Halfedge_index> cycles;
        PMP::extract_boundary_cycles(sm, std::back_inserter(cycles));
        for (auto h : cycles) {
            unsigned n = 0;
            for (auto hh : CGAL::halfedges_around_face(h, sm)) {
                (void)hh;
                ++n;
            }
            if (n > 80)
                continue;
            std::vector<SurfaceMesh::Face_index> faces;
            std::vector<SurfaceMesh::Vertex_index> vertices;
            PMP::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces), std::back_inserter(vertices));
        }
        benchmark::DoNotOptimize(sm.number_of_faces());
    }
    state.counters["faces_in"] = double(base.number_of_faces());
    state.counters["faces_out"] = double(sm.number_of_faces());
}
BENCHMARK(BM_loadWorker_CGAL)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
