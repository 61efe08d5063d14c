/*
 * Grows, replaces, compares and transforms a bounding sphere. The overloads taking a
 * boundingVolume switch on its type code and cast to the concrete class, so the code must match
 * the object's real type; an unknown code changes nothing. Setting empties the sphere and then
 * adds, which leaves it null when the source is null or not finite. Boxes are reduced to corner
 * points, so growth ends in the point or the sphere overload of add.
 */
#include "engine/math/sphere3.h"

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/orientedBox3.h"

namespace VYR::MATH {

namespace {

// The largest singular value of m's 3x3 block: the square root of the
// largest eigenvalue of BᵀB, computed in double.
template <class T> double largestSingularValue(const matrix4<T>& m)
{
    matrix3<double> btb(true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                btb(r, c) += double(m(k, r)) * double(m(k, c));
    matrix3<double> rotation, diagonal;
    btb.eigenDecomposition(rotation, diagonal);
    // Reading entry (2, 2) relies on eigenDecomposition putting the largest eigenvalue last.
    const double largest = diagonal(2, 2);
    // Rounding can leave the eigenvalue of a flat matrix slightly below zero; the test keeps it,
    // and a NaN, away from the root.
    return largest > 0.0 ? std::sqrt(largest) : 0.0;
}

} // namespace

template <class T> bool sphere3<T>::operator==(const boundingVolume<T>& v) const
{
    if (v.getType() != 0)
        return false;
    // The cast is valid only because the type code was compared first.
    const auto& s = static_cast<const sphere3&>(v);
    return center == s.center && radius == s.radius;
}

template <class T> void sphere3<T>::set(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        set(static_cast<const sphere3&>(v));
        break;
    case 1:
        set(static_cast<const axisAlignedBox3<T>&>(v));
        break;
    case 2:
        set(static_cast<const orientedBox3<T>&>(v));
        break;
    default:
        break;
    }
}

template <class T> void sphere3<T>::add(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        add(static_cast<const sphere3&>(v));
        break;
    case 1:
        add(static_cast<const axisAlignedBox3<T>&>(v));
        break;
    case 2:
        add(static_cast<const orientedBox3<T>&>(v));
        break;
    default:
        break;
    }
}

template <class T> void sphere3<T>::transform(const matrix4<T>& m)
{
    // A negative radius scaled by 0 would no longer compare below zero, and the null sphere would
    // turn into a point.
    if (isNull())
        return;
    center = center * m;
    radius = T(double(radius) * largestSingularValue(m));
}

template <class T> void sphere3<T>::set(const point3<T>& p)
{
    setNull();
    add(p);
}

// From null, the maximum corner gives radius 0 and the minimum corner then makes the diagonal the
// diameter. In floating point a box from (0, 0, 0) to (2, 4, 4) has diagonal 6 and gives centre
// (1, 2, 2), radius 3.
template <class T> void sphere3<T>::set(const axisAlignedBox3<T>& b)
{
    setNull();
    add(b);
}

template <class T> void sphere3<T>::set(const sphere3& s)
{
    setNull();
    add(s);
}

template <class T> void sphere3<T>::set(const orientedBox3<T>& b)
{
    setNull();
    add(b);
}

template <class T> void sphere3<T>::add(const point3<T>& p)
{
    if (!p.isFinite())
        return;
    if (isNull()) {
        center = p;
        radius = 0;
        return;
    }
    const point3<T> toP = p - center;
    const T d = toP.length();
    if (radius >= d)
        return;
    // Here d exceeds a radius of at least 0, so the division is defined. In floating point, radius
    // 1 and a point 3 away give k = 1/3: the centre moves by 1 and the radius becomes 2, spanning
    // -1 to 3 along that line.
    const T k = (d - radius) / (T(2) * d);
    center += toP * k;
    radius = (d + radius) / T(2);
}

template <class T> void sphere3<T>::add(const axisAlignedBox3<T>& b)
{
    if (b.isNull())
        return;
    add(b.maximum);
    add(b.minimum);
}

template <class T> void sphere3<T>::add(const sphere3& s)
{
    if (s.isNull())
        return;
    if (isNull()) {
        center = s.center;
        radius = s.radius;
        return;
    }
    const point3<T> toS = s.center - center;
    const T d = toS.length();
    // The distance from this centre to the farthest point of s; a radius at least that long
    // already covers s.
    const T reach = d + s.radius;
    if (radius >= reach)
        return;
    if (d != T(0)) {
        const T k = (reach - radius) / (T(2) * d);
        center += toS * k;
        radius = (reach + radius) / T(2);
    } else {
        // With equal centres there is no direction to move in and k would divide by zero; reach is
        // then s.radius, already known to be the larger.
        radius = s.radius;
    }
}

template <class T> void sphere3<T>::add(const orientedBox3<T>& b)
{
    if (b.isNull())
        return;
    point3<T> corners[8];
    b.getVertices(corners);
    for (const point3<T>& c : corners)
        add(c);
}

template class sphere3<int>;
template class sphere3<float>;
template class sphere3<double>;

} // namespace VYR::MATH
