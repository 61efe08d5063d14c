// Small helpers of the manipulator tests: rays and a delegate counter.
#pragma once

#include "engine/math/ray3.h"
#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"

namespace manipulator_testing {

using p3 = VYR::MATH::point3<float>;

// A ray from origin along the normalised direction.
inline VYR::MATH::ray3<float> rayAt(p3 origin, p3 direction)
{
    VYR::MATH::ray3<float> r;
    r.origin = origin;
    r.direction = direction.normalize();
    return r;
}

// Counts the calls of the delegate it hands out.
struct counter {
    int n = 0;
    void hit() { ++n; }
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> delegate()
    {
        return VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&counter::hit>(this));
    }
};

} // namespace manipulator_testing
