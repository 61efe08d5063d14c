/*
 * Builds six inward-facing planes from a matrix and tests boxes against them in three ways.
 * planesFromMatrix passes each plane through frustumPlane::set, which normalises it and sets the
 * corner selectors. The two vertex tests share classify, which reads those selectors, so their
 * planes must have been through set or updateCornerSelectors. The centre-and-extent test needs
 * only the coefficients.
 */
#include "engine/scenegraph/frustum.h"

#include <cmath>

namespace VYR::CAM {

namespace {

using box3 = MATH::axisAlignedBox3<float>;

// Signed distances of the box's farthest and nearest corners along the
// plane normal, in single precision.
inline float positiveDot(const frustumPlane& p, const box3& box)
{
    const float x = p.pVertexX ? box.maximum.x : box.minimum.x;
    const float y = p.pVertexY ? box.maximum.y : box.minimum.y;
    const float z = p.pVertexZ ? box.maximum.z : box.minimum.z;
    const float dot = p.a * x + p.b * y + p.c * z;
    return dot;
}

// Uses the same selectors as positiveDot with the ends swapped, which yields the opposite corner
// of the box.
inline float negativeDot(const frustumPlane& p, const box3& box)
{
    const float x = p.pVertexX ? box.minimum.x : box.maximum.x;
    const float y = p.pVertexY ? box.minimum.y : box.maximum.y;
    const float z = p.pVertexZ ? box.minimum.z : box.maximum.z;
    const float dot = p.a * x + p.b * y + p.c * z;
    return dot;
}

enum class side { outside, cut, inside };

// If even the farthest corner is behind the plane, the box is outside; if only the nearest is, it
// is cut. For the plane x >= 2 (a = 1, d = -2), a box over x = 0 .. 1 is outside, 1 .. 3 is cut
// and 2 .. 4 is inside.
inline side classify(const frustumPlane& p, const box3& box)
{
    if (-p.d > positiveDot(p, box))
        return side::outside;
    if (-p.d > negativeDot(p, box))
        return side::cut;
    return side::inside;
}

} // namespace

void frustumPlane::set(float na, float nb, float nc, float nd)
{
    const float len = std::sqrt(na * na + nb * nb + nc * nc);
    // d is divided too, so the plane stays where it is: (0, 0, 2, -6) becomes (0, 0, 1, -3). A
    // zero normal skips the division, which would give NaN or infinity.
    if (len > 0.0f) {
        na /= len;
        nb /= len;
        nc /= len;
        nd /= len;
    }
    a = na;
    b = nb;
    c = nc;
    d = nd;
    updateCornerSelectors();
}

bool frustum::AABBvsFrustum(const box3& box, const frustumPlane* planes)
{
    const MATH::point3<float> center = box.getCenter();
    const MATH::point3<float> extent = box.maximum - box.minimum;
    for (unsigned i = 0; i < planeCount; ++i) {
        const frustumPlane& p = planes[i];
        const float s = p.a * center.x + p.b * center.y + p.c * center.z + p.d;
        // For the plane x >= 2, a box over x = 0 .. 1 gives s = -1.5 and r = 1 and is rejected,
        // while 0.6 .. 1.6 gives s = -0.9 and is kept.
        const float r = std::fabs(p.b) * extent.y + std::fabs(p.a) * extent.x + std::fabs(p.c) * extent.z;
        if (r + s < 0.0f)
            return false;
    }
    return true;
}

frustum::FRUSTUM_RESULT frustum::AABBvsFrustumPN(const box3& box, const frustumPlane* planes)
{
    FRUSTUM_RESULT result = FRUSTUM_INSIDE;
    for (unsigned i = 0; i < planeCount; ++i) {
        const side s = classify(planes[i], box);
        if (s == side::outside)
            return FRUSTUM_OUTSIDE;
        // A cut does not end the loop, because a later plane may still reject the box.
        if (s == side::cut)
            result = FRUSTUM_INTERSECT;
    }
    return result;
}

// If planes 0 and 4 cut a box, outMask is 17, and passing that as a child's inMask tests just
// those two. After FRUSTUM_OUTSIDE the mask is incomplete, as testing stops at the rejecting
// plane. An empty inMask gives FRUSTUM_INSIDE at once.
frustum::FRUSTUM_RESULT frustum::AABBvsFrustumPNM(const box3& box, const frustumPlane* planes,
    std::uint32_t& lastOutPlane, std::uint32_t inMask, std::uint32_t& outMask)
{
    outMask = 0;
    inMask &= allPlanes;
    FRUSTUM_RESULT result = FRUSTUM_INSIDE;
    const std::uint32_t k = lastOutPlane;
    // The range check comes first: it guards the shift and the array access, and lets a value of 6
    // or more mean that no plane is remembered.
    const bool testedFirst = k < planeCount && (inMask & (1u << k));
    if (testedFirst) {
        const side s = classify(planes[k], box);
        if (s == side::outside)
            return FRUSTUM_OUTSIDE;
        if (s == side::cut) {
            outMask = 1u << k;
            result = FRUSTUM_INTERSECT;
        }
    }
    // Stops once bit passes the highest bit set in inMask: for 17 the last plane looked at is 4.
    for (std::uint32_t i = 0, bit = 1; i < planeCount && bit <= inMask; ++i, bit <<= 1) {
        if ((testedFirst && i == k) || !(inMask & bit))
            continue;
        const side s = classify(planes[i], box);
        if (s == side::outside) {
            lastOutPlane = i;
            return FRUSTUM_OUTSIDE;
        }
        if (s == side::cut) {
            outMask |= bit;
            result = FRUSTUM_INTERSECT;
        }
    }
    return result;
}

// With row vectors, clip x is the point times column 0 and w the point times column 3, so -w <= x
// turns into column 0 + column 3. Depth starts at 0, so near is column 2 alone, and the column
// index -1 drops the second term. An identity matrix gives x >= -1 for left, z >= 0 for near and z
// <= 1 for far.
void frustum::planesFromMatrix(const MATH::matrix4<float>& m, frustumPlane* planes)
{
    // Column j of the row-vector matrix: (m[j], m[4 + j], m[8 + j], m[12 + j]).
    auto col = [&](int j, int r) { return m.m[4 * r + j]; };
    auto setFrom = [&](frustumPlane& p, float s0, int j0, float s1, int j1) {
        float v[4];
        for (int r = 0; r < 4; ++r)
            v[r] = (j0 >= 0 ? s0 * col(j0, r) : 0.0f) + (j1 >= 0 ? s1 * col(j1, r) : 0.0f);
        p.set(v[0], v[1], v[2], v[3]);
    };
    setFrom(planes[0], 1, 0, 1, 3);  // left: column 0 + column 3
    setFrom(planes[1], 1, 3, -1, 0); // right: column 3 - column 0
    setFrom(planes[2], 1, 3, -1, 1); // top: column 3 - column 1
    setFrom(planes[3], 1, 1, 1, 3);  // bottom: column 1 + column 3
    setFrom(planes[4], 1, 2, 0, -1); // near: column 2
    setFrom(planes[5], 1, 3, -1, 2); // far: column 3 - column 2
}

} // namespace VYR::CAM
