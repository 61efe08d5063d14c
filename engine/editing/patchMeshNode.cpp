/*
 * Draws the owned patch mesh under a translated state, then the children under the same state. The
 * renderer last drawn on is remembered, because the patch mesh is released through it on
 * replacement and destruction.
 */
#include "engine/editing/patchMeshNode.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/transformState.h"

namespace VYR::MESH::EDITING {

patchMeshNode::~patchMeshNode()
{
    if (patches)
        patches->release(drawnOn);
}

void patchMeshNode::setPatchMesh(std::unique_ptr<MESH::patchMesh> mesh)
{
    if (patches)
        patches->release(drawnOn);
    patches = std::move(mesh);
}

void patchMeshNode::render(RENDERING::renderingContext* ctx)
{
    if (!showPatchMesh || !patches || !ctx || !ctx->getTransformStack()) {
        editableObject::render(ctx);
        return;
    }
    MATH::matrix4<float> current;
    ctx->getTransformStack()->getCurrentTransformState(current);
    RENDERING::transformState shifted;
    // The offset stands on the left, so with row vectors it acts before the current transform. The
    // node's own transformMatrix is pushed later by editableObject::render and so reaches the
    // children but not the patch mesh.
    shifted.initWorldMatrix(MATH::matrix4<float>::getTranslate(offset) * current);
    ctx->getTransformStack()->pushTransformState(shifted, true);
    if (ctx->getRenderer())
        drawnOn = ctx->getRenderer();
    if (!patches->built)
        patches->cacheBuffers(ctx);
    patches->draw(ctx);
    editableObject::render(ctx);
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING
