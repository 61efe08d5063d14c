// The polyline exchanged between tools, modifiers, undo records and saved
// cases: control points lying on faces of a list of meshes, and the index of
// the current point. Its XML form is stored inside case documents:
//
//   <name CurrCP="1">
//     <CP00 F="12" MeshIndex="0"><POS X="1" Y="2" Z="3"/></CP00>
//     ... CP09, CP10, CP11 ...
//   </name>
//
// The indices a file carries are not trusted: the accessors below treat a
// mesh index past the meshes, a face index past its mesh's faces and a
// current index past the points as "none", so that no stored number ever
// indexes a mesh.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/system/field.h"

#include <string>
#include <vector>

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::EDITING::MODIFIER {

struct polylineDescriptor {
    // "None" for control points, faces and the current point.
    static constexpr unsigned NONE = 4294967295u;

    struct polylineControlPoint {
        polylineControlPoint() = default;
        polylineControlPoint(const MATH::point3<float>& p, unsigned face, unsigned mesh)
            : position(p)
            , faceIndex(face)
            , meshIndex(mesh)
        {
        }
        polylineControlPoint(const polylineControlPoint&) = default;
        polylineControlPoint& operator=(const polylineControlPoint&) = default;
        virtual ~polylineControlPoint() = default;

        // Appends an element called name with "F", "MeshIndex" and a child
        // "POS" (X, Y, Z, six significant digits); always true.
        virtual bool saveToXML(IO::XML::xmlNode* parent, const std::string& name) const;
        // True only when "F", "MeshIndex" and all of "POS" were read; what
        // was read is kept either way.
        virtual bool openFromXML(IO::XML::xmlElement& element);

        // The shape node of the handle a modifier shows for the point; runtime
        // only, never saved.
        void* handleMesh = nullptr;
        MATH::point3<float> position{0, 0, 0};
        unsigned faceIndex = NONE;
        unsigned meshIndex = 0;
    };

    polylineDescriptor();
    // Both vectors and the current index's value, without delegates.
    polylineDescriptor(const polylineDescriptor& other);
    // Copies the meshes and points, then stores the current index (its
    // delegates run).
    polylineDescriptor& operator=(const polylineDescriptor& other);
    virtual ~polylineDescriptor() = default;

    // Empties points and meshes, releasing their storage; the current index
    // becomes none and its delegates run.
    void clear();
    // Every position times m (row vector, translation included).
    void transform(const MATH::matrix4<float>& m);
    // What an undo stack counts for a copy: 28 per point, 3468 per mesh, 32.
    unsigned getNumBytes() const;
    // Empties both outputs, then appends every position and face index in
    // order; returns the number of points.
    unsigned getControlPointPositions(std::vector<MATH::point3<float>>& positions, std::vector<unsigned>& faces) const;
    // Puts every point on the closest point of its mesh (position and face),
    // for instance after the meshes moved; points without a mesh stay.
    void updateControlPoint();

    // The element name of point k: "CP00" .. "CP09", then "CP10", "CP11" ...
    static std::string controlPointElementName(unsigned k);
    // Appends an element called name with "CurrCP" and one child per point.
    virtual bool saveToXML(IO::XML::xmlNode* parent, const std::string& name) const;
    // Reads "CurrCP" and the children CP00, CP01 ... up to the first gap,
    // appending every child found. False when "CurrCP" is missing or
    // unreadable (the current index then stays) or a point was incomplete.
    // A current index past the points read is stored as none.
    virtual bool openFromXML(IO::XML::xmlElement& element);

    // --- checked access ------------------------------------------------------------
    // The mesh of point i, null when i or its mesh index is out of range.
    meshInterface* meshOf(unsigned i) const;
    // The face of point i when it names a face of its mesh, else NONE.
    unsigned faceOf(unsigned i) const;
    // The current index when it names a point, else NONE.
    unsigned current() const;

    std::vector<polylineControlPoint> controlPoints;
    std::vector<meshInterface*> meshes;
    SYSTEM::field<unsigned int> currentControlPoint{NONE};
};

} // namespace VYR::MESH::EDITING::MODIFIER
