/*
 * Connects pictures to their codecs. A path's extension gives a type code, the installed factory
 * turns that code into a handler, and the handler decodes bytes into frames or writes a picture.
 * FCObjImage loads and saves through this chain, while readFile lets a handler's readMemory work
 * on a file's contents. The one piece of shared state is the atomic pointer to the installed
 * factory, which is filled with a default on first use.
 */
#include "engine/core/FCImageHandleBase.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/core/FCImageHandle_Bmp.h"
#include "engine/core/FCImageHandle_Gdiplus.h"
#include "engine/core/FCImageHandle_Tga.h"
#include "engine/system/console.h"

bool FCImageHandleBase::readFile(
    const char* path, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties) const
{
    if (!path)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return fail("image", std::string("cannot open ") + path);
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // Short-circuiting keeps the order: a failed seek or ftell leaves size at -1, which is refused
    // here, and the rewind runs only for an acceptable size.
    ok = ok && size > 0 && size <= FCObjImage::maxBytes * 2 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    // Closed before ok is examined, so the failure path does not leak the file.
    std::fclose(file);
    if (!ok)
        return fail("image", std::string("cannot read ") + path);
    return readMemory(bytes.data(), bytes.size(), frames, properties);
}

// The default for a handler that cannot decode: it refuses without a console line, unlike fail().
bool FCImageHandleBase::readMemory(const uint8_t*, size_t, PCL_Interface_Composite<FCObjImage>&, FCPropertyBag&) const
{
    return false;
}

bool FCImageHandleBase::writeFile(
    const char* path, const PCL_Interface_Composite<FCObjImage>& frames, const FCPropertyBag& properties) const
{
    return frames.count() > 0 && writePicture(path, *frames.at(0), properties);
}

bool FCImageHandleBase::writePicture(const char*, const FCObjImage&, const FCPropertyBag&) const { return false; }

bool FCImageHandleBase::fail(const char* format, const std::string& reason)
{
    // Saved first because console output may change errno, which callers of writePicture read. The
    // constant false result lets a caller report and return in one statement.
    const int error = errno;
    VYR::SYSTEM::consoleLine(std::string(format) + ": " + reason);
    errno = error;
    return false;
}

FCImageFormat FCImageHandleFactory::typeFromPath(const char* path)
{
    if (!path)
        return IMG_UNKNOW;
    const std::string text(path);
    // The last dot of the whole path counts, even one in a directory name: "dir.v1/file" yields
    // "v1/file", which matches no row and gives IMG_UNKNOW, while "a.b.JPEG" yields "jpeg" and
    // IMG_JPG.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return IMG_UNKNOW;
    std::string ext = text.substr(dot + 1);
    // Only ASCII letters are folded, so the result does not depend on the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    static const struct {
        const char* ext;
        FCImageFormat type;
    } table[] = {
        {"jpg", IMG_JPG},
        {"jpeg", IMG_JPG},
        {"gif", IMG_GIF},
        {"png", IMG_PNG},
        {"bmp", IMG_BMP},
        {"pcx", IMG_PCX},
        {"tif", IMG_TIF},
        {"tiff", IMG_TIF},
        {"tga", IMG_TGA},
        {"ico", IMG_ICO},
        {"psd", IMG_PSD},
        {"xpm", IMG_XPM},
        {"oxo", IMG_PHOXO},
    };
    // A known type need not have a handler: "pcx" is found here, yet both factories return null
    // for it.
    for (const auto& row : table)
        if (ext == row.ext)
            return row.type;
    return IMG_UNKNOW;
}

std::unique_ptr<FCImageHandleBase> FCImageHandleFactory_Gdiplus::makeHandler(int type) const
{
    switch (type) {
    case IMG_BMP:
        return std::make_unique<FCImageHandle_Bmp>();
    case IMG_TGA:
        return std::make_unique<FCImageHandle_Tga>();
    case IMG_JPG:
    case IMG_GIF:
    case IMG_TIF:
    case IMG_PNG:
        return std::make_unique<FCImageHandle_Gdiplus>(FCImageFormat(type));
    default:
        return nullptr;
    }
}

std::unique_ptr<FCImageHandleBase> FCImageHandleFactory_IPicture::makeHandler(int type) const
{
    switch (type) {
    case IMG_BMP:
        return std::make_unique<FCImageHandle_Bmp>();
    case IMG_TGA:
        return std::make_unique<FCImageHandle_Tga>();
    case IMG_JPG:
    case IMG_GIF:
        return std::make_unique<FCImageHandle_IPicture>();
    default:
        return nullptr;
    }
}

namespace {

// Null until first use. Installed factories outlive every reader of this
// pointer, so a factory read on one thread stays valid while another thread
// installs a different one.
std::atomic<const FCImageHandleFactory*> installedFactory{nullptr};

} // namespace

const FCImageHandleFactory& currentFactory() { return installFactory(nullptr, true); }

const FCImageHandleFactory& installFactory(const FCImageHandleFactory* factory, bool queryOnly)
{
    const FCImageHandleFactory* current = installedFactory.load(std::memory_order_acquire);
    if (!current) {
        // First use: the read-only decoders, unless another thread has
        // installed a factory meanwhile (the exchange then loads that one).
        static const FCImageHandleFactory_IPicture firstUse;
        // On success current is still null and must be set by hand; on failure the exchange has
        // already put the other thread's factory in it.
        if (installedFactory.compare_exchange_strong(current, &firstUse, std::memory_order_acq_rel))
            current = &firstUse;
    }
    if (queryOnly || !factory)
        return *current;
    // The release store pairs with the acquire load above, so a thread that sees the pointer also
    // sees the finished factory object.
    installedFactory.store(factory, std::memory_order_release);
    return *factory;
}

bool FCObjImage::loadFromMemory(const uint8_t* data, size_t size, int imageType)
{
    const std::unique_ptr<FCImageHandleBase> handler = currentFactory().makeHandler(imageType);
    if (!handler)
        return false;
    // Decoding goes into a separate list, so a failed decode leaves this picture as it was. Of
    // several frames, only the first is kept.
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    if (!handler->readMemory(data, size, frames, properties))
        return false;
    if (frames.count() == 0) {
        // A decoder that succeeds must deliver a frame; an empty success
        // would leave the caller with a picture it never asked for.
        return false;
    }
    *this = std::move(*frames.at(0));
    return isValid();
}

bool FCObjImage::saveToFile(const char* path, const FCPropertyBag* properties) const
{
    if (!isValid() || !path)
        return false;
    const FCImageHandleFactory& factory = currentFactory();
    // The extension alone decides the format. An unknown one has no handler, and neither has "png"
    // while FCImageHandleFactory_IPicture is installed, so saving then returns false.
    const std::unique_ptr<FCImageHandleBase> handler = factory.makeHandler(factory.typeFromPath(path));
    if (!handler)
        return false;
    const FCPropertyBag none;
    return handler->writePicture(path, *this, properties ? *properties : none);
}
