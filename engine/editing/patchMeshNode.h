// An editable scene object that owns and draws a patch mesh (square vertex
// grids drawn from a few shared batches, with optional border lines),
// offset by a translation that also applies to its children. Nothing in the
// program creates one; an owner fills the patch mesh.
#pragma once

#include "engine/editing/editableObject.h"
#include "engine/mesh/patchMesh.h"

#include <memory>

namespace VYR::MESH::EDITING {

class patchMeshNode : public editableObject {
public:
    patchMeshNode() = default;
    patchMeshNode(const patchMeshNode&) = delete;
    patchMeshNode& operator=(const patchMeshNode&) = delete;
    // Hands the patch mesh's GPU objects back, then deletes it.
    ~patchMeshNode() override;

    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override
    {
        editableObject::update(ctx, uctx);
    }
    // Without a patch mesh or with showPatchMesh 0: the children only. Else
    // the patch mesh (built on first draw) and the children, translated by
    // offset.
    void render(RENDERING::renderingContext* ctx) override;

    // Takes ownership.
    void setPatchMesh(std::unique_ptr<MESH::patchMesh> mesh);
    MESH::patchMesh* getPatchMesh() const { return patches.get(); }

    unsigned char showPatchMesh = 1;
    MATH::point3<float> offset{0, 0, 0};

private:
    std::unique_ptr<MESH::patchMesh> patches;
    RENDERING::renderer* drawnOn = nullptr;
};

} // namespace VYR::MESH::EDITING
