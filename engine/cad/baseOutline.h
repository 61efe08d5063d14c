// The seven-sided outline of a virtual base, computed from a descriptor's
// parameters, recorded as a sketch and extruded into a prism-shaped polygon
// soup. The upper base's outline is pointed (apex at point 0); the lower
// base's is rounded by an arc tangent to both front edges. Every function
// builds into the representation and arrays its caller hands it; the sketch
// builders expect an empty representation.
#pragma once

#include "engine/cad/baseDescriptor.h"
#include "engine/cad/cadRep.h"

#include <cstdint>
#include <vector>

namespace VYR::ORTHOENGINE {

using polygonSoupFaces = std::vector<std::vector<std::uint32_t>>;

// Clears profile and writes the seven outline points (z = 0). True when
// x1 > 0 and every point is finite; an angle whose sine (rear or middle side)
// or cosine (front) is 0 has no profile and gives false.
bool buildBaseProfile(const baseDescriptor& d, std::vector<cadPoint3>& profile);
// True when the descriptor's angles give a finite profile.
bool baseProfileAnglesUsable(const baseDescriptor& d);

// Two construction lines, the seven points with their point elements, the
// outline segments i -> i+1 and the chords 1 -> 6 and 2 -> 5, and one
// virtualBaseModel polygon 0..6. Returns buildBaseProfile's result.
bool buildPointedBaseSketch(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep);
// As the pointed sketch, plus an arc from 1 to 6 tangent to the front edges,
// its arcSamples interior points (indices 7 .. 6 + arcSamples) and a second
// polygon: the samples from the highest index down to 7, then 1 .. 6.
bool buildRoundedBaseSketch(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::uint32_t arcSamples);

// Vertices become the polygon's ring (y + yShift) followed by the ring moved
// by offsets; faces gets the side quads i, i+1, i+1+n, i+n and the cap
// n-1 .. 0 appended. Nothing happens when offsets.size() differs from the
// polygon's point count.
void extrudeSketchPolygon(const VYR::CADENGINE::cadPolygon& polygon, std::vector<cadPoint3>& vertices,
    polygonSoupFaces& faces, const std::vector<cadPoint3>& offsets, float yShift);

// The sketches extruded: the pointed outline by (0, 0, -200), the rounded one
// by (0, 0, +200). When the angles give no finite profile nothing is built
// and the result is false.
bool buildPointedBaseMesh(
    const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::vector<cadPoint3>& vertices, polygonSoupFaces& faces);
bool buildRoundedBaseMesh(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep, std::vector<cadPoint3>& vertices,
    polygonSoupFaces& faces, std::uint32_t arcSamples);
bool buildPointedBaseMeshWithOffsets(const baseDescriptor& d, VYR::CADENGINE::cadRep& rep,
    std::vector<cadPoint3>& vertices, polygonSoupFaces& faces, const std::vector<cadPoint3>& offsets);

} // namespace VYR::ORTHOENGINE
