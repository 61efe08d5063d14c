// The camera of every 3D view: a camera state whose view and projection the
// window sets, plus an interactive transform the user drives with the mouse.
// Dragging rotates the scene about a pivot or pans it, the wheel zooms it (a
// uniform scale about the pivot). Each tick the node folds that transform
// W = T(-c)·R·S·T(c)·T(t) into an internal camera state, pushed for all its
// children, so everything below is seen through the trackball. The rotation
// mathematics live in trackball; the node optionally draws three rings around
// the pivot as a gizmo.
//
// The node listens to the window's desktop events (wheel, mouse move, and the
// three drags) and withdraws those registrations when destroyed; its window
// must outlive it. Nodes are not copyable: clone copies the interactive state.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/colorField.h"
#include "engine/math/mathFields.h"
#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scene/cameras/trackball.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
class winBase;
namespace INPUT {
class inputContext;
class inputEvent;
} // namespace INPUT
} // namespace VYR::SYSTEM
namespace VYR::RENDERING {
class renderer;
namespace RENDERSTATE {
class viewportstate;
}
} // namespace VYR::RENDERING
namespace VYR::GUI {
class widget;
}

namespace VYR::CAM {

// The member trackballNode::trackball hides the class name inside the node.
using trackballMath = trackball;

class trackballNode : public RENDERING::cameraState {
public:
    using point3f = MATH::point3<float>;
    using matrix4f = MATH::matrix4<float>;

    // The mouse gesture that pans or rotates: plain left, middle, right drag
    // 0, 1, 2; with Shift 6, 7, 8; with Ctrl 9, 10, 11 (a left drag with Alt
    // also tests 9); the middle and right drags with Alt pan for 4 and 5.
    enum TRACKBALL_INPUT_EVENT {
        LEFT = 0,
        MIDDLE = 1,
        RIGHT = 2,
        MIDDLE_ALT = 4,
        RIGHT_ALT = 5,
        LEFT_SHIFT = 6,
        MIDDLE_SHIFT = 7,
        RIGHT_SHIFT = 8,
        LEFT_CTRL = 9,
        MIDDLE_CTRL = 10,
        RIGHT_CTRL = 11,
    };
    enum TRACKBALL_ROTATION_TYPE { ROTATION_FREE = 0, ROTATION_AXIS = 1, ROTATION_NONE = 2 };

    // --- construction --------------------------------------------------------------
    // Runs init with window and input (either may be null), then binds ctx.
    trackballNode(SYSTEM::winBase* window, SYSTEM::INPUT::inputContext* input, RENDERING::renderingContext* ctx);
    trackballNode(const trackballNode&) = delete;
    trackballNode& operator=(const trackballNode&) = delete;
    // Withdraws the window registrations and those on widgets still alive,
    // and hands the gizmo geometry to the renderer's discard lists.
    ~trackballNode() override;

    // --- configuration ----------------------------------------------------------------
    // Registers the eight mouse handlers on window's desktop (null: nothing).
    void registerEventToWinBase(SYSTEM::winBase* window);
    // The same on a widget (a tool window), so drags that start there turn
    // this view too; null or a widget already registered: nothing. A widget
    // destroyed first reports it (event 40) and is forgotten.
    void registerEventToWidget(GUI::widget* w);
    void rotateWith(int gesture) { rotateInputEvent = gesture; }
    void panWith(int gesture) { panInputEvent = gesture; }
    // 1: the trackball turns about axis (normalised) only; 0 freely; 2 not at
    // all. Any other value is stored and changes nothing else.
    void setRotationType(int type, const point3f& axis);
    int getRotationType() const { return rotationType; }
    const point3f& getRotationAxis() const { return trackball->rotationAxis; }
    const point3f& getScaleFactor() const { return scaleFactor; }
    // Uniform zoom s, clamped to [minScaleFactor, maxScaleFactor].
    void setScaleFactor(float s);
    // Zooms as for that many wheel notches (also refused while a key is down).
    void magnify(float amount);
    // No rotation, no pan, scale 1; configuration, pivot, radius and limits stay.
    virtual void reset();
    void resetTranslationVector();
    // Makes target a copy of this node's interactive state (eye position,
    // zoom, limits, gizmo, radius, pivot, gestures, rotation type, and the
    // trackball's rotation, pan and scale); view and projection are not copied.
    void clone(trackballNode& target) const;
    trackballMath* getTrackball() { return trackball.get(); }
    const trackballMath* getTrackball() const { return trackball.get(); }
    const RENDERING::cameraState& getTrackballCamera() const { return trackballCamera; }

    // --- traversal ------------------------------------------------------------------------
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    void render(RENDERING::renderingContext* ctx) override;

    // --- state ---------------------------------------------------------------------------
    SYSTEM::field<float> trackballRadius;
    SYSTEM::field<point3f> rotationCenter;
    // Published by every update.
    SYSTEM::field<matrix4f> rotationMatrix;
    SYSTEM::field<matrix4f> translationMatrix;
    SYSTEM::field<matrix4f> scaleMatrix;
    SYSTEM::field<float> minScaleFactor;
    SYSTEM::field<float> maxScaleFactor;
    SYSTEM::field<bool> manipulatorVisible;
    SYSTEM::field<CORE::color> manipulatorColor;
    // False: every mouse and wheel handler does nothing.
    SYSTEM::field<bool> inputEnabled;

protected:
    void init(SYSTEM::winBase* window, SYSTEM::INPUT::inputContext* input);
    void onMouseMove(const SYSTEM::INPUT::inputEvent* event);
    void onMouseLeftDragEnter(const SYSTEM::INPUT::inputEvent* event);
    void onMouseMiddleDragEnter(const SYSTEM::INPUT::inputEvent* event);
    void onMouseRightDragEnter(const SYSTEM::INPUT::inputEvent* event);
    void onMouseDrag(const SYSTEM::INPUT::inputEvent* event);
    void onMouseWheel(const SYSTEM::INPUT::inputEvent* event);
    // The three rings around the pivot.
    void renderManipulator(RENDERING::renderingContext* ctx);

    SYSTEM::INPUT::inputContext* inputContext = nullptr;
    std::unique_ptr<trackballMath> trackball;
    RENDERING::cameraState trackballCamera;
    float lastMouseX = 0;
    float lastMouseY = 0;
    // Mirrors of the key states 18, 17, 16 of inputContext.
    SYSTEM::field<bool> altKey;
    SYSTEM::field<bool> ctrlKey;
    SYSTEM::field<bool> shiftKey;
    int panInputEvent = LEFT_SHIFT;
    int rotateInputEvent = LEFT;
    point3f scaleFactor{1, 1, 1};
    matrix4f scaleTranslateMatrix;
    int rotationType = ROTATION_FREE;
    RENDERING::vertexDeclaration manipulatorDeclaration;
    RENDERING::vertexBuffer manipulatorBuffer;

private:
    void dragEnter(int button, const SYSTEM::INPUT::inputEvent* event);
    // The trackball's local and world rays under (lastMouseX, lastMouseY),
    // its eye point and view direction, from this camera, the zoom and pan
    // of the last update and the renderer's current viewport (or the given
    // one).
    void computeRays(const RENDERING::renderer& r);
    void computeRays(const RENDERING::RENDERSTATE::viewportstate& viewport);
    void clampAndPublishScale();
    void registerOn(SYSTEM::winBase* window, bool on);
    void registerOn(GUI::widget* w, bool on);
    template <class TARGET> void registerMouseHandlers(TARGET* target, bool on);
    void onWidgetDestroy(const SYSTEM::INPUT::inputEvent* event);

    std::vector<SYSTEM::winBase*> registeredWindows;
    std::vector<GUI::widget*> registeredWidgets;
};

} // namespace VYR::CAM
