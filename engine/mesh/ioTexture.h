// Image files into textures, wherever the bytes lie: a file, a memory block,
// an entry of a ZIP archive on disk or in memory, a resource of the
// executable. The format comes from the file extension.
//
// This is the part the texture storages need: decoding, and the conversion
// of images below 24 bits per pixel. Scaling to powers of two for renderers
// without non-power-of-two textures is not done yet (every renderer we run on
// has them); the flag is accepted and ignored.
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

    // False for no block, a length of 0, no texture or UNKNOWN; otherwise the
    // texture is cleared and the block decoded into it. The caller keeps the
    // block.
    static bool loadTextureFromFileInMemory(const void* data, std::uint32_t length, VYR::TEXTURE::texture* texture,
                                            int format, bool powerOfTwo);
    static bool loadTextureFromFile(const std::string& path, VYR::TEXTURE::texture* texture, bool powerOfTwo);
    static bool loadTextureFromZipFile(const std::string& archive, const std::string& entry,
                                       VYR::TEXTURE::texture* texture, bool powerOfTwo);
    static bool loadTextureFromZipFileInMemory(const void* archive, std::uint32_t length, const std::string& entry,
                                               VYR::TEXTURE::texture* texture, bool powerOfTwo);
    static bool loadTextureFromResource(plat::res::handle resource, void* module, VYR::TEXTURE::texture* texture,
                                        int format, bool powerOfTwo);
    static bool loadTextureFromResource(const std::string& name, const std::string& type,
                                        VYR::TEXTURE::texture* texture, int format, bool powerOfTwo);
};

} // namespace VYR::IO
