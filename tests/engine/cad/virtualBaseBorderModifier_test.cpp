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

struct noticeCounter {
    int n = 0;
    void hit() { ++n; }
};

} // namespace

TEST(virtualBaseBorderModifier, doubleClickThatChangesTheCountReportsTheFormerCount)
{
    borderFixture f;
    noticeCounter notices;
    f.modifier.pointCountNotice.registerEventOnChangeValue(
        VYR::SYSTEM::fieldBase::handlerPointer(VYR::SYSTEM::delegate::fromMethod<&noticeCounter::hit>(&notices)));
    ray away({100, 500, 0}, {1, 0, 0});
    f.modifier.onMouseDoubleClick(0, 0, away);
    EXPECT_EQ(f.border.controlPoints.size(), 4u);
    EXPECT_EQ(notices.n, 0);
    f.modifier.locked = true;
    ray onPoint({100, 15, 0}, {-1, 0, 0});
    f.modifier.onMouseDoubleClick(0, 0, onPoint);
    EXPECT_EQ(f.border.controlPoints.size(), 4u);
    EXPECT_EQ(notices.n, 0);
    f.modifier.locked = false;
    f.modifier.onMouseDoubleClick(0, 0, onPoint);
    EXPECT_EQ(f.border.controlPoints.size(), 3u);
    EXPECT_EQ(notices.n, 1);
    EXPECT_EQ(f.modifier.pointCountNotice.cV(), 4);
    EXPECT_FALSE(f.modifier.doubleClickGuard.cV());
}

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
        // An armed stroke puts its first point in at once.
        EXPECT_EQ(f.modifier.polylineEditState.cV(), k.armed ? 1 : 0);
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

namespace {

// Five border points 5 below the base plane on the side walls of the
// default upper base, rotated so that the list starts at `first`.
struct strokeFixture : borderFixture {
    explicit strokeFixture(std::size_t first)
    {
        const std::vector<polylineDescriptor::polylineControlPoint> ring = {{{40, 55, -5}, 1u, 0u},
            {{52.5f, 15, -5}, 2u, 0u}, {{20, 0, -5}, 3u, 0u}, {{-52.5f, 15, -5}, 4u, 0u}, {{-40, 55, -5}, 5u, 0u}};
        border.controlPoints.clear();
        for (std::size_t k = 0; k < ring.size(); ++k)
            border.controlPoints.push_back(ring[(first + k) % ring.size()]);
        modifier.set(&border);
        modifier.pointFlags.resize(border.controlPoints.size());
    }
    // The positions from the point at `start`, in list order round the loop.
    std::vector<point3f> loopFrom(const point3f& start) const
    {
        const auto& cps = border.controlPoints;
        std::size_t at = 0;
        for (std::size_t k = 0; k < cps.size(); ++k)
            if ((cps[k].position - start).length() < 1e-3f)
                at = k;
        std::vector<point3f> out;
        for (std::size_t k = 0; k < cps.size(); ++k)
            out.push_back(cps[(at + k) % cps.size()].position);
        return out;
    }
};

void expectNear(const std::vector<point3f>& got, const std::vector<point3f>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_LT((got[k] - want[k]).length(), 1e-3f) << k;
}

} // namespace

TEST(virtualBaseBorderModifier, strokeInsertsItsPointsAndCutsTheBypassedOnesTheShorterWay)
{
    // The stroke starts on the right rear wall between the middle wall's
    // point and its own, and ends on the back wall right of that wall's
    // point: the one point between the two stroke points goes, whichever
    // way round the list runs there.
    const point3f start(53.75f, 22.5f, -20), end(30, 0, -20);
    for (std::size_t first : {0u, 1u, 2u}) {
        strokeFixture f(first);
        ray enter({100, 22.5f, -20}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, enter);
        ASSERT_TRUE(f.modifier.strokeArmed) << first;
        EXPECT_EQ(f.modifier.polylineEditState.cV(), 1);
        ASSERT_EQ(f.border.controlPoints.size(), 6u);
        expectNear(f.loopFrom({40, 55, -5}),
            {{40, 55, -5}, start, {52.5f, 15, -5}, {20, 0, -5}, {-52.5f, 15, -5}, {-40, 55, -5}});
        EXPECT_LT((f.border.controlPoints[f.border.current()].position - start).length(), 1e-3f);

        ray onBack({30, -100, -20}, {0, 1, 0});
        f.modifier.onMouseDrag(0, 0, onBack);
        expectNear(f.loopFrom({40, 55, -5}), {{40, 55, -5}, start, end, {20, 0, -5}, {-52.5f, 15, -5}, {-40, 55, -5}});
        ASSERT_NE(f.border.current(), polylineDescriptor::NONE);
        EXPECT_LT((f.border.controlPoints[f.border.current()].position - end).length(), 1e-3f) << first;
        for (const auto& cp : f.border.controlPoints)
            EXPECT_EQ(cp.meshIndex, 0u);
        EXPECT_EQ(f.border.controlPoints.size(), f.modifier.getHandles().size());
        EXPECT_EQ(f.border.controlPoints[f.border.current()].faceIndex, 3u);
    }
}

TEST(virtualBaseBorderModifier, strokeStepsCloserThanTheMinimumDistanceAddNothing)
{
    strokeFixture f(0);
    f.modifier.minPointDistance = 30.0f;
    ray enter({100, 22.5f, -20}, {-1, 0, 0});
    f.modifier.onMouseDragEnter(0, 0, enter);
    ASSERT_EQ(f.border.controlPoints.size(), 6u);
    ray near({100, 20, -25}, {-1, 0, 0});
    f.modifier.onMouseDrag(0, 0, near);
    EXPECT_EQ(f.border.controlPoints.size(), 6u);
    f.modifier.onMouseDragLeave(0, 0, near);
    EXPECT_EQ(f.modifier.polylineEditState.cV(), -1);
    EXPECT_FALSE(f.border.controlPoints.empty());
}

TEST(virtualBaseBorderModifier, borderCurveIsRebuiltFromFourPointsOn)
{
    for (std::size_t count : {3u, 4u}) {
        borderFixture f;
        f.border.controlPoints.resize(count);
        f.modifier.set(&f.border);
        f.modifier.render(nullptr);
        EXPECT_EQ(f.modifier.curveRebuilds, count > 3 ? 1u : 0u) << count;
    }
}
