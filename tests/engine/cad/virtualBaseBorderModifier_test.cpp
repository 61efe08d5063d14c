/*
 * Feeds hand-made rays to the modifier's mouse handlers and checks what becomes of the border's
 * control points and of the state values. The fixture builds a base solid, puts points on its
 * walls and passes the border to set(), which runs again once a test replaces or shortens the
 * list. A drag entering on a control point moves it; one entering on bare wall well below the base
 * plane becomes a stroke, which inserts points and removes those it bypasses. The border is a
 * closed loop, so stroke results are rotated to a known point before comparison.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/cad/virtualBaseBorderModifier.h"
#include "engine/cad/virtualBaseComputation.h"
#include "engine/editing/editMeshNode.h"

using namespace VYR::ORTHOENGINE;
using ray = VYR::MATH::ray3<float>;

namespace {

// A border of four points on the side walls of the default upper base
// (cap at z = 20, walls down to z = -180).
struct borderFixture {
    // Declaration order matters here: border keeps a pointer to wall and modifier is given a
    // pointer to border. Members are destroyed in reverse order, so each pointer's target goes
    // after its holder.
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
        // After the position come the face index, which here is the number of the wall the point
        // lies on, and the index into border.meshes, 0 for the single wall mesh.
        border.controlPoints = {
            {{12.5f, 96.67f, 0}, 0u, 0u}, {{40, 55, 0}, 1u, 0u}, {{52.5f, 15, 0}, 2u, 0u}, {{-52.5f, 15, 0}, 4u, 0u}};
        modifier.set(&border);
        // One flags entry per control point; the tests index pointFlags by the point's place in
        // the border.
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
    // Starts beyond the base at y = 500 and runs away from it, so it meets neither a wall nor a
    // point, and the double click must change nothing.
    ray away({100, 500, 0}, {1, 0, 0});
    f.modifier.onMouseDoubleClick(0, 0, away);
    EXPECT_EQ(f.border.controlPoints.size(), 4u);
    EXPECT_EQ(notices.n, 0);
    f.modifier.locked = true;
    // Reaches the wall from (50, 0) to (55, 30) at y = 15, where x = 50 + 5 * 15 / 30 = 52.5:
    // exactly the third control point. The same ray is used locked and unlocked, so the lock alone
    // explains the different outcome.
    ray onPoint({100, 15, 0}, {-1, 0, 0});
    f.modifier.onMouseDoubleClick(0, 0, onPoint);
    EXPECT_EQ(f.border.controlPoints.size(), 4u);
    EXPECT_EQ(notices.n, 0);
    f.modifier.locked = false;
    f.modifier.onMouseDoubleClick(0, 0, onPoint);
    EXPECT_EQ(f.border.controlPoints.size(), 3u);
    EXPECT_EQ(notices.n, 1);
    // The notice carries the count from before the removal, 4, although the border already holds 3
    // points.
    EXPECT_EQ(f.modifier.pointCountNotice.cV(), 4);
    EXPECT_FALSE(f.modifier.doubleClickGuard.cV());
}

TEST(virtualBaseBorderModifier, flaggedPointsMoveOnlyAlongY)
{
    for (bool vertical : {true, false}) {
        borderFixture f;
        // The flag goes on the point that is dragged, index 2. The run without it shows that the
        // same drag otherwise moves the point in x and z too.
        f.modifier.pointFlags[2].flags = vertical ? virtualBaseBorderModifier::VERTICAL_ONLY : 0;
        ray onPoint({100, 15, 0}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, onPoint);
        // Entering on a point sets the drag state to 1, and the first drag step raises it to 2.
        // The checks on the moved point rest on index 2 being the current one.
        ASSERT_EQ(f.modifier.dragState.cV(), 1) << vertical;
        ASSERT_EQ(f.border.current(), 2u);
        // Hits the wall at (53.333, 20, -6). A flagged point takes just the y = 20 from that and
        // keeps x = 52.5 and z = 0; an unflagged one takes the whole hit.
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
        // Leaving ends the drag even though this ray misses the wall: the drag state returns to 0
        // and the edit state to -1.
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
    // Heights are measured against the base plane at z = 0. A start 1 below it is still too near
    // to arm a stroke, and 5 below is enough.
    for (const strokeCase k : {strokeCase{0, false}, strokeCase{-1, false}, strokeCase{-5, true}}) {
        borderFixture f;
        // Meets the wall at (49, 40), more than 17 from the nearest control point, so no point is
        // picked up and the drag state stays 0.
        ray onWall({100, 40, k.z}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, onWall);
        EXPECT_EQ(f.modifier.dragState.cV(), 0);
        EXPECT_EQ(f.modifier.strokeArmed, k.armed) << k.z;
        // An armed stroke puts its first point in at once.
        EXPECT_EQ(f.modifier.polylineEditState.cV(), k.armed ? 1 : 0);
        // Copied after the drag has entered, so the comparison covers the drag step alone. Without
        // an armed stroke, dragging along the wall must neither add a point nor move one.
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
    // Unlocked first, so that being inactive is the one remaining reason to ignore the drag.
    f.modifier.active = false;
    f.modifier.onMouseDragEnter(0, 0, onPoint);
    EXPECT_EQ(f.modifier.dragState.cV(), 0);
    std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> hits;
    // This ray runs straight through a control point, yet an inactive modifier must report no hit,
    // or it could still be picked.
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
        // Rotates the list without changing the loop. With first = 2 it starts at (20, 0), and
        // (40, 55) and (52.5, 15) come last.
        for (std::size_t k = 0; k < ring.size(); ++k)
            border.controlPoints.push_back(ring[(first + k) % ring.size()]);
        // The base constructor has already set the four-point border, so the modifier is given the
        // replaced list again and the flags grow to five.
        modifier.set(&border);
        modifier.pointFlags.resize(border.controlPoints.size());
    }
    // The positions from the point at `start`, in list order round the loop.
    std::vector<point3f> loopFrom(const point3f& start) const
    {
        // Finds the start by distance, as hit positions carry rounding error, then reads on with
        // wrap-around: if the start is at index 4 of 5, the order is 4, 0, 1, 2, 3. If nothing
        // matches, reading begins at index 0 and the later comparison shows the difference.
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
    // Stops this helper on a size mismatch, before the loop could index past the shorter list. The
    // calling test carries on.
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
    // The rotations move the seam of the list. With 0 the affected points lie together at the
    // front; with 1 the start point falls between the last and the first entry; with 2 the end
    // point does.
    for (std::size_t first : {0u, 1u, 2u}) {
        strokeFixture f(first);
        ray enter({100, 22.5f, -20}, {-1, 0, 0});
        f.modifier.onMouseDragEnter(0, 0, enter);
        ASSERT_TRUE(f.modifier.strokeArmed) << first;
        EXPECT_EQ(f.modifier.polylineEditState.cV(), 1);
        ASSERT_EQ(f.border.controlPoints.size(), 6u);
        // On the wall they share, the start at y = 22.5 is nearer to wall 1 than the point at y =
        // 15, so it goes in before that point.
        expectNear(f.loopFrom({40, 55, -5}),
            {{40, 55, -5}, start, {52.5f, 15, -5}, {20, 0, -5}, {-52.5f, 15, -5}, {-40, 55, -5}});
        EXPECT_LT((f.border.controlPoints[f.border.current()].position - start).length(), 1e-3f);

        ray onBack({30, -100, -20}, {0, 1, 0});
        f.modifier.onMouseDrag(0, 0, onBack);
        // The end at x = 30 goes between (52.5, 15) and the back wall's point at x = 20. That
        // leaves (52.5, 15) between the two stroke points, and it is removed: 6 + 1 - 1 = 6
        // points.
        expectNear(f.loopFrom({40, 55, -5}), {{40, 55, -5}, start, end, {20, 0, -5}, {-52.5f, 15, -5}, {-40, 55, -5}});
        // The current index must name the new end point after a removal that can shift places in
        // the list; NONE is ruled out before it is used as an index.
        ASSERT_NE(f.border.current(), polylineDescriptor::NONE);
        EXPECT_LT((f.border.controlPoints[f.border.current()].position - end).length(), 1e-3f) << first;
        for (const auto& cp : f.border.controlPoints)
            EXPECT_EQ(cp.meshIndex, 0u);
        // Handles must keep pace with the points through both the insertion and the removal.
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
    // The first stroke point goes in although it is about 16.8 from (52.5, 15, -5), less than the
    // minimum of 30: the minimum does not hold back a stroke's start.
    ASSERT_EQ(f.border.controlPoints.size(), 6u);
    // Hits (53.333, 20, -25), about 5.6 from the stroke's first point and so well inside the
    // minimum of 30.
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
        // The fixture starts with four points, so 3 drops the last one and 4 leaves the border as
        // it was.
        f.border.controlPoints.resize(count);
        f.modifier.set(&f.border);
        f.modifier.render(nullptr);
        EXPECT_EQ(f.modifier.curveRebuilds, count > 3 ? 1u : 0u) << count;
    }
}

// Where a stroke point goes by the walls its neighbours lie on, walls
// numbered round the base from the front apex (0) to the wall before it
// (6), and which points a stroke then bypasses.
TEST(virtualBaseBorderModifier, strokePointsGoBetweenTheWallsTheyJoinAndBypassTheShorterWay)
{
    using controlPoint = polylineDescriptor::polylineControlPoint;
    // The depth of deepOnOne decides the case of the loop of two. In summed squared lengths the
    // way through it is about 17940 against 11086 through apex6; at z = -5 it would be about 5590,
    // and the other point would be bypassed.
    const controlPoint p1{{40, 55, -5}, 1u, 0u}, p2{{52.5f, 15, -5}, 2u, 0u}, p3{{20, 0, -5}, 3u, 0u},
        p4{{-52.5f, 15, -5}, 4u, 0u}, p5{{-40, 55, -5}, 5u, 0u}, rightOfApex{{12.5f, 96.67f, -5}, 0u, 0u},
        leftOfApex{{-12.5f, 96.67f, -5}, 6u, 0u}, highOnTwo{{54, 24, -5}, 2u, 0u}, lowOnTwo{{51, 6, -5}, 2u, 0u},
        deepOnOne{{40, 55, -100}, 1u, 0u}, apex6{{-5, 106.67f, -5}, 6u, 0u};
    // Rays onto wall 0 near the apex, wall 1, wall 2 and the back wall 3,
    // and the points they hit.
    const point3f zero(5, 320.0f / 3, -20), one(49, 40, -20), two(52.5f, 15, -20), twoHigher(53.75f, 22.5f, -20),
        back(30, 0, -20), backLeft(-10, 0, -20);
    // Wall 0 runs from the apex (0, 340 / 3) down at slope -4 / 3; nearApex
    // is 0.003 right of the apex on it. Wall 2 runs from (50, 0) to (55, 30).
    const point3f nearApex(0.003f, (340 - 4 * 0.003f) / 3, -20), twoTop(54.5f, 27, -20), twoBottom(50.5f, 3, -20),
        backMiddle(0, 0, -20);
    // The rays onto wall 0 start 100 out along its normal (0.8, 0.6) and so meet it squarely at
    // the named point. The others run along x or y, with the fixed coordinate choosing the hit.
    const ray onZero(zero + point3f(80, 60, 0), {-0.8f, -0.6f, 0}), onOne({100, 40, -20}, {-1, 0, 0}),
        onTwo({100, 15, -20}, {-1, 0, 0}), onTwoHigher({100, 22.5f, -20}, {-1, 0, 0}),
        onBack({30, -100, -20}, {0, 1, 0}), onBackLeft({-10, -100, -20}, {0, 1, 0}),
        onNearApex(nearApex + point3f(80, 60, 0), {-0.8f, -0.6f, 0}), onTwoTop({100, 27, -20}, {-1, 0, 0}),
        onTwoBottom({100, 3, -20}, {-1, 0, 0}), onBackMiddle({0, -100, -20}, {0, 1, 0});
    // Without a drag ray the stroke consists of its first point alone, which tests the insertion
    // without any bypassing.
    struct strokeCase {
        const char* what;
        std::vector<controlPoint> ring;
        ray enter;
        std::optional<ray> drag;
        std::vector<point3f> loop; // afterwards, from its first point on
    };
    // Taking the third case: the back wall hit goes between lowOnTwo and p3, and the second hit
    // between highOnTwo and lowOnTwo, across the end of the list. lowOnTwo then lies between the
    // two stroke points and is dropped.
    const std::vector<strokeCase> cases = {
        {"beyond wall 0's only point from the corner it shares with wall 1: after the last wall's point",
            {leftOfApex, rightOfApex, p1, p2, p4}, onZero, std::nullopt,
            {leftOfApex.position, zero, rightOfApex.position, p1.position, p2.position, p4.position}},
        {"onto the back wall, no point on it, the loop running backwards: between walls 4 and 2, "
         "wall 2's point bypassed",
            {p5, p4, p2, p1}, onOne, onBackLeft, {p5.position, p4.position, backLeft, one, p1.position}},
        {"between two points of wall 2 that close the list: the first of them bypassed",
            {lowOnTwo, p3, p4, p5, p1, highOnTwo}, onBack, onTwo,
            {back, p3.position, p4.position, p5.position, p1.position, highOnTwo.position, two}},
        {"round a loop of two, the way through wall 6 the shorter: its point bypassed", {deepOnOne, apex6}, onTwoHigher,
            onZero, {deepOnOne.position, twoHigher, zero}},
        {"beyond both points of wall 2 towards wall 1: between wall 1's point and the nearer of them",
            {p1, highOnTwo, lowOnTwo, p3, p4, p5}, onTwoTop, std::nullopt,
            {p1.position, twoTop, highOnTwo.position, lowOnTwo.position, p3.position, p4.position, p5.position}},
        {"beyond both points of wall 2 towards the back wall: between the nearer of them and the back wall's point",
            {p1, highOnTwo, lowOnTwo, p3, p4, p5}, onTwoBottom, std::nullopt,
            {p1.position, highOnTwo.position, lowOnTwo.position, twoBottom, p3.position, p4.position, p5.position}},
        // The loop is symmetric about x = 0 but for the stroke's end: the
        // right way round (through walls 1 and 2) is shorter by 4 * 40 * 0.003
        // in squared lengths, and its points are the ones bypassed.
        {"from the middle of the back wall to just right of the apex, the right way a hair shorter: its points "
         "bypassed",
            {p1, p2, p4, p5}, onBackMiddle, onNearApex, {backMiddle, p4.position, p5.position, nearApex}},
    };
    for (const strokeCase& c : cases) {
        SCOPED_TRACE(c.what);
        borderFixture f;
        f.border.controlPoints = c.ring;
        f.modifier.set(&f.border);
        f.modifier.pointFlags.resize(c.ring.size());
        ray enter = c.enter;
        f.modifier.onMouseDragEnter(0, 0, enter);
        ASSERT_TRUE(f.modifier.strokeArmed);
        if (c.drag) {
            ray drag = *c.drag;
            f.modifier.onMouseDrag(0, 0, drag);
        }
        std::vector<point3f> got;
        // Rotates the result to the first expected point, so a case does not depend on where the
        // list starts. The direction still counts: a loop stored the other way round would fail.
        std::size_t at = 0;
        for (std::size_t k = 0; k < f.border.controlPoints.size(); ++k)
            if ((f.border.controlPoints[k].position - c.loop.front()).length() < 1e-3f)
                at = k;
        for (std::size_t k = 0; k < f.border.controlPoints.size(); ++k)
            got.push_back(f.border.controlPoints[(at + k) % f.border.controlPoints.size()].position);
        expectNear(got, c.loop);
    }
}
