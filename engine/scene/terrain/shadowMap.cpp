#include "engine/scene/terrain/shadowMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/terrain/heightMap.h"

namespace VYR::TERRAIN::MAP {

namespace {

// Scratch values per point: 0 not yet visited, -1 lit, a positive value how
// far the shadowing terrain rose above the point's ray to the light.
constexpr float scratchLit = -1.0f;

// Bilinear value of grid g (side s) at (u, w), 0 <= u, w < s - 1.
float bilinear(const float* g, std::size_t s, float u, float w)
{
    const float u0 = std::floor(u), w0 = std::floor(w);
    const float fu = u - u0, fw = w - w0;
    const std::size_t iu0 = std::size_t(u0), iw0 = std::size_t(w0);
    const std::size_t iu1 = std::size_t(std::ceil(u)), iw1 = std::size_t(std::ceil(w));
    return g[iu0 + s * iw0] * (1.0f - fu) * (1.0f - fw) + g[iu0 + s * iw1] * (1.0f - fu) * fw
        + g[iu1 + s * iw0] * fu * (1.0f - fw) + g[iu1 + s * iw1] * fu * fw;
}

} // namespace

bool shadowMap::compute(const heightMap& map, const MATH::point3<float>& light, const float& shadow)
{
    const std::size_t s = map.getWidth();
    if (map.getLevel() < 0 || s < 2 || map.getHeight() != s)
        return false;
    if (!std::isfinite(light.x) || !std::isfinite(light.y) || !std::isfinite(light.z))
        return false;
    if (!set(unsigned(s), unsigned(s), 1.0f))
        return false;

    const float lx = light.x, lz = light.z, rise = -light.y;
    const float far = float(s - 1);
    const float step = std::max(std::fabs(lx), std::fabs(lz));
    // A light without a horizontal step (or one too small to move a sample
    // off the far edge) never leaves a point's own cell: every point is lit.
    if (step == 0.0f || far - step == far)
        return true;
    // After this many steps the dominant coordinate has moved past the grid.
    const std::size_t maxSteps = std::size_t(std::ceil(double(far) / double(step))) + 1;
    const float stepLength = std::sqrt(lx * lx + lz * lz);

    const float* heights = map.getArray();
    std::vector<float> scratch(s * s, 0.0f);
    float* out = array.data();

    // The scratch values meet the heights in one comparison: a lit mark
    // (-1) or an unvisited point (0) must never pass for terrain, and a
    // shadow depth counts up from 0. Heights below 0 are therefore measured
    // from the lowest point, so that a sunken map shades as it would at 0
    // instead of lying in the shadow of its own marks.
    float lowest = 0.0f;
    for (std::size_t i = 0; i < s * s; ++i)
        lowest = std::min(lowest, heights[i]);

    auto march = [&](std::size_t X, std::size_t Z) {
        const std::size_t p = X + s * Z;
        const float hP = heights[p] - lowest;
        for (std::size_t k = 1; k <= maxSteps; ++k) {
            // Sample k taken from the point itself, so rounding does not
            // accumulate along the march.
            const float u = float(X) - float(k) * lx;
            const float w = float(Z) - float(k) * lz;
            if (!(u >= 0.0f && u < far && w >= 0.0f && w < far))
                break;
            const float H = bilinear(heights, s, u, w) - lowest;
            const float B = bilinear(scratch.data(), s, u, w);
            const float R = hP + rise * (float(k) * stepLength);
            const float M = std::max(H, B);
            if (M > R) {
                scratch[p] = M - R;
                out[p] = shadow;
                return;
            }
            if (B > -1.5f && B < -0.5f)
                break; // the sample lies among lit points
        }
        scratch[p] = scratchLit;
    };

    // Visit order: along each axis toward the light's travel, so every
    // sample a march reads lies among points visited before; the dominant
    // axis is the inner loop. The last row and column are never visited.
    const std::size_t n = s - 1;
    auto coord = [n](std::size_t i, bool ascending) { return ascending ? i : n - 1 - i; };
    const bool xAscending = lx >= 0.0f, zAscending = lz >= 0.0f;
    if (std::fabs(lz) < std::fabs(lx)) {
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t i = 0; i < n; ++i)
                march(coord(i, xAscending), coord(j, zAscending));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                march(coord(i, xAscending), coord(j, zAscending));
    }
    return true;
}

} // namespace VYR::TERRAIN::MAP
