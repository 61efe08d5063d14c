// A kd-tree over 3D points in float, built once over references to
// caller-owned positions (three consecutive floats each) and asked for the
// nearest point to a query point within a distance limit, optionally
// skipping points a filter rejects. The mesh processing's KDtree owns one
// and feeds it the positions of a mesh; the positions must outlive the tree.
//
// Build: each inner node keeps the ball around its points (the middle of
// their bounding box and half its diagonal) and splits its points at the
// box's middle on the longest axis (z wins ties with the largest extent, y
// over x when z is smaller); points below the split value go to child1. When
// that would leave a side empty (coinciding points, or a box too thin to
// halve in float) the node splits at the median by count instead, with the
// median's coordinate as its split value. Leaves hold at most 7 points.
//
// Query: the strict nearest point under the limit (a point at exactly the
// limit is not returned; between equal distances the first one met wins),
// visiting the child on the query's side of the split first (child1 when the
// query lies on the split plane) and the other only when the split plane is
// nearer than the best distance so far.
//
// Storage: one flat node table, one reference list and a copy of the
// points' coordinates in the same order, which the queries read so that a
// leaf's points lie side by side; no recursion, so a degenerate point set
// cannot exhaust the call stack. A built tree is read-only: queries with
// separate records may run at once.
#pragma once

#include <cstdint>
#include <vector>

namespace VYR::MATH::SPATIAL {

// Decides whether a point may be returned (the filter of a query).
class kdTreeCompatFunc {
public:
    virtual ~kdTreeCompatFunc() = default;
    virtual bool operator()(const float* point) const = 0;
};

// One node: count 0 for an inner node, else the number of points (1 to 7)
// of a leaf, which are refs[first .. first + count - 1] of the tree. A leaf
// keeps half the diagonal of its points' box too, so that a tree of a few
// points still has a root radius.
struct kdTreeNode {
    std::int32_t count = 0;
    union {
        struct {
            float center[3];
            float radius;
            std::int32_t axis;
            float split;
            std::uint32_t child1;
            std::uint32_t child2;
        } inner;
        struct {
            std::uint32_t first;
            float radius;
        } leaf;
    };
    kdTreeNode() : inner{} { }
};

// The traversal record, filled by the caller: point, filter (or null) and
// closestSquared = limit², closestDistance = limit, closest = null.
struct kdTreeQuery {
    const float* point = nullptr;
    const float* closest = nullptr;
    float closestDistance = 0;
    float closestSquared = 0;
    const kdTreeCompatFunc* filter = nullptr;

    // Starts a query for p with the distance limit.
    void start(const float* p, float limit, const kdTreeCompatFunc* f = nullptr)
    {
        point = p;
        closest = nullptr;
        closestDistance = limit;
        closestSquared = limit * limit;
        filter = f;
    }
};

class kdTree {
public:
    // Node 0 is the root; empty before a build or for no points.
    std::vector<kdTreeNode> nodes;
    // The point references in leaf order.
    std::vector<const float*> refs;
    // The coordinates of refs[i] at coords[3i .. 3i + 2], taken at the build.
    std::vector<float> coords;

    // Builds over refs[0 .. n-1], which it reorders in place (a permutation of
    // the input); the tree keeps its own copy of the references.
    void build(const float** points, unsigned n);
    // Updates closest, closestDistance and closestSquared of the record.
    void ballQuery(kdTreeQuery& query) const;
    bool empty() const { return nodes.empty(); }
    // Half the diagonal of the box of all points (0 for an empty tree).
    float rootRadius() const
    {
        return nodes.empty() ? 0.0f : nodes[0].count > 0 ? nodes[0].leaf.radius : nodes[0].inner.radius;
    }
    // Bytes held by the tree itself (positions not included).
    std::size_t memoryBytes() const
    {
        return nodes.capacity() * sizeof(kdTreeNode) + refs.capacity() * sizeof(const float*)
            + coords.capacity() * sizeof(float);
    }
};

inline void kdTreeBuild(kdTree& tree, const float** points, unsigned n) { tree.build(points, n); }
inline void kdTreeBallQuery(const kdTree& tree, kdTreeQuery& query) { tree.ballQuery(query); }

} // namespace VYR::MATH::SPATIAL
