#include "engine/registration/kdIndTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <immintrin.h>

namespace {

constexpr double pi = 3.1415926535897931;
constexpr double quarterPi = 0.78539816339744828;

// The largest float not above normalLimit: for a float dot product d,
// d > this exactly when double(d) > normalLimit.
float normalLimitBelow()
{
    float f = float(KDindtree::normalLimit);
    if (double(f) > KDindtree::normalLimit)
        f = std::nextafter(f, 0.0f);
    return f;
}

// The squared distance from q to the box, as boundsOverlapBall sums it: an
// axis on which q lies inside adds a zero, which leaves the sum as it was.
// The box must be free of NaN.
float boxDistance2(const KDindtree::point& q, const KDindtree::point& lo, const KDindtree::point& hi)
{
    const float dx = std::max(std::max(lo.x - q.x, q.x - hi.x), 0.0f);
    const float dy = std::max(std::max(lo.y - q.y, q.y - hi.y), 0.0f);
    const float dz = std::max(std::max(lo.z - q.z, q.z - hi.z), 0.0f);
    return 0.0f + dx * dx + dy * dy + dz * dz;
}

} // namespace

// The tree in one array in depth-first order (the left child of an inner
// node follows it), with the points of every leaf in runs of four lanes.
struct KDindtree::flatTree {
    struct node {
        point coneAxis;
        float coneCosLimit;
        float splitValue;
        int splitAxis; // leafAxis for a leaf
        int link;      // inner node: the right child; leaf: its first group
        int groups;    // leaf: its number of groups
        // Inner node: the boxes of the left and the right child, so that the
        // far child is measured without loading it.
        point childMin[2], childMax[2];
        // The node's cell: the points whose walk from the root passes it,
        // those with cellMin < p <= cellMax on every axis.
        point cellMin, cellMax;
        int parent; // -1 at the root
        int level;  // 0 at the root
        int path;   // leaf: where its way's cones start in cones, root first
        int pathCount;
    };
    static constexpr int leafAxis = 3;
    // Lanes past the leaf's count hold NaN, which no test accepts.
    struct alignas(16) group {
        float x[4], y[4], z[4];
        float nx[4], ny[4], nz[4];
        int index[4];
    };
    // A cone on a leaf's way, first met at a node of that level; a cone met
    // again further down is listed once, as it tests the same.
    struct cone {
        point axis;
        float cosLimit;
        int level;
    };
    // Pending far children of one search: at most one per level.
    static constexpr int maxDepth = 128;

    std::vector<node> nodes;
    std::vector<group> groups;
    std::vector<cone> cones;
    const point* points = nullptr;
    const point* normals = nullptr;
    int depth = 0;
    bool ordered = true; // no box holds a NaN
    float normalBound = normalLimitBelow();

    void add(const KDindtree& n, int parent, int level, point cellMin, point cellMax, std::vector<cone>& path);
    // A search's best point so far: its index and the lane that holds it.
    struct best {
        int& index;
        const group* in = nullptr;
        int lane = 0;
    };
    void scanLeaf(const node& n, const point& q, const point& qn, float& r, best& b) const;
    void walk(int start, const point& q, const point& qn, float& r, best& b, int* firstLeaf) const;
    void search(const point& q, const point& qn, best& b, float& bestDistance, int* firstLeaf) const;
    bool searchFrom(const point& q, const point& qn, int& hint, best& b, float& bestDistance) const;
    bool enters(const point& q, int i) const
    {
        const node& n = nodes[std::size_t(i)];
        for (int a = 0; a < 3; ++a)
            if (!(n.cellMin[a] < q[a] && q[a] <= n.cellMax[a]))
                return false;
        return true;
    }
};

void KDindtree::flatTree::add(
    const KDindtree& n, int parent, int level, point cellMin, point cellMax, std::vector<cone>& path)
{
    depth = std::max(depth, level);
    const int at = int(nodes.size());
    nodes.push_back(
        {n.coneAxis, n.coneCosLimit, n.splitValue, n.splitAxis, 0, 0, {}, {}, cellMin, cellMax, parent, level, -1, 0});
    path.push_back({n.coneAxis, n.coneCosLimit, level});
    if (n.count > 0) {
        node& leaf = nodes.back();
        leaf.splitAxis = leafAxis;
        leaf.link = int(groups.size());
        leaf.groups = (n.count + 3) / 4;
        leaf.path = int(cones.size());
        leaf.pathCount = 0;
        for (const cone& c : path) {
            const auto first = cones.begin() + leaf.path;
            if (std::none_of(first, cones.end(), [&c](const cone& k) {
                    return k.axis.x == c.axis.x && k.axis.y == c.axis.y && k.axis.z == c.axis.z
                        && k.cosLimit == c.cosLimit;
                })) {
                cones.push_back(c);
                ++leaf.pathCount;
            }
        }
        path.pop_back();
        for (int k = 0; k < n.count; k += 4) {
            group g;
            for (int l = 0; l < 4; ++l) {
                const bool used = k + l < n.count;
                const int e = used ? n.indices[k + l] : -1;
                const point p = used ? points[e] : point(NAN, NAN, NAN);
                const point d = used ? normals[e] : point(NAN, NAN, NAN);
                g.x[l] = p.x;
                g.y[l] = p.y;
                g.z[l] = p.z;
                g.nx[l] = d.x;
                g.ny[l] = d.y;
                g.nz[l] = d.z;
                g.index[l] = e;
            }
            groups.push_back(g);
        }
        return;
    }
    for (const KDindtree* child : {n.left, n.right})
        for (int a = 0; a < 3; ++a)
            if (std::isnan(child->minCorner[a]) || std::isnan(child->maxCorner[a]))
                ordered = false;
    nodes[std::size_t(at)].childMin[0] = n.left->minCorner;
    nodes[std::size_t(at)].childMax[0] = n.left->maxCorner;
    nodes[std::size_t(at)].childMin[1] = n.right->minCorner;
    nodes[std::size_t(at)].childMax[1] = n.right->maxCorner;
    // The walk goes right when splitValue < q on the split axis.
    point leftMax = cellMax, rightMin = cellMin;
    leftMax[n.splitAxis] = std::min(leftMax[n.splitAxis], n.splitValue);
    rightMin[n.splitAxis] = std::max(rightMin[n.splitAxis], n.splitValue);
    add(*n.left, at, level + 1, cellMin, leftMax, path);
    nodes[std::size_t(at)].link = int(nodes.size());
    add(*n.right, at, level + 1, rightMin, cellMax, path);
    path.pop_back();
}

// Takes the first of the leaf's closest compatible points strictly within r,
// as the ordered scan with a strict test does, and shrinks r to it.
void KDindtree::flatTree::scanLeaf(const node& n, const point& q, const point& qn, float& r, best& b) const
{
    const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), qz = _mm_set1_ps(q.z);
    const __m128 qnx = _mm_set1_ps(qn.x), qny = _mm_set1_ps(qn.y), qnz = _mm_set1_ps(qn.z);
    const __m128 bound = _mm_set1_ps(normalBound);
    float best2 = r * r;
    bool taken = false;
    const group* g = groups.data() + n.link;
    for (int k = 0; k < n.groups; ++k, ++g) {
        const __m128 dx = _mm_sub_ps(_mm_load_ps(g->x), qx);
        const __m128 dy = _mm_sub_ps(_mm_load_ps(g->y), qy);
        const __m128 dz = _mm_sub_ps(_mm_load_ps(g->z), qz);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 dot
            = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(g->nx), qnx), _mm_mul_ps(_mm_load_ps(g->ny), qny)),
                _mm_mul_ps(_mm_load_ps(g->nz), qnz));
        int lanes = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(d2, _mm_set1_ps(best2)), _mm_cmpgt_ps(dot, bound)));
        if (!lanes)
            continue;
        alignas(16) float dist[4];
        _mm_store_ps(dist, d2);
        for (int l = 0; l < 4; ++l)
            if ((lanes >> l & 1) && dist[l] < best2) {
                best2 = dist[l];
                b.index = g->index[l];
                b.in = g;
                b.lane = l;
                taken = true;
            }
    }
    if (taken)
        r = std::sqrt(best2);
}

// search on the subtree of node start, walked with an explicit stack. The
// far child's own box replaces the looser box the recursive search tests: no
// point it skips more could have been taken, as every one lies in that box.
// Its squared distance is measured when the near child is entered and kept
// with it: the child is entered later only while that is below the then
// squared best distance, and not kept at all when it is not below the
// present one, as the best distance only shrinks. The early stop of the
// recursive search only ends walks that could take nothing more, so it is
// left out. firstLeaf, when given, is set to the leaf the walk reaches
// first, or -1 when a cone stops it before one.
void KDindtree::flatTree::walk(int start, const point& q, const point& qn, float& r, best& b, int* firstLeaf) const
{
    struct pending {
        int node;
        float distance2;
    };
    pending stack[maxDepth];
    int top = 0;
    int i = start;
    if (firstLeaf)
        *firstLeaf = -1;
    for (;;) {
        const node& n = nodes[std::size_t(i)];
        if (!(qn.dot(n.coneAxis) < n.coneCosLimit)) {
            if (n.splitAxis != leafAxis) {
                const bool nearRight = n.splitValue < q[n.splitAxis];
                const int far = nearRight ? 0 : 1;
                const float d2 = boxDistance2(q, n.childMin[far], n.childMax[far]);
                if (d2 < r * r)
                    stack[top++] = {nearRight ? i + 1 : n.link, d2};
                i = nearRight ? n.link : i + 1;
                continue;
            }
            if (firstLeaf) {
                *firstLeaf = i;
                firstLeaf = nullptr;
            }
            scanLeaf(n, q, qn, r, b);
        }
        firstLeaf = nullptr;
        // The next pending far child whose box the ball still reaches.
        for (;;) {
            if (top == 0)
                return;
            const pending& f = stack[--top];
            if (f.distance2 < r * r) {
                i = f.node;
                break;
            }
        }
    }
}

void KDindtree::flatTree::search(const point& q, const point& qn, best& b, float& bestDistance, int* firstLeaf) const
{
    float r = bestDistance;
    walk(0, q, qn, r, b, firstLeaf);
    bestDistance = r;
}

// The walk from the root, begun near the hint leaf. The walk goes down the
// near children to the leaf whose cell holds the query, keeping each far
// child it passes, and then takes the kept children back deepest first. So
// from the lowest node above the hint whose cell holds the query (its way
// down checked cone by cone), a walk of that node's subtree, then of the far
// child at each node further up, measured only when it is reached, is that
// same walk: a far child is entered when its box distance is below the
// present squared best, which the best distance at its keeping only
// loosened. Once the ball of the best distance lies inside a node's cell the
// rest stops: every far child further up lies beyond one of the cell's
// planes, at least that distance away on that axis alone (rounding is
// monotonic), so the walk would skip it. False, with the answer untouched,
// where the hint is of no use.
bool KDindtree::flatTree::searchFrom(const point& q, const point& qn, int& hint, best& b, float& bestDistance) const
{
    if (hint < 0 || std::size_t(hint) >= nodes.size() || nodes[std::size_t(hint)].path < 0)
        return false;
    int at = hint;
    while (!enters(q, at))
        if ((at = nodes[std::size_t(at)].parent) < 0)
            return false;
    const node& leaf = nodes[std::size_t(hint)];
    const int level = nodes[std::size_t(at)].level;
    for (const cone *k = cones.data() + leaf.path, *end = k + leaf.pathCount; k != end && k->level <= level; ++k)
        if (qn.dot(k->axis) < k->cosLimit)
            return false;
    float r = bestDistance;
    walk(at, q, qn, r, b, &hint);
    for (int child = at, up = nodes[std::size_t(at)].parent; up >= 0; child = up, up = nodes[std::size_t(up)].parent) {
        const node& c = nodes[std::size_t(child)];
        bool inside = true;
        for (int a = 0; a < 3; ++a)
            inside = inside && q[a] - c.cellMin[a] > r && c.cellMax[a] - q[a] > r;
        if (inside)
            break;
        const node& n = nodes[std::size_t(up)];
        const int far = child == up + 1 ? 1 : 0;
        if (boxDistance2(q, n.childMin[far], n.childMax[far]) < r * r)
            walk(far ? n.link : up + 1, q, qn, r, b, nullptr);
    }
    bestDistance = r;
    return true;
}

KDindtree::KDindtree(const point* points, const point* normals, int* idx, int n)
    : minCorner(points[idx[0]])
    , maxCorner(points[idx[0]])
    , coneAxis(0, 0, 0)
{
    for (int k = 1; k < n; ++k) {
        const point& p = points[idx[k]];
        for (int a = 0; a < 3; ++a) {
            if (p[a] < minCorner[a])
                minCorner[a] = p[a];
            if (p[a] > maxCorner[a])
                maxCorner[a] = p[a];
        }
    }
    const point extent = maxCorner - minCorner;
    splitAxis = 0;
    float largest = extent.x;
    if (extent.y > largest) {
        splitAxis = 1;
        largest = extent.y;
    }
    if (extent.z > largest) {
        splitAxis = 2;
        largest = extent.z;
    }
    if (largest == 0.0f) {
        makeLeaf(normals, idx, 1);
    } else if (n > leafSize) {
        splitValue = (minCorner[splitAxis] + maxCorner[splitAxis]) * 0.5f;
        const int k = partitionIndices(points, idx, n, splitAxis, splitValue);
        if (k == 0 || k == n) {
            // The middle rounds onto a corner: no split separates the points.
            makeLeaf(normals, idx, n);
        } else {
            left = new KDindtree(points, normals, idx, k);
            right = new KDindtree(points, normals, idx + k, n - k);
            if (normals) {
                coneAxis = left->coneAxis;
                coneAngle = left->coneAngle;
                mergeNormalCone(coneAxis, right->coneAxis, coneAngle, left->coneAngle, right->coneAngle);
            }
        }
    } else {
        makeLeaf(normals, idx, n);
    }
    if (normals) {
        if (double(coneAngle) + quarterPi <= pi)
            coneCosLimit = std::cos(float(double(coneAngle) + quarterPi));
        else
            coneCosLimit = -1.0f;
    }
}

void KDindtree::makeLeaf(const point* normals, const int* source, int n)
{
    count = n;
    indices = new int[std::size_t(n)];
    for (int k = 0; k < n; ++k)
        indices[k] = source[k];
    if (!normals)
        return;
    coneAxis = normals[indices[0]];
    coneAngle = 0.0f;
    for (int k = 1; k < n; ++k)
        mergeNormalCone(coneAxis, normals[indices[k]], coneAngle, coneAngle, 0.0f);
}

KDindtree::~KDindtree()
{
    delete[] indices;
    delete left;
    delete right;
}

void KDindtree::mergeNormalCone(point& u, const point& v, float& angle, float a, float b)
{
    const float d = std::max(-1.0f, std::min(1.0f, u.dot(v)));
    const float theta = std::acos(d) + (a + b) * 0.5f;
    if (double(theta) >= pi) {
        angle = float(pi);
        u = point(0, 0, 1);
        return;
    }
    const float c = (theta - a) * 0.25f;
    const float w = std::cos(c);
    const point s = u.cross(v) * std::sin(c);
    point axis = u * (w * w - s.squaredLength()) + s * (2.0f * s.dot(u)) + s.cross(u) * (2.0f * w);
    // The rotation above shortens the axis and can leave part of a wide
    // input cone outside; a unit axis and an angle that covers both inputs
    // keep the pruning from dropping compatible points.
    axis.normalize();
    auto between = [](const point& p, const point& q) {
        const float len = p.length() * q.length();
        return len > 0.0f ? std::acos(std::max(-1.0f, std::min(1.0f, p.dot(q) / len))) : 0.0f;
    };
    const float cover = std::max({theta, between(axis, u) + a, between(axis, v) + b});
    if (double(cover) >= pi) {
        angle = float(pi);
        u = point(0, 0, 1);
        return;
    }
    angle = cover;
    u = axis;
}

bool KDindtree::ballWithinBounds(const point& q, const point& lo, const point& hi, float r)
{
    for (int a = 0; a < 3; ++a)
        if (!(r < q[a] - lo[a]) || !(r < hi[a] - q[a]))
            return false;
    return true;
}

bool KDindtree::boundsOverlapBall(const point& q, const point& lo, const point& hi, float r)
{
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (q[a] < lo[a]) {
            const float d = q[a] - lo[a];
            sum += d * d;
        } else if (q[a] > hi[a]) {
            const float d = q[a] - hi[a];
            sum += d * d;
        }
    }
    return sum < r * r;
}

int KDindtree::partitionIndices(const point* points, int* idx, int n, int axis, float value)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (points[idx[i]][axis] <= value)
            std::swap(idx[i], idx[k++]);
    return k;
}

bool KDindtree::search(const point* points, const point* normals, const point& q, const point& qn, int& bestIndex,
    float& bestDistance) const
{
    if (qn.dot(coneAxis) < coneCosLimit)
        return false;
    if (count > 0) {
        float best2 = bestDistance * bestDistance;
        bool taken = false;
        for (int k = 0; k < count; ++k) {
            const int e = indices[k];
            const float d2 = (points[e] - q).squaredLength();
            if (d2<best2&& double(normals[e].dot(qn))> normalLimit) {
                bestIndex = e;
                best2 = d2;
                taken = true;
            }
        }
        if (taken)
            bestDistance = std::sqrt(best2);
        return ballWithinBounds(q, minCorner, maxCorner, bestDistance);
    }
    const bool nearRight = splitValue < q[splitAxis];
    const KDindtree* nearChild = nearRight ? right : left;
    const KDindtree* farChild = nearRight ? left : right;
    if (nearChild->search(points, normals, q, qn, bestIndex, bestDistance))
        return true;
    const bool overlap = nearRight ? boundsOverlapBall(q, minCorner, farChild->maxCorner, bestDistance)
                                   : boundsOverlapBall(q, farChild->minCorner, maxCorner, bestDistance);
    if (overlap && farChild->search(points, normals, q, qn, bestIndex, bestDistance))
        return true;
    return ballWithinBounds(q, minCorner, maxCorner, bestDistance);
}

void KDindtree::prefetch(int hint, bool deep) const
{
    if (!flat || hint < 0 || std::size_t(hint) >= flat->nodes.size())
        return;
    const flatTree::node& n = flat->nodes[std::size_t(hint)];
    if (!deep) {
        __builtin_prefetch(&n);
        __builtin_prefetch(reinterpret_cast<const char*>(&n) + 64);
        return;
    }
    if (n.path < 0)
        return;
    const char* cones = reinterpret_cast<const char*>(flat->cones.data() + n.path);
    for (int k = 0; k < n.pathCount * int(sizeof(flatTree::cone)); k += 64)
        __builtin_prefetch(cones + k);
    const char* groups = reinterpret_cast<const char*>(flat->groups.data() + n.link);
    for (int k = 0; k < n.groups * int(sizeof(flatTree::group)); k += 64)
        __builtin_prefetch(groups + k);
}

bool KDindtree::findNearest(const point* points, const point* normals, const point& q, const point& qn, int& bestIndex,
    float& bestDistance, int* hint, point* found) const
{
    const float before = bestDistance;
    if (flat && flat->points == points && flat->normals == normals) {
        flatTree::best b{bestIndex};
        if (!hint || !flat->searchFrom(q, qn, *hint, b, bestDistance))
            flat->search(q, qn, b, bestDistance, hint);
        if (found && b.in) {
            // The leaf's copy of the point, which the search has just read.
            found[0] = point(b.in->x[b.lane], b.in->y[b.lane], b.in->z[b.lane]);
            found[1] = point(b.in->nx[b.lane], b.in->ny[b.lane], b.in->nz[b.lane]);
        }
    } else {
        search(points, normals, q, qn, bestIndex, bestDistance);
        if (found && bestIndex >= 0 && bestDistance != before) {
            found[0] = points[bestIndex];
            found[1] = normals[bestIndex];
        }
    }
    return bestDistance != before;
}

KDindtree* buildKdTree(const KDindtree::point* points, const KDindtree::point* normals, int n)
{
    if (n <= 0)
        return nullptr;
    std::vector<int> idx(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        idx[std::size_t(k)] = k;
    auto* root = new KDindtree(points, normals, idx.data(), n);
    if (normals) {
        auto flat = std::make_unique<KDindtree::flatTree>();
        flat->points = points;
        flat->normals = normals;
        std::vector<KDindtree::flatTree::cone> path;
        const float inf = std::numeric_limits<float>::infinity();
        flat->add(*root, -1, 0, KDindtree::point(-inf, -inf, -inf), KDindtree::point(inf, inf, inf), path);
        // A tree deeper than the walk's stack, or with a point whose NaN
        // reached a box, keeps the recursive search.
        if (flat->depth < KDindtree::flatTree::maxDepth && flat->ordered)
            root->flat = std::move(flat);
    }
    return root;
}
