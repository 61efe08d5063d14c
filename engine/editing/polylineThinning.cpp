/*
 * Reduces a polyline in two passes that share one tolerance, compared as squares to avoid roots.
 * The radial pass builds a shorter list with the input index of each entry; the Douglas-Peucker
 * pass then marks entries of that list, and the marked ones are written out.
 */
#include "engine/editing/polylineThinning.h"

#include <utility>

namespace VYR::MESH::EDITING {

namespace {

using point = MATH::point3<float>;

float squared(const point& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float dot(const point& a, const point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float squaredDistanceToSegment(const point& p, const point& a, const point& b)
{
    const point d = b - a;
    // t is left unscaled and compared with the squared length. For a = (0,0,0), b = (4,0,0), p =
    // (1,2,0), t = 4 and dd = 16, so the nearest point is a quarter along and the result is 4. If
    // a equals b, t is 0 and the division is never reached.
    const float t = dot(p - a, d);
    if (t <= 0)
        return squared(p - a);
    const float dd = squared(d);
    if (t >= dd)
        return squared(p - b);
    return squared(p - (a + d * (t / dd)));
}

} // namespace

// keep must already reach index last; the two end marks are left to the caller.
void simplifyPolylineDouglasPeucker(
    float tolerance, const point* points, unsigned first, unsigned last, std::vector<unsigned char>& keep)
{
    const float t2 = tolerance * tolerance;
    // The span right of a kept point is handled by the loop, the left one by
    // an explicit stack: no recursion however long the path.
    std::vector<std::pair<unsigned, unsigned>> spans{{first, last}};
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        while (a + 1 < b) {
            float farthest = 0;
            unsigned at = a;
            for (unsigned i = a + 1; i < b; ++i) {
                const float d = squaredDistanceToSegment(points[i], points[a], points[b]);
                if (d > farthest) {
                    farthest = d;
                    at = i;
                }
            }
            // at stays a when every inner point lies on the segment, which ends the span even with
            // zero tolerance.
            if (at == a || !(t2 < farthest))
                break;
            keep[at] = 1;
            spans.emplace_back(a, at);
            a = at;
        }
    }
}

unsigned thinPolyline(float tolerance, const point* points, unsigned count, point* outPoints, unsigned* outIndices)
{
    if (count == 0 || !points)
        return 0;
    const float t2 = tolerance * tolerance;
    std::vector<point> kept{points[0]};
    std::vector<unsigned> index{0};
    for (unsigned i = 1; i < count; ++i) {
        if (squared(points[i] - kept.back()) >= t2) {
            kept.push_back(points[i]);
            index.push_back(i);
        }
    }
    // The last input point is added back even when it is closer than the tolerance to the previous
    // kept one.
    if (index.back() != count - 1) {
        kept.push_back(points[count - 1]);
        index.push_back(count - 1);
    }
    std::vector<unsigned char> keep(kept.size(), 0);
    keep.front() = keep.back() = 1;
    simplifyPolylineDouglasPeucker(tolerance, kept.data(), 0, static_cast<unsigned>(kept.size() - 1), keep);
    unsigned n = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!keep[i])
            continue;
        // kept holds copies and the input is no longer read, so outPoints may be the input array.
        outPoints[n] = kept[i];
        outIndices[n] = index[i];
        ++n;
    }
    return n;
}

} // namespace VYR::MESH::EDITING
