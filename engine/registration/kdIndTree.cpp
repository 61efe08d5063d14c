#include "engine/registration/kdIndTree.h"

#include <algorithm>
#include <cmath>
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
    };
    static constexpr int leafAxis = 3;
    // Lanes past the leaf's count hold NaN, which no test accepts.
    struct alignas(16) group {
        float x[4], y[4], z[4];
        float nx[4], ny[4], nz[4];
        int index[4];
    };
    // Pending far children of one search: at most one per level.
    static constexpr int maxDepth = 128;

    std::vector<node> nodes;
    std::vector<group> groups;
    const point* points = nullptr;
    const point* normals = nullptr;
    int depth = 0;
    bool ordered = true; // no box holds a NaN
    float normalBound = normalLimitBelow();

    void add(const KDindtree& n, int level);
    void search(const point& q, const point& qn, int& bestIndex, float& bestDistance) const;
};

void KDindtree::flatTree::add(const KDindtree& n, int level)
{
    depth = std::max(depth, level);
    const std::size_t at = nodes.size();
    nodes.push_back({n.coneAxis, n.coneCosLimit, n.splitValue, n.splitAxis, 0, 0, {}, {}});
    if (n.count > 0) {
        nodes[at].splitAxis = leafAxis;
        nodes[at].link = int(groups.size());
        nodes[at].groups = (n.count + 3) / 4;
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
    nodes[at].childMin[0] = n.left->minCorner;
    nodes[at].childMax[0] = n.left->maxCorner;
    nodes[at].childMin[1] = n.right->minCorner;
    nodes[at].childMax[1] = n.right->maxCorner;
    add(*n.left, level + 1);
    nodes[at].link = int(nodes.size());
    add(*n.right, level + 1);
}

// search on the root, walked with an explicit stack. The far child's own box
// replaces the looser box the recursive search tests: no point it skips more
// could have been taken, as every one lies in that box. Its squared distance
// is measured when the near child is entered and kept with it: the child is
// entered later only while that is below the then squared best distance, and
// not kept at all when it is not below the present one, as the best distance
// only shrinks. The early stop of the recursive search only ends walks that
// could take nothing more, so it is left out. The leaf takes the first of the
// closest compatible points, as the ordered scan with a strict test does.
void KDindtree::flatTree::search(const point& q, const point& qn, int& bestIndex, float& bestDistance) const
{
    const __m128 qx = _mm_set1_ps(q.x), qy = _mm_set1_ps(q.y), qz = _mm_set1_ps(q.z);
    const __m128 qnx = _mm_set1_ps(qn.x), qny = _mm_set1_ps(qn.y), qnz = _mm_set1_ps(qn.z);
    const __m128 bound = _mm_set1_ps(normalBound);
    float r = bestDistance;
    struct pending {
        int node;
        float distance2;
    };
    pending stack[maxDepth];
    int top = 0;
    int i = 0;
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
                        bestIndex = g->index[l];
                        taken = true;
                    }
            }
            if (taken)
                r = std::sqrt(best2);
        }
        // The next pending far child whose box the ball still reaches.
        for (;;) {
            if (top == 0) {
                bestDistance = r;
                return;
            }
            const pending& f = stack[--top];
            if (f.distance2 < r * r) {
                i = f.node;
                break;
            }
        }
    }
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

bool KDindtree::findNearest(const point* points, const point* normals, const point& q, const point& qn, int& bestIndex,
    float& bestDistance) const
{
    const float before = bestDistance;
    if (flat && flat->points == points && flat->normals == normals)
        flat->search(q, qn, bestIndex, bestDistance);
    else
        search(points, normals, q, qn, bestIndex, bestDistance);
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
        flat->add(*root, 0);
        // A tree deeper than the walk's stack, or with a point whose NaN
        // reached a box, keeps the recursive search.
        if (flat->depth < KDindtree::flatTree::maxDepth && flat->ordered)
            root->flat = std::move(flat);
    }
    return root;
}
