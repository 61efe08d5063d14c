// PCL's point-to-plane ICP for the registration benchmark.
#include "bench/registrationPeers.h"

#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/registration/icp.h>

namespace VYR::BENCH {

// Aligns a sample of the source points to the full target cloud by ICP over points with normals,
// and returns PCL's final transform transposed into the engine's matrix.
MATH::matrix4<float> pclPointToPlane(const peerInput& in)
{
    using cloud = pcl::PointCloud<pcl::PointNormal>;
    auto toPoint = [](const MATH::point3<float>& p, const MATH::point3<float>& n) {
        pcl::PointNormal q;
        q.x = p.x;
        q.y = p.y;
        q.z = p.z;
        q.normal_x = n.x;
        q.normal_y = n.y;
        q.normal_z = n.z;
        return q;
    };
    cloud::Ptr source(new cloud), target(new cloud);
    const std::vector<unsigned> picked = peerSample(unsigned(in.sourcePoints->size()), in.sampleCount);
    source->reserve(picked.size());
    // The picks index points and normals alike, so sourceNormals must be at least as long as
    // sourcePoints.
    for (unsigned i : picked)
        source->push_back(toPoint((*in.sourcePoints)[i], (*in.sourceNormals)[i]));
    target->reserve(in.targetPoints->size());
    for (std::size_t i = 0; i < in.targetPoints->size(); ++i)
        target->push_back(toPoint((*in.targetPoints)[i], (*in.targetNormals)[i]));
    pcl::IterativeClosestPointWithNormals<pcl::PointNormal, pcl::PointNormal> icp;
    icp.setInputSource(source);
    icp.setInputTarget(target);
    icp.setMaxCorrespondenceDistance(in.maxDistance);
    // Caps the iterations; the other stopping thresholds keep PCL's defaults.
    icp.setMaximumIterations(in.iterations);
    // align() needs somewhere to write the moved source; only the transform is used afterwards.
    cloud aligned;
    icp.align(aligned);
    const Eigen::Matrix4f t = icp.getFinalTransformation();
    // PCL moves column vectors: our matrix is its transpose.
    MATH::matrix4<float> m;
    // Row r of t fills every fourth element from r on: t(0, 1) goes to m.m[4].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[4 * c + r] = t(r, c);
    return m;
}

} // namespace VYR::BENCH
