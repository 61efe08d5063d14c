/*
 * Places a camera on one of the axes, and turns the boxes of a pair of models into the matrix that
 * centres, scales and mirrors them. The union built by computeModelSetBoundingBox is the kind of
 * box both fits take. viewFitTransform settles the empty box itself and leaves the rest to
 * fitTransform.
 */
#include "app/frame/viewPresets.h"

#include "engine/mesh/meshInterface.h"
#include "engine/rendering/cameraState.h"

#include <iterator>

using namespace VYR;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

void setCameraViewPreset(float d, int preset, RENDERING::cameraState* camera)
{
    if (!camera)
        return;
    static const struct {
        point3f eye, up;
    } presets[] = {
        {{0, 1, 0}, {0, 0, -1}},
        {{0, -1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}},
    };
    if (preset < 0 || preset >= static_cast<int>(std::size(presets)))
        return;
    // The table's eyes have length 1, so multiplying by d sets the distance: preset 0 with d = 3
    // looks from (0, 3, 0). The two y views take their up from z, because an up parallel to the
    // line of sight defines no view.
    camera->initViewMatrix(matrix4f::getLookAtLH(presets[preset].eye * d, point3f(0, 0, 0), presets[preset].up));
}

void computeModelSetBoundingBox(MESH::meshInterface* upper, bool apply, MATH::axisAlignedBox3<float>& box, int mode,
    MESH::meshInterface* lower, const matrix4f& upperMatrix, const matrix4f& lowerMatrix)
{
    box = MATH::axisAlignedBox3<float>();
    auto add = [&](MESH::meshInterface* model, const matrix4f& m) {
        if (!model)
            return;
        // A copy, so the transform below leaves the model's own box alone.
        MATH::axisAlignedBox3<float> b = model->computedBoundingBoxRef(false);
        if (b.isNull())
            return;
        if (apply)
            b.transform(m);
        box.add(b);
    };
    if (mode == 0 || mode == 2)
        add(upper, upperMatrix);
    if (mode == 1 || mode == 2)
        add(lower, lowerMatrix);
}

matrix4f fitTransform(const MATH::axisAlignedBox3<float>& box, float s)
{
    // A grown box has finite corners; one made otherwise may not, and its
    // NaN would spread through the whole model transform.
    if (!box.minimum.isFinite() || !box.maximum.isFinite())
        return matrix4f::getScale(-s, s, s);
    // In double: the diagonal and the centre of far corners overflow a float.
    const MATH::point3<double> lo(box.minimum.x, box.minimum.y, box.minimum.z);
    const MATH::point3<double> hi(box.maximum.x, box.maximum.y, box.maximum.z);
    double d = (hi - lo).length();
    // A single-point box has diagonal 0 and would divide by zero below.
    if (!(d > 0))
        d = 1;
    const MATH::point3<double> centre = (lo + hi) * 0.5;
    // With s = 0.5 and a diagonal of 80, k is 0.00625.
    const auto k = static_cast<float>(s / d);
    return matrix4f::getTranslate(
               -static_cast<float>(centre.x), -static_cast<float>(centre.y), -static_cast<float>(centre.z))
        * matrix4f::getScale(-k, k, k);
}

matrix4f viewFitTransform(const MATH::axisAlignedBox3<float>& box)
{
    if (box.isNull())
        return matrix4f::getScale(-0.5f, 0.5f, 0.5f);
    return fitTransform(box, 0.5f);
}
