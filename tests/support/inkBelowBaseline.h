// Which part of a one-line text a box shows, read from the screen: the text
// is made of letters that all sit on the baseline (capitals without a tail)
// and of underscores, which alone reach below it. The columns where dark
// pixels go lower than in most columns are the underscores' columns; the
// columns that change between two captures half a blink apart are the
// caret's.
#pragma once

#include "tests/support/displayFixture.h"

#include <algorithm>
#include <map>
#include <vector>

namespace plat::testing {

// The columns x of the rectangle (capture pixels, y up; x0 <= x < x0 +
// width) where two captures differ: what blinks, when the second is taken
// half a blink after the first.
inline std::vector<int> columnsThatDiffer(const Capture& a, const Capture& b, int x0, int y0, int width, int height)
{
    std::vector<int> out;
    for (int x = std::max(0, x0); x < std::min({a.width, b.width, x0 + width}); ++x)
        for (int y = std::max(0, y0); y < std::min({a.height, b.height, y0 + height}); ++y)
            if (a.rgb(x, y) != b.rgb(x, y)) {
                out.push_back(x);
                break;
            }
    return out;
}

// The columns x of the rectangle whose lowest dark pixel lies below the row
// where the lowest dark pixel of most columns lies. The columns in skip
// (the caret's) are left out; so are columns without a dark pixel.
inline std::vector<int> columnsBelowBaseline(
    const Capture& shot, int x0, int y0, int width, int height, const std::vector<int>& skip = {})
{
    std::map<int, int> lowest; // column -> lowest dark row
    for (int x = std::max(0, x0); x < std::min(shot.width, x0 + width); ++x) {
        if (std::find(skip.begin(), skip.end(), x) != skip.end())
            continue;
        for (int y = std::max(0, y0); y < std::min(shot.height, y0 + height); ++y) {
            const auto p = shot.rgb(x, y);
            if (std::max({p[0], p[1], p[2]}) < 100) {
                lowest[x] = y;
                break;
            }
        }
    }
    std::map<int, int> rows; // lowest row -> how many columns
    for (const auto& [x, y] : lowest)
        ++rows[y];
    int baseline = 0, most = 0;
    for (const auto& [y, count] : rows)
        if (count > most) {
            most = count;
            baseline = y;
        }
    std::vector<int> out;
    for (const auto& [x, y] : lowest)
        if (y < baseline)
            out.push_back(x);
    return out;
}

// What a one-line box shows of such a text, from two captures half a blink
// apart, in the rectangle from left to right and from bottom to top
// (capture pixels, y up): the underscores' columns and the caret's.
struct textInView {
    std::vector<int> underscores, caret;
    int left = 0, right = 0;

    // Underscores show, all in the left half, or all in the right half.
    bool underscoresAtLeft() const { return !underscores.empty() && underscores.back() < (left + right) / 2; }
    bool underscoresAtRight() const { return !underscores.empty() && underscores.front() >= (left + right) / 2; }
};

inline textInView readTextInView(const Capture& a, const Capture& b, int left, int bottom, int right, int top)
{
    textInView seen;
    seen.left = left;
    seen.right = right;
    seen.caret = columnsThatDiffer(a, b, left, bottom, right - left, top - bottom);
    seen.underscores = columnsBelowBaseline(a, left, bottom, right - left, top - bottom, seen.caret);
    return seen;
}

} // namespace plat::testing
