// CGAL's edge-collapse simplification with the Garland-Heckbert plane
// policies, and the Loop subdivision of the benchmark inputs.
#include "bench/meshProcessingPeers.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Bounded_normal_change_placement.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/subdivision_method_3.h>

namespace VYR::BENCH {

namespace {

using kernel = CGAL::Simple_cartesian<double>;
using surfaceMesh = CGAL::Surface_mesh<kernel::Point_3>;

// Carries a mesh from flat arrays into CGAL's half-edge structure, lets the library change it
// there, and writes flat arrays again. Both entry points use the same pair of converters;
// decimation fills a separate output, while subdivision overwrites the mesh it was given. Vertices
// are added before faces, since a face names its corners by the handles collected in v.
void toSurfaceMesh(const plainMesh& in, surfaceMesh& sm)
{
    std::vector<surfaceMesh::Vertex_index> v;
    v.reserve(in.vertexCount());
    for (unsigned i = 0; i < in.vertexCount(); ++i)
        v.push_back(sm.add_vertex({in.xyz[3 * i], in.xyz[3 * i + 1], in.xyz[3 * i + 2]}));
    for (unsigned f = 0; f < in.faceCount(); ++f)
        sm.add_face(v[in.indices[3 * f]], v[in.indices[3 * f + 1]], v[in.indices[3 * f + 2]]);
}

void fromSurfaceMesh(surfaceMesh& sm, plainMesh& out)
{
    // Collapsed elements are only marked as removed until this call. Compacting them makes vertex
    // indices run from 0 without gaps, in the order of the loop below, so vi.idx() is also the
    // position in out.xyz.
    sm.collect_garbage();
    out.xyz.clear();
    out.indices.clear();
    for (auto vi : sm.vertices()) {
        const auto& p = sm.point(vi);
        out.xyz.insert(out.xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
    }
    for (auto f : sm.faces())
        for (auto vi : CGAL::vertices_around_face(sm.halfedge(f), sm))
            out.indices.push_back(std::uint32_t(vi.idx()));
}

} // namespace

// The stop counts edges, not faces: a target of 100000 faces ends near 150000 edges. Border edges
// belong to one face only, so an open mesh stops somewhat below the face target.
bool cgalDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out)
{
    namespace SMS = CGAL::Surface_mesh_simplification;
    surfaceMesh sm;
    toSurfaceMesh(in, sm);
    using policies = SMS::GarlandHeckbert_plane_policies<surfaceMesh, kernel>;
    policies gh(sm);
    // Refuses a placement that would turn nearby face normals too far, so candidates can run out
    // before the edge count is reached.
    SMS::Bounded_normal_change_placement<policies::Get_placement> placement(gh.get_placement());
    // Edges of a closed surface: three halves a face.
    SMS::Count_stop_predicate<surfaceMesh> stop(std::size_t(targetFaces) * 3 / 2);
    SMS::edge_collapse(sm, stop, CGAL::parameters::get_cost(gh.get_cost()).get_placement(placement));
    fromSurfaceMesh(sm, out);
    return true;
}

bool loopSubdivide(plainMesh& mesh, unsigned levels)
{
    surfaceMesh sm;
    toSurfaceMesh(mesh, sm);
    // Each level splits a triangle into four: 1000 faces become 16000 at levels = 2.
    CGAL::Subdivision_method_3::Loop_subdivision(sm, CGAL::parameters::number_of_iterations(int(levels)));
    fromSurfaceMesh(sm, mesh);
    return true;
}

} // namespace VYR::BENCH
