#include "app/tools/pointAlignment.h"

#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace pointAlignment;
using VYR::MESH::POSTPROCESSING::triMesh;

point3f p(float x) { return point3f(x, 0, 0); }

TEST(pointEntries, fillInOrderAndClearWithinOneMillimetre)
{
    pointEntries e;
    unsigned entry = 99;
    EXPECT_EQ(e.setCount(), 0u);
    EXPECT_EQ(e.pick(p(0), entry), pointEntries::PLACED);
    EXPECT_EQ(entry, 0u);
    EXPECT_EQ(e.pick(p(10), entry), pointEntries::PLACED);
    EXPECT_EQ(e.pick(p(20), entry), pointEntries::PLACED);
    EXPECT_EQ(entry, 2u);
    // Exactly 1.0 away clears; the nearer of two candidates goes.
    EXPECT_EQ(e.pick(p(11), entry), pointEntries::CLEARED);
    EXPECT_EQ(entry, 1u);
    EXPECT_FALSE(e.isSet(1));
    // Just over 1.0 away is a new point, in the first free entry.
    EXPECT_EQ(e.pick(p(21.001f), entry), pointEntries::PLACED);
    EXPECT_EQ(entry, 1u);
    // Pairs follow entry order among set points.
    const std::vector<point3f> set = e.setPoints();
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].x, 0.0f);
    EXPECT_EQ(set[1].x, 21.001f);
    EXPECT_EQ(set[2].x, 20.0f);
    // An unset entry holds the largest float in every coordinate.
    e.clear(2);
    EXPECT_EQ(e.position(2).x, FLT_MAX);
    EXPECT_EQ(e.position(2).z, FLT_MAX);
    // Midway between two points (entries 0 and 1 at 0 and 1.6): the lower entry goes.
    pointEntries tie;
    tie.pick(p(0), entry);
    tie.pick(p(1.6f), entry);
    EXPECT_EQ(tie.pick(p(0.8f), entry), pointEntries::CLEARED);
    EXPECT_EQ(entry, 0u);
    EXPECT_TRUE(tie.isSet(1));
}

TEST(pointEntries, sixteenFullEntriesAreOverwrittenInTurn)
{
    pointEntries e;
    unsigned entry = 0;
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(e.pick(p(10.0f * i), entry), pointEntries::PLACED);
    EXPECT_EQ(e.setCount(), 16u);
    for (unsigned turn = 0; turn < 18; ++turn) {
        ASSERT_EQ(e.pick(p(1000.0f + 10.0f * turn), entry), pointEntries::PLACED);
        EXPECT_EQ(entry, turn % 16);
        EXPECT_EQ(e.nextOverwrite(), (turn + 1) % 16);
    }
    EXPECT_EQ(e.position(1).x, 1170.0f);
    // A free entry takes the next pick and overwriting starts over at 0.
    ASSERT_EQ(e.pick(p(1040.0f), entry), pointEntries::CLEARED);
    EXPECT_EQ(entry, 4u);
    ASSERT_EQ(e.pick(p(5000.0f), entry), pointEntries::PLACED);
    EXPECT_EQ(entry, 4u);
    EXPECT_EQ(e.nextOverwrite(), 0u);
}

TEST(pointMatch, needsEqualCountsOfAtLeastThree)
{
    const matrix4f motion = matrix4f::getRotateRad(0.3f, point3f(0, 0, 1)) * matrix4f::getTranslate(2, -1, 4);
    const std::vector<point3f> moving = {{0, 0, 0}, {10, 0, 0}, {0, 8, 1}, {3, 3, 6}};
    std::vector<point3f> fixed;
    for (const point3f& q : moving)
        fixed.push_back(q * motion);
    const matrix4f marker = matrix4f::getTranslate(7, 7, 7);
    matrix4f match = marker;
    // Three against two, two against two: the match stays.
    EXPECT_FALSE(computeMatch({fixed[0], fixed[1], fixed[2]}, {moving[0], moving[1]}, match));
    EXPECT_FALSE(computeMatch({fixed[0], fixed[1]}, {moving[0], moving[1]}, match));
    EXPECT_TRUE(match == marker);
    ASSERT_TRUE(computeMatch(fixed, moving, match));
    for (const point3f& q : moving) {
        const point3f mapped = q * match, truth = q * motion;
        EXPECT_NEAR((mapped - truth).length(), 0.0f, 1e-4f);
    }
}

// The upper scan and a copy moved by a known rigid motion.
struct scanPair {
    triMesh fixed, moving;
    matrix4f motion; // carries the fixed arch onto the moving copy
    bool loaded = false;
    scanPair()
    {
        const auto path = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/upper.stl";
        if (!fixed.readStlFromFile(path.string(), true, nullptr))
            return;
        motion = matrix4f::getRotateRad(0.35f, point3f(1, 2, 3).normalize()) * matrix4f::getTranslate(5, -3, 2);
        moving = fixed;
        moving.transform(motion);
        moving.computeVertexFaceNormalizedNormals(false);
        loaded = true;
    }
    // Root mean square distance of every moved vertex from its place.
    double residual(const matrix4f& match) const
    {
        const auto& f = fixed.getVertexPositionVector();
        const auto& m = moving.getVertexPositionVector();
        double sum = 0;
        for (size_t i = 0; i < m.size(); ++i)
            sum += double((m[i] * match - f[i]).squaredLength());
        return std::sqrt(sum / double(m.size()));
    }
};

TEST(pointMatch, threeCuspPairsThenFineAlignFindTheKnownMotion)
{
    scanPair s;
    ASSERT_TRUE(s.loaded) << "tests/data/scans/upper.stl";
    // Three far-apart surface points (the ends and the front of the arch),
    // picked on each copy about 0.2 mm apart, as a click would.
    const auto& v = s.fixed.getVertexPositionVector();
    unsigned left = 0, right = 0, front = 0;
    for (unsigned i = 0; i < v.size(); ++i) {
        if (v[i].x < v[left].x)
            left = i;
        if (v[i].x > v[right].x)
            right = i;
        if (v[i].y > v[front].y)
            front = i;
    }
    const std::vector<point3f> fixedPicks = {v[left], v[right], v[front]};
    const point3f jitter[3] = {{0.15f, -0.1f, 0.05f}, {-0.1f, 0.12f, 0.1f}, {0.05f, 0.1f, -0.15f}};
    std::vector<point3f> movingPicks;
    for (int k = 0; k < 3; ++k)
        movingPicks.push_back((fixedPicks[k] + jitter[k]) * s.motion);
    matrix4f match;
    ASSERT_TRUE(computeMatch(fixedPicks, movingPicks, match));
    // Each pick lands within picking accuracy of its partner; the arch as a
    // whole is a little further off, as three points leave it.
    for (int k = 0; k < 3; ++k)
        EXPECT_LT((movingPicks[k] * match - fixedPicks[k]).length(), 0.4f) << k;
    const double rough = s.residual(match);
    EXPECT_LT(rough, 3.0);

    matrix4f refined;
    float error = 0;
    triMesh fixedCopy = s.fixed, movingCopy = s.moving;
    fineAlignSettings settings;
    ASSERT_TRUE(fineAlign(fixedCopy, movingCopy, match, settings, refined, error));
    EXPECT_LT(s.residual(refined), 0.01);
    EXPECT_LT(s.residual(refined), rough);
    EXPECT_GE(error, 0.0f);
    EXPECT_LT(error, settings.errorBound);
}

TEST(pointMatch, fineAlignWithoutOverlapKeepsTheStart)
{
    scanPair s;
    ASSERT_TRUE(s.loaded);
    // 200 mm off: nothing pairs within the bound and the pose stays.
    const matrix4f start = matrix4f::getTranslate(0, 200, 0);
    matrix4f result;
    float error = 0;
    triMesh fixedCopy = s.fixed, movingCopy = s.fixed;
    EXPECT_FALSE(fineAlign(fixedCopy, movingCopy, start, fineAlignSettings(), result, error));
    EXPECT_TRUE(result == start);
}

TEST(pointMatch, fineAlignLineSpacesItsThreeValues)
{
    EXPECT_EQ(fineAlignLine(20000, 1.0f, 0.0125f), "20000   1      0.0125");
}

} // namespace
