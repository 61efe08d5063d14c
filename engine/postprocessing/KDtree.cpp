/*
 * Builds a kd-tree over pointers into the caller's point array and answers nearest-point queries
 * with a stored pointer, or null.
 */
#include "engine/postprocessing/KDtree.h"

#include <cmath>
#include <vector>

namespace VYR::MESH::POSTPROCESSING {

KDtree::KDtree(unsigned count, const MATH::point3<float>* points)
{
    std::vector<const float*> refs(count);
    for (unsigned i = 0; i < count; ++i)
        refs[i] = &points[i].x;
    MATH::SPATIAL::kdTreeBuild(tree, refs.data(), count);
}

const float* KDtree::closestPoint(const float* point, float maxDistanceSquared, const CompatFunc* compat) const
{
    if (tree.empty())
        return nullptr;
    // Written as a negation so that a NaN limit also falls back to the root radius; a radius of 5
    // gives a limit of 25.
    if (!(maxDistanceSquared > 0.0f)) {
        const float r = tree.rootRadius();
        maxDistanceSquared = r * r;
    }
    MATH::SPATIAL::kdTreeQuery q;
    q.start(point, std::sqrt(maxDistanceSquared), compat);
    q.closestSquared = maxDistanceSquared;
    MATH::SPATIAL::kdTreeBallQuery(tree, q);
    return q.closest;
}

} // namespace VYR::MESH::POSTPROCESSING
