// How well a caption reads where the screen shows it: the luminance
// contrast between its letters and what lies under them, as a person would
// judge it, from the pixels of a capture.
#pragma once

#include "tests/support/displayFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plat::testing {

// Relative luminance of a pixel (sRGB made linear): 0 black, 1 white.
inline double luminanceOf(const std::array<int, 3>& rgb)
{
    auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

// The contrast ratio (1 to 21) of the letters in the rectangle (capture
// pixels, y up) against its background. The background is the median
// luminance, since letters cover less than half of a caption's box; the
// letters are the pixels that differ most from it, taking the 1/50th
// farthest (at least 3) so that a stray pixel does not decide. 1 when the
// rectangle holds no pixel of the capture.
inline double captionContrast(const Capture& shot, int x0, int y0, int width, int height)
{
    std::vector<double> values;
    for (int y = std::max(0, y0); y < std::min(shot.height, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.width, x0 + width); ++x)
            values.push_back(luminanceOf(shot.rgb(x, y)));
    if (values.empty())
        return 1.0;
    std::vector<double> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double background = sorted[sorted.size() / 2];
    std::sort(values.begin(), values.end(),
        [&](double a, double b) { return std::abs(a - background) > std::abs(b - background); });
    const std::size_t k = std::min(values.size() - 1, std::max<std::size_t>(2, values.size() / 50));
    const double letters = values[k];
    return (std::max(letters, background) + 0.05) / (std::min(letters, background) + 0.05);
}

} // namespace plat::testing
