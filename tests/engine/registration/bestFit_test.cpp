/*
 * Checks the start poses generated for aligning a moving mesh a to a fixed mesh b, and the search
 * that runs ICP from such starts and keeps the best result. The first tests pin down the number
 * and order of the generated matrices. The later ones run the search on two equal bumpy surfaces,
 * so the right answer is the identity and the error should come out near 0. The recorded progress
 * values show how many starts were tried before the search ended.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/registration/align.h"
#include "tests/engine/registration/registrationTestSupport.h"

namespace {

using VYR::MESH::POSTPROCESSING::align;
using box = align::box;
using regtest::bumpySurface;
using regtest::maxDifference;
using regtest::progressRecorder;
using regtest::triMesh;

TEST(startPoses, oneAngleStepGivesTwoIdentities)
{
    const box b(regPoint(0, 0, 0), regPoint(2, 4, 6));
    std::vector<regMatrix> out;
    align::generateDefaultStartPoses(out, b, b, 1, false);
    EXPECT_EQ(out, (std::vector<regMatrix>{regMatrix(), regMatrix()}));
    // The list still holds two entries from the first call. A size of 2 here, not 4, shows that
    // the generator replaces what it is given, and that 0 steps count as 1.
    align::generateDefaultStartPoses(out, b, b, 0, false);
    EXPECT_EQ(out.size(), 2u);
}

TEST(startPoses, fourStepsWithOffsetsGiveOneHundredThirtyFourInOrder)
{
    const box fixedBox(regPoint(10, 0, 0), regPoint(12, 2, 2));
    const box movingBox(regPoint(0, 0, 0), regPoint(2, 4, 6));
    std::vector<regMatrix> out;
    align::generateDefaultStartPoses(out, fixedBox, movingBox, 4, true);
    // 19 starts for each of 7 positions (no offset and six offsets) make 133, and one plain
    // identity at the end makes 134.
    ASSERT_EQ(out.size(), 134u);
    const regPoint cA(1, 2, 3), cB(11, 1, 1);
    // First: no rotation, centres matched.
    EXPECT_EQ(cA * out[0], cB);
    // Second: 90 degrees about x around a's centre, then the move.
    const regMatrix r1 = regMatrix::getTranslate(-cA) * regMatrix::getRotateDeg(90.0f, 1, 0, 0)
        * regMatrix::getTranslate(cA) * regMatrix::getTranslate(cB - cA);
    EXPECT_LT(maxDifference(out[1], r1), 1e-5f);
    // Every 19th start (1 + 6 x 3 rotations) begins the next offset, half of
    // a's extent (2, 4, 6) along +x, -x, -y, +y, +z, -z in turn.
    const regPoint offsets[] = {{1, 0, 0}, {-1, 0, 0}, {0, -2, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, -3}};
    for (std::size_t k = 1; k <= 6; ++k) {
        // These starts have no rotation, so a's centre lands on b's centre plus the offset. For k
        // = 3, out[57] takes (1, 2, 3) to (11, 1, 1) + (0, -2, 0) = (11, -1, 1).
        const regPoint c = cA * out[19 * k], expected = cB + offsets[k - 1];
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(c[axis], expected[axis], 1e-5f) << "offset " << k << " axis " << axis;
    }
    // The rotation axes follow the listed order: the third axis is z.
    const regMatrix rz = regMatrix::getTranslate(-cA) * regMatrix::getRotateDeg(90.0f, 0, 0, 1)
        * regMatrix::getTranslate(cA) * regMatrix::getTranslate(cB - cA);
    // Index 7 is 1 + 2 x 3: the unrotated start, then three turns for each of the first two axes.
    EXPECT_LT(maxDifference(out[7], rz), 1e-5f);
    EXPECT_EQ(out.back(), regMatrix());
}

TEST(bestFit, stopsEarlyOnceTheErrorIsSmallEnough)
{
    triMesh a = bumpySurface(), b = bumpySurface();
    const std::vector<regMatrix> starts{regMatrix::getTranslate(0.05f, 0, 0), regMatrix::getTranslate(0, 0.05f, 0)};
    // A far-off value, so the check below fails unless the search writes its result.
    regMatrix result = regMatrix::getTranslate(9, 9, 9);
    progressRecorder progress;
    const float error = align::bestFit(a, b, result, 0.5f, starts, 0.5f, 16, 8, 3, &progress);
    EXPECT_LE(error, 0.5f);
    // One 0 opens the run and the second belongs to the first start. The second of two starts
    // would report 50, so the jump to 100 shows it was skipped.
    EXPECT_EQ(progress.values, (std::vector<float>{0, 0, 100}));
    EXPECT_LT(maxDifference(result, regMatrix()), 1e-3f);
    // The meshes' own matrices are left alone.
    EXPECT_EQ(a.world().cV(), regMatrix());
}

TEST(bestFit, anErrorEqualToTheLimitEndsTheSearch)
{
    // Identical meshes from the identity: the first ICP reaches error 0, and
    // a limit of 0 (what the generated-start forms pass) stops there.
    triMesh a = bumpySurface(), b = bumpySurface();
    const std::vector<regMatrix> starts{regMatrix(), regMatrix::getTranslate(0.05f, 0, 0)};
    regMatrix result = regMatrix::getTranslate(9, 9, 9);
    progressRecorder progress;
    EXPECT_EQ(align::bestFit(a, b, result, 0.0f, starts, 0.5f, 16, 8, 3, &progress), 0.0f);
    EXPECT_EQ(progress.values, (std::vector<float>{0, 0, 100}));
    EXPECT_EQ(result, regMatrix());
}

// The limit of -1 lies below the 0 of a perfect match, so no start can end the search early. With
// four starts the reports go up by 25.
TEST(bestFit, triesEveryStartAndReportsProgress)
{
    triMesh a = bumpySurface(), b = bumpySurface();
    const std::vector<regMatrix> starts{regMatrix::getTranslate(0.05f, 0, 0), regMatrix::getTranslate(0, 0.05f, 0),
        regMatrix::getRotateDeg(1.0f, 0, 0, 1), regMatrix()};
    regMatrix result;
    progressRecorder progress;
    const float error = align::bestFit(a, b, result, -1.0f, starts, 0.5f, 16, 8, 3, &progress);
    EXPECT_EQ(progress.values, (std::vector<float>{0, 0, 25, 50, 75, 100}));
    EXPECT_LT(error, 1e-3f);
    EXPECT_LT(maxDifference(result, regMatrix()), 1e-3f);
}

// When no start gives a usable result, the search returns the largest float and the first start
// unchanged, so a caller must check the error before using the matrix. The null progress pointer
// is accepted.
TEST(bestFit, everyStartFailingGivesTheFirstStartAndTheLargestFloat)
{
    triMesh a = bumpySurface(10), b = bumpySurface(10);
    const std::vector<regMatrix> starts{regMatrix::getTranslate(1, 0, 0), regMatrix::getTranslate(2, 0, 0)};
    regMatrix result;
    const float error = align::bestFit(a, b, result, 0.0f, starts, 0.5f, 16, 101, 3, nullptr);
    EXPECT_EQ(error, std::numeric_limits<float>::max());
    EXPECT_EQ(result, starts[0]);
}

// This form takes no start list and no result argument: the answer goes into a's own matrix,
// replacing the (3, 3, 3) shift, while b's matrix stays as it was.
TEST(bestFit, searchFromGeneratedStartsWritesTheMovingMeshMatrix)
{
    triMesh a = bumpySurface(20), b = bumpySurface(20);
    a.world().V() = regMatrix::getTranslate(3, 3, 3);
    const float error = align::bestFit(a, b, 0.5f, 16, 8, 3, 1, false, nullptr);
    EXPECT_LT(error, 1e-3f);
    EXPECT_LT(maxDifference(a.world().cV(), regMatrix()), 1e-3f);
    EXPECT_EQ(b.world().cV(), regMatrix());
}

} // namespace
