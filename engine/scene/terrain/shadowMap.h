// Cast-shadow factor per grid point of a terrain: 1 where the light reaches
// the point, the caller's shadow value where terrain toward the light rises
// above the ray from the point to the light.
//
// Each point marches toward the light in steps of the light's horizontal
// component, reading heights bilinearly. Points are visited so that every
// point a march passes over has been visited before; a march reuses what the
// earlier marches found (how far below a shadowing ridge a point lies, or
// that it is lit) and so usually ends after a few samples.
#pragma once

#include "engine/math/point3.h"
#include "engine/system/map.h"

namespace VYR::TERRAIN::MAP {

class heightMap;

class shadowMap : public SYSTEM::map<float> {
public:
    shadowMap() = default;
    shadowMap(const shadowMap&) = default;
    shadowMap& operator=(const shadowMap&) = default;
    ~shadowMap() override = default;

    // light: the direction the light travels; each step moves
    // (light.x, light.z) grid units and the ray rises by -light.y per unit
    // of horizontal distance. A light without a horizontal component (or one
    // too small to move a sample) lights every point. The last row and
    // column stay lit. False, nothing changed, when the height map has no
    // level or a light component is not finite.
    bool compute(const heightMap& map, const MATH::point3<float>& light, const float& shadow);
};

} // namespace VYR::TERRAIN::MAP
