// Shell and pick-ray nodes.
//
// A shell lets a node that lives in another graph (typically the work view's
// trackball camera, owned by another window's scene controller) act on a
// subtree of this graph without being copied or re-parented: while the shell
// runs, the internal node's traversal walks the shell's children. Tool
// windows draw their models under the view's camera through a shell "cam".
#pragma once

#include "engine/math/mathFields.h"
#include "engine/math/point3.h"
#include "engine/scenegraph/node.h"
#include "engine/system/delegate.h"
#include "engine/system/field.h"

namespace VYR::SYSTEM {
class winBase;
namespace INPUT {
class inputEvent;
}
} // namespace VYR::SYSTEM

namespace VYR::SG {

class shellNode : public node {
public:
    // No internal node; passThrough false (notified).
    shellNode();
    // The node part, internalNode and passThrough's value (not notified).
    shellNode(const shellNode& other);
    // The node assignment, internalNode, passThrough's value (notified).
    shellNode& operator=(const shellNode& other);
    ~shellNode() override;

    // With an internal node and passThrough false: the internal node's
    // update / render with its traversal redirected to this shell's children
    // (this shell's own delegate does not run). Otherwise a plain node.
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override;
    void render(RENDERING::renderingContext* ctx) override;

    // Not owned; must outlive the shell's traversals.
    node* internalNode = nullptr;
    SYSTEM::field<bool> passThrough;
};

// Follows the mouse in its window and, every time it renders, turns the last
// mouse position into a pick ray through the camera, viewport and world
// transform current at its place in the graph: origin on the near plane and
// unit direction towards the far plane, in the world transform's coordinates.
// Picking code reads rayOrigin and rayDirection after a render tick.
//
// The node listens to the window's absolute mouse-move and drag events and
// withdraws them when destroyed; its window must outlive it (a window's scene
// graph dies before the window).
class pickRayNode : public node {
public:
    // Registers onMouseMove for event types 1, 7, 10 and 13 on window (none
    // for a null window). active true, ray and mouse position zero (notified).
    explicit pickRayNode(SYSTEM::winBase* window);
    // The node part and the five fields' values; the copy is not registered.
    pickRayNode(const pickRayNode& other);
    pickRayNode& operator=(const pickRayNode& other);
    // Withdraws the window callbacks.
    ~pickRayNode() override;

    // When active, computes the ray of the last mouse position (relative to
    // the current viewport's origin); then the plain node render.
    void render(RENDERING::renderingContext* ctx) override;

    SYSTEM::field<bool> active;
    SYSTEM::field<MATH::point3<float>> rayOrigin;
    SYSTEM::field<MATH::point3<float>> rayDirection;
    SYSTEM::field<float> mouseX;
    SYSTEM::field<float> mouseY;

private:
    pickRayNode();
    void onMouseMove(const SYSTEM::INPUT::inputEvent* event);
    void registerCallbacks(bool on);

    SYSTEM::winBase* window = nullptr;
};

} // namespace VYR::SG
