/*
 * Converts points between world and window space and builds picking rays from window positions.
 * The matrix overloads do the arithmetic; those taking transform and camera states unpack their
 * matrices, and the member versions supply the renderer's current states to these. A picking ray
 * is two unproject calls at different depths, so it follows the same conventions as unproject.
 */
#include "engine/rendering/renderer.h"

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"

namespace VYR::RENDERING {

using point4f = MATH::point4<float>;

renderer::point3f& renderer::project(const matrix4f& world, const matrix4f& view, const matrix4f& projection,
    const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out)
{
    // The product runs world, view, projection; the transpose then suits it to multiplying a point
    // on its right.
    matrix4f m = (world * view) * projection;
    m.setTranspose();
    const point4f c = m * point4f(in.x, in.y, in.z, 1.0f);
    const float s = c.w == 0.0f ? 1.0f : 1.0f / c.w;
    const float nx = c.x * s, ny = c.y * s, nz = c.z * s;
    // Maps -1 to 1 onto 0 to the width: nx 0.5 in a viewport 800 wide gives 800 * 1.5 * 0.5 = 600.
    // The input was fully read above, so in and out may be the same point.
    out.x = static_cast<float>(static_cast<int>(viewport.computedWidth)) * (nx + 1.0f) * 0.5f;
    out.y = static_cast<float>(static_cast<int>(viewport.computedHeight)) * (ny + 1.0f) * 0.5f;
    out.z = (nz + 1.0f) * 0.5f;
    return out;
}

renderer::point3f& renderer::unproject(const matrix4f& world, const matrix4f& view, const matrix4f& projection,
    const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out)
{
    // Both sizes are divisors below and must not be 0.
    const double w = static_cast<int>(viewport.computedWidth);
    const double h = static_cast<int>(viewport.computedHeight);
    // Undoes the mapping in project: x 600 of 800 gives 2 * 600 / 800 - 1 = 0.5.
    const float nx = static_cast<float>(2.0 * in.x / w - 1.0);
    const float ny = static_cast<float>(2.0 * in.y / h - 1.0);
    const float nz = 2.0f * in.z - 1.0f;
    // The inverse of a product is the product of the inverses in reverse order, hence projection
    // first and world last.
    matrix4f m = (projection.getInverse() * view.getInverse()) * world.getInverse();
    m.setTranspose();
    const point4f c = m * point4f(nx, ny, nz, 1.0f);
    // With w exactly 0 the undivided coordinates are returned, which avoids infinities.
    if (c.w == 0.0f) {
        out.x = c.x;
        out.y = c.y;
        out.z = c.z;
    } else {
        out.x = c.x / c.w;
        out.y = c.y / c.w;
        out.z = c.z / c.w;
    }
    return out;
}

void renderer::pickRay(int x, int y, const matrix4f& world, const matrix4f& view, const matrix4f& projection,
    const RENDERSTATE::viewportstate& viewport, point3f& origin, point3f& direction)
{
    point3f farPoint;
    // Depth 0 puts the origin on the near plane and depth 1 gives a point on the far plane, so the
    // direction leads into the scene.
    unproject(world, view, projection, viewport, point3f(static_cast<float>(x), static_cast<float>(y), 0.0f), origin);
    unproject(world, view, projection, viewport, point3f(static_cast<float>(x), static_cast<float>(y), 1.0f), farPoint);
    direction = farPoint - origin;
    direction.normalize();
}

renderer::point3f& renderer::project(const transformState& transform, const cameraState& camera,
    const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out)
{
    return project(transform.world().cV(), camera.view().cV(), camera.proj().cV(), viewport, in, out);
}

renderer::point3f& renderer::unproject(const transformState& transform, const cameraState& camera,
    const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out)
{
    return unproject(transform.world().cV(), camera.view().cV(), camera.proj().cV(), viewport, in, out);
}

// The states come in a different order here than in project and unproject.
void renderer::pickRay(int x, int y, const RENDERSTATE::viewportstate& viewport, const cameraState& camera,
    const transformState& transform, point3f& origin, point3f& direction)
{
    pickRay(x, y, transform.world().cV(), camera.view().cV(), camera.proj().cV(), viewport, origin, direction);
}

renderer::point3f& renderer::project(const point3f& in, point3f& out) const
{
    return project(getCurrentTransformState(), getCurrentCameraState(), getCurrentViewportState(), in, out);
}

renderer::point3f& renderer::unproject(const point3f& in, point3f& out) const
{
    return unproject(getCurrentTransformState(), getCurrentCameraState(), getCurrentViewportState(), in, out);
}

void renderer::pickRay(int x, int y, point3f& origin, point3f& direction)
{
    // The ray depends on the states last applied, so the camera, transform and viewport must be
    // set before picking.
    pickRay(x, y, getCurrentViewportState(), getCurrentCameraState(), getCurrentTransformState(), origin, direction);
}

} // namespace VYR::RENDERING
