// Open3D's raycasting scene distances, for the distance benchmark.
#include "bench/meshProcessingPeers.h"

#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>
#include <open3d/t/geometry/TriangleMesh.h>
#include <omp.h>

namespace VYR::BENCH {

// Builds a raycasting scene from the target mesh and asks it for the unsigned distance from each
// query point to the surface. Results come back as one float per point, in query order.
void open3dDistances(const plainMesh& target, const std::vector<float>& queries, std::vector<float>& out)
{
    namespace core = open3d::core;
    // Limits OpenMP work; the 1 passed to ComputeDistance limits the query itself.
    omp_set_num_threads(1);
    const core::Tensor vertices(target.xyz, {std::int64_t(target.vertexCount()), 3}, core::Float32);
    const core::Tensor triangles(target.indices, {std::int64_t(target.faceCount()), 3}, core::UInt32);
    open3d::t::geometry::RaycastingScene scene;
    scene.AddTriangles(vertices, triangles);
    // Queries are packed x, y, z: 3000 floats give a 1000 by 3 tensor.
    const core::Tensor points(queries, {std::int64_t(queries.size() / 3), 3}, core::Float32);
    const core::Tensor d = scene.ComputeDistance(points, 1);
    out.assign(d.GetDataPtr<float>(), d.GetDataPtr<float>() + d.NumElements());
}

} // namespace VYR::BENCH
