/*
 * Ties a picture in memory to its copy on the graphics card, with the renderer doing the GPU work.
 * The two names tell whether a copy exists: updateTexture caches first when both are 0, and
 * discard queues the copy for freeing and zeroes them. Assignment, clear, the destructor and the
 * filter and priority setters all go through discard.
 */
#include "engine/rendering/texture.h"

#include "engine/rendering/renderer.h"

namespace VYR::TEXTURE {

texture::texture() = default;

texture::texture(VYR::RENDERING::renderer* r) : img(), resourceBase(r) { }

texture::texture(VYR::RENDERING::renderer* r, int width, int height, int bitsPerPixel)
    : img(width, height, bitsPerPixel)
    , resourceBase(r)
{
}

// The names stay 0 here: sharing them would let two textures queue the same GPU copy for freeing.
texture::texture(const texture& other)
    : img(other)
    , resourceBase(other)
    , renderTargetTexture(other.renderTargetTexture)
    , filter(other.filter)
    , priority(other.priority)
{
}

texture& texture::operator=(const texture& other)
{
    if (this != &other) {
        // Must come before the base assignments, while the renderer and names still belong to the
        // old copy.
        discard();
        img::operator=(other);
        resourceBase::operator=(other);
        renderTargetTexture = other.renderTargetTexture;
        filter = other.filter;
        priority = other.priority;
    }
    return *this;
}

texture::~texture() { discard(); }

bool texture::cache() { return render && render->cacheTexture(this); }

bool texture::isCached() const { return glName != 0 || secondName != 0; }

bool texture::discard()
{
    if (!render)
        return false;
    // The texture is queued while it still carries its names; zeroing them first would lose track
    // of the GPU copy.
    if (isCached())
        render->addTextureToDiscardList(this);
    glName = 0;
    secondName = 0;
    return true;
}

bool texture::clear()
{
    const bool discarded = discard();
    destroyData();
    return discarded;
}

bool texture::updateTexture(const void* pixels)
{
    // On a first call cache uploads the texture's own picture, then pixels replace it on the GPU.
    if (!isCached() && !cache())
        return false;
    return render && render->updateTexture(this, pixels);
}

bool texture::updateTexture()
{
    if (!isCached() && !cache())
        return false;
    return render && render->updateTexture(this);
}

VYR::CORE::color texture::getPixel(int x, int y) const
{
    const int bits = getColorBits();
    if (bits != 24 && bits != 32)
        return {};
    const uint8_t* p = getPixelMemStart(x, y);
    // Memory holds blue, green, red, then alpha: bytes 10, 20, 30 give color(30, 20, 10, 0) at 24
    // bits.
    return VYR::CORE::color(p[2], p[1], p[0], bits == 32 ? p[3] : 0);
}

VYR::CORE::color texture::operator()(int x, int y) const { return getPixel(x, y); }

void texture::setPixel(const VYR::CORE::color& c, int x, int y)
{
    const int bits = getColorBits();
    if (bits != 24 && bits != 32)
        return;
    // Only picture memory changes; an existing GPU copy keeps the old pixel until updateTexture.
    uint8_t* p = getPixelMemStart(x, y);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if (bits == 32)
        p[3] = c.a;
}

void texture::setFilter(FILTER value)
{
    discard();
    filter = value;
}

FILTER texture::getFilter() const { return filter; }

void texture::setPriority(float value)
{
    discard();
    priority = value;
}

float texture::getPriority() const { return priority; }

} // namespace VYR::TEXTURE
