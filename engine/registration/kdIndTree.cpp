#include "engine/registration/kdIndTree.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.1415926535897931;
constexpr double quarterPi = 0.78539816339744828;

} // namespace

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
    return new KDindtree(points, normals, idx.data(), n);
}
