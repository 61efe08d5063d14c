// The interactive state of a trackball camera: turns mouse drags into a
// rotation about the pivot and a pan translation. It works in 3D: the mouse's
// pick ray (computed by the owning trackballNode at every render) meets a
// virtual surface around the pivot, a sphere near the centre that continues as
// a hyperbolic sheet further out (after Bell's trackball, with the sheet
// anchored where the sphere's 45-degree point is seen from the eye), and each
// drag step rotates by the arc between successive surface points. Panning moves
// the scene by the displacement of the point where the mouse ray meets a plane
// through the pivot that faces the viewer.
//
// The trackball reads no mouse: every step uses the rays, eye point and view
// direction that the node stored at its last render.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/mathFields.h"
#include "engine/math/plane3.h"
#include "engine/math/point3.h"
#include "engine/math/quaternion.h"
#include "engine/math/sphere3.h"
#include "engine/system/field.h"

namespace VYR::CAM {

// The rotation matrix of q for row vectors as the trackball composes it: the
// transpose of quaternion::ToMatrix (so p·M turns p by the inverse of q).
void trackballQuaternionToMatrix(const MATH::quaternion<float>& q, MATH::matrix4<float>& m);

// The point o + t·d where the line meets the plane n·p = plane.d (unit n).
// False, out untouched, when n·d is exactly 0; a negative t is accepted.
bool trackballLinePlaneIntersection(const MATH::point3<float>& o, const MATH::point3<float>& d,
    const MATH::plane3<float>& plane, MATH::point3<float>& out);

class trackball {
public:
    using point3f = MATH::point3<float>;
    using quaternionf = MATH::quaternion<float>;

    enum DRAG_OPERATION { ROTATE = 0, PAN = 2, NONE = 3 };
    // 0 free; 1, 2, 3 about the model's x, y, z axis; 4 about rotationAxis;
    // 5 no rotation.
    enum ROTATION_MODE { FREE = 0, AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3, AXIS_GIVEN = 4, LOCKED = 5 };

    // --- construction ---------------------------------------------------------
    // Builds the fields, then resetAll.
    trackball();
    virtual ~trackball();
    // One trackball per node: copy the interactive state with copyFrom.
    trackball(const trackball&) = delete;
    trackball& operator=(const trackball&) = delete;

    // --- resets and copies ----------------------------------------------------
    // Identity rotations and matrix, operation 0, mode 0, no pan, scale 1 and
    // moved false (both notified), sphere centre (0, 0, 0) radius 0.8.
    void resetAll();
    // As resetAll for the rotations, operation, mode, matrix and pan only.
    void resetMotion();
    void resetTranslationVector() { translation.setZero(); }
    // resetAll, then other's rotation (quaternion and matrix), pan and scale
    // (notified).
    void copyFrom(const trackball& other);
    const quaternionf& getRotation() const { return rotation; }

    // --- dragging ------------------------------------------------------------
    // Starts a drag at window (x, y) with the current dragOperation: a rotate
    // anchors on the surface point under the local ray, a pan on the pan plane.
    void beginDrag(int x, int y);
    // One step of the current operation: rotateStep for 0, panStep for 2.
    void drag();
    void rotateStep();
    void panStep();

    // --- the geometry, exposed for the node and for tests ----------------------
    // The surface point under the ray (O, D) as seen from eye E.
    point3f projectOnSurface(const point3f& E, const point3f& O, const point3f& D) const;
    // The rotation carrying surface point s0 to s1 (as the trackball's row-
    // vector matrix applies it), constrained by rotationMode.
    quaternionf rotationBetween(const point3f& s0, const point3f& s1) const;
    // The plane through the sphere centre facing viewDirection.
    MATH::plane3<float> panPlaneFromView() const;

    // --- state (public: the node feeds and reads it) ---------------------------
    int dragOperation = ROTATE;
    int rotationMode = FREE;
    // The mouse ray in the rotated scene's coordinates before zoom and pan.
    point3f localRayOrigin{0, 0, 0};
    point3f localRayDirection{0, 0, 0};
    // Window point (0, 0) at depth 0 in the same space.
    point3f eyePoint{0, 0, 0};
    SYSTEM::field<float> viewportWidth;
    SYSTEM::field<float> viewportHeight;
    // Set by each rotate step: the surface point moved by 3 units or more.
    SYSTEM::field<bool> moved;
    // The node's zoom factor; the surface keeps its world size under zoom.
    SYSTEM::field<float> scale;
    MATH::sphere3<float> sphere;
    point3f currentPoint{0, 0, 0};
    point3f worldRayOrigin{0, 0, 0};
    point3f worldRayDirection{0, 0, 0};
    point3f viewDirection{0, 0, 1};
    // The axis of mode 4, unit length.
    point3f rotationAxis{0, 1, 0};
    MATH::matrix4<float> rotationMatrix;
    point3f translation{0, 0, 0};
    SYSTEM::field<int> dragStartX;
    SYSTEM::field<int> dragStartY;
    point3f anchorPoint{0, 0, 0};
    quaternionf stepRotation{1, 0, 0, 0};
    quaternionf rotation{1, 0, 0, 0};
    point3f panPoint{0, 0, 0};
    MATH::plane3<float> panPlane{point3f(0, 0, 1), 0.0f};

private:
    float surfaceRadius() const;
};

} // namespace VYR::CAM
