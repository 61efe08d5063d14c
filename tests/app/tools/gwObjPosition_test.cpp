// Object position without a window: the sense of a Ctrl-drag turn from the
// quadrants of the two mouse directions about the model's centre (and the
// jumps that start the turn again), the turn and move compositions, and the
// transform history: repeated resets leave one record, a record of another
// shape counts as different, undo and redo restore the transforms.
#include "app/tools/gwObjPosition.h"

#include "engine/editing/editMeshNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace objectPosition;
using P = VYR::MATH::point3<float>;
using M = VYR::MATH::matrix4<float>;

namespace {

P unit(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    return P(std::cos(a), std::sin(a), 0);
}

bool near(const M& a, const M& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return false;
    return true;
}

} // namespace

TEST(objectPosition, turnSenseFollowsTheQuadrantTable)
{
    // Directions (degrees) from the anchor's and the mouse's side of the
    // centre: quadrants 1 (0..90), 2 (90..180), 3 (180..270), 4 (270..360).
    const struct {
        float from, to;
        int sign;
    } cases[] = {
        // Within quadrants 1 and 4 upwards is +1, downwards -1; within 2 and
        // 3 the other way round: counter-clockwise is +1 everywhere.
        {10, 40, +1},
        {40, 10, -1},
        {280, 330, +1},
        {330, 280, -1},
        {100, 150, +1},
        {150, 100, -1},
        {200, 250, +1},
        {250, 200, -1},
        // One quadrant on counter-clockwise, or back.
        {80, 100, +1},
        {170, 190, +1},
        {260, 280, +1},
        {100, 80, -1},
        {190, 170, -1},
        {280, 260, -1},
        // 4 to 1, 1 to 4 and every jump across the centre start again.
        {350, 10, 0},
        {10, 350, 0},
        {45, 225, 0},
        {225, 45, 0},
        {135, 315, 0},
        {315, 135, 0},
        {300, 120, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rotationSign(unit(c.from), unit(c.to)), c.sign) << c.from << " -> " << c.to;
    // The axes belong to the quadrant on their positive side.
    EXPECT_EQ(quadrantOf(0, 0), 1);
    EXPECT_EQ(quadrantOf(-1, 0), 2);
    EXPECT_EQ(quadrantOf(0, -1), 4);
    EXPECT_EQ(quadrantOf(-1, -1), 3);
}

TEST(objectPosition, angleIsClampedAndTurnsAreAboutTheCentre)
{
    // Unit vectors whose dot product rounds past 1 give 0, not NaN.
    const P u(0.6f, 0.8f, 0.0f);
    const P longer = u * 1.0000002f;
    EXPECT_EQ(angleBetween(u, longer), 0.0f);
    EXPECT_NEAR(angleBetween(unit(0), unit(90)), 1.5707963f, 1e-6f);

    // A quarter turn about z through c keeps c and moves c + x to c + y,
    // then the start transform places the result.
    const P c(10, 20, 30);
    const M start = M::getTranslate(1, 2, 3);
    const M turned = turnedAbout(c, 1.5707963f, P(0, 0, 1), start);
    const P kept = c * turned, moved = (c + P(1, 0, 0)) * turned;
    EXPECT_NEAR((kept - (c + P(1, 2, 3))).length(), 0, 1e-4f);
    EXPECT_NEAR((moved - (c + P(0, 1, 0) + P(1, 2, 3))).length(), 0, 1e-4f);

    // A move applies in model coordinates before the model's transform.
    const M rotated = M::getRotateRad(1.5707963f, P(0, 0, 1));
    const P p = P(0, 0, 0) * movedBy(P(1, 0, 0), rotated);
    EXPECT_NEAR((p - P(0, 1, 0)).length(), 0, 1e-5f);
}

TEST(objectPosition, historyKeepsOneRecordForRepeatedResetsAndRestoresTransforms)
{
    gwWizardContainerObjPosition container(nullptr, nullptr);
    winPlugin::modelEntry upper, lower;
    upper.mesh = VYR::SYSTEM::sharedPointer<VYR::MESH::EDITING::editMeshNode>(new VYR::MESH::EDITING::editMeshNode());
    lower.mesh = VYR::SYSTEM::sharedPointer<VYR::MESH::EDITING::editMeshNode>(new VYR::MESH::EDITING::editMeshNode());
    upper.transform = M::getTranslate(0, 8, 0);
    container.editedModels = {{upper, lower}};

    container.pushTransformUndoRecord();
    EXPECT_EQ(container.undoStack.undoSize.cV(), 1u);
    // The same transforms again: nothing new.
    container.pushTransformUndoRecord();
    EXPECT_EQ(container.undoStack.undoSize.cV(), 1u);

    container.onResetClick(nullptr);
    EXPECT_EQ(container.undoStack.undoSize.cV(), 2u);
    EXPECT_TRUE(near(container.editedModels[0][0].transform, M::IDENTITY()));
    container.onResetClick(nullptr);
    container.onResetClick(nullptr);
    EXPECT_EQ(container.undoStack.undoSize.cV(), 2u);

    container.onUndoClick(nullptr);
    EXPECT_TRUE(near(container.editedModels[0][0].transform, M::getTranslate(0, 8, 0)));
    EXPECT_EQ(container.undoStack.redoSize.cV(), 1u);
    container.onRedoClick(nullptr);
    EXPECT_TRUE(near(container.editedModels[0][0].transform, M::IDENTITY()));

    // A host that adds a model: the top record has another shape and counts
    // as different, though every matrix it holds is equal.
    winPlugin::modelEntry third;
    container.editedModels.push_back({third});
    container.pushTransformUndoRecord();
    EXPECT_EQ(container.undoStack.undoSize.cV(), 3u);
}
