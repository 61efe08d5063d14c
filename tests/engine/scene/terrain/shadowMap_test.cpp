#include "engine/scene/terrain/shadowMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/shadeMap.h"
#include "tests/engine/scene/terrain/shadowReference.h"

using VYR::TERRAIN::MAP::heightMap;
using VYR::TERRAIN::MAP::shadeMap;
using VYR::TERRAIN::MAP::shadowMap;
using p3 = VYR::MATH::point3<float>;

namespace {

// A level-5 flat map (side 33) with one spike of height 10 at (16, 16).
heightMap spikeMap()
{
    heightMap m;
    m.set(5, 0.0f);
    m.setValue(16u, 16u, 10.0f);
    m.compute();
    return m;
}

std::vector<std::pair<unsigned, unsigned>> shadowed(const shadowMap& s)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    for (unsigned z = 0; z < s.getHeight(); ++z)
        for (unsigned x = 0; x < s.getWidth(); ++x)
            if (s.getValue(x, z) != 1.0f)
                out.emplace_back(x, z);
    return out;
}

} // namespace

TEST(shadowMap, aSpikeCastsItsShadowAwayFromTheLightOnly)
{
    const heightMap m = spikeMap();
    // A 45-degree sun: the shadow is as long as the spike is high, from
    // one step behind the spike to one step short of 10 away. A light that
    // moves 2 cells a step has the same 45 degrees (it rises 2 a step), but
    // only points an even distance behind the spike sample it.
    const struct {
        p3 light;
        int dx, dz, stride;
    } cases[] = {
        {p3(1, -1, 0), 1, 0, 1},
        {p3(-1, -1, 0), -1, 0, 1},
        {p3(0, -1, 1), 0, 1, 1},
        {p3(0, -1, -1), 0, -1, 1},
        {p3(2, -1, 0), 1, 0, 2},
        {p3(0, -1, -2), 0, -1, 2},
    };
    for (const auto& c : cases) {
        shadowMap s;
        ASSERT_TRUE(s.compute(m, c.light, 0.25f));
        std::vector<std::pair<unsigned, unsigned>> expected;
        for (int k = c.stride; k <= 9; k += c.stride)
            expected.emplace_back(unsigned(16 + k * c.dx), unsigned(16 + k * c.dz));
        std::sort(expected.begin(), expected.end(),
            [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(shadowed(s), expected) << c.light.x << ", " << c.light.z;
        for (const auto& p : expected)
            EXPECT_EQ(s.getValue(p.first, p.second), 0.25f);
    }
}

TEST(shadowMap, aVerticalLightEndsWithEveryPointLit)
{
    const heightMap m = spikeMap();
    // The first two never move a sample; the third moves it too little to
    // leave the far edge in single precision.
    for (const p3 light : {p3(0, -1, 0), p3(0, 1, 0), p3(1e-30f, -1, -1e-31f)}) {
        shadowMap s;
        ASSERT_TRUE(s.compute(m, light, 0.0f));
        EXPECT_EQ(s.getWidth(), 33u);
        EXPECT_TRUE(shadowed(s).empty());
    }
}

TEST(shadowMap, nearlyVerticalAndObliqueLightsEndAndShadowOnlyBehindTheSpike)
{
    const heightMap m = spikeMap();
    // A steep light moving 1/1000 of a cell per step still ends; a shallow
    // diagonal one shadows only points farther along the light than the spike.
    for (const p3 light : {p3(1e-3f, -1, 0), p3(0.7f, -0.3f, 0.4f), p3(-0.3f, -0.2f, -0.9f)}) {
        shadowMap s;
        ASSERT_TRUE(s.compute(m, light, 0.0f));
        for (const auto& p : shadowed(s)) {
            const float along = (float(p.first) - 16) * light.x + (float(p.second) - 16) * light.z;
            EXPECT_GT(along, 0.0f) << p.first << ", " << p.second;
        }
    }
    shadowMap low;
    ASSERT_TRUE(low.compute(m, p3(0.7f, -0.3f, 0.4f), 0.0f));
    EXPECT_FALSE(shadowed(low).empty());

    // Mirrored in x or in z, a light casts the mirror image of its shadow:
    // the march reads the values of points visited before it whichever way
    // the light travels. Steps in eighths keep the mirrored samples' weights
    // exact, so both sides round alike.
    for (const p3 light : {p3(0.75f, -0.5f, 0.25f), p3(0.375f, -0.5f, 0.5f)}) {
        shadowMap s;
        ASSERT_TRUE(s.compute(m, light, 0.0f));
        ASSERT_FALSE(shadowed(s).empty());
        for (const bool acrossX : {true, false}) {
            shadowMap mirrored;
            const p3 other(acrossX ? -light.x : light.x, light.y, acrossX ? light.z : -light.z);
            ASSERT_TRUE(mirrored.compute(m, other, 0.0f));
            std::vector<std::pair<unsigned, unsigned>> back;
            for (const auto& p : shadowed(mirrored))
                back.emplace_back(acrossX ? 32 - p.first : p.first, acrossX ? p.second : 32 - p.second);
            std::sort(back.begin(), back.end(),
                [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
            EXPECT_EQ(back, shadowed(s)) << other.x << ", " << other.z;
        }
    }
}

TEST(shadowMap, theLastRowAndColumnStayLit)
{
    heightMap m;
    m.set(3, 0.0f);
    for (unsigned i = 0; i < 9; ++i) {
        m.setValue(0u, i, 50.0f);
        m.setValue(i, 0u, 50.0f);
    }
    m.compute();
    shadowMap s;
    ASSERT_TRUE(s.compute(m, p3(1, -0.1f, 1), 0.0f));
    for (unsigned i = 1; i < 9; ++i) {
        EXPECT_EQ(s.getValue(8u, i), 1.0f);
        EXPECT_EQ(s.getValue(i, 8u), 1.0f);
    }
    EXPECT_EQ(s.getValue(3u, 3u), 0.0f);
}

TEST(shadowMap, matchesThePlainMarchForUnitAxisLights)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 8.0f);
    heightMap m;
    m.set(6, 0.0f);
    for (unsigned i = 0; i < m.getWidth() * m.getHeight(); ++i)
        m.setValue(i, u(rng));
    m.compute();
    // The same terrain sunk below 0 casts the same shadows.
    heightMap sunk = m;
    for (unsigned i = 0; i < sunk.getWidth() * sunk.getHeight(); ++i)
        sunk.setValue(i, m.getValue(i) - 20.0f);
    sunk.compute();
    for (const heightMap* terrain : {&m, &sunk})
        for (const p3 light : {p3(1, -1, 0), p3(-1, -0.5f, 0), p3(0, -0.25f, 1), p3(0, -2, -1)}) {
            shadowMap s;
            ASSERT_TRUE(s.compute(*terrain, light, 0.5f));
            const std::vector<float> reference = VYR::TEST::bruteForceShadow(*terrain, light.x, light.y, light.z, 0.5f);
            unsigned differ = 0, dark = 0;
            for (unsigned i = 0; i < reference.size(); ++i) {
                differ += s.getValue(i) != reference[i];
                dark += reference[i] != 1.0f;
            }
            EXPECT_EQ(differ, 0u) << terrain->getValue(0u) << ": " << light.x << ", " << light.y << ", " << light.z;
            EXPECT_GT(dark, 0u);
        }
}

TEST(shadowMap, refusesMapsWithoutLevelAndNonFiniteLights)
{
    shadowMap s;
    s.set(1, 0.5f);
    EXPECT_FALSE(s.compute(heightMap(), p3(1, -1, 0), 0.0f));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(s.compute(spikeMap(), p3(inf, -1, 0), 0.0f));
    EXPECT_FALSE(s.compute(spikeMap(), p3(0, std::nanf(""), 1), 0.0f));
    EXPECT_EQ(s.getWidth(), 3u);
    EXPECT_EQ(s.getValue(0u), 0.5f);
}

TEST(shadeMap, diffuseFactorFollowsTheNormalAndTheLight)
{
    heightMap slope;
    slope.set(2, 0.0f);
    for (unsigned z = 0; z < 5; ++z)
        for (unsigned x = 0; x < 5; ++x)
            slope.setValue(x, z, float(x)); // 45 degrees, facing -x
    slope.compute();
    const struct {
        p3 light;
        float factor;
    } cases[] = {
        {p3(0, -1, 0), std::sqrt(0.5f)},
        {p3(1, -1, 0), 1.0f},  // travelling toward +x: hits the -x face squarely
        {p3(-1, -1, 0), 0.0f}, // grazing
        {p3(0, 1, 0), 0.0f},   // from below: clamped
        {p3(0, -3, 0), std::sqrt(0.5f)},
    };
    for (const auto& c : cases) {
        shadeMap s;
        ASSERT_TRUE(s.compute(slope, c.light));
        ASSERT_EQ(s.getLevel(), 2);
        for (unsigned i = 0; i < 25; ++i)
            ASSERT_NEAR(s.getValue(i), c.factor, 1e-6f) << c.light.x << ", " << c.light.y;
    }

    // A plane rising along both axes (y = x + 2z, upward normal (-1, 1, -2) / sqrt 6):
    // the light's z component counts as much as its x.
    heightMap tilted;
    tilted.set(2, 0.0f);
    for (unsigned z = 0; z < 5; ++z)
        for (unsigned x = 0; x < 5; ++x)
            tilted.setValue(x, z, float(x + 2 * z));
    tilted.compute();
    const struct {
        p3 light;
        float factor;
    } tiltedCases[] = {
        {p3(0, -1, 0), 1.0f / std::sqrt(6.0f)}, {p3(1, -1, 2), 1.0f}, // against the normal
        {p3(0, -1, 2), 5.0f / std::sqrt(30.0f)},                      // toward +z: onto the face
        {p3(0, -1, -2), 0.0f},                                        // toward -z: behind it
        {p3(-1, -1, 0), 0.0f},                                        // toward -x: (1 - 1) / sqrt 12
    };
    for (const auto& c : tiltedCases) {
        shadeMap t;
        ASSERT_TRUE(t.compute(tilted, c.light));
        for (unsigned i = 0; i < 25; ++i)
            ASSERT_NEAR(t.getValue(i), c.factor, 1e-5f) << c.light.x << ", " << c.light.z << " at " << i;
    }

    shadeMap s;
    heightMap notComputed;
    EXPECT_FALSE(s.compute(notComputed, p3(0, -1, 0)));
    EXPECT_EQ(s.getWidth(), 0u);
}
