/*
 * Works out base parameters from a dragged outline corner. Depths come from the y distances
 * between neighbouring corners, and the back width is twice the x reached on the back row, as the
 * outline is symmetric about x = 0. Results gather in a copy that replaces p only at the end, so
 * an early false leaves p as it was.
 */
#include "engine/cad/baseShapeEditing.h"

#include "engine/math/pointHelpers.h"
#include "engine/math/ray3.h"
#include "engine/spatial/intersection.h"

#include <cmath>

namespace VYR::ORTHOENGINE {

namespace {

// Where the line through p at angle degrees (from the x axis) meets the row y.
bool lineMeetsRow(const point3f& p, float degrees, float y, point3f& out)
{
    double cx = 0, cy = 0;
    VYR::MATH::rotateVector2ByDegrees(1.0, 0.0, degrees, cx, cy);
    const point3f direction(static_cast<float>(cx), static_cast<float>(cy), 0);
    const VYR::MATH::ray3<float> line(point3f(p.x, p.y, 0), direction), row(point3f(0, y, 0), point3f(1, 0, 0));
    return VYR::MATH::intersection<float>::ray3Ray3(line, row, out);
}

} // namespace

bool outlineHandleParameters(int k, const std::array<point3f, 7>& h, const baseDescriptor& d, outlineParameters& p)
{
    const float a1 = d.rearSideAngle;
    const float a2 = d.midSideAngle;
    outlineParameters n = p;
    point3f P, I;
    switch (k) {
    case 0: {
        if (d.outline.size() != 7)
            return false;
        // The whole outline grows or shrinks along its corner bisectors by
        // the apex's move.
        const auto& O = d.outline;
        // Only the apex's y counts. A positive e moves each corner outward by that distance, since
        // a + b points into a convex outline and is subtracted.
        const float e = h[0].y - O[0].y;
        std::array<point3f, 7> moved;
        for (int i = 0; i < 7; ++i) {
            point3f a = O[(i + 6) % 7] - O[i];
            point3f b = O[(i + 1) % 7] - O[i];
            a.normalize();
            b.normalize();
            moved[i] = O[i] - (a + b).normalize() * e;
        }
        n.midSideDepth = std::fabs(moved[2].y - moved[1].y);
        n.rearSideDepth = std::fabs(moved[3].y - moved[2].y);
        n.backWidth = 2 * std::fabs(moved[3].x);
        n.backOffset = moved[3].y;
        break;
    }
    case 1:
        n.midSideDepth = std::fabs(h[2].y - h[1].y);
        if (!lineMeetsRow(h[1], -a2, h[2].y, P) || !lineMeetsRow(P, -a1, h[3].y, I))
            return false;
        n.backWidth = 2 * std::fabs(I.x);
        break;
    case 2:
        n.rearSideDepth = std::fabs(h[3].y - h[2].y);
        n.midSideDepth = std::fabs(h[2].y - h[1].y);
        if (!lineMeetsRow(h[2], -a1, h[3].y, I))
            return false;
        n.backWidth = 2 * std::fabs(I.x);
        break;
    case 3:
        // A back corner gives the width directly, so no edge has to be followed; the middle depth
        // stays.
        n.backWidth = 2 * std::fabs(h[3].x);
        n.rearSideDepth = std::fabs(h[3].y - h[2].y);
        n.backOffset = h[3].y;
        break;
    // Cases 4 to 6 mirror 3 to 1 on the left side, where the same edges take positive angles.
    case 4:
        n.backWidth = 2 * std::fabs(h[4].x);
        n.rearSideDepth = std::fabs(h[4].y - h[5].y);
        n.backOffset = h[4].y;
        break;
    case 5:
        n.rearSideDepth = std::fabs(h[4].y - h[5].y);
        n.midSideDepth = std::fabs(h[5].y - h[6].y);
        if (!lineMeetsRow(h[5], a1, h[4].y, I))
            return false;
        n.backWidth = 2 * std::fabs(I.x);
        break;
    case 6:
        n.midSideDepth = std::fabs(h[5].y - h[6].y);
        if (!lineMeetsRow(h[6], a2, h[5].y, P) || !lineMeetsRow(P, a1, h[4].y, I))
            return false;
        n.backWidth = 2 * std::fabs(I.x);
        break;
    default:
        return false;
    }
    p = n;
    return true;
}

} // namespace VYR::ORTHOENGINE
