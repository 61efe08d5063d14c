// View-frustum culling of axis-aligned boxes. The renderer keeps the six
// planes of the current camera (refilled by updateFrustum whenever a camera
// renders); spatial traversals classify each node's box against them and skip
// whole subtrees outside the view. The planes face inwards: a point p lies on
// the inner side of a plane when a·p.x + b·p.y + c·p.z + d >= 0.
//
// The positive/negative vertex test follows Assarsson and Möller, "Optimized
// View Frustum Culling Algorithms for Bounding Boxes" (JGT 5(1), 2000):
// plane masking (a child tests only the planes that cut its parent) and plane
// coherency (the plane that rejected a box last time is tested first).
#pragma once

#include <cstdint>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"

namespace VYR::CAM {

// One frustum plane with its three corner selectors: 1 when the normal's
// component on that axis is >= 0, so the box corner farthest along the normal
// (the positive vertex) takes the maximum on that axis. A plain value; the
// default constructor leaves every word unset.
class frustumPlane {
public:
    float a, b, c, d;
    std::int32_t pVertexX, pVertexY, pVertexZ;

    // Stores the four coefficients divided by the normal's length (unchanged
    // when that is 0) and sets the corner selectors from them.
    void set(float na, float nb, float nc, float nd);
    void updateCornerSelectors()
    {
        pVertexX = a >= 0.0f ? 1 : 0;
        pVertexY = b >= 0.0f ? 1 : 0;
        pVertexZ = c >= 0.0f ? 1 : 0;
    }
};

// Static tests of a box against six planes in the renderer's order: 0 left,
// 1 right, 2 top, 3 bottom, 4 near, 5 far. Bit i of a plane mask stands for
// plane i; all planes are 63.
class frustum {
public:
    enum FRUSTUM_RESULT { FRUSTUM_OUTSIDE = 0, FRUSTUM_INSIDE = 1, FRUSTUM_INTERSECT = 2 };
    static constexpr unsigned planeCount = 6;
    static constexpr std::uint32_t allPlanes = 63;

    // False only when the box is outside. Centre-and-extent test with the
    // full edge lengths as extent, so it keeps every box AABBvsFrustumPN keeps
    // and a few that lie outside by less than half their size.
    static bool AABBvsFrustum(const MATH::axisAlignedBox3<float>& box, const frustumPlane* planes);
    // Positive and negative vertex test over the six planes in order. A box
    // only touching a plane from inside is neither rejected nor cut by it.
    static FRUSTUM_RESULT AABBvsFrustumPN(const MATH::axisAlignedBox3<float>& box, const frustumPlane* planes);
    // The same over the planes of inMask only, plane lastOutPlane first when
    // its bit is in inMask. outMask receives the planes that cut the box;
    // lastOutPlane the plane that rejected it (unchanged otherwise). Mask
    // bits above plane 5 are ignored.
    static FRUSTUM_RESULT AABBvsFrustumPNM(const MATH::axisAlignedBox3<float>& box, const frustumPlane* planes,
        std::uint32_t& lastOutPlane, std::uint32_t inMask, std::uint32_t& outMask);

    // The six planes of the view volume of m = view · projection (row
    // vectors, depth in [0, 1]), in the order above, normalised, selectors set.
    static void planesFromMatrix(const MATH::matrix4<float>& m, frustumPlane* planes);
};

} // namespace VYR::CAM
