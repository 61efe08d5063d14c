// The section and measures tools' model copy (a triangle-mesh copy of an
// edit-mesh node with its normals) against OpenMesh copying a mesh and
// updating its face and vertex normals, on generated arches of 500k
// triangles.
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/toolModels.h"
#include "bench/archMesh.h"
#include "engine/editing/editMeshNode.h"

#include <benchmark/benchmark.h>

#ifdef PLENVUE_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

using VYR::MESH::EDITING::editMeshNode;

namespace {

// The size asked of the generator; the faces counters report what each mesh really holds.
constexpr unsigned FACES = 500000;

// Built on the first call and then shared, so both benchmarks copy the same geometry.
const VYR::BENCH::archMesh& arch()
{
    static const VYR::BENCH::archMesh mesh = VYR::BENCH::makeClosedArchMesh(FACES, 3);
    return mesh;
}

void BM_addSectionModel(benchmark::State& state)
{
    editMeshNode node;
    node.getEditMesh()->buildFromTriangles(arch().positions, arch().triangles);
    applicationInterface app("", "bench", "/nonexistent/");
    applicationSettings settings;
    app.settings = &settings;
    for (auto _ : state) {
        // A fresh list each pass keeps models from piling up and makes front() the one just added.
        toolModelList list;
        addSectionModel(&app, list, &node, VYR::CORE::color(0, 255, 0, 255));
        benchmark::DoNotOptimize(list.models.front()->fn());
    }
    // settings is declared after app and so destroyed first; clearing the pointer keeps app's
    // destructor from seeing a dangling one.
    app.settings = nullptr;
    state.counters["faces"] = double(node.fn());
}
BENCHMARK(BM_addSectionModel)->Unit(benchmark::kMillisecond);

#ifdef PLENVUE_HAVE_OPENMESH
void BM_openMeshCopyAndNormals(benchmark::State& state)
{
    using mesh = OpenMesh::TriMesh_ArrayKernelT<>;
    mesh source;
    std::vector<OpenMesh::VertexHandle> v;
    for (const auto& p : arch().positions)
        v.push_back(source.add_vertex({p.x, p.y, p.z}));
    // Each three consecutive indices form one triangle, and the bound skips an incomplete triple
    // at the end.
    for (std::size_t t = 0; t + 2 < arch().triangles.size(); t += 3)
        source.add_face(v[arch().triangles[t]], v[arch().triangles[t + 1]], v[arch().triangles[t + 2]]);
    for (auto _ : state) {
        mesh copy(source);
        // update_normals fills only the normals that have been requested. The source has none, so
        // each copy pays for allocating them as well as computing them.
        copy.request_face_normals();
        copy.request_vertex_normals();
        copy.update_normals();
        benchmark::DoNotOptimize(copy.n_faces());
    }
    state.counters["faces"] = double(source.n_faces());
}
BENCHMARK(BM_openMeshCopyAndNormals)->Unit(benchmark::kMillisecond);
#endif

} // namespace
