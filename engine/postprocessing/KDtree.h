// The point kd-tree of the mesh distances: built over an array of points
// that must outlive it, asked for the nearest stored point under a squared
// distance limit, optionally skipping points a predicate rejects.
#pragma once

#include "engine/math/point3.h"
#include "engine/spatial/kdTree.h"

#include <set>

namespace VYR::MESH::POSTPROCESSING {

class KDtree {
public:
    // The predicate over stored points (three floats): true when the point
    // may be returned.
    using CompatFunc = MATH::SPATIAL::kdTreeCompatFunc;

    KDtree(unsigned count, const MATH::point3<float>* points);
    KDtree(const KDtree&) = delete;
    KDtree& operator=(const KDtree&) = delete;

    // The nearest stored point strictly nearer than √maxDistanceSquared that
    // compat accepts (null: every point), or null. A limit of zero or less
    // becomes the squared half-diagonal of all points' box.
    const float* closestPoint(const float* point, float maxDistanceSquared, const CompatFunc* compat = nullptr) const;
    const float* closestPoint(
        const MATH::point3<float>& point, float maxDistanceSquared, const CompatFunc* compat = nullptr) const
    {
        return closestPoint(&point.x, maxDistanceSquared, compat);
    }
    // Half the diagonal of the box of the points (0 without points).
    float rootRadius() const { return tree.rootRadius(); }

private:
    MATH::SPATIAL::kdTree tree;
};

// Accepts the points whose offset from base, counted in floats (three times
// the point's index), is not in the set.
class NotInSet : public KDtree::CompatFunc {
public:
    NotInSet(const float* base, const std::set<int>* offsets) : base(base), offsets(offsets) { }
    bool operator()(const float* point) const override { return offsets->count(int(point - base)) == 0; }

    const float* base;
    const std::set<int>* offsets;
};

} // namespace VYR::MESH::POSTPROCESSING
