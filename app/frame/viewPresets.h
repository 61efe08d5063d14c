// The view helpers the work views and the tools share.
#pragma once

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"

namespace VYR::RENDERING {
class cameraState;
}
namespace VYR::MESH {
class meshInterface;
}

// The camera looks at the origin from distance d: preset 0 from +y (up
// -z), 1 from -y (up +z), 2 from +x, 3 from -x, 4 from +z, 5 from -z (up
// +y). Nothing without a camera or for another preset.
void setCameraViewPreset(float d, int preset, VYR::RENDERING::cameraState* camera);

// The union of the upper (modes 0 and 2) and lower (modes 1 and 2) models'
// boxes, each moved by its matrix when apply is set; empty for another mode
// or no model.
void computeModelSetBoundingBox(VYR::MESH::meshInterface* upper, bool apply, VYR::MATH::axisAlignedBox3<float>& box,
    int mode, VYR::MESH::meshInterface* lower, const VYR::MATH::matrix4<float>& upperMatrix,
    const VYR::MATH::matrix4<float>& lowerMatrix);

// The fit of the work views: translation by minus the box's centre, then
// the scale (-s/D, s/D, s/D) with D the box's diagonal (1 when it is 0), so
// the models fill a sphere of diameter s with x mirrored. A box with a
// corner that is not finite fits as one of diagonal 1 at the origin: the
// scale alone.
VYR::MATH::matrix4<float> fitTransform(const VYR::MATH::axisAlignedBox3<float>& box, float s);

// The fit of the tool views: fitTransform(box, 0.5), the models in a sphere
// of diameter 0.5; an empty box fits as one of diagonal 1 at the origin,
// the scale (-0.5, 0.5, 0.5) alone.
VYR::MATH::matrix4<float> viewFitTransform(const VYR::MATH::axisAlignedBox3<float>& box);
