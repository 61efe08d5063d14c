// A node that draws a mesh of the window's mesh storage at its place in the
// scene graph: the mesh draws itself (with its own renderer and vertex
// declaration) under the matrices and states in force, then the node's
// children render. Many nodes may show the same shared mesh; an unbound node
// (no storage, an id the storage does not hold, an erased entry) renders
// only its children.
#pragma once

#include "engine/storages/meshStorage.h"
#include "engine/core/resourceInstance.h"
#include "engine/mesh/mesh.h"
#include "engine/scenegraph/node.h"
#include "engine/system/sharedPointer.h"

namespace VYR::RENDERING::INSTANCING {

using meshResourceInstance = CORE::resourceInstance<CORE::meshStorage,
    CORE::sharedResourceClient<SYSTEM::sharedPointer<MESH::mesh>>, SYSTEM::sharedPointer<MESH::mesh>>;

class geometryInstance : public SG::node, public meshResourceInstance {
public:
    // storage: the one whose ids it binds (borrowed, may be null).
    explicit geometryInstance(CORE::meshStorage* storage);
    // The copy has the node's data and the id and is not connected until it
    // connects itself (as every resource instance).
    geometryInstance(const geometryInstance& other);
    geometryInstance& operator=(const geometryInstance& other);
    ~geometryInstance() override;

    void update(renderingContext* context, SYSTEM::updateContext* updates) override;
    void render(renderingContext* context) override;

    // The bound mesh, null when unbound.
    MESH::mesh* getMesh() const { return getSharedResource().get(); }

protected:
    geometryInstance();
};

} // namespace VYR::RENDERING::INSTANCING
