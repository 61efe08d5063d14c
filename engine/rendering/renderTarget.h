// Something a scene can be drawn into instead of the window. The one kind is
// renderTargetOnTexture: a texture of the window's texture storage drawn into
// through a framebuffer object with its own depth buffer; texture instances
// then show the texture like any other. Render targets are shared resources
// of the render-target storage; a render-target instance with a non-zero
// target binds one before its children draw.
#pragma once

#include "engine/core/resourceBase.h"
#include "engine/rendering/textureInstance.h"

#include <cstdint>
#include <string>

namespace VYR::RENDERING {

class renderer;
class renderGL;

class renderTarget : public CORE::resourceBase {
public:
    explicit renderTarget(renderer* render) : CORE::resourceBase(render) { }
    ~renderTarget() override = default;

    bool cache() override = 0;
    bool isCached() const override = 0;
    bool discard() override = 0;
    bool clear() override = 0;

protected:
    renderTarget() = default;
};

class renderTargetOnTexture : public renderTarget {
public:
    // Unconnected, names 0; textures are bound through storage, whose
    // renderer the target draws with.
    explicit renderTargetOnTexture(CORE::textureStorage* storage);
    // Connected to the texture of that id in the storage.
    renderTargetOnTexture(CORE::textureStorage* storage, const std::string& textureId);
    // The same with a renderer of the caller's choosing.
    renderTargetOnTexture(renderer* render, CORE::textureStorage* storage);
    // Connected to the texture of that id in the storage.
    renderTargetOnTexture(renderer* render, CORE::textureStorage* storage, const std::string& textureId);
    renderTargetOnTexture(const renderTargetOnTexture& other);
    renderTargetOnTexture& operator=(const renderTargetOnTexture& other);
    // Deletes the framebuffer at once: run it on the drawing thread.
    ~renderTargetOnTexture() override;

    // The renderer's cache, test and discard with this target.
    bool cache() override;
    bool isCached() const override;
    bool discard() override;
    // Drops the texture connection, then discards; true only when both
    // succeed (without framebuffer objects the discard fails, but the
    // connection is dropped all the same). set() connects it again.
    bool clear() override;

    // Connects to the texture of that id in place of the earlier one and
    // marks it as drawn into; false when the storage has no such texture.
    // A cached framebuffer keeps the earlier texture until the target is
    // discarded and cached again.
    bool set(const std::string& textureId);

    // The texture drawn into, null when none is connected.
    TEXTURE::texture* getTexture() const { return textureBinding.getTexture(); }
    const std::string& getTextureId() const { return textureBinding.getResourceId(); }
    std::uint32_t getFramebuffer() const { return framebuffer; }
    std::uint32_t getDepthBuffer() const { return depthBuffer; }

protected:
    friend class renderGL;
    void markTexture();

    std::uint32_t framebuffer = 0;
    std::uint32_t depthBuffer = 0;
    INSTANCING::textureInstance textureBinding;
};

} // namespace VYR::RENDERING
