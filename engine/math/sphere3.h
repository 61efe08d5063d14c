// The bounding sphere (type code 0): centre, then radius. Any negative
// radius is the null sphere; the default sphere is null at the origin.
// Growing by points and spheres keeps the smallest sphere that covers the
// old one and the new thing, so the result depends on the order of growth.
// As for the boxes, a point with a NaN or infinite coordinate never enters.
#pragma once

#include <string>

#include "engine/math/boundingVolume.h"

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::MATH {

template <class T> class axisAlignedBox3;
template <class T> class orientedBox3;

template <class T> class sphere3 : public boundingVolume<T> {
public:
    point3<T> center;
    T radius;

    // Construction; every constructor sets type code 0.
    sphere3() : boundingVolume<T>(0), center(0, 0, 0), radius(-1) { }
    sphere3(const T& x, const T& y, const T& z, const T& radius_)
        : boundingVolume<T>(0)
        , center(x, y, z)
        , radius(radius_)
    {
    }
    sphere3(const point3<T>& center_, T radius_) : boundingVolume<T>(0), center(center_), radius(radius_) { }
    sphere3(const sphere3&) = default;
    sphere3& operator=(const sphere3&) = default;

    // The volume operations.
    int getType() const override { return 0; }
    // Same type code, byte-identical centre and numerically equal radius.
    bool operator==(const boundingVolume<T>& v) const override;
    bool operator!=(const boundingVolume<T>& v) const override { return !(*this == v); }
    void setNull() override { radius = -1; }
    bool isNull() const override { return radius < T(0); }
    void set(const boundingVolume<T>& v) override;
    void add(const boundingVolume<T>& v) override;
    point3<T> getCenter() const override { return center; }
    // Centre transformed as a point; radius times the largest singular value
    // of m's 3x3 block, so the sphere still covers the transformed one.
    void transform(const matrix4<T>& m) override;

    // The sphere of one thing (setNull, then add).
    void set(const point3<T>& p);
    void set(const axisAlignedBox3<T>& b);
    void set(const sphere3& s);
    void set(const orientedBox3<T>& b);

    // Grows the receiver: a box by its maximum, then its minimum corner; an
    // oriented box by its eight corners. A null argument, or a point that is
    // not finite, changes nothing.
    void add(const point3<T>& p);
    void add(const axisAlignedBox3<T>& b);
    void add(const sphere3& s);
    void add(const orientedBox3<T>& b);

    // False for a null sphere; bounds included.
    bool contains(const point3<T>& p) const { return !isNull() && radius * radius >= (p - center).squaredLength(); }

    // XML form: an element named elementName holding the radius attribute and
    // one child element centerName with the attributes "X", "Y", "Z".
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& centerName,
        const std::string& radiusName) const;
    // False, sphere unchanged, when the radius attribute is missing or not a
    // number; false after storing the radius when the centre child is missing
    // or incomplete.
    bool openFromXML(IO::XML::xmlElement& element, const std::string& centerName, const std::string& radiusName);
};

extern template class sphere3<int>;
extern template class sphere3<float>;
extern template class sphere3<double>;

} // namespace VYR::MATH
