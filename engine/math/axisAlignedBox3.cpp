/*
 * Implements the parts of the box that need the sphere, oriented box or matrix types. A volume
 * known only by its base class is dispatched on its type code to a typed overload. Every typed set
 * empties the receiver and then adds, so the growth rules live in the add overloads, which reduce
 * their argument to corner points.
 */
#include "engine/math/axisAlignedBox3.h"

#include "engine/math/matrix4.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH {

template <class T> bool axisAlignedBox3<T>::operator==(const boundingVolume<T>& v) const
{
    // The type code must match first, because the cast below is unchecked.
    if (v.getType() != 1)
        return false;
    const auto& b = static_cast<const axisAlignedBox3&>(v);
    return minimum == b.minimum && maximum == b.maximum;
}

template <class T> void axisAlignedBox3<T>::set(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        set(static_cast<const sphere3<T>&>(v));
        break;
    case 1:
        set(static_cast<const axisAlignedBox3&>(v));
        break;
    case 2:
        set(static_cast<const orientedBox3<T>&>(v));
        break;
    // An unknown type code leaves the receiver as it was, not null.
    default:
        break;
    }
}

template <class T> void axisAlignedBox3<T>::add(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        add(static_cast<const sphere3<T>&>(v));
        break;
    case 1:
        add(static_cast<const axisAlignedBox3&>(v));
        break;
    case 2:
        add(static_cast<const orientedBox3<T>&>(v));
        break;
    default:
        break;
    }
}

template <class T> void axisAlignedBox3<T>::transform(const matrix4<T>& m)
{
    // The corners of a null box would otherwise be added as points and make it a real box.
    if (isNull())
        return;
    point3<T> corners[8];
    getVertices(corners);
    // The corners must be copied out before this, since add then grows the emptied receiver.
    setNull();
    for (const point3<T>& c : corners)
        add(c * m);
}

template <class T> void axisAlignedBox3<T>::set(const axisAlignedBox3& b)
{
    setNull();
    add(b);
}

template <class T> void axisAlignedBox3<T>::set(const sphere3<T>& s)
{
    setNull();
    add(s);
}

template <class T> void axisAlignedBox3<T>::set(const orientedBox3<T>& b)
{
    setNull();
    add(b);
}

template <class T> void axisAlignedBox3<T>::add(const axisAlignedBox3& b)
{
    // Corner by corner, so that a corner that is not finite stays out.
    if (b.isNull())
        return;
    add(b.minimum);
    add(b.maximum);
}

template <class T> void axisAlignedBox3<T>::add(const sphere3<T>& s)
{
    if (s.isNull())
        return;
    // Two opposite corners fix all six bounds: centre (1, 0, 0) with radius 2 gives (-1, -2, -2)
    // to (3, 2, 2).
    const point3<T> r(s.radius, s.radius, s.radius);
    add(s.center + r);
    add(s.center - r);
}

template <class T> void axisAlignedBox3<T>::add(const orientedBox3<T>& b)
{
    if (b.isNull())
        return;
    point3<T> corners[8];
    b.getVertices(corners);
    for (const point3<T>& c : corners)
        add(c);
}

template <class T> T axisAlignedBox3<T>::minDim() const
{
    const point3<T> d = dim();
    T r = d.x;
    if (d.y < r)
        r = d.y;
    if (d.z < r)
        r = d.z;
    return r;
}

template <class T> T axisAlignedBox3<T>::maxDim() const
{
    // Differences are signed, so after setNull the result is -2, not 0.
    const point3<T> d = dim();
    T r = d.x;
    if (d.y > r)
        r = d.y;
    if (d.z > r)
        r = d.z;
    return r;
}

// The bodies are visible only here, so another element type needs its own line here.
template class axisAlignedBox3<int>;
template class axisAlignedBox3<float>;
template class axisAlignedBox3<double>;

} // namespace VYR::MATH
