// The oriented box (type code 2): centre, the three extents (half sizes
// along the axes), then the three axes, unit and perpendicular when they
// come from set or a merge. A negative extent is the null box. Corners, with
// Ei = extent i · axis i: 0 = c - E0 - E1 - E2, 1 = c + E0 - E1 - E2,
// 2 = c + E0 + E1 - E2, 3 = c - E0 + E1 - E2, then 4 to 7 the same with + E2
// (a different numbering from the axis-aligned box's).
//
// Two boxes merge into one that encloses both, oriented by the normalised
// average of their orientations taken as quaternions. The int instance
// merges along the world axes (its quaternions are zero).
#pragma once

#include "engine/math/boundingVolume.h"

namespace VYR::MATH {

template <class T> class axisAlignedBox3;
template <class T> class sphere3;

template <class T> class orientedBox3 : public boundingVolume<T> {
public:
    point3<T> center;
    point3<T> extents;
    point3<T> axes[3];

    // Construction; every constructor sets type code 2. The default box is
    // null, with the centre and the axes unset.
    orientedBox3() : boundingVolume<T>(2), extents(-1, -1, -1) { }
    orientedBox3(point3<T> center_, point3<T> extents_, point3<T> axis0, point3<T> axis1, point3<T> axis2)
        : boundingVolume<T>(2)
        , center(center_)
        , extents(extents_)
        , axes{axis0, axis1, axis2}
    {
    }
    orientedBox3(const orientedBox3&) = default;
    orientedBox3& operator=(const orientedBox3&) = default;

    // The volume operations.
    int getType() const override { return 2; }
    // Same type code and byte-identical centre, extents and axes.
    bool operator==(const boundingVolume<T>& v) const override;
    bool operator!=(const boundingVolume<T>& v) const override { return !(*this == v); }
    void setNull() override { extents(-1, -1, -1); }
    bool isNull() const override { return extents.x < T(0) || extents.y < T(0) || extents.z < T(0); }
    void set(const boundingVolume<T>& v) override;
    void add(const boundingVolume<T>& v) override;
    point3<T> getCenter() const override { return center; }
    // Centre as a point; each axis times the 3x3 block, renormalised, its
    // extent scaled by the axis's new length: the corners are the transformed
    // corners. A null box stays null.
    void transform(const matrix4<T>& m) override;

    // A copy; the world-axes box of an axis-aligned box (a flat dimension
    // gives a zero axis and extent 0); the axis-aligned box of a sphere.
    void set(const orientedBox3& b) { *this = b; }
    void set(const axisAlignedBox3<T>& b);
    void set(const sphere3<T>& s);

    // Merges; a null argument changes nothing, a null receiver takes the argument.
    void add(const orientedBox3& b);
    void add(const axisAlignedBox3<T>& b);
    void add(const sphere3<T>& s);

    // Corner i (above 7: corner 0) and all eight in order.
    point3<T> getVertice(unsigned int i) const;
    void getVertices(point3<T> corners[8]) const;
};

extern template class orientedBox3<int>;
extern template class orientedBox3<float>;
extern template class orientedBox3<double>;

} // namespace VYR::MATH
