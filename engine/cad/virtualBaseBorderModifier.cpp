#include "engine/cad/virtualBaseBorderModifier.h"

#include "engine/editing/editMeshNode.h"
#include "engine/system/console.h"

namespace VYR::ORTHOENGINE {

using VYR::MESH::EDITING::editMeshNode;

virtualBaseBorderModifier::virtualBaseBorderModifier(int handleCount)
{
    for (int i = 0; i < handleCount; ++i) {
        borderHandles.push_back(std::make_unique<arrowManipulator>(point3f(0, 0, 0), handleAxis * 10.0f, 10.0f));
        borderHandles.back()->visible = false;
        borderHandles.back()->active = false;
    }
    addWhileDragging.V() = false;
    active.V() = true;
}

virtualBaseBorderModifier::~virtualBaseBorderModifier() = default;

void virtualBaseBorderModifier::set(polylineDescriptor* descriptor)
{
    polylineControlPointPositionModifier::set(descriptor);
}

void virtualBaseBorderModifier::render(VYR::RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    polylineControlPointPositionModifier::render(ctx, std::vector<unsigned char>());
    if (showHandles.cV())
        for (auto& h : borderHandles)
            if (h->visible.cV())
                h->render(ctx);
    const polylineDescriptor* p = get();
    if (p && p->controlPoints.size() > 3) {
        std::vector<point3f> points;
        for (const auto& cp : p->controlPoints)
            points.push_back(cp.position);
        borderCurve.init(points, {}, {}, true);
        ++curveRebuilds;
    }
}

void virtualBaseBorderModifier::intersectRay(ray& r, std::vector<hitPoint>& hits)
{
    if (!active.cV())
        return;
    const std::size_t before = hits.size();
    if (showHandles.cV())
        for (auto& h : borderHandles) {
            if (!h->visible.cV())
                continue;
            h->intersectRay(r, hits);
            if (hits.size() != before)
                return;
        }
    polylineControlPointPositionModifier::intersectRay(r, hits);
}

void virtualBaseBorderModifier::onMouseMove(int x, int y, ray& r)
{
    for (auto& h : borderHandles)
        h->onMouseMove(x, y, r);
    polylineControlPointPositionModifier::onMouseMove(x, y, r);
}

void virtualBaseBorderModifier::onMouseDragEnter(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    handleDragActive = false;
    selectedHandle = -1;
    if (showHandles.cV())
        for (std::size_t i = 0; i < borderHandles.size(); ++i) {
            arrowManipulator& h = *borderHandles[i];
            if (!h.visible.cV())
                continue;
            h.onMouseDragEnter(x, y, r);
            if (h.isDragging()) {
                handleDragActive = true;
                selectedHandle = static_cast<int>(i);
                return;
            }
        }
    dragState = startPicking(x, y, r) ? 1 : 0;
    strokeArmed = false;
    polylineEditState = 0;
    if (dragState.cV() >= 1)
        return;
    polylineDescriptor* p = get();
    auto* wall = p && !p->meshes.empty() ? dynamic_cast<editMeshNode*>(p->meshes.front()) : nullptr;
    bool hit = false;
    if (wall) {
        point3f at;
        unsigned face = 0;
        hit = wall->getRayIntersect(r, at, face);
        if (hit) {
            strokeStart = at;
            strokeFace = face;
        }
    }
    strokeArmed = hit && handleAxis.dot(strokeStart) < -1.0f;
    VYR::SYSTEM::consoleLine(hit ? "1" : "0");
    VYR::SYSTEM::consoleLine(strokeArmed ? "1" : "0");
}

void virtualBaseBorderModifier::movePickedPoint(ray& r)
{
    polylineDescriptor* p = get();
    const unsigned c = p ? p->current() : NONE;
    if (c == NONE)
        return;
    auto* mesh = dynamic_cast<editMeshNode*>(p->meshOf(c));
    point3f hit;
    unsigned face = 0;
    if (!mesh || !mesh->getRayIntersect(r, hit, face))
        return;
    const auto& cp = p->controlPoints[c];
    if (isVerticalOnly(c))
        updateControlPoint(c, point3f(cp.position.x, hit.y, cp.position.z), cp.faceIndex);
    else
        updateControlPoint(c, hit, face);
    updatePolyline(false);
    dragState = dragState.cV() + 1;
}

void virtualBaseBorderModifier::onMouseDrag(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    const int selected = selectedHandle.cV();
    if (selected >= 0 && static_cast<std::size_t>(selected) < borderHandles.size()) {
        borderHandles[static_cast<std::size_t>(selected)]->onMouseDrag(x, y, r);
        selectedHandle.touch();
        return;
    }
    if (dragState.cV() > 0)
        movePickedPoint(r);
    if (polylineDescriptor* p = get())
        for (auto& cp : p->controlPoints)
            cp.meshIndex = 0;
}

void virtualBaseBorderModifier::onMouseDragLeave(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    const int selected = selectedHandle.cV();
    if (selected < 0) {
        dragState = 0;
        polylineEditState = -1;
        return;
    }
    if (static_cast<std::size_t>(selected) < borderHandles.size()) {
        borderHandles[static_cast<std::size_t>(selected)]->onMouseDragLeave(x, y, r);
        borderHandles[static_cast<std::size_t>(selected)]->active.V() = false;
    }
    selectedHandle = -1;
}

void virtualBaseBorderModifier::onMouseDoubleClick(int x, int y, ray& r)
{
    if (locked)
        return;
    doubleClickGuard = true;
    const polylineDescriptor* p = get();
    const std::size_t before = p ? p->controlPoints.size() : 0;
    polylineControlPointPositionModifier::onMouseDoubleClick(x, y, r);
    const std::size_t after = p ? p->controlPoints.size() : 0;
    if (after != before)
        pointCountNotice = static_cast<int>(before);
    doubleClickGuard = false;
}

} // namespace VYR::ORTHOENGINE
