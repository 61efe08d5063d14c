// The tooth measurements of one model set: for the upper (row 0) and lower
// (row 1) arch, sixteen tooth positions, each with the points the teeth-
// measure tool placed on that tooth. Saved in each mesh element of the
// model set's XML as "MeasurementTeeth" with the children "M0".."M15", each
// in the polyline descriptor's XML form.
#pragma once

#include "engine/editing/polylineDescriptor.h"

#include <array>
#include <string>

class measurementTeethData {
public:
    static constexpr unsigned ROWS = 2;
    static constexpr unsigned TEETH = 16;

    measurementTeethData() { clearAll(); }
    virtual ~measurementTeethData() = default;

    // Appends the element `name` with all sixteen children of row (0 or 1).
    virtual bool saveToXML(unsigned row, VYR::IO::XML::xmlNode* parent, const std::string& name) const;
    // Clears row, then reads "M0".."M15"; a missing child leaves its entry clear.
    virtual bool openFromXML(unsigned row, const VYR::IO::XML::xmlElement& element);
    void clearRow(unsigned row);
    void clearAll();
    // Every point position of both rows becomes position x m.
    void transform(const VYR::MATH::matrix4<float>& m);

    std::array<std::array<VYR::MESH::EDITING::MODIFIER::polylineDescriptor, TEETH>, ROWS> rows;
};
