/*
 * Rates each grid point by the dot product of its normal with the direction back to the light. It
 * reads the height map's normals, not its heights, so heightMap::compute has to run first.
 */
#include "engine/scene/terrain/shadeMap.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/terrain/heightMap.h"

namespace VYR::TERRAIN::MAP {

bool shadeMap::compute(const heightMap& map, const MATH::point3<float>& light)
{
    const std::size_t n = std::size_t(map.getWidth()) * map.getHeight();
    if (map.getLevel() < 0 || n == 0 || map.getNormals().size() != n)
        return false;
    if (!std::isfinite(light.x) || !std::isfinite(light.y) || !std::isfinite(light.z))
        return false;
    if (!set(map.getWidth(), map.getHeight(), 0.0f))
        return false;
    MATH::point3<float> d(-light.x, -light.y, -light.z);
    d.normalize();
    const MATH::point3<float>* normals = map.getNormals().data();
    // Light (0, -1, 0) gives d = (0, 1, 0), so flat ground scores 1; negative products, from
    // surfaces facing away, become 0.
    for (std::size_t i = 0; i < n; ++i)
        array[i] = std::max(0.0f, normals[i].dot(d));
    return true;
}

} // namespace VYR::TERRAIN::MAP
