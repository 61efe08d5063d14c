// What describes one virtual base (the plinth the CAD engine builds under an
// upper or a lower arch): the parameter record of its seven-point outline and
// height, the editable parameter set the editor watches, and the base model,
// a sketch polygon that writes itself as a layered, extruded solid in a plain
// "v "/"f " text mesh format.
//
// Base coordinates: x across the arch, y from the back edge towards the
// front, z along the extrusion; model units (millimetres), angles in degrees.
// Outline points: 0 the front apex, 1 and 6 the front ends of the middle side
// edges, 2 and 5 the joints of rear and middle side edges, 3 and 4 the right
// and left back corners.
#pragma once

#include "engine/cad/cadRep.h"
#include "engine/system/field.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace VYR::ORTHOENGINE {

using VYR::CADENGINE::cadPoint3;
using point3f = VYR::MATH::point3<float>;

struct baseDescriptor {
    virtual ~baseDescriptor() = default;

    // Replaces out by the outline: the stored one moved in y so that its back
    // edge (point 3) lies at backOffset when it holds exactly seven points,
    // else the default outline at backOffset.
    virtual void getOutline(std::vector<cadPoint3>& out) const;

    float backWidth = 100.0f;    // |x3 - x4|
    float backOffset = 0.0f;     // y of the back edge
    float rearSideDepth = 30.0f; // rise in y from the back corners to points 2 and 5
    float midSideDepth = 50.0f;  // rise in y from points 2 and 5 to points 1 and 6
    float reservedParameter = 0; // written as 0, never read
    float heightOffset = 0.0f;   // z of the capped face: +h upper, -h lower
    float fixedHalfHeight = 35.0f;
    float frontAngle = 53.1301f;    // slope of the two front edges
    float midSideAngle = 59.0362f;  // lean of the middle side edges
    float rearSideAngle = 99.4623f; // angle at the back corners (> 90 leans outwards)
    std::vector<cadPoint3> outline; // used only with exactly seven points
};

struct upBaseDescriptor : baseDescriptor { };
struct downBaseDescriptor : baseDescriptor { };

// The editable form of four shape parameters, as linked fields the editor
// watches. The defaults give the editor's starting outline.
struct baseShapeParameters {
    baseShapeParameters();
    baseShapeParameters(const baseShapeParameters& other);
    baseShapeParameters& operator=(const baseShapeParameters&) = delete;

    // Writes this set into dst without notification: useFixedHeight false,
    // the five values copied, auxiliaryValue negated.
    void copyMirroredTo(baseShapeParameters& dst) const;

    VYR::SYSTEM::field<bool> useFixedHeight;
    VYR::SYSTEM::field<float> midSideDepth;
    VYR::SYSTEM::field<float> rearSideDepth;
    VYR::SYSTEM::field<float> backOffset;
    VYR::SYSTEM::field<float> backWidth;
    VYR::SYSTEM::field<float> auxiliaryValue; // carried along and mirrored
    std::uint8_t extraFlag = 0;
};

// A base outline as a sketch polygon that writes itself as a layered solid:
// the base ring, layerCount rings stepping towards point + offset, side quads
// between consecutive rings and a cap on the base ring (the last ring stays
// open).
struct virtualBaseModel : VYR::CADENGINE::cadPolygon {
    explicit virtualBaseModel(VYR::CADENGINE::cadRep* owner) : cadPolygon(owner) { }

    // With the model's own offsets and count, yShift 0.
    virtual bool writeToFile(const char* path) const;
    virtual void writeToString(
        std::string& out, const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift) const;
    // The text of writeToString with CR LF line ends; an offsets list whose
    // length differs from the point count gives an empty file. False when the
    // file cannot be written.
    virtual bool writeToFile(
        const char* path, const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift) const;

    std::vector<cadPoint3> layerOffsets; // one per polygon point: its shift on the last layer
    std::uint32_t layerCount = 0;
};

// Appends the layered solid of model to out (LF line ends); writes nothing
// when offsets.size() differs from the model's point count.
void writeLayeredSolid(const VYR::CADENGINE::cadPolygon& model, std::ostream& out,
    const std::vector<cadPoint3>& offsets, std::uint32_t count, float yShift);

} // namespace VYR::ORTHOENGINE
