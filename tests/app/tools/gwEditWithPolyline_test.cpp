// The cut tool's cleaning of a model before the cut, without a window.
#include "app/tools/gwEditWithPolyline.h"

#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using VYR::MESH::EDITING::editMeshNode;

namespace {

unsigned liveFaceCount(const editMeshNode& m)
{
    unsigned n = 0;
    for (unsigned f = 0; f < m.fn(); ++f)
        n += m.isFaceDeleted(f) ? 0 : 1;
    return n;
}

// Undirected edges used by exactly one live face.
unsigned singleFaceEdges(const editMeshNode& m)
{
    std::map<std::pair<unsigned, unsigned>, unsigned> uses;
    for (unsigned f = 0; f < m.fn(); ++f) {
        if (m.isFaceDeleted(f))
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

} // namespace

TEST(editWithPolylineCleaning, aFaceGivenTwiceIsKeptOnceAndLeavesNoHole)
{
    VYR::MESH::POSTPROCESSING::triMesh sphere;
    sphere.makeSphere(24, 16);
    std::vector<unsigned> faces;
    for (unsigned f = 0; f < sphere.fn(); ++f)
        faces.push_back(f);
    faces.push_back(40);
    editMeshNode model;
    VYR::MESH::POSTPROCESSING::editing::extractFacesToMeshInterface(&sphere, faces, &model);
    ASSERT_EQ(liveFaceCount(model), sphere.fn() + 1);
    ASSERT_EQ(singleFaceEdges(model), 0u);
    gwEditWithPolyline::cleanModel(model, nullptr);
    EXPECT_EQ(liveFaceCount(model), sphere.fn());
    EXPECT_EQ(singleFaceEdges(model), 0u);
}
