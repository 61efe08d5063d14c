// Diffuse light factor per grid point of a terrain: how squarely the
// surface faces the light, from 0 (turned away) to 1.
#pragma once

#include "engine/math/point3.h"
#include "engine/system/map.h"

namespace VYR::TERRAIN::MAP {

class heightMap;

class shadeMap : public SYSTEM::map<float> {
public:
    shadeMap() = default;
    shadeMap(const shadeMap&) = default;
    shadeMap& operator=(const shadeMap&) = default;
    ~shadeMap() override = default;

    // light: the direction the light travels (a sun overhead has y < 0).
    // Every point gets max(0, normal . normalised(-light)). False, nothing
    // changed, when the height map has no level, has not been computed or a
    // light component is not finite.
    bool compute(const heightMap& map, const MATH::point3<float>& light);
};

} // namespace VYR::TERRAIN::MAP
