/*
 * Turns an array of point references into a flat table of nodes and finds the nearest point from
 * it. The build works through a list of index ranges, permuting the caller's array so that a
 * node's range splits into two adjacent ranges for its children. References and coordinates are
 * copied out only once that order is final, so a leaf's start index fits both copies. The query
 * descends from node 0 and shrinks the best distance in its record, which in turn decides which
 * balls and split planes can still be skipped.
 */
#include "engine/spatial/kdTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/spatial/traversalStack.h"

namespace VYR::MATH::SPATIAL {

namespace {

constexpr unsigned LEAF_POINTS = 7;

// NaN sorts last, so that the median split has a strict weak order.
inline float orderKey(float v) { return v != v ? INFINITY : v; }

// Half the diagonal of the box of a leaf's points.
float leafRadius(const float* const* points, std::uint32_t count)
{
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            // The running bound must stay the first argument: std::min and std::max return the
            // first one when the comparison with a NaN is false, so a NaN coordinate leaves the
            // bounds alone. An axis with nothing but NaN keeps lo above hi and adds nothing to the
            // diagonal below.
            lo[k] = std::min(lo[k], points[i][k]);
            hi[k] = std::max(hi[k], points[i][k]);
        }
    float d2 = 0;
    for (int k = 0; k < 3; ++k)
        if (lo[k] <= hi[k])
            d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    return 0.5f * std::sqrt(d2);
}

} // namespace

void kdTree::build(const float** points, unsigned n)
{
    nodes.clear();
    refs.clear();
    coords.clear();
    if (n == 0)
        return;
    nodes.reserve(2 * (n / 4 + 1));
    struct task {
        std::uint32_t id, begin, end;
    };
    std::vector<task> work;
    nodes.emplace_back();
    work.push_back({0, 0, n});
    while (!work.empty()) {
        const task t = work.back();
        work.pop_back();
        const std::uint32_t count = t.end - t.begin;
        // A range here is never empty, since n = 0 has returned and a split leaves points on both
        // sides. That matters because a count of 0 marks an inner node.
        if (count <= LEAF_POINTS) {
            nodes[t.id].count = std::int32_t(count);
            nodes[t.id].leaf.first = t.begin;
            // Read by rootRadius when the root itself is a leaf; ballQuery scans a leaf without
            // testing its radius.
            nodes[t.id].leaf.radius = leafRadius(points + t.begin, count);
            continue;
        }
        // Bounds, ignoring unordered coordinates.
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (std::uint32_t i = t.begin; i < t.end; ++i)
            for (int k = 0; k < 3; ++k) {
                const float v = points[i][k];
                if (v < lo[k])
                    lo[k] = v;
                if (v > hi[k])
                    hi[k] = v;
            }
        // An axis with only NaN coordinates still has its infinite start values; zeroing it gives
        // centre 0 and extent 0 instead of a NaN centre and radius.
        for (int k = 0; k < 3; ++k)
            if (!(lo[k] <= hi[k]))
                lo[k] = hi[k] = 0;
        kdTreeNode node;
        node.count = 0;
        float scale = 0;
        for (int k = 0; k < 3; ++k) {
            node.inner.center[k] = 0.5f * (lo[k] + hi[k]);
            scale += std::fabs(node.inner.center[k]);
        }
        const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        // Widened by the rounding of the centre and the sum, so that every point
        // lies inside the ball the query prunes with.
        const float radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        node.inner.radius = radius + 4.0f * FLT_EPSILON * (radius + scale);
        int axis = 2;
        if (dx > dy && dx > dz)
            axis = 0;
        else if (dx <= dy && dy > dz)
            axis = 1;
        node.inner.axis = axis;
        float split = node.inner.center[axis];

        std::uint32_t left = t.begin;
        // Signed and 64 bits wide, because the scan may step to one before the range, which is -1
        // when t.begin is 0.
        std::int64_t right = std::int64_t(t.end) - 1;
        for (;;) {
            while (left < t.end && points[left][axis] < split)
                ++left;
            while (right >= std::int64_t(t.begin) && !(points[right][axis] < split))
                --right;
            if (right < std::int64_t(left))
                break;
            std::swap(points[left], points[right]);
            ++left;
            --right;
        }
        // Points in [t.begin, left) lie below the split; the rest, NaN included, do not.
        std::uint32_t middle = left;
        if (middle == t.begin || middle == t.end) {
            // Nothing below the middle of the box (or nothing at or above it):
            // split by count at the median, which always halves.
            middle = t.begin + count / 2;
            std::nth_element(points + t.begin, points + middle, points + t.end,
                [axis](const float* a, const float* b) { return orderKey(a[axis]) < orderKey(b[axis]); });
            // Points equal to the median may now lie on both sides. The query's gap stays a valid
            // lower bound, as child1 holds nothing above the split and child2 nothing below it.
            // Eight coinciding points become two leaves of four.
            split = points[middle][axis];
        }
        node.inner.split = split;
        node.inner.child1 = std::uint32_t(nodes.size());
        node.inner.child2 = node.inner.child1 + 1;
        // Stored before the table grows, as emplace_back may move the nodes; the children then
        // take the two indices just recorded.
        nodes[t.id] = node;
        nodes.emplace_back();
        nodes.emplace_back();
        work.push_back({node.inner.child2, middle, t.end});
        work.push_back({node.inner.child1, t.begin, middle});
    }
    refs.assign(points, points + n);
    coords.resize(std::size_t(n) * 3);
    for (unsigned i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            coords[3 * std::size_t(i) + std::size_t(k)] = points[i][k];
}

void kdTree::ballQuery(kdTreeQuery& q) const
{
    if (nodes.empty())
        return;
    const float* p = q.point;
    // The far children still to visit, each entered only when its split
    // plane, gap away, is nearer than the best distance by then (a NaN gap
    // never is). The near child is entered at once.
    struct entry {
        std::uint32_t id;
        float gap;
    };
    DETAIL::traversalStack<entry> stack;
    std::uint32_t id = 0;
    for (;;) {
        const kdTreeNode& node = nodes[id];
        if (node.count > 0) {
            const std::uint32_t first = node.leaf.first;
            const float* c = coords.data() + 3 * std::size_t(first);
            bool taken = false;
            for (std::int32_t i = 0; i < node.count; ++i, c += 3) {
                const float dx = c[0] - p[0], dy = c[1] - p[1], dz = c[2] - p[2];
                const float d2 = dx * dx + dy * dy + dz * dz;
                // A NaN distance fails this test. The filter is asked only about points that would
                // improve the result.
                if (d2 < q.closestSquared) {
                    const float* ref = refs[first + std::uint32_t(i)];
                    if (!q.filter || (*q.filter)(ref)) {
                        q.closestSquared = d2;
                        q.closest = ref;
                        taken = true;
                    }
                }
            }
            // Inside a leaf only the square decides; the distance follows the
            // last point taken.
            if (taken)
                q.closestDistance = std::sqrt(q.closestSquared);
        } else {
            const float cx = node.inner.center[0] - p[0], cy = node.inner.center[1] - p[1],
                        cz = node.inner.center[2] - p[2];
            const float reach = node.inner.radius + q.closestDistance;
            // By the triangle inequality, a ball whose centre is at least radius plus best
            // distance away holds nothing nearer. With radius 3, best 5 and a centre 10 away, 100
            // < 64 fails and the node is skipped.
            if (cx * cx + cy * cy + cz * cz < reach * reach) {
                // With the split at 5 and the query at 3, child1 is entered and child2 waits with
                // gap 2; if child1 yields a point at 1.5, child2 is dropped when popped.
                const float myd = node.inner.split - p[node.inner.axis];
                if (myd >= 0.0f) {
                    stack.push({node.inner.child2, myd});
                    id = node.inner.child1;
                } else {
                    stack.push({node.inner.child1, -myd});
                    id = node.inner.child2;
                }
                continue;
            }
        }
        for (;;) {
            if (stack.empty())
                return;
            const entry e = stack.pop();
            if (e.gap < q.closestDistance) {
                id = e.id;
                break;
            }
        }
    }
}

} // namespace VYR::MATH::SPATIAL
