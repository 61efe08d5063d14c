// What the standard and the plane manipulator share: an invisible reference
// cube whose vertex mean is the handle centre c, a centre sphere, three
// rotation circles (X, Y, Z), six translation arrows (+X, −X, +Y, −Y, +Z,
// −Z), three transparent square planes (XY, XZ, YZ), and the drag steps that
// turn a circle drag into a rotation about c and an arrow drag into a
// translation along the arrow, both composed into manipMatrix (row vectors:
// M × T applies M first) and notified.
//
// The handle widgets are created by the derived constructor, are children of
// the manipulator (so its ray queries reach them) and are deleted with it.
#pragma once

#include "engine/manipulators/globalManipulatorArrow.h"
#include "engine/manipulators/handleShapes.h"
#include "engine/manipulators/manipulator.h"

#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

class axisManipulatorBase : public manipulator {
public:
    axisManipulatorBase();
    axisManipulatorBase(const axisManipulatorBase&) = delete;
    axisManipulatorBase& operator=(const axisManipulatorBase&) = delete;
    // Deletes every handle widget it created.
    ~axisManipulatorBase() override;

    // --- dragging -------------------------------------------------------------------------
    // Picks the circle or arrow nearest along the ray (circles searched
    // first) and records its grab point; false when neither is hit.
    bool startPicking(const ray& r);
    void stopPicking() { }
    // One translation step along the picked arrow; nothing unless an arrow
    // is picked, the ray has a closest point and the grab point moved.
    void moveTranslationControlArrow(const ray& r);
    // One rotation step about the picked circle's axis through c; nothing
    // unless a circle is picked, the ray meets its plane and the turn is not
    // exactly the identity.
    void moveRotationControlCircle(const ray& r);

    // The drags the base accepts, whatever their button, reach the
    // right-button handlers.
    void onMouseDragEnter(int x, int y, ray& r) override { onRightMouseButtonDragEnter(x, y, r); }
    void onMouseDrag(int x, int y, ray& r) override { onRightMouseButtonDrag(x, y, r); }
    void onMouseDragLeave(int x, int y, ray& r) override { onRightMouseButtonDragLeave(x, y, r); }
    using manipulator::onMouseDrag;
    using manipulator::onMouseDragEnter;
    using manipulator::onMouseDragLeave;
    // Drag start: pick, then the first step; drag step: the step.
    void onRightMouseButtonDragEnter(int x, int y, ray& r) override;
    void onRightMouseButtonDrag(int x, int y, ray& r) override;

    void rotate(const MATH::quaternion<float>&) override { }
    void translate(const point3f&) override { }

    // The vertex mean of the reference cube's mesh.
    point3f centre() const;
    // Half the diagonal of the reference cube's box.
    float handleSize();

    manipulatorCube* shape = nullptr;
    manipulatorSphere* centerSphere = nullptr;
    bool picking = false;
    bool circlePicked = false;
    bool arrowPicked = false;
    point3f circleGrabPoint{0, 0, 0};
    point3f arrowGrabPoint{0, 0, 0};
    std::vector<manipulatorArc*> rotationControlCircles;
    std::vector<globalManipulatorArrow*> translationControlArrows;
    std::vector<manipulatorPlane*> transparentPlanes;
    unsigned pickedCircle = 0;
    unsigned pickedArrow = 0;

    // The construction frames (u, v, n) of the circles and the arrow
    // directions.
    static const point3f CIRCLE_FRAMES[3][3];
    static const point3f ARROW_DIRECTIONS[6];

protected:
    // Whether startPicking marks the picked handle active (the standard
    // manipulator) or leaves its flags alone (the plane manipulator).
    bool markPickedHandle = true;

    // The reference cube (hidden, not pickable, labelled) and the centre
    // sphere (visible, not pickable), both children; c and R from the cube.
    void buildShapeAndSphere(const std::string& shapeLabel, point3f& c, float& r);
    // Puts both sphere meshes' vertex mean on c and refreshes them.
    void placeSphere(const point3f& c);
    // The three transparent squares, not pickable, children.
    void buildPlanes(const point3f& c);
    // Writes the construction squares around c into the planes' corners.
    void resetPlanes(const point3f& c);
    // Scales the reference cube uniformly by the largest component about its
    // mean, re-places sphere, circles and planes; returns k and the new c.
    float scaleHandles(const point3f& s, point3f& c);
    // Appends and adopts a handle widget.
    template <class W> W* adopt(W* w)
    {
        addManipulatorWidget(w);
        return w;
    }
    // The nearest widget under the ray among the children, or null.
    manipulatorWidget* nearestHit(const ray& r, point3f& where);
    static void plainTransparency(editMeshNode& node);
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
