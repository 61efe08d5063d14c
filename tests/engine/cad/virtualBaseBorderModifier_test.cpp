#include <gtest/gtest.h>

#include "engine/cad/virtualBaseBorderModifier.h"
#include "engine/cad/virtualBaseComputation.h"
#include "engine/editing/editMeshNode.h"

using namespace VYR::ORTHOENGINE;
using ray = VYR::MATH::ray3<float>;

namespace {

// A border of four points on the side walls of the default upper base
// (cap at z = 20, walls down to z = -180).
struct borderFixture {
    VYR::MESH::EDITING::editMeshNode wall;
    polylineDescriptor border;
    virtualBaseBorderModifier modifier;
    borderFixture()
    {
        virtualBaseComputation c;
        upBaseDescriptor d;
        fillUpperDescriptor(c, d);
        buildUpperBaseSolid(c, d, &wall);
        border.meshes.push_back(&wall);
        border.controlPoints = {
            {{12.5f, 96.67f, 0}, 0u, 0u}, {{40, 55, 0}, 1u, 0u}, {{52.5f, 15, 0}, 2u, 0u}, {{-52.5f, 15, 0}, 4u, 0u}};
        modifier.set(&border);
        modifier.pointFlags.resize(4);
    }
};

} // namespace

TEST(virtualBaseBorderModifier, flaggedPointsMoveOnlyAlongY)
{
    for (bool vertical : {true, false}) {
        borderFixture f;
        f.modifier.pointFlags[2].flags = vertical ? virtualBaseBorderModifier::VERTICAL_ONLY : 0;
        ray onPoint({100, 15, 0}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, onPoint);
        ASSERT_EQ(f.modifier.dragState.cV(), 1) << vertical;
        ASSERT_EQ(f.border.current(), 2u);
        ray onWall({100, 20, -6}, {-1, 0, 0});
        f.modifier.onMouseDrag(0, 0, onWall);
        EXPECT_EQ(f.modifier.dragState.cV(), 2);
        const point3f p = f.border.controlPoints[2].position;
        if (vertical) {
            EXPECT_EQ(p.x, 52.5f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_NEAR(p.y, 20.0f, 1e-3f);
        } else {
            EXPECT_NEAR(p.x, 50 + 5 * 20 / 30.0f, 1e-3f); // on the wall from (50, 0) to (55, 30)
            EXPECT_NEAR(p.z, -6.0f, 1e-3f);
        }
        // A ray that misses the wall leaves the point and the drag state.
        ray away({100, 500, 0}, {1, 0, 0});
        f.modifier.onMouseDrag(0, 0, away);
        EXPECT_EQ(f.border.controlPoints[2].position, p);
        EXPECT_EQ(f.modifier.dragState.cV(), 2);
        f.modifier.onMouseDragLeave(0, 0, away);
        EXPECT_EQ(f.modifier.dragState.cV(), 0);
        EXPECT_EQ(f.modifier.polylineEditState.cV(), -1);
    }
}

TEST(virtualBaseBorderModifier, strokeIsArmedOnlyWellBelowTheBasePlane)
{
    struct strokeCase {
        float z;
        bool armed;
    };
    for (const strokeCase k : {strokeCase{0, false}, strokeCase{-1, false}, strokeCase{-5, true}}) {
        borderFixture f;
        ray onWall({100, 40, k.z}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, onWall);
        EXPECT_EQ(f.modifier.dragState.cV(), 0);
        EXPECT_EQ(f.modifier.strokeArmed, k.armed) << k.z;
        EXPECT_EQ(f.modifier.polylineEditState.cV(), 0);
        const auto before = f.border.controlPoints;
        if (!k.armed) {
            ray further({100, 45, k.z}, {-1, 0, 0});
            f.modifier.onMouseDrag(0, 0, further);
            ASSERT_EQ(f.border.controlPoints.size(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(f.border.controlPoints[i].position, before[i].position);
        }
    }
}

TEST(virtualBaseBorderModifier, lockedOrInactiveModifierIgnoresDrags)
{
    borderFixture f;
    f.modifier.locked = true;
    ray onPoint({100, 15, 0}, {-1, 0, 0});
    f.modifier.onMouseDragEnter(0, 0, onPoint);
    EXPECT_EQ(f.modifier.dragState.cV(), 0);
    f.modifier.locked = false;
    f.modifier.active = false;
    f.modifier.onMouseDragEnter(0, 0, onPoint);
    EXPECT_EQ(f.modifier.dragState.cV(), 0);
    std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> hits;
    f.modifier.intersectRay(onPoint, hits);
    EXPECT_TRUE(hits.empty());
}
