// The hole filling's clean-up and fill of one model, without a window: the
// progress it announces before each step, and a closed surface afterwards.
#include "app/tools/gwHoleFilling.h"

#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using VYR::MESH::meshInterface;
using VYR::MESH::EDITING::editMeshNode;

namespace {

class recordingProgress : public VYR::SYSTEM::callBack {
public:
    bool setValue(float percentage) override
    {
        values.push_back(percentage);
        return callBack::setValue(percentage);
    }
    std::vector<float> values;
};

// Undirected edges used by exactly one live face.
unsigned boundaryEdges(const meshInterface& m)
{
    std::map<std::pair<unsigned, unsigned>, unsigned> uses;
    for (unsigned f = 0; f < m.fn(); ++f) {
        if (m.hasFaceFlags() && m.isFaceDeleted(f))
            continue;
        for (unsigned j = 0; j < 3; ++j) {
            unsigned a = m.fV(f, j), b = m.fV(f, (j + 1) % 3);
            if (a > b)
                std::swap(a, b);
            ++uses[{a, b}];
        }
    }
    unsigned n = 0;
    for (const auto& [edge, count] : uses)
        n += count == 1 ? 1 : 0;
    return n;
}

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
    ASSERT_GT(boundaryEdges(model), 12u);
    recordingProgress progress;
    gwWizardContainerHoleFilling::fillModel(&model, &progress);
    EXPECT_EQ(progress.values, (std::vector<float>{1, 10, 15, 20, 25, 30, 35, 40, 60, 65, 70, 75}));
    EXPECT_EQ(boundaryEdges(model), 0u);
    EXPECT_GT(model.fn(), 0u);
}

TEST(holeFillingSteps, aClosedModelKeepsItsFaces)
{
    editMeshNode model;
    sphereWithHoles(model, {});
    const unsigned faces = model.fn();
    gwWizardContainerHoleFilling::fillModel(&model, nullptr);
    EXPECT_EQ(boundaryEdges(model), 0u);
    EXPECT_EQ(model.fn(), faces);
}
