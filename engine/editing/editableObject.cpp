/*
 * Carries an object's local transform down to its children: update and render push the matrix as a
 * relative state, run the scene-node traversal under it and pop it, so siblings find the stack as
 * it was. Copying takes the flags' values, the name, the matrix and the type on top of what the
 * node base copies.
 */
#include "engine/editing/editableObject.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"

namespace VYR::MESH::EDITING {

namespace {

RENDERING::transformState relativeState(const MATH::matrix4<float>& m)
{
    RENDERING::transformState t;
    t.world().V() = m;
    return t;
}

} // namespace

editableObject::editableObject()
{
    spareFlag.V() = false;
    visible.V() = true;
    active.V() = true;
    modifiable.V() = true;
}

editableObject::editableObject(const editableObject& other)
    : SG::node(other)
    , name(other.name)
    , transformMatrix(other.transformMatrix)
    , type(other.type)
{
    spareFlag.V() = other.spareFlag.cV();
    visible.V() = other.visible.cV();
    active.V() = other.active.cV();
    modifiable.V() = other.modifiable.cV();
}

editableObject& editableObject::operator=(const editableObject& other)
{
    if (this == &other)
        return *this;
    SG::node::operator=(other);
    // The flags go first and their delegates run here, so a delegate that looks at this object
    // still finds the old name, matrix and type.
    spareFlag.setValue(other.spareFlag.cV());
    visible.setValue(other.visible.cV());
    active.setValue(other.active.cV());
    modifiable.setValue(other.modifiable.cV());
    name = other.name;
    transformMatrix = other.transformMatrix;
    type = other.type;
    return *this;
}

editableObject::~editableObject() = default;

void editableObject::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    // Without a context or stack the children are still visited; only the transform is dropped,
    // and nothing is pushed that would need a pop.
    if (!ctx || !ctx->getTransformStack()) {
        SG::node::update(ctx, uctx);
        return;
    }
    ctx->getTransformStack()->pushTransformState(relativeState(transformMatrix), false);
    SG::node::update(ctx, uctx);
    ctx->getTransformStack()->popTransformState(true);
}

void editableObject::render(RENDERING::renderingContext* ctx)
{
    if (!ctx || !ctx->getTransformStack()) {
        SG::node::render(ctx);
        return;
    }
    ctx->getTransformStack()->pushTransformState(relativeState(transformMatrix), true);
    SG::node::render(ctx);
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING
