#include <gtest/gtest.h>

#include "engine/cad/virtualBaseComputation.h"
#include "engine/system/undoRedoRecord.h"
#include "engine/system/undoRedoStack.h"

#include <algorithm>
#include <cmath>

using namespace VYR::ORTHOENGINE;
using ray = VYR::MATH::ray3<float>;

namespace {

// An editor with both bases started under an identity frame, no arch.
struct editorFixture {
    editMeshNode upTarget, downTarget, upSolid, downSolid;
    polylineDescriptor upBorder, downBorder;
    virtualBaseComputation editor;
    editorFixture()
    {
        editor.upTargetMesh = &upTarget;
        editor.downTargetMesh = &downTarget;
        editor.upSolidMesh = &upSolid;
        editor.downSolidMesh = &downSolid;
        editor.upBorderPolyline = &upBorder;
        editor.downBorderPolyline = &downBorder;
        editor.watchChildren();
        editor.start();
    }
    std::vector<point3f> positions(const editMeshNode& n) const
    {
        std::vector<point3f> out;
        for (const auto& v : n.getEditMesh()->vert)
            out.push_back(v.position);
        return out;
    }
    // Moves outline point k of a shape modifier as a drag step would.
    void dragOutlinePoint(virtualBaseShapeModifier& m, unsigned k, const point3f& to)
    {
        m.outlinePolyline.currentControlPoint = k;
        m.outlinePolyline.controlPoints[k].position = to;
        m.dragState = 2;
    }
};

} // namespace

TEST(virtualBaseEditor, startBuildsBothBasesWithTheirBorders)
{
    editorFixture f;
    EXPECT_GT(f.upTarget.vn(), 14u);
    EXPECT_GT(f.downTarget.vn(), 28u);
    // Wall middles and corners, at the margin 13 below each back plane (20).
    EXPECT_EQ(f.upBorder.controlPoints.size(), 14u);
    EXPECT_EQ(f.downBorder.controlPoints.size(), 28u);
    for (const auto& cp : f.upBorder.controlPoints)
        EXPECT_NEAR(cp.position.z, 7.0f, 1e-4f);
    for (const auto& cp : f.downBorder.controlPoints)
        EXPECT_NEAR(cp.position.z, -7.0f, 1e-4f);
    EXPECT_EQ(f.editor.upShapeModifier->outlinePolyline.controlPoints.size(), 7u);
    EXPECT_EQ(f.editor.childWidgets().size(), 6u);
    // A border arrow on each corner of the outline, level with the border:
    // all seven above, corners 1 .. 6 below (the rounded front has none).
    const point3f corners[7]
        = {{0, 340.0f / 3, 0}, {25, 80, 0}, {55, 30, 0}, {50, 0, 0}, {-50, 0, 0}, {-55, 30, 0}, {-25, 80, 0}};
    const auto& upArrows = f.editor.upBorderModifier->borderHandles;
    const auto& downArrows = f.editor.downBorderModifier->borderHandles;
    ASSERT_EQ(upArrows.size(), 7u);
    ASSERT_EQ(downArrows.size(), 6u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(upArrows[i]->visible.cV()) << i;
        EXPECT_LT((upArrows[i]->getOrigin() - (corners[i] + point3f(0, 0, 7))).length(), 1e-3f) << i;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(downArrows[i]->visible.cV()) << i;
        EXPECT_LT((downArrows[i]->getOrigin() - (corners[i + 1] - point3f(0, 0, 7))).length(), 1e-3f) << i;
    }

    // Borders that hold points already, as after an earlier start, are
    // filled afresh: a point moved since is back in its place.
    std::vector<point3f> started;
    for (const auto& cp : f.upBorder.controlPoints)
        started.push_back(cp.position);
    f.upBorder.controlPoints[3].position.z -= 5;
    f.editor.start();
    ASSERT_EQ(f.upBorder.controlPoints.size(), started.size());
    for (std::size_t i = 0; i < started.size(); ++i)
        EXPECT_LT((f.upBorder.controlPoints[i].position - started[i]).length(), 1e-4f) << i;
    EXPECT_EQ(f.downBorder.controlPoints.size(), 28u);
}

TEST(virtualBaseEditor, dragEnterThatHitsNothingCapturesNothing)
{
    editorFixture f;
    ray away({5000, 5000, 5000}, {1, 0, 0});
    f.editor.onMouseDragEnter(0, 0, away);
    EXPECT_EQ(f.editor.activeChild, nullptr);
    EXPECT_EQ(f.editor.activeChildIndex, 666);

    // Straight down onto the upper height handle's arrow: child 2 captures.
    const point3f tip = f.editor.upHeightHandle->getOrigin() + point3f(0, 0, 15);
    ray onHandle(tip + point3f(100, 0, 0), {-1, 0, 0});
    f.editor.onMouseDragEnter(0, 0, onHandle);
    EXPECT_EQ(f.editor.activeChildIndex, 2);
    EXPECT_EQ(f.editor.activeChild, f.editor.upHeightHandle.get());
    f.editor.onMouseDragLeave(0, 0, onHandle);

    // A stroke armed on the upper wall stays armed after its drag; the drag
    // of a later capture reaches the captured child alone, not the border.
    ray onWall({200, 15, 15}, {-1, 0, 0});
    f.editor.onMouseDragEnter(0, 0, onWall);
    EXPECT_EQ(f.editor.activeChild, nullptr);
    ASSERT_TRUE(f.editor.upBorderModifier->strokeArmed);
    f.editor.onMouseDragLeave(0, 0, onWall);
    ASSERT_EQ(f.editor.upBorderModifier->polylineEditState.cV(), -1);
    f.editor.onMouseDragEnter(0, 0, onHandle);
    ASSERT_EQ(f.editor.activeChildIndex, 2);
    ray alongWall({200, 40, 15}, {-1, 0, 0});
    f.editor.onMouseDrag(0, 0, alongWall);
    EXPECT_EQ(f.editor.upBorderModifier->polylineEditState.cV(), -1); // no stroke point went in
}

TEST(virtualBaseEditor, suspendedRebuildIgnoresDistanceChanges)
{
    editorFixture f;
    const auto before = f.positions(f.upTarget);
    f.editor.rebuildSuspended = true;
    f.editor.baseDistance = 60;
    EXPECT_EQ(f.positions(f.upTarget), before);
    f.editor.rebuildSuspended = false;
    f.editor.baseDistance = 60;
    EXPECT_NE(f.positions(f.upTarget), before);
}

TEST(virtualBaseEditor, rebuildsKeepTheBorderPointCounts)
{
    // Each distance change reloads the join loop into the borders; points
    // that fall on one spot merge every time, so the counts stay.
    editorFixture f;
    for (int k = 0; k < 10; ++k) {
        f.editor.baseDistance = k % 2 ? 40.0f : 60.0f;
        for (const polylineDescriptor* border : {&f.upBorder, &f.downBorder}) {
            const auto& cps = border->controlPoints;
            for (std::size_t i = 0; i < cps.size(); ++i)
                EXPECT_GT((cps[i].position - cps[(i + 1) % cps.size()].position).length(), 1e-3f)
                    << "change " << k << ", point " << i;
        }
        EXPECT_EQ(f.upBorder.controlPoints.size(), 14u) << "change " << k;
        EXPECT_EQ(f.downBorder.controlPoints.size(), 28u) << "change " << k;
    }
}

TEST(virtualBaseEditor, flatBorderLiesThirteenFromTheOcclusalPlaneOnEachBase)
{
    // With a flat border a rebuild puts each border on its base's open ring,
    // flattened 13 from the occlusal plane towards that base: the seven
    // pointed corners above, the fourteen rounded ones below, all marked to
    // move up and down only.
    editorFixture f;
    f.editor.flatBorder = true;
    f.editor.baseDistance = 60;
    const point3f corners[7]
        = {{0, 340.0f / 3, 0}, {25, 80, 0}, {55, 30, 0}, {50, 0, 0}, {-50, 0, 0}, {-55, 30, 0}, {-25, 80, 0}};
    ASSERT_EQ(f.upBorder.controlPoints.size(), 7u);
    for (const auto& cp : f.upBorder.controlPoints) {
        EXPECT_NEAR(cp.position.z, 13.0f, 1e-4f);
        float nearest = 1e9f;
        for (const point3f& c : corners)
            nearest = std::min(nearest, std::hypot(cp.position.x - c.x, cp.position.y - c.y));
        EXPECT_LT(nearest, 1e-3f) << cp.position.x << ' ' << cp.position.y;
    }
    EXPECT_EQ(f.upBorder.meshes.at(0), &f.editor.upJoinedMesh);
    ASSERT_EQ(f.downBorder.controlPoints.size(), 14u);
    for (const auto& cp : f.downBorder.controlPoints)
        EXPECT_NEAR(cp.position.z, -13.0f, 1e-4f);
    EXPECT_EQ(f.editor.upBorderFlags, std::vector<std::uint32_t>(7, 1u));
    EXPECT_EQ(f.editor.downBorderFlags, std::vector<std::uint32_t>(14, 1u));
}

TEST(virtualBaseEditor, outlineDragThatBreaksTheLimitsRestoresEverything)
{
    editorFixture f;
    const auto before = f.positions(f.upTarget);
    const auto outline = f.editor.upDescriptor.outline;
    // The back corner dragged far out: a back width of 300 is past the limit.
    f.dragOutlinePoint(*f.editor.upShapeModifier, 3, {150, 0, 20});
    EXPECT_EQ(f.editor.upParameters.backWidth.cV(), 100);
    EXPECT_EQ(f.editor.downParameters.backWidth.cV(), 100);
    EXPECT_EQ(f.positions(f.upTarget), before);
    EXPECT_EQ(f.editor.upDescriptor.outline, outline);
    EXPECT_EQ(f.editor.upShapeModifier->outlinePolyline.controlPoints[3].position, point3f(50, 0, 20));

    // A refused step accepts nothing: after a distance change that no drag
    // enter accepted, the saved copies still hold the base as started.
    editorFixture g;
    const auto savedJoined = g.positions(g.editor.upJoinedMeshSaved);
    const auto savedPoints = g.editor.upSavedPointPositions;
    g.editor.baseDistance = 60;
    ASSERT_NE(g.positions(g.editor.upJoinedMesh), savedJoined);
    g.dragOutlinePoint(*g.editor.upShapeModifier, 3, {150, 0, 30});
    EXPECT_EQ(g.editor.upParameters.backWidth.cV(), 100);
    EXPECT_EQ(g.positions(g.editor.upJoinedMeshSaved), savedJoined);
    EXPECT_EQ(g.editor.upSavedPointPositions, savedPoints);
}

TEST(virtualBaseEditor, acceptedOutlineDragCarriesOverToTheOtherArch)
{
    for (bool link : {true, false}) {
        editorFixture f;
        f.editor.linkMidSideDepth = link;
        const auto before = f.positions(f.upTarget);
        // The front end of the right middle edge moved forward by 5.
        f.dragOutlinePoint(*f.editor.upShapeModifier, 1, {25, 85, 20});
        EXPECT_NEAR(f.editor.upParameters.midSideDepth.cV(), 55, 1e-3f) << link;
        EXPECT_GT(f.editor.upParameters.backWidth.cV(), 100) << link;
        EXPECT_EQ(f.editor.downParameters.backWidth.cV(), f.editor.upParameters.backWidth.cV());
        EXPECT_EQ(f.editor.downParameters.midSideDepth.cV(), link ? 55.0f : 50.0f);
        EXPECT_NE(f.positions(f.upTarget), before);
        // The lower outline's handles follow: its right middle edge now runs
        // from the rear joint (58, 30) at the side angle (rise 5 : 3), to
        // (25, 85) when its middle sides became 55, to (28, 80) when they
        // stayed at 50.
        const point3f lowerFront = f.editor.downShapeModifier->outlinePolyline.controlPoints.at(1).position;
        EXPECT_NEAR(lowerFront.x, link ? 25.0f : 28.0f, 1e-2f) << link;
        EXPECT_NEAR(lowerFront.y, link ? 85.0f : 80.0f, 1e-2f) << link;

        // Slid back along its own edge by a tenth: the middle sides alone
        // shorten, from 50 to 45, and still carry over when linked.
        editorFixture g;
        g.editor.linkMidSideDepth = link;
        auto& shape = *g.editor.upShapeModifier;
        const point3f P1 = shape.outlinePolyline.controlPoints[1].position;
        const point3f P2 = shape.outlinePolyline.controlPoints[2].position;
        g.dragOutlinePoint(shape, 1, P1 + (P2 - P1) * 0.1f);
        EXPECT_NEAR(g.editor.upParameters.midSideDepth.cV(), 45, 1e-3f) << link;
        EXPECT_NEAR(g.editor.upParameters.backWidth.cV(), 100, 1e-3f) << link;
        EXPECT_NEAR(g.editor.downParameters.midSideDepth.cV(), link ? 45 : 50, 1e-3f) << link;
    }
}

TEST(virtualBaseEditor, upperOutlineMustAlsoHoldTheLowerArchPoints)
{
    // The drag that the carry-over test accepts (middle sides 50 to 55) is
    // refused while a point of the lower arch lies far in front of the base.
    editorFixture f;
    f.editor.downCheckPoints = {{0, 500, 0}};
    f.dragOutlinePoint(*f.editor.upShapeModifier, 1, {25, 85, 20});
    EXPECT_EQ(f.editor.upParameters.midSideDepth.cV(), 50);
    EXPECT_EQ(f.editor.downParameters.midSideDepth.cV(), 50);
}

TEST(virtualBaseEditor, outlineDragMustAlsoFitTheOtherArchWithItsOwnAngles)
{
    // The middle edge's front end dragged 5 forward (middle sides 50 to 55,
    // back width 106) on either arch. A lower-arch point at (35, 60) lies
    // inside that outline at the usual side angles (its edge passes x 40 at
    // y 60); the other arch, carrying the same values at a middle side angle
    // of 50 degrees, passes x 32.8 there and leaves the point out, so the drag
    // is refused.
    struct angleCase {
        bool up;
        float otherMidSideAngle;
        bool accepted;
    };
    const angleCase cases[] = {
        {true, 59.0362f, true},
        {true, 50.0f, false},
        {false, 59.0362f, true},
        {false, 50.0f, false},
    };
    for (const angleCase& k : cases) {
        editorFixture f;
        f.editor.downCheckPoints = {{35, 60, 0}};
        (k.up ? static_cast<baseDescriptor&>(f.editor.downDescriptor) : f.editor.upDescriptor).midSideAngle
            = k.otherMidSideAngle;
        f.dragOutlinePoint(
            k.up ? *f.editor.upShapeModifier : *f.editor.downShapeModifier, 1, {25, 85, k.up ? 20.0f : -20.0f});
        const std::string at = std::string(k.up ? "up" : "down") + " " + std::to_string(k.otherMidSideAngle);
        const float expected = k.accepted ? 55.0f : 50.0f;
        EXPECT_NEAR(f.editor.upParameters.midSideDepth.cV(), expected, 1e-3f) << at;
        EXPECT_NEAR(f.editor.downParameters.midSideDepth.cV(), expected, 1e-3f) << at;
    }
}

TEST(virtualBaseEditor, anAcceptedBackCornerDragMovesTheBack)
{
    editorFixture f;
    // The solid's first seven vertices are its outline; 3 and 4 the back
    // corners, on the back edge at y 0.
    const auto before = f.positions(f.upTarget);
    ASSERT_NEAR(before[3].y, 0, 1e-4f);
    // The right back corner moved 4 forward: the whole back edge follows.
    f.dragOutlinePoint(*f.editor.upShapeModifier, 3, {50, 4, 20});
    EXPECT_NEAR(f.editor.upParameters.backOffset.cV(), 4, 1e-4f);
    const auto after = f.positions(f.upTarget);
    EXPECT_NEAR(after[3].y, 4, 1e-4f);
    EXPECT_NEAR(after[4].y, 4, 1e-4f);
    // The rear sides shorten by what the back moved, and the lower arch takes
    // the new back and rear sides.
    EXPECT_NEAR(f.editor.upParameters.rearSideDepth.cV(), 26, 1e-4f);
    EXPECT_NEAR(f.editor.downParameters.backOffset.cV(), 4, 1e-4f);
    EXPECT_NEAR(f.editor.downParameters.rearSideDepth.cV(), 26, 1e-4f);
}

TEST(virtualBaseEditor, profileHandlesActOnTheBackCorners)
{
    editorFixture f;
    auto& shape = *f.editor.upShapeModifier;
    // Profile arrow 6 moved out to (60, 0): outline handle 3 takes it.
    shape.profileHandles[6]->arrows.back()->origin = point3f(60, 0, 20);
    shape.activeProfileHandle = 6;
    EXPECT_EQ(shape.outlinePolyline.current(), 3u);
    EXPECT_NEAR(f.editor.upParameters.backWidth.cV(), 120, 1e-3f);
    shape.profileHandles[7]->arrows.back()->origin = point3f(-55, 0, 20);
    shape.activeProfileHandle = 7;
    EXPECT_EQ(shape.outlinePolyline.current(), 4u);
    EXPECT_NEAR(f.editor.upParameters.backWidth.cV(), 110, 1e-3f);

    // Profile arrow 5 sits on the front end of the left middle edge, outline
    // handle 6: moved 5 forward, the middle sides grow from 50 to 55.
    editorFixture g;
    auto& left = *g.editor.upShapeModifier;
    left.profileHandles[5]->arrows.back()->origin = point3f(-25, 85, 20);
    left.activeProfileHandle = 5;
    EXPECT_EQ(left.outlinePolyline.current(), 6u);
    EXPECT_NEAR(g.editor.upParameters.midSideDepth.cV(), 55, 1e-3f);
}

TEST(virtualBaseEditor, perArchShapeOperationsWorkOnTheirOwnArch)
{
    editorFixture f;
    // Lower profile arrow 6 moved out to (60, 0), its index written without
    // notification so that no trial runs: the lower back corner takes it,
    // and nothing is carried to the upper arch.
    auto& lower = *f.editor.downShapeModifier;
    lower.profileHandles[6]->arrows.back()->origin = point3f(60, 0, -20);
    lower.activeProfileHandle.V() = 6;
    EXPECT_TRUE(f.editor.applyLowerProfileHandle());
    EXPECT_NEAR(f.editor.downParameters.backWidth.cV(), 120, 1e-3f);
    EXPECT_EQ(f.editor.upParameters.backWidth.cV(), 100);
    EXPECT_EQ(lower.outlinePolyline.current(), 3u);

    // The upper base refitted from a back width written directly.
    f.editor.upParameters.backWidth.V() = 110;
    f.editor.refitUpperBase(false);
    EXPECT_NEAR(f.upTarget.getEditMesh()->getVertexPosition(3).x, 55, 1e-3f);
    EXPECT_NEAR(f.upTarget.getEditMesh()->getVertexPosition(4).x, -55, 1e-3f);
}

TEST(virtualBaseEditor, borderHeightDragStopsThirteenBelowHalfTheDistance)
{
    // Half the distance 40 less 13 leaves 7. A drag on either arch's border
    // handle is checked against its own border and, when the arches are
    // linked, against the other arch's border, which moves the other way.
    editorFixture f;
    f.editor.baseDistance = 40;
    struct heightCase {
        bool up, link;
        float upY, downY, dy;
        bool moves;
    };
    const heightCase cases[] = {
        {true, false, 5, 0, 3, false},
        {true, false, 5, 0, 2, true},
        {true, false, 5, -100, 2, true},
        {true, true, 0, -5, 3, false},
        {true, true, 0, -5, 2, true},
        {true, true, 0, 5, 3, true},
        {false, false, 0, -5, -3, false},
        {false, false, 0, -5, -2, true},
        {false, true, 5, 0, -3, false},
        {false, true, 5, 0, -2, true},
        {false, true, -5, 0, -3, true},
    };
    for (const heightCase& k : cases) {
        f.editor.linkMidSideDepth = k.link;
        f.upBorder.controlPoints = {{{0, k.upY, 13}, 0u, 0u}};
        f.downBorder.controlPoints = {{{0, k.downY, -13}, 0u, 0u}};
        f.editor.upBorderModifier->set(&f.upBorder);
        f.editor.downBorderModifier->set(&f.downBorder);
        virtualBaseBorderModifier& dragged = k.up ? *f.editor.upBorderModifier : *f.editor.downBorderModifier;
        dragged.selectedHandle = -1;
        dragged.borderHandles[0]->translationStep.V() = point3f(0, k.dy, 0);
        dragged.selectedHandle = 0;
        const float own = k.up ? f.upBorder.controlPoints[0].position.y : f.downBorder.controlPoints[0].position.y;
        const float other = k.up ? f.downBorder.controlPoints[0].position.y : f.upBorder.controlPoints[0].position.y;
        const float ownY = k.up ? k.upY : k.downY, otherY = k.up ? k.downY : k.upY;
        const std::string at
            = std::string(k.up ? "up" : "down") + (k.link ? " linked" : "") + " dy " + std::to_string(k.dy);
        EXPECT_EQ(own, k.moves ? ownY + k.dy : ownY) << at;
        EXPECT_EQ(other, k.moves && k.link ? otherY - k.dy : otherY) << at;
    }
}

TEST(virtualBaseEditor, borderHeightDragMovesTheSolidRimsAndTheOtherHandles)
{
    // Plain prisms for solids (upper open rim 7..13 at z -180, lower 14..27
    // at +180), one border point each, the arches linked, distance 40
    // (limit 7).
    editorFixture f;
    {
        virtualBaseComputation builder;
        upBaseDescriptor up;
        fillUpperDescriptor(builder, up);
        buildUpperBaseSolid(builder, up, &f.upSolid);
        downBaseDescriptor down;
        fillLowerDescriptor(builder, down);
        buildLowerBaseSolid(builder, down, &f.downSolid);
    }
    const auto upBefore = f.positions(f.upSolid), downBefore = f.positions(f.downSolid);
    f.upBorder.controlPoints = {{{0, 5, 13}, 0u, 0u}};
    f.downBorder.controlPoints = {{{0, 0, -13}, 0u, 0u}};
    f.editor.upBorderModifier->set(&f.upBorder);
    f.editor.downBorderModifier->set(&f.downBorder);
    auto origins = [](const virtualBaseBorderModifier& m) {
        std::vector<point3f> out;
        for (const auto& h : m.borderHandles)
            out.push_back(h->getOrigin());
        return out;
    };
    const auto upHandles = origins(*f.editor.upBorderModifier), downHandles = origins(*f.editor.downBorderModifier);
    auto& dragged = *f.editor.upBorderModifier->borderHandles[1];

    // Too far (5 + 3 > 7): the handle goes back onto its corner, vertex 8 of
    // the upper solid, and nothing else moves.
    dragged.init(point3f(1, 2, 3), dragged.getDirection());
    dragged.translationStep.V() = point3f(0, 3, 0);
    f.editor.upBorderModifier->selectedHandle = 1;
    EXPECT_EQ(dragged.getOrigin(), upBefore[8]);
    EXPECT_EQ(f.positions(f.upSolid), upBefore);
    EXPECT_EQ(f.upBorder.controlPoints[0].position, point3f(0, 5, 13));

    // Up by 2: the upper rim rises by 2 in z and the lower one falls by 2,
    // the cap rings stay; every other handle follows its side, the dragged
    // one is left to its own drag.
    dragged.init(upHandles[1], dragged.getDirection());
    f.editor.upBorderModifier->selectedHandle = -1;
    dragged.translationStep.V() = point3f(0, 2, 0);
    f.editor.upBorderModifier->selectedHandle = 1;
    const auto upAfter = f.positions(f.upSolid), downAfter = f.positions(f.downSolid);
    for (std::size_t v = 0; v < upBefore.size(); ++v)
        EXPECT_EQ(upAfter[v].z, upBefore[v].z + (v >= 7 ? 2.0f : 0.0f)) << v;
    const std::size_t ring = downBefore.size() / 2;
    for (std::size_t v = 0; v < downBefore.size(); ++v)
        EXPECT_EQ(downAfter[v].z, downBefore[v].z - (v >= ring ? 2.0f : 0.0f)) << v;
    EXPECT_EQ(f.upBorder.controlPoints[0].position, point3f(0, 7, 13));
    EXPECT_EQ(f.downBorder.controlPoints[0].position, point3f(0, -2, -13));
    const auto upMoved = origins(*f.editor.upBorderModifier), downMoved = origins(*f.editor.downBorderModifier);
    for (std::size_t i = 0; i < upMoved.size(); ++i)
        EXPECT_EQ(upMoved[i], i == 1 ? upHandles[1] : upHandles[i] + point3f(0, 2, 0)) << i;
    for (std::size_t i = 0; i < downMoved.size(); ++i)
        EXPECT_EQ(downMoved[i], downHandles[i] - point3f(0, 2, 0)) << i;
}

TEST(virtualBaseEditor, undoStateCountsItsFixedSize)
{
    // The record counts the state itself, never what its vectors hold, and
    // hands both delegates its own copy of the state.
    using state = virtualBaseComputation::virtualBaseComputationCurrentState;
    struct receiver {
        std::vector<const state*> seen;
        void take(void* p) { seen.push_back(static_cast<const state*>(p)); }
    } undone, redone;
    auto to = [](receiver& r) {
        return VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate1::fromMethod<&receiver::take>(&r));
    };
    state full;
    full.kind = 3;
    full.points[2].assign(1000, point3f(1, 2, 3));
    full.indices[1].assign(500, 7u);
    VYR::SYSTEM::undoRedoRecord<state> empty, record(full, to(undone), to(redone));
    // 124 bytes a state on every build: a history limited to three states'
    // worth keeps the last three of four, however large sizeof is here.
    EXPECT_EQ(record.getNumBytes(), 124u);
    EXPECT_EQ(empty.getNumBytes(), 124u);
    VYR::SYSTEM::undoRedoStack history;
    history.maxSize = 3 * 124u;
    for (int kind = 1; kind <= 4; ++kind) {
        state s;
        s.kind = kind;
        s.points[0].assign(50, point3f(0, 0, 0));
        history.push(new VYR::SYSTEM::undoRedoRecord<state>(s));
    }
    EXPECT_EQ(history.undoSize.cV(), 3u);
    EXPECT_EQ(history.getCurrSize(), 3 * 124u);
    ASSERT_EQ(history.undoStack.size(), 3u);
    EXPECT_EQ(static_cast<VYR::SYSTEM::undoRedoRecord<state>*>(history.undoStack.front())->record.kind, 2);
    full.points[2].clear();
    record.undo();
    record.redo();
    ASSERT_EQ(undone.seen.size(), 1u);
    ASSERT_EQ(redone.seen.size(), 1u);
    EXPECT_EQ(undone.seen[0], record.getRecordPointer());
    EXPECT_EQ(redone.seen[0], record.getRecordPointer());
    EXPECT_EQ(undone.seen[0]->kind, 3);
    EXPECT_EQ(undone.seen[0]->points[2].size(), 1000u);
    EXPECT_EQ(undone.seen[0]->indices[1].size(), 500u);
}

TEST(virtualBaseEditor, borderLoopLoadsIntoThePolylineAndItsModifier)
{
    virtualBaseComputation c;
    editMeshNode wall;
    polylineDescriptor border;
    virtualBaseBorderModifier modifier;
    modifier.minPointDistance = 0.5f;
    const std::vector<point3f> loop = {{0, 0, 0}, {10, 0, 0}, {10.1f, 0, 0}, {0, 10, 0}};
    loadBorderPolyline(c, loop, {0, 0, 1, 0}, {4, 5, 6, 7}, border, wall, modifier, 2);
    ASSERT_EQ(border.controlPoints.size(), 3u);
    EXPECT_EQ(border.controlPoints[1].position, loop[2]);
    EXPECT_EQ(border.controlPoints[1].faceIndex, 6u);
    EXPECT_EQ(border.current(), 1u);
    ASSERT_EQ(modifier.pointFlags.size(), 3u);
    EXPECT_TRUE(modifier.isVerticalOnly(1));
    EXPECT_FALSE(modifier.isVerticalOnly(0));
    ASSERT_EQ(border.meshes.size(), 1u);
    EXPECT_EQ(border.meshes[0], &wall);
    EXPECT_EQ(modifier.get(), &border);

    // A loop that merges away entirely leaves no current point.
    const std::vector<point3f> huddle = {{0, 0, 0}, {0.05f, 0, 0}, {0.1f, 0, 0}};
    loadBorderPolyline(c, huddle, {}, {0, 0, 0}, border, wall, modifier, 0);
    EXPECT_TRUE(border.controlPoints.empty());
    EXPECT_EQ(border.current(), polylineDescriptor::NONE);
}

TEST(virtualBaseEditor, hitTestedChildrenCaptureFirstAndBorderModifiersOnlyByTheirHandles)
{
    editorFixture f;
    auto& border = *f.editor.upBorderModifier;
    const auto& handle = *border.borderHandles[0];
    ASSERT_TRUE(handle.visible.cV());
    const point3f onBorderArrow = handle.getOrigin() + handle.getNormalizedDirection() * 5.0f;
    const point3f onHeightArrow
        = f.editor.upHeightHandle->getOrigin() + f.editor.upHeightHandle->getNormalizedDirection() * 15.0f;

    // Through the height arrow first and the border arrow behind it.
    point3f along = onBorderArrow - onHeightArrow;
    along.normalize();
    ray both(onHeightArrow - along * 50.0f, along);
    std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> hits;
    ray copy = both;
    border.intersectRay(copy, hits);
    ASSERT_FALSE(hits.empty()); // the border modifier would take it too
    f.editor.onMouseDragEnter(0, 0, both);
    EXPECT_EQ(f.editor.activeChildIndex, 2);
    EXPECT_EQ(border.selectedHandle.cV(), -1);
    f.editor.onMouseDragLeave(0, 0, both);

    // The border arrow alone: the border modifier captures with its handle.
    ray borderOnly(onBorderArrow + point3f(200, 0, 0), {-1, 0, 0});
    f.editor.onMouseDragEnter(0, 0, borderOnly);
    EXPECT_EQ(f.editor.activeChildIndex, 4);
    EXPECT_EQ(f.editor.activeChild, &border);
    EXPECT_EQ(border.selectedHandle.cV(), 0);
    f.editor.onMouseDragLeave(0, 0, borderOnly);
    EXPECT_EQ(border.selectedHandle.cV(), -1);

    // A profile arrow of the upper outline: the upper shape modifier captures
    // and hands the drag to that arrow.
    auto& shape = *f.editor.upShapeModifier;
    const auto& arrow = *shape.profileHandles[5];
    const point3f onProfile = arrow.getOrigin() + arrow.getNormalizedDirection() * 5.0f;
    ray profileRay(onProfile + point3f(0, 0, 100), {0, 0, -1});
    f.editor.onMouseDragEnter(0, 0, profileRay);
    EXPECT_EQ(f.editor.activeChildIndex, 0);
    EXPECT_EQ(shape.activeProfileHandle.cV(), 5);
    f.editor.onMouseDragLeave(0, 0, profileRay);
    EXPECT_EQ(shape.activeProfileHandle.cV(), -1);

    // A border point without its handle shown, reached level with the base
    // planes: the modifier gets the drag enter but does not capture.
    border.showHandles = false;
    const point3f point = f.upBorder.controlPoints[0].position;
    const point3f out = point3f(point.x, point.y - 50, point.z);
    ray onPoint(out, (point - out).normalize());
    f.editor.onMouseDragEnter(0, 0, onPoint);
    EXPECT_EQ(f.editor.activeChildIndex, 666);
    EXPECT_EQ(f.editor.activeChild, nullptr);
    f.editor.onMouseDragLeave(0, 0, onPoint);
}

TEST(virtualBaseEditor, failedProfileDragRestoresTheAcceptedState)
{
    // As started, and after a distance change that a drag enter on the
    // outline (here one that grabs nothing) accepts before the drag.
    for (bool moved : {false, true}) {
        editorFixture f;
        auto& shape = *f.editor.upShapeModifier;
        if (moved) {
            f.editor.baseDistance = 60;
            ray away(point3f(500, 500, 100), point3f(0, 0, -1));
            shape.onMouseDragEnter(0, 0, away);
        }
        const auto target = f.positions(f.upTarget);
        const auto joined = f.positions(f.editor.upJoinedMesh);
        const auto outline = f.editor.upDescriptor.outline;
        const auto border = f.upBorder.controlPoints;
        std::vector<point3f> handles;
        for (const auto& cp : shape.outlinePolyline.controlPoints)
            handles.push_back(cp.position);
        // Profile arrow 6 pulled far out: a back width of 300.
        shape.profileHandles[6]->arrows.back()->origin = point3f(150, 0, 20);
        shape.activeProfileHandle = 6;
        EXPECT_EQ(f.editor.upParameters.backWidth.cV(), 100);
        EXPECT_EQ(f.editor.downParameters.backWidth.cV(), 100);
        EXPECT_EQ(f.positions(f.upTarget), target) << moved;
        EXPECT_EQ(f.positions(f.editor.upJoinedMesh), joined) << moved;
        EXPECT_EQ(f.editor.upDescriptor.outline, outline);
        ASSERT_EQ(f.upBorder.controlPoints.size(), border.size());
        for (std::size_t i = 0; i < border.size(); ++i)
            EXPECT_EQ(f.upBorder.controlPoints[i].position, border[i].position) << i << ' ' << moved;
        ASSERT_EQ(shape.outlinePolyline.controlPoints.size(), handles.size());
        for (std::size_t i = 0; i < handles.size(); ++i)
            EXPECT_EQ(shape.outlinePolyline.controlPoints[i].position, handles[i]) << i << ' ' << moved;
    }
}
