/*
 * Turns the outline of a virtual base into control points on a picking plane, with eight arrows
 * beside them, and shares the mouse between the two. A load fills the plane and outlinePolyline,
 * hands the polyline to the base class, then shows and places the arrows; clear() hides them
 * again. At drag enter the base class gets the first chance, and an arrow can take the drag only
 * if dragState is 0 afterwards. The chosen index in activeProfileHandle then steers the drag steps
 * until drag leave resets it to -1.
 */
#include "engine/cad/virtualBaseShapeModifier.h"

namespace VYR::ORTHOENGINE {

using VYR::MATH::matrix4;

virtualBaseShapeModifier::virtualBaseShapeModifier()
{
    for (int i = 0; i < profileHandleCount; ++i) {
        profileHandles.push_back(std::make_unique<arrowManipulator>(point3f(0, 0, 0), point3f(10, 0, 0), 10.0f));
        profileHandles.back()->visible = false;
    }
    addEnabled.V() = false;
    removeEnabled.V() = false;
    insertEnabled.V() = false;
    addWhileDragging.V() = false;
    // The polyline keeps a pointer to this member, so loads refill pickPlane in place. It is the
    // mesh that meshIndex 0 of every control point refers to.
    outlinePolyline.meshes.push_back(&pickPlane);
}

virtualBaseShapeModifier::~virtualBaseShapeModifier()
{
    // The base class still holds the outline polyline, a member that goes first.
    polylineControlPointPositionModifier::set(nullptr);
}

void virtualBaseShapeModifier::loadFromOutline(const baseDescriptor& d, int selected)
{
    std::vector<point3f> outline;
    d.getOutline(outline);
    loadOutline(d, outline, selected);
}

void virtualBaseShapeModifier::loadFromStoredOutline(const baseDescriptor& d, int selected)
{
    loadOutline(d, d.outline, selected);
}

void virtualBaseShapeModifier::loadOutline(const baseDescriptor& d, const std::vector<point3f>& outline, int selected)
{
    // Lifted to the base's height in base coordinates, then into the frame.
    const matrix4<float> M = matrix4<float>::getTranslate(0, 0, d.heightOffset) * baseFrame;
    // Rebuilt in base coordinates on each load, so M is applied once and not on top of an earlier
    // load's transform.
    pickPlane.clear();
    pickPlane.makeQuad(
        point3f(-1024, -1024, 0), point3f(1024, -1024, 0), point3f(1024, 1024, 0), point3f(-1024, 1024, 0));
    pickPlane.transform(M);

    // A negative selection turns into a huge index (-1 gives 4294967295), which fails the size
    // test below, so no point is selected.
    const auto index = static_cast<unsigned>(selected);
    outlinePolyline.controlPoints.assign(outline.size(), polylineDescriptor::polylineControlPoint());
    outlinePolyline.currentControlPoint = index;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        auto& cp = outlinePolyline.controlPoints[i];
        cp.position = outline[i] * M;
        cp.faceIndex = 0;
        cp.meshIndex = 0;
    }
    set(&outlinePolyline);
    if (index < outline.size())
        selectControlPoint(index);
    for (auto& h : profileHandles) {
        h->visible = true;
        h->active = true;
        h->inputEnabled = true; // takes part in hit tests and drags
    }
    placeProfileHandles();
}

void virtualBaseShapeModifier::placeProfileHandles()
{
    const auto& cps = outlinePolyline.controlPoints;
    // The arrows need points 0 to 6; with a shorter outline they stay where they were.
    if (cps.size() < 7)
        return;
    auto P = [&](int k) { return cps[static_cast<std::size_t>(k)].position; };
    const point3f backMiddle = (P(3) + P(4)) * 0.5f;
    // Entries pair up with directions by index. Corners 3 and 4 appear twice: arrows 2 and 3 point
    // outwards along the back edge, arrows 6 and 7 point away from point 0.
    const point3f origins[profileHandleCount] = {P(1), P(2), P(3), P(4), P(5), P(6), P(3), P(4)};
    const point3f directions[profileHandleCount] = {P(1) - P(2), P(2) - P(3), P(3) - P(4), P(4) - P(3), P(5) - P(4),
        P(6) - P(5), backMiddle - P(0), backMiddle - P(0)};
    for (int i = 0; i < profileHandleCount; ++i) {
        // Only the direction counts, not the edge length: with point 0 at (0, 0, 0) and the back
        // middle at (0, 50, 0), arrows 6 and 7 get (0, 10, 0).
        point3f d = directions[i];
        d.normalize();
        profileHandles[static_cast<std::size_t>(i)]->init(origins[i], d * 10.0f);
    }
}

void virtualBaseShapeModifier::updateGeom()
{
    for (unsigned i = 0; i < outlinePolyline.controlPoints.size(); ++i)
        updateControlPoint(i, outlinePolyline.controlPoints[i].position, 0);
    const unsigned current = outlinePolyline.current();
    if (current != NONE)
        updateControlPoint(current, outlinePolyline.controlPoints[current].position, 0);
}

void virtualBaseShapeModifier::clear()
{
    polylineControlPointPositionModifier::clear();
    for (auto& h : profileHandles) {
        h->visible = false;
        h->active = false;
        h->inputEnabled = false;
    }
}

void virtualBaseShapeModifier::render(VYR::RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    polylineControlPointPositionModifier::render(ctx, std::vector<unsigned char>());
    for (auto& h : profileHandles)
        h->render(ctx);
}

void virtualBaseShapeModifier::intersectRay(ray& r, std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint>& hits)
{
    // The list may arrive with hits in it, so a new hit shows as a change in size and not as a
    // non-empty list.
    const std::size_t before = hits.size();
    polylineControlPointPositionModifier::intersectRay(r, hits);
    if (hits.size() != before)
        return;
    // Reached only when the base class added no hit. The first visible arrow that is hit wins, by
    // index and not by distance, so at corner 3 arrow 2 is tried before arrow 6.
    for (auto& h : profileHandles) {
        if (!h->visible.cV())
            continue;
        h->intersectRay(r, hits);
        if (hits.size() != before)
            return;
    }
}

void virtualBaseShapeModifier::onMouseMove(int x, int y, ray& r)
{
    polylineControlPointPositionModifier::onMouseMove(x, y, r);
    for (auto& h : profileHandles)
        h->onMouseMove(x, y, r);
}

void virtualBaseShapeModifier::onMouseDragEnter(int x, int y, ray& r)
{
    dragState = -1;
    if (dragEnabled.cV())
        mouseDown(x, y, r);
    // With dragEnabled off, dragState is still -1 here, so the arrows cannot be dragged either.
    profileDragArmed = dragState.cV() == 0;
    if (!profileDragArmed)
        return;
    activeProfileHandle = -1;
    for (std::size_t i = 0; i < profileHandles.size(); ++i) {
        arrowManipulator& h = *profileHandles[i];
        if (!h.visible.cV())
            continue;
        h.onMouseDragEnter(x, y, r);
        if (h.isDragging()) {
            activeProfileHandle = static_cast<int>(i);
            break;
        }
    }
}

void virtualBaseShapeModifier::onMouseDrag(int x, int y, ray& r)
{
    if (dragEnabled.cV())
        mouseMotion(x, y, r);
    const int active = activeProfileHandle.cV();
    if (profileDragArmed && active >= 0) {
        profileHandles[static_cast<std::size_t>(active)]->onMouseDrag(x, y, r);
        activeProfileHandle.touch();
    }
}

void virtualBaseShapeModifier::onMouseDragLeave(int x, int y, ray& r)
{
    if (dragEnabled.cV())
        dragState = 0;
    const int active = activeProfileHandle.cV();
    // The arrow must finish its drag before the index is reset; at -1, later drag steps reach no
    // arrow.
    if (profileDragArmed && active >= 0) {
        profileHandles[static_cast<std::size_t>(active)]->onMouseDragLeave(x, y, r);
        activeProfileHandle = -1;
    }
}

} // namespace VYR::ORTHOENGINE
