/*
 * Drives a single arrow handle that is dragged along its own axis. A successful pick stores a
 * point of the arrow's line in lastLinePoint; a drag step then measures how far that point has
 * moved, shifts the arrow, extends manipMatrix and publishes the shift in translationStep. The
 * constructors run build first, because init, the getters and the drag code rely on the arrow it
 * appends. The drag handlers make a step only while dragging is set, and startPicking decides
 * that.
 */
#include "engine/manipulators/arrowManipulator.h"

#include "engine/manipulators/manipulatorLighting.h"
#include "engine/rendering/renderingContext.h"

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;

arrowManipulator::arrowManipulator() : arrowManipulator(point3f(0, 0, 0), point3f(1, 0, 0)) { }

arrowManipulator::arrowManipulator(const point3f& origin, const point3f& direction) : manipulator(false)
{
    // The length is taken before build normalises its own copy of the vector: (0, 3, 4) gives
    // length 5 and unit direction (0, 0.6, 0.8).
    build(origin, direction, direction.length());
    setName("arrowManipulator");
}

arrowManipulator::arrowManipulator(const point3f& origin, const point3f& direction, float length) : manipulator(false)
{
    build(origin, direction, length);
    disabledColor = CORE::color(176, 176, 176, 255);
}

arrowManipulator::~arrowManipulator()
{
    for (globalManipulatorArrow* a : arrows)
        delete a;
}

void arrowManipulator::build(const point3f& origin, const point3f& direction, float length)
{
    arrowShapeColors[0].V() = CORE::color(255, 0, 0, 255);
    arrowShapeColors[1].V() = CORE::color(0, 255, 255, 255);
    arrowShapeColors[2].V() = CORE::color(255, 255, 0, 255);
    const RENDERING::RENDERSTATE::materialstate defaults;
    arrowMaterialColors[0].V() = defaults.frontAmbient.cV();
    arrowMaterialColors[1].V() = defaults.frontDiffuse.cV();
    arrowMaterialColors[2].V() = defaults.frontSpecular.cV();
    arrowShininess.V() = defaults.frontShininess.cV();

    point3f unit = direction;
    unit.normalize();
    auto* arrow = new globalManipulatorArrow(origin, unit, length, CORE::color(255, 255, 0, 255));
    addManipulatorWidget(arrow);
    // Head and body are connected to the same source field for each state, so the two parts of the
    // arrow share one colour setting.
    for (auto* f : {&arrow->headColor, &arrow->bodyColor})
        f->connect(&arrowShapeColors[0], true);
    for (auto* f : {&arrow->headActiveColor, &arrow->bodyActiveColor})
        f->connect(&arrowShapeColors[1], true);
    for (auto* f : {&arrow->headHighlightColor, &arrow->bodyHighlightColor})
        f->connect(&arrowShapeColors[2], true);
    arrow->material.frontAmbient.connect(&arrowMaterialColors[0], true);
    arrow->material.frontDiffuse.connect(&arrowMaterialColors[1], true);
    arrow->material.frontSpecular.connect(&arrowMaterialColors[2], true);
    arrow->material.frontShininess.connect(&arrowShininess, true);
    arrows.push_back(arrow);
    manipMatrix = matrix4f::IDENTITY();
    active.registerEventOnChangeValue(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&arrowManipulator::selectedValueChangeDelegate>(this)));
}

void arrowManipulator::init(const point3f& origin, const point3f& direction, float length)
{
    // Changes the existing widget in place, so pointers to it and its field connections stay
    // valid.
    globalManipulatorArrow& a = *arrows[0];
    a.origin = origin;
    point3f unit = direction;
    a.direction = unit.normalize();
    a.defaultExtent = length;
    a.geometryDirty = true;
    manipMatrix = matrix4f::IDENTITY();
    translationStep = point3f(0, 0, 0);
}

void arrowManipulator::init(const point3f& origin, const point3f& direction)
{
    init(origin, direction, direction.length());
}

point3f arrowManipulator::getNormalizedDirection() const
{
    point3f d = arrows[0]->direction.cV();
    return d.normalize();
}

void arrowManipulator::selectedValueChangeDelegate()
{
    for (globalManipulatorArrow* a : arrows)
        a->active = active.cV();
}

bool arrowManipulator::startPicking(const ray& r)
{
    // Cleared before the ray test, so a miss cannot leave an earlier pick in force; pickedArrow
    // may keep its old value because arrowPicked guards it.
    arrowPicked = false;
    translationStep = point3f(0, 0, 0);
    ray copy = r;
    std::vector<hitPoint> hits;
    manipulatorWidget::intersectRay(copy, hits);
    if (hits.empty())
        return false;
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        if (hits.front().node != arrows[i])
            continue;
        globalManipulatorArrow& a = *arrows[i];
        a.highlighted = false;
        a.active = true;
        arrowPicked = true;
        pickedArrow = static_cast<unsigned>(i);
        MATH::line3<float> line = a.getDirectionLine();
        closestPointToRay(line, copy, lastLinePoint);
        return true;
    }
    return false;
}

void arrowManipulator::moveTranslationControlArrow(const ray& r)
{
    if (!arrowPicked || pickedArrow >= arrows.size())
        return;
    globalManipulatorArrow& picked = *arrows[pickedArrow];
    MATH::line3<float> line = picked.getDirectionLine();
    ray copy = r;
    point3f p;
    if (!closestPointToRay(line, copy, p))
        return;
    point3f u = picked.direction.cV();
    u.normalize();
    // Projects the movement onto the unit direction. With u (1, 0, 0), a last point of (2, 0, 0)
    // and a new one of (5, 0, 0), the step is (3, 0, 0).
    const point3f step = u * u.dot(p - lastLinePoint);
    // The next step is measured from here; keeping the first grab point would add the earlier
    // movement again on every drag event.
    lastLinePoint = p;
    manipMatrix = manipMatrix.cV() * matrix4f::getTranslate(step);
    // A zero step, such as a drag start whose ray still meets the line at the grabbed point, ends
    // here. manipMatrix has been assigned by then, but translationStep is not.
    if (step.squaredLength() == 0.0f)
        return;
    for (globalManipulatorArrow* a : arrows) {
        a->origin.V() = a->origin.cV() + step;
        a->geometryDirty = true;
    }
    // Assigned last, so a listener that reads the arrow or manipMatrix finds them already moved by
    // this step.
    translationStep = step;
}

void arrowManipulator::onRightMouseButtonDragEnter(int, int, ray& r)
{
    dragging = startPicking(r);
    if (dragging)
        moveTranslationControlArrow(r);
}

void arrowManipulator::onRightMouseButtonDrag(int, int, ray& r)
{
    if (dragging)
        moveTranslationControlArrow(r);
}

void arrowManipulator::arrowManipulatorMouseDown(int x, int y, const ray& r)
{
    // The drag handler takes a non-const ray, so it works on a copy and the caller's ray stays
    // untouched.
    ray copy = r;
    onRightMouseButtonDragEnter(x, y, copy);
}

void arrowManipulator::arrowManipulatorMouseMotion(int x, int y, const ray& r)
{
    ray copy = r;
    onRightMouseButtonDrag(x, y, copy);
}

void arrowManipulator::onMouseMove(int, int, ray& r)
{
    std::vector<hitPoint> hits;
    manipulatorWidget::intersectRay(r, hits);
    if (hits.empty())
        return;
    for (globalManipulatorArrow* a : arrows)
        if (hits.front().node == a) {
            a->active = false;
            a->highlighted = true;
        }
}

void arrowManipulator::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    // Passes the manipulator's own flag down to its arrows and clears it, so one request marks
    // them once.
    if (geometryDirty) {
        for (globalManipulatorArrow* a : arrows)
            a->geometryDirty = true;
        geometryDirty = false;
    }
    captureRenderStates(ctx);
    RENDERING::RENDERSTATE::materialstate material;
    manipulatorLighting::setMaterial(
        material, {0, 0, 0, 255}, {0, 0, 0, 255}, {150, 150, 150, 255}, {150, 150, 150, 255});
    // Holds a pointer to material and stays in scope while the arrows draw, so material has to be
    // declared before it.
    manipulatorLighting lit(ctx, manipulatorLighting::GREY_LIGHT, true, &material);
    for (globalManipulatorArrow* a : arrows)
        a->render(ctx);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
