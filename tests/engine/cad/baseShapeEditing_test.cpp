/*
 * Checks how dragging one of the seven outline points is turned back into back width, back offset
 * and the two side depths. Each test lays handles on a stored outline, moves at most one of them
 * and passes the descriptor, whose angles stay fixed, with the parameters to update. Results on
 * the left side must match those on the right, and a refused drag must leave the parameters alone.
 */
#include <gtest/gtest.h>

#include "engine/cad/baseShapeEditing.h"

using namespace VYR::ORTHOENGINE;

namespace {

// The descriptor's default outline (W 100, B 0, d1 60, d2 20) with its angles.
baseDescriptor defaultOutlineDescriptor()
{
    baseDescriptor d;
    d.rearSideAngle = 99.4623f;
    d.midSideAngle = 33.6901f;
    d.frontAngle = 53.1301f;
    d.getOutline(d.outline);
    return d;
}

// Needs a descriptor whose outline already holds seven points, as it indexes 0 to 6 unchecked.
std::array<point3f, 7> handlesOn(const baseDescriptor& d)
{
    std::array<point3f, 7> h;
    for (int i = 0; i < 7; ++i)
        h[i] = d.outline[i];
    return h;
}

} // namespace

TEST(outlineHandle, draggedHandlesGiveNewParametersAlongTheSideAngles)
{
    const baseDescriptor d = defaultOutlineDescriptor();
    struct handleCase {
        const char* name;
        int k;
        point3f to;
        outlineParameters want;
    };
    const outlineParameters start{100, 0, 60, 20};
    // The edges keep their slopes, so a moved point shifts those behind it. Front end to (30, 85):
    // the middle depth is 85 - 60 = 25, the rear joint goes to x 30 + 25 * 1.5 = 67.5, and the
    // back corner to 67.5 - 10 = 57.5, a width of 115. A back corner raised by 4 shortens the rear
    // depth to 56, leaving the joints at their height.
    const handleCase cases[] = {
        {"back corner", 3, {55, 4, 0}, {110, 4, 56, 20}},
        {"left back corner", 4, {-45, -2, 0}, {90, -2, 62, 20}},
        {"rear joint out", 2, {65, 60, 0}, {110, 0, 60, 20}},
        {"rear joint up", 2, {60, 65, 0}, {2 * (60 - 65 / 6.0f), 0, 65, 15}},
        {"left rear joint", 5, {-65, 60, 0}, {110, 0, 60, 20}},
        {"front end of the middle edge", 1, {30, 85, 0}, {115, 0, 60, 25}},
        {"left front end moved out", 6, {-36, 80, 0}, {112, 0, 60, 20}},
        {"unchanged outline", 1, {30, 80, 0}, start},
    };
    for (const auto& c : cases) {
        auto h = handlesOn(d);
        h[c.k] = c.to;
        outlineParameters p = start;
        ASSERT_TRUE(outlineHandleParameters(c.k, h, d, p)) << c.name;
        // The width passes through the tangents of rounded angles, so it gets a wider tolerance
        // than the depths, which are plain differences in y.
        EXPECT_NEAR(p.backWidth, c.want.backWidth, 0.02f) << c.name;
        EXPECT_NEAR(p.backOffset, c.want.backOffset, 1e-4f) << c.name;
        EXPECT_NEAR(p.rearSideDepth, c.want.rearSideDepth, 1e-4f) << c.name;
        EXPECT_NEAR(p.midSideDepth, c.want.midSideDepth, 1e-4f) << c.name;
    }
}

TEST(outlineHandle, apexGrowsTheWholeOutlineAlongItsBisectors)
{
    const baseDescriptor d = defaultOutlineDescriptor();
    auto h = handlesOn(d);
    outlineParameters p{100, 0, 60, 20};
    // An apex that has not moved is still accepted and gives back the starting values.
    EXPECT_TRUE(outlineHandleParameters(0, h, d, p));
    EXPECT_NEAR(p.backWidth, 100, 1e-3f);
    EXPECT_NEAR(p.backOffset, 0, 1e-3f);
    // The apex 3 forward: every corner moves 3 along its bisector (worked by
    // hand): the back corners to (+-51.939, -2.289), the rear joints to
    // (+-62.753, 61.193) and the front ends of the middle edges, where the
    // outline turns in, back to (+-27.938, 77.821).
    h[0].y += 3;
    EXPECT_TRUE(outlineHandleParameters(0, h, d, p));
    // The values follow from the moved corners: 2 * 51.939 for the width, 61.193 + 2.289 for the
    // rear depth and 77.821 - 61.193 for the middle depth.
    EXPECT_NEAR(p.backWidth, 103.878f, 2e-3f);
    EXPECT_NEAR(p.backOffset, -2.289f, 1e-3f);
    EXPECT_NEAR(p.rearSideDepth, 63.482f, 1e-3f);
    EXPECT_NEAR(p.midSideDepth, 16.628f, 1e-3f);
}

TEST(outlineHandle, unknownHandlesAndFlatSidesChangeNothing)
{
    baseDescriptor d = defaultOutlineDescriptor();
    const auto h = handlesOn(d);
    const outlineParameters start{100, 0, 60, 20};
    for (int k : {-1, 7, 666}) {
        outlineParameters p = start;
        EXPECT_FALSE(outlineHandleParameters(k, h, d, p)) << k;
        EXPECT_EQ(p.backWidth, 100);
    }
    // A rear side at 180 degrees runs flat, so no back corner can be found from the joint.
    d.rearSideAngle = 180;
    outlineParameters p = start;
    EXPECT_FALSE(outlineHandleParameters(2, h, d, p));
    EXPECT_EQ(p.rearSideDepth, 60);
    d.outline.resize(5);
    EXPECT_FALSE(outlineHandleParameters(0, h, d, p));
}
