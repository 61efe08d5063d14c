#include "engine/rendering/renderTarget.h"

#include "engine/rendering/texture.h"
#include "engine/rendering/renderer.h"

namespace VYR::RENDERING {

renderTargetOnTexture::renderTargetOnTexture(renderer* r, CORE::textureStorage* storage)
    : renderTarget(r)
    , textureBinding(storage)
{
}

renderTargetOnTexture::renderTargetOnTexture(renderer* r, CORE::textureStorage* storage, const std::string& textureId)
    : renderTargetOnTexture(r, storage)
{
    using T = INSTANCING::textureInstance;
    textureBinding.set(true, 0, textureId, T::REPLACE, T::CLAMP, T::CLAMP, CORE::color(0, 0, 0, 0), T::CF_REPLACE,
                       T::CF_REPLACE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE,
                       T::SRC_TEXTURE, T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR,
                       T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::SCALE_1, T::SCALE_1);
    // Mark the texture as drawn into through a render target: the renderer
    // adjusts its texture matrix when it binds it.
    if (TEXTURE::texture* t = textureBinding.getTexture())
        t->renderTargetTexture = true;
}

renderTargetOnTexture::renderTargetOnTexture(const renderTargetOnTexture& other) = default;

renderTargetOnTexture& renderTargetOnTexture::operator=(const renderTargetOnTexture& other)
{
    if (this != &other) {
        renderTarget::operator=(other);
        framebuffer = other.framebuffer;
        depthBuffer = other.depthBuffer;
        textureBinding = other.textureBinding;
    }
    return *this;
}

renderTargetOnTexture::~renderTargetOnTexture()
{
    if (render)
        render->discardRenderTargetOnTexture(this);
}

bool renderTargetOnTexture::cache() { return render && render->cacheRenderTargetOnTexture(this); }
bool renderTargetOnTexture::isCached() const { return render && render->isCachedRenderTargetOnTexture(this); }
bool renderTargetOnTexture::discard() { return render && render->discardRenderTargetOnTexture(this); }

bool renderTargetOnTexture::clear()
{
    return render && render->discardRenderTargetOnTexture(this);
}

} // namespace VYR::RENDERING
