// The polyline control-point modifier driven through a window double's
// input events (left button), over a flat square mesh seen by a perspective
// camera: adding, inserting, moving, removing and hiding control points, and
// the signals tools listen to.
#include "engine/modifiers/polylineControlPointPositionModifier.h"

#include "engine/editing/editMeshNode.h"
#include "engine/rendering/renderStacks.h"
#include "engine/system/linkerSteps.h"
#include "tests/engine/windows/sceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace VYR;
using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using P = MATH::point3<float>;
using M = MATH::matrix4<float>;
namespace IN = SYSTEM::INPUT;

namespace {

constexpr unsigned NONE = polylineDescriptor::NONE;

struct modifier : polylineControlPointPositionModifier {
    using manipulator::projectPoint;
    using polylineControlPointPositionModifier::moveControlPoint;
    // The window positions a tool sliding the point its own way is given.
    std::vector<std::pair<int, int>> slides;
    void moveControlPoint(int x, int y, const ray& r) override
    {
        slides.emplace_back(x, y);
        polylineControlPointPositionModifier::moveControlPoint(x, y, r);
    }
};

// A square of side 2·half at depth z, facing the camera, as two triangles.
void square(editMeshNode& node, float half, float z, float cx = 0)
{
    node.getEditMesh()->buildFromTriangles(
        {{cx - half, -half, z}, {cx + half, -half, z}, {cx + half, half, z}, {cx - half, half, z}}, {0, 1, 2, 0, 2, 3});
    node.getEditMesh()->computeEdges();
}

struct counter {
    std::vector<int> values;
    SYSTEM::field<int>* f = nullptr;
    void hit() { values.push_back(f->cV()); }
};

struct rig : ::testing::Test {
    sceneTesting::fakeWindow win{400, 300};
    editMeshNode plane;
    polylineDescriptor line;
    modifier m;

    void SetUp() override
    {
        win.render.setCameraState(
            M::getPerspectiveLHDeg(45, 400.0f / 300.0f, 0.1f, 100), M::getLookAtLH(0, 0, -10, 0, 0, 0, 0, 1, 0));
        square(plane, 4, 0);
        line.meshes = {&plane};
        m.handleRadius = 0.1f;
        m.manipWith(modifier::LEFT);
        m.registerCallbacks(&win);
        m.set(&line);
        draw();
    }
    void draw() { m.render(win.getRenderingContext()); }
    // The window pixel of a world point.
    P at(const P& p)
    {
        P w;
        m.projectPoint(p, w);
        return w;
    }
    void fire(IN::EVENT_TYPE type, const P& world)
    {
        const P w = at(world);
        win.fire(type, w.x, w.y);
    }
    void doubleClick(const P& world) { fire(IN::MOUSE_LEFT_DOUBLE_CLICK, world); }
    // Points placed by double clicks, in order.
    void place(std::initializer_list<P> points)
    {
        for (const P& p : points)
            doubleClick(p);
    }
    std::vector<P> positions() const
    {
        std::vector<P> out;
        for (const auto& cp : line.controlPoints)
            out.push_back(cp.position);
        return out;
    }
};

bool near(const P& a, const P& b, float tolerance = 0.05f) { return (a - b).length() < tolerance; }

} // namespace

TEST_F(rig, doubleClicksAddAndRemovePointsOnTheSurface)
{
    doubleClick({1, 1, 0});
    ASSERT_EQ(line.controlPoints.size(), 1u);
    EXPECT_TRUE(near(line.controlPoints[0].position, {1, 1, 0}));
    EXPECT_LT(line.controlPoints[0].faceIndex, 2u);
    EXPECT_EQ(line.controlPoints[0].meshIndex, 0u);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    ASSERT_EQ(m.getHandles().size(), 1u);
    EXPECT_EQ(line.controlPoints[0].handleMesh, &m.getHandles()[0]->meshNode);
    EXPECT_EQ(m.getHandles()[0]->color.cV(), CORE::color(255, 0, 0, 255));

    // Off the mesh: nothing.
    doubleClick({6, 0, 0});
    EXPECT_EQ(line.controlPoints.size(), 1u);

    place({{-1, 1, 0}, {-1, -1, 0}});
    ASSERT_EQ(line.controlPoints.size(), 3u);
    EXPECT_EQ(m.getHandles()[1]->color.cV(), CORE::color(255, 255, 0, 255));
    EXPECT_TRUE(m.getPolylineDrawNode()->isVisible());
    EXPECT_EQ(m.getPolylineDrawNode()->vn(), 3u);

    // On a handle: its point goes, the one before it becomes current.
    doubleClick({-1, 1, 0});
    ASSERT_EQ(line.controlPoints.size(), 2u);
    EXPECT_TRUE(near(line.controlPoints[1].position, {-1, -1, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    EXPECT_EQ(m.getHandles()[1]->index, 1);

    m.removeEnabled = false;
    doubleClick({1, 1, 0});
    EXPECT_EQ(line.controlPoints.size(), 2u);
}

TEST_F(rig, removingPointZeroOfThreeMakesTheLastCurrentAndFirstColourMoves)
{
    place({{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}});
    // A double click on a widget of a tool's own, not a handle, removes
    // nothing and adds nothing.
    MESH::EDITING::MANIPULATOR::manipulatorSphere marker(
        P{0, 1, -1}, 0.3f, CORE::color(0, 0, 255, 255), CORE::color(0, 0, 255, 255));
    m.addManipulatorWidget(&marker);
    doubleClick({0, 1, -1});
    EXPECT_EQ(line.controlPoints.size(), 3u);
    marker.disconnect(&m);
    m.removeControlPoint(0);
    ASSERT_EQ(line.controlPoints.size(), 2u);
    EXPECT_EQ(line.currentControlPoint.cV(), 1u);
    EXPECT_EQ(m.getCurrentHandle(), 1u);
    EXPECT_EQ(m.getHandles()[0]->color.cV(), CORE::color(255, 0, 0, 255));
    // One of two: the other becomes current and selected.
    m.removeControlPoint(0);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    EXPECT_EQ(m.getCurrentHandle(), 0u);
    EXPECT_TRUE(m.getHandles()[0]->active.cV());
    m.removeControlPoint(0);
    EXPECT_TRUE(line.controlPoints.empty());
    EXPECT_EQ(line.currentControlPoint.cV(), NONE);
    EXPECT_FALSE(m.getPolylineDrawNode()->isVisible());
    m.removeControlPoint(5); // nothing to remove: no effect
}

TEST_F(rig, insertsNearASegmentAppendsOnTheClosingOneAndRespectsTheLimits)
{
    place({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    // Near the middle of segment 2-3 (within 3 px): inserted as point 3.
    const P mid{0, 2, 0};
    const P w = at(mid);
    win.fire(IN::MOUSE_LEFT_DOUBLE_CLICK, w.x, w.y + 2);
    ASSERT_EQ(line.controlPoints.size(), 5u);
    EXPECT_TRUE(near(line.controlPoints[3].position, mid, 0.05f));
    EXPECT_TRUE(near(line.controlPoints[4].position, {-2, 2, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 3u);
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(m.getHandles()[k]->index, int(k));

    // Near the closing segment (4 -> 0): appended.
    doubleClick({-2, 0, 0});
    ASSERT_EQ(line.controlPoints.size(), 6u);
    EXPECT_TRUE(near(line.controlPoints[5].position, {-2, 0, 0}, 0.05f));

    // Only inserting: a point away from every segment adds nothing and
    // leaves no handle behind.
    m.insertOnly = true;
    const int slaves = m.getSlavesCount();
    doubleClick({0.5f, 0.5f, 0});
    EXPECT_EQ(line.controlPoints.size(), 6u);
    EXPECT_EQ(m.getSlavesCount(), slaves);
    doubleClick({2, 0, 0});
    EXPECT_EQ(line.controlPoints.size(), 7u);
    // Near the closing segment (6 -> 0) still appends.
    doubleClick({-2, -1, 0});
    ASSERT_EQ(line.controlPoints.size(), 8u);
    EXPECT_TRUE(near(line.controlPoints[7].position, {-2, -1, 0}));

    m.insertOnly = false;
    m.maxControlPoints = 8;
    doubleClick({0.5f, 0.5f, 0});
    EXPECT_EQ(line.controlPoints.size(), 8u);
}

TEST_F(rig, distanceLimitsAndDraggingOverTheSurfaceLayDownSpacedPoints)
{
    m.minPointDistance = 1.0f;
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {-3, 0, 0});
    for (int i = 0; i <= 60; ++i)
        fire(IN::MOUSE_LEFT_DRAG, {-3 + 0.1f * i, 0, 0});
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {3, 0, 0});
    ASSERT_GE(line.controlPoints.size(), 5u);
    for (std::size_t k = 1; k < line.controlPoints.size(); ++k)
        EXPECT_GE((line.controlPoints[k].position - line.controlPoints[k - 1].position).length(), 1.0f - 1e-4f);
    EXPECT_EQ(m.dragState.cV(), 0);

    // A point too close to the current one is refused.
    const std::size_t n = line.controlPoints.size();
    doubleClick(line.controlPoints.back().position + P{0.5f, 0.5f, 0});
    EXPECT_EQ(line.controlPoints.size(), n);
}

TEST_F(rig, draggingAHandleSlidesItsPointOverItsOwnMeshAndCountsDragState)
{
    editMeshNode other;
    square(other, 3, -1, 9); // a second mesh beside the first, nearer the eye
    line.meshes.push_back(&other);
    place({{-1, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(m.dragState.cV(), 0); // idle before any drag
    counter c;
    c.f = &m.dragState;
    m.dragState.registerEventOnChangeValue(
        SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&counter::hit>(&c)));

    // Picked at a whole window pixel, which the slide is given too.
    const P grab = at({-1, 0, 0});
    const int gx = int(std::lround(grab.x)), gy = int(std::lround(grab.y));
    win.fire(IN::MOUSE_LEFT_DRAG_ENTER, float(gx), float(gy));
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    ASSERT_FALSE(m.slides.empty());
    EXPECT_EQ(m.slides.front(), std::make_pair(gx, gy));
    fire(IN::MOUSE_LEFT_DRAG, {-1, 2, 0});
    EXPECT_TRUE(near(line.controlPoints[0].position, {-1, 2, 0}));
    EXPECT_TRUE(near(m.getHandles()[0]->center, {-1, 2, 0}));
    // Off its mesh, over the other one: the point stays.
    fire(IN::MOUSE_LEFT_DRAG, {8, 0, -1});
    EXPECT_TRUE(near(line.controlPoints[0].position, {-1, 2, 0}));
    EXPECT_EQ(line.controlPoints[0].meshIndex, 0u);
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {8, 0, -1});
    EXPECT_EQ(c.values, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(line.controlPoints.size(), 2u);

    // A double click on the second mesh puts the point there, not on a
    // third one behind it.
    editMeshNode behind;
    square(behind, 3, 1, 9);
    line.meshes.push_back(&behind);
    doubleClick({9, 1, -1});
    ASSERT_EQ(line.controlPoints.size(), 3u);
    EXPECT_EQ(line.controlPoints[2].meshIndex, 1u);
    EXPECT_TRUE(near(line.controlPoints[2].position, {9, 1, -1}));
}

TEST_F(rig, setMakesTheLastPointCurrentAndKeepsPointsBeyondTheHandleLimit)
{
    polylineDescriptor three;
    three.meshes = {&plane};
    for (float x : {-1.0f, 0.0f, 1.0f})
        three.controlPoints.emplace_back(P{x, 0, 0}, 0, 0);
    three.currentControlPoint = 0;
    m.set(&three);
    EXPECT_EQ(three.currentControlPoint.cV(), 2u);
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(m.getHandles()[k]->active.cV(), k == 2) << k;

    polylineDescriptor five;
    five.meshes = {&plane};
    for (int i = 0; i < 5; ++i)
        five.controlPoints.emplace_back(P{float(i) - 2, 1, 0}, 0, 0);
    m.maxControlPoints = 3;
    m.set(&five);
    EXPECT_EQ(m.getHandles().size(), 3u);
    m.removeControlPoint(1);
    ASSERT_EQ(five.controlPoints.size(), 4u);
    EXPECT_TRUE(near(five.controlPoints[1].position, {0, 1, 0}));
    EXPECT_TRUE(near(five.controlPoints[3].position, {2, 1, 0}));
    EXPECT_EQ(m.getHandles().size(), 2u);
    // No point is added while points without handles exist.
    m.maxControlPoints = NONE;
    doubleClick({0, -2, 0});
    EXPECT_EQ(five.controlPoints.size(), 4u);

    // Stored indices past the meshes never reach one.
    five.controlPoints[0].meshIndex = 7;
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {-2, 1, 0});
    fire(IN::MOUSE_LEFT_DRAG, {-2, 0, 0});
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {-2, 0, 0});
    draw();
    m.set(nullptr);
    EXPECT_TRUE(m.getHandles().empty());
    EXPECT_EQ(m.getCurrentHandle(), NONE);

    // A limit of no handles at all: the one point keeps no handle, and no
    // handle is let go that was never made.
    polylineDescriptor one;
    one.meshes = {&plane};
    one.controlPoints.emplace_back(P{0, 0, 0}, 0, 0);
    polylineControlPointPositionModifier none;
    none.maxControlPoints = 0;
    none.set(&one);
    EXPECT_TRUE(none.getHandles().empty());
    EXPECT_EQ(one.controlPoints.size(), 1u);
    EXPECT_EQ(one.controlPoints[0].handleMesh, nullptr);
    none.set(nullptr);

    // A handle made with no descriptor attached: there is no segment to
    // insert into or hover, and the mouse changes nothing.
    polylineDescriptor::polylineControlPoint loose(P{0, 0, 0}, 0, 0);
    m.addControlPoint(0, loose);
    ASSERT_EQ(m.getHandles().size(), 1u);
    unsigned i0 = NONE, i1 = NONE;
    EXPECT_FALSE(m.insertBetween({0.5f, 0, 0}, i0, i1));
    fire(IN::MOUSE_MOVE, {0.5f, 0, 0});
    EXPECT_TRUE(m.getHoverSegments().empty());
    doubleClick({1, 1, 0});
    EXPECT_EQ(m.getHandles().size(), 1u);
}

TEST_F(rig, pointsBehindTheSurfaceAreHiddenWithTheirSegments)
{
    place({{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    draw();
    for (const auto* h : m.getHandles())
        EXPECT_TRUE(h->enabled.cV());
    // A surface a hair (0.01) in front of the points does not hide them.
    editMeshNode skin;
    square(skin, 4, -0.01f);
    line.meshes = {&skin};
    draw();
    for (const auto* h : m.getHandles())
        EXPECT_TRUE(h->enabled.cV());
    // The point's own mesh is the one tested: a mesh with a part in front of
    // point 1 hides it (and only it).
    editMeshNode folded;
    folded.getEditMesh()->buildFromTriangles({{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}, {-0.5f, -0.5f, -2},
                                                 {0.5f, -0.5f, -2}, {0.5f, 0.5f, -2}, {-0.5f, 0.5f, -2}},
        {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    line.meshes = {&folded};
    draw();
    EXPECT_TRUE(m.getHandles()[0]->enabled.cV());
    EXPECT_FALSE(m.getHandles()[1]->enabled.cV());
    EXPECT_FALSE(m.getHandles()[1]->visible.cV());
    EXPECT_TRUE(m.getHandles()[2]->enabled.cV());
    const auto& vis = m.getPolylineDrawNode()->getPointVisibility();
    EXPECT_EQ(vis, (std::vector<unsigned char>{1, 0, 1}));
    // A segment with one end hidden is still flagged under the mouse:
    // (-1, 0) lies on segment 0-1 and on the closing segment 2-0.
    fire(IN::MOUSE_MOVE, {-1, 0, 0});
    EXPECT_EQ(m.getPolylineDrawNode()->getSegmentHighlight(), (std::vector<unsigned char>{1, 0, 1}));
    // A segment with one visible end still takes a point inserted near it:
    // (-1, 0) lies on segment 0-1 (one end hidden) and on the closing
    // segment 2-0 alike, and the first of the two nearest wins.
    doubleClick({-1, 0, 0});
    ASSERT_EQ(line.controlPoints.size(), 4u);
    EXPECT_TRUE(near(line.controlPoints[1].position, {-1, 0, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 1u);
    draw();
    // A hidden handle is not picked: the double click adds instead.
    doubleClick({0, 0, 0});
    EXPECT_EQ(line.controlPoints.size(), 5u);

    // A point 0.03 behind a skin, seen from close by (the near plane 0.1 from
    // the point): the squared distances differ by less than the 0.01
    // allowance, so it shows. A scene 100 units from the world origin hides
    // its point as one around the origin does.
    struct scene {
        float eye, skin, point;
        bool shown;
    };
    for (const scene& s : {scene{-0.2f, -0.03f, 0, true}, scene{-110, -102, -100, false}}) {
        win.render.setCameraState(M::getPerspectiveLHDeg(45, 400.0f / 300.0f, 0.1f, 100),
            M::getLookAtLH(0, 0, s.eye, 0, 0, s.point, 0, 1, 0));
        square(skin, 4, s.skin);
        line.clear();
        line.meshes = {&skin};
        line.controlPoints = {{{0, 0, s.point}, 0, 0}};
        m.set(&line);
        draw();
        EXPECT_EQ(m.getHandles()[0]->enabled.cV(), s.shown) << s.eye;
    }

    // The nearest hit of the mesh hides a point, whichever part of its face
    // tree the sight line enters first: the box of a sloping face through
    // the point reaches nearer the eye (z -3) than the small face 2 in front
    // of the point (the tree built one face a leaf).
    win.render.setCameraState(
        M::getPerspectiveLHDeg(45, 400.0f / 300.0f, 0.1f, 100), M::getLookAtLH(0, 0, -10, 0, 0, 0, 0, 1, 0));
    editMeshNode slope;
    slope.getEditMesh()->buildFromTriangles(
        {{-4, -4, -3}, {4, -4, -3}, {0, 4, 3}, {-0.5f, -0.5f, -2}, {0.5f, -0.5f, -2}, {0, 0.5f, -2}},
        {0, 1, 2, 3, 4, 5});
    slope.computeFABBTree(1);
    line.clear();
    line.meshes = {&slope};
    line.controlPoints = {{{0, 0, 0}, 0, 0}};
    m.set(&line);
    draw();
    EXPECT_FALSE(m.getHandles()[0]->enabled.cV());
}

TEST_F(rig, hoverFlagsTheSegmentUnderTheMouse)
{
    place({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}});
    fire(IN::MOUSE_MOVE, {0, -2, 0});
    ASSERT_EQ(m.getHoverSegments().size(), 1u);
    EXPECT_EQ(m.getHoverSegments()[0], std::make_pair(0u, 1u));
    EXPECT_EQ(m.getPolylineDrawNode()->getSegmentHighlight(), (std::vector<unsigned char>{1, 0, 0}));
    fire(IN::MOUSE_MOVE, {0, 0.5f, 0});
    EXPECT_TRUE(m.getHoverSegments().empty());
    EXPECT_EQ(m.getPolylineDrawNode()->getSegmentHighlight(), (std::vector<unsigned char>{0, 0, 0}));
    // The closing pair is tested too, also on an open line.
    m.closedPolyline = false;
    fire(IN::MOUSE_MOVE, {0, 0, 0});
    ASSERT_EQ(m.getHoverSegments().size(), 1u);
    EXPECT_EQ(m.getHoverSegments()[0], std::make_pair(2u, 0u));

    // A segment lying wholly inside the pick circle (its ends about 2
    // pixels apart) does not cross it: it is not under the mouse, and a
    // point there goes into the nearest segment that crosses the circle,
    // the closing one 2-0 (0.018 away in space, 1-2 0.025), not into 0-1.
    line.clear();
    line.meshes = {&plane};
    line.controlPoints = {{{0, 0, 0}, 0, 0}, {{0.05f, 0, 0}, 0, 0}, {{2, 2, 0}, 0, 0}};
    m.set(&line);
    draw();
    fire(IN::MOUSE_MOVE, {0.025f, 0, 0});
    EXPECT_EQ(m.getHoverSegments(), (std::vector<std::pair<unsigned, unsigned>>{{1, 2}, {2, 0}}));
    unsigned i0 = NONE, i1 = NONE;
    ASSERT_TRUE(m.insertBetween({0.025f, 0, 0}, i0, i1));
    EXPECT_EQ(std::make_pair(i0, i1), std::make_pair(2u, 0u));

    // Dragging a point flags no segment, not even one of other points that
    // passes under the mouse where the drag began (2-3, 0.05 from point 0).
    line.clear();
    line.meshes = {&plane};
    line.controlPoints = {{{0, 0, 0}, 0, 0}, {{0, 2, 0}, 0, 0}, {{-2, 0.05f, 0}, 0, 0}, {{2, 0.05f, 0}, 0, 0}};
    m.set(&line);
    draw();
    const auto& highlight = m.getPolylineDrawNode()->getSegmentHighlight();
    fire(IN::MOUSE_MOVE, {0, 0, 0});
    EXPECT_EQ(highlight, (std::vector<unsigned char>{0, 0, 1, 0}));
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {0, 0, 0});
    EXPECT_EQ(highlight, (std::vector<unsigned char>{0, 0, 0, 0}));
    fire(IN::MOUSE_LEFT_DRAG, {0, -1, 0});
    EXPECT_TRUE(near(line.controlPoints[0].position, {0, -1, 0}));
    EXPECT_EQ(highlight, (std::vector<unsigned char>{0, 0, 0, 0}));
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {0, -1, 0});
}

TEST_F(rig, insertingBetweenTwoHandlesTakesOnlyNeighboursOrTheClosingPair)
{
    place({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    // Between 2 and 1, in either order: the point goes in as point 2.
    m.addControlPointBetween({2, 0, 0}, 0, 0, 2, 1);
    ASSERT_EQ(line.controlPoints.size(), 5u);
    EXPECT_TRUE(near(line.controlPoints[2].position, {2, 0, 0}));
    EXPECT_TRUE(near(line.controlPoints[3].position, {2, 2, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 2u);
    EXPECT_EQ(m.getHandles()[2]->index, 2);
    EXPECT_TRUE(m.getHandles()[2]->active.cV());
    // Handles that are not neighbours: nothing.
    m.addControlPointBetween({0, 0, 0}, 0, 0, 0, 2);
    EXPECT_EQ(line.controlPoints.size(), 5u);
    // The closing pair (last, first): appended.
    m.addControlPointBetween({-2, 0, 0}, 0, 0, 0, 4);
    ASSERT_EQ(line.controlPoints.size(), 6u);
    EXPECT_TRUE(near(line.controlPoints[5].position, {-2, 0, 0}));
}

TEST_F(rig, aPointPlacedByTheToolSlidesWithTheNextMove)
{
    place({{-1, 0, 0}, {1, 0, 0}});
    const auto highlight = [&] { return m.getPolylineDrawNode()->getSegmentHighlight(); };
    fire(IN::MOUSE_MOVE, {0, 0, 0});
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{1, 1}));
    // A tool puts point 0 somewhere and then slides it under the mouse.
    m.updateControlPoint(0, {-1, 1, 0}, 0);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    EXPECT_TRUE(near(m.getHandles()[0]->center, {-1, 1, 0}));
    // The segments left the mouse: no redraw or hiding test that changes
    // nothing flags them again.
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{0, 0}));
    draw();
    m.testBackfacePoints();
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{0, 0}));
    P eye{0, 0, -10}, direction = P{-1, 2, 0} - eye;
    direction.normalize();
    MATH::ray3<float> r(eye, direction);
    m.moveControlPoint(0, 0, r);
    EXPECT_TRUE(near(line.controlPoints[0].position, {-1, 2, 0}));
    EXPECT_TRUE(near(line.controlPoints[1].position, {1, 0, 0}));
}

// A tool's move of one point redraws the line without marks; a double click
// on the segment still under the mouse that adds no point (too near the
// current one) redraws it with that segment marked again.
TEST_F(rig, aRefusedPointMarksTheSegmentUnderTheMouseAgain)
{
    place({{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    m.minPointDistance = 1.0f;
    const auto highlight = [&] { return m.getPolylineDrawNode()->getSegmentHighlight(); };
    // (1.5, 0.25) lies on segment 1-2, 0.56 from the current point 2.
    const P over{1.5f, 0.25f, 0};
    fire(IN::MOUSE_MOVE, over);
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{0, 1, 0}));
    m.moveControlPoint(0, P{-2, -1, 0});
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{0, 0, 0}));
    doubleClick(over);
    ASSERT_EQ(line.controlPoints.size(), 3u);
    EXPECT_EQ(highlight(), (std::vector<unsigned char>{0, 1, 0}));
}

TEST_F(rig, aDrawKeepsTheTransformItRanUnder)
{
    RENDERING::transformState moved;
    moved.initWorldMatrix(M::getTranslate(P{1, 2, 3}));
    auto* stack = win.getRenderingContext()->getTransformStack();
    stack->pushTransformState(moved, true);
    draw();
    stack->popTransformState(true);
    EXPECT_EQ(m.worldTransform.world().cV().getTranslateVector(), (P{1, 2, 3}));
}

// A tool that draws every handle alike (no colour of its own for the first)
// still has handles that follow the modifier's colours.
struct plainHandles : modifier {
    void adjustFirstControlPointColor() override { }
};

TEST_F(rig, handlesFollowALaterColourChange)
{
    place({{-1, 0, 0}, {1, 0, 0}});
    const CORE::color blue(0, 0, 255, 255), grey(90, 90, 90, 255);
    m.color = blue;
    m.firstHandleColor = grey;
    EXPECT_EQ(m.getHandles()[0]->color.cV(), grey);
    EXPECT_EQ(m.getHandles()[1]->color.cV(), blue);

    plainHandles plain;
    plain.set(&line);
    plain.color = blue;
    for (const auto* h : plain.getHandles())
        EXPECT_EQ(h->color.cV(), blue);
    plain.set(nullptr);
}

TEST_F(rig, selectingAPointMovesTheSelectionAndTheCurrentIndex)
{
    place({{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    ASSERT_EQ(m.getCurrentHandle(), 2u);
    m.selectControlPoint(0);
    EXPECT_EQ(m.getCurrentHandle(), 0u);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(m.getHandles()[k]->active.cV(), k == 0) << k;
    // No such handle: the old one is let go, nothing else changes.
    m.selectControlPoint(7);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    for (const auto* h : m.getHandles())
        EXPECT_FALSE(h->active.cV());
    // The second remove form takes the current point.
    m.selectControlPoint(1);
    m.removeControlPoint();
    ASSERT_EQ(line.controlPoints.size(), 2u);
    EXPECT_TRUE(near(line.controlPoints[1].position, {2, 0, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
}

// Every pick tests the handles and lets all of them go first: the current
// one must come back selected whatever else the mouse did.
TEST_F(rig, theCurrentHandleStaysSelectedAfterInputThatPicksNoOtherHandle)
{
    place({{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    m.removeEnabled = false;
    // Every point a double click would add is refused.
    m.minPointDistance = 1.0f;
    m.insertOnly = true;
    const struct {
        const char* name;
        IN::EVENT_TYPE type;
        P at;
        bool adding = false;
    } cases[] = {
        {"a move over the surface", IN::MOUSE_MOVE, {0.5f, -1, 0}},
        {"a click off the handles", IN::MOUSE_LEFT_CLICK, {0.5f, -1, 0}},
        {"a drag beginning off the handles", IN::MOUSE_LEFT_DRAG_ENTER, {0.5f, -1, 0}},
        {"the end of that drag", IN::MOUSE_LEFT_DRAG_LEAVE, {-0.5f, -1, 0}},
        {"a double click on a handle that may not go", IN::MOUSE_LEFT_DOUBLE_CLICK, {-2, 0, 0}},
        {"a double click off the handles, adding off", IN::MOUSE_LEFT_DOUBLE_CLICK, {0.5f, -1, 0}},
        {"a double click off the surface", IN::MOUSE_LEFT_DOUBLE_CLICK, {6, 0, 0}, true},
        {"a double click too near the current point", IN::MOUSE_LEFT_DOUBLE_CLICK, {2.2f, 0.2f, 0}, true},
        {"a double click away from the line, only inserting", IN::MOUSE_LEFT_DOUBLE_CLICK, {0.5f, -1, 0}, true},
    };
    for (const auto& c : cases) {
        m.addEnabled = c.adding;
        fire(c.type, c.at);
        ASSERT_EQ(line.controlPoints.size(), 3u) << c.name;
        EXPECT_EQ(m.getCurrentHandle(), 2u) << c.name;
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(m.getHandles()[k]->active.cV(), k == 2) << c.name << ", handle " << k;
    }
}

// The selected handle is drawn opaque in the selection colour: green, and
// the first handle in its own purple. (Handle nodes draw without blending,
// so the alpha shows only in what the renderer is given.)
TEST_F(rig, theSelectedHandleIsDrawnOpaqueInItsSelectionColour)
{
    place({{-2, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    const auto diffuseDrawn = [&] {
        win.render.materialColors.clear();
        draw();
        std::vector<CORE::color> out;
        for (const auto& colours : win.render.materialColors)
            out.push_back(colours[2]);
        return out;
    };
    const auto drawnIn = [](const std::vector<CORE::color>& drawn, const CORE::color& c) {
        return std::find(drawn.begin(), drawn.end(), c) != drawn.end();
    };
    const CORE::color green(0, 255, 0, 255), purple(128, 0, 128, 255), yellow(255, 255, 0, 255), red(255, 0, 0, 255);
    auto drawn = diffuseDrawn();
    EXPECT_TRUE(drawnIn(drawn, green));
    EXPECT_TRUE(drawnIn(drawn, yellow));
    EXPECT_TRUE(drawnIn(drawn, red));
    EXPECT_FALSE(drawnIn(drawn, purple));
    m.selectControlPoint(0);
    drawn = diffuseDrawn();
    EXPECT_TRUE(drawnIn(drawn, purple));
    EXPECT_FALSE(drawnIn(drawn, green));
    EXPECT_FALSE(drawnIn(drawn, red));
    // The handle under the mouse is drawn in the hover colour, cyan.
    const CORE::color cyan(0, 255, 255, 255);
    EXPECT_FALSE(drawnIn(drawn, cyan));
    fire(IN::MOUSE_MOVE, {0, 1, 0});
    drawn = diffuseDrawn();
    EXPECT_TRUE(drawnIn(drawn, cyan));
    EXPECT_TRUE(drawnIn(drawn, purple));
}

TEST_F(rig, switchesTurnAddingDraggingAndInsertingOff)
{
    // A far point is refused by the largest distance, a near one kept.
    m.maxPointDistance = 2.0f;
    place({{-1, 0, 0}, {2, 0, 0}, {0.5f, 0, 0}});
    ASSERT_EQ(line.controlPoints.size(), 2u);
    EXPECT_TRUE(near(line.controlPoints[1].position, {0.5f, 0, 0}));
    m.maxPointDistance = 3.4028235e38f;

    m.addEnabled = false;
    doubleClick({1, 1, 0});
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {-3, -3, 0});
    fire(IN::MOUSE_LEFT_DRAG, {-2, -3, 0});
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {-2, -3, 0});
    EXPECT_EQ(line.controlPoints.size(), 2u);
    m.addEnabled = true;

    m.addWhileDragging = false;
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {-3, -3, 0});
    fire(IN::MOUSE_LEFT_DRAG, {-2, -3, 0});
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {-2, -3, 0});
    EXPECT_EQ(line.controlPoints.size(), 2u);
    m.addWhileDragging = true;

    // Without dragging a handle stays where it is.
    m.dragEnabled = false;
    fire(IN::MOUSE_LEFT_DRAG_ENTER, {-1, 0, 0});
    fire(IN::MOUSE_LEFT_DRAG, {-1, 2, 0});
    fire(IN::MOUSE_LEFT_DRAG_LEAVE, {-1, 2, 0});
    EXPECT_TRUE(near(line.controlPoints[0].position, {-1, 0, 0}));
    EXPECT_EQ(line.controlPoints.size(), 2u);
    m.dragEnabled = true;

    // Without inserting, a point on the segment 0-1 is appended.
    m.insertEnabled = false;
    doubleClick({-0.25f, 0, 0});
    ASSERT_EQ(line.controlPoints.size(), 3u);
    EXPECT_TRUE(near(line.controlPoints[2].position, {-0.25f, 0, 0}));
    EXPECT_EQ(line.currentControlPoint.cV(), 2u);
}

// A stored polyline of many points handed to the modifier (a tool opening a
// case): the linkers' work grows with the points, not with their square,
// and every handle still follows its colours, the first its own. (Each
// handle holds two sphere meshes, so the sizes stay small here.)
TEST_F(rig, handingOverManyPointsCostsLinkerStepsInProportionToThem)
{
    const CORE::color first(10, 20, 30, 255), others(40, 50, 60, 255);
    m.firstHandleColor = first;
    m.color = others;
    const auto stepsToSet = [&](unsigned n) {
        polylineDescriptor many;
        many.meshes = {&plane};
        for (unsigned i = 0; i < n; ++i)
            many.controlPoints.emplace_back(P{float(i % 100) * 0.05f - 2.5f, float(i / 100) * 0.04f - 2, 0}, 0, 0);
        const std::uint64_t before = SYSTEM::linkerStepsOnThisThread();
        m.set(&many);
        const std::uint64_t steps = SYSTEM::linkerStepsOnThisThread() - before;
        EXPECT_EQ(m.getHandles().size(), n);
        for (unsigned k = 0; k < m.getHandles().size(); ++k)
            if (m.getHandles()[k]->color.cV() != (k == 0 ? first : others))
                ADD_FAILURE() << "handle " << k << " of " << n;
        m.set(nullptr);
        return static_cast<double>(steps);
    };
    const double small = stepsToSet(100), large = stepsToSet(1000);
    EXPECT_GT(small, 100.0);
    EXPECT_LT(large / small, 12.0) << small << " steps for 100 points, " << large << " for 1000";
}
