/*
 * Scales a plane to a unit normal and finds the line shared by two float planes. The intersection
 * sorts out near-parallel planes first, by the dot product of the normals, and solves for a line
 * only when their directions differ. It relies on unit normals and does not normalise its inputs.
 */
#include "engine/math/plane3.h"

namespace VYR::MATH {

template <class T> plane3<T>& plane3<T>::normalize()
{
    const T len = mathBase<T>::sqrt(normal.dot(normal));
    if constexpr (realNumber<T>) {
        const T k = T(1) / len;
        normal *= k;
        d *= k;
    } else {
        // Integer reciprocal: only a truncated length of 1 keeps the plane.
        const T k = len != 0 ? T(1) / len : 0;
        normal *= k;
        d *= k;
    }
    return *this;
}

bool planePlaneIntersectionLine(
    const plane3<float>& a, const plane3<float>& b, int& kind, point3<float>& linePoint, point3<float>& lineDirection)
{
    const float tolerance = mathBase<float>::ZERO_TOLERANCE();
    const float dot = b.normal.dot(a.normal);
    if (std::fabs(dot) >= 1.0 - double(tolerance)) {
        // Opposed normals describe one plane with negated offsets, hence the sum: (0,0,1), 2 and
        // (0,0,-1), -2 give 0.
        const float c = dot >= 0.0f ? b.d - a.d : b.d + a.d;
        if (std::fabs(c) < tolerance) {
            kind = 2;
            return true;
        }
        kind = 0;
        return false;
    }
    const float k = 1.0f / (1.0f - dot * dot);
    // Solves both plane equations for a point ca a.normal + cb b.normal, the line's nearest point
    // to the origin.
    const float cb = (b.d - dot * a.d) * k;
    const float ca = (a.d - dot * b.d) * k;
    linePoint = a.normal * ca + b.normal * cb;
    lineDirection = b.normal.unitCross(a.normal);
    kind = 1;
    return true;
}

template class plane3<int>;
template class plane3<float>;
template class plane3<double>;

} // namespace VYR::MATH
