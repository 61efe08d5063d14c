// Texture packs: an ".arc" descriptor (root "VYR_RCC", one "RESOURCE_TEXTURE"
// element per texture with "FILE", "ID", "FILTER" and "PRIORITY") and its
// images, from a ZIP archive, loose files or resources of the executable.
#include "engine/rendering/textureStorage.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/core/ioFile.h"
#include "platform/res/res.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace VYR::CORE {

namespace {

using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

// One texture of a descriptor, with the defaults for filter and priority already filled in. It
// lives only while the callback of forEachTexture runs, so a callback must copy what it wants to
// keep.
struct packEntry {
    std::string file;
    std::string id;
    VYR::TEXTURE::FILTER filter;
    float priority;
};

// The first top-level element named exactly "VYR_RCC", or null.
const xmlNode* packRoot(const xmlDocument& document)
{
    // The returned node belongs to the document, so the caller has to keep the document alive
    // while it uses the root.
    for (const auto* l : document.getSlaves()) {
        const xmlNode* node = xmlNode::asNode(l);
        if (node && node->getType() == VYR::IO::XML::XML_ELEMENT && node->getValue() == "VYR_RCC")
            return node;
    }
    return nullptr;
}

// Calls use(entry) for each "RESOURCE_TEXTURE" child of the root, in order.
template <class F> void forEachTexture(const xmlNode& root, F use)
{
    for (const auto* l : root.getSlaves()) {
        // Children that are not elements turn into null in the cast and are skipped together with
        // elements of other names.
        const auto* element = dynamic_cast<const xmlElement*>(xmlNode::asNode(l));
        if (!element || element->getValue() != "RESOURCE_TEXTURE")
            continue;
        packEntry e;
        e.file = element->getAttributeValue("FILE");
        e.id = element->getAttributeValue("ID");
        int filter = 0;
        // Setting 0 again on failure makes the default hold whatever the query left in the
        // variable; PRIORITY is treated the same way with 1.0.
        if (!element->queryIntValue("FILTER", filter))
            filter = 0;
        e.filter = static_cast<VYR::TEXTURE::FILTER>(filter);
        float priority = 1.0f;
        if (!element->queryFloatValue("PRIORITY", priority))
            priority = 1.0f;
        e.priority = priority;
        use(e);
    }
}

// The file name and extension of a path: drive and folders dropped.
std::string bareName(const std::string& path)
{
    // Both slashes and the drive colon count as separators: "skins\a.png" and "C:a.png" both give
    // "a.png", and a name without separators comes back whole.
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whether `inner` lies inside `folder` (both canonical).
bool inside(const std::filesystem::path& folder, const std::filesystem::path& inner)
{
    // Compares whole path components, not text. "/packs/ab/x.png" is not inside "/packs/a",
    // although the strings share a beginning.
    auto f = folder.begin(), i = inner.begin();
    for (; f != folder.end(); ++f, ++i)
        if (i == inner.end() || *f != *i)
            return false;
    // Something must remain after the folder's components, so the folder itself does not count as
    // lying inside.
    return i != inner.end();
}

} // namespace

bool textureStorage::loadTextureResourceFromMemoryZipFile(
    const void* archive, std::uint32_t size, const std::string& descriptor)
{
    void* text = nullptr;
    std::uint32_t length = 0;
    if (!VYR::IO::ioFile::readFromMemoryZipFile(archive, size, descriptor, text, length))
        return false;
    xmlDocument document;
    // The result is kept in a variable so that the single free below serves both outcomes; the
    // buffer from readFromMemoryZipFile belongs to this function.
    const bool parsed = document.readFrom(std::string_view(static_cast<const char*>(text), length));
    std::free(text);
    const xmlNode* root = parsed ? packRoot(document) : nullptr;
    if (!root)
        return false;
    // The loader's result is dropped, so one bad image does not stop the rest. If two elements
    // share an ID, the second is refused and the first stays. Since only the bare name is looked
    // up, "a/x.png" and "b/x.png" both read the entry "x.png".
    forEachTexture(*root, [&](const packEntry& e) {
        loadTextureFromZipFileInMemory(
            archive, size, bareName(e.file), e.id, e.filter, e.priority, SRS_DISCARD_UNUSED, true);
    });
    return true;
}

// Reads the whole archive into memory once, then takes the descriptor and every image from that
// buffer instead of opening the file for each.
bool textureStorage::loadTextureResourceFromZipFile(const std::string& archive, const std::string& descriptor)
{
    void* bytes = nullptr;
    std::uint32_t length = 0;
    if (!VYR::IO::ioFile::readFromFile(archive, bytes, length, true))
        return false;
    const bool loaded = loadTextureResourceFromMemoryZipFile(bytes, length, descriptor);
    // Freed only after the pack loader returns, because each image is read from these bytes during
    // that call.
    std::free(bytes);
    return loaded;
}

bool textureStorage::loadTextureResourceFromResourceFileZip(
    const std::string& name, const std::string& type, const std::string& descriptor)
{
    const plat::res::handle h = plat::res::find(name, type);
    const unsigned char* bytes = plat::res::data(h);
    if (!bytes)
        return false;
    // The resource bytes are passed on directly and not freed here, unlike the buffer that
    // loadTextureResourceFromZipFile reads.
    return loadTextureResourceFromMemoryZipFile(bytes, plat::res::size(h), descriptor);
}

bool textureStorage::loadTextureResourceFromFile(const std::string& path)
{
    namespace fs = std::filesystem;
    xmlDocument document;
    if (!document.readFromFile(path))
        return false;
    const xmlNode* root = packRoot(document);
    if (!root)
        return false;
    std::error_code ec;
    // Made absolute and canonical because inside() compares components and needs both paths in the
    // same form. For "packs/ui.arc" the base is the full path of "packs".
    const fs::path base = fs::weakly_canonical(fs::absolute(fs::path(path), ec).parent_path(), ec);
    forEachTexture(*root, [&](const packEntry& e) {
        std::string file = e.file;
        // Done before the tests below, so that "\a.png" is recognised as absolute and
        // "icons\a.png" works as a subfolder path.
        for (char& c : file)
            if (c == '\\')
                c = '/';
        // A "FILE" that is absolute, names a drive or leads out of the
        // descriptor's folder is skipped like a missing image.
        if (file.empty() || file[0] == '/' || (file.size() >= 2 && file[1] == ':'))
            return;
        std::error_code err;
        // Resolves ".." and links before the comparison. With base "/packs/ui", "../other/a.png"
        // becomes "/packs/other/a.png" and is skipped, because "other" differs from "ui". The file
        // need not exist at this point; a missing one fails in loadTextureFromFile.
        const fs::path image = fs::weakly_canonical(base / file, err);
        if (err || !inside(base, image))
            return;
        loadTextureFromFile(image.string(), e.id, e.filter, e.priority, SRS_DISCARD_UNUSED);
    });
    return true;
}

bool textureStorage::loadTextureResourceFromResourceFile(const std::string& name, const std::string& type)
{
    const plat::res::handle h = plat::res::find(name, type);
    const unsigned char* bytes = plat::res::data(h);
    if (!bytes)
        return false;
    xmlDocument document;
    // The view covers exactly the resource's size, so the text needs no terminating zero.
    if (!document.readFrom(std::string_view(reinterpret_cast<const char*>(bytes), plat::res::size(h))))
        return false;
    const xmlNode* root = packRoot(document);
    if (!root)
        return false;
    forEachTexture(*root, [&](const packEntry& e) {
        // Splits at the last dot: "skin.v2.png" gives name "skin.v2" and type "png". "a.b" has
        // only three characters, so its name stays "a.b" while its type is "b". Without a dot the
        // type is empty and the name is the full text. Folders are not dropped here, unlike in the
        // ZIP loaders.
        const auto dot = e.file.rfind('.');
        const std::string imageType = dot == std::string::npos ? std::string() : e.file.substr(dot + 1);
        const std::string imageName = e.file.size() <= 3 || dot == std::string::npos ? e.file : e.file.substr(0, dot);
        loadTextureFromResource(imageName, imageType, e.id, VYR::IO::ioTexture::getFormatFromFileExtension(imageType),
            e.filter, e.priority, SRS_DISCARD_UNUSED);
    });
    return true;
}

} // namespace VYR::CORE
