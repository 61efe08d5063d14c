// The common base of the three bounding volumes: sphere3 (type code 0),
// axisAlignedBox3 (1) and orientedBox3 (2). Every kind has a null (empty)
// state; growing a null volume by anything makes it that thing's volume,
// adding a null volume changes nothing, and transforming or converting a
// null volume keeps it null. Any kind can be set from or grown by any other.
//
// Volumes are values, held by value in their owners: the destructor is not
// virtual and is protected here, so a volume is never deleted through the
// base.
#pragma once

#include <type_traits>

#include "engine/math/mathBase.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

template <class T> class matrix4;

template <class T> class boundingVolume {
public:
    using valueType = T;
    enum : int { SPHERE = 0, AXIS_ALIGNED_BOX = 1, ORIENTED_BOX = 2 };

    virtual int getType() const = 0;
    // Same type code and the same stored values.
    virtual bool operator==(const boundingVolume& v) const = 0;
    virtual bool operator!=(const boundingVolume& v) const = 0;
    virtual void setNull() = 0;
    virtual bool isNull() const = 0;
    // Dispatch on v's type code; an unknown code leaves the receiver unchanged.
    virtual void set(const boundingVolume& v) = 0;
    virtual void add(const boundingVolume& v) = 0;
    virtual point3<T> getCenter() const = 0;
    // Row-vector transform by m (points as (x, y, z, 1)·m).
    virtual void transform(const matrix4<T>& m) = 0;

protected:
    boundingVolume() = default;
    explicit boundingVolume(int typeCode) : type(typeCode) { }
    boundingVolume(const boundingVolume&) = default;
    boundingVolume& operator=(const boundingVolume&) = default;
    ~boundingVolume() = default;

    int type;
};

// Two volumes of different kinds (or a kind and the base) compare through
// the virtual operators; without these, `box == sphere` would be ambiguous
// between the two kinds' operators.
template <class A, class B>
concept differentVolumes
    = !std::is_same_v<A,
          B> && std::is_base_of_v<boundingVolume<typename A::valueType>, A> && std::is_base_of_v<boundingVolume<typename A::valueType>, B>;

template <class A, class B>
requires differentVolumes<A, B>
bool operator==(const A& a, const B& b)
{
    return static_cast<const boundingVolume<typename A::valueType>&>(a).operator==(b);
}

template <class A, class B>
requires differentVolumes<A, B>
bool operator!=(const A& a, const B& b)
{
    return static_cast<const boundingVolume<typename A::valueType>&>(a).operator!=(b);
}

} // namespace VYR::MATH
