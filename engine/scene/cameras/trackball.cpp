#include "engine/scene/cameras/trackball.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/math/denseSolvers.h"
#include "engine/math/line3.h"

namespace VYR::CAM {

using point3f = MATH::point3<float>;

namespace {

point3f normalised(point3f v) { return v.normalize(); }

} // namespace

void trackballQuaternionToMatrix(const MATH::quaternion<float>& q, MATH::matrix4<float>& m)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    m.m[0] = 1 - 2 * (y * y + z * z);
    m.m[1] = 2 * (x * y - w * z);
    m.m[2] = 2 * (x * z + w * y);
    m.m[3] = 0;
    m.m[4] = 2 * (x * y + w * z);
    m.m[5] = 1 - 2 * (x * x + z * z);
    m.m[6] = 2 * (y * z - w * x);
    m.m[7] = 0;
    m.m[8] = 2 * (x * z - w * y);
    m.m[9] = 2 * (y * z + w * x);
    m.m[10] = 1 - 2 * (x * x + y * y);
    m.m[11] = 0;
    m.m[12] = m.m[13] = m.m[14] = 0;
    m.m[15] = 1;
}

bool trackballLinePlaneIntersection(const point3f& o, const point3f& d, const MATH::plane3<float>& plane, point3f& out)
{
    const float nd = plane.normal.dot(d);
    if (nd == 0.0f)
        return false;
    const float t = (plane.d - o.dot(plane.normal)) / nd;
    out = o + d * t;
    return true;
}

trackball::trackball() { resetAll(); }

trackball::~trackball() = default;

void trackball::resetMotion()
{
    rotation = quaternionf(1, 0, 0, 0);
    stepRotation = quaternionf(1, 0, 0, 0);
    dragOperation = ROTATE;
    rotationMode = FREE;
    rotationMatrix.setIdentity();
    translation.setZero();
}

void trackball::resetAll()
{
    resetMotion();
    scale = 1.0f;
    moved = false;
    sphere.center.setZero();
    sphere.radius = 0.8f;
}

void trackball::copyFrom(const trackball& other)
{
    resetAll();
    rotationMatrix = other.rotationMatrix;
    rotation = other.rotation;
    translation = other.translation;
    scale = static_cast<float>(other.scale);
}

float trackball::surfaceRadius() const
{
    // The rays live inside the zoom: dividing by the scale keeps the surface's
    // size in world coordinates whatever the zoom.
    return sphere.radius / static_cast<float>(scale);
}

void trackball::beginDrag(int x, int y)
{
    dragStartX = x;
    dragStartY = y;
    moved = false;
    if (dragOperation == ROTATE) {
        anchorPoint = projectOnSurface(eyePoint, localRayOrigin, localRayDirection);
    } else if (dragOperation == PAN) {
        panPlane = panPlaneFromView();
        trackballLinePlaneIntersection(worldRayOrigin, worldRayDirection, panPlane, panPoint);
    }
}

void trackball::drag()
{
    if (dragOperation == ROTATE)
        rotateStep();
    else if (dragOperation == PAN)
        panStep();
}

point3f trackball::projectOnSurface(const point3f& E, const point3f& O, const point3f& D) const
{
    const point3f c = sphere.center;
    const float r = surfaceRadius();
    const point3f n = normalised(E - c);
    const MATH::plane3<float> centrePlane(n, n.dot(c));
    const point3f u = normalised(n.cross(point3f(0, 1, 0)));
    const point3f A = c + (n + u) * (r / std::sqrt(2.0f));

    // The sphere is used inside the circle of radius P on the centre plane,
    // where its 45-degree point A is seen from the eye; Q is A's height there.
    point3f X1 = c;
    trackballLinePlaneIntersection(A, normalised(E - A), centrePlane, X1);
    const float P = (X1 - c).length();
    const float Q = (X1 - A).length();

    // A ray parallel to the centre plane meets it nowhere: the surface point
    // is taken on the ray's origin.
    point3f X2 = O;
    trackballLinePlaneIntersection(O, D, centrePlane, X2);
    const float R = (X2 - c).length();

    if (R < P) {
        point3f far, nearPoint;
        if (MATH::lineSphereIntersectionPoints(MATH::line3<float>(O, D), MATH::sphere3<float>(c, r), far, nearPoint))
            return nearPoint;
        // The ray misses the sphere inside the circle (the eye is off the ray,
        // as with a parallel projection): fall through to the sheet.
    }
    if (R == 0.0f)
        return X2;
    // On the ray, pulled back from the centre plane towards the eye by a height
    // that falls as 1/R; at R = P it is Q, where the sphere ends.
    return X2 - normalised(D) * (Q * P / R);
}

MATH::quaternion<float> trackball::rotationBetween(const point3f& s0, const point3f& s1) const
{
    const float r = surfaceRadius();
    const point3f c = sphere.center;
    if (std::memcmp(&s0, &s1, sizeof(point3f)) == 0)
        return quaternionf(1, 0, 0, 0);
    point3f a = normalised(s0 - c);
    point3f b = normalised(s1 - c);
    if (rotationMode != FREE) {
        point3f k;
        switch (rotationMode) {
        case AXIS_X:
            k = point3f(1, 0, 0);
            break;
        case AXIS_Y:
            k = point3f(0, 1, 0);
            break;
        case AXIS_Z:
            k = point3f(0, 0, 1);
            break;
        case AXIS_GIVEN:
            k = rotationAxis;
            break;
        default:
            return quaternionf(1, 0, 0, 0); // locked or unknown: no rotation
        }
        // The constraint axis turns with the model.
        point3f kt;
        MATH::transformPointProjective(rotationMatrix, k, kt);
        kt.normalize();
        a = a - kt * a.dot(kt);
        b = b - kt * b.dot(kt);
    }
    const point3f axis = b.cross(a);
    // Opposite (or, constrained, axis-parallel) points give no axis: a zero
    // vector part with angle pi would be the zero quaternion and wipe out the
    // accumulated rotation for good.
    if (axis.squaredLength() == 0.0f)
        return quaternionf(1, 0, 0, 0);
    const float w = std::clamp((s0 - s1).length() / (2.0f * r), -1.0f, 1.0f);
    quaternionf q;
    MATH::quaternionFromAxisAngle(axis, 2.0f * std::asin(w), q);
    return q;
}

MATH::plane3<float> trackball::panPlaneFromView() const
{
    const point3f n = normalised(viewDirection);
    return MATH::plane3<float>(n, n.dot(sphere.center));
}

void trackball::rotateStep()
{
    const point3f S = projectOnSurface(eyePoint, localRayOrigin, localRayDirection);
    currentPoint = S;
    stepRotation = quaternionf(1, 0, 0, 0);
    if (std::memcmp(&S, &anchorPoint, sizeof(point3f)) != 0 && rotationMode != LOCKED)
        stepRotation = rotationBetween(anchorPoint, S);
    moved = (S - anchorPoint).length() >= 3.0f;
    anchorPoint = S;
    rotation = rotation * stepRotation;
    // Keep the accumulated rotation a unit quaternion against rounding drift.
    MATH::quaternionRenormalize(rotation);
    trackballQuaternionToMatrix(rotation, rotationMatrix);
}

void trackball::panStep()
{
    point3f X;
    if (!trackballLinePlaneIntersection(worldRayOrigin, worldRayDirection, panPlane, X))
        return;
    translation += X - panPoint;
    panPoint = X;
}

} // namespace VYR::CAM
