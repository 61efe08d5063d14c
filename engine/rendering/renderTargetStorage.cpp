/*
 * Adds render targets in two steps, first the texture and then the target that connects to it by
 * id.
 */
#include "engine/rendering/renderTargetStorage.h"

#include "engine/rendering/textureStorage.h"

namespace VYR::CORE {

renderTargetStorage::renderTargetStorage() = default;

renderTargetStorage::renderTargetStorage(textureStorage* t) : resourceStorage(t ? t->getRender() : nullptr), textures(t)
{
}

renderTargetStorage::~renderTargetStorage() = default;

bool renderTargetStorage::addRenderTargetOnTexture(const std::string& id, unsigned width, unsigned height,
    const std::string& textureId, VYR::TEXTURE::FILTER filter, float priority)
{
    // Tested before the texture is created, so a refused id leaves no stray texture in the texture
    // storage.
    if (id.empty() || isValid(id) || !textures)
        return false;
    if (!textures->loadEmptyTexture(width, height, 32, textureId, filter, priority, SRS_DISCARD_UNUSED))
        return false;
    // The texture has to be in the storage by now, because this constructor looks it up by
    // textureId.
    VYR::SYSTEM::sharedPointer<VYR::RENDERING::renderTarget> target(
        new VYR::RENDERING::renderTargetOnTexture(render, textures, textureId));
    return addEntry(id, VYR::SYSTEM::sharedPointer<renderTargetServer>(new renderTargetServer(target)));
}

} // namespace VYR::CORE
