// Point kd-tree of a scan whose nodes also carry a cone around the normals of
// their points: closest-point queries look only at points within 45 degrees
// of the query normal and skip whole subtrees whose cone cannot hold one.
// The tree keeps indices; every query passes the point and normal arrays.
// The root built by buildKdTree also keeps a flat copy of the tree with the
// points and normals in leaf order, which findNearest walks when it is given
// the arrays the tree was built over: the same nodes in the same order with
// the same tests, so it finds the same point, only without chasing pointers.
#pragma once

#include "engine/math/point3.h"

#include <memory>

class KDindtree {
public:
    using point = VYR::MATH::point3<float>;

    // Builds over indices[0..n) (reordered in place); n must be at least 1.
    KDindtree(const point* points, const point* normals, int* indices, int n);
    virtual ~KDindtree();
    KDindtree(const KDindtree&) = delete;
    KDindtree& operator=(const KDindtree&) = delete;

    // Updates bestIndex and bestDistance with a strictly closer point whose
    // normal is within 45 degrees of queryNormal; true when the ball of
    // radius bestDistance around query lies inside this node's box.
    bool search(const point* points, const point* normals, const point& query, const point& queryNormal, int& bestIndex,
        float& bestDistance) const;
    // search on this node; true when bestDistance changed. A caller that
    // asks again for nearly the same point passes the same hint each time:
    // it keeps the leaf the last walk reached first, and the next walk
    // starts near it and ends once the ball of the answer lies inside a
    // node's cell. The answer is the same with or without it; -1 is no hint.
    // found, when given and a point was found, receives its position and
    // normal (found[0], found[1]).
    bool findNearest(const point* points, const point* normals, const point& query, const point& queryNormal,
        int& bestIndex, float& bestDistance, int* hint = nullptr, point* found = nullptr) const;

    // Asks the cache for what a lookup with this hint reads first: the
    // hint's node, or with deep (once the node is in) its cones and points.
    void prefetch(int hint, bool deep) const;

    static void mergeNormalCone(point& axis, const point& direction, float& angle, float a, float b);
    static bool ballWithinBounds(const point& query, const point& minCorner, const point& maxCorner, float radius);
    static bool boundsOverlapBall(const point& query, const point& minCorner, const point& maxCorner, float radius);
    static int partitionIndices(const point* points, int* indices, int n, int axis, float value);

    int splitAxis = 0;
    float splitValue = 0.0f;
    point minCorner;
    point maxCorner;
    int count = 0;
    KDindtree* left = nullptr;
    KDindtree* right = nullptr;
    int* indices = nullptr;
    point coneAxis;
    float coneAngle = 0.0f;
    float coneCosLimit = 0.0f;

    // Leaves hold at most this many indices.
    static constexpr int leafSize = 16;
    static constexpr double normalLimit = 0.70710684530167545;

private:
    void makeLeaf(const point* normals, const int* source, int n);

    friend KDindtree* buildKdTree(const point* points, const point* normals, int n);
    struct flatTree;
    // Set on a root made by buildKdTree only.
    std::unique_ptr<const flatTree> flat;
};

// The root over the indices 0..n-1; null for n = 0.
KDindtree* buildKdTree(const KDindtree::point* points, const KDindtree::point* normals, int n);
