/*
 * Joins a scene graph node to a shared mesh binding: copying goes through both bases, and
 * rendering draws the bound mesh before the children.
 */
#include "engine/scene/geometryInstance.h"

namespace VYR::RENDERING::INSTANCING {

geometryInstance::geometryInstance() = default;

geometryInstance::geometryInstance(CORE::meshStorage* storage) : meshResourceInstance(storage) { }

geometryInstance::geometryInstance(const geometryInstance& other) = default;

geometryInstance& geometryInstance::operator=(const geometryInstance& other)
{
    if (this != &other) {
        node::operator=(other);
        meshResourceInstance::operator=(other);
    }
    return *this;
}

geometryInstance::~geometryInstance() = default;

void geometryInstance::update(renderingContext* context, SYSTEM::updateContext* updates)
{
    node::update(context, updates);
}

void geometryInstance::render(renderingContext* context)
{
    // The mesh is looked up on each render, so a binding that has gone since the last one just
    // skips the draw.
    if (MESH::mesh* shown = getMesh())
        shown->render();
    node::render(context);
}

} // namespace VYR::RENDERING::INSTANCING
