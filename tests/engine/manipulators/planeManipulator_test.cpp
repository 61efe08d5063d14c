#include "engine/manipulators/arrowManipulator.h"
#include "engine/manipulators/planeManipulator.h"

#include <gtest/gtest.h>

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/transformState.h"
#include "tests/engine/manipulators/manipulatorTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <cmath>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

using manipulator_testing::counter;
using manipulator_testing::rayAt;

SYSTEM::sharedPointer<SYSTEM::delegate> counting(counter& c) { return c.delegate(); }

} // namespace

TEST(referenceGrid, linesColoursAndAxes)
{
    std::vector<p3> positions;
    std::vector<CORE::color> colours;
    referenceGrid::buildLines(positions, colours);
    ASSERT_EQ(positions.size(), 410u);
    ASSERT_EQ(colours.size(), 410u);
    const CORE::color dark(76, 76, 76, 255), light(153, 153, 153, 255);
    int darkCount = 0, lightCount = 0;
    for (const CORE::color& c : colours) {
        darkCount += c == dark;
        lightCount += c == light;
    }
    EXPECT_EQ(darkCount, 84);
    EXPECT_EQ(lightCount, 320);
    // The x = 0 and y = 0 dark lines stop at the origin.
    EXPECT_EQ(positions[20], p3(0, -10, 0));
    EXPECT_EQ(positions[21], p3(0, 0, 0));
    EXPECT_EQ(positions[62], p3(-10, 0, 0));
    EXPECT_EQ(positions[63], p3(0, 0, 0));
    // The positive axes, 20 long, in red, green, blue.
    EXPECT_EQ(positions[405], p3(20, 0, 0));
    EXPECT_EQ(colours[405], CORE::color(255, 0, 0, 255));
    EXPECT_EQ(positions[407], p3(0, 20, 0));
    EXPECT_EQ(colours[407], CORE::color(0, 255, 0, 255));
    EXPECT_EQ(positions[409], p3(0, 0, 20));
    EXPECT_EQ(colours[409], CORE::color(0, 0, 255, 255));
    for (const p3& p : positions)
        if (p.x < 0 || p.y < 0) {
            EXPECT_EQ(p.z, 0);
        }

    // Drawn once as a line list of all its vertices, under manipMatrix.
    sceneTesting::fakeWindow win;
    planeManipulator m;
    m.manipMatrix = m4::getTranslate(1, 2, 3);
    m.render(win.getRenderingContext());
    EXPECT_TRUE(m.grid->built);
    EXPECT_EQ(m.grid->vertexCount, 410);
    ASSERT_FALSE(win.render.draws.empty());
    const auto& draw = win.render.draws.back();
    EXPECT_EQ(draw.count, 410u);
    EXPECT_EQ(draw.mode, RENDERING::renderer::DRAW_LINES);
    EXPECT_EQ(draw.world, m4::getTranslate(1, 2, 3));
    EXPECT_TRUE(m.grid->childWidgets().empty());

    // Under a parent turned a quarter about z, the grid is moved by
    // manipMatrix first, then turned with the parent: its origin lands on
    // (1, 2, 3) turned, (-2, 1, 3).
    RENDERING::transformState parent;
    parent.initWorldMatrix(m4::getRotateDeg(90, p3(0, 0, 1)));
    win.getRenderingContext()->getTransformStack()->pushTransformState(parent, false);
    m.render(win.getRenderingContext());
    win.getRenderingContext()->getTransformStack()->popTransformState(false);
    const m4 turned = win.render.draws.back().world;
    EXPECT_NEAR((p3(0, 0, 0) * turned - p3(-2, 1, 3)).length(), 0, 1e-5f);
    EXPECT_NEAR((p3(1, 0, 0) * turned - p3(-2, 2, 3)).length(), 0, 1e-5f);
}

TEST(planeManipulator, picksWithoutMarkingAndDragsEveryArrow)
{
    planeManipulator m;
    counter changes;
    m.manipMatrix.registerEventOnChangeValue(counting(changes));
    ASSERT_EQ(m.translationControlArrows.size(), 6u);
    for (globalManipulatorArrow* a : m.translationControlArrows)
        EXPECT_TRUE(a->enabled.cV() && a->visible.cV());
    // No hover: the mouse-move slot does nothing.
    // Obliquely onto the head, through the middle of the Y and Z circles.
    MATH::ray3<float> onMinusX = rayAt({-0.6f, 3, 3}, {0, -1, -1});
    m.onMouseMove(0, 0, onMinusX);
    EXPECT_FALSE(m.translationControlArrows[1]->highlighted.cV());

    // The -X arrow moves the handle along -X; picking marks nothing.
    m.onRightMouseButtonDragEnter(0, 0, onMinusX);
    EXPECT_TRUE(m.picking);
    EXPECT_EQ(m.pickedArrow, 1u);
    EXPECT_FALSE(m.translationControlArrows[1]->active.cV());
    EXPECT_FALSE(m.translationControlArrows[1]->highlighted.cV());
    MATH::ray3<float> further = rayAt({-1.1f, 3, 3}, {0, -1, -1});
    m.onRightMouseButtonDrag(0, 0, further);
    EXPECT_EQ(changes.n, 1);
    EXPECT_NEAR((p3(0, 0, 0) * m.manipMatrix.cV() - p3(-0.5f, 0, 0)).length(), 0, 1e-5f);
    m.onRightMouseButtonDragLeave(0, 0, further);
    EXPECT_FALSE(m.picking);
    // Drag leave clears picking even without a drag.
    m.picking = true;
    m.planeManipulatorMouseUp(0, 0, further);
    EXPECT_FALSE(m.picking);
}

TEST(planeManipulator, planesAreNotPickableAndScaleGrowsOnlyTheExtent)
{
    planeManipulator m;
    for (manipulatorArc* c : m.rotationControlCircles)
        EXPECT_EQ(c->color.cV(), CORE::color(0, 0, 255, 255)); // blue circles
    // Straight down onto the Z circle through the XY plane at 30 degrees.
    const float R = std::sqrt(3.0f) / 2, a = 30 * 3.14159265f / 180;
    MATH::ray3<float> r = rayAt({R * std::cos(a), R * std::sin(a), 5}, {0, 0, -1});
    EXPECT_TRUE(m.startPicking(r));
    EXPECT_TRUE(m.circlePicked);
    EXPECT_EQ(m.pickedCircle, 2u);

    const float head = m.translationControlArrows[0]->headLength.cV();
    const float extent = m.translationControlArrows[0]->defaultExtent.cV();
    m.scale(p3(1, 3, 2));
    EXPECT_NEAR(m.translationControlArrows[0]->defaultExtent.cV(), 3 * extent, 1e-5f);
    EXPECT_FLOAT_EQ(m.translationControlArrows[0]->headLength.cV(), head);
    EXPECT_NEAR(m.manipMatrix.cV().m[0], 3, 1e-6f);
    EXPECT_NEAR(m.manipMatrix.cV().m[5], 3, 1e-6f);
    EXPECT_NEAR(m.rotationControlCircles[0]->ringRadius, 3 * R, 1e-4f);
}

TEST(arrowManipulator, dragMovesAlongTheArrowOnly)
{
    arrowManipulator m(p3(0, 0, 0), p3(2, 0, 0));
    EXPECT_EQ(m.getName(), "arrowManipulator");
    EXPECT_FLOAT_EQ(m.getLength(), 2);
    counter steps;
    m.translationStep.registerEventOnChangeValue(counting(steps));

    // Grab the arrow's head from above, then 2 along and 1 across.
    MATH::ray3<float> grab = rayAt({1.0f, 0, 5}, {0, 0, -1});
    m.onRightMouseButtonDragEnter(0, 0, grab);
    ASSERT_TRUE(m.isDragging());
    EXPECT_TRUE(m.arrows[0]->active.cV());
    const int afterPick = steps.n; // the pick resets the step once
    EXPECT_EQ(afterPick, 1);
    MATH::ray3<float> moved = rayAt({3.0f, 1, 5}, {0, 0, -1});
    m.onRightMouseButtonDrag(0, 0, moved);
    EXPECT_EQ(steps.n, afterPick + 1);
    EXPECT_NEAR((m.translationStep.cV() - p3(2, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.getOrigin() - p3(2, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((p3(0, 0, 0) * m.manipMatrix.cV() - p3(2, 0, 0)).length(), 0, 1e-5f);

    // A zero step leaves translationStep unassigned.
    m.onRightMouseButtonDrag(0, 0, moved);
    EXPECT_EQ(steps.n, afterPick + 1);
    m.onRightMouseButtonDragLeave(0, 0, moved);
    EXPECT_FALSE(m.isDragging());

    // A drag enter that misses leaves dragging false.
    MATH::ray3<float> miss = rayAt({0, 5, 5}, {0, 0, -1});
    m.onRightMouseButtonDragEnter(0, 0, miss);
    EXPECT_FALSE(m.isDragging());
    m.onRightMouseButtonDrag(0, 0, moved);
    EXPECT_NEAR((m.getOrigin() - p3(2, 0, 0)).length(), 0, 1e-5f);
}

TEST(arrowManipulator, initAndTheInertTransforms)
{
    arrowManipulator m(p3(0, 0, 0), p3(1, 0, 0), 1.5f);
    EXPECT_EQ(m.disabledColor.cV(), CORE::color(176, 176, 176, 255));
    // Red, cyan while dragged, yellow under the mouse.
    const globalManipulatorArrow& a = *m.arrows[0];
    EXPECT_EQ(a.headColor.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(a.bodyActiveColor.cV(), CORE::color(0, 255, 255, 255));
    EXPECT_EQ(a.headHighlightColor.cV(), CORE::color(255, 255, 0, 255));
    m.manipMatrix = m4::getTranslate(4, 0, 0);
    m.init(p3(1, 1, 1), p3(0, 0, 3));
    EXPECT_FLOAT_EQ(m.getLength(), 3);
    EXPECT_EQ(m.getNormalizedDirection(), p3(0, 0, 1));
    EXPECT_EQ(m.getDirection(), p3(0, 0, 3));
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_EQ(m.translationStep.cV(), p3(0, 0, 0));
    m.rotate(MATH::quaternion<float>(0, 1, 0, 0));
    m.translate(p3(5, 5, 5));
    m.scale(p3(2, 2, 2));
    EXPECT_EQ(m.getOrigin(), p3(1, 1, 1));
    EXPECT_FLOAT_EQ(m.getLength(), 3);
    // The manipulator's selected flag is copied to its arrow.
    m.active = true;
    EXPECT_TRUE(m.arrows[0]->active.cV());
}
