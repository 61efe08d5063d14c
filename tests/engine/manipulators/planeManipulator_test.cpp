#include "engine/manipulators/arrowManipulator.h"
#include "engine/manipulators/planeManipulator.h"

#include <gtest/gtest.h>

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"
#include "tests/engine/manipulators/manipulatorTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <algorithm>
#include <array>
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

namespace {

// Refuses the colour fill of a vertex buffer while `refuse` is set.
struct refusingRenderer : sceneTesting::sceneRenderer {
    bool refuse = true;
    bool cacheVertexBufferElement(
        RENDERING::vertexBuffer* b, RENDERING::vertexComponents c, void* data, unsigned count) override
    {
        if (refuse && c == RENDERING::vertexDeclaration::VC_COL4B)
            return false;
        return sceneRenderer::cacheVertexBufferElement(b, c, data, count);
    }
};

} // namespace

TEST(referenceGrid, aFailedFillDrawsNothingAndIsTriedAgainOnTheNextDraw)
{
    refusingRenderer r;
    RENDERING::renderingContext ctx(&r, nullptr);
    referenceGrid g;
    g.render(&ctx);
    EXPECT_FALSE(g.built);
    EXPECT_TRUE(r.draws.empty());
    r.refuse = false;
    g.render(&ctx);
    EXPECT_TRUE(g.built);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(r.draws[0].count, 410u);
    // The positions went in first, in segment order.
    const auto& pos = r.elementFloats[RENDERING::vertexDeclaration::VC_POS3F];
    ASSERT_EQ(pos.size(), 3u * 410u);
    EXPECT_EQ((std::vector<float>(pos.begin(), pos.begin() + 6)), (std::vector<float>{-10, -10, 0, -10, 10, 0}));
    // Kept once built: a further draw fills nothing.
    const int fills = r.bufferElementsCached;
    g.render(&ctx);
    EXPECT_EQ(r.bufferElementsCached, fills);
    EXPECT_EQ(r.draws.size(), 2u);
}

TEST(planeManipulator, capturesTheViewWhileHiddenAndDrawsInItsGreyMaterial)
{
    sceneTesting::fakeWindow win;
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    planeManipulator m;
    m.visible = false;
    RENDERING::transformState parent;
    parent.initWorldMatrix(m4::getTranslate(0, 0, 7));
    ctx->getTransformStack()->pushTransformState(parent, true);
    m.render(ctx);
    ctx->getTransformStack()->popTransformState(true);
    EXPECT_EQ(m.getCurrentManipTransformState().world().cV(), m4::getTranslate(0, 0, 7));
    EXPECT_TRUE(win.render.draws.empty());
    EXPECT_FALSE(m.grid->built);

    m.visible = true;
    m.render(ctx);
    EXPECT_TRUE(m.grid->built);
    // Grey ambient and diffuse, no specular, no emission, on both faces.
    const CORE::color black(0, 0, 0, 255), grey(150, 150, 150, 255);
    const std::array<CORE::color, 8> expected{black, grey, grey, black, black, grey, grey, black};
    EXPECT_NE(std::find(win.render.materialColors.begin(), win.render.materialColors.end(), expected),
        win.render.materialColors.end());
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
    // Every handle follows: all six arrows, the sphere and the circles.
    for (globalManipulatorArrow* a : m.translationControlArrows)
        EXPECT_NEAR((a->origin.cV() - p3(-0.5f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.centerSphere->mesh->getCenter() - p3(-0.5f, 0, 0)).length(), 0, 1e-5f);
    for (manipulatorArc* c : m.rotationControlCircles)
        EXPECT_NEAR((c->center - p3(-0.5f, 0, 0)).length(), 0, 1e-5f);
    m.onRightMouseButtonDragLeave(0, 0, further);
    EXPECT_FALSE(m.picking);
    // Drag leave clears picking even without a drag.
    m.picking = true;
    m.planeManipulatorMouseUp(0, 0, further);
    EXPECT_FALSE(m.picking);
}

TEST(planeManipulator, theCentreSphereIsSeenThrough)
{
    planeManipulator m;
    // Through the sphere onto the +X arrow's body behind it, between the
    // circles.
    MATH::ray3<float> ontoArrow = rayAt({0.2f, 5, 5}, {0, -1, -1});
    m.onRightMouseButtonDragEnter(0, 0, ontoArrow);
    EXPECT_TRUE(m.picking);
    EXPECT_TRUE(m.arrowPicked);
    EXPECT_FALSE(m.circlePicked);
    EXPECT_EQ(m.pickedArrow, 0u);
    m.onRightMouseButtonDragLeave(0, 0, ontoArrow);

    // Through the sphere alone: nothing is picked and the drag does nothing.
    MATH::ray3<float> sphereOnly = rayAt({0.15f, 0.15f, 5}, {0, 0, -1});
    m.onRightMouseButtonDragEnter(0, 0, sphereOnly);
    EXPECT_FALSE(m.picking);
    EXPECT_FALSE(m.arrowPicked);
    MATH::ray3<float> along = rayAt({0.9f, 0.03f, 5}, {0, 0, -1});
    m.onRightMouseButtonDrag(0, 0, along);
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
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
    auto sphereRadius = [&m] {
        const p3 c = m.centerSphere->mesh->getCenter();
        float r = 0;
        for (const auto& v : m.centerSphere->mesh->vert)
            r = std::max(r, (v.position - c).length());
        return r;
    };
    const float sphere = sphereRadius();
    m.scale(p3(1, 3, 2));
    EXPECT_NEAR(sphereRadius(), sphere, 1e-5f); // the sphere keeps its size
    EXPECT_NEAR(m.translationControlArrows[0]->defaultExtent.cV(), 3 * extent, 1e-5f);
    EXPECT_FLOAT_EQ(m.translationControlArrows[0]->headLength.cV(), head);
    EXPECT_NEAR(m.manipMatrix.cV().m[0], 3, 1e-6f);
    EXPECT_NEAR(m.manipMatrix.cV().m[5], 3, 1e-6f);
    EXPECT_NEAR(m.rotationControlCircles[0]->ringRadius, 3 * R, 1e-4f);
}

TEST(arrowManipulator, dragMovesAlongTheArrowOnly)
{
    // A default arrow stands at the origin along +x, one long.
    const arrowManipulator plain;
    EXPECT_EQ(plain.getName(), "arrowManipulator");
    EXPECT_NEAR((plain.getOrigin() - p3(0, 0, 0)).length(), 0, 1e-6f);
    EXPECT_NEAR((plain.getDirection() - p3(1, 0, 0)).length(), 0, 1e-6f);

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

    // A zero step leaves translationStep unassigned, also when the mouse
    // moves across the arrow only.
    m.onRightMouseButtonDrag(0, 0, moved);
    EXPECT_EQ(steps.n, afterPick + 1);
    MATH::ray3<float> across = rayAt({3.0f, -2, 5}, {0, 0, -1});
    m.onRightMouseButtonDrag(0, 0, across);
    EXPECT_EQ(steps.n, afterPick + 1);
    EXPECT_NEAR((m.getOrigin() - p3(2, 0, 0)).length(), 0, 1e-5f);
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

TEST(arrowManipulator, hoverColourMastersExplicitLengthAndMaterial)
{
    sceneTesting::fakeWindow win; // outlives the manipulator it draws
    // The given length wins over the direction's.
    arrowManipulator m(p3(0, 0, 0), p3(4, 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(m.getLength(), 2);
    EXPECT_EQ(m.getDirection(), p3(2, 0, 0));
    globalManipulatorArrow& a = *m.arrows[0];

    // Hover marks the arrow under the mouse and clears its selection; a
    // miss changes nothing.
    a.active = true;
    MATH::ray3<float> over = rayAt({1.0f, 0, 5}, {0, 0, -1});
    m.onMouseMove(0, 0, over);
    EXPECT_TRUE(a.highlighted.cV());
    EXPECT_FALSE(a.active.cV());
    a.highlighted = false;
    MATH::ray3<float> miss = rayAt({1.0f, 4, 5}, {0, 0, -1});
    m.onMouseMove(0, 0, miss);
    EXPECT_FALSE(a.highlighted.cV());

    // The manipulator's colours drive both parts of the arrow.
    const CORE::color c0(1, 2, 3, 255), c1(4, 5, 6, 255), c2(7, 8, 9, 255), d(10, 11, 12, 13);
    m.arrowShapeColors[0] = c0;
    m.arrowShapeColors[1] = c1;
    m.arrowShapeColors[2] = c2;
    m.arrowMaterialColors[1] = d;
    EXPECT_EQ(a.headColor.cV(), c0);
    EXPECT_EQ(a.bodyColor.cV(), c0);
    EXPECT_EQ(a.headActiveColor.cV(), c1);
    EXPECT_EQ(a.bodyActiveColor.cV(), c1);
    EXPECT_EQ(a.headHighlightColor.cV(), c2);
    EXPECT_EQ(a.bodyHighlightColor.cV(), c2);
    EXPECT_EQ(a.material.frontDiffuse.cV(), d);

    // init with an explicit length.
    m.init(p3(1, 0, 0), p3(0, 0, 5), 0.5f);
    EXPECT_FLOAT_EQ(m.getLength(), 0.5f);
    EXPECT_EQ(m.getDirection(), p3(0, 0, 0.5f));

    // Hidden, it neither captures the view nor draws; shown, it draws in a
    // dark-ambient grey material with grey highlights.
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    RENDERING::transformState parent;
    parent.initWorldMatrix(m4::getTranslate(0, 0, 7));
    ctx->getTransformStack()->pushTransformState(parent, true);
    m.visible = false;
    m.render(ctx);
    EXPECT_EQ(m.getCurrentManipTransformState().world().cV(), m4::IDENTITY());
    EXPECT_TRUE(win.render.draws.empty());
    m.visible = true;
    m.render(ctx);
    ctx->getTransformStack()->popTransformState(true);
    EXPECT_EQ(m.getCurrentManipTransformState().world().cV(), m4::getTranslate(0, 0, 7));
    const CORE::color black(0, 0, 0, 255), grey(150, 150, 150, 255);
    const std::array<CORE::color, 8> expected{black, black, grey, grey, black, black, grey, grey};
    EXPECT_NE(std::find(win.render.materialColors.begin(), win.render.materialColors.end(), expected),
        win.render.materialColors.end());
}
