// The cut tool's cleaning of a model before the cut, without a window.
#include "app/tools/gwEditWithPolyline.h"

#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "tests/app/tools/openEdges.h"

#include <gtest/gtest.h>

#include <vector>

using VYR::MESH::EDITING::editMeshNode;

namespace {

// Deleted faces keep their slot and still count in fn(), so fn() alone would not show that
// cleaning had removed one.
unsigned liveFaceCount(const editMeshNode& m)
{
    unsigned n = 0;
    for (unsigned f = 0; f < m.fn(); ++f)
        n += m.isFaceDeleted(f) ? 0 : 1;
    return n;
}

} // namespace

TEST(editWithPolylineCleaning, aFaceGivenTwiceIsKeptOnceAndLeavesNoHole)
{
    VYR::MESH::POSTPROCESSING::triMesh sphere;
    sphere.makeSphere(24, 16);
    std::vector<unsigned> faces;
    for (unsigned f = 0; f < sphere.fn(); ++f)
        faces.push_back(f);
    // Face 40 is already in the list from the loop, so the model gets it twice.
    faces.push_back(40);
    editMeshNode model;
    VYR::MESH::POSTPROCESSING::editing::extractFacesToMeshInterface(&sphere, faces, &model);
    ASSERT_EQ(liveFaceCount(model), sphere.fn() + 1);
    // With no open edge before cleaning, one found afterwards must come from cleanModel.
    ASSERT_EQ(toolTesting::boundaryEdges(model), 0u);
    gwEditWithPolyline::cleanModel(model, nullptr);
    // Dropping both copies would leave sphere.fn() - 1 faces and a triangular hole.
    EXPECT_EQ(liveFaceCount(model), sphere.fn());
    EXPECT_EQ(toolTesting::boundaryEdges(model), 0u);
}
