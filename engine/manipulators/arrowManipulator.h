// The simplest composite: one arrow with an origin, a direction and a
// length, dragged along its own direction. Each drag step moves the arrow,
// composes the step into manipMatrix and assigns the step's translation to
// translationStep, whose delegates the owner listens to. No rotation, no
// scaling, no undo. The arrow is owned and deleted with the manipulator.
#pragma once

#include "engine/manipulators/globalManipulatorArrow.h"
#include "engine/manipulators/manipulator.h"

#include <array>
#include <vector>

namespace VYR::MESH::EDITING::MANIPULATOR {

class arrowManipulator : public manipulator {
public:
    // Origin (0,0,0), direction (1,0,0).
    arrowManipulator();
    // The length is |direction|; the node is named "arrowManipulator".
    arrowManipulator(const point3f& origin, const point3f& direction);
    // The disabled colour becomes (176,176,176,255).
    arrowManipulator(const point3f& origin, const point3f& direction, float length);
    arrowManipulator(const arrowManipulator&) = delete;
    arrowManipulator& operator=(const arrowManipulator&) = delete;
    ~arrowManipulator() override;

    std::string getManipType() override { return "ARROW_MANIPULATOR"; }
    // Places the arrow anew; manipMatrix back to the identity and
    // translationStep to (0,0,0), both notified.
    virtual void init(const point3f& origin, const point3f& direction, float length);
    virtual void init(const point3f& origin, const point3f& direction);
    using manipulator::init;

    point3f getOrigin() const { return arrows[0]->origin.cV(); }
    point3f getNormalizedDirection() const;
    point3f getDirection() const { return getNormalizedDirection() * getLength(); }
    float getLength() const { return arrows[0]->defaultExtent.cV(); }
    float getExtent() const { return getLength(); }
    bool isDragging() const { return dragging; }

    void render(RENDERING::renderingContext* ctx) override;
    using manipulator::onMouseMove;
    // Hovers the arrow when it is the first widget under the ray.
    void onMouseMove(int x, int y, ray& r) override;
    void onMouseDragEnter(int x, int y, ray& r) override { onRightMouseButtonDragEnter(x, y, r); }
    void onMouseDrag(int x, int y, ray& r) override { onRightMouseButtonDrag(x, y, r); }
    void onMouseDragLeave(int x, int y, ray& r) override { onRightMouseButtonDragLeave(x, y, r); }
    using manipulator::onMouseDrag;
    using manipulator::onMouseDragEnter;
    using manipulator::onMouseDragLeave;
    void onRightMouseButtonDragEnter(int x, int y, ray& r) override;
    void onRightMouseButtonDrag(int x, int y, ray& r) override;
    void onRightMouseButtonDragLeave(int, int, ray&) override { dragging = false; }
    void arrowManipulatorMouseDown(int x, int y, const ray& r);
    void arrowManipulatorMouseMotion(int x, int y, const ray& r);
    void arrowManipulatorMouseUp(int, int, const ray&) { dragging = false; }
    void stopPicking() { }
    void rotate(const MATH::quaternion<float>&) override { }
    void translate(const point3f&) override { }
    void scale(const point3f&) override { }

    // Picks the arrow if it is the first widget under the ray; resets
    // translationStep (notified).
    bool startPicking(const ray& r);
    // One step along the picked arrow (see the .cpp).
    void moveTranslationControlArrow(const ray& r);

    bool dragging = false;
    bool arrowPicked = false;
    point3f lastLinePoint{0, 0, 0};
    std::vector<globalManipulatorArrow*> arrows;
    unsigned pickedArrow = 0;
    SYSTEM::field<point3f> translationStep;
    // Normal (red), active (cyan) and highlight (yellow) colours of the arrow.
    std::array<SYSTEM::field<CORE::color>, 3> arrowShapeColors;
    // Ambient, diffuse and specular colours and the shininess of the arrow.
    std::array<SYSTEM::field<CORE::color>, 3> arrowMaterialColors;
    SYSTEM::field<float> arrowShininess;
    bool geometryDirty = false;

private:
    void build(const point3f& origin, const point3f& direction, float length);
    void selectedValueChangeDelegate();
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
