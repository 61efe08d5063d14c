#include "app/frame/viewPresets.h"

#include "engine/mesh/meshInterface.h"
#include "engine/rendering/cameraState.h"

#include <cmath>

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
    camera->initViewMatrix(matrix4f::getLookAtLH(presets[preset].eye * d, point3f(0, 0, 0), presets[preset].up));
}

void computeModelSetBoundingBox(MESH::meshInterface* upper, bool apply, MATH::axisAlignedBox3<float>& box, int mode,
    MESH::meshInterface* lower, const matrix4f& upperMatrix, const matrix4f& lowerMatrix)
{
    box = MATH::axisAlignedBox3<float>();
    auto add = [&](MESH::meshInterface* model, const matrix4f& m) {
        if (!model)
            return;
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
    float d = (box.maximum - box.minimum).length();
    if (!(d > 0) || !std::isfinite(d))
        d = 1.0f;
    const point3f centre = (box.minimum + box.maximum) * 0.5f;
    return matrix4f::getTranslate(-centre) * matrix4f::getScale(-s / d, s / d, s / d);
}

matrix4f viewFitTransform(const MATH::axisAlignedBox3<float>& box)
{
    if (box.isNull())
        return matrix4f::getScale(-0.5f, 0.5f, 0.5f);
    return fitTransform(box, 0.5f);
}
