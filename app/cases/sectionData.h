// The plane sections a model set keeps: an ordered list of named sections,
// each with its plane type (0 XZ, 1 YZ, 2 XY), its offset along the plane's
// normal and the points measured in it, plus the working geometry the
// section tools build while their window is open (never saved). Saved in
// the model set's XML as "Sections" with the children "SECTION0", ...
#pragma once

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/math/plane3.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class sectionData {
public:
    class sectionItem {
    public:
        virtual ~sectionItem() = default;
        // The element `name` with "Caption", "PlaneType", "Offset" and the
        // child "MEASURES0", each left out when it holds what a reader
        // takes for it when it is missing (empty, 0, 0, no points).
        virtual bool saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name) const;
        // Caption (empty when missing), plane type and offset (0 when missing
        // or unreadable), the last "MEASURES0" child as measures, with no
        // more than MAX_MEASURE_POINTS points.
        virtual bool openFromXML(const VYR::IO::XML::xmlElement& element);

        // The 2D view's measuring line has at most two points (a third
        // starts a new line), and a section is read with no more.
        static constexpr unsigned MAX_MEASURE_POINTS = 2;

        std::string caption;
        unsigned planeType = 0;
        float offset = 0;
        VYR::MESH::EDITING::MODIFIER::polylineDescriptor measures;
    };

    sectionData();
    virtual ~sectionData() = default;
    sectionData(const sectionData&) = delete;
    sectionData& operator=(const sectionData&) = delete;

    // Working geometry emptied, plane (1, 0, 0) through the origin, no items.
    virtual void clear();
    virtual void reset() { clear(); }
    // The element `name` with one "SECTION" + k child per item, in order.
    virtual bool saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name) const;
    // Replaces the items: the child at position c becomes an item only when
    // it is named "SECTION" + c.
    virtual bool openFromXML(const VYR::IO::XML::xmlElement& element);

    unsigned count() const { return static_cast<unsigned>(items.size()); }
    void transform(const VYR::MATH::matrix4<float>& m);

    // Working geometry of the section tools.
    std::list<VYR::MESH::EDITING::editMeshNode> sectionMeshes;
    std::list<VYR::MESH::EDITING::editMeshNode> contourMeshes;
    VYR::MESH::EDITING::editMeshNode workMesh0;
    VYR::MESH::EDITING::editMeshNode workMesh1;
    VYR::MATH::plane3<float> plane;
    // The saved sections, in list order.
    std::vector<std::unique_ptr<sectionItem>> items;
};
