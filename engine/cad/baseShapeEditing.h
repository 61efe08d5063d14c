// Turning a dragged outline handle of a base into new shape parameters: the
// side handles follow the outline's edges from the dragged point at the
// descriptor's side angles down to the back edge, so that the back width
// follows the drag while the angles stay.
#pragma once

#include "engine/cad/baseDescriptor.h"

#include <array>

namespace VYR::ORTHOENGINE {

// The four parameters an outline drag can change.
struct outlineParameters {
    float backWidth = 0;
    float backOffset = 0;
    float rearSideDepth = 0;
    float midSideDepth = 0;
};

// New parameters for outline handle k dragged, h the seven handle positions
// in base coordinates (h[k] the dragged one), d the descriptor (its angles,
// and its stored outline for the apex). Values the handle does not govern
// keep those of p. False, p unchanged, for an index outside 0..6 or when a
// side edge does not reach the back edge (side angle of 0 or 180 degrees).
bool outlineHandleParameters(int k, const std::array<point3f, 7>& h, const baseDescriptor& d, outlineParameters& p);

} // namespace VYR::ORTHOENGINE
