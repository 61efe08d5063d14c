// Grows the bounds of many points in plain floats and stores them in a box
// once: the same box as adding the points one by one, without the box's
// null checks. As there, a point that is not finite stays out.
#pragma once

#include "engine/math/axisAlignedBox3.h"

#include <algorithm>

namespace VYR::MESH::POSTPROCESSING {

class boxGrowth {
public:
    void add(const MATH::point3<float>& p)
    {
        if (!p.isFinite())
            return;
        if (!any) {
            lo = hi = p;
            any = true;
            return;
        }
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
        hi.z = std::max(hi.z, p.z);
    }
    // The bounds into a null box; a box without points stays null.
    void into(MATH::axisAlignedBox3<float>& box) const
    {
        box.setNull();
        if (any) {
            box.minimum = lo;
            box.maximum = hi;
        }
    }

private:
    MATH::point3<float> lo{0, 0, 0}, hi{0, 0, 0};
    bool any = false;
};

} // namespace VYR::MESH::POSTPROCESSING
