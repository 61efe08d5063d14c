// Transforms of lines and rays, the segment between two points, and the
// ray-line and line-sphere functions of the section tools and the trackball.
#include "engine/math/capsule3.h"
#include "engine/math/denseSolvers.h"
#include "engine/math/line3.h"
#include "engine/math/matrix4.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH {

namespace {

// (x, y, z, w)·M, first three components.
template <class T> point3<T> rowTimes(const point3<T>& p, T w, const matrix4<T>& m)
{
    return (point4<T>(p, w) * m).xyz();
}

} // namespace

template <class T> line3<T> line3<T>::operator*(const matrix4<T>& m) const requires realNumber<T>
{
    return line3(rowTimes(origin, T(1), m), rowTimes(direction, T(0), m));
}

template <class T> line3<T>& line3<T>::operator*=(const matrix4<T>& m) requires realNumber<T>
{
    return *this = *this * m;
}

template <class T> ray3<T> ray3<T>::operator*(const matrix4<T>& m) const requires realNumber<T>
{
    return ray3(rowTimes(origin, T(1), m), rowTimes(direction, T(0), m));
}

template <class T> ray3<T>& ray3<T>::operator*=(const matrix4<T>& m) requires realNumber<T>
{
    return *this = *this * m;
}

template <class T> segment3<T>::segment3(const point3<T>& p0, const point3<T>& p1) requires realNumber<T>
{
    const point3<T> d = p1 - p0;
    direction = d;
    direction.normalize();
    extent = d.length() * T(0.5);
    origin = (p0 + p1) * T(0.5);
}

bool rayLineClosestPoint(const ray3<float>& ray, const line3<float>& line, point3<float>& out)
{
    // The ray as the line through its origin and origin + direction, the
    // second line through a and a + v; s on the second line, t on the ray.
    const point3<float> rayEnd = ray.origin + ray.direction;
    const point3<float> lineEnd = line.origin + line.direction;
    float s, t;
    if (!lineLineClosestParameters(ray.origin, rayEnd, line.origin, lineEnd, s, t))
        return false;
    if (!(t > 0.0f && s > 0.0f))
        return false;
    out = ray.origin + ray.direction * t;
    return true;
}

bool lineSphereIntersectionPoints(
    const line3<float>& line, const sphere3<float>& sphere, point3<float>& out1, point3<float>& out2)
{
    const point3<float>& d = line.direction;
    const point3<float> w = line.origin - sphere.center;
    const float dw = d.dot(w);
    const float dd = d.dot(d);
    const float disc = dw * dw - dd * (w.dot(w) - sphere.radius * sphere.radius);
    if (disc < 0.0f)
        return false;
    const float q = mathBase<float>::sqrt(disc);
    const float k = 1.0f / dd;
    out1 = line.origin + d * (k * (q - dw));
    out2 = line.origin + d * (k * (-dw - q));
    return true;
}

template class line3<int>;
template class line3<float>;
template class line3<double>;
template class ray3<int>;
template class ray3<float>;
template class ray3<double>;
template class segment3<int>;
template class segment3<float>;
template class segment3<double>;
template class capsule3<int>;
template class capsule3<float>;
template class capsule3<double>;

} // namespace VYR::MATH
