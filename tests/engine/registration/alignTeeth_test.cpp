/*
 * Aligns a scanned dental arch with a moved copy of itself, so the right answer is known exactly.
 * The fixture bakes a known motion into the copy's vertices and starts its world matrix slightly
 * off the inverse of that motion. One test measures how close doBestAlign comes to the answer, the
 * other runs it twice from equal input and compares the bytes. Both skip when the scan cannot be
 * loaded.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/registration/align.h"
#include "platform/time/clock.h"
#include "tests/engine/postprocessing/geodesic/crownPatch.h"
#include "tests/engine/registration/registrationTestSupport.h"

namespace {

using regtest::triMesh;
using VYR::MESH::POSTPROCESSING::align;
using VYR::MESH::POSTPROCESSING::alignParam;

struct teethPair {
    triMesh fixed, moving;
    regMatrix truth; // the moving copy's world matrix that puts it back on the fixed arch
    // Stays false when the scan is not found or not read; the other members mean nothing then.
    bool loaded = false;

    teethPair()
    {
        const auto path = geodesicTest::sampleScan(PLENVUE_SOURCE_DIR, "upper.stl");
        if (path.empty() || !fixed.readStlFromFile(path.string(), true, nullptr))
            return;
        // Copying keeps the vertex order, so vertex i of both meshes is the same spot on the arch.
        moving = fixed;
        const regMatrix known = regMatrix::getRotateDeg(25.0f, regPoint(1, 2, 3).normalize())
            * regMatrix::getTranslate(4.0f, -7.0f, 2.5f);
        moving.transform(known);
        moving.clearVertexNormal();
        truth = rigidInverse(known);
        // 1 degree and 0.3 mm away from the answer.
        moving.world().V() = truth * regMatrix::getRotateDeg(1.0f, regPoint(-2, 1, 1).normalize())
            * regMatrix::getTranslate(0.3f * 0.6f, 0.3f * 0.8f, 0.0f);
        loaded = true;
    }

    // The returned parameters point into this object and must not outlive it.
    alignParam toolParam()
    {
        alignParam p;
        p.meshes = {&fixed, &moving};
        p.icpSampleCount = 20000;
        p.errorBound = 1.0f;
        p.icpIterations = 16;
        p.rejectPercent = 3;
        p.minOverlapPercent = 8;
        p.globalPasses = 0;
        p.maxPairsPerLink = 0;
        return p;
    }
};

TEST(alignTeeth, fineAlignRecoversAKnownMotionOfTheArch)
{
    teethPair t;
    if (!t.loaded)
        GTEST_SKIP() << "sample scan upper.stl not found";
    float mean = 0.0f;
    std::vector<float> errors;
    ASSERT_TRUE(align::doBestAlign(t.toolParam(), mean, errors, nullptr));
    const regMatrix result = t.moving.world().cV();
    // Every vertex of the moved copy against where it belongs.
    double sum = 0.0;
    const auto& fixedV = t.fixed.getVertexPositionVector();
    const auto& movingV = t.moving.getVertexPositionVector();
    for (std::size_t i = 0; i < movingV.size(); ++i)
        sum += double((movingV[i] * result - fixedV[i]).squaredLength());
    EXPECT_LT(std::sqrt(sum / double(movingV.size())), 0.01);
    // Rotation error: the angle of result * inverse(truth), from the
    // antisymmetric part, which stays accurate for tiny angles.
    const regMatrix diff = result * rigidInverse(t.truth);
    // For a rotation by t these differences form a vector of length 2 sin t, hence the 0.5. At
    // 0.01 degrees sin t is about 1.7e-4, while cos t is only 1.5e-8 short of 1, too little for a
    // float. The min keeps rounding from pushing asin out of its range.
    const double sx = double(diff.m[6]) - diff.m[9], sy = double(diff.m[8]) - diff.m[2],
                 sz = double(diff.m[1]) - diff.m[4];
    EXPECT_LT(std::asin(std::min(1.0, 0.5 * std::sqrt(sx * sx + sy * sy + sz * sz))) * 180.0 / M_PI, 0.01);
}

TEST(alignTeeth, runsUnderTheSameClockSecondRepeatBitForBit)
{
    teethPair t;
    if (!t.loaded)
        GTEST_SKIP() << "sample scan upper.stl not found";
    const plat::time::FakeClock clock(0, 1700000000LL * 1000000000LL);
    const plat::time::ScopedClock scoped(clock);
    // Both start from equal matrices; second is copied before the first run overwrites first.
    std::vector<regMatrix> first{regMatrix(), t.moving.world().cV()}, second = first;
    float mean = 0.0f;
    std::vector<float> errors;
    alignParam p = t.toolParam();
    p.globalPasses = 2;
    p.maxPairsPerLink = 256;
    ASSERT_TRUE(align::doBestAlign(p, first, mean, errors, nullptr));
    ASSERT_TRUE(align::doBestAlign(p, second, mean, errors, nullptr));
    // Comparing bytes is stricter than ==, which takes 0 and -0 as equal.
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(0, std::memcmp(first[k].m, second[k].m, sizeof(first[k].m))) << k;
}

} // namespace
