#include <gtest/gtest.h>

#include <cmath>

#include "engine/registration/icp.h"

namespace {

TEST(icpBuckets, formulaTable)
{
    const struct {
        regPoint n;
        int bucket;
    } cases[] = {
        {{0, 0, 0}, 42},             // zero normal
        {{0, 0, 1}, 42},             // z, centre cell
        {{0, 0, -1}, 42},            // opposite shares the bucket
        {{1, 0, 0}, 10},             // x
        {{0, 1, 0}, 26},             // y
        {{0.6f, 0, 0.8f}, 46},       // z, u = 0.6 -> +1
        {{-0.6f, 0, -0.8f}, 46},     // negated: same
        {{0, -0.6f, 0.8f}, 41},      // z, v = -0.6 -> -1
        {{0.8f, 0.6f, 0}, 14},       // x, u = 0.6 -> +1
        {{0.6f, 0.8f, 0}, 27},       // y, v = 0.6 -> +1
        {{1, 1, 1}, 47},             // tie goes to z
        {{1, 1, 0}, 27},             // tie goes to y: (u, v) = (z, x)
        {{0, 0, 5}, 42},             // long normal is normalised
        {{30, 0, 40}, 46},           // long normal stays in range
        {{0.1f, 0.1f, 0.02f}, 27},   // short normal is normalised too
        {{std::nanf(""), 0, 0}, 42}, // not a number: bucket 42
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalBucket(c.n), c.bucket) << c.n.x << " " << c.n.y << " " << c.n.z;
}

TEST(icpBuckets, everyDirectionStaysWithinFortyEightBuckets)
{
    for (int k = 0; k < 2000; ++k) {
        const float t = 0.01f * float(k), p = 0.037f * float(k);
        const regPoint n(std::cos(t) * std::sin(p) * 3.0f, std::sin(t) * std::sin(p) * 3.0f, std::cos(p) * 3.0f);
        const int b = normalBucket(n);
        EXPECT_GE(b, 0);
        EXPECT_LT(b, 48);
    }
}

TEST(icpRejection, quantileOfThreePercentOfThousandPairs)
{
    icpState s;
    for (int k = 0; k < 1000; ++k) {
        // Distances 999 .. 0 in reverse order.
        const float d = float(999 - k);
        s.pointsA.push_back({0, 0, 0});
        s.pointsB.push_back({d, 0, 0});
        s.normalsA.push_back({0, 0, 1});
        s.normalsB.push_back({0, 0, 1});
    }
    const float t = rejectWorstPairs(s, 3);
    EXPECT_EQ(s.selector.selectedIndex, 969);
    EXPECT_FLOAT_EQ(t, 969.0f);
    EXPECT_EQ(s.pointsA.size(), 970u);
    // The order of the kept pairs is unchanged.
    EXPECT_EQ(s.pointsB.front().x, 969.0f);
    EXPECT_EQ(s.pointsB.back().x, 0.0f);
    EXPECT_EQ(rejectWorstPairs(s, 0), 1e33f);
    EXPECT_EQ(s.pointsA.size(), 970u);
}

TEST(icpStep, pointToPlaneRecoversSmallMotionOfAPlaneTriple)
{
    // Pairs on three perpendicular planes, A displaced by (0.01, -0.02, 0.03).
    std::vector<regPoint> a, b, nb;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const float u = float(i), v = float(j);
            const regPoint base[3] = {{u, v, 0}, {u, 0, v}, {0, u, v}};
            const regPoint normal[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
            for (int k = 0; k < 3; ++k) {
                b.push_back(base[k]);
                a.push_back(base[k] + regPoint(0.01f, -0.02f, 0.03f));
                nb.push_back(normal[k]);
            }
        }
    const quatPose x = solvePointToPlane(nb, a, b, int(a.size()));
    EXPECT_NEAR(x.t[0], -0.01, 1e-5);
    EXPECT_NEAR(x.t[1], 0.02, 1e-5);
    EXPECT_NEAR(x.t[2], -0.03, 1e-5);
    EXPECT_NEAR(std::fabs(x.q[0]), 1.0, 1e-9);
    // All normals parallel: singular, the step is the identity.
    const std::vector<regPoint> flat(a.size(), regPoint(0, 0, 1));
    const quatPose none = solvePointToPlane(flat, a, b, int(a.size()));
    EXPECT_EQ(none.q[0], 1.0);
    EXPECT_EQ(none.t[0], 0.0);
}

} // namespace
