/*
 * Keeps a texture connection and the names of a framebuffer together in one target. The
 * constructors that take an id, and set, connect a texture through the binding and then flag it.
 * Caching and discarding pass the target itself to the renderer. Without a renderer those calls
 * return false, so such a target can still be built and destroyed.
 */
#include "engine/rendering/renderTarget.h"

#include "engine/rendering/texture.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/textureStorage.h"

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
    // A constructor has no result to report an id that did not connect; getTexture is then null
    // and markTexture does nothing.
    textureBinding.set(true, 0, textureId, T::REPLACE, T::CLAMP, T::CLAMP, CORE::color(0, 0, 0, 0), T::CF_REPLACE,
        T::CF_REPLACE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE, T::SRC_TEXTURE,
        T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR, T::OP_SRC_COLOR,
        T::SCALE_1, T::SCALE_1);
    markTexture();
}

// A null storage gives a null renderer here instead of being dereferenced.
renderTargetOnTexture::renderTargetOnTexture(CORE::textureStorage* storage)
    : renderTargetOnTexture(storage ? storage->getRender() : nullptr, storage)
{
}

renderTargetOnTexture::renderTargetOnTexture(CORE::textureStorage* storage, const std::string& textureId)
    : renderTargetOnTexture(storage ? storage->getRender() : nullptr, storage, textureId)
{
}

// Marks the connected texture as drawn into through a render target: the
// renderer adjusts its texture matrix when it binds it.
void renderTargetOnTexture::markTexture()
{
    if (TEXTURE::texture* t = textureBinding.getTexture())
        t->renderTargetTexture = true;
}

bool renderTargetOnTexture::set(const std::string& textureId)
{
    const bool connected = textureBinding.connectToResourceStorage(textureId);
    // The flag belongs to the texture, not to this target, so each newly connected texture needs
    // marking.
    markTexture();
    return connected;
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
    textureBinding.disconnectToResourceStorage();
    // Discarded here, while framebuffer and depthBuffer still exist; the base destructor would run
    // too late.
    if (render)
        render->discardRenderTargetOnTexture(this);
}

bool renderTargetOnTexture::cache() { return render && render->cacheRenderTargetOnTexture(this); }
bool renderTargetOnTexture::isCached() const { return render && render->isCachedRenderTargetOnTexture(this); }
bool renderTargetOnTexture::discard() { return render && render->discardRenderTargetOnTexture(this); }

bool renderTargetOnTexture::clear()
{
    // Both results are taken before they are combined, since a direct && would skip the discard
    // after a failed disconnect.
    const bool disconnected = textureBinding.disconnectToResourceStorage();
    const bool discarded = render && render->discardRenderTargetOnTexture(this);
    return disconnected && discarded;
}

} // namespace VYR::RENDERING
