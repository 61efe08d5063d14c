// The sample case's bite: the two repository scans, placed by findBite, rest
// one on the other as a bite does, measured by the engine's own surface
// distances rather than by the height field that placed them.
#include "app/cases/sampleBite.h"
#include "engine/math/matrix4.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

using VYR::MATH::matrix4;
using VYR::MESH::POSTPROCESSING::editing;
using VYR::MESH::POSTPROCESSING::triMesh;

namespace {

struct scans {
    triMesh upper, lower;
    bool loaded = false;
    scans()
    {
        const auto folder = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans";
        loaded = upper.readStlFromFile((folder / "upper.stl").string(), true, nullptr)
            && lower.readStlFromFile((folder / "lower.stl").string(), true, nullptr);
    }
};

// The smallest signed distance (negative inside) of either mesh's vertices
// from the other's surface.
float closestSigned(triMesh& a, triMesh& b)
{
    float closest = 1e9f;
    for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        std::vector<float> d;
        EXPECT_TRUE(editing::computeSignedDistance(from, to, 5.0f, d, nullptr));
        for (float v : d)
            closest = std::min(closest, v);
    }
    return closest;
}

TEST(sampleBite, theUpperScanRestsOnTheLowerTouchingWithoutPassingThrough)
{
    scans s;
    ASSERT_TRUE(s.loaded);
    // As the scans come, the crowns pass through each other.
    EXPECT_LT(closestSigned(s.upper, s.lower), -1.0f);

    const sampleBite::placement bite = sampleBite::findBite(s.upper, s.lower, 0.05f);
    ASSERT_TRUE(bite.found);
    s.upper.transform(matrix4<float>::getTranslate(0, bite.lift, 0));
    // Closest between 0 and 0.1 mm, and no crown inside the other by more
    // than 0.2 mm.
    const float closest = closestSigned(s.upper, s.lower);
    EXPECT_GE(closest, -0.2f);
    EXPECT_LE(closest, 0.1f);
    // The contact lies between the arches: below the upper crowns' lowest
    // point and above the lower crowns' highest.
    float upperLow = 1e9f, lowerHigh = -1e9f;
    for (unsigned v = 0; v < s.upper.vn(); ++v)
        upperLow = std::min(upperLow, s.upper.vPos(v).y);
    for (unsigned v = 0; v < s.lower.vn(); ++v)
        lowerHigh = std::max(lowerHigh, s.lower.vPos(v).y);
    EXPECT_LT(upperLow, bite.contactY);
    EXPECT_GT(lowerHigh, bite.contactY);

    // The origin sits between the arches, in the middle across and front to
    // back.
    const auto origin = sampleBite::localOrigin(s.upper, s.lower, bite.contactY);
    EXPECT_FLOAT_EQ(origin.y, bite.contactY);
    float minX = 1e9f, maxX = -1e9f;
    for (triMesh* m : {&s.upper, &s.lower})
        for (unsigned v = 0; v < m->vn(); ++v) {
            minX = std::min(minX, m->vPos(v).x);
            maxX = std::max(maxX, m->vPos(v).x);
        }
    EXPECT_NEAR(origin.x, (minX + maxX) / 2, 1e-4f);
}

TEST(sampleBite, archesThatDoNotFaceEachOtherHaveNoBite)
{
    scans s;
    ASSERT_TRUE(s.loaded);
    s.upper.transform(matrix4<float>::getTranslate(200, 0, 0));
    EXPECT_FALSE(sampleBite::findBite(s.upper, s.lower, 0.05f).found);
    triMesh empty;
    EXPECT_FALSE(sampleBite::findBite(empty, s.lower, 0.05f).found);
}

} // namespace
