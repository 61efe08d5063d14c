// A colour per grid point of a terrain: coloured by height bands, then
// darkened by the shade and shadow factors of the lighting maps. The grid is
// that of the height map it is built for (element x + side * z).
#pragma once

#include "engine/core/color.h"
#include "engine/system/map.h"

namespace VYR::TERRAIN::MAP {

class heightMap;
class shadeMap;
class shadowMap;

class colorMap : public SYSTEM::map<CORE::color> {
public:
    colorMap() = default;
    colorMap(const colorMap&) = default;
    colorMap& operator=(const colorMap&) = default;
    ~colorMap() override = default;

    // Colours the points whose height, truncated toward zero, lies in
    // [low, high) with a ramp of high - low colours from first toward last
    // (entry e moved by e / (high - low - 1); a one-colour ramp is first).
    // Other points keep their colour, so adjacent bands build a scale. False,
    // nothing changed, when either map has no level, the levels differ or
    // low >= high.
    bool setColorHeight(const heightMap& map, const unsigned char& low, const unsigned char& high,
        const CORE::color& first, const CORE::color& last);

    // Red, green and blue times the shadow factor (times shade x shadow),
    // truncated and clamped to 0..255; alpha unchanged. False, nothing
    // changed, when this map has no level or a level differs.
    bool computeColor(const shadowMap& shadow);
    bool computeColor(const shadeMap& shade, const shadowMap& shadow);
};

} // namespace VYR::TERRAIN::MAP
