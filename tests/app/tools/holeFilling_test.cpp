// The hole filling's clean-up and fill of one model, without a window: the
// progress it announces before each step, and a closed surface afterwards.
#include "app/tools/gwHoleFilling.h"

#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"
#include "tests/app/tools/openEdges.h"
#include "tests/engine/system/recordingProgress.h"

#include <gtest/gtest.h>

#include <vector>

using VYR::MESH::EDITING::editMeshNode;
using VYR::TEST::recordingProgress;

namespace {

// A closed triangle sphere, with the faces around the listed vertices
// taken away.
void sphereWithHoles(editMeshNode& out, std::vector<unsigned> centres)
{
    VYR::MESH::POSTPROCESSING::triMesh sphere;
    sphere.makeSphere(24, 16);
    std::vector<unsigned> keep;
    for (unsigned f = 0; f < sphere.fn(); ++f) {
        bool near = false;
        for (unsigned c : centres)
            for (unsigned k = 0; k < 3; ++k)
                near = near || (sphere.vPos(sphere.fV(f, k)) - sphere.vPos(c)).length() < 0.12f;
        if (!near)
            keep.push_back(f);
    }
    VYR::MESH::POSTPROCESSING::editing::extractFacesToMeshInterface(&sphere, keep, &out);
}

} // namespace

TEST(holeFillingSteps, announceEachStepAndLeaveNoBoundaryEdge)
{
    editMeshNode model;
    sphereWithHoles(model, {60, 150, 250});
    ASSERT_GT(toolTesting::boundaryEdges(model), 12u);
    recordingProgress progress;
    gwWizardContainerHoleFilling::fillModel(&model, &progress);
    EXPECT_EQ(progress.values, (std::vector<float>{1, 10, 15, 20, 25, 30, 35, 40, 60, 65, 70, 75}));
    EXPECT_EQ(toolTesting::boundaryEdges(model), 0u);
    EXPECT_GT(model.fn(), 0u);
}

TEST(holeFillingSteps, aClosedModelKeepsItsFaces)
{
    editMeshNode model;
    sphereWithHoles(model, {});
    const unsigned faces = model.fn();
    gwWizardContainerHoleFilling::fillModel(&model, nullptr);
    EXPECT_EQ(toolTesting::boundaryEdges(model), 0u);
    EXPECT_EQ(model.fn(), faces);
}
