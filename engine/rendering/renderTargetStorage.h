// A window's render targets by id: textures of the window's texture storage
// that scenes draw into. addRenderTargetOnTexture creates the colour texture
// (32 bits, discarded when unused) in the texture storage and a render
// target bound to it; erasing the target leaves the texture where it is.
#pragma once

#include "engine/core/resourceStorage.h"
#include "engine/core/sharedResource.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/renderTarget.h"
#include "engine/system/sharedPointer.h"

#include <string>

namespace VYR::CORE {

class textureStorage;

using renderTargetServer = sharedResourceServer<VYR::SYSTEM::sharedPointer<VYR::RENDERING::renderTarget>>;

class renderTargetStorage : public resourceStorage<VYR::SYSTEM::sharedPointer<renderTargetServer>> {
public:
    // Takes the renderer from the texture storage (borrowed, may be null).
    explicit renderTargetStorage(textureStorage* textures);
    ~renderTargetStorage() override;

    // False, nothing added to either storage, for an empty or taken id or a
    // texture id the texture storage refuses (taken, empty).
    bool addRenderTargetOnTexture(const std::string& id, unsigned width, unsigned height, const std::string& textureId,
        VYR::TEXTURE::FILTER filter, float priority);

    textureStorage* getTextureStorage() const { return textures; }

private:
    renderTargetStorage();

    textureStorage* textures = nullptr;
};

} // namespace VYR::CORE
