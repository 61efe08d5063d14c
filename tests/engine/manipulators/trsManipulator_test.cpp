#include "engine/manipulators/trsManipulator.h"

#include <gtest/gtest.h>

#include "engine/system/console.h"
#include "tests/engine/manipulators/manipulatorTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

using manipulator_testing::rayAt;

// Collects the console lines for the life of the object.
struct consoleCapture {
    consoleCapture()
    {
        previous = SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~consoleCapture() { SYSTEM::setConsoleSink(previous); }
    std::vector<std::string> lines;
    SYSTEM::consoleSink previous;
};

struct probe : trsManipulator {
    probe()
    {
        init();
        inputEnabled = true;
    }
    using trsManipulator::calcHitPoint;
    using trsManipulator::calcRotation;
    using trsManipulator::previousTrackballPoint;
    using trsManipulator::rotateToTrackballPoint;
};

} // namespace

TEST(trsManipulator, operationNames)
{
    struct row {
        int operation;
        const char* name;
    } const rows[] = {{0, "NULL_OPERATION"}, {1, "TRANSL_X"}, {9, "SCALE_Z"}, {10, "ROT_Y"}, {11, "ROT_Z"},
        {12, "ROT_X"}, {18, "TRANSL_N"}, {20, "ACTIVATE_SUBSURF"}, {21, "UNDEFINED_TYPE"}, {-1, "UNDEFINED_TYPE"}};
    for (const row& r : rows)
        EXPECT_EQ(trsManipulator::operationName(r.operation), r.name);
    trsManipulator m;
    m.currentOperation = 10;
    EXPECT_EQ(m.getManipType(), "ROT_Y");
}

TEST(trsManipulator, initBuildsTheTreeAndFamiliesSwitchTogether)
{
    trsManipulator m;
    m.setNormalDirection(p3(0, 0, 1)); // before init: nothing, not even the direction
    EXPECT_EQ(m.normalLine.direction, p3(0, 0, 0));
    m.init();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.scaleCubes[k]->operation, 7 + k);
        EXPECT_EQ(m.scaleCubes[k]->cubeIndex, 1);
        EXPECT_EQ(m.mirrorScaleCubes[k]->cubeIndex, -1);
        EXPECT_EQ(m.translateArrows[k]->operation, 1 + k);
    }
    EXPECT_EQ(m.rotateRings[0]->operation, 12);
    EXPECT_EQ(m.normalArrow->operation, 18);
    // Each arrow knows the line it moves along: its axis, and the normal.
    m.setNormalDirection(p3(0, 0, 1));
    for (int k = 0; k < 3; ++k) {
        p3 axis(0, 0, 0);
        axis[k] = 1;
        ASSERT_NE(m.translateArrows[k]->axisLine, nullptr);
        EXPECT_EQ(m.translateArrows[k]->axisLine->direction, axis);
    }
    ASSERT_NE(m.normalArrow->axisLine, nullptr);
    EXPECT_EQ(m.normalArrow->axisLine->direction, p3(0, 0, 1));

    // Each switch turns its own family and the mirrored one off, and no other.
    struct family {
        void (trsManipulator::*enable)(bool);
        std::array<manipulatorWidget*, 6> widgets;
    } const families[] = {
        {&trsManipulator::enableScale,
            {m.scaleCubes[0], m.scaleCubes[1], m.scaleCubes[2], m.mirrorScaleCubes[0], m.mirrorScaleCubes[1],
                m.mirrorScaleCubes[2]}},
        {&trsManipulator::enableTranslation,
            {m.translateArrows[0], m.translateArrows[1], m.translateArrows[2], m.mirrorTranslateArrows[0],
                m.mirrorTranslateArrows[1], m.mirrorTranslateArrows[2]}},
        {&trsManipulator::enableRotation,
            {m.rotateRings[0], m.rotateRings[1], m.rotateRings[2], m.mirrorRotateRings[0], m.mirrorRotateRings[1],
                m.mirrorRotateRings[2]}},
    };
    EXPECT_TRUE(m.isScaleEnabled());
    for (std::size_t f = 0; f < 3; ++f) {
        (m.*families[f].enable)(false);
        for (std::size_t g = 0; g < 3; ++g)
            for (manipulatorWidget* w : families[g].widgets) {
                EXPECT_EQ(w->enabled.cV(), g > f) << f << " " << g;
                EXPECT_EQ(w->visible.cV(), g > f) << f << " " << g;
            }
    }
    EXPECT_FALSE(m.isTranslationEnabled());
    m.enableTranslation(true);
    EXPECT_TRUE(m.translateArrows[1]->visible.cV() && m.mirrorTranslateArrows[1]->enabled.cV());
    EXPECT_FALSE(m.rotateRings[1]->visible.cV());

    // The normal arrow hidden by its switch can still be hit, and comes back
    // at the end of any axis drag.
    m.enableMoveAlongNormal(false);
    EXPECT_FALSE(m.normalArrow->visible.cV());
    EXPECT_TRUE(m.normalArrow->enabled.cV());
    m.mouseUp();
    EXPECT_TRUE(m.normalArrow->visible.cV());

    // The normal arrow becomes a cone along the direction given: its base
    // ring lies in one plane across that direction, its tip beyond it.
    const p3 d = p3(1, 0, 1).normalize();
    m.setNormalDirection(d);
    EXPECT_EQ(m.normalLine.direction, d);
    const auto& cone = m.normalArrow->mesh->vert;
    ASSERT_FALSE(cone.empty());
    float low = cone[0].position.dot(d), high = low;
    for (const auto& v : cone) {
        low = std::min(low, v.position.dot(d));
        high = std::max(high, v.position.dot(d));
    }
    int onBase = 0, atTip = 0;
    for (const auto& v : cone) {
        onBase += std::fabs(v.position.dot(d) - low) < 1e-4f;
        atTip += std::fabs(v.position.dot(d) - high) < 1e-4f;
    }
    EXPECT_GE(onBase, 16);
    EXPECT_EQ(atTip, 1);
}

TEST(trsManipulator, arrowAndCubeDragsMoveThePositionAlongTheirAxis)
{
    consoleCapture console;
    probe m;
    m.position = p3(0, 0, 0);
    // Grab the +X arrow at x = 1.5, then drag to x = 2.5 and off to the side;
    // the rays come in obliquely, through the middle of the rings.
    MATH::ray3<float> grab = rayAt({1.5f, 5, 5}, {0, -1, -1});
    m.mouseDown(grab);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "manip down TRANSL_X\n");
    EXPECT_EQ(m.currentOperation, 1);
    EXPECT_EQ(m.currentHit.node, m.translateArrows[0]);
    EXPECT_NEAR((m.grabOffset - p3(-1.5f, 0, 0)).length(), 0, 1e-5f);
    // While X is dragged the other lines and the normal arrow are hidden.
    EXPECT_TRUE(m.axisLines[0]->visible.cV());
    EXPECT_TRUE(m.axisLines[3]->visible.cV());
    EXPECT_FALSE(m.axisLines[1]->visible.cV());
    EXPECT_FALSE(m.axisLines[5]->visible.cV());
    EXPECT_FALSE(m.normalArrow->visible.cV());
    MATH::ray3<float> to = rayAt({2.5f, 5.7f, 5}, {0, -1, -1});
    m.mouseDrag(to);
    EXPECT_NEAR((m.position.cV() - p3(1, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR(m.transformMatrix.m[12], 1, 1e-6f);
    m.mouseUp();
    EXPECT_EQ(m.currentOperation, 0);
    EXPECT_TRUE(m.axisLines[1]->visible.cV());
    EXPECT_TRUE(m.normalArrow->visible.cV());

    // The −X scale cube (at −2.5 from the position) moves along the same line.
    MATH::ray3<float> cube = rayAt({1 - 2.5f, 5, 5}, {0, -1, -1});
    m.mouseDown(cube);
    EXPECT_EQ(m.currentOperation, 7);
    EXPECT_EQ(m.currentHit.node, m.mirrorScaleCubes[0]);
    EXPECT_EQ(m.index, -1); // the mirrored cube's own index
    // A cube drag hides the other axes' lines too, not its own.
    EXPECT_TRUE(m.axisLines[0]->visible.cV() && m.axisLines[3]->visible.cV());
    EXPECT_FALSE(m.axisLines[2]->visible.cV() || m.axisLines[4]->visible.cV());
    MATH::ray3<float> further = rayAt({1 - 3.0f, 5, 5}, {0, -1, -1});
    m.mouseDrag(further);
    EXPECT_NEAR((m.position.cV() - p3(0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_EQ(m.scaleFactors, p3(1, 1, 1));
    m.mouseUp();

    // The Y and Z arrows, grabbed at 1.5 and dragged to 2.5, move the
    // position by 1 along their own axes.
    for (int k : {1, 2}) {
        probe n;
        p3 axis(0, 0, 0);
        axis[k] = 1;
        const p3 side = k == 1 ? p3(5, 0, 5) : p3(5, 5, 0);
        MATH::ray3<float> onArrow = rayAt(side + axis * 1.5f, -side);
        n.mouseDown(onArrow);
        EXPECT_EQ(n.currentOperation, 1 + k);
        MATH::ray3<float> along = rayAt(side + axis * 2.5f, -side);
        n.mouseDrag(along);
        EXPECT_NEAR((n.position.cV() - axis).length(), 0, 1e-5f) << k;
        n.mouseUp();
    }
}

// A caller that hands the pick ray over with setStoredPickRay: the first
// update of a fresh manipulator presses (picks), the next ones drag.
TEST(trsManipulator, aStoredRayPressesOnTheFirstUpdateAndDragsOnTheNext)
{
    probe m;
    m.position = p3(0, 0, 0);
    m.setStoredPickRay(rayAt({1.5f, 5, 5}, {0, -1, -1}));
    m.update(nullptr, nullptr);
    EXPECT_EQ(m.currentHit.node, m.translateArrows[0]);
    EXPECT_EQ(m.currentOperation, 1);
    EXPECT_EQ(m.position.cV(), p3(0, 0, 0));
    m.setStoredPickRay(rayAt({2.5f, 5.7f, 5}, {0, -1, -1}));
    m.update(nullptr, nullptr);
    EXPECT_NEAR((m.position.cV() - p3(1, 0, 0)).length(), 0, 1e-5f);
    m.mouseUp();
}

TEST(trsManipulator, theNearestOfSeveralHitsIsTaken)
{
    probe m;
    // Along the X axis from far out: the ring's cube, the scale cube, the
    // bar and the arrow all lie on the way; the ring's cube is nearest.
    MATH::ray3<float> r = rayAt({10, 0.01f, 0.01f}, {-1, 0, 0});
    m.mouseDown(r);
    EXPECT_EQ(m.currentHit.node, m.rotateRings[0]);
    EXPECT_EQ(m.currentHit.operation, m.currentOperation);
    EXPECT_EQ(m.tag, 3);
    m.mouseUp();
    // A press that misses every handle forgets the last hit.
    MATH::ray3<float> miss = rayAt({10, 10, 10}, {1, 0, 0});
    m.mouseDown(miss);
    EXPECT_EQ(m.currentHit.node, nullptr);
    EXPECT_EQ(m.currentHit.operation, 0);
    EXPECT_EQ(m.currentHit.index, 0);
    EXPECT_EQ(m.currentHit.point, p3(0, 0, 0));
}

TEST(trsManipulator, ringDragTurnsAboutItsAxisAndKeepsItsScreenSize)
{
    sceneTesting::fakeWindow win(400, 300);
    win.render.setCameraState(
        m4::getPerspectiveLHDeg(45, 400.0f / 300, 0.1f, 100), m4::getLookAtLH(0, 0, -20, 0, 0, 0, 0, 1, 0));
    probe m;
    m.render(win.getRenderingContext());
    // One gizmo unit is 45 pixels on screen at the position.
    const float s = m.scaleFactors.x;
    p3 a, b;
    win.render.project(p3(0, 0, 0), a);
    win.render.project(p3(s, 0, 0), b);
    EXPECT_NEAR((b - a).length(), trsManipulator::SCREEN_UNIT_PIXELS, 0.05f);

    consoleCapture console;
    // Onto the blue ring (radius 3 about Z) at 45 degrees, from the eye's side.
    const float r = 3 * s * std::sqrt(0.5f);
    MATH::ray3<float> grab = rayAt({r, r, -20}, {0, 0, 1});
    m.mouseDown(grab);
    EXPECT_EQ(m.currentOperation, 12);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "manip down ROT_X\n");
    const std::regex hit(
        "HIT: Line hit (sphere|hyperb) in +-?[0-9]+\\.[0-9]{4} +-?[0-9]+\\.[0-9]{4} +-?[0-9]+\\.[0-9]{4}\n");
    EXPECT_TRUE(std::regex_match(console.lines[1], hit)) << console.lines[1];
    MATH::ray3<float> to = rayAt({-r, r, -20}, {0, 0, 1});
    m.mouseDrag(to);
    const m4& rot = m.rotationMatrix;
    EXPECT_NE(rot, m4::IDENTITY());
    EXPECT_NEAR(rot.m[10], 1, 1e-4f); // a turn about z only
    EXPECT_NEAR(rot.m[2], 0, 1e-4f);
    // The grabbed side turns toward the pointer: from 45 degrees on toward
    // 135, counter-clockwise as the eye sees it.
    const p3 grabbed = p3(1, 1, 0) * rot;
    EXPECT_GT(grabbed.y, grabbed.x + 0.5f);
    m.mouseUp();

    // The red ring (about X, operation 10) seen from the side: a turn about
    // x only, and the position stays.
    const p3 before = m.position.cV();
    MATH::ray3<float> onRed = rayAt({20, r, r}, {-1, 0, 0});
    m.mouseDown(onRed);
    EXPECT_EQ(m.currentOperation, 10);
    MATH::ray3<float> alongRed = rayAt({20, -r, r}, {-1, 0, 0});
    m.mouseDrag(alongRed);
    EXPECT_NE(m.rotationMatrix, m4::IDENTITY());
    EXPECT_NEAR(m.rotationMatrix.m[0], 1, 1e-4f); // x stays x
    EXPECT_EQ(m.position.cV(), before);
    m.mouseUp();

    // Moved, the gizmo keeps its screen size about its new position.
    m.position = p3(1, 2, 3);
    EXPECT_NEAR((p3(0, 0, 0) * m.transformMatrix - p3(1, 2, 3)).length(), 0, 1e-5f);
    EXPECT_NEAR((p3(1, 0, 0) * m.transformMatrix - p3(1 + s, 2, 3)).length(), 0, 1e-4f);
}

TEST(trsManipulator, trackballPoints)
{
    // The view sphere of radius 6 about the origin.
    consoleCapture console;
    probe m;
    m.viewSphere = MATH::sphere3<float>(p3(0, 0, 0), 6);
    const float h = 3 * std::sqrt(2.0f);
    struct row {
        const char* name;
        p3 eye, origin, direction, expected;
    } const rows[] = {
        // Through the middle: the sphere's near side.
        {"on the sphere", {0, 0, -7}, {0, 0, -7}, {0, 0, 1}, {0, 0, -6}},
        // Inside the threshold radius (10.77 here) yet past the sphere: the
        // sphere point 45 degrees from the eye towards +x.
        {"missing the sphere", {0, 0, -7}, {8, 0, -7}, {0, 0, 1}, {h, 0, -h}},
        // No eye yet (the eye on the centre): the ray's origin stands in, and
        // the point is where the ray crosses the plane facing it.
        {"no eye", {0, 0, 0}, {10, 1, 2}, {-1, 0, 0}, {-0.5f, 1, 2}},
    };
    for (const row& r : rows) {
        const p3 p = m.calcHitPoint(rayAt(r.origin, r.direction), r.eye);
        EXPECT_NEAR((p - r.expected).length(), 0, 1e-4f) << r.name << ": " << p.x << " " << p.y << " " << p.z;
    }
}

TEST(trsManipulator, theViewSphereBeforeTheFirstRenderHasTheTrackballRadius)
{
    // Put away from the origin before init, at scale 1: the radius stays 6.
    trsManipulator m;
    m.position = p3(1, 2, 3);
    m.init();
    EXPECT_NEAR(m.viewSphere.radius, 6, 1e-5f);
}

TEST(trsManipulator, trackballTurnsCarryTheGrabbedPointOntoThePointer)
{
    // Free turns on the trackball sphere (radius 6 about the origin): after
    // steps through the points of a row, the first point's direction is
    // turned onto the last one's (points are row vectors, p * rotation).
    consoleCapture console;
    struct row {
        const char* name;
        std::vector<p3> points;
    } const rows[] = {
        {"one step", {{2, 4, 4}, {6, 0, 0}}},
        {"about y, then about x", {{6, 0, 0}, {0, 0, 6}, {0, 6, 0}}},
        {"three steps", {{0, 0, 6}, {2, 4, 4}, {4, -4, 2}, {0, -6, 0}}},
    };
    for (const row& r : rows) {
        const p3 from = r.points.front() * (1.0f / 6), to = r.points.back() * (1.0f / 6);
        // The steps of a ring drag.
        probe drag;
        drag.arcballSphere = MATH::sphere3<float>(p3(0, 0, 0), 6);
        drag.previousTrackballPoint = r.points.front();
        for (std::size_t i = 1; i < r.points.size(); ++i)
            drag.rotateToTrackballPoint(r.points[i], 0);
        EXPECT_NEAR((from * drag.rotationMatrix - to).length(), 0, 1e-5f) << r.name << " (drag)";
        // The same turns given as point pairs.
        probe pairs;
        pairs.arcballSphere = MATH::sphere3<float>(p3(0, 0, 0), 6);
        for (std::size_t i = 1; i < r.points.size(); ++i)
            pairs.calcRotation(0, r.points[i - 1], r.points[i]);
        EXPECT_NEAR((from * pairs.rotationMatrix - to).length(), 0, 1e-5f) << r.name << " (pairs)";
    }
}

TEST(trsManipulator, trackballSteps)
{
    probe m;
    m.arcballSphere = MATH::sphere3<float>(p3(0, 0, 0), 6);
    struct row {
        p3 from, to;
        bool moved;
        bool turns;
    } const rows[] = {
        {{0, 0, 6}, {3, 0, 6}, true, true},       // exactly 3.0
        {{0, 0, 6}, {2.999f, 0, 6}, false, true}, // just below
        {{1, 2, 5}, {1, 2.5f, 5}, false, true},   // one coordinate changed: still a turn
        {{1, 2, 5}, {1, 2, 5}, false, false},     // the same point: none
    };
    for (const row& r : rows) {
        m.accumulatedQuat = MATH::quaternion<float>(1, 0, 0, 0);
        m.rotationMatrix = m4::IDENTITY();
        m.previousTrackballPoint = r.from;
        m.rotateToTrackballPoint(r.to, 0);
        EXPECT_EQ(m.rotationMoved.cV(), r.moved) << r.to.x << " " << r.to.y;
        EXPECT_EQ(m.rotationMatrix != m4::IDENTITY(), r.turns) << r.to.x << " " << r.to.y;
        EXPECT_EQ(m.previousTrackballPoint, r.to);
    }
}
