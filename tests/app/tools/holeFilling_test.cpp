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

#include <algorithm>
#include <map>
#include <utility>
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

// How many separate rings the open edges form: vertices joined by an open
// edge, counted as connected groups.
unsigned openEdgeRings(const VYR::MESH::meshInterface& m)
{
    std::map<std::pair<unsigned, unsigned>, unsigned> uses;
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned j = 0; j < 3; ++j) {
            unsigned a = m.fV(f, j), b = m.fV(f, (j + 1) % 3);
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::map<unsigned, unsigned> parent;
    const auto root = [&](unsigned v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& [edge, count] : uses)
        if (count == 1)
            for (unsigned v : {edge.first, edge.second})
                parent.emplace(v, v);
    unsigned rings = static_cast<unsigned>(parent.size());
    for (const auto& [edge, count] : uses)
        if (count == 1) {
            const unsigned a = root(edge.first), b = root(edge.second);
            if (a != b) {
                parent[a] = b;
                --rings;
            }
        }
    return rings;
}

} // namespace

// The holes are triangulated only: no vertex is added, and a hole of n
// open edges takes n - 2 triangles, so the faces grow by the open edges
// less two per hole (refined and faired patches would add vertices and
// many more faces).
TEST(holeFillingSteps, announceEachStepAndLeaveNoBoundaryEdge)
{
    editMeshNode model;
    sphereWithHoles(model, {60, 150, 250});
    const unsigned open = toolTesting::boundaryEdges(model);
    ASSERT_GT(open, 12u);
    const unsigned rings = openEdgeRings(model);
    ASSERT_GE(rings, 2u);
    const unsigned vertices = model.vn(), faces = model.fn();
    recordingProgress progress;
    gwWizardContainerHoleFilling::fillModel(&model, &progress);
    EXPECT_EQ(progress.values, (std::vector<float>{1, 10, 15, 20, 25, 30, 35, 40, 60, 65, 70, 75}));
    EXPECT_EQ(toolTesting::boundaryEdges(model), 0u);
    EXPECT_EQ(model.vn(), vertices);
    EXPECT_EQ(model.fn(), faces + open - 2 * rings);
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
