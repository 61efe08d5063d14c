// Edits the border polyline of one virtual base on the base solid's side
// walls: control points slide over the walls (flagged ones only up and down),
// a double click adds or removes a point, and border arrows move the whole
// border along the base's vertical axis. The virtual-base editor watches
// dragState, polylineEditState, pointCountNotice and selectedHandle.
#pragma once

#include "engine/cad/baseDescriptor.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineNode.h"
#include "engine/manipulators/arrowManipulator.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::ORTHOENGINE {

class virtualBaseBorderModifier : public VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier {
public:
    using polylineDescriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
    using arrowManipulator = VYR::MESH::EDITING::MANIPULATOR::arrowManipulator;
    using hitPoint = VYR::MESH::EDITING::MANIPULATOR::hitPoint;

    struct pointFlag {
        std::int32_t value = 0;
        std::uint32_t flags = 0; // bit 0: the point moves only along y
    };
    static constexpr std::uint32_t VERTICAL_ONLY = 1;

    // Active, with handleCount hidden border arrows; handleAxis (0, 0, 1).
    explicit virtualBaseBorderModifier(int handleCount = 7);
    ~virtualBaseBorderModifier() override;

    void set(polylineDescriptor* descriptor) override;
    void render(VYR::RENDERING::renderingContext* ctx) override;
    void intersectRay(ray& r, std::vector<hitPoint>& hits) override;
    using polylineControlPointPositionModifier::onMouseDoubleClick;
    using polylineControlPointPositionModifier::onMouseDrag;
    using polylineControlPointPositionModifier::onMouseDragEnter;
    using polylineControlPointPositionModifier::onMouseDragLeave;
    using polylineControlPointPositionModifier::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override;
    void onMouseDragEnter(int x, int y, ray& r) override;
    void onMouseDrag(int x, int y, ray& r) override;
    void onMouseDragLeave(int x, int y, ray& r) override;
    void onMouseDoubleClick(int x, int y, ray& r) override;

    bool isVerticalOnly(std::size_t i) const { return i < pointFlags.size() && (pointFlags[i].flags & VERTICAL_ONLY); }

    VYR::SYSTEM::field<int> pointCountNotice{0};
    // The base's vertical axis, pointing from the base towards its arch
    // (model coordinates); strokes start on the wall more than 1 beyond
    // axisOrigin, a point of the plane between the arches, against it.
    point3f handleAxis{0, 0, 1};
    point3f axisOrigin{0, 0, 0};
    VYR::SYSTEM::field<int> polylineEditState{-1};
    bool locked = false;
    std::vector<pointFlag> pointFlags;
    VYR::SYSTEM::field<int> selectedHandle{-1};
    VYR::SYSTEM::field<bool> showHandles{true};
    std::vector<std::unique_ptr<arrowManipulator>> borderHandles;
    bool handleDragActive = false;
    VYR::MESH::EDITING::bSplineCurveNode borderCurve;
    point3f strokeStart{0, 0, 0};
    unsigned strokeFace = 0;
    bool strokeArmed = false;
    VYR::SYSTEM::field<bool> doubleClickGuard{false};
    // Times the border curve was re-initialised (it is rebuilt, not drawn).
    unsigned curveRebuilds = 0;

    // Inserts a control point at the wall point h (model coordinates) on wall
    // face f of the polyline's first mesh, next to the border points around
    // it; whether one was inserted. Raises polylineEditState to 1 first.
    bool insertStrokePoint(const point3f& h, unsigned f);

private:
    void movePickedPoint(ray& r);
    // One step of a stroke: the point at the ray's wall hit joins the border
    // and the points it bypasses, the shorter way round, leave it.
    void strokeTo(ray& r);
};

} // namespace VYR::ORTHOENGINE
