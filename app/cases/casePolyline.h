// A polyline kept with a case: the arch line and the tooth and section
// measures the tools place on the models. An ordered list of control points,
// each on a face of one of the model set's meshes, and the index of the
// current point; saved inside "case.xml" as an element with the attribute
// "CurrCP" and one child per point ("CP00".."CP09", then "CP10", ...), each
// with a "POS" child (X, Y, Z) and the attributes "F" and "MeshIndex".
//
// The editing library's polyline descriptor shares this XML form; the case
// model keeps its own small record so that it does not depend on the tools'
// modifiers.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

#include <string>
#include <vector>

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

class casePolyline {
public:
    static constexpr unsigned NONE = 0xFFFFFFFFu;

    struct controlPoint {
        VYR::MATH::point3<float> position{0, 0, 0};
        unsigned faceIndex = NONE;
        unsigned meshIndex = 0;
        bool operator==(const controlPoint&) const = default;
    };

    // No points, no current point.
    void clear();
    // Every position becomes position x m (row vector, translation included).
    void transform(const VYR::MATH::matrix4<float>& m);

    // The child name of point i: "CP0" + i below 10, "CP" + i from 10 on.
    static std::string pointElementName(unsigned i);
    // Appends the element `name` under parent; false without a parent.
    bool saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name) const;
    // Reads into this (callers clear first): "CurrCP", then CP00, CP01, ...
    // up to the first missing number. False when "CurrCP" or a point's "F",
    // "MeshIndex" or "POS" is missing; what was read stays.
    bool openFromXML(const VYR::IO::XML::xmlElement& element);

    bool operator==(const casePolyline&) const = default;

    std::vector<controlPoint> controlPoints;
    unsigned currentControlPoint = NONE;
};
