// The occlusion map's colour ramp, the distance text and the tooltip's
// placement, without a window.
#include "app/tools/gwOcclusionInspection.h"

#include <gtest/gtest.h>

#include <cmath>

using VYR::CORE::color;
using oi = gwOcclusionInspection;

namespace {

::testing::AssertionResult same(const color& a, const color& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(a.r) << ", " << int(a.g) << ", " << int(a.b) << ", " << int(a.a)
                                         << ") vs (" << int(b.r) << ", " << int(b.g) << ", " << int(b.b) << ", "
                                         << int(b.a) << ")";
}

} // namespace

TEST(occlusionRamp, stopsBlendsAndTheOutsideColour)
{
    const color material(170, 140, 110, 255);
    const oi::ramp r = oi::buildRamp(material);
    const struct {
        float distance;
        color expected;
    } cases[] = {
        {0.0f, color(255, 0, 0, 255)},
        {0.25f, color(255, 127, 0, 255)},
        {0.5f, color(255, 255, 0, 255)},
        {1.0f, color(0, 255, 0, 255)},
        {1.5f, color(0, 255, 255, 255)},
        {2.0f, color(0, 0, 255, 255)},
        // Halfway between blue and the material, each channel truncated.
        {2.5f, color(85, 70, 182, 255)},
        {3.0f, material},
        {3.0001f, color(0, 0, 0, 255)},
        {-0.001f, color(0, 0, 0, 255)},
        {NAN, color(0, 0, 0, 255)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(r.at(c.distance), c.expected)) << "at " << c.distance;
}

TEST(occlusionRamp, theDistanceReadsAsTheDefaultStreamWithMillimetres)
{
    EXPECT_EQ(oi::distanceCaption(1.25f), "1.25 mm");
    EXPECT_EQ(oi::distanceCaption(0.5f), "0.5 mm");
    EXPECT_EQ(oi::distanceCaption(0.0f), "0 mm");
    EXPECT_EQ(oi::distanceCaption(1.0f / 3.0f), "0.333333 mm");
    EXPECT_EQ(oi::distanceCaption(2.9999998f), "3 mm");
}

TEST(occlusionTooltip, opensRightAndBelowTheCursorAndFlipsAtTheEdges)
{
    const struct {
        float x, y, w, h, windowW, windowH;
        float expectedX, expectedY;
    } cases[] = {
        // Beside and below the cursor.
        {100, 200, 60, 30, 800, 600, 116, 154},
        // Too low: y becomes 0.
        {100, 20, 60, 30, 800, 600, 116, 0},
        // The right edge: opens to the left of x + 16.
        {760, 200, 60, 30, 800, 600, 716, 154},
        // Exactly fitting on the right stays.
        {724, 200, 60, 30, 800, 600, 740, 154},
        // Above the top edge: moved down by its height.
        {100, 700, 60, 30, 800, 600, 116, 624},
        // A window lower than the panel: 0, then moved down.
        {100, 5, 60, 30, 800, 20, 116, -30},
    };
    for (const auto& c : cases) {
        const auto at = oi::placeTooltip(c.x, c.y, c.w, c.h, c.windowW, c.windowH);
        EXPECT_EQ(at[0], c.expectedX) << c.x << ", " << c.y;
        EXPECT_EQ(at[1], c.expectedY) << c.x << ", " << c.y;
    }
}
