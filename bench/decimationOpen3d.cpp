// Open3D's quadric decimation, for the decimation benchmark.
#include "bench/meshProcessingPeers.h"

#include <limits>
#include <open3d/geometry/TriangleMesh.h>
#include <omp.h>

namespace VYR::BENCH {

// Copies the arrays into an Open3D triangle mesh, decimates it on one OpenMP thread and copies the
// new mesh back. The output is cleared only after a result exists, so a false return leaves it as
// it was.
bool open3dDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out)
{
    // The setting outlives this call and also holds for later OpenMP regions started from the
    // calling thread.
    omp_set_num_threads(1);
    open3d::geometry::TriangleMesh m;
    m.vertices_.reserve(in.vertexCount());
    for (unsigned i = 0; i < in.vertexCount(); ++i)
        m.vertices_.emplace_back(in.xyz[3 * i], in.xyz[3 * i + 1], in.xyz[3 * i + 2]);
    m.triangles_.reserve(in.faceCount());
    for (unsigned f = 0; f < in.faceCount(); ++f)
        m.triangles_.emplace_back(int(in.indices[3 * f]), int(in.indices[3 * f + 1]), int(in.indices[3 * f + 2]));
    // An infinite error bound leaves the face count as the limit; 1.0 is the weight of border
    // edges.
    const auto r = m.SimplifyQuadricDecimation(int(targetFaces), std::numeric_limits<double>::infinity(), 1.0);
    if (!r)
        return false;
    out.xyz.clear();
    out.indices.clear();
    for (const auto& p : r->vertices_)
        out.xyz.insert(out.xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
    for (const auto& t : r->triangles_)
        out.indices.insert(out.indices.end(), {std::uint32_t(t.x()), std::uint32_t(t.y()), std::uint32_t(t.z())});
    return true;
}

} // namespace VYR::BENCH
