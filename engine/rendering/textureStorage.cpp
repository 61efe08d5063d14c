/*
 * Creates textures from empty sizes, files, memory, ZIP entries and executable resources, and
 * registers each under an id. The public loaders differ only in the reading function they pass to
 * registerTexture, which owns the order of checks, creation, reading and registration. A texture
 * enters the storage only as the last step, so a failure before that leaves the storage unchanged.
 * loadDefaultTexture runs the in-memory ZIP loader over a fixed table and then marks the results
 * private.
 */
#include "engine/rendering/textureStorage.h"

#include "platform/res/res.h"

#include <array>

namespace VYR::CORE {

namespace {

// One row of the table below: the id to register and the name of the entry to read from the
// archive.
struct builtIn {
    const char* id;
    const char* entry;
};

// The GUI toolkit's skins and icons; descriptors name them by these ids.
constexpr std::array<builtIn, 32> defaultTextures = {{
    {"GUI_DEFAULT_SKIN", "defaultSkin.png"},
    {"GUI_PLASTIQUE_SKIN", "plastiqueSkin.png"},
    {"GUI_XP_SKIN", "xpSkin.png"},
    {"GUI_RAG_SKIN", "ragSkin.png"},
    {"GUI_IBRID_SKIN", "ibrid.png"},
    {"GUI_NULL_ICON", "null.png"},
    {"GUI_AXIS_ICON", "axis.png"},
    {"GUI_BUNNY_ICON", "bunny.png"},
    {"GUI_COPY_ICON", "edit_copy.png"},
    {"GUI_CUT_ICON", "edit_cut.png"},
    {"GUI_PASTE_ICON", "edit_paste.png"},
    {"GUI_EXIT_ICON", "exit.png"},
    {"GUI_FILE_NEW_ICON", "file_new.png"},
    {"GUI_FILE_OPEN_ICON", "file_open.png"},
    {"GUI_FILE_SAVE_ICON", "file_save.png"},
    {"GUI_FILE_SAVE_AS_ICON", "file_save_as.png"},
    {"GUI_FULLSCREEN_ICON", "fullscreen.png"},
    {"GUI_HELP_ICON", "help.png"},
    {"GUI_LIST_ADD_ICON", "list_add.png"},
    {"GUI_LIST_REMOVE_ICON", "list_remove.png"},
    {"GUI_MOUSE_ICON", "mouse.png"},
    {"GUI_PRINT_ICON", "print.png"},
    {"GUI_REDO_ICON", "redo.png"},
    {"GUI_UNDO_ICON", "undo.png"},
    {"GUI_REFRESH_ICON", "refresh.png"},
    {"GUI_SEARCH_ICON", "search.png"},
    {"GUI_TOOLS_ICON", "tools.png"},
    {"GUI_TRACKBALL_ICON", "trackball.png"},
    {"GUI_ARROW_LEFT_ICON", "arrow_left.png"},
    {"GUI_ARROW_RIGHT_ICON", "arrow_right.png"},
    {"GUI_ARROW_UP_ICON", "arrow_up.png"},
    {"GUI_ARROW_DOWN_ICON", "arrow_down.png"},
}};

} // namespace

using VYR::IO::ioTexture;
using VYR::TEXTURE::texture;

textureStorage::textureStorage() = default;

// The renderer goes to the base, from where registerTexture takes it for each new texture.
textureStorage::textureStorage(VYR::RENDERING::renderer* render) : resourceStorage(render) { }

textureStorage::~textureStorage() = default;

// The read callback is called at most once and before this returns, so the loaders can let it
// capture their arguments by reference. A null size makes a texture without dimensions for the
// callback to fill; otherwise size must point to three values: width, height and bits per pixel.
bool textureStorage::registerTexture(const std::string& id, VYR::TEXTURE::FILTER filter, float priority,
    SRS_MEMORY_MANAGEMENT mode, const std::function<bool(texture&)>& read, const unsigned* size)
{
    // Checked before anything is created or read, so a duplicate id costs no file access and the
    // texture registered first stays in place.
    if (id.empty() || isValid(id))
        return false;
    VYR::SYSTEM::sharedPointer<texture> made(
        size ? new texture(render, size[0], size[1], size[2]) : new texture(render));
    VYR::SYSTEM::sharedPointer<textureServer> server(new textureServer(made));
    // Nothing has been added to the storage yet, so leaving here keeps the id free for another
    // attempt.
    if (!read(*made))
        return false;
    made->setFilter(filter);
    made->setPriority(priority);
    server->setMemoryManagement(mode);
    // The server is added with its filter, priority and memory mode already set, so no lookup by
    // id can find it half configured.
    return addEntry(id, server);
}

bool textureStorage::loadEmptyTexture(unsigned width, unsigned height, unsigned bitsPerPixel, const std::string& id,
    VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode)
{
    // The picture refuses a side of 0 (or one past INT_MAX, which arrives
    // negative), a depth it does not hold and a size past its limits, all
    // before it allocates anything; such a texture is not made.
    const unsigned size[3] = {width, height, bitsPerPixel};
    // There is nothing to read, so the callback only tells whether the constructor managed to make
    // a picture of this size. The size array is local, which is enough because registerTexture
    // does not return before using it.
    return registerTexture(
        id, filter, priority, mode, [](texture& t) { return t.getPicture().isValid(); }, size);
}

bool textureStorage::loadTextureFromFile(const std::string& path, const std::string& id, VYR::TEXTURE::FILTER filter,
    float priority, SRS_MEMORY_MANAGEMENT mode)
{
    // The closing true is fixed here, as in the other image loaders; only
    // loadTextureFromZipFileInMemory leaves that choice to its caller.
    return registerTexture(
        id, filter, priority, mode, [&](texture& t) { return ioTexture::loadTextureFromFile(path, &t, true); });
}

bool textureStorage::loadTextureFromFileInMemory(const void* data, std::uint32_t size,
    VYR::IO::ioTexture::FORMAT_TYPE format, const std::string& id, VYR::TEXTURE::FILTER filter, float priority,
    SRS_MEMORY_MANAGEMENT mode)
{
    // Tested before registerTexture, so no texture is created for an empty buffer.
    if (!data || size == 0)
        return false;
    return registerTexture(id, filter, priority, mode,
        [&](texture& t) { return ioTexture::loadTextureFromFileInMemory(data, size, &t, format, true); });
}

bool textureStorage::loadTextureFromZipFile(const std::string& archive, const std::string& entry, const std::string& id,
    VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode)
{
    return registerTexture(id, filter, priority, mode,
        [&](texture& t) { return ioTexture::loadTextureFromZipFile(archive, entry, &t, true); });
}

bool textureStorage::loadTextureFromZipFileInMemory(const void* archive, std::uint32_t size, const std::string& entry,
    const std::string& id, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode, bool powerOfTwo)
{
    // The archive bytes are used only while this call runs; the entry is read before
    // registerTexture returns.
    return registerTexture(id, filter, priority, mode,
        [&](texture& t) { return ioTexture::loadTextureFromZipFileInMemory(archive, size, entry, &t, powerOfTwo); });
}

bool textureStorage::loadTextureFromResource(plat::res::handle resource, void* module, const std::string& id,
    VYR::IO::ioTexture::FORMAT_TYPE format, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode)
{
    // The resource is already found, so only the handle and module are passed on; the overload
    // below passes a name and type instead.
    return registerTexture(id, filter, priority, mode,
        [&](texture& t) { return ioTexture::loadTextureFromResource(resource, module, &t, format, true); });
}

bool textureStorage::loadTextureFromResource(const std::string& name, const std::string& type, const std::string& id,
    VYR::IO::ioTexture::FORMAT_TYPE format, VYR::TEXTURE::FILTER filter, float priority, SRS_MEMORY_MANAGEMENT mode)
{
    return registerTexture(id, filter, priority, mode,
        [&](texture& t) { return ioTexture::loadTextureFromResource(name, type, &t, format, true); });
}

bool textureStorage::loadDefaultTexture()
{
    const plat::res::handle archive = plat::res::find("#2000", "ZIP");
    const unsigned char* bytes = plat::res::data(archive);
    if (!bytes)
        return false;
    const std::uint32_t size = plat::res::size(archive);
    // The final false leaves the images at their own size, unlike the pack loaders, which ask for
    // powers of two. On a second call the first row, GUI_DEFAULT_SKIN, is already registered, so
    // registerTexture refuses it and the loop ends there.
    for (const auto& t : defaultTextures)
        if (!loadTextureFromZipFileInMemory(
                bytes, size, t.entry, t.id, static_cast<VYR::TEXTURE::FILTER>(0), 1.0f, SRS_KEEP_CACHED, false))
            return false;
    // A separate pass, so textures are marked only once the whole table has loaded. Each id was
    // registered just above, which is why the lookup is used without a null test.
    for (const auto& t : defaultTextures)
        getEntry(t.id)->getSharedResource()->setPrivate(true);
    return true;
}

} // namespace VYR::CORE
