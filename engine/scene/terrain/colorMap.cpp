/*
 * Paints a terrain's grid points by height, then dims them in place by lighting factors. Band
 * painting overwrites a point's colour, while darkening multiplies whatever colour is there, so
 * bands go first and a second darkening compounds the first: channel 200 at factor 0.5 becomes
 * 100, then 50. Maps whose grids do not match are refused before a colour is touched.
 */
#include "engine/scene/terrain/colorMap.h"

#include <vector>

#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/shadeMap.h"
#include "engine/scene/terrain/shadowMap.h"
#include "engine/scene/terrain/terrainMapsInternal.h"

namespace VYR::TERRAIN::MAP {

namespace {

// Truncated and clamped to a byte, so a factor above 1 saturates instead of
// wrapping; NaN gives 0.
unsigned char scaledChannel(unsigned char c, float f)
{
    const float v = float(c) * f;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (unsigned char)v;
}

void darken(CORE::color& c, float f)
{
    c.r = scaledChannel(c.r, f);
    c.g = scaledChannel(c.g, f);
    c.b = scaledChannel(c.b, f);
}

} // namespace

bool colorMap::setColorHeight(const heightMap& map, const unsigned char& low, const unsigned char& high,
    const CORE::color& first, const CORE::color& last)
{
    if (!detail::sameGrid(*this, map) || low >= high)
        return false;
    // At least 1 after the check above. Low 10 and high 14 give four entries, moved by 0, 1/3, 2/3
    // and 1; with a single entry the loop is skipped, so k - 1 is never a zero divisor.
    const int k = int(high) - int(low);
    std::vector<CORE::color> ramp(std::size_t(k), first);
    for (int e = 1; e < k; ++e)
        ramp[std::size_t(e)].lerp(last, float(e) / float(k - 1));

    const float* heights = map.getArray();
    CORE::color* out = array.data();
    const std::size_t n = array.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float h = heights[i];
        // Only heights whose truncation can be a byte; NaN fails here too.
        if (!(h > -1.0f && h < 256.0f))
            continue;
        const int t = int(h);
        if (t >= int(low) && t < int(high))
            out[i] = ramp[std::size_t(t - int(low))];
    }
    return true;
}

bool colorMap::computeColor(const shadowMap& shadow)
{
    if (!detail::sameGrid(*this, shadow))
        return false;
    const float* f = shadow.getArray();
    for (std::size_t i = 0; i < array.size(); ++i)
        darken(array[i], f[i]);
    return true;
}

bool colorMap::computeColor(const shadeMap& shade, const shadowMap& shadow)
{
    if (!detail::sameGrid(shade, shadow) || !detail::sameGrid(*this, shadow))
        return false;
    const float* a = shade.getArray();
    const float* b = shadow.getArray();
    // Multiplying the factors first means one truncation: channel 3 with 0.9 and 0.9 gives 2,
    // while two separate darkenings would give 1.
    for (std::size_t i = 0; i < array.size(); ++i)
        darken(array[i], a[i] * b[i]);
    return true;
}

} // namespace VYR::TERRAIN::MAP
