// The base of every composite manipulator (and of the polyline and sculpt
// modifiers): a widget whose children are its handles. It records, at every
// render, the viewport, camera and world transform it is drawn with; turns the
// window's input events into pick rays in manipulator space; filters buttons
// and modifier keys through an activation mask, allowing one drag at a time;
// and hands each accepted event to a virtual (x, y, ray) handler that the
// composites override. Owners read manipMatrix or listen to
// onManipulationChange (after every accepted drag step) and
// onManipulationEnd (after an accepted drag leave, click or double click).
// It pushes no undo records and changes no model itself.
//
// Life: construct (input off, mask right button) → add the handles with
// addManipulatorWidget → registerCallbacks(window), set inputEnabled and the
// mask → events arrive during the window's update → unRegisterCallbacks, or
// the destructor does it. The window must outlive the registration.
//
// Main thread only.
#pragma once

#include "engine/manipulators/manipulatorWidget.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/delegate.h"
#include "engine/system/flags.h"
#include "engine/system/inputEvent.h"
#include "engine/system/sharedPointer.h"

#include <string>
#include <vector>

namespace VYR::SYSTEM {
class winBase;
}

namespace VYR::MESH::EDITING::MANIPULATOR {

class manipulator : public manipulatorWidget {
public:
    using inputEvent = SYSTEM::INPUT::inputEvent;
    using ray = MATH::ray3<float>;

    // Bits of activationMask: a button alone (no modifier required; a right
    // click or double click also needs every modifier released), or a button
    // with a modifier held (the other modifiers ignored).
    enum MANIPULATOR_INPUT_EVENT : int {
        LEFT = 0x1,
        MIDDLE = 0x2,
        RIGHT = 0x4,
        LEFT_ALT = 0x8,
        MIDDLE_ALT = 0x10,
        RIGHT_ALT = 0x20,
        LEFT_SHIFT = 0x40,
        MIDDLE_SHIFT = 0x80,
        RIGHT_SHIFT = 0x100,
        LEFT_CTRL = 0x200,
        MIDDLE_CTRL = 0x400,
        RIGHT_CTRL = 0x800,
    };

    // --- construction ---------------------------------------------------------------
    // Input off, mask RIGHT, no window, manipMatrix the identity. The flag has
    // no effect.
    explicit manipulator(bool unused = true);
    // Copies every member (the widget part deeply, the two delegates shared,
    // the key fields' values without their link). The copy is registered with
    // no window.
    manipulator(const manipulator& other);
    manipulator& operator=(const manipulator&) = delete;
    // Withdraws the window registrations when there is a window.
    ~manipulator() override;

    // --- activation ---------------------------------------------------------------------
    void manipWith(int bits) { activationMask.V().setFlag(bits); }
    void manipWith(MANIPULATOR_INPUT_EVENT bit) { activationMask.V().setFlag(static_cast<int>(bit)); }
    void clearManipWith() { activationMask.V().setMask(0); }

    // The states captured at the last render.
    const RENDERING::RENDERSTATE::viewportstate& getCurrentViewportState() const { return currentViewportState; }
    const RENDERING::transformState& getCurrentManipTransformState() const { return currentManipTransformState; }
    const RENDERING::cameraState& getCurrentManipCameraState() const { return currentManipCameraState; }

    // --- virtual operations ------------------------------------------------------------------
    // Maps a ray into manipulator space; unchanged in the base.
    virtual ray getManipSpaceRay(const ray& r) { return r; }
    // Makes w a child (a slave of this manipulator); null: nothing.
    virtual void addManipulatorWidget(manipulatorWidget* w);
    virtual std::string getManipType() { return "MANIPULATOR_BASE_CLASS"; }

    // The window's events, filtered and turned into rays (see the .cpp).
    virtual void onMouseDragEnter(const inputEvent* e);
    virtual void onMouseDragEnter(int x, int y, ray& r) { }
    virtual void onMouseDrag(const inputEvent* e);
    virtual void onMouseDrag(int x, int y, ray& r) { }
    virtual void onMouseDragLeave(const inputEvent* e);
    virtual void onMouseDragLeave(int x, int y, ray& r) { }
    using editableObject::onMouseMove;
    virtual void onMouseMove(const inputEvent* e);
    virtual void onMouseClick(const inputEvent* e);
    virtual void onMouseClick(int x, int y, ray& r) { }
    virtual void onMouseDoubleClick(const inputEvent* e);
    virtual void onMouseDoubleClick(int x, int y, ray& r) { }
    // A button press: the click that follows it is a click of its own.
    void onMouseDown(const inputEvent* e);

    // Links the key fields to the window's Alt, Ctrl and Shift states and
    // registers the sixteen event handlers (mouse move, then per button drag
    // enter, drag leave, drag, click, double click), then the three button
    // presses. The window follows the release that ends a drag with a click
    // of the same press; that click ends nothing more and is not passed on.
    virtual void registerCallbacks(SYSTEM::winBase* win);
    // Withdraws the same handlers; the key fields stay linked, window stays.
    virtual void unRegisterCallbacks(SYSTEM::winBase* win);
    virtual void init() { }

    // Captures the viewport, camera and world transform (also while hidden),
    // then renders the handles when visible.
    void render(RENDERING::renderingContext* ctx) override;
    // The handles' hits on the ray taken into manipulator space; nothing
    // while inputEnabled is false.
    void intersectRay(ray& r, std::vector<hitPoint>& hits) override;

    // --- members ---------------------------------------------------------------------------------
    std::vector<int> spare;
    SYSTEM::field<SYSTEM::flags<int>> activationMask;
    SYSTEM::field<bool> altKey;
    SYSTEM::field<bool> ctrlKey;
    SYSTEM::field<bool> shiftKey;
    unsigned char leftDragging = 0;
    unsigned char middleDragging = 0;
    unsigned char rightDragging = 0;
    SYSTEM::field<point3f> position;
    unsigned char compositeFlag = 0;
    matrix4f compositeMatrix;
    SYSTEM::field<float> compositeScalar;
    // While false every input event except a drag leave is ignored.
    SYSTEM::field<bool> inputEnabled;
    int compositeValue1 = 0;
    int compositeValue2 = 0;
    // The transformation the composites accumulate; tools read it.
    SYSTEM::field<matrix4f> manipMatrix;
    SYSTEM::sharedPointer<SYSTEM::delegate> onManipulationEnd;
    SYSTEM::sharedPointer<SYSTEM::delegate> onManipulationChange;

protected:
    // Window point (x, y, depth in [0, 1]) to the space of transform, the
    // device coordinates from the viewport's computed size (its origin is
    // not subtracted); computed in double precision.
    static point3f& manipUnproject(const RENDERING::transformState& transform, const RENDERING::cameraState& camera,
        const RENDERING::RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out);
    // The ray through window (x, y) in the space of transform.
    static void manipPickRay(int x, int y, const RENDERING::RENDERSTATE::viewportstate& viewport,
        const RENDERING::cameraState& camera, const RENDERING::transformState& transform, point3f& origin,
        point3f& direction);
    // Manipulator space to window pixels (x, y from the viewport's lower-left
    // corner, y up; depth in [0, 1]) with the captured states, and back.
    void projectPoint(const point3f& in, point3f& out) const;
    void unProjectPoint(const point3f& in, point3f& out) const;
    // The pick ray of an event in manipulator space, x and y truncated.
    ray eventRay(const inputEvent* e, int& x, int& y) const;
    // One step of a drag along line: p is the point of the line closest to
    // the ray, delta = p − grab, and grab becomes p. False, nothing changed,
    // when the ray is parallel to the line.
    bool stepAlongLine(MATH::line3<float> line, const ray& r, point3f& grab, point3f& delta);
    // Copies the renderer's current transform (its matrix notified), camera
    // and viewport into the captured states.
    void captureRenderStates(RENDERING::renderingContext* ctx);

    RENDERING::RENDERSTATE::viewportstate currentViewportState;
    RENDERING::cameraState currentManipCameraState;
    RENDERING::transformState currentManipTransformState;
    SYSTEM::winBase* window = nullptr;

private:
    // Per button: an accepted drag ended and its press has not been followed
    // by a new one yet.
    unsigned char dragEndedPress[3] = {0, 0, 0};
    // Whether the mask and the modifier keys let a click of that button pass.
    bool clickAccepted(int button) const;
    void registerHandlers(SYSTEM::winBase* win, bool on);
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
