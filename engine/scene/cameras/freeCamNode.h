// Cameras for walking or flying through a scene. freeCamNode is driven by ten
// boolean inputs (move along its three axes, pitch, yaw), each held speed
// running out linearly within 250 ms after its input is released;
// firstPersonCamNode adds mouse look and walks: moving forward keeps the
// height. Both are camera states: their children draw with their view and
// projection, and their render refreshes the renderer's frustum planes.
//
// The camera frame: dir (viewing direction), up, and side = dir × up, which
// points to the left of the picture (the view's x axis is up × dir). The eye
// is the camera state's position fields. Every update turns the frame, so it
// never keeps a roll, and rewrites the view matrix; setting the view matrix
// from outside moves the frame and the eye to it.
#pragma once

#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/rendering/cameraState.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
class winBase;
namespace INPUT {
class inputEvent;
}
} // namespace VYR::SYSTEM

namespace VYR::CAM {

class freeCamNode : public RENDERING::cameraState {
public:
    using point3f = MATH::point3<float>;
    // Radians per second for the rotation inputs, and per degree-of-mouse
    // movement scaled by the update's seconds for the mouse look.
    static constexpr float defaultRotationSensitivity = 1.0f;

    // Inputs off, speeds ±1 unit per second, eye (0, 0, -3), identity view
    // and projection, frame of the identity view (looking along +z), zero
    // steps; follows changes of the view field.
    explicit freeCamNode(SYSTEM::winBase* window);
    // The camera state, field values and plain members; the copy has no
    // window and does not follow view changes.
    freeCamNode(const freeCamNode& other);
    // The same, keeping this camera's own window and registrations.
    freeCamNode& operator=(const freeCamNode& other);
    ~freeCamNode() override;

    // Moves and turns from the inputs and the elapsed time, rewrites the view
    // matrix (without notification), then updates the children on the stack.
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Pushes the camera, refreshes the renderer's frustum planes, renders the
    // children, pops.
    void render(RENDERING::renderingContext* ctx) override;

    // Eye += x·side + y·up + z·dir (side shrinks with the pitch's cosine).
    virtual void translate(float x, float y, float z);
    // Yaw about the world's vertical, then pitch about side; dir.y clamped
    // to ±0.98, then Adjust. Positive yaw turns right, positive pitch up.
    virtual void rotate(float pitch, float yaw);
    // Renormalises dir and rebuilds side and up (no roll).
    virtual void Adjust();
    // The 16 floats of the view matrix for row vectors.
    virtual void GetMatrix(float* m) const;

    void setVelocity(float left, float up, float forward, float right, float down, float backward);
    float getRotationSensitivity() const { return rotationSensitivity; }
    void setRotationSensitivity(float s) { rotationSensitivity = s; }

    SYSTEM::field<float>& positionX() { return value0; }
    SYSTEM::field<float>& positionY() { return value1; }
    SYSTEM::field<float>& positionZ() { return value2; }
    point3f getPosition() const;
    const point3f& getDir() const { return dir; }
    const point3f& getUp() const { return up; }
    const point3f& getSide() const { return side; }
    const point3f& getVelocity() const { return velocity; }

    // --- inputs: linked or set by the application ----------------------------------------
    SYSTEM::field<bool> moveLeft, moveRight, moveForward, moveBackward, moveUp, moveDown;
    SYSTEM::field<bool> lookUp, lookDown, turnRight, turnLeft;
    // Signed speeds in units per second while the matching input is on.
    SYSTEM::field<float> velocityLeft, velocityRight, velocityUp, velocityDown, velocityForward, velocityBackward;

protected:
    // Fields only: no initial values, no registration.
    freeCamNode();
    // Runs when another party sets the view matrix: eye and frame from it.
    void onViewValueChange();
    void frameFromView(const float* m);
    void addToPosition(const point3f& delta);
    // The update of both cameras; mouseLook adds the mouse deltas.
    void advance(SYSTEM::updateContext* uctx, bool mouseLook);
    void copyMembers(const freeCamNode& other);

    SYSTEM::winBase* window = nullptr;
    point3f step{0, 0, 0};
    float pitchStep = 0;
    float yawStep = 0;
    float rotationSensitivity = defaultRotationSensitivity;
    point3f velocity{0, 0, 0};
    float mouseDeltaX = 0;
    float mouseDeltaY = 0;
    point3f runOut{0, 0, 0};
    point3f up{0, 1, 0};
    point3f dir{0, 0, 1};
    point3f side{-1, 0, 0};
};

class firstPersonCamNode : public freeCamNode {
public:
    // The free camera plus mouse look: registers onMouseMove for mouse moves
    // on window's desktop, withdrawn by the destructor. mouseReference starts
    // at the window's centre. The window must outlive the camera.
    explicit firstPersonCamNode(SYSTEM::winBase* window);
    firstPersonCamNode(const firstPersonCamNode& other);
    firstPersonCamNode& operator=(const firstPersonCamNode& other);
    ~firstPersonCamNode() override;

    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    // Eye += x·side + (0, y, 0) + z·(dir's horizontal direction): walking
    // never changes the height.
    void translate(float x, float y, float z) override;

    const MATH::point2<float>& getMouseReference() const { return mouseReference; }

protected:
    // The mouse look; the event itself is not read: the cursor is.
    void onMouseMove(const SYSTEM::INPUT::inputEvent* event);
    // The screen cursor (y downwards) and the screen height, through the
    // window layer; tests replace them.
    virtual bool readCursor(float& x, float& y) const;
    virtual void placeCursor(int x, int y);
    virtual float screenHeight() const;
    void recentreReference();

    // Screen point (y downwards) the cursor is moved back to after each move.
    MATH::point2<float> mouseReference{0, 0};

private:
    void registerMouse(bool on);
};

} // namespace VYR::CAM
