/*
 * Checks how a colour map is painted from terrain heights, scaled by light factors and smoothed.
 * The height, shade and shadow maps are filled by hand, so the expected colours can be worked out
 * on paper. Maps are sized with set() before single values are written, and later steps in a test
 * build on the colours left by earlier ones. Refused calls are checked by their false result and,
 * where it matters, by colours that stay as they were.
 */
#include "engine/scene/terrain/colorMap.h"

#include <gtest/gtest.h>

#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/shadeMap.h"
#include "engine/scene/terrain/shadowMap.h"

using VYR::CORE::color;
using VYR::TERRAIN::MAP::colorMap;
using VYR::TERRAIN::MAP::heightMap;
using VYR::TERRAIN::MAP::shadeMap;
using VYR::TERRAIN::MAP::shadowMap;

TEST(colorMap, heightBandColoursExactlyItsTruncatedHeights)
{
    heightMap h;
    h.set(2, 0.0f);
    const float heights[] = {9.99f, 10.0f, 15.5f, 19.9f, 20.0f, -0.5f, 12.0f, 255.9f, 300.0f};
    for (unsigned i = 0; i < 9; ++i)
        h.setValue(i, heights[i]);
    colorMap c;
    const color untouched(1, 2, 3, 4);
    c.set(2, untouched);
    const color first(0, 100, 200, 255), last(90, 10, 20, 0);
    // The band takes in 10 but not 20 and compares heights truncated toward zero: 9.99 becomes 9
    // and stays out, while 19.9 becomes 19 and gets last. The blend runs over the 9 steps from 10
    // to 19, so 15.5 counts as 15 and lands at 5/9.
    ASSERT_TRUE(c.setColorHeight(h, 10, 20, first, last));

    color mid = first;
    mid.lerp(last, 5.0f / 9.0f);
    color two = first;
    two.lerp(last, 2.0f / 9.0f);
    const color expected[] = {untouched, first, mid, last, untouched, untouched, two, untouched, untouched};
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(c.getValue(i), expected[i]) << i;
    EXPECT_EQ(c.getValue(20u), untouched); // height 0

    // An adjacent band adds to the scale; a band of one height uses first.
    ASSERT_TRUE(c.setColorHeight(h, 0, 1, last, first));
    EXPECT_EQ(c.getValue(5u), last); // -0.5 truncates to 0
    EXPECT_EQ(c.getValue(20u), last);
    EXPECT_EQ(c.getValue(1u), first);

    // A band at the top of the byte range, reaching the first cell too.
    h.setValue(8u, 254.5f);
    h.setValue(0u, 200.0f);
    ASSERT_TRUE(c.setColorHeight(h, 200, 255, first, last));
    // 254.5 truncates to 254, the highest height below the upper bound of 255.
    EXPECT_EQ(c.getValue(8u), last);
    EXPECT_EQ(c.getValue(0u), first);
}

TEST(colorMap, heightBandsRefuseMismatchedMapsAndEmptyBands)
{
    heightMap h;
    h.set(6, 5.0f);
    colorMap c;
    c.set(6, color(7, 7, 7, 7));
    const color a(1, 1, 1, 1), b(2, 2, 2, 2);
    EXPECT_FALSE(c.setColorHeight(h, 5, 5, a, b));
    EXPECT_FALSE(c.setColorHeight(h, 6, 5, a, b));
    heightMap other;
    other.set(5, 5.0f);
    EXPECT_FALSE(c.setColorHeight(other, 0, 10, a, b));
    EXPECT_FALSE(c.setColorHeight(heightMap(), 0, 10, a, b));
    // Same level, other side: 100 x 100 has level 6 like the 65-side map.
    colorMap wide;
    wide.set(100u, 100u, color());
    ASSERT_EQ(wide.getLevel(), 6);
    EXPECT_FALSE(wide.setColorHeight(h, 0, 10, a, b));
    EXPECT_EQ(c.getValue(0u), color(7, 7, 7, 7));
}

TEST(colorMap, shadowAndShadeFactorsScaleColourKeepAlphaAndSaturate)
{
    colorMap c;
    c.set(1, color(201, 100, 7, 33));
    shadowMap shadow;
    shadow.set(1, 1.0f);
    shadow.setValue(0u, 0.5f);
    shadow.setValue(1u, 2.0f);  // brightens, clamped at 255
    shadow.setValue(2u, -1.0f); // clamps at 0
    ASSERT_TRUE(c.computeColor(shadow));
    // Products are truncated, not rounded: 201 * 0.5 = 100.5 gives 100, and 7 * 0.5 = 3.5 gives 3.
    EXPECT_EQ(c.getValue(0u), color(100, 50, 3, 33));
    EXPECT_EQ(c.getValue(1u), color(255, 200, 14, 33));
    EXPECT_EQ(c.getValue(2u), color(0, 0, 0, 33));
    EXPECT_EQ(c.getValue(3u), color(201, 100, 7, 33));

    shadeMap shade;
    shade.set(1, 0.5f);
    shadow.set(1, 0.5f);
    ASSERT_TRUE(c.computeColor(shade, shadow));
    // Point 3 still had its starting colour, because its shadow factor was 1. The two factors
    // multiply to 0.25, so 201 gives 50.25, stored as 50, and 7 gives 1.75, stored as 1.
    EXPECT_EQ(c.getValue(3u), color(50, 25, 1, 33));

    shadowMap small;
    small.set(0, 0.5f);
    EXPECT_FALSE(c.computeColor(small));
    EXPECT_FALSE(c.computeColor(shade, small));
    EXPECT_FALSE(colorMap().computeColor(shadowMap()));
    EXPECT_EQ(c.getValue(3u), color(50, 25, 1, 33));
}

TEST(colorMap, onePassBlursTheInteriorColumnByColumnInPlace)
{
    colorMap c;
    ASSERT_TRUE(c.set(7u, 7u, color(0, 0, 0, 0)));
    c.setValue(3u, 3u, color(0, 200, 0, 0));
    // A point becomes the truncated mean of its four side neighbours, and its own old value does
    // not count. Results are written back at once, so neighbours at lower x or z are read already
    // blurred: (2, 3) gets 200 / 4 = 50, (3, 3) then gets (50 + 50) / 4 = 25, and (4, 3) gets (25
    // + 12) / 4 = 9.
    c.computeBlurring(1);
    const struct {
        unsigned x, z;
        int value;
    } cases[] = {
        {2, 3, 50},
        {3, 2, 50},
        {3, 3, 25},
        {4, 2, 12},
        {2, 4, 12},
        {4, 3, 9},
        {3, 4, 9},
        {4, 4, 4},
        {2, 2, 0},
        {0, 3, 0},
        {6, 3, 0},
        {3, 0, 0},
        {3, 6, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(int(c.getValue(k.x, k.z).g), k.value) << k.x << ", " << k.z;
        EXPECT_EQ(int(c.getValue(k.x, k.z).r), 0);
    }
}
