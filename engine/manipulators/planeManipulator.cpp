/*
 * Draws a reference grid and the plane manipulator that carries it, together with the
 * manipulator's shape, centre sphere, arrows and circles. The grid generates its lines on the
 * first visible draw, caches them with the renderer and reuses them afterwards. Scaling goes both
 * into manipMatrix and into the handles themselves, so rendering draws the handles under the
 * current transform and puts only the grid under manipMatrix as well. Mouse input from an owner is
 * passed on to the right-button drag handlers.
 */
#include "engine/manipulators/planeManipulator.h"

#include "engine/manipulators/manipulatorLighting.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;
namespace RS = RENDERING::RENDERSTATE;

// --- grid ---------------------------------------------------------------------------------------

void referenceGrid::buildLines(std::vector<point3f>& positions, std::vector<CORE::color>& colours)
{
    const CORE::color dark(76, 76, 76, 255), light(153, 153, 153, 255);
    // Each segment adds two positions and two colours, which keeps both arrays the same length;
    // they are uploaded separately as elements of one vertex buffer.
    auto segment = [&](point3f a, point3f b, CORE::color c) {
        positions.push_back(a);
        positions.push_back(b);
        colours.push_back(c);
        colours.push_back(c);
    };
    // The unit lines; the two through the origin stop there, where the
    // coloured axes carry on.
    for (int i = -10; i <= 10; ++i)
        segment(point3f(float(i), -10, 0), point3f(float(i), i == 0 ? 0.0f : 10.0f, 0), dark);
    for (int i = -10; i <= 10; ++i)
        segment(point3f(-10, float(i), 0), point3f(i == 0 ? 0.0f : 10.0f, float(i), 0), dark);
    // The fine lines are 0.2 apart, and each fifth one would fall on a unit line (i = 5 gives
    // 1.0), so those are left out. That leaves 101 - 21 = 80 lines in each direction.
    for (int i = -50; i <= 50; ++i)
        if (i % 5 != 0)
            segment(point3f(0.2f * i, -10, 0), point3f(0.2f * i, 10, 0), light);
    for (int i = -50; i <= 50; ++i)
        if (i % 5 != 0)
            segment(point3f(-10, 0.2f * i, 0), point3f(10, 0.2f * i, 0), light);
    segment(point3f(0, 0, 0), point3f(20, 0, 0), CORE::color(255, 0, 0, 255));
    segment(point3f(0, 0, 0), point3f(0, 20, 0), CORE::color(0, 255, 0, 255));
    segment(point3f(0, 0, 0), point3f(0, 0, 20), CORE::color(0, 0, 255, 255));
}

referenceGrid::~referenceGrid()
{
    // drawnBy is set only once the renderer has been given the declaration, so a grid that was
    // never drawn has nothing to hand back.
    if (drawnBy) {
        drawnBy->addVertexDeclarationToDiscardList(&declaration);
        drawnBy->addVertexBufferToDiscardList(&vertexBuffer);
    }
}

void referenceGrid::render(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    RS::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    if (!visible.cV() || !r || !states)
        return;
    using VD = RENDERING::vertexDeclaration;
    constexpr int MASK = VD::VC_POS3F | VD::VC_COL4B;
    // If an upload fails, built stays false, nothing is drawn, and the next render tries again
    // from the start.
    if (!built) {
        std::vector<point3f> positions;
        std::vector<CORE::color> colours;
        buildLines(positions, colours);
        built = declaration.setMaskComponent(MASK) && vertexBuffer.setMaskComponent(MASK);
        if (built) {
            r->cacheVertexDeclaration(&declaration);
            built = r->cacheVertexBufferElement(
                        &vertexBuffer, VD::VC_POS3F, positions.data(), static_cast<unsigned>(positions.size()))
                && r->cacheVertexBufferElement(
                    &vertexBuffer, VD::VC_COL4B, colours.data(), static_cast<unsigned>(colours.size()));
            // Recorded even when an upload above failed, because the declaration has already been
            // given to this renderer and the destructor has to hand it back.
            drawnBy = r;
        }
        // 42 unit lines, 160 fine lines and 3 axes make 205 segments, so 410 vertices, which
        // DRAW_LINES takes in pairs.
        vertexCount = static_cast<int>(positions.size());
        if (!built)
            return;
    }
    // Lighting is turned off so that the lines show their vertex colours, whatever lighting the
    // caller has pushed. The three states are locals and must be popped before this function
    // returns; each pop depends on its own push having succeeded.
    RS::lightingstate unlit(false, false);
    RS::colorMaterialstate colourMaterial(RS::colorMaterialstate::OFF, RS::colorMaterialstate::FRONT_AND_BACK);
    RS::materialstate material;
    const bool lit = states->pushState(RS::renderstate::RS_LIGHTING, &unlit, true);
    const bool coloured = states->pushState(RS::renderstate::RS_COLOR_MATERIAL, &colourMaterial, true);
    const bool materialPushed = states->pushState(RS::renderstate::RS_MATERIAL, &material, true);
    r->renderGeometry(
        &declaration, &vertexBuffer, RENDERING::renderer::DRAW_LINES, 0, static_cast<unsigned>(vertexCount));
    if (materialPushed)
        states->popState(RS::renderstate::RS_MATERIAL, true);
    if (coloured)
        states->popState(RS::renderstate::RS_COLOR_MATERIAL, true);
    if (lit)
        states->popState(RS::renderstate::RS_LIGHTING, true);
}

// --- manipulator -----------------------------------------------------------------------------------

planeManipulator::planeManipulator()
{
    markPickedHandle = false;
    point3f c;
    float r = 0;
    // Fills in the centre c and the radius r that the circles, arrows and planes below are built
    // from, so it has to come first. The arrows get 1.2 times r, which is 12 for a radius of 10.
    buildShapeAndSphere("PLANE_MANIP_SHAPE", c, r);
    for (const auto& f : CIRCLE_FRAMES)
        rotationControlCircles.push_back(adopt(new manipulatorArc(
            c, f[0], f[1], f[2], r, 0.02f, CORE::color(0, 0, 255, 255), CORE::color(0, 255, 255, 255))));
    for (const point3f& d : ARROW_DIRECTIONS)
        translationControlArrows.push_back(
            adopt(new globalManipulatorArrow(c, d, 1.2f * r, CORE::color(255, 255, 0, 255))));
    buildPlanes(c);
    grid = adopt(new referenceGrid);
}

// The grid is deleted here, so no other owner may delete it.
planeManipulator::~planeManipulator() { delete grid; }

void planeManipulator::planeManipulatorMouseDown(int x, int y, const ray& r)
{
    // The handlers take the ray by non-const reference, so they work on a copy and the caller's
    // ray stays unchanged. This call begins the drag that planeManipulatorMouseMotion continues.
    ray copy = r;
    onRightMouseButtonDragEnter(x, y, copy);
}

void planeManipulator::planeManipulatorMouseMotion(int x, int y, const ray& r)
{
    ray copy = r;
    onRightMouseButtonDrag(x, y, copy);
}

void planeManipulator::scale(const point3f& s)
{
    point3f c;
    // scaleHandles reduces the three factors to one uniform k and supplies the pivot c for the
    // matrix and the arrows.
    const float k = scaleHandles(s, c);
    // Read left to right: the accumulated transform, then a shift of the pivot to the origin, the
    // scaling, and the shift back. With c = (2,0,0) and k = 3, x = 3 becomes 1, then 3, then 5,
    // while c itself stays put.
    manipMatrix
        = manipMatrix.cV() * matrix4f::getTranslate(-c) * matrix4f::getScale(k, k, k) * matrix4f::getTranslate(c);
    for (globalManipulatorArrow* a : translationControlArrows) {
        a->origin.V() = c;
        // Multiplies the present extent, so successive calls compound: two calls with k = 2 leave
        // the arrows four times as long.
        a->defaultExtent.V() = a->defaultExtent.cV() * k;
        a->geometryDirty = true;
    }
}

void planeManipulator::render(RENDERING::renderingContext* ctx)
{
    // Comes before the visibility test so that the captured states follow the view even while
    // nothing is drawn.
    captureRenderStates(ctx);
    if (!visible.cV() || !ctx || !ctx->getTransformStack())
        return;
    RS::materialstate material;
    manipulatorLighting::setMaterial(
        material, {0, 0, 0, 255}, {150, 150, 150, 255}, {150, 150, 150, 255}, {0, 0, 0, 255});
    // Stays in force until the function returns, so the grid is drawn within it too: the grid
    // overrides lighting and material itself but keeps the depth test requested here.
    manipulatorLighting lit(ctx, manipulatorLighting::GREY_LIGHT, true, &material);
    shape->render(ctx);
    centerSphere->render(ctx);
    for (globalManipulatorArrow* a : translationControlArrows)
        a->render(ctx);
    for (manipulatorArc* c : rotationControlCircles)
        c->render(ctx);
    matrix4f current;
    ctx->getTransformStack()->getCurrentTransformState(current);
    RENDERING::transformState gridFrame;
    // Puts the grid in manipulator space below the current transform, so it follows the
    // accumulated manipulation. The handles above were drawn before this push and do not get
    // manipMatrix from it.
    gridFrame.initWorldMatrix(manipMatrix.cV() * current);
    ctx->getTransformStack()->pushTransformState(gridFrame, true);
    grid->render(ctx);
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
