// Placing two scanned arches as a bite. Scans of the upper and the lower
// arch often sit each in a frame of its own, overlapping in space; the
// sample case brings the upper arch down onto the lower one along the
// vertical (y) axis until their crowns meet, and puts the case's local
// origin on the occlusal plane between them.
#pragma once

#include "engine/math/point3.h"

namespace VYR::MESH {
class meshInterface;
}

namespace sampleBite {

// The height (y, millimetres) of the contact plane and the lift that puts
// the upper arch on the lower one.
struct placement {
    // Add to every upper vertex's y: the upper crowns then rest on the lower
    // ones with `clearance` between them where they come closest.
    float lift = 0.0f;
    // The y, after the lift, where the arches come closest.
    float contactY = 0.0f;
    // False when the arches do not overlap in the x-z plane (nothing to
    // rest on) or either mesh has no faces.
    bool found = false;
};

// Looks down the y axis on both meshes, sampled on a square grid of `step`
// millimetres: the lift is the largest amount by which the lower surface
// stands above the upper one at any sample, plus the clearance.
placement findBite(
    const VYR::MESH::meshInterface& upper, const VYR::MESH::meshInterface& lower, float clearance, float step = 0.05f);

// The local origin a clinician places for a bite: the middle of both
// arches' box across (x) and front to back (z), on the contact plane (y);
// the axes stay those of the scans.
VYR::MATH::point3<float> localOrigin(
    const VYR::MESH::meshInterface& upper, const VYR::MESH::meshInterface& lower, float contactY);

} // namespace sampleBite
