// The plain shadow march, without the scratch values of earlier points: each
// visited point marches toward the light until the terrain rises above its
// ray or the sample leaves the grid. It agrees with shadowMap::compute for an
// axis-aligned light with a unit horizontal step, where every sample lands on
// a grid point.
#pragma once

#include <cmath>
#include <vector>

#include "engine/scene/terrain/heightMap.h"

namespace VYR::TEST {

inline std::vector<float> bruteForceShadow(
    const TERRAIN::MAP::heightMap& map, float lx, float ly, float lz, float shadow)
{
    const std::size_t s = map.getWidth();
    std::vector<float> out(s * s, 1.0f);
    const float far = float(s - 1);
    const float stepLength = std::sqrt(lx * lx + lz * lz);
    const float* h = map.getArray();
    auto at = [&](float u, float w) {
        const float u0 = std::floor(u), w0 = std::floor(w);
        const float fu = u - u0, fw = w - w0;
        const std::size_t a = std::size_t(u0), b = std::size_t(w0);
        const std::size_t c = std::size_t(std::ceil(u)), d = std::size_t(std::ceil(w));
        return h[a + s * b] * (1 - fu) * (1 - fw) + h[a + s * d] * (1 - fu) * fw + h[c + s * b] * fu * (1 - fw)
            + h[c + s * d] * fu * fw;
    };
    for (std::size_t Z = 0; Z + 1 < s; ++Z)
        for (std::size_t X = 0; X + 1 < s; ++X) {
            const float hP = h[X + s * Z];
            for (std::size_t k = 1;; ++k) {
                const float u = float(X) - float(k) * lx, w = float(Z) - float(k) * lz;
                if (!(u >= 0.0f && u < far && w >= 0.0f && w < far))
                    break;
                if (at(u, w) > hP + (-ly) * (float(k) * stepLength)) {
                    out[X + s * Z] = shadow;
                    break;
                }
            }
        }
    return out;
}

} // namespace VYR::TEST
