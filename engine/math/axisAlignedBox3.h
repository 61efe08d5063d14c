// The axis-aligned box, the workhorse bounding volume (type code 1): the
// minimum corner, then the maximum corner. The null box has minimum
// (1, 1, 1) and maximum (-1, -1, -1); a box whose corners are equal is a
// point, not null (isEmpty). Corner i takes x from the maximum when bit 0 of
// i is set, y when bit 1 is set, z when i > 3.
//
// A point with a NaN or infinite coordinate never enters a box: set and add
// pass it over, so the box of a mesh with such a vertex is the box of its
// finite ones (a NaN taken in first would never leave, as every comparison
// with it is false, and would spread to every fit made from the box).
//
// The int instance computes in integers: getCenter and halfDim (factor one
// half) give (0, 0, 0).
#pragma once

#include <cstring>

#include "engine/math/boundingVolume.h"

namespace VYR::MATH {

template <class T> class sphere3;
template <class T> class orientedBox3;

template <class T> class axisAlignedBox3 : public boundingVolume<T> {
public:
    point3<T> minimum;
    point3<T> maximum;

    // Construction; every constructor sets type code 1. The default is null.
    axisAlignedBox3() : boundingVolume<T>(1), minimum(1, 1, 1), maximum(-1, -1, -1) { }
    axisAlignedBox3(T minX, T minY, T minZ, T maxX, T maxY, T maxZ)
        : boundingVolume<T>(1)
        , minimum(minX, minY, minZ)
        , maximum(maxX, maxY, maxZ)
    {
    }
    axisAlignedBox3(const point3<T>& min, const point3<T>& max) : boundingVolume<T>(1), minimum(min), maximum(max) { }
    // The cube from center - radius to center + radius.
    axisAlignedBox3(const point3<T>& center, T radius)
        : boundingVolume<T>(1)
        , minimum(center - radius)
        , maximum(center + radius)
    {
    }
    axisAlignedBox3(const axisAlignedBox3&) = default;
    axisAlignedBox3& operator=(const axisAlignedBox3&) = default;

    // The volume operations.
    int getType() const override { return 1; }
    bool operator==(const boundingVolume<T>& v) const override;
    bool operator!=(const boundingVolume<T>& v) const override { return !(*this == v); }
    void setNull() override
    {
        minimum(1, 1, 1);
        maximum(-1, -1, -1);
    }
    bool isNull() const override { return maximum.x < minimum.x || maximum.y < minimum.y || maximum.z < minimum.z; }
    void set(const boundingVolume<T>& v) override;
    void add(const boundingVolume<T>& v) override;
    point3<T> getCenter() const override { return (minimum + maximum) * T(0.5); }
    // The box of the eight transformed corners; a null box stays null.
    void transform(const matrix4<T>& m) override;

    // The box of one thing (a null argument, or a point that is not finite,
    // gives the null box).
    void set(const point3<T>& p)
    {
        setNull();
        add(p);
    }
    void set(const axisAlignedBox3& b);
    void set(const sphere3<T>& s);
    void set(const orientedBox3<T>& b);

    // Grows the receiver; a null receiver takes the argument's box, a null
    // argument or a point that is not finite changes nothing.
    void add(const point3<T>& p)
    {
        if (!p.isFinite())
            return;
        if (isNull()) {
            minimum = p;
            maximum = p;
            return;
        }
        if (p.x < minimum.x)
            minimum.x = p.x;
        if (p.x > maximum.x)
            maximum.x = p.x;
        if (p.y < minimum.y)
            minimum.y = p.y;
        if (p.y > maximum.y)
            maximum.y = p.y;
        if (p.z < minimum.z)
            minimum.z = p.z;
        if (p.z > maximum.z)
            maximum.z = p.z;
    }
    void add(const axisAlignedBox3& b);
    void add(const sphere3<T>& s);
    void add(const orientedBox3<T>& b);

    // Queries.
    // minimum <= p <= maximum in every component, bounds included.
    bool contains(const point3<T>& p) const
    {
        return p.x >= minimum.x && p.x <= maximum.x && p.y >= minimum.y && p.y <= maximum.y && p.z >= minimum.z
            && p.z <= maximum.z;
    }
    // The two corners are byte-identical.
    bool isEmpty() const { return std::memcmp(&minimum, &maximum, sizeof(point3<T>)) == 0; }
    point3<T> dim() const { return maximum - minimum; }
    point3<T> halfDim() const { return dim() * T(0.5); }
    T dimX() const { return maximum.x - minimum.x; }
    T dimY() const { return maximum.y - minimum.y; }
    T dimZ() const { return maximum.z - minimum.z; }
    T minDim() const;
    T maxDim() const;
    T volume() const { return dimX() * dimY() * dimZ(); }
    T diag() const { return dim().length(); }
    T squaredDiag() const { return dim().squaredLength(); }
    T getRadius() const { return diag() / T(2); }
    // p in box units (0 to 1 per axis) to world and back; globalToLocal
    // divides by each dimension without a check.
    point3<T> localToGlobal(const point3<T>& p) const
    {
        const point3<T> d = dim();
        return {minimum.x + d.x * p.x, minimum.y + d.y * p.y, minimum.z + d.z * p.z};
    }
    point3<T> globalToLocal(const point3<T>& p) const
    {
        const point3<T> d = dim();
        return {(p.x - minimum.x) / d.x, (p.y - minimum.y) / d.y, (p.z - minimum.z) / d.z};
    }
    point3<T> getVertice(unsigned int i) const
    {
        return {(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y, i > 3 ? maximum.z : minimum.z};
    }
    void getVertices(point3<T> corners[8]) const
    {
        for (unsigned int i = 0; i < 8; ++i)
            corners[i] = getVertice(i);
    }
};

extern template class axisAlignedBox3<int>;
extern template class axisAlignedBox3<float>;
extern template class axisAlignedBox3<double>;

} // namespace VYR::MATH
