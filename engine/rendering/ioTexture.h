// Image files into textures, wherever the bytes lie: a file, a memory block,
// an entry of a ZIP archive on disk or in memory, a resource of the
// executable. The codec comes from the file extension; a loaded texture
// always holds 24 or 32 bits per pixel, and is stretched to power-of-two
// sides when asked and its renderer cannot take other sizes. Static
// operations without state; each returns true on success and reports
// failure only by its result.
#pragma once

#include "platform/res/res.h"

#include <cstdint>
#include <string>

namespace VYR::TEXTURE {
class texture;
}

namespace VYR::IO {

class ioTexture {
public:
    enum FORMAT_TYPE { BMP = 0, JPEG = 2, GIF = 3, TGA = 4, TIFF = 5, PNG = 6, UNKNOWN = 9 };

    // Exact spellings only: "png" and "PNG" give PNG, "Png" gives UNKNOWN.
    static FORMAT_TYPE getFormatFromFileExtension(const std::string& extension);
    // The extension of a name: the text after its last ".", else empty.
    static std::string getExtension(const std::string& name);

    // The core every loader ends in. False for no block, a length of 0, no
    // texture or UNKNOWN (the texture untouched); otherwise the texture is
    // cleared (GPU copy and picture) and the block decoded into it, so a
    // refused block leaves it empty. The caller keeps the block.
    static bool loadTextureFromFileInMemory(
        const void* data, std::uint32_t length, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo);
    static bool loadTextureFromFile(const std::string& path, VYR::TEXTURE::texture* texture, bool powerOfTwo);
    static bool loadTextureFromZipFile(
        const std::string& archive, const std::string& entry, VYR::TEXTURE::texture* texture, bool powerOfTwo);
    static bool loadTextureFromZipFileInMemory(const void* archive, std::uint32_t length, const std::string& entry,
        VYR::TEXTURE::texture* texture, bool powerOfTwo);
    // A resource found with plat::res::find (the module is not used), or by
    // name and type.
    static bool loadTextureFromResource(
        plat::res::handle resource, void* module, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo);
    static bool loadTextureFromResource(
        const std::string& name, const std::string& type, VYR::TEXTURE::texture* texture, int format, bool powerOfTwo);

    // The picture in the format of the path's extension (any letter case).
    static bool saveTextureToFile(const std::string& path, const VYR::TEXTURE::texture* texture);

    // The power-of-two exponent a side is stretched to: log2(side) in single
    // precision, rounded to nearest with halves going up.
    static int roundedExponent(int side);
};

} // namespace VYR::IO
