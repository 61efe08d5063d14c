// Placing two scanned arches as a bite. Scans of the upper and the lower
// arch often sit each in a frame of its own, overlapping in space; the
// sample case lets the upper arch come down onto the lower one along the
// vertical (y) axis until their crowns meet, then lets it settle as a body
// at rest would, tilting about its contacts until they hold it, and puts the
// case's local origin on the occlusal plane between them.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

#include <array>
#include <vector>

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

// The upper arch at rest on the lower one under gravity (along -y): a rigid
// motion of the upper arch, a tilt about its centre of mass followed by a
// vertical drop, after which every sample of the upper surface stands at
// least `clearance` above the lower one and the contacts (samples within
// CONTACT_TOLERANCE of the clearance) hold the arch up: seen down the y
// axis, its centre of mass lies inside their convex hull.
struct rest {
    // The motion for column vectors, in the scans' frame (millimetres):
    // p' = rotation p + translation, rotation row-major.
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    VYR::MATH::point3<float> translation;
    // The upper arch's centre of mass (its surface's area centroid) after
    // the motion.
    VYR::MATH::point3<float> centre;
    // The contact samples after the motion, midway between the surfaces.
    std::vector<VYR::MATH::point3<float>> contacts;
    // The mean height of the contacts.
    float contactY = 0.0f;
    // False as for placement::found.
    bool found = false;
    // True when the contacts surround the centre of mass; false when the
    // tilt reached MAX_TILT_DEGREES first (the motion is then the last one
    // tried, still touching without passing through).
    bool held = false;

    // The motion as the meshes' transform takes it (row vectors).
    VYR::MATH::matrix4<float> motion() const;
    // The angle of the rotation, in degrees.
    double tiltDegrees() const;
};

// Samples within this much (mm) of the clearance count as contacts.
constexpr float CONTACT_TOLERANCE = 0.01f;
// The settling never tilts the arch further than this from the scans.
constexpr double MAX_TILT_DEGREES = 8.0;

// Drops the upper arch as findBite does, then repeatedly tips it about its
// contacts, the side of its centre of mass going down, until they surround
// that centre or the tilt bound is reached. Each tip pivots about the point
// of the contacts' hull nearest the centre (a contact, or the line through
// two) and stops where the arch rests lowest, which is where a further
// contact catches it.
rest settleBite(
    const VYR::MESH::meshInterface& upper, const VYR::MESH::meshInterface& lower, float clearance, float step = 0.05f);

// The local origin a clinician places for a bite: the middle of both
// arches' box across (x) and front to back (z), on the contact plane (y);
// the axes stay those of the scans.
VYR::MATH::point3<float> localOrigin(
    const VYR::MESH::meshInterface& upper, const VYR::MESH::meshInterface& lower, float contactY);

} // namespace sampleBite
