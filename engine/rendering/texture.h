// A texture: an image that can also live on the graphics card. The texture
// storages hold it as a shared resource; the renderer uploads it (cache),
// uploads it again (updateTexture) and frees its GPU copy through the discard
// list, on the drawing thread. Its sampling filter and priority travel with
// it: changing either drops the GPU copy so that the next cache uses them.
#pragma once

#include "engine/core/color.h"
#include "engine/core/img.h"
#include "engine/core/resourceBase.h"

namespace VYR::TEXTURE {

// Sampling: 0 nearest without mipmaps, 1 linear with the nearest mipmap,
// 2 linear blending two mipmaps.
enum FILTER : int {
    FILTER_NEAREST = 0,
    FILTER_LINEAR_MIPMAP_NEAREST = 1,
    FILTER_LINEAR_MIPMAP_LINEAR = 2,
};

class texture : public img, public VYR::CORE::resourceBase {
public:
    // Construction: an empty picture, or a zero-filled one; the renderer is
    // borrowed and may be null (such a texture never reaches the GPU).
    explicit texture(VYR::RENDERING::renderer* render);
    texture(VYR::RENDERING::renderer* render, int width, int height, int bitsPerPixel);
    // A copy has its own picture, the same renderer, filter and priority,
    // and no GPU copy.
    texture(const texture& other);
    texture& operator=(const texture& other);
    // Discards the GPU copy.
    ~texture() override;

    // GPU copy. cache: the renderer uploads the picture and sets the names.
    bool cache() override;
    bool isCached() const override;
    // Hands a cached texture to the renderer's discard list and forgets its
    // names; false without a renderer.
    bool discard() override;
    // discard, then an empty picture; the result is discard's.
    bool clear() override;
    // Caches first when needed, then uploads the picture memory again, or
    // pixels laid out like it.
    virtual bool updateTexture(const void* pixels);
    virtual bool updateTexture();

    // Pixels of 24- and 32-bit pictures; y counts memory rows from the
    // bottom. 24 bits read alpha 0 and write no alpha. Other depths read a
    // zero colour and write nothing. No bounds check: x < width, y < height.
    virtual VYR::CORE::color getPixel(int x, int y) const;
    virtual VYR::CORE::color operator()(int x, int y) const;
    virtual void setPixel(const VYR::CORE::color& c, int x, int y);

    virtual void setFilter(FILTER value);
    virtual FILTER getFilter() const;
    virtual void setPriority(float value);
    virtual float getPriority() const;

    // Set by the renderer: its texture name and a second name, 0 without a
    // GPU copy.
    unsigned glName = 0;
    unsigned secondName = 0;
    // Set when a render target draws into this texture; never cleared.
    bool renderTargetTexture = false;

private:
    texture();

    FILTER filter = FILTER_NEAREST;
    float priority = 1.0f;
};

} // namespace VYR::TEXTURE
