/*
 * Brackets a scene node's update and render with a push and a matching pop on the context's
 * transform or camera stack, so that whatever the base node visits runs under this node's matrices
 * and the enclosing state returns afterwards. The last argument of push and pop is false during
 * update and true during render. Without a context or a stack, the base node still runs, with
 * nothing pushed. The init methods replace a matrix and raise the flag that marks it absolute.
 */
#include "engine/rendering/cameraState.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"

namespace VYR::RENDERING {

// ---- transformState -------------------------------------------------------------
transformState::transformState() { worldMatrix = matrix4f::IDENTITY(); }

transformState::transformState(const transformState& other)
    : SG::node(other)
    , initWorld(other.initWorld)
    , worldMatrix(other.worldMatrix)
{
}

transformState& transformState::operator=(const transformState& other)
{
    if (this != &other) {
        SG::node::operator=(other);
        initWorld = other.initWorld;
        worldMatrix = other.worldMatrix.cV();
    }
    return *this;
}

transformState::~transformState() = default;

transformState& transformState::initWorldMatrix(const matrix4f& m)
{
    worldMatrix = m;
    initWorld = true;
    return *this;
}

void transformState::update(renderingContext* context, SYSTEM::updateContext* updateContext)
{
    transformStack* stack = context ? context->getTransformStack() : nullptr;
    if (!stack) {
        SG::node::update(context, updateContext);
        return;
    }
    stack->pushTransformState(*this, false);
    SG::node::update(context, updateContext);
    stack->popTransformState(false);
}

void transformState::render(renderingContext* context)
{
    transformStack* stack = context ? context->getTransformStack() : nullptr;
    if (!stack) {
        SG::node::render(context);
        return;
    }
    stack->pushTransformState(*this, true);
    SG::node::render(context);
    stack->popTransformState(true);
}

// Only the matrix is a product, with the left operand first. The node part and the initWorld flag
// come from the left operand, and those of the right one are dropped.
transformState transformState::operator*(const transformState& o) const
{
    transformState result(*this);
    result.worldMatrix = worldMatrix.cV() * o.worldMatrix.cV();
    return result;
}

// ---- cameraState ------------------------------------------------------------------
cameraState::cameraState()
{
    value0 = 0.0f;
    value1 = 0.0f;
    value2 = -3.0f;
    // Identity matrices with both init flags false make a new camera neutral: multiplied onto the
    // enclosing camera, it changes nothing until a matrix is set.
    viewMatrix = matrix4f::IDENTITY();
    projMatrix = matrix4f::IDENTITY();
}

// The context pointer is copied as it is, so both cameras refer to the same context and neither
// owns it.
cameraState::cameraState(const cameraState& other)
    : SG::node(other)
    , value0(other.value0)
    , value1(other.value1)
    , value2(other.value2)
    , transform(other.transform)
    , initProj(other.initProj)
    , initView(other.initView)
    , perspective(other.perspective)
    , viewMatrix(other.viewMatrix)
    , projMatrix(other.projMatrix)
    , context(other.context)
{
}

cameraState& cameraState::operator=(const cameraState& other)
{
    if (this != &other) {
        SG::node::operator=(other);
        value0 = static_cast<float>(other.value0);
        value1 = static_cast<float>(other.value1);
        value2 = static_cast<float>(other.value2);
        transform = other.transform;
        initProj = other.initProj;
        initView = other.initView;
        perspective = other.perspective;
        viewMatrix = other.viewMatrix.cV();
        projMatrix = other.projMatrix.cV();
        context = other.context;
    }
    return *this;
}

cameraState::~cameraState() = default;

cameraState& cameraState::initViewMatrix(const matrix4f& m)
{
    viewMatrix = m;
    initView = true;
    return *this;
}

cameraState& cameraState::initProjectionMatrix(const matrix4f& m)
{
    projMatrix = m;
    initProj = true;
    return *this;
}

// Of the two overloads this one alone records the kind of projection; the one that takes a
// finished matrix leaves perspective as it was.
cameraState& cameraState::initProjectionMatrix(bool isPerspective, float a, float b, float c, float d)
{
    perspective = isPerspective;
    projMatrix = matrix4f::getProjectionMatrix(isPerspective, a, b, c, d);
    initProj = true;
    return *this;
}

void cameraState::update(renderingContext* ctx, SYSTEM::updateContext* updateContext)
{
    // One test covers both a null context and a context without a camera stack, so the pop below
    // is reached only after a push.
    cameraStack* stack = ctx ? ctx->getCameraStack() : nullptr;
    if (!stack) {
        SG::node::update(ctx, updateContext);
        return;
    }
    stack->pushCameraState(this, false);
    SG::node::update(ctx, updateContext);
    stack->popCameraState(false);
}

void cameraState::render(renderingContext* ctx)
{
    cameraStack* stack = ctx ? ctx->getCameraStack() : nullptr;
    if (!stack) {
        SG::node::render(ctx);
        return;
    }
    stack->pushCameraState(this, true);
    SG::node::render(ctx);
    stack->popCameraState(true);
}

// Both init flags, the context and the transform are taken from the left operand; the right one
// contributes its two matrices.
cameraState cameraState::operator*(const cameraState& o) const
{
    cameraState result(*this);
    result.viewMatrix = viewMatrix.cV() * o.viewMatrix.cV();
    result.projMatrix = projMatrix.cV() * o.projMatrix.cV();
    return result;
}

} // namespace VYR::RENDERING
