// Open3D's point-to-plane ICP for the registration benchmark.
#include "bench/registrationPeers.h"

#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#include <omp.h>

namespace VYR::BENCH {

// Aligns a sample of the source points to the full target cloud by point-to-plane ICP from an
// identity start, and returns the transform transposed into the engine's float matrix.
MATH::matrix4<float> open3dPointToPlane(const peerInput& in)
{
    namespace reg = open3d::pipelines::registration;
    // Stays in force for later OpenMP regions started from this thread, not just for this call.
    omp_set_num_threads(1);
    open3d::geometry::PointCloud source, target;
    const std::vector<unsigned> picked = peerSample(unsigned(in.sourcePoints->size()), in.sampleCount);
    source.points_.reserve(picked.size());
    for (unsigned i : picked) {
        const auto& p = (*in.sourcePoints)[i];
        source.points_.emplace_back(p.x, p.y, p.z);
    }
    target.points_.reserve(in.targetPoints->size());
    target.normals_.reserve(in.targetNormals->size());
    for (const auto& p : *in.targetPoints)
        target.points_.emplace_back(p.x, p.y, p.z);
    // Must follow the order of the target points, as Open3D pairs the two arrays by index; the
    // source needs no normals.
    for (const auto& n : *in.targetNormals)
        target.normals_.emplace_back(n.x, n.y, n.z);
    const reg::RegistrationResult result
        = reg::RegistrationICP(source, target, in.maxDistance, Eigen::Matrix4d::Identity(),
            reg::TransformationEstimationPointToPlane(), reg::ICPConvergenceCriteria(1e-6, 1e-6, in.iterations));
    // Open3D moves column vectors: our matrix is its transpose.
    MATH::matrix4<float> m;
    // The x translation, result (0, 3), lands in m.m[12].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[4 * c + r] = float(result.transformation_(r, c));
    return m;
}

} // namespace VYR::BENCH
