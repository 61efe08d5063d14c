/*
 * Wraps one FCObjImage and steers the process-wide codec factory, so that decoding and saving go
 * through the platform codecs. A ZIP load unpacks the entry, picks a format from its name and
 * hands the bytes to the memory load, which empties the picture, checks for a codec and then
 * decodes. Loader format codes are turned into library type codes only at that last step; saving
 * goes by the path's extension instead.
 */
#include "engine/core/img.h"

#include <cerrno>
#include <cstdlib>

#include "engine/core/FCImageHandleBase.h"
#include "engine/core/ioFile.h"
#include "engine/system/console.h"

namespace VYR::TEXTURE {

namespace {

// The extension of the path's file name ('.' and what follows), upper-cased;
// empty when the name has no dot.
std::string upperExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot before the name start belongs to a folder: in "a.b/c" the dot is at 1 and the name
    // starts at 4, so there is no extension.
    if (dot == std::string::npos || dot < nameStart)
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return ext;
}

// The image library's type code of a loader format code.
int libraryType(int format) { return format >= 0 && format <= 8 ? format + 1 : IMG_UNKNOW; }

// Extensions spelled exactly, as ZIP entry names carry them.
int formatFromExactExtension(const std::string& e)
{
    if (e == "bmp" || e == "BMP")
        return img::BMP;
    if (e == "jpg" || e == "JPG" || e == "jpeg" || e == "JPEG")
        return img::JPEG;
    if (e == "gif" || e == "GIF")
        return img::GIF;
    if (e == "tga" || e == "TGA")
        return img::TGA;
    if (e == "tif" || e == "TIF" || e == "tiff" || e == "TIFF")
        return img::TIFF;
    if (e == "png" || e == "PNG")
        return img::PNG;
    return img::UNKNOWN;
}

// Images decode and save with the platform's codecs, whatever factory was
// current before. Factories hold no state, so one object serves every image
// on every thread.
void installPlatformCodecs()
{
    // Static, because the installed pointer must outlive every image.
    static const FCImageHandleFactory_Gdiplus factory;
    installFactory(&factory, false);
}

} // namespace

// The picture is never null afterwards, and the other methods dereference it unchecked. The
// declared copy operations suppress moves, so no move can empty it.
img::img() : picture(std::make_unique<FCObjImage>()) { installPlatformCodecs(); }

img::img(const FCBitmapInfoHeader& header) : img()
{
    FCBitmapInfoHeader h = header;
    h.compression = 0;
    picture->create(h);
}

img::img(int width, int height, int bitsPerPixel) : img() { picture->create(width, height, bitsPerPixel); }

// This constructor does not delegate to img(), so it installs the codecs itself.
img::img(const img& other) : picture(std::make_unique<FCObjImage>(*other.picture)) { installPlatformCodecs(); }

img& img::operator=(const img& other)
{
    // Assigns into the existing FCObjImage, so references from getPicture() still name this
    // image's picture.
    if (this != &other)
        *picture = *other.picture;
    return *this;
}

img::~img() = default;

uint8_t* img::getPixelMemStart(int x, int y)
{
    return const_cast<uint8_t*>(static_cast<const img*>(this)->getPixelMemStart(x, y));
}

const uint8_t* img::getPixelMemStart(int x, int y) const
{
    if (!picture->isValid() || getColorBits() < 8)
        return nullptr;
    // With 24 bits and a stride of 300, pixel (3, 2) is at 2 * 300 + 3 * 3 = 609. Widening to
    // size_t before multiplying keeps large pictures from overflowing int.
    return picture->memory() + size_t(y) * picture->stride() + size_t(x) * size_t(getColorBits() / 8);
}

void img::destroyData()
{
    picture->destroy();
    installPlatformCodecs();
}

bool img::create(int width, int height, int bitsPerPixel)
{
    destroyData();
    return picture->create(width, height, bitsPerPixel);
}

void img::resize(int width, int height, bool smooth)
{
    if (smooth)
        picture->stretchBilinear(width, height);
    else
        picture->stretchNearest(width, height);
}

void img::convertTo32Bit() { picture->convertToTrueColor(32); }

void img::convertTo24Bit() { picture->convertTo24Bit(); }

bool img::loadFromFileInMemory(const void* data, size_t size, int format)
{
    // Must come before the codec check: it also reinstalls the factory that currentFactory() is
    // asked for.
    destroyData();
    // PNG, 6, becomes library type 7; UNKNOWN, 9, is out of range and becomes IMG_UNKNOW.
    const int type = libraryType(format);
    if (!currentFactory().makeHandler(type)) {
        VYR::SYSTEM::consoleLine("image: no codec for format " + std::to_string(format));
        return false;
    }
    if (!picture->loadFromMemory(static_cast<const uint8_t*>(data), size, type)) {
        destroyData();
        return false;
    }
    return true;
}

bool img::loadFromZipFileInMemory(const void* zip, uint32_t zipSize, const std::string& entry)
{
    void* bytes = nullptr;
    uint32_t length = 0;
    if (!VYR::IO::ioFile::readFromMemoryZipFile(zip, zipSize, entry, bytes, length)) {
        // The memory load is not reached here, so the old picture has to be dropped explicitly.
        destroyData();
        return false;
    }
    // Unlike upperExtension, this drops the dot and ignores folders: "a.b/c" yields "b/c", which
    // matches no format.
    const size_t dot = entry.rfind('.');
    const int format = formatFromExactExtension(dot == std::string::npos ? std::string() : entry.substr(dot + 1));
    const bool ok = loadFromFileInMemory(bytes, length, format);
    // The block came from ioFile and is ours to free, whether or not decoding worked.
    std::free(bytes);
    return ok;
}

bool img::saveToFile(const std::string& path) const
{
    const std::string ext = upperExtension(path);
    const char* flag = nullptr;
    if (ext == ".BMP" || ext == ".GIF" || ext == ".TIF" || ext == ".TIFF" || ext == ".PNG")
        flag = "-1";
    else if (ext == ".JPG" || ext == ".JPEG")
        flag = "90";
    else if (ext == ".TGA")
        flag = "1";
    if (!flag) {
        VYR::SYSTEM::consoleLine("image: cannot save " + path + ": unknown extension");
        // Set after the console line, whose output could change errno; 0 tells the caller there is
        // no system reason.
        errno = 0;
        return false;
    }
    FCPropertyBag properties;
    properties.setValue(FCPropertyBag::saveFlag, flag);
    return picture->saveToFile(path.c_str(), &properties);
}

bool img::takeSnapShot(FCCaptureSource& source, int x, int y, int width, int height)
{
    // The rectangle takes far edges, not sizes: 10, 20, 100, 50 becomes {10, 20, 110, 70}.
    return takeSnapShot(source, FCRect{x, y, x + width, y + height});
}

bool img::takeSnapShot(FCCaptureSource& source, const FCRect& rect)
{
    return FCObjImage::captureDCToImage(*picture, source, rect);
}

int img::getFormatTypeFromFileName(const std::string& path)
{
    // The result is a loader code, fit to pass to loadFromFileInMemory as it is.
    const std::string ext = upperExtension(path);
    if (ext == ".BMP")
        return BMP;
    if (ext == ".JPG" || ext == ".JPEG")
        return JPEG;
    if (ext == ".GIF")
        return GIF;
    if (ext == ".TGA")
        return TGA;
    if (ext == ".TIF" || ext == ".TIFF")
        return TIFF;
    if (ext == ".PNG")
        return PNG;
    return UNKNOWN;
}

} // namespace VYR::TEXTURE
