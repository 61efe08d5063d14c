// Edits the seven-point outline of one virtual base: the outline points are
// control points moved on a large picking plane laid in the base's plane,
// and eight profile arrows on the outline's edges change the profile when
// dragged. The virtual-base editor watches dragState (-1 at every drag
// enter, its commit signal; then as the polyline modifier sets it) and
// activeProfileHandle (the arrow being dragged, re-notified per drag step).
#pragma once

#include "engine/cad/baseDescriptor.h"
#include "engine/editing/editMeshNode.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/manipulators/arrowManipulator.h"

#include <memory>
#include <vector>

namespace VYR::ORTHOENGINE {

class virtualBaseShapeModifier : public VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier {
public:
    using polylineDescriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
    using arrowManipulator = VYR::MESH::EDITING::MANIPULATOR::arrowManipulator;
    static constexpr int profileHandleCount = 8;

    // Eight hidden profile arrows of length 10; the outline polyline lies on
    // the picking plane; control points are moved, never added or removed.
    virtualBaseShapeModifier();
    ~virtualBaseShapeModifier() override;

    // Place the picking plane and the outline points for d, under baseFrame
    // lifted to d's height, select outline point selected and show the
    // profile arrows. The first takes d.getOutline, the second d's stored
    // outline as it is.
    virtual void loadFromOutline(const baseDescriptor& d, int selected);
    virtual void loadFromStoredOutline(const baseDescriptor& d, int selected);

    // Profile arrows on corners 1..6 along the edge ending there, and on the
    // back corners from the apex towards the middle of the back edge.
    void placeProfileHandles();
    // Every control point re-placed where it is, then the current one.
    void updateGeom();

    void clear() override;
    void render(VYR::RENDERING::renderingContext* ctx) override;
    void intersectRay(ray& r, std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint>& hits) override;
    using polylineControlPointPositionModifier::onMouseDrag;
    using polylineControlPointPositionModifier::onMouseDragEnter;
    using polylineControlPointPositionModifier::onMouseDragLeave;
    using polylineControlPointPositionModifier::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override;
    void onMouseDragEnter(int x, int y, ray& r) override;
    void onMouseDrag(int x, int y, ray& r) override;
    void onMouseDragLeave(int x, int y, ray& r) override;

    VYR::MESH::EDITING::editMeshNode pickPlane;
    VYR::MATH::matrix4<float> baseFrame;
    polylineDescriptor outlinePolyline;
    std::vector<std::unique_ptr<arrowManipulator>> profileHandles;
    VYR::SYSTEM::field<int> activeProfileHandle{-1};
    bool profileDragArmed = false;

private:
    void loadOutline(const baseDescriptor& d, const std::vector<point3f>& outline, int selected);
};

} // namespace VYR::ORTHOENGINE
