// A camera (view and projection matrices) as a scene node. While it renders,
// its matrices are pushed on the context's camera stack and sent to the
// renderer; afterwards the enclosing camera comes back. Each matrix is
// relative (multiplies the enclosing one) unless its init operation made it
// absolute. Camera nodes of the scene graph derive from it.
#pragma once

#include "engine/math/mathFields.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/transformState.h"
#include "engine/scenegraph/node.h"

namespace VYR::RENDERING {

class cameraState : public SG::node {
public:
    using matrix4f = MATH::matrix4<float>;

    cameraState();
    cameraState(const cameraState& other);
    cameraState& operator=(const cameraState& other);
    ~cameraState() override;

    cameraState& initViewMatrix(const matrix4f& m);
    cameraState& initProjectionMatrix(const matrix4f& m);
    // A perspective (a, b, c, d = fov in degrees, aspect, near, far) or
    // orthographic projection from the same four values, made absolute.
    cameraState& initProjectionMatrix(bool perspective, float a, float b, float c, float d);

    const bool& isInitProj() const { return initProj; }
    const bool& isInitView() const { return initView; }
    bool isInitProjectionPerspective() const { return perspective; }
    SYSTEM::field<matrix4f>& view() { return viewMatrix; }
    const SYSTEM::field<matrix4f>& view() const { return viewMatrix; }
    SYSTEM::field<matrix4f>& proj() { return projMatrix; }
    const SYSTEM::field<matrix4f>& proj() const { return projMatrix; }
    void setRenderingContext(renderingContext* c) { context = c; }
    renderingContext* getRenderingContext() const { return context; }

    void update(renderingContext* context, SYSTEM::updateContext* updateContext) override;
    void render(renderingContext* context) override;

    // A copy with view = view · o.view and projection = projection · o.projection.
    cameraState operator*(const cameraState& o) const;

    // Carried and copied for derived camera nodes; not read here.
    SYSTEM::field<float> value0;
    SYSTEM::field<float> value1;
    SYSTEM::field<float> value2;
    transformState transform;

protected:
    bool initProj = false;
    bool initView = false;
    bool perspective = false;
    SYSTEM::field<matrix4f> viewMatrix;
    SYSTEM::field<matrix4f> projMatrix;
    renderingContext* context = nullptr;
};

} // namespace VYR::RENDERING
