/*
 * Turns encoded image bytes into a texture. The loaders for disk files, ZIP entries and resources
 * only fetch the bytes and settle the format, then hand both to loadTextureFromFileInMemory, which
 * decodes, stretches if needed and fixes the depth. A loader that cannot fetch its bytes returns
 * before the texture is touched.
 */
#include "engine/rendering/ioTexture.h"

#include "engine/rendering/texture.h"
#include "engine/core/ioFile.h"
#include "engine/rendering/renderer.h"

#include <cmath>
#include <cstdlib>

namespace VYR::IO {

namespace {

// Frees a block of ioFile when it goes out of scope.
struct block {
    // Starts null because free() ignores null, so a read that allocates nothing needs no special
    // case.
    void* data = nullptr;
    std::uint32_t length = 0;
    ~block() { std::free(data); }
};

} // namespace

ioTexture::FORMAT_TYPE ioTexture::getFormatFromFileExtension(const std::string& e)
{
    if (e == "bmp" || e == "BMP")
        return BMP;
    if (e == "jpg" || e == "JPG" || e == "jpeg" || e == "JPEG")
        return JPEG;
    if (e == "gif" || e == "GIF")
        return GIF;
    if (e == "tga" || e == "TGA")
        return TGA;
    if (e == "tif" || e == "TIF" || e == "tiff" || e == "TIFF")
        return TIFF;
    if (e == "png" || e == "PNG")
        return PNG;
    return UNKNOWN;
}

std::string ioTexture::getExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    // Only the last dot counts: "a.b.png" gives "png", and a trailing dot gives an empty string,
    // which maps to UNKNOWN.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

int ioTexture::roundedExponent(int side)
{
    // Single precision on purpose: 300 gives 8.2288, 384 gives 8.5850.
    const float e = std::log(static_cast<float>(side)) / std::log(2.0f);
    float rounded = std::ceil(e);
    // Starts from the ceiling and steps down only when that lies more than half away. For 300, 9 -
    // 8.2288 is 0.7712, so the result is 8 (256); for 384, 9 - 8.5850 is 0.4150, so it stays 9
    // (512).
    if (rounded - e > 0.5f)
        rounded = std::floor(e);
    return static_cast<int>(rounded);
}

bool ioTexture::loadTextureFromFileInMemory(
    const void* data, std::uint32_t length, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo)
{
    if (!data || length == 0 || !texture || format == UNKNOWN)
        return false;
    texture->clear();
    if (!texture->loadFromFileInMemory(data, length, format))
        return false;

    const VYR::RENDERING::renderer* render = texture->getRender();
    // A texture without a renderer keeps its size, as there is nobody to ask about the limit.
    if (powerOfTwo && render && !render->getTextureNonPowerOfTwo()) {
        const int width = 1 << roundedExponent(texture->getWidth());
        const int height = 1 << roundedExponent(texture->getHeight());
        // Each side is rounded by itself, so proportions can change: 300 x 200 becomes 256 x 256.
        if (width != texture->getWidth() || height != texture->getHeight()) {
            // Bilinear stretching blends neighbouring pixels, which makes sense for full colour
            // channels but not for palette indices, so low depths are converted first.
            if (texture->getColorBits() < 24)
                texture->convertTo24Bit();
            texture->getPicture().stretchBilinear(width, height);
        }
    }
    // Still needed after the stretch branch, since a picture that already fits skips the
    // conversion there.
    if (texture->getColorBits() != 24 && texture->getColorBits() != 32)
        texture->convertTo24Bit();
    return true;
}

bool ioTexture::loadTextureFromFile(const std::string& path, VYR::TEXTURE::texture* texture, bool powerOfTwo)
{
    block file;
    if (!ioFile::readFromFile(path, file.data, file.length, true))
        return false;
    return loadTextureFromFileInMemory(
        file.data, file.length, texture, getFormatFromFileExtension(getExtension(path)), powerOfTwo);
}

bool ioTexture::loadTextureFromZipFile(
    const std::string& archive, const std::string& entry, VYR::TEXTURE::texture* texture, bool powerOfTwo)
{
    block bytes;
    if (!ioFile::readFromZipFile(archive, entry, bytes.data, bytes.length))
        return false;
    // The format comes from the entry's extension, not the archive's.
    return loadTextureFromFileInMemory(
        bytes.data, bytes.length, texture, getFormatFromFileExtension(getExtension(entry)), powerOfTwo);
}

bool ioTexture::loadTextureFromZipFileInMemory(const void* archive, std::uint32_t length, const std::string& entry,
    VYR::TEXTURE::texture* texture, bool powerOfTwo)
{
    block bytes;
    if (!ioFile::readFromMemoryZipFile(archive, length, entry, bytes.data, bytes.length))
        return false;
    return loadTextureFromFileInMemory(
        bytes.data, bytes.length, texture, getFormatFromFileExtension(getExtension(entry)), powerOfTwo);
}

bool ioTexture::loadTextureFromResource(
    plat::res::handle resource, void* module, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo)
{
    // Resource bytes are static: never freed.
    void* data = nullptr;
    std::uint32_t length = 0;
    if (!ioFile::readFromResource(resource, module, data, length))
        return false;
    // The caller supplies the format because a resource handle carries no file extension to derive
    // it from.
    return loadTextureFromFileInMemory(data, length, texture, format, powerOfTwo);
}

bool ioTexture::loadTextureFromResource(
    const std::string& name, const std::string& type, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo)
{
    return loadTextureFromResource(plat::res::find(name, type), nullptr, texture, format, powerOfTwo);
}

bool ioTexture::saveTextureToFile(const std::string& path, const VYR::TEXTURE::texture* texture)
{
    return texture && texture->saveToFile(path);
}

} // namespace VYR::IO
