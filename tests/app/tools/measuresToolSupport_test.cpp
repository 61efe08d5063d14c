// The copy between the case's stored polylines and the modifiers'
// descriptors that the teeth and arch tools make on activation and Next.
#include "app/tools/measuresToolSupport.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"

#include <gtest/gtest.h>

using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using P = VYR::MATH::point3<float>;

TEST(measuresToolSupport, storedPointsComeBackOnTheShownArchAndGoBackUnchanged)
{
    polylineDescriptor stored;
    stored.controlPoints = {{P(1, 2, 3), 7, 0}, {P(-4, 5.5f, 0.25f), 12, 0}, {P(0, 0, 9), polylineDescriptor::NONE, 0}};
    stored.currentControlPoint = 1;
    editMeshNode arch;
    polylineDescriptor d;
    d.meshes = {nullptr, nullptr};
    measuresTool::toDescriptor(stored, &arch, d);
    ASSERT_EQ(d.meshes.size(), 1u);
    EXPECT_EQ(d.meshes[0], &arch);
    ASSERT_EQ(d.controlPoints.size(), 3u);
    EXPECT_EQ(d.controlPoints[1].position, P(-4, 5.5f, 0.25f));
    EXPECT_EQ(d.controlPoints[1].faceIndex, 12u);
    EXPECT_EQ(d.controlPoints[2].faceIndex, polylineDescriptor::NONE);
    EXPECT_EQ(d.currentControlPoint.cV(), 1u);

    // What goes back keeps points and current point, and none of the
    // run-time links a modifier gives the points.
    int handle = 0;
    d.controlPoints[0].handleMesh = &handle;
    polylineDescriptor back;
    back.controlPoints = {{P(9, 9, 9), 1, 1}};
    back.meshes = {&arch};
    measuresTool::toStored(d, back);
    ASSERT_EQ(back.controlPoints.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(back.controlPoints[i].position, stored.controlPoints[i].position) << i;
        EXPECT_EQ(back.controlPoints[i].faceIndex, stored.controlPoints[i].faceIndex) << i;
        EXPECT_EQ(back.controlPoints[i].meshIndex, 0u) << i;
        EXPECT_EQ(back.controlPoints[i].handleMesh, nullptr) << i;
    }
    EXPECT_TRUE(back.meshes.empty());
    EXPECT_EQ(back.currentControlPoint.cV(), 1u);

    // A current point past the points is none either way.
    stored.currentControlPoint = 3;
    measuresTool::toDescriptor(stored, nullptr, d);
    EXPECT_TRUE(d.meshes.empty());
    EXPECT_EQ(d.currentControlPoint.cV(), polylineDescriptor::NONE);
    d.currentControlPoint = 3;
    measuresTool::toStored(d, back);
    EXPECT_EQ(back.currentControlPoint.cV(), polylineDescriptor::NONE);
}

TEST(measuresToolSupport, labelsUseTheStreamAndPrintfFormats)
{
    EXPECT_EQ(measuresTool::streamFormat(12.3456789f), "12.3457");
    EXPECT_EQ(measuresTool::streamFormat(0.0f), "0");
    EXPECT_EQ(measuresTool::printfFormat("%3.2f", 7.456f), "7.46");
    EXPECT_EQ(measuresTool::printfFormat("%3.3f", 10.0f), "10.000");
    EXPECT_EQ(measuresTool::printfFormat("%3.2f", 0.0f), "0.00");
}
