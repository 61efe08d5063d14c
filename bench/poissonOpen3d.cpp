// Open3D's Poisson reconstruction for the reconstruction benchmark.
#include "bench/poissonPeers.h"

#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>

namespace VYR::BENCH {

// Runs Open3D's Poisson reconstruction on a double-precision copy of the oriented points and
// expands its indexed mesh into three float corners per triangle, repeating shared vertices.
std::vector<MATH::point3<float>> open3dPoisson(const orientedPoints& in, int depth, float scale)
{
    open3d::geometry::PointCloud cloud;
    cloud.points_.reserve(in.positions.size());
    cloud.normals_.reserve(in.normals.size());
    for (const auto& p : in.positions)
        cloud.points_.emplace_back(p.x, p.y, p.z);
    for (const auto& n : in.normals)
        cloud.normals_.emplace_back(n.x, n.y, n.z);
    // Width 0 leaves the resolution to depth, false turns the linear fit off, and 1 is the thread
    // count; the densities are not used.
    auto [mesh, densities]
        = open3d::geometry::TriangleMesh::CreateFromPointCloudPoisson(cloud, size_t(depth), 0, scale, false, 1);
    std::vector<MATH::point3<float>> out;
    out.reserve(mesh->triangles_.size() * 3);
    for (const auto& t : mesh->triangles_)
        for (int k = 0; k < 3; ++k) {
            const auto& v = mesh->vertices_[std::size_t(t[k])];
            out.emplace_back(float(v.x()), float(v.y()), float(v.z()));
        }
    return out;
}

} // namespace VYR::BENCH
