/*
 * Tests the scan aligner from its parameters up to whole chains of meshes, on small synthetic
 * surfaces. The lower tests fill an align object with addMesh and then look at its scans or run
 * bestIcp on one pair; the upper ones call doBestAlign, which aligns a list of meshes and hands
 * results back through their world matrices. Most alignments start from equal surfaces that differ
 * only in world matrix, so the right answer is that the matrices agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/registration/align.h"
#include "engine/registration/scans.h"
#include "engine/system/console.h"
#include "tests/engine/registration/registrationTestSupport.h"

namespace {

using regtest::bumpySurface;
using regtest::maxDifference;
using regtest::progressRecorder;
using regtest::triMesh;
using VYR::MESH::POSTPROCESSING::align;
using VYR::MESH::POSTPROCESSING::alignParam;

// Collects console output in text for as long as it lives. The sink holds a pointer to this
// object, so it must not be copied or moved; the destructor puts the previous sink back.
struct lineCapture {
    std::string text;
    VYR::SYSTEM::consoleSink previous;
    lineCapture()
    {
        previous = VYR::SYSTEM::setConsoleSink([this](std::string_view s) { text += s; });
    }
    ~lineCapture() { VYR::SYSTEM::setConsoleSink(previous); }
};

// Holds plain pointers, so the meshes must outlive the result. Global passes are off; tests that
// want them set globalPasses and maxPairsPerLink themselves.
alignParam toolParam(std::vector<triMesh*> meshes)
{
    alignParam p;
    p.meshes = std::move(meshes);
    p.icpSampleCount = 2000;
    p.icpIterations = 16;
    p.rejectPercent = 3;
    p.minOverlapPercent = 8;
    p.globalPasses = 0;
    p.maxPairsPerLink = 0;
    p.errorBound = 1.0f;
    return p;
}

// With row vectors the left factor acts first: turn by 1 degree, then shift by about 0.06.
const regMatrix smallMotion
    = regMatrix::getRotateDeg(1.0f, regPoint(1, 2, 3).normalize()) * regMatrix::getTranslate(0.05f, -0.03f, 0.02f);

TEST(alignParamTest, defaultsAndSamplingDensityLine)
{
    alignParam p;
    EXPECT_EQ(p.icpSampleCount, 20000);
    EXPECT_EQ(p.icpIterations, 8);
    EXPECT_EQ(p.rejectPercent, 3);
    EXPECT_FLOAT_EQ(p.errorBound, 0.15f);
    EXPECT_EQ(p.minOverlapPercent, 10);
    EXPECT_EQ(p.globalPasses, 8);
    EXPECT_EQ(p.maxPairsPerLink, 256);
    triMesh big, small;
    for (int k = 0; k < 1001; ++k)
        big.addVertex(float(k), 0, 0);
    for (int k = 0; k < 400; ++k)
        small.addVertex(float(k), 0, 0);
    p.meshes = {&small, &big};
    lineCapture out;
    // Without indices the largest mesh decides: 1001 * 0.5 = 500.5, which is cut to 500. The
    // factor is a fraction, whatever the printed label says.
    p.computeIcpSamplingDensityVertexNumberFromRangemap(0.5f);
    EXPECT_EQ(p.icpSampleCount, 500);
    EXPECT_EQ(out.text,
        "computeIcpSamplingDensityVertexNumberFromRangemap: 500   maxVn: 1001   IcpSamplingDensityPercentage: "
        "0.5\n");
    // Indices 0, 0 look at the small mesh alone: 400 * 0.5 = 200.
    p.computeIcpSamplingDensityVertexNumberFromRangemap(0.5f, 0, 0);
    EXPECT_EQ(p.icpSampleCount, 200);
    // There is no mesh 7, so the count must stay as it was; 0.9 of 400 would have shown as 360.
    p.computeIcpSamplingDensityVertexNumberFromRangemap(0.9f, 0, 7);
    EXPECT_EQ(p.icpSampleCount, 200);
    // Over two meshes the larger vertex count counts, in either order.
    for (auto [i, j] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
        // Reset so that the 500 of the first round cannot pass for the second.
        p.icpSampleCount = 0;
        p.computeIcpSamplingDensityVertexNumberFromRangemap(0.5f, i, j);
        EXPECT_EQ(p.icpSampleCount, 500) << i << j;
    }
}

TEST(alignFrontEnd, scansAreNamedAndKeepLocalCoordinates)
{
    triMesh a = bumpySurface(10), b = bumpySurface(10);
    alignParam p = toolParam({&a, &b});
    align al;
    al.init();
    // The list form refuses a single mesh.
    EXPECT_FALSE(al.addMesh(toolParam({&a}), {regMatrix()}));
    const regMatrix moved = regMatrix::getTranslate(5, 6, 7);
    ASSERT_TRUE(al.addMesh(p, {moved, regMatrix()}));
    EXPECT_EQ(al.getScan(0)->name, "rm0");
    EXPECT_EQ(al.getScan(1)->name, "rm1");
    EXPECT_EQ(al.getScan(2), nullptr);
    EXPECT_TRUE(a.hasVN());
    EXPECT_EQ(al.getMeshMatrix(0), moved);
    // An index without a scan reads as identity, and setting a matrix there does nothing.
    EXPECT_EQ(al.getMeshMatrix(9), regMatrix());
    al.setMeshMatrix(9, moved);
    triMesh out;
    // Scan 0 sits at (5, 6, 7), yet its vertices come back exactly as they were in a.
    al.getMesh(out, 0, true);
    EXPECT_EQ(out.getVertexPositionVector(), a.getVertexPositionVector());
    EXPECT_EQ(out.getFaceIndexVector(), a.getFaceIndexVector());
    EXPECT_EQ(al.getScan(0)->pointCount(), 0u);
    triMesh none;
    al.getMesh(none, 5, false);
    EXPECT_EQ(none.vn(), 0u);
    float error = 0.0f;
    EXPECT_FALSE(al.bestIcp(p, 0, 4, error));
    // Clearing an aligner that is already empty must be harmless.
    al.clear();
    al.clear();
}

// A scan's mesh keeps the box of its mesh, the box's middle and half its
// diagonal: from (1, 2, 3) to (4, 6, 15), a diagonal (3, 4, 12) of length 13.
TEST(alignFrontEnd, scanMeshesKeepTheirBoxItsCentreAndHalfItsDiagonal)
{
    triMesh a, b = bumpySurface(10);
    // The upper corner (4, 6, 15) is no vertex: x and z come from the second one, y from the
    // third. A box built from whole vertices would miss it.
    a.addVertex(1, 2, 3);
    a.addVertex(4, 2, 15);
    a.addVertex(1, 6, 9);
    a.addTriFace(0, 1, 2);
    align al;
    al.init();
    ASSERT_TRUE(al.addMesh(toolParam({&a, &b}), {regMatrix(), regMatrix()}));
    const Mesh& m = *al.getScan(0)->mesh;
    EXPECT_EQ(m.bounds.minCorner, regPoint(1, 2, 3));
    EXPECT_EQ(m.bounds.maxCorner, regPoint(4, 6, 15));
    EXPECT_EQ(m.center, regPoint(2.5f, 4, 9));
    EXPECT_FLOAT_EQ(m.radius, 6.5f);
}

TEST(alignFrontEnd, onlyTheSingleMeshFormCopiesVertexColours)
{
    triMesh a = bumpySurface(5), b = bumpySurface(5);
    // 25 vertices keep 3 * v at 72 or less, so no channel wraps and each vertex has its own
    // colour.
    for (unsigned v = 0; v < a.vn(); ++v)
        a.addVertexColor(uint8_t(v), uint8_t(3 * v), 7, uint8_t(255 - v));
    align single;
    single.init();
    const regMatrix moved = regMatrix::getTranslate(1, 2, 3);
    EXPECT_TRUE(single.addMesh(&a, regMatrix()));
    EXPECT_TRUE(single.addMesh(&b, moved));
    EXPECT_EQ(single.getScan(1)->name, "rm1");
    // Each scan is placed by the matrix given with it.
    EXPECT_EQ(single.getMeshMatrix(0), regMatrix());
    EXPECT_EQ(single.getMeshMatrix(1), moved);
    triMesh coloured;
    single.getMesh(coloured, 0, false);
    ASSERT_TRUE(coloured.hasVC());
    for (unsigned v = 0; v < a.vn(); ++v) {
        // Widened to int so that a mismatch prints as numbers, not characters.
        const auto& c = coloured.vCol(v);
        const auto& e = a.vCol(v);
        EXPECT_EQ(std::vector<int>({c.r, c.g, c.b, c.a}), std::vector<int>({e.r, e.g, e.b, e.a})) << v;
    }

    align chain;
    chain.init();
    ASSERT_TRUE(chain.addMesh(toolParam({&a, &b})));
    triMesh plain;
    chain.getMesh(plain, 0, false);
    EXPECT_EQ(plain.vn(), a.vn());
    EXPECT_FALSE(plain.hasVC());
}

TEST(alignFrontEnd, zeroSampleCountMeansTenThousand)
{
    // 110 * 110 = 12100 vertices, more than 10000, so the default limit shows in the sample count.
    triMesh a = bumpySurface(110), b = bumpySurface(110);
    alignParam p = toolParam({&a, &b});
    p.icpSampleCount = 0;
    p.icpIterations = 1;
    align al;
    al.init();
    ASSERT_TRUE(al.addMesh(p));
    float error = 0.0f;
    // The result is ignored, as only the samples taken for the run matter.
    al.bestIcp(p, 1, 0, error);
    EXPECT_GE(al.getScan(0)->icpPoints.size(), 10000u);
    // The sampler may run a little past the requested count, here by fewer than 48.
    EXPECT_LT(al.getScan(0)->icpPoints.size(), 10048u);
    // A sample count above the vertex count takes every vertex.
    triMesh c = bumpySurface(20), d = bumpySurface(20);
    alignParam q = toolParam({&c, &d});
    q.icpSampleCount = 5000;
    align small;
    small.init();
    ASSERT_TRUE(small.addMesh(q));
    small.bestIcp(q, 1, 0, error);
    EXPECT_EQ(small.getScan(1)->icpPoints.size(), 400u);
}

TEST(doBestAlign, progressSequencesForTwoAndThreeMeshes)
{
    triMesh a = bumpySurface(), b = bumpySurface(), c = bumpySurface();
    // The pairs share the range up to 96 evenly: one pair ends at 96, two at 48 and 96. Then come
    // 98 and 100.
    for (auto [meshes, expected] : {std::pair{std::vector<triMesh*>{&a, &b}, std::vector<float>{1, 1, 96, 98, 100}},
             std::pair{std::vector<triMesh*>{&a, &b, &c}, std::vector<float>{1, 1, 48, 96, 98, 100}}}) {
        progressRecorder progress;
        EXPECT_TRUE(align::doBestAlign(toolParam(meshes), &progress));
        EXPECT_EQ(progress.values, expected);
    }
}

TEST(doBestAlign, oneMeshSucceedsAndNoMeshFails)
{
    triMesh a = bumpySurface(10);
    const regMatrix start = regMatrix::getTranslate(1, 2, 3);
    a.world().V() = start;
    progressRecorder progress;
    // Filled with wrong values to prove that both outputs are reset even when there is nothing to
    // align.
    float mean = 5.0f;
    std::vector<float> errors{1, 2};
    EXPECT_TRUE(align::doBestAlign(toolParam({&a}), mean, errors, &progress));
    EXPECT_EQ(mean, 0.0f);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(progress.values, (std::vector<float>{1, 100}));
    EXPECT_EQ(a.world().cV(), start);
    EXPECT_FALSE(align::doBestAlign(toolParam({}), nullptr));
}

TEST(doBestAlign, recoversASmallMotion)
{
    triMesh fixed = bumpySurface(), moving = bumpySurface();
    // Only the world matrix differs, the vertices are equal, so a perfect result is identity.
    moving.world().V() = smallMotion;
    float mean = -5.0f;
    std::vector<float> errors;
    ASSERT_TRUE(align::doBestAlign(toolParam({&fixed, &moving}), mean, errors, nullptr));
    // One error for each neighbouring pair, so with two meshes the mean is that error itself.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_LT(errors[0], 1e-3f);
    EXPECT_EQ(mean, errors[0]);
    EXPECT_EQ(fixed.world().cV(), regMatrix());
    EXPECT_LT(maxDifference(moving.world().cV(), regMatrix()), 1e-3f);
}

TEST(doBestAlign, failingSecondPairStopsTheChain)
{
    triMesh a = bumpySurface(), b = bumpySurface(), c = bumpySurface();
    b.world().V() = smallMotion;
    // Far enough away that the second pair finds no overlap, while the first still aligns.
    const regMatrix far = regMatrix::getTranslate(100, 0, 0);
    c.world().V() = far;
    float mean = 0.0f;
    std::vector<float> errors;
    progressRecorder progress;
    EXPECT_FALSE(align::doBestAlign(toolParam({&a, &b, &c}), mean, errors, &progress));
    EXPECT_EQ(mean, -1.0f);
    // The pair that worked keeps its error and the failing one is marked -1, as is the mean.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_GE(errors[0], 0.0f);
    EXPECT_EQ(errors[1], -1.0f);
    // Progress reaches 100 on failure too, so a progress display does not hang half way.
    EXPECT_EQ(progress.values.back(), 100.0f);
    // Nothing is handed back.
    EXPECT_EQ(b.world().cV(), smallMotion);
    EXPECT_EQ(c.world().cV(), far);
}

TEST(bestIcp, acceptanceRules)
{
    triMesh a = bumpySurface(), b = bumpySurface();
    struct {
        const char* name;
        int iterations;
        int minOverlap;
        bool result;
    } cases[] = {
        {"identical scans: first run 0 accepted, second 0 not", 16, 8, true},
        {"no iterations: error 0, nothing moves", 0, 8, true},
        {"overlap above 100 percent", 16, 101, false},
        // Once at error 0 the next run pairs nothing and reports 0 again:
        // equal is not better, or the runs would never end.
        {"no overlap needed: a run at error 0 again is not accepted", 0, 0, true},
    };
    for (const auto& c : cases) {
        alignParam p = toolParam({&a, &b});
        p.icpIterations = c.iterations;
        p.minOverlapPercent = c.minOverlap;
        align al;
        al.init();
        ASSERT_TRUE(al.addMesh(p));
        // Starts at a value that neither outcome gives, so bestIcp must write it.
        float error = -1.0f;
        EXPECT_EQ(al.bestIcp(p, 1, 0, error), c.result) << c.name;
        // A refused alignment reports the error bound instead of a measured error.
        EXPECT_EQ(error, c.result ? 0.0f : p.errorBound) << c.name;
        // The scans already coincide, so the matrices must stay exactly identity, accepted or not.
        EXPECT_EQ(al.getMeshMatrix(1), regMatrix()) << c.name;
        EXPECT_EQ(al.getMeshMatrix(0), regMatrix()) << c.name;
    }
}

TEST(bestIcp, overlapCountsTheSamplesOfBothScans)
{
    // A patch on a quarter of a larger copy of the same surface: every
    // vertex a sample, the pairs (both ways, over the patch) about two fifths
    // of the two scans' samples together but about all of the patch's twice.
    triMesh big = bumpySurface(79, 12.0f), patch = bumpySurface(40, 6.0f);
    // The samples are 79 * 79 = 6241 and 40 * 40 = 1600. Pairs both ways over the patch are about
    // 3200 of 7841, or 41 percent: above 20, below 70. Measured against the patch alone, 70 would
    // pass too.
    for (auto [minOverlap, accepted] : {std::pair{20, true}, std::pair{70, false}}) {
        alignParam p = toolParam({&big, &patch});
        p.icpSampleCount = 10000;
        p.minOverlapPercent = minOverlap;
        align al;
        al.init();
        ASSERT_TRUE(al.addMesh(p));
        float error = -1.0f;
        EXPECT_EQ(al.bestIcp(p, 1, 0, error), accepted) << minOverlap;
    }
}

TEST(bestIcp, emptyScansCannotBeAligned)
{
    triMesh a, b;
    alignParam p = toolParam({&a, &b});
    align al;
    al.init();
    // Empty meshes are accepted here; it is bestIcp that refuses them, leaving the given matrix in
    // place.
    ASSERT_TRUE(al.addMesh(p, {regMatrix::getTranslate(1, 0, 0), regMatrix()}));
    float error = 0.0f;
    EXPECT_FALSE(al.bestIcp(p, 0, 1, error));
    EXPECT_EQ(al.getMeshMatrix(0), regMatrix::getTranslate(1, 0, 0));
}

TEST(doBestAlign, globalPassesKeepAChainConsistent)
{
    triMesh a = bumpySurface(), b = bumpySurface(), c = bumpySurface();
    b.world().V() = smallMotion;
    c.world().V() = regMatrix::getRotateDeg(-1.0f, 0, 0, 1) * regMatrix::getTranslate(0.02f, 0.04f, 0);
    alignParam p = toolParam({&a, &b, &c});
    p.globalPasses = 2;
    p.maxPairsPerLink = 256;
    float mean = 0.0f;
    ASSERT_TRUE(align::doBestAlign(p, mean, nullptr));
    // The three copies end up on each other (the whole group may move rigidly).
    EXPECT_LT(maxDifference(b.world().cV() * rigidInverse(a.world().cV()), regMatrix()), 2e-3f);
    // Multiplying by the inverse of a's matrix cancels a motion shared by the group: if all three
    // moved by G, G * inverse(G) is identity. Comparing c with identity directly would fail then.
    EXPECT_LT(maxDifference(c.world().cV() * rigidInverse(a.world().cV()), regMatrix()), 2e-3f);
}

} // namespace
