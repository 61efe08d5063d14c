// Out-of-line members of point2, point3 and point4 and their explicit
// instances for int, float and double.
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

// The point-times-matrix members are defined with the matrices and
// instantiated here with the rest of the points.
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"

namespace VYR::MATH {

namespace {
// Component-wise extremes over n points of N components; the first point
// seeds both outputs.
template <class P, int N> void extremes(int n, const P* points, P& min, P& max)
{
    if (n < 1 || points == nullptr)
        return;
    min = points[0];
    max = points[0];
    for (int i = 1; i < n; ++i) {
        for (int c = 0; c < N; ++c) {
            const auto v = points[i][c];
            if (min[c] > v)
                min[c] = v;
            else if (v > max[c])
                max[c] = v;
        }
    }
}
} // namespace

template <class T> const point3<T>& point3<T>::ZERO()
{
    static const point3 p(0, 0, 0);
    return p;
}
template <class T> const point3<T>& point3<T>::UNIT_X()
{
    static const point3 p(1, 0, 0);
    return p;
}
template <class T> const point3<T>& point3<T>::UNIT_Y()
{
    static const point3 p(0, 1, 0);
    return p;
}
template <class T> const point3<T>& point3<T>::UNIT_Z()
{
    static const point3 p(0, 0, 1);
    return p;
}

template <class T> void point2<T>::computeExtremes(int n, const point2* points, point2& min, point2& max)
{
    extremes<point2, 2>(n, points, min, max);
}
template <class T> void point3<T>::computeExtremes(int n, const point3* points, point3& min, point3& max)
{
    extremes<point3, 3>(n, points, min, max);
}
template <class T> void point4<T>::computeExtremes(int n, const point4* points, point4& min, point4& max)
{
    extremes<point4, 4>(n, points, min, max);
}

template <class T> void point2<T>::orthonormalize(point2& u, point2& v)
{
    u.normalize();
    v -= u * u.dot(v);
    v.normalize();
}

template <class T> void point3<T>::orthonormalize(point3& u, point3& v, point3& w)
{
    u.normalize();
    v -= u * u.dot(v);
    v.normalize();
    // Both projections are taken from the w that came in.
    const T uw = u.dot(w);
    const T vw = v.dot(w);
    w -= u * uw + v * vw;
    w.normalize();
}

template <class T> void point3<T>::orthonormalize(point3* uvw) { orthonormalize(uvw[0], uvw[1], uvw[2]); }

template <class T> void point2<T>::generateOrthonormalBasis(point2& u, point2& v, bool unitLengthV)
{
    if (!unitLengthV)
        v.normalize();
    u = v.perp();
}

template <class T> void point3<T>::generateOrthonormalBasis(point3& u, point3& v, point3& w, bool unitLengthW)
{
    if (!unitLengthW)
        w.normalize();
    // Build u in the coordinate plane that avoids w's largest of x and y, so
    // the root below stays away from zero for any unit w.
    if (mathBase<T>::fAbs(w.y) <= mathBase<T>::fAbs(w.x)) {
        const T k = mathBase<T>::invSqrt(w.x * w.x + w.z * w.z);
        u = point3(-w.z * k, T(0), w.x * k);
        v = point3(w.y * u.z, w.z * u.x - w.x * u.z, -w.y * u.x);
    } else {
        const T k = mathBase<T>::invSqrt(w.y * w.y + w.z * w.z);
        u = point3(T(0), w.z * k, -w.y * k);
        v = point3(w.y * u.z - w.z * u.y, -w.x * u.z, w.x * u.y);
    }
}

template class point2<int>;
template class point2<float>;
template class point2<double>;
template class point3<int>;
template class point3<float>;
template class point3<double>;
template class point4<int>;
template class point4<float>;
template class point4<double>;

} // namespace VYR::MATH
