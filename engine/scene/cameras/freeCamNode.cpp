/*
 * Flies a camera from on/off inputs: each update turns them into speeds and angles, turns the dir,
 * up and side frame, moves the position and writes both into the view matrix. The path also runs
 * backwards: when the view matrix is assigned, a listener recovers position and frame from it.
 * Rendering brackets the children between a push and a pop on the camera stack. The first-person
 * variant adds mouse look, measured from the window's centre, to which the cursor returns after
 * each movement, and steps along the horizontal heading.
 */
#include "engine/scene/cameras/freeCamNode.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathBase.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputEvent.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winBase.h"
#include "platform/window/window.h"

namespace VYR::CAM {

using point3f = MATH::point3<float>;

namespace {

constexpr float runOutMilliseconds = 250.0f;
// Limit for the sine of the pitch, about 78.5 degrees above or below the horizontal.
constexpr float maxDirY = 0.98f;

} // namespace

// ---- freeCamNode ----------------------------------------------------------------------

freeCamNode::freeCamNode() = default;

freeCamNode::freeCamNode(SYSTEM::winBase* w) : window(w)
{
    for (SYSTEM::field<bool>* input : {&moveLeft, &moveRight, &moveForward, &moveBackward, &moveUp, &moveDown, &lookUp,
             &lookDown, &turnRight, &turnLeft})
        input->V() = false;
    // The sign carries the direction: left, up and forward are positive, their opposites negative.
    // The run-out in advance relies on this to tell when a speed has reached zero.
    setVelocity(1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f);
    value0 = 0.0f;
    value1 = 0.0f;
    value2 = -3.0f;
    view() = matrix4f::IDENTITY();
    proj() = matrix4f::IDENTITY();
    // The identity view gives dir (0, 0, 1), up (0, 1, 0) and side (-1, 0, 0).
    frameFromView(view().cV().m);
    // Registered after the identity was assigned; a listener already in place would have reset the
    // position to the origin and lost the -3.
    view().registerEventOnChangeValue(
        SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&freeCamNode::onViewValueChange>(this)));
}

freeCamNode::freeCamNode(const freeCamNode& other) : cameraState(other) { copyMembers(other); }

freeCamNode& freeCamNode::operator=(const freeCamNode& other)
{
    if (this != &other) {
        cameraState::operator=(other);
        copyMembers(other);
    }
    return *this;
}

freeCamNode::~freeCamNode() = default;

void freeCamNode::copyMembers(const freeCamNode& o)
{
    using B = SYSTEM::field<bool>;
    using F = SYSTEM::field<float>;
    const std::pair<B*, const B*> bools[]
        = {{&moveLeft, &o.moveLeft}, {&moveRight, &o.moveRight}, {&moveForward, &o.moveForward},
            {&moveBackward, &o.moveBackward}, {&moveUp, &o.moveUp}, {&moveDown, &o.moveDown}, {&lookUp, &o.lookUp},
            {&lookDown, &o.lookDown}, {&turnRight, &o.turnRight}, {&turnLeft, &o.turnLeft}};
    for (auto [to, from] : bools)
        to->V() = static_cast<bool>(*from);
    const std::pair<F*, const F*> floats[] = {{&velocityLeft, &o.velocityLeft}, {&velocityRight, &o.velocityRight},
        {&velocityUp, &o.velocityUp}, {&velocityDown, &o.velocityDown}, {&velocityForward, &o.velocityForward},
        {&velocityBackward, &o.velocityBackward}};
    for (auto [to, from] : floats)
        to->V() = static_cast<float>(*from);
    step = o.step;
    pitchStep = o.pitchStep;
    yawStep = o.yawStep;
    rotationSensitivity = o.rotationSensitivity;
    velocity = o.velocity;
    mouseDeltaX = o.mouseDeltaX;
    mouseDeltaY = o.mouseDeltaY;
    runOut = o.runOut;
    up = o.up;
    dir = o.dir;
    side = o.side;
}

void freeCamNode::setVelocity(float left, float upward, float forward, float right, float down, float backward)
{
    velocityLeft = left;
    velocityUp = upward;
    velocityForward = forward;
    velocityRight = right;
    velocityDown = down;
    velocityBackward = backward;
}

point3f freeCamNode::getPosition() const
{
    return point3f(static_cast<float>(value0), static_cast<float>(value1), static_cast<float>(value2));
}

void freeCamNode::addToPosition(const point3f& d)
{
    value0.V() += d.x;
    value1.V() += d.y;
    value2.V() += d.z;
}

void freeCamNode::translate(float x, float y, float z) { addToPosition(side * x + up * y + dir * z); }

void freeCamNode::rotate(float pitch, float yaw)
{
    const float cy = static_cast<float>(std::cos(static_cast<double>(yaw)));
    const float sy = static_cast<float>(std::sin(static_cast<double>(yaw)));
    // Yaw turns about the world's vertical and leaves dir.y alone: with a yaw of π/2, (0, 0, 1)
    // becomes (1, 0, 0).
    const point3f d(dir.x * cy + dir.z * sy, dir.y, -dir.x * sy + dir.z * cy);

    // Axis-angle rotation about side, applied to the column vector d.
    const float c = static_cast<float>(std::cos(static_cast<double>(pitch)));
    const float s = static_cast<float>(std::sin(static_cast<double>(pitch)));
    const float t = 1 - c;
    const float sx = side.x, sY = side.y, sz = side.z;
    dir.x = (c + t * sx * sx) * d.x + (t * sx * sY - s * sz) * d.y + (t * sx * sz + s * sY) * d.z;
    dir.y = (t * sx * sY + s * sz) * d.x + (c + t * sY * sY) * d.y + (t * sY * sz - s * sx) * d.z;
    dir.z = (t * sx * sz - s * sY) * d.x + (t * sY * sz + s * sx) * d.y + (c + t * sz * sz) * d.z;

    // The view never turns over. The limit holds for the unit direction: a
    // clamp before normalising alone lets continued pitching creep up to the
    // vertical, where side and up vanish.
    dir.normalize();
    if (std::fabs(dir.y) > maxDirY) {
        point3f h(dir.x, 0, dir.z);
        // side still holds (-dir.z, 0, dir.x) of the last frame, so swapping its parts back
        // recovers that heading; normalising a zero vector would give none.
        if (h.squaredLength() == 0) // straight up or down: keep the last heading
            h = point3f(side.z, 0, -side.x);
        h.normalize();
        // About 0.199, the cosine that goes with 0.98, so the limited dir has unit length again.
        const float horizontal = std::sqrt(1 - maxDirY * maxDirY);
        dir = point3f(h.x * horizontal, dir.y > 0 ? maxDirY : -maxDirY, h.z * horizontal);
    }
    Adjust();
}

void freeCamNode::Adjust()
{
    dir.normalize();
    side = point3f(-dir.z, 0, dir.x); // dir × (0, 1, 0), its length the pitch's cosine
    // Must follow the new side and dir. It is normalised because side is shorter than 1 whenever
    // the camera is pitched.
    up = side.cross(dir).normalize();
}

void freeCamNode::GetMatrix(float* m) const
{
    // Points opposite to side but has unit length, as up and dir are perpendicular unit vectors;
    // side itself would scale the matrix by the pitch's cosine.
    const point3f a = up.cross(dir);
    const point3f p = getPosition();
    // Each axis fills every fourth element, and the last row holds the position projected on the
    // axes, negated. With the starting frame and position (0, 0, -3), element 14 is 3.
    const float values[16]
        = {a.x, up.x, dir.x, 0, a.y, up.y, dir.y, 0, a.z, up.z, dir.z, 0, -p.dot(a), -p.dot(up), -p.dot(dir), 1};
    std::copy(values, values + 16, m);
}

void freeCamNode::frameFromView(const float* m)
{
    // Reads the elements where GetMatrix puts dir and up; normalising drops any scale in an
    // assigned matrix.
    dir = point3f(m[2], m[6], m[10]).normalize();
    up = point3f(m[1], m[5], m[9]).normalize();
    side = dir.cross(up).normalize();
}

void freeCamNode::onViewValueChange()
{
    const float* m = view().cV().m;
    // Undoes the projection in GetMatrix by multiplying the last row with the transposed rotation,
    // which is its inverse only while the axes are perpendicular and of unit length. An identity
    // rotation with element 14 at 3 gives value2 -3.
    value0.V() = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
    value1.V() = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
    value2.V() = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
    frameFromView(m);
}

void freeCamNode::advance(SYSTEM::updateContext* uctx, bool mouseLook)
{
    // Inputs to speeds; when both inputs of an axis are on, the second wins.
    if (moveLeft) {
        velocity.x = velocityLeft;
        // runOut remembers which input set the speed, 1 for the positive and -1 for the negative
        // one, so the decay below still knows the rate after release.
        runOut.x = 1;
    }
    if (moveRight) {
        velocity.x = velocityRight;
        runOut.x = -1;
    }
    if (moveForward) {
        velocity.z = velocityForward;
        runOut.z = 1;
    }
    if (moveBackward) {
        velocity.z = velocityBackward;
        runOut.z = -1;
    }
    if (moveUp) {
        velocity.y = velocityUp;
        runOut.y = 1;
    }
    if (moveDown) {
        velocity.y = velocityDown;
        runOut.y = -1;
    }
    // Without an update context no time passes: nothing moves or decays, though the inputs still
    // set the speeds.
    const float elapsed = uctx ? static_cast<float>(static_cast<unsigned int>(uctx->updateElapsedTime)) : 0.0f;
    const float dt = elapsed / 1000.0f;
    if (lookUp)
        pitchStep = rotationSensitivity * dt;
    if (lookDown)
        pitchStep = -rotationSensitivity * dt;
    if (turnRight)
        yawStep = rotationSensitivity * dt;
    if (turnLeft)
        yawStep = -rotationSensitivity * dt;
    step = velocity * dt;

    if (mouseLook) {
        pitchStep += mouseDeltaY * rotationSensitivity * dt;
        yawStep -= mouseDeltaX * rotationSensitivity * dt;
    }
    rotate(pitchStep, yawStep);
    translate(step.x, step.y, step.z);
    // Written through V(), which does not notify, so onViewValueChange does not recompute the
    // position and frame this matrix came from.
    GetMatrix(view().V().m);
    // The angles count for one frame. Left standing, they would keep the camera turning after a
    // key is released or the mouse stops.
    mouseDeltaX = mouseDeltaY = pitchStep = yawStep = 0;

    // A released input lets its speed fall linearly to zero within 250 ms.
    const SYSTEM::field<float>* positive[3] = {&velocityLeft, &velocityUp, &velocityForward};
    const SYSTEM::field<float>* negative[3] = {&velocityRight, &velocityDown, &velocityBackward};
    for (int axis = 0; axis < 3; ++axis) {
        float& v = velocity[axis];
        float& r = runOut[axis];
        // Held inputs decay here too, but the next call restores full speed before it moves. At
        // speed 1 and 50 ms a frame, v loses 0.2 each time and is gone after about five frames;
        // reaching or crossing zero clears both values, so the camera never drifts backwards.
        if (r == 1) {
            v += elapsed * (-static_cast<float>(*positive[axis]) / runOutMilliseconds);
            if (v <= 0)
                v = r = 0;
        } else if (r == -1) {
            v += elapsed * (-static_cast<float>(*negative[axis]) / runOutMilliseconds);
            if (v >= 0)
                v = r = 0;
        }
    }
}

void freeCamNode::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    // Runs before the base update, so that the latter finds this frame's view matrix.
    advance(uctx, false);
    cameraState::update(ctx, uctx);
}

void freeCamNode::render(RENDERING::renderingContext* ctx)
{
    RENDERING::cameraStack* cameras = ctx ? ctx->getCameraStack() : nullptr;
    // Also catches a null ctx, which is why ctx can be dereferenced below.
    if (!cameras) {
        SG::node::render(ctx);
        return;
    }
    cameras->pushCameraState(this, true);
    // Comes after the push, with this camera on the stack, and before the children render.
    if (RENDERING::renderer* r = ctx->getRenderer())
        r->updateFrustum();
    SG::node::render(ctx);
    cameras->popCameraState(true);
}

// ---- firstPersonCamNode ---------------------------------------------------------------

firstPersonCamNode::firstPersonCamNode(SYSTEM::winBase* w) : freeCamNode(w)
{
    // The reference must exist before the callback does, since the first mouse event is measured
    // against it.
    recentreReference();
    registerMouse(true);
}

firstPersonCamNode::firstPersonCamNode(const firstPersonCamNode& other)
    : freeCamNode(other)
    , mouseReference(other.mouseReference)
{
}

firstPersonCamNode& firstPersonCamNode::operator=(const firstPersonCamNode& other)
{
    freeCamNode::operator=(other);
    mouseReference = other.mouseReference;
    return *this;
}

// The registered delegate holds this object's address, so it has to go before the object does.
firstPersonCamNode::~firstPersonCamNode() { registerMouse(false); }

void firstPersonCamNode::registerMouse(bool on)
{
    if (!window)
        return;
    auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<&firstPersonCamNode::onMouseMove>(this);
    if (on)
        window->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE, d);
    else
        window->unRegisterInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE, d);
}

void firstPersonCamNode::recentreReference()
{
    if (!window)
        return;
    const MATH::point2<float> centre = window->getAbsoluteBaricenter();
    // Turns the vertical axis over to match the cursor's: on a screen 1080 high, a centre at y 400
    // becomes 680.
    mouseReference = MATH::point2<float>(centre.x, screenHeight() - centre.y);
}

void firstPersonCamNode::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    advance(uctx, true);
    cameraState::update(ctx, uctx);
}

void firstPersonCamNode::translate(float x, float y, float z)
{
    // Dropping dir.y before normalising keeps the walking speed independent of pitch: dir (0, 0.6,
    // 0.8) steps along (0, 0, 1). The pitch limit in rotate keeps this vector from being zero.
    point3f h(dir.x, 0, dir.z);
    h.normalize();
    addToPosition(side * x + point3f(0, y, 0) + h * z);
}

void firstPersonCamNode::onMouseMove(const SYSTEM::INPUT::inputEvent*)
{
    if (disabled)
        return;
    float cx, cy;
    if (!readCursor(cx, cy))
        return;
    // Negated because advance subtracts mouseDeltaX: a cursor 10 pixels to the right gives dx -10
    // and so a positive yaw, as turnRight does.
    const float dx = -(cx - mouseReference.x);
    const float dy = -(cy - mouseReference.y);
    if (dx == 0 && dy == 0)
        return; // the movement of our own re-centring
    const float pi = MATH::mathBase<float>::PI();
    // A pixel counts as one degree, converted to radians, before advance scales it by sensitivity
    // and time; 10 pixels give about 0.175.
    mouseDeltaX = dx * pi / 180;
    mouseDeltaY = dy * pi / 180;
    // The centre is taken afresh, as the window may have moved, and only then is the cursor sent
    // there; the other order would aim at the old centre.
    recentreReference();
    placeCursor(static_cast<int>(mouseReference.x), static_cast<int>(mouseReference.y));
}

bool firstPersonCamNode::readCursor(float& x, float& y) const
{
    plat::win::POINT p{};
    if (!plat::window::getCursorPos(p))
        return false;
    x = static_cast<float>(p.x);
    y = static_cast<float>(p.y);
    return true;
}

void firstPersonCamNode::placeCursor(int x, int y) { plat::window::setCursorPos(x, y); }

float firstPersonCamNode::screenHeight() const { return static_cast<float>(plat::window::screenSize().y); }

} // namespace VYR::CAM
