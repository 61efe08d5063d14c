#include "engine/rendering/renderer.h"

#include "engine/math/point3.h"

namespace VYR::RENDERING {

// The projections go through the current viewport, camera and transform
// states, whose classes come with the rendering context; until then they
// leave their output unchanged.
renderer::point3f& renderer::project(const point3f& in, point3f& out) const
{
    return out;
}

renderer::point3f& renderer::unproject(const point3f& in, point3f& out) const
{
    return out;
}

void renderer::pickRay(int x, int y, point3f& origin, point3f& direction) {}

} // namespace VYR::RENDERING
