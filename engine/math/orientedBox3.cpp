/*
 * Keeps a box as a centre, three axes and a half-length along each, and fits it round other
 * volumes or moves it by a matrix. The overloads taking a general volume pick a typed overload by
 * the type number. Spheres and aligned boxes are first converted to oriented form, so all merging
 * ends in the overload for two oriented boxes. That one averages the orientations and measures the
 * corners of both boxes along the averaged axes.
 */
#include "engine/math/orientedBox3.h"

#include <type_traits>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH {

template <class T> bool orientedBox3<T>::operator==(const boundingVolume<T>& v) const
{
    // The type number must be checked before the cast, which does no check itself.
    if (v.getType() != 2)
        return false;
    const auto& b = static_cast<const orientedBox3&>(v);
    // Compares the stored form exactly: the same solid with two axes swapped or one negated counts
    // as different.
    return center == b.center && extents == b.extents && axes[0] == b.axes[0] && axes[1] == b.axes[1]
        && axes[2] == b.axes[2];
}

template <class T> void orientedBox3<T>::set(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        set(static_cast<const sphere3<T>&>(v));
        break;
    case 1:
        set(static_cast<const axisAlignedBox3<T>&>(v));
        break;
    case 2:
        set(static_cast<const orientedBox3&>(v));
        break;
    // Any other type number leaves the box as it was.
    default:
        break;
    }
}

template <class T> void orientedBox3<T>::add(const boundingVolume<T>& v)
{
    switch (v.getType()) {
    case 0:
        add(static_cast<const sphere3<T>&>(v));
        break;
    case 1:
        add(static_cast<const axisAlignedBox3<T>&>(v));
        break;
    case 2:
        add(static_cast<const orientedBox3&>(v));
        break;
    default:
        break;
    }
}

template <class T> void orientedBox3<T>::transform(const matrix4<T>& m)
{
    if (isNull())
        return;
    center = center * m;
    for (int i = 0; i < 3; ++i) {
        const point3<T>& a = axes[i];
        // Row vector times the upper 3x3 block; row 3 is left out because an axis is a direction
        // and must not be translated.
        point3<T> image(a.x * m(0, 0) + a.y * m(1, 0) + a.z * m(2, 0), a.x * m(0, 1) + a.y * m(1, 1) + a.z * m(2, 1),
            a.x * m(0, 2) + a.y * m(1, 2) + a.z * m(2, 2));
        // Scale moves into the extent before normalize() removes it from image: an axis stretched
        // to length 2 doubles its extent.
        extents[i] *= image.length();
        axes[i] = image.normalize();
    }
}

template <class T> void orientedBox3<T>::set(const axisAlignedBox3<T>& b)
{
    if (b.isNull()) {
        setNull();
        return;
    }
    center = (b.minimum + b.maximum) * T(0.5);
    const point3<T> d = b.dim();
    const point3<T> edges[3] = {point3<T>(d.x, 0, 0), point3<T>(0, d.y, 0), point3<T>(0, 0, d.z)};
    for (int i = 0; i < 3; ++i) {
        axes[i] = edges[i];
        axes[i].normalize();
        extents[i] = edges[i].length() / T(2);
    }
}

template <class T> void orientedBox3<T>::set(const sphere3<T>& s)
{
    // Goes through the aligned box round the sphere, so the result has extra room at its corners.
    axisAlignedBox3<T> box;
    box.add(s);
    set(box);
}

template <class T> void orientedBox3<T>::add(const axisAlignedBox3<T>& b)
{
    orientedBox3 converted;
    converted.set(b);
    add(converted);
}

template <class T> void orientedBox3<T>::add(const sphere3<T>& s)
{
    orientedBox3 converted;
    converted.set(s);
    add(converted);
}

template <class T> void orientedBox3<T>::add(const orientedBox3& b)
{
    if (b.isNull())
        return;
    // The first box added is copied whole, orientation included.
    if (isNull()) {
        *this = b;
        return;
    }
    point3<T> c = (center + b.center) * T(0.5);

    // The orientation: the normalised mean of the two as quaternions, on the
    // same side of the sphere. Integer quaternions are zero, so the int
    // instance keeps the world axes.
    point3<T> merged[3] = {point3<T>(1, 0, 0), point3<T>(0, 1, 0), point3<T>(0, 0, 1)};
    if constexpr (!std::is_same_v<T, int>) {
        const quaternion<T> q0(axes);
        quaternion<T> q1(b.axes);
        // Both signs give the same rotation, but opposite ones could cancel in the sum. With unit
        // quaternions and a dot product of at least 0, the sum's squared length is at least 2, so
        // the division below is sound.
        if (q0.dot(q1) < T(0))
            q1 = -q1;
        quaternion<T> q = q0 + q1;
        q *= T(1) / q.length();
        q.toRotationMatrix(merged);
    }

    // Bounds of both boxes' corners projected on the new axes, relative to c
    // (which lies between the centres, so the range always holds 0).
    point3<T> corners[16];
    // Must run before center, extents and axes are overwritten, since the corners are computed
    // from them.
    getVertices(corners);
    b.getVertices(corners + 8);
    T lo[3] = {0, 0, 0};
    T hi[3] = {0, 0, 0};
    for (const point3<T>& corner : corners) {
        const point3<T> d = corner - c;
        for (int j = 0; j < 3; ++j) {
            const T p = d.dot(merged[j]);
            if (p > hi[j])
                hi[j] = p;
            else if (p < lo[j])
                lo[j] = p;
        }
    }
    for (int j = 0; j < 3; ++j) {
        // The range need not be symmetric about c: in floating point, lo -2 and hi 4 shift the
        // centre by 1 and give extent 3.
        c += merged[j] * ((lo[j] + hi[j]) * T(0.5));
        extents[j] = (hi[j] - lo[j]) * T(0.5);
        axes[j] = merged[j];
    }
    center = c;
}

template <class T> point3<T> orientedBox3<T>::getVertice(unsigned int i) const
{
    // Signs of E0, E1, E2 per corner: round the face at -E2, then at +E2.
    static constexpr signed char signs[8][3]
        = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // An index above 7 yields corner 0.
    if (i > 7)
        i = 0;
    point3<T> p = center;
    for (int k = 0; k < 3; ++k) {
        const point3<T> e = axes[k] * extents[k];
        if (signs[i][k] > 0)
            p += e;
        else
            p -= e;
    }
    return p;
}

template <class T> void orientedBox3<T>::getVertices(point3<T> corners[8]) const
{
    for (unsigned int i = 0; i < 8; ++i)
        corners[i] = getVertice(i);
}

// The member templates are defined in this source file, so another element type needs its own
// instantiation here.
template class orientedBox3<int>;
template class orientedBox3<float>;
template class orientedBox3<double>;

} // namespace VYR::MATH
