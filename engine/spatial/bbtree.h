// The AABB tree inside every spatial index over mesh faces or vertices, also
// walked directly by the editable meshes: a binary tree of axis-aligned
// boxes over a list of element indices that the build permutes so that every
// leaf owns one contiguous run of it.
//
// Build. Face trees: top-down binned surface-area heuristic: every node
// longer than the leaf size is split where 16 bins per axis (over the
// centres of the faces' boxes) predict the cheapest traversal, or at the
// median when all those centres coincide; every box is the exact bound of
// the faces below it, and the root's also holds the face keys (centroids)
// widened by 1e-6. Vertex trees: top-down
// spatial bisection: a node whose run is longer than the leaf size is cut
// at the midpoint of its longest box extent (ties: x over the others, y over
// z) and its run partitioned in place by the positions; keys equal to the
// split value go left, unordered (NaN) keys go right; an empty side gets no
// node; a run that halving cannot separate (all keys equal, or a cell that
// no longer shrinks in float) stays one oversized leaf. Vertex leaf boxes
// then grow to hold their positions and the growth is carried to every
// ancestor, so a box always contains what lies below it.
//
// Storage: one flat node table in pre-order (the root is node 0, a node's
// first child follows it) and one index list, plus two copies the
// traversals read: a compact 32-byte record per node (box and links), and
// for the nearest searches the tree opened to four children a node, their
// boxes side by side so that one node test checks four boxes; over faces
// given as vertex index triples, the triples again in the order of the index
// list, so that a leaf's corners are read from one place. Leaf identifiers
// are node indices, valid until the next build; comparing two of them
// compares their places in pre-order. An owner that changes node boxes
// calls refit() before querying again.
//
// Traversals run over an explicit stack and never recurse. The leaf
// collectors set bit 0 of the visit flags of the nodes they enter (an
// atomic store, so concurrent queries stay well defined); every other query
// (the element queries of the indexes, the nearest searches) only reads the
// tree, so any number of threads may run them on one tree at a time.
//
// The element adaptor W supplies (see elementWraps.h):
//   static constexpr bool isFace;       face tree or vertex tree
//   unsigned count() const;             number of elements
//   point3<float> key(unsigned i) const;         partition key
//   template <class F> void forEachBoundPoint(unsigned i, F f) const;
//                                       every point the element spans
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <immintrin.h>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/point3.h"
#include "engine/math/ray3.h"
#include "engine/spatial/elementWraps.h"
#include "engine/spatial/intersection.h"
#include "engine/spatial/screenProjection.h"
#include "engine/spatial/traversalStack.h"

namespace VYR::MATH::SPATIAL {

// One node of the table. Inner nodes have first = last = -1; a leaf holds
// indices[first .. last]. A child link of -1 means no child.
struct bbnode {
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t parent = -1;
    float max[3] = {-1, -1, -1};
    float min[3] = {1, 1, 1};
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::uint16_t depth = 0;
    // Set to 1 by an owner that moved the elements of this leaf, cleared when
    // it recomputes the box; the build and the queries never read it.
    std::uint16_t refitFlag = 0;
    // Bit 0: entered by a query traversal since the build.
    std::uint32_t visitFlags = 0;

    bool isLeaf() const { return first != -1 && last != -1 && last - first + 1 != 0; }
    bool hasChildren() const { return left != -1 || right != -1; }
    // Number of elements of a leaf; 0 for an inner node.
    unsigned elementCount() const { return first != -1 && last >= first ? unsigned(last - first + 1) : 0u; }
    // Whether max < min on some axis.
    bool boxIsEmpty() const { return max[0] < min[0] || max[1] < min[1] || max[2] < min[2]; }
    // A box that is empty becomes the point; otherwise it grows to hold it.
    void extendMaxMinBox(const float p[3])
    {
        if (boxIsEmpty()) {
            for (int k = 0; k < 3; ++k)
                min[k] = max[k] = p[k];
            return;
        }
        for (int k = 0; k < 3; ++k) {
            if (p[k] < min[k])
                min[k] = p[k];
            if (p[k] > max[k])
                max[k] = p[k];
        }
    }
    axisAlignedBox3<float> box() const { return {min[0], min[1], min[2], max[0], max[1], max[2]}; }
};

// The traversal copy of a node: its box, and either its run (a leaf: first
// element position and count > 0) or its children (count 0: the first child
// is the next node, the second one is `second`, -1 when there is one child).
// A node with neither (the root of a tree over nothing) has count -1.
struct packedNode {
    float min[3];
    std::int32_t second;
    float max[3];
    std::int32_t count;
};
static_assert(sizeof(packedNode) == 32);

// Four children's boxes in lanes, for testing them at once. A child is a
// wide node (>= 0), the leaf ~child of the node table (< 0), or EMPTY. For
// a leaf, run holds its first index position (low 24 bits) and element
// count (high 8 bits), or -1 when they do not fit.
struct alignas(64) wideNode {
    static constexpr std::int32_t EMPTY = std::numeric_limits<std::int32_t>::min();
    float minX[4], minY[4], minZ[4], maxX[4], maxY[4], maxZ[4];
    std::int32_t child[4];
    std::int32_t run[4];
};
static_assert(sizeof(wideNode) == 128);

namespace DETAIL {

// Per-axis bounds that ignore unordered (NaN) coordinates.
struct boundsAccumulator {
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()};
    void add(const point3<float>& p)
    {
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k])
                lo[k] = p[k];
            if (p[k] > hi[k])
                hi[k] = p[k];
        }
    }
    bool axisEmpty(int k) const { return !(lo[k] <= hi[k]); }
};

} // namespace DETAIL

template <class W> class bbtree {
public:
    // The adaptor the tree was built over; null before the first build.
    const W* elem = nullptr;
    // Every element index exactly once after a build, leaf runs contiguous.
    std::vector<std::uint32_t> indices;
    // The node table; empty when the tree is empty, else node 0 is the root.
    std::vector<bbnode> nodes;
    // What the traversals read: nodes[i]'s box and links, compactly.
    std::vector<packedNode> packed;
    // What the nearest searches read: the same tree with every node opened to
    // up to four children, their boxes side by side.
    std::vector<wideNode> wide;
    // Over faces that are vertex index triples (the adaptor has
    // cornerIndices): the triples of the faces in the order of the index list,
    // so that the corners of a leaf's faces lie together; empty otherwise. The
    // triples are those of the last build; the positions they name are read as
    // they are at the query.
    static constexpr bool hasCornerTriples = requires(const W& w) { w.cornerIndices(0u); };
    std::vector<std::uint32_t> corners;

    bbtree() = default;
    virtual ~bbtree() = default;
    bbtree(const bbtree&) = default;
    bbtree& operator=(const bbtree&) = default;

    // ---- Construction.

    // Discards the old tree and builds one over elements 0 .. n-1 of elem;
    // reserve is the capacity kept for the index list (at least n). A leaf
    // size of 0 acts as 1.
    void build(const W* elem, unsigned n, unsigned reserve, unsigned leafSize);
    // Drops every node; the index list stays.
    void releaseNodes()
    {
        nodes.clear();
        nodes.shrink_to_fit();
        packed.clear();
        packed.shrink_to_fit();
        wide.clear();
        wide.shrink_to_fit();
    }
    bool hasRoot() const { return !nodes.empty(); }
    // The root's box; the tree must have a root.
    axisAlignedBox3<float> getRootBBox() const { return nodes[0].box(); }
    // The node of a leaf identifier (or any node index).
    const bbnode& node(unsigned id) const { return nodes[id]; }
    bbnode& node(unsigned id) { return nodes[id]; }
    // Grows every inner box to hold its children's boxes, bottom-up, and
    // refreshes the traversal copy; for an owner that recomputed leaf boxes
    // after moving elements.
    void refit();
    // For a vertex tree after the listed vertices moved: marks the leaves
    // that hold them, gives each marked leaf the box of its current
    // positions, and grows again only the ancestors of a changed node, from
    // their children's boxes. Vertices no leaf holds are skipped; an empty
    // list changes nothing.
    void refitMovedVertices(const std::vector<unsigned>& vertices);

    // ---- Leaf collectors: append the identifiers of the leaves whose box and
    // whose ancestors' boxes pass the test, depth first, left before right.

    // The whole line through origin (boxes behind it pass); touching counts.
    void collectLeavesOnRay(const point3<float>& origin, const point3<float>& direction, std::vector<unsigned>& leaves);
    // As above with every box grown by thickness on each side.
    void collectLeavesOnThickRay(
        const point3<float>& origin, const point3<float>& direction, float thickness, std::vector<unsigned>& leaves);
    // Squared distance from centre to the box at most radius².
    void collectLeavesInSphere(const point3<float>& center, float radius, std::vector<unsigned>& leaves);
    // Closed box holds the point.
    void collectLeavesAtPoint(const point3<float>& p, std::vector<unsigned>& leaves);
    // The box reaches the plane n·x = h (within float rounding and EPSILON, so
    // that no face the plane test accepts is lost).
    void collectLeavesOnPlane(const point3<float>& normal, float constant, std::vector<unsigned>& leaves);
    // Closed boxes overlap (touching counts).
    void collectLeavesInBox(const axisAlignedBox3<float>& box, std::vector<unsigned>& leaves);
    // Counters: the number of leaves the collector would append. The ray
    // counters leave the visit flags alone.
    unsigned countLeavesOnRay(const point3<float>& origin, const point3<float>& direction);
    unsigned countLeavesOnThickRay(const point3<float>& origin, const point3<float>& direction, float thickness);
    unsigned countLeavesInSphere(const point3<float>& center, float radius);
    unsigned countLeavesInBox(const axisAlignedBox3<float>& box);

    // Screen space: the window bounds of the box's eight projected corners
    // meet the rectangle, or the circle's bounding square. A box with a corner
    // at or behind the eye passes (its projection is unbounded). The
    // rectangle counter leaves the visit flags alone.
    void collectLeavesInScreenRect(
        const screenRect& rect, const screenProjection& projection, std::vector<unsigned>& leaves);
    void collectLeavesInScreenCircle(
        const screenCircle& circle, const screenProjection& projection, std::vector<unsigned>& leaves);
    unsigned countLeavesInScreenRect(const screenRect& rect, const screenProjection& projection);
    unsigned countLeavesInScreenCircle(const screenCircle& circle, const screenProjection& projection);

    // Every leaf in pre-order, appended.
    unsigned getLeaves(std::vector<unsigned>& leaves) const;

    // ---- Generic traversal, for the queries built on the tree.

    // Calls leaf(id) for every leaf whose box and ancestors pass test(node),
    // in pre-order. Only with markVisits does it write to the tree.
    template <class NodeTest, class LeafFn> void traverse(NodeTest&& test, LeafFn&& leaf, bool markVisits);
    template <class NodeTest, class LeafFn> void traverse(NodeTest&& test, LeafFn&& leaf) const;
    // Branch and bound: calls element(index) for the elements of the leaves in
    // order of their box distance to p, nearer child first, skipping every box
    // farther than best, which element lowers as it finds nearer elements.
    template <class ElementFn> void nearest(const point3<float>& p, const float& best, ElementFn&& element) const;
    // The same along the whole line through origin: calls leaf(id, first,
    // count) (the leaf and its run of indices) for the leaves in order of the smallest |t| of their box's stretch of the line
    // (origin + t·direction), skipping every box whose stretch lies farther
    // than bestT, which leaf lowers as it finds hits.
    template <class LeafFn>
    void nearestOnLine(
        const point3<float>& origin, const point3<float>& direction, const float& bestT, LeafFn&& leaf) const;
    // The first hit ahead of origin along direction, for a caller that
    // measures hits by their distance from origin: calls leaf(id, first,
    // count) for the leaves whose box the whole line crosses (touching
    // counts, as collectLeavesOnRay) and that reach the half-space ahead of
    // origin, nearer boxes (by their distance from origin) first, skipping
    // every box farther from origin than the square root of bestSquared,
    // which leaf lowers as it finds hits. A hit inside an element's box at a
    // squared distance up to bestSquared is never skipped, wherever the
    // rounding of the element test puts it off the line. True when any leaf
    // was called.
    template <class LeafFn>
    bool nearestAhead(
        const point3<float>& origin, const point3<float>& direction, const float& bestSquared, LeafFn&& leaf) const;

    // Box tests, shared by collectors, counters and element queries.
    // The slab test on the box as stored (grown by the thickness): touching
    // counts and the whole line through the origin is followed, so boxes
    // behind the origin pass. A ray lying in a slab's plane keeps that slab.
    struct rayTest {
        __m128 origin, inverse, grow;
        rayTest(const point3<float>& o, const point3<float>& direction, float thickness)
        {
            origin = _mm_setr_ps(o.x, o.y, o.z, 0.0f);
            inverse = _mm_setr_ps(1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z, 0.0f);
            grow = _mm_setr_ps(thickness, thickness, thickness, 0.0f);
        }
        // The stretch [t0, t1] of the line inside the box; false when it misses.
        template <class N> bool interval(const N& n, float& t0, float& t1) const
        {
            const __m128 mn = _mm_setr_ps(n.min[0], n.min[1], n.min[2], 0.0f);
            const __m128 mx = _mm_setr_ps(n.max[0], n.max[1], n.max[2], 0.0f);
            return slabs(mn, mx, t0, t1);
        }
        bool interval(const packedNode& n, float& t0, float& t1) const
        {
            // Lanes 0 to 2 are the box; the fourth (the links) is masked below.
            return slabs(_mm_loadu_ps(n.min), _mm_loadu_ps(n.max), t0, t1);
        }
        bool slabs(__m128 mn, __m128 mx, float& t0, float& t1) const
        {
            const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(mn, grow), origin), inverse);
            const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(mx, grow), origin), inverse);
            // 0·inf (the origin on a slab plane of a parallel ray: the line lies
            // in that plane) is NaN; such a slab, like the unused fourth lane,
            // holds the whole line.
            const __m128 keep = _mm_and_ps(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)), _mm_cmpord_ps(a, b));
            const __m128 inf = _mm_set1_ps(INFINITY), ninf = _mm_set1_ps(-INFINITY);
            __m128 near = _mm_or_ps(_mm_and_ps(keep, _mm_min_ps(a, b)), _mm_andnot_ps(keep, ninf));
            __m128 far = _mm_or_ps(_mm_and_ps(keep, _mm_max_ps(a, b)), _mm_andnot_ps(keep, inf));
            near = _mm_max_ps(near, _mm_shuffle_ps(near, near, _MM_SHUFFLE(2, 3, 0, 1)));
            near = _mm_max_ps(near, _mm_shuffle_ps(near, near, _MM_SHUFFLE(1, 0, 3, 2)));
            far = _mm_min_ps(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(2, 3, 0, 1)));
            far = _mm_min_ps(far, _mm_shuffle_ps(far, far, _MM_SHUFFLE(1, 0, 3, 2)));
            const float lo = _mm_cvtss_f32(near), hi = _mm_cvtss_f32(far);
            t0 = lo;
            t1 = hi;
            // Rounding of the two plane crossings may not cut away a touching box.
            return lo <= hi || lo - hi <= 4.8e-7f * (std::fabs(lo) + std::fabs(hi));
        }
        template <class N> bool operator()(const N& n) const
        {
            float t0, t1;
            return interval(n, t0, t1);
        }
    };
    struct sphereTest {
        point3<float> c;
        float r2;
        template <class N> bool operator()(const N& n) const
        {
            float d2 = 0;
            for (int k = 0; k < 3; ++k) {
                if (c[k] < n.min[k]) {
                    const float d = c[k] - n.min[k];
                    d2 += d * d;
                } else if (c[k] > n.max[k]) {
                    const float d = c[k] - n.max[k];
                    d2 += d * d;
                }
            }
            return d2 <= r2;
        }
    };
    struct pointTest {
        point3<float> p;
        template <class N> bool operator()(const N& n) const
        {
            return n.min[0] <= p.x && p.x <= n.max[0] && n.min[1] <= p.y && p.y <= n.max[1] && n.min[2] <= p.z
                && p.z <= n.max[2];
        }
    };
    struct planeTest {
        point3<float> n;
        float h;
        template <class N> bool operator()(const N& b) const
        {
            // The extreme values of n·x over the box, with a margin for the
            // rounding of the element test's n·v - h and its EPSILON.
            float lo = 0, hi = 0, scale = std::fabs(h);
            for (int k = 0; k < 3; ++k) {
                const float a = n[k] * b.min[k], c = n[k] * b.max[k];
                lo += a < c ? a : c;
                hi += a < c ? c : a;
                scale += std::fabs(a) > std::fabs(c) ? std::fabs(a) : std::fabs(c);
            }
            const float slack = mathBase<float>::EPSILON() * (1.0f + 8.0f * scale);
            return lo - slack <= h && h <= hi + slack;
        }
    };
    struct screenTest {
        const screenProjection& projection;
        float x0, x1, y0, y1;
        screenTest(const screenProjection& p, float minX, float maxX, float minY, float maxY)
            : projection(p)
            , x0(minX)
            , x1(maxX)
            , y0(minY)
            , y1(maxY)
        {
            // Corners of a box and points inside it are rounded differently on
            // their way to the window; the margin keeps the filter conservative.
            const float margin = 1e-4f * (std::fabs(p.width) + std::fabs(p.height)) + 1e-3f;
            x0 -= margin;
            x1 += margin;
            y0 -= margin;
            y1 += margin;
        }
        template <class N> bool operator()(const N& n) const
        {
            float lx = INFINITY, hx = -INFINITY, ly = INFINITY, hy = -INFINITY;
            for (unsigned c = 0; c < 8; ++c) {
                const point3<float> corner(
                    (c & 1) ? n.max[0] : n.min[0], (c & 2) ? n.max[1] : n.min[1], (c & 4) ? n.max[2] : n.min[2]);
                float sx, sy, depth;
                if (!(projection.project(corner, sx, sy, depth) > 0.0f))
                    return true;
                if (sx < lx)
                    lx = sx;
                if (sx > hx)
                    hx = sx;
                if (sy < ly)
                    ly = sy;
                if (sy > hy)
                    hy = sy;
            }
            return !(lx > x1 || hx < x0 || ly > y1 || hy < y0);
        }
    };
    struct boxTest {
        point3<float> mn, mx;
        template <class N> bool operator()(const N& n) const
        {
            return mx.x >= n.min[0] && mn.x <= n.max[0] && mx.y >= n.min[1] && mn.y <= n.max[1] && mx.z >= n.min[2]
                && mn.z <= n.max[2];
        }
    };

private:
    template <class NodeTest> void collect(NodeTest&& test, std::vector<unsigned>& leaves, bool markVisits)
    {
        traverse(
            test, [&](unsigned id) { leaves.push_back(id); }, markVisits);
    }
    template <class NodeTest> unsigned count(NodeTest&& test, bool markVisits)
    {
        unsigned c = 0;
        traverse(
            test, [&](unsigned) { ++c; }, markVisits);
        return c;
    }
    // One face during the build: its bounds (lanes x, y, z; the fourth lane
    // of lo holds the face index).
    struct alignas(16) faceRecord {
        float lo[4], hi[4];
    };
    void splitFaces(unsigned leafSize);
    // Splits records[begin, end) in two and returns where the second part
    // starts; centres holds the bounds of the run's doubled box centres on
    // entry and those of the two parts on return.
    std::uint32_t chooseFaceSplit(
        std::vector<faceRecord>& records, std::uint32_t begin, std::uint32_t end, __m128 (&centres)[2][2]);
    void splitVertices(unsigned leafSize);
    void growLeaf(bbnode& leaf);
    bool runIsInseparable(const bbnode& n) const;
    void toPreOrder();
    void syncPacked();
    void buildWide();
    // Both cache lines of a wide node.
    void prefetchWide(std::int32_t id) const
    {
        const char* p = reinterpret_cast<const char*>(&wide[id]);
        _mm_prefetch(p, _MM_HINT_T0);
        _mm_prefetch(p + 64, _MM_HINT_T0);
    }
    // What a leaf's elements are read from: its run of the index list (and of
    // the corner triples), from a wide node's packed run.
    void prefetchRun(std::int32_t run) const
    {
        const std::uint32_t first = std::uint32_t(run) & 0xffffffu;
        _mm_prefetch(reinterpret_cast<const char*>(&indices[first]), _MM_HINT_T0);
        if constexpr (hasCornerTriples) {
            const std::uint32_t* c = &corners[3 * std::size_t(first)];
            _mm_prefetch(reinterpret_cast<const char*>(c), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(c + 3 * (std::uint32_t(run) >> 24) - 1), _MM_HINT_T0);
        }
    }
    // The children of n whose lanes are set in mask, with their keys, into
    // passed (their nodes prefetched); how many.
    template <class Entry> int passChildren(const wideNode& n, int mask, const float* keys, Entry (&passed)[4]) const
    {
        const __m128i child = _mm_load_si128(reinterpret_cast<const __m128i*>(n.child));
        mask &= ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(child, _mm_set1_epi32(wideNode::EMPTY))));
        int count = 0;
        for (; mask; mask &= mask - 1) {
            const int k = __builtin_ctz(unsigned(mask));
            passed[count++] = {n.child[k], n.run[k], keys[k]};
            if (n.child[k] >= 0)
                prefetchWide(n.child[k]);
            else if (n.run[k] != -1)
                prefetchRun(n.run[k]);
        }
        return count;
    }
    void mark(unsigned id)
    {
        std::atomic_ref<std::uint32_t> flags(nodes[id].visitFlags);
        if (!(flags.load(std::memory_order_relaxed) & 1u))
            flags.fetch_or(1u, std::memory_order_relaxed);
    }
};

// ---------------------------------------------------------------- build

template <class W> void bbtree<W>::build(const W* adaptor, unsigned n, unsigned reserve, unsigned leafSize)
{
    releaseNodes();
    indices.clear();
    corners.clear();
    elem = nullptr;
    indices.reserve(reserve > n ? reserve : n);
    nodes.reserve(2u * (n / (leafSize ? leafSize : 1u)) + 8u);
    nodes.emplace_back();
    elem = adaptor;

    bbnode& root = nodes[0];
    root.first = 0;
    root.last = std::int32_t(n) - 1;
    if constexpr (W::isFace) {
        splitFaces(leafSize);
    } else {
        for (unsigned i = 0; i < n; ++i)
            indices.push_back(i);
        DETAIL::boundsAccumulator keys;
        for (unsigned i = 0; i < n; ++i)
            keys.add(elem->key(i));
        for (int k = 0; k < 3; ++k) {
            if (keys.axisEmpty(k))
                continue; // no ordered key on this axis: stays empty
            root.min[k] = keys.lo[k];
            root.max[k] = keys.hi[k];
        }
        splitVertices(leafSize);
        toPreOrder();
    }
    refit();
}

template <class W> bool bbtree<W>::runIsInseparable(const bbnode& n) const
{
    const point3<float> k0 = elem->key(indices[n.first]);
    for (std::int32_t i = n.first + 1; i <= n.last; ++i) {
        const point3<float> k = elem->key(indices[i]);
        for (int a = 0; a < 3; ++a)
            if (!(k[a] == k0[a]) && !(k[a] != k[a] && k0[a] != k0[a]))
                return false; // NaN matches NaN
    }
    return true;
}

template <class W> void bbtree<W>::growLeaf(bbnode& leaf)
{
    DETAIL::boundsAccumulator b;
    for (std::int32_t i = leaf.first; i <= leaf.last; ++i)
        elem->forEachBoundPoint(indices[i], [&](const point3<float>& p) { b.add(p); });
    float lo[3], hi[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        // An axis without ordered bounds reads as the empty box (1, -1).
        lo[k] = b.axisEmpty(k) ? 1.0f : b.lo[k];
        hi[k] = b.axisEmpty(k) ? -1.0f : b.hi[k];
        any = any || !b.axisEmpty(k);
    }
    // Vertex leaves grow only by positions; a face leaf with nothing to add
    // still takes the empty box's corners, which makes the box of a tree over
    // no faces [-1, 1].
    if (!W::isFace && !any)
        return;
    leaf.extendMaxMinBox(lo);
    leaf.extendMaxMinBox(hi);
}

template <class W>
std::uint32_t bbtree<W>::chooseFaceSplit(
    std::vector<faceRecord>& r, std::uint32_t begin, std::uint32_t end, __m128 (&centres)[2][2])
{
    constexpr int BINS = 16;
    // Faces are binned by the centres of their boxes (twice the centre, to
    // save a multiplication). minps/maxps keep the second operand when the
    // first is NaN.
    auto centre2 = [](const faceRecord& f) { return _mm_add_ps(_mm_load_ps(f.lo), _mm_load_ps(f.hi)); };
    const __m128 cmin = centres[0][0], cmax = centres[0][1];
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, cmin);
    _mm_store_ps(hi, cmax);
    // Binned along the axis of the widest spread of centres only: nearly the
    // quality of all three at a third of the work.
    float scale[3] = {0, 0, 0};
    int wide = -1;
    float widestExtent = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float extent = hi[k] - lo[k];
        if (extent > widestExtent && extent < INFINITY)
            widestExtent = extent, wide = k;
    }
    const bool any = wide >= 0;
    if (any)
        scale[wide] = float(BINS) * 0.99999f / widestExtent;
    // Bins of x (the centre's place times the scale): NaN goes to the first.
    auto binOf = [&](float x) { return int(x > 0.0f ? (x < float(BINS - 1) ? x : float(BINS - 1)) : 0.0f); };
    int bestAxis = -1, bestBin = 0;
    if (any) {
        struct bin {
            __m128 lo, hi;
            std::uint32_t count;
        };
        // Two sets of bins, for even and odd faces: neighbouring faces often
        // fall in one bin, and alternating sets keeps their updates apart.
        bin bins[2][1][BINS];
        for (int h = 0; h < 2; ++h)
            for (int b = 0; b < BINS; ++b)
                bins[h][0][b] = {_mm_set1_ps(INFINITY), _mm_set1_ps(-INFINITY), 0};
        const float base = lo[wide], sc = scale[wide];
        auto add = [&](bin(&set)[1][BINS], const faceRecord& f) {
            const __m128 flo = _mm_load_ps(f.lo), fhi = _mm_load_ps(f.hi);
            bin& t = set[0][binOf((f.lo[wide] + f.hi[wide] - base) * sc)];
            t.lo = _mm_min_ps(flo, t.lo);
            t.hi = _mm_max_ps(fhi, t.hi);
            ++t.count;
        };
        std::uint32_t i = begin;
        for (; i + 1 < end; i += 2) {
            add(bins[0], r[i]);
            add(bins[1], r[i + 1]);
        }
        if (i < end)
            add(bins[0], r[i]);
        for (int b = 0; b < BINS; ++b) {
            bins[0][0][b].lo = _mm_min_ps(bins[0][0][b].lo, bins[1][0][b].lo);
            bins[0][0][b].hi = _mm_max_ps(bins[0][0][b].hi, bins[1][0][b].hi);
            bins[0][0][b].count += bins[1][0][b].count;
        }
        auto area = [](__m128 a, __m128 b) {
            alignas(16) float e[4];
            _mm_store_ps(e, _mm_sub_ps(b, a));
            return e[0] * e[1] + e[1] * e[2] + e[2] * e[0];
        };
        float bestCost = INFINITY;
        for (int k = wide; k == wide; ++k) {
            // Costs of splitting after bin b: swept from the right, then the left.
            float rightCost[BINS];
            __m128 alo = _mm_set1_ps(INFINITY), ahi = _mm_set1_ps(-INFINITY);
            std::uint32_t count = 0;
            for (int b = BINS - 1; b > 0; --b) {
                count += bins[0][0][b].count;
                alo = _mm_min_ps(bins[0][0][b].lo, alo);
                ahi = _mm_max_ps(bins[0][0][b].hi, ahi);
                rightCost[b] = count ? area(alo, ahi) * float(count) : INFINITY;
            }
            alo = _mm_set1_ps(INFINITY);
            ahi = _mm_set1_ps(-INFINITY);
            count = 0;
            for (int b = 0; b + 1 < BINS; ++b) {
                count += bins[0][0][b].count;
                alo = _mm_min_ps(bins[0][0][b].lo, alo);
                ahi = _mm_max_ps(bins[0][0][b].hi, ahi);
                if (count == 0)
                    continue;
                const float cost = area(alo, ahi) * float(count) + rightCost[b + 1];
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = k;
                    bestBin = b;
                }
            }
        }
    }
    const __m128 inf = _mm_set1_ps(INFINITY), ninf = _mm_set1_ps(-INFINITY);
    __m128 lmin = inf, lmax = ninf, rmin = inf, rmax = ninf;
    auto toLeft = [&](__m128 c) {
        lmin = _mm_min_ps(c, lmin);
        lmax = _mm_max_ps(c, lmax);
    };
    auto toRight = [&](__m128 c) {
        rmin = _mm_min_ps(c, rmin);
        rmax = _mm_max_ps(c, rmax);
    };
    if (bestAxis >= 0) {
        const float base = lo[bestAxis], sc = scale[bestAxis];
        auto left
            = [&](const faceRecord& f) { return binOf((f.lo[bestAxis] + f.hi[bestAxis] - base) * sc) <= bestBin; };
        // Partition in place, gathering the centre bounds of both sides.
        std::uint32_t i = begin, j = end;
        for (;;) {
            while (i < j && left(r[i]))
                toLeft(centre2(r[i++]));
            while (i < j && !left(r[j - 1]))
                toRight(centre2(r[--j]));
            if (i >= j)
                break;
            std::swap(r[i], r[j - 1]);
            toLeft(centre2(r[i++]));
            toRight(centre2(r[--j]));
        }
        if (i != begin && i != end) {
            centres[0][0] = lmin;
            centres[0][1] = lmax;
            centres[1][0] = rmin;
            centres[1][1] = rmax;
            return i;
        }
        lmin = rmin = inf;
        lmax = rmax = ninf;
    }
    // Centres that bins cannot separate (all equal, or unordered): halves by
    // place along the widest extent.
    int axis = 0;
    float widest = -1;
    for (int k = 0; k < 3; ++k) {
        const float e = hi[k] - lo[k];
        if (e > widest)
            widest = e, axis = k;
    }
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(
        r.begin() + begin, r.begin() + mid, r.begin() + end, [&](const faceRecord& a, const faceRecord& b) {
            // NaN centres sort last.
            const float x = a.lo[axis] + a.hi[axis], y = b.lo[axis] + b.hi[axis];
            return x == x && (y != y || x < y);
        });
    for (std::uint32_t i = begin; i < mid; ++i)
        toLeft(centre2(r[i]));
    for (std::uint32_t i = mid; i < end; ++i)
        toRight(centre2(r[i]));
    centres[0][0] = lmin;
    centres[0][1] = lmax;
    centres[1][0] = rmin;
    centres[1][1] = rmax;
    return mid;
}

template <class W> void bbtree<W>::splitFaces(unsigned leafSize)
{
    if (leafSize == 0)
        leafSize = 1;
    const std::uint32_t n = std::uint32_t(nodes[0].last + 1);
    std::vector<faceRecord> records(n);
    DETAIL::boundsAccumulator keys;
    for (std::uint32_t i = 0; i < n; ++i) {
        faceRecord& f = records[i];
        keys.add(elem->key(i));
        DETAIL::boundsAccumulator b;
        elem->forEachBoundPoint(i, [&](const point3<float>& p) { b.add(p); });
        for (int k = 0; k < 3; ++k) {
            f.lo[k] = b.lo[k];
            f.hi[k] = b.hi[k];
        }
        std::memcpy(&f.lo[3], &i, sizeof i);
        f.hi[3] = 0.0f;
    }
    // The root: its keys' bounds widened by the float 1e-6 (in double,
    // rounded back), grown below by its faces.
    bbnode& root = nodes[0];
    for (int k = 0; k < 3; ++k) {
        if (keys.axisEmpty(k))
            continue;
        root.min[k] = keys.lo[k];
        root.max[k] = keys.hi[k];
    }
    constexpr double widen = 9.999999974752427e-07;
    for (int k = 0; k < 3; ++k) {
        root.min[k] = float(double(root.min[k]) - widen);
        root.max[k] = float(double(root.max[k]) + widen);
    }
    struct task {
        __m128 centres[2];
        std::uint32_t begin, end;
        std::int32_t parent;
        std::uint16_t depth;
    };
    std::vector<task> stack;
    stack.reserve(128);
    {
        __m128 cmin = _mm_set1_ps(INFINITY), cmax = _mm_set1_ps(-INFINITY);
        for (const faceRecord& f : records) {
            const __m128 c = _mm_add_ps(_mm_load_ps(f.lo), _mm_load_ps(f.hi));
            cmin = _mm_min_ps(c, cmin);
            cmax = _mm_max_ps(c, cmax);
        }
        stack.push_back({{cmin, cmax}, 0, n, -1, 0});
    }
    while (!stack.empty()) {
        const task t = stack.back();
        stack.pop_back();
        std::int32_t id = 0;
        if (t.parent >= 0) {
            // Pre-order: the left task is taken right after its parent.
            id = std::int32_t(nodes.size());
            nodes.emplace_back();
            bbnode& p = nodes[t.parent];
            (p.left == -1 ? p.left : p.right) = id;
            nodes[id].parent = t.parent;
            nodes[id].depth = t.depth;
        }
        if (t.end - t.begin <= leafSize) {
            bbnode& leaf = nodes[id];
            leaf.first = std::int32_t(t.begin);
            leaf.last = std::int32_t(t.end) - 1;
            __m128 blo = _mm_set1_ps(INFINITY), bhi = _mm_set1_ps(-INFINITY);
            for (std::uint32_t i = t.begin; i < t.end; ++i) {
                blo = _mm_min_ps(_mm_load_ps(records[i].lo), blo);
                bhi = _mm_max_ps(_mm_load_ps(records[i].hi), bhi);
            }
            alignas(16) float bl[4], bh[4];
            _mm_store_ps(bl, blo);
            _mm_store_ps(bh, bhi);
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                // An axis without ordered bounds reads as the empty box (1, -1).
                const bool empty = !(bl[k] <= bh[k]);
                lo[k] = empty ? 1.0f : bl[k];
                hi[k] = empty ? -1.0f : bh[k];
            }
            leaf.extendMaxMinBox(lo);
            leaf.extendMaxMinBox(hi);
            continue;
        }
        nodes[id].first = nodes[id].last = -1;
        __m128 centres[2][2] = {{t.centres[0], t.centres[1]}, {}};
        const std::uint32_t mid = chooseFaceSplit(records, t.begin, t.end, centres);
        const std::uint16_t depth = std::uint16_t(t.depth + 1);
        stack.push_back({{centres[1][0], centres[1][1]}, mid, t.end, id, depth});
        stack.push_back({{centres[0][0], centres[0][1]}, t.begin, mid, id, depth});
    }
    indices.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        std::memcpy(&indices[i], &records[i].lo[3], sizeof(std::uint32_t));
    if constexpr (hasCornerTriples) {
        corners.resize(3 * std::size_t(n));
        for (std::uint32_t i = 0; i < n; ++i)
            std::memcpy(&corners[3 * std::size_t(i)], elem->cornerIndices(indices[i]), 3 * sizeof(std::uint32_t));
    }
}

template <class W> void bbtree<W>::splitVertices(unsigned leafSize)
{
    if (leafSize == 0)
        leafSize = 1;
    std::vector<std::int32_t> stack;
    stack.reserve(1000);
    stack.push_back(0);
    while (!stack.empty()) {
        const std::int32_t id = stack.back();
        stack.pop_back();
        bbnode* N = &nodes[id];
        const std::int64_t count = std::int64_t(N->last) - N->first + 1;
        if (count <= std::int64_t(leafSize)) {
            growLeaf(*N);
            continue;
        }
        const float ex = std::fabs(N->max[0] - N->min[0]);
        const float ey = std::fabs(N->max[1] - N->min[1]);
        const float ez = std::fabs(N->max[2] - N->min[2]);
        const int axis = (ey > ez ? ey : ez) <= ex ? 0 : (ey < ez ? 2 : 1);
        const float extent = axis == 0 ? ex : (axis == 1 ? ey : ez);
        const float h = extent * 0.5f;
        const float leftMax = N->max[axis] - h;
        const float rightMin = N->min[axis] + h;

        // Partition the run: keys <= s to the front. NaN compares false, so it
        // goes to the back.
        const float s = leftMax;
        std::int32_t i = N->first, j = N->last + 1;
        for (;;) {
            while (i < j && elem->key(indices[i])[axis] <= s)
                ++i;
            if (i == j)
                break;
            do
                --j;
            while (i < j && !(elem->key(indices[j])[axis] <= s));
            if (i == j)
                break;
            std::swap(indices[i], indices[j]);
            ++i;
        }
        const std::int32_t A = i;
        const bool leftEmpty = A == N->first, rightEmpty = A == N->last + 1;
        if (leftEmpty || rightEmpty) {
            // Everything on one side: halving must still make progress.
            const float childExtent
                = rightEmpty ? std::fabs(leftMax - N->min[axis]) : std::fabs(N->max[axis] - rightMin);
            if (!(childExtent < extent) || runIsInseparable(*N)) {
                growLeaf(*N);
                continue;
            }
        }
        const std::int32_t first = N->first, last = N->last;
        const std::uint16_t depth = std::uint16_t(N->depth + 1);
        N->first = N->last = -1;
        std::int32_t L = -1, R = -1;
        if (!leftEmpty) {
            L = std::int32_t(nodes.size());
            bbnode c;
            std::copy(nodes[id].min, nodes[id].min + 3, c.min);
            std::copy(nodes[id].max, nodes[id].max + 3, c.max);
            c.max[axis] = leftMax;
            c.parent = id;
            c.first = first;
            c.last = A - 1;
            c.depth = depth;
            nodes.push_back(c);
            nodes[id].left = L;
        }
        if (!rightEmpty) {
            R = std::int32_t(nodes.size());
            bbnode c;
            std::copy(nodes[id].min, nodes[id].min + 3, c.min);
            std::copy(nodes[id].max, nodes[id].max + 3, c.max);
            c.min[axis] = rightMin;
            c.parent = id;
            c.first = A;
            c.last = last;
            c.depth = depth;
            nodes.push_back(c);
            nodes[id].right = R;
        }
        // Left pushed first: the right subtree is split first.
        if (L != -1)
            stack.push_back(L);
        if (R != -1)
            stack.push_back(R);
    }
}

template <class W> void bbtree<W>::toPreOrder()
{
    std::vector<std::int32_t> order;
    order.reserve(nodes.size());
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const std::int32_t id = stack.back();
        stack.pop_back();
        order.push_back(id);
        if (nodes[id].right != -1)
            stack.push_back(nodes[id].right);
        if (nodes[id].left != -1)
            stack.push_back(nodes[id].left);
    }
    std::vector<std::int32_t> place(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        place[order[i]] = std::int32_t(i);
    std::vector<bbnode> sorted;
    sorted.reserve(nodes.size());
    for (std::int32_t id : order) {
        bbnode n = nodes[id];
        if (n.left != -1)
            n.left = place[n.left];
        if (n.right != -1)
            n.right = place[n.right];
        if (n.parent != -1)
            n.parent = place[n.parent];
        sorted.push_back(n);
    }
    nodes.swap(sorted);
}

template <class W> void bbtree<W>::refit()
{
    // Children follow their parents in the table, so one backward pass sees
    // every child before its parent.
    for (std::size_t i = nodes.size(); i-- > 1;) {
        const bbnode& c = nodes[i];
        bbnode& p = nodes[c.parent];
        p.extendMaxMinBox(c.min);
        p.extendMaxMinBox(c.max);
    }
    syncPacked();
}

template <class W> void bbtree<W>::refitMovedVertices(const std::vector<unsigned>& vertices)
{
    if (nodes.empty() || !elem || vertices.empty())
        return;
    // The leaf of every element, from one walk over the leaves.
    std::vector<std::int32_t> leafOf(indices.size(), -1);
    for (std::size_t id = 0; id < nodes.size(); ++id) {
        const bbnode& n = nodes[id];
        if (n.hasChildren() || !n.isLeaf())
            continue;
        for (std::int32_t k = n.first; k <= n.last; ++k)
            if (indices[k] < leafOf.size())
                leafOf[indices[k]] = std::int32_t(id);
    }
    bool any = false;
    for (unsigned v : vertices)
        if (v < leafOf.size() && leafOf[v] >= 0) {
            nodes[leafOf[v]].refitFlag = 1;
            any = true;
        }
    if (!any)
        return;
    // Children follow their parents in the table: one backward pass sees
    // both children of a node before the node.
    std::vector<unsigned char> changed(nodes.size(), 0);
    for (std::size_t i = nodes.size(); i-- > 0;) {
        bbnode& n = nodes[i];
        if (!n.hasChildren()) {
            if (!n.refitFlag)
                continue;
            n.refitFlag = 0;
            for (int k = 0; k < 3; ++k) {
                n.max[k] = -1;
                n.min[k] = 1;
            }
            for (std::int32_t k = n.first; n.isLeaf() && k <= n.last; ++k)
                elem->forEachBoundPoint(indices[k], [&n](const point3<float>& p) {
                    const float q[3] = {p.x, p.y, p.z};
                    n.extendMaxMinBox(q);
                });
            changed[i] = 1;
            continue;
        }
        const bool leftChanged = n.left != -1 && changed[n.left];
        const bool rightChanged = n.right != -1 && changed[n.right];
        if (!leftChanged && !rightChanged)
            continue;
        for (int k = 0; k < 3; ++k) {
            n.max[k] = -1;
            n.min[k] = 1;
        }
        for (std::int32_t c : {n.left, n.right})
            if (c != -1 && !nodes[c].boxIsEmpty()) {
                n.extendMaxMinBox(nodes[c].max);
                n.extendMaxMinBox(nodes[c].min);
            }
        changed[i] = 1;
    }
    syncPacked();
}

template <class W> void bbtree<W>::syncPacked()
{
    packed.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const bbnode& n = nodes[i];
        packedNode& p = packed[i];
        for (int k = 0; k < 3; ++k) {
            p.min[k] = n.min[k];
            p.max[k] = n.max[k];
        }
        if (n.isLeaf()) {
            p.second = n.first;
            p.count = std::int32_t(n.elementCount());
        } else if (n.hasChildren()) {
            p.count = 0;
            p.second = n.left != -1 && n.right != -1 ? n.right : -1;
        } else {
            p.count = -1;
            p.second = -1;
        }
    }
    buildWide();
}

template <class W> void bbtree<W>::buildWide()
{
    wide.clear();
    if (packed.empty() || packed[0].count < 0)
        return;
    wide.reserve(packed.size() / 3 + 1);
    auto area = [&](std::int32_t id) {
        const packedNode& n = packed[id];
        const float x = n.max[0] - n.min[0], y = n.max[1] - n.min[1], z = n.max[2] - n.min[2];
        return x * y + y * z + z * x;
    };
    struct job {
        std::int32_t binary, parent, slot;
    };
    std::vector<job> jobs{{0, -1, 0}};
    while (!jobs.empty()) {
        const job j = jobs.back();
        jobs.pop_back();
        const auto w = std::int32_t(wide.size());
        wide.emplace_back();
        if (j.parent >= 0)
            wide[j.parent].child[j.slot] = w;
        // The node's children, opened up to four by splitting the widest inner
        // one again and again.
        std::int32_t c[4];
        int n = 0;
        if (packed[j.binary].count > 0) {
            c[n++] = j.binary; // a root that is a leaf
        } else {
            c[n++] = j.binary + 1;
            if (packed[j.binary].second != -1)
                c[n++] = packed[j.binary].second;
            while (n < 4) {
                int pick = -1;
                float widest = -1;
                for (int k = 0; k < n; ++k)
                    if (packed[c[k]].count == 0 && area(c[k]) > widest)
                        widest = area(c[k]), pick = k;
                if (pick < 0)
                    break;
                const std::int32_t id = c[pick];
                c[pick] = id + 1;
                if (packed[id].second != -1)
                    c[n++] = packed[id].second;
            }
        }
        wideNode& node = wide[w];
        for (int k = 0; k < 4; ++k) {
            const bool used = k < n;
            const packedNode* b = used ? &packed[c[k]] : nullptr;
            node.minX[k] = used ? b->min[0] : INFINITY;
            node.minY[k] = used ? b->min[1] : INFINITY;
            node.minZ[k] = used ? b->min[2] : INFINITY;
            node.maxX[k] = used ? b->max[0] : -INFINITY;
            node.maxY[k] = used ? b->max[1] : -INFINITY;
            node.maxZ[k] = used ? b->max[2] : -INFINITY;
            node.child[k] = wideNode::EMPTY;
            node.run[k] = -1;
            if (!used)
                continue;
            if (b->count > 0) {
                node.child[k] = -1 - c[k];
                if (b->second < (1 << 24) && b->count < 128)
                    node.run[k] = b->second | b->count << 24;
            } else if (b->count == 0)
                jobs.push_back({c[k], w, k});
        }
    }
}

// ---------------------------------------------------------------- traversal

template <class W>
template <class NodeTest, class LeafFn>
void bbtree<W>::traverse(NodeTest&& test, LeafFn&& leaf, bool markVisits)
{
    if (!markVisits) {
        static_cast<const bbtree&>(*this).traverse(test, leaf);
        return;
    }
    if (packed.empty() || !test(packed[0]))
        return;
    DETAIL::traversalStack<std::int32_t> stack;
    stack.push(0);
    while (!stack.empty()) {
        const std::int32_t id = stack.pop();
        const packedNode& n = packed[id];
        mark(unsigned(id));
        if (n.count > 0) {
            leaf(unsigned(id));
            continue;
        }
        if (n.count < 0)
            continue;
        // Both children are tested before either is entered.
        const bool l = test(packed[id + 1]);
        const bool r = n.second != -1 && test(packed[n.second]);
        if (r)
            stack.push(n.second);
        if (l)
            stack.push(id + 1);
    }
}

template <class W>
template <class NodeTest, class LeafFn>
void bbtree<W>::traverse(NodeTest&& test, LeafFn&& leaf) const
{
    if (packed.empty() || !test(packed[0]))
        return;
    DETAIL::traversalStack<std::int32_t> stack;
    std::int32_t id = 0;
    for (;;) {
        const packedNode& n = packed[id];
        if (n.count == 0) {
            const bool l = test(packed[id + 1]);
            const bool r = n.second != -1 && test(packed[n.second]);
            if (l) {
                if (r)
                    stack.push(n.second);
                id = id + 1;
                continue;
            }
            if (r) {
                id = n.second;
                continue;
            }
        } else if (n.count > 0) {
            leaf(unsigned(id));
        }
        if (stack.empty())
            return;
        id = stack.pop();
    }
}

namespace DETAIL {

// Up to four child references with their sort keys: the nearest is taken
// at once, the others wait on the stack, farther first.
template <class Entry, class Stack>
inline bool descendNearestFirst(Entry (&passed)[4], int count, Stack& stack, Entry& next)
{
    if (count == 0)
        return false;
    for (int i = 1; i < count; ++i)
        for (int k = i; k > 0 && passed[k].key < passed[k - 1].key; --k)
            std::swap(passed[k], passed[k - 1]);
    for (int i = count - 1; i > 0; --i)
        stack.push(passed[i]);
    next = passed[0];
    return true;
}

// The lanes whose slab crossings [lo, hi] overlap; touching boxes are kept
// despite the rounding of the crossings.
inline __m128 slabsCrossed(__m128 lo, __m128 hi)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tolerance
        = _mm_mul_ps(_mm_set1_ps(4.8e-7f), _mm_add_ps(_mm_and_ps(lo, absMask), _mm_and_ps(hi, absMask)));
    return _mm_or_ps(_mm_cmple_ps(lo, hi), _mm_cmple_ps(_mm_sub_ps(lo, hi), tolerance));
}

} // namespace DETAIL

template <class W>
template <class ElementFn>
void bbtree<W>::nearest(const point3<float>& p, const float& best, ElementFn&& element) const
{
    if (wide.empty() || p.x != p.x || p.y != p.y || p.z != p.z)
        return;
    // Box distances and element distances are rounded differently; a box is
    // skipped only when it is farther than the best by more than the rounding
    // of coordinates of this size can explain.
    float scale = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
    for (int k = 0; k < 3; ++k)
        scale += std::fabs(packed[0].min[k]) + std::fabs(packed[0].max[k]);
    const float slack = 16.0f * mathBase<float>::EPSILON() * scale;
    auto bound2 = [&] {
        const float bound = best + slack;
        return bound * bound;
    };
    struct entry {
        std::int32_t ref, run;
        float key; // squared box distance
    };
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z), zero = _mm_setzero_ps();
    auto gap = [&](const float* mn, const float* mx, __m128 q) {
        const __m128 d = _mm_max_ps(_mm_max_ps(_mm_sub_ps(_mm_load_ps(mn), q), _mm_sub_ps(q, _mm_load_ps(mx))), zero);
        return _mm_mul_ps(d, d);
    };
    DETAIL::traversalStack<entry> stack;
    entry e{0, -1, 0.0f};
    for (;;) {
        if (e.key <= bound2()) {
            if (e.ref >= 0) {
                const wideNode& n = wide[e.ref];
                alignas(16) float d2[4];
                _mm_store_ps(d2,
                    _mm_add_ps(_mm_add_ps(gap(n.minX, n.maxX, px), gap(n.minY, n.maxY, py)), gap(n.minZ, n.maxZ, pz)));
                entry passed[4];
                int count = 0;
                const float b2 = bound2();
                for (int k = 0; k < 4; ++k)
                    if (d2[k] <= b2 && n.child[k] != wideNode::EMPTY) {
                        passed[count++] = {n.child[k], n.run[k], d2[k]};
                        if (n.child[k] >= 0)
                            prefetchWide(n.child[k]);
                    }
                if (DETAIL::descendNearestFirst(passed, count, stack, e))
                    continue;
            } else {
                std::int32_t first, count;
                if (e.run != -1) {
                    first = e.run & 0xffffff;
                    count = e.run >> 24;
                } else {
                    first = packed[-1 - e.ref].second;
                    count = packed[-1 - e.ref].count;
                }
                prefetchElements(*elem, &indices[first], unsigned(count));
                for (std::int32_t i = first, end = first + count; i < end; ++i)
                    element(indices[i]);
            }
        }
        if (stack.empty())
            return;
        e = stack.pop();
    }
}

template <class W>
template <class LeafFn>
void bbtree<W>::nearestOnLine(
    const point3<float>& origin, const point3<float>& direction, const float& bestT, LeafFn&& leaf) const
{
    if (wide.empty())
        return;
    // The box stretches and the hits are rounded differently; a box is skipped
    // only when it lies farther than the best by more than that rounding.
    float scale = std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z);
    for (int k = 0; k < 3; ++k)
        scale += std::fabs(packed[0].min[k]) + std::fabs(packed[0].max[k]);
    const float dmax = std::max(std::fabs(direction.x), std::max(std::fabs(direction.y), std::fabs(direction.z)));
    if (!(dmax > 0.0f))
        return;
    const float slack = 64.0f * mathBase<float>::EPSILON() * scale / dmax;
    struct entry {
        std::int32_t ref, run;
        float key; // the least |t| of the box's stretch of the line
    };
    const __m128 o[3] = {_mm_set1_ps(origin.x), _mm_set1_ps(origin.y), _mm_set1_ps(origin.z)};
    const __m128 inv[3]
        = {_mm_set1_ps(1.0f / direction.x), _mm_set1_ps(1.0f / direction.y), _mm_set1_ps(1.0f / direction.z)};
    const __m128 inf = _mm_set1_ps(INFINITY), ninf = _mm_set1_ps(-INFINITY), zero = _mm_setzero_ps();
    const bool crossesEverySlab = direction.x != 0.0f && direction.y != 0.0f && direction.z != 0.0f;
    // Byte offsets in a wide node of each slab's near and far plane (minX,
    // minY, minZ, maxX, maxY, maxZ lie side by side, 16 bytes each).
    std::ptrdiff_t nearPlane[3], farPlane[3];
    static_assert(offsetof(wideNode, minY) == 16 && offsetof(wideNode, maxX) == 48);
    for (int k = 0; k < 3; ++k) {
        nearPlane[k] = 16 * (direction[k] >= 0.0f ? k : 3 + k);
        farPlane[k] = 16 * (direction[k] >= 0.0f ? 3 + k : k);
    }
    DETAIL::traversalStack<entry> stack;
    entry e{0, -1, 0.0f};
    for (;;) {
        if (e.key <= bestT + slack) {
            if (e.ref >= 0) {
                const wideNode& n = wide[e.ref];
                __m128 lo, hi;
                if (crossesEverySlab) {
                    // No direction component is 0: the near plane of each slab is
                    // known from the direction's sign, and no crossing is NaN.
                    const char* base = reinterpret_cast<const char*>(&n);
                    auto plane
                        = [&](std::ptrdiff_t at) { return _mm_load_ps(reinterpret_cast<const float*>(base + at)); };
                    const __m128 nx = _mm_mul_ps(_mm_sub_ps(plane(nearPlane[0]), o[0]), inv[0]);
                    const __m128 ny = _mm_mul_ps(_mm_sub_ps(plane(nearPlane[1]), o[1]), inv[1]);
                    const __m128 nz = _mm_mul_ps(_mm_sub_ps(plane(nearPlane[2]), o[2]), inv[2]);
                    const __m128 fy = _mm_mul_ps(_mm_sub_ps(plane(farPlane[1]), o[1]), inv[1]);
                    const __m128 fz = _mm_mul_ps(_mm_sub_ps(plane(farPlane[2]), o[2]), inv[2]);
                    const __m128 fx = _mm_mul_ps(_mm_sub_ps(plane(farPlane[0]), o[0]), inv[0]);
                    lo = _mm_max_ps(_mm_max_ps(nx, ny), nz);
                    hi = _mm_min_ps(_mm_min_ps(fx, fy), fz);
                } else {
                    const float* mins[3] = {n.minX, n.minY, n.minZ};
                    const float* maxs[3] = {n.maxX, n.maxY, n.maxZ};
                    lo = ninf;
                    hi = inf;
                    for (int k = 0; k < 3; ++k) {
                        const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(mins[k]), o[k]), inv[k]);
                        const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(maxs[k]), o[k]), inv[k]);
                        // A NaN crossing (the line in a slab plane) leaves the slab open.
                        const __m128 ordered = _mm_cmpord_ps(a, b);
                        lo = _mm_max_ps(
                            lo, _mm_or_ps(_mm_and_ps(ordered, _mm_min_ps(a, b)), _mm_andnot_ps(ordered, ninf)));
                        hi = _mm_min_ps(
                            hi, _mm_or_ps(_mm_and_ps(ordered, _mm_max_ps(a, b)), _mm_andnot_ps(ordered, inf)));
                    }
                }
                const __m128 least = _mm_max_ps(_mm_max_ps(lo, _mm_sub_ps(zero, hi)), zero);
                const __m128 hit
                    = _mm_and_ps(DETAIL::slabsCrossed(lo, hi), _mm_cmple_ps(least, _mm_set1_ps(bestT + slack)));
                alignas(16) float t[4];
                _mm_store_ps(t, least);
                entry passed[4];
                const int count = passChildren(n, _mm_movemask_ps(hit), t, passed);
                if (DETAIL::descendNearestFirst(passed, count, stack, e))
                    continue;
            } else {
                const auto id = unsigned(-1 - e.ref);
                if (e.run != -1)
                    leaf(id, e.run & 0xffffff, e.run >> 24);
                else
                    leaf(id, packed[id].second, packed[id].count);
            }
        }
        if (stack.empty())
            return;
        e = stack.pop();
    }
}

template <class W>
template <class LeafFn>
bool bbtree<W>::nearestAhead(
    const point3<float>& origin, const point3<float>& direction, const float& bestSquared, LeafFn&& leaf) const
{
    if (wide.empty())
        return false;
    // A hit point lies in its element's box up to the rounding of its
    // coordinates; the margin covers that and the rounding of the box
    // distances and of the half-space test.
    float scale = std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z);
    for (int k = 0; k < 3; ++k)
        scale += std::fabs(packed[0].min[k]) + std::fabs(packed[0].max[k]);
    const float slack = 64.0f * mathBase<float>::EPSILON() * scale;
    const float aheadSlack = -slack * (std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z)) * 4.0f;
    // The squared box distance beyond which nothing nearer than the best can
    // lie, recomputed when the best changes.
    float boundFor = -1.0f, bound = INFINITY;
    auto bound2 = [&] {
        if (bestSquared != boundFor) {
            boundFor = bestSquared;
            const float b = std::sqrt(bestSquared) + slack;
            bound = b * b;
        }
        return bound;
    };
    struct entry {
        std::int32_t ref, run;
        float key; // squared distance from origin to the box
    };
    const __m128 o[3] = {_mm_set1_ps(origin.x), _mm_set1_ps(origin.y), _mm_set1_ps(origin.z)};
    const __m128 d[3] = {_mm_set1_ps(direction.x), _mm_set1_ps(direction.y), _mm_set1_ps(direction.z)};
    const __m128 inv[3]
        = {_mm_set1_ps(1.0f / direction.x), _mm_set1_ps(1.0f / direction.y), _mm_set1_ps(1.0f / direction.z)};
    const __m128 inf = _mm_set1_ps(INFINITY), ninf = _mm_set1_ps(-INFINITY), zero = _mm_setzero_ps();
    const __m128 behind = _mm_set1_ps(aheadSlack);
    bool called = false;
    DETAIL::traversalStack<entry> stack;
    entry e{0, -1, 0.0f};
    for (;;) {
        // Not greater: a NaN distance keeps the box.
        if (!(e.key > bound2())) {
            if (e.ref >= 0) {
                const wideNode& n = wide[e.ref];
                const float* mins[3] = {n.minX, n.minY, n.minZ};
                const float* maxs[3] = {n.maxX, n.maxY, n.maxZ};
                __m128 lo = ninf, hi = inf, gap = zero, reach = zero;
                for (int k = 0; k < 3; ++k) {
                    const __m128 mn = _mm_load_ps(mins[k]), mx = _mm_load_ps(maxs[k]);
                    const __m128 a = _mm_mul_ps(_mm_sub_ps(mn, o[k]), inv[k]);
                    const __m128 b = _mm_mul_ps(_mm_sub_ps(mx, o[k]), inv[k]);
                    // A NaN crossing (the line in a slab plane) leaves the slab open.
                    const __m128 ordered = _mm_cmpord_ps(a, b);
                    lo = _mm_max_ps(lo, _mm_or_ps(_mm_and_ps(ordered, _mm_min_ps(a, b)), _mm_andnot_ps(ordered, ninf)));
                    hi = _mm_min_ps(hi, _mm_or_ps(_mm_and_ps(ordered, _mm_max_ps(a, b)), _mm_andnot_ps(ordered, inf)));
                    const __m128 g = _mm_max_ps(_mm_max_ps(_mm_sub_ps(mn, o[k]), _mm_sub_ps(o[k], mx)), zero);
                    gap = _mm_add_ps(gap, _mm_mul_ps(g, g));
                    // The largest (x - origin)·direction over the box.
                    reach = _mm_add_ps(reach,
                        _mm_max_ps(_mm_mul_ps(_mm_sub_ps(mn, o[k]), d[k]), _mm_mul_ps(_mm_sub_ps(mx, o[k]), d[k])));
                }
                const __m128 near = _mm_cmpngt_ps(gap, _mm_set1_ps(bound2()));
                const __m128 ahead = _mm_cmpnlt_ps(reach, behind);
                const int mask = _mm_movemask_ps(_mm_and_ps(_mm_and_ps(DETAIL::slabsCrossed(lo, hi), near), ahead));
                alignas(16) float keys[4];
                _mm_store_ps(keys, gap);
                entry passed[4];
                const int count = passChildren(n, mask, keys, passed);
                if (DETAIL::descendNearestFirst(passed, count, stack, e))
                    continue;
            } else {
                const auto id = unsigned(-1 - e.ref);
                called = true;
                if (e.run != -1)
                    leaf(id, e.run & 0xffffff, e.run >> 24);
                else
                    leaf(id, packed[id].second, packed[id].count);
            }
        }
        if (stack.empty())
            return called;
        e = stack.pop();
    }
}

// ---------------------------------------------------------------- collectors

template <class W>
void bbtree<W>::collectLeavesOnRay(const point3<float>& o, const point3<float>& d, std::vector<unsigned>& leaves)
{
    collect(rayTest(o, d, 0.0f), leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesOnThickRay(
    const point3<float>& o, const point3<float>& d, float t, std::vector<unsigned>& leaves)
{
    collect(rayTest(o, d, t), leaves, true);
}
template <class W> void bbtree<W>::collectLeavesInSphere(const point3<float>& c, float r, std::vector<unsigned>& leaves)
{
    collect(sphereTest{c, r * r}, leaves, true);
}
template <class W> void bbtree<W>::collectLeavesAtPoint(const point3<float>& p, std::vector<unsigned>& leaves)
{
    collect(pointTest{p}, leaves, true);
}
template <class W> void bbtree<W>::collectLeavesOnPlane(const point3<float>& n, float h, std::vector<unsigned>& leaves)
{
    collect(planeTest{n, h}, leaves, true);
}
template <class W> void bbtree<W>::collectLeavesInBox(const axisAlignedBox3<float>& b, std::vector<unsigned>& leaves)
{
    collect(boxTest{b.minimum, b.maximum}, leaves, true);
}
template <class W> unsigned bbtree<W>::countLeavesOnRay(const point3<float>& o, const point3<float>& d)
{
    return count(rayTest(o, d, 0.0f), false);
}
template <class W> unsigned bbtree<W>::countLeavesOnThickRay(const point3<float>& o, const point3<float>& d, float t)
{
    return count(rayTest(o, d, t), false);
}
template <class W> unsigned bbtree<W>::countLeavesInSphere(const point3<float>& c, float r)
{
    return count(sphereTest{c, r * r}, true);
}
template <class W> unsigned bbtree<W>::countLeavesInBox(const axisAlignedBox3<float>& b)
{
    return count(boxTest{b.minimum, b.maximum}, true);
}

template <class W>
void bbtree<W>::collectLeavesInScreenRect(const screenRect& r, const screenProjection& p, std::vector<unsigned>& leaves)
{
    collect(screenTest(p, r.x0, r.x1, r.y0, r.y1), leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesInScreenCircle(
    const screenCircle& c, const screenProjection& p, std::vector<unsigned>& leaves)
{
    collect(screenTest(p, c.cx - c.r, c.cx + c.r, c.cy - c.r, c.cy + c.r), leaves, true);
}
template <class W> unsigned bbtree<W>::countLeavesInScreenRect(const screenRect& r, const screenProjection& p)
{
    return count(screenTest(p, r.x0, r.x1, r.y0, r.y1), false);
}
template <class W> unsigned bbtree<W>::countLeavesInScreenCircle(const screenCircle& c, const screenProjection& p)
{
    return count(screenTest(p, c.cx - c.r, c.cx + c.r, c.cy - c.r, c.cy + c.r), true);
}

template <class W> unsigned bbtree<W>::getLeaves(std::vector<unsigned>& leaves) const
{
    // The table is in pre-order.
    unsigned added = 0;
    for (std::size_t id = 0; id < nodes.size(); ++id)
        if (nodes[id].isLeaf()) {
            leaves.push_back(unsigned(id));
            ++added;
        }
    return added;
}

} // namespace VYR::MATH::SPATIAL
