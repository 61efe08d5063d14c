// OpenMesh's Decimater with the quadric module, for the decimation benchmark.
#include "bench/meshProcessingPeers.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>

namespace VYR::BENCH {

// Builds OpenMesh's half-edge mesh from the arrays, collapses edges in order of quadric error, and
// writes the surviving elements back. The decimater works on the mesh in place, so the steps from
// module setup to compaction must keep their order.
bool openMeshDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out)
{
    using mesh = OpenMesh::TriMesh_ArrayKernelT<>;
    mesh m;
    std::vector<mesh::VertexHandle> v;
    v.reserve(in.vertexCount());
    for (unsigned i = 0; i < in.vertexCount(); ++i)
        v.push_back(m.add_vertex(mesh::Point(in.xyz[3 * i], in.xyz[3 * i + 1], in.xyz[3 * i + 2])));
    for (unsigned f = 0; f < in.faceCount(); ++f)
        m.add_face(v[in.indices[3 * f]], v[in.indices[3 * f + 1]], v[in.indices[3 * f + 2]]);
    OpenMesh::Decimater::DecimaterT<mesh> decimater(m);
    OpenMesh::Decimater::ModQuadricT<mesh>::Handle quadric;
    decimater.add(quadric);
    // Without an error bound the module ranks collapses instead of just allowing or forbidding
    // them; initialize() needs one such ranking module.
    decimater.module(quadric).unset_max_err();
    if (!decimater.initialize())
        return false;
    // The 0 is the vertex limit, so the face target decides when to stop.
    decimater.decimate_to_faces(0, targetFaces);
    // Removes the elements marked as deleted, so vh.idx() below matches the order in which
    // positions are written.
    m.garbage_collection();
    out.xyz.clear();
    out.indices.clear();
    for (const auto& vh : m.vertices()) {
        const auto& p = m.point(vh);
        out.xyz.insert(out.xyz.end(), {p[0], p[1], p[2]});
    }
    for (const auto& fh : m.faces())
        for (const auto& vh : m.fv_range(fh))
            out.indices.push_back(std::uint32_t(vh.idx()));
    return true;
}

} // namespace VYR::BENCH
