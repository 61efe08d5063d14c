// A window's textures by id. Widgets, skins, icons, texture packs, render
// targets and texture instances all find their texture here. Each loader
// creates a texture from one image source and registers it under an id in
// one step; a pack loader registers the many textures an ".arc" descriptor
// lists; loadDefaultTexture registers the GUI's built-in skins and icons
// from the executable's archive "#2000".
//
// Every loader refuses an empty id or one already registered before it
// reads anything, and registers nothing when the image cannot be read.
#pragma once

#include "engine/core/resourceStorage.h"
#include "engine/core/sharedResource.h"
#include "engine/rendering/texture.h"
#include "engine/rendering/ioTexture.h"
#include "engine/system/sharedPointer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VYR::CORE {

using textureServer = sharedResourceServer<VYR::SYSTEM::sharedPointer<VYR::TEXTURE::texture>>;

class textureStorage : public resourceStorage<VYR::SYSTEM::sharedPointer<textureServer>> {
public:
    // New textures are created with this renderer.
    explicit textureStorage(VYR::RENDERING::renderer* render);
    ~textureStorage() override;

    // --- one texture --------------------------------------------------------
    // An empty image of that size and depth, backed by no file. False, with
    // nothing registered, when no such picture can be made: a side of 0, a
    // depth other than 1, 4, 8, 16, 24 or 32, or a size past the image's
    // limits (FCObjImage::maxPixels, maxBytes).
    bool loadEmptyTexture(unsigned width, unsigned height, unsigned bitsPerPixel, const std::string& id,
        VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode);
    // A file; the format comes from its extension.
    bool loadTextureFromFile(const std::string& path, const std::string& id, VYR::TEXTURE::FILTER filter,
        float priority, SRS_MEMORY_MANAGEMENT mode);
    // An image file already in memory; false for no data or 0 bytes.
    bool loadTextureFromFileInMemory(const void* data, std::uint32_t size, VYR::IO::ioTexture::FORMAT_TYPE format,
        const std::string& id, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode);
    // One entry of a ZIP file; the format comes from the entry's extension.
    bool loadTextureFromZipFile(const std::string& archive, const std::string& entry, const std::string& id,
        VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode);
    // One entry of a ZIP archive in memory, resized to powers of two only
    // when asked.
    bool loadTextureFromZipFileInMemory(const void* archive, std::uint32_t size, const std::string& entry,
        const std::string& id, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode,
        bool powerOfTwo);
    // A resource of the executable, found (plat::res::find) or by name and type.
    bool loadTextureFromResource(plat::res::handle resource, void* module, const std::string& id,
        VYR::IO::ioTexture::FORMAT_TYPE format, VYR::TEXTURE::FILTER filter, float priority,
        SRS_MEMORY_MANAGEMENT mode);
    bool loadTextureFromResource(const std::string& name, const std::string& type, const std::string& id,
        VYR::IO::ioTexture::FORMAT_TYPE format, VYR::TEXTURE::FILTER filter, float priority,
        SRS_MEMORY_MANAGEMENT mode);

    // The 32 built-in skins and icons of archive "#2000" ("GUI_XP_SKIN",
    // "GUI_EXIT_ICON", ...), filter 0, priority 1, kept cached, marked
    // private. Stops at the first entry that fails (those before stay,
    // unmarked) and returns false; a second call fails at once.
    bool loadDefaultTexture();

    // --- texture packs: an ".arc" descriptor and its images ------------------
    // Each loader is false only when the descriptor cannot be read or parsed
    // or has no "VYR_RCC" root; a texture that fails is skipped.
    // Descriptor and images are entries of the archive; images are looked up
    // by the bare file name of "FILE".
    bool loadTextureResourceFromMemoryZipFile(const void* archive, std::uint32_t size, const std::string& descriptor);
    bool loadTextureResourceFromZipFile(const std::string& archive, const std::string& descriptor);
    bool loadTextureResourceFromResourceFileZip(
        const std::string& name, const std::string& type, const std::string& descriptor);
    // Loose image files relative to the descriptor's folder; a "FILE" that is
    // absolute or leaves that folder is skipped.
    bool loadTextureResourceFromFile(const std::string& path);
    // The descriptor and each image are resources of the executable: "a.png"
    // is resource "a" of type "png" (a "FILE" of three characters or fewer
    // keeps its full text as the name).
    bool loadTextureResourceFromResourceFile(const std::string& name, const std::string& type);

private:
    textureStorage();

    // Steps shared by every loader: refuse the id, create the texture, read
    // it, set filter and priority, set the memory mode, register.
    bool registerTexture(const std::string& id, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode,
        const std::function<bool(VYR::TEXTURE::texture&)>& read, const unsigned* emptySize = nullptr);
};

} // namespace VYR::CORE
