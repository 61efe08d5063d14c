/*
 * Stateless helpers that group a running list of points into pairs for distances or triples for
 * angles, compute the values and format their labels.
 */
#include "app/tools/generalMeasuresMath.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace generalMeasures {

using point3f = VYR::MATH::point3<float>;

unsigned measureCount(unsigned pointCount, int tool) { return tool == ANGLE ? pointCount / 3 : pointCount / 2; }

// Six points give 1,1,0,1,1 for ANGLE and 1,0,1,0,1 otherwise; a trailing incomplete group is
// flagged too.
std::vector<unsigned char> segmentFlags(unsigned pointCount, int tool)
{
    std::vector<unsigned char> flags;
    if (pointCount < 2)
        return flags;
    flags.assign(pointCount - 1, 0);
    for (unsigned i = 0; i + 1 < pointCount; ++i) {
        if (tool == ANGLE)
            // Segments 3k and 3k+1 are the arms; 3k+2 joins two triples.
            flags[i] = i % 3 != 2 ? 1 : 0;
        else
            flags[i] = i % 2 == 0 ? 1 : 0;
    }
    return flags;
}

float distanceValue(const point3f& a, const point3f& b, bool inches)
{
    const float d = (a - b).length();
    return inches ? d * INCHES_PER_MM : d;
}

bool angleValue(const point3f& a, const point3f& apex, const point3f& b, bool radians, float& value)
{
    point3f u = a - apex, v = b - apex;
    const float lu = u.length(), lv = v.length();
    // An arm of length zero has no direction. The negated comparisons also reject NaN, and value
    // stays untouched on failure.
    if (!(lu > 0) || !(lv > 0) || !std::isfinite(lu) || !std::isfinite(lv))
        return false;
    u = u * (1.0f / lu);
    v = v * (1.0f / lv);
    // Rounding can push the cosine of parallel arms slightly past 1, where acos would return NaN.
    const float cosine = std::clamp(u.x * v.x + u.y * v.y + u.z * v.z, -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float pi = 4.0f * std::atan(1.0f);
    value = radians ? angle : angle * 180.0f / pi;
    return true;
}

std::string labelText(float value, const std::string& unit)
{
    std::ostringstream out;
    out << value << ' ' << unit;
    return out.str();
}

} // namespace generalMeasures
