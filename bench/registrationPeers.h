// The peer libraries the registration benchmark times against ours, each in
// its own source so their headers never meet. Every peer aligns the source
// points onto the target points and normals and returns the motion in our
// row-vector convention (p' = p * m), starting from the identity.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

#include <vector>

namespace VYR::BENCH {

struct peerInput {
    const std::vector<MATH::point3<float>>* sourcePoints = nullptr;
    const std::vector<MATH::point3<float>>* sourceNormals = nullptr;
    const std::vector<MATH::point3<float>>* targetPoints = nullptr;
    const std::vector<MATH::point3<float>>* targetNormals = nullptr;
    unsigned sampleCount = 0; // source points drawn (seeded); 0 keeps every one
    int iterations = 30;      // the peers' default criteria stop at 30
    double maxDistance = 1.0; // pairing radius, millimetres
};

// Seeded subset of `count` of `total` indices (all of them when count is 0
// or not smaller), in increasing order.
std::vector<unsigned> peerSample(unsigned total, unsigned count);

#ifdef PLENVUE_HAVE_OPEN3D
// Open3D RegistrationICP with TransformationEstimationPointToPlane; OpenMP
// held to one thread. Criteria: relative fitness and RMSE 1e-6, at most
// `iterations` steps.
MATH::matrix4<float> open3dPointToPlane(const peerInput& in);
#endif

#ifdef PLENVUE_HAVE_PCL
// PCL IterativeClosestPointWithNormals (point-to-plane linear least squares).
MATH::matrix4<float> pclPointToPlane(const peerInput& in);
#endif

} // namespace VYR::BENCH
