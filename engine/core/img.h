// The engine's image: one picture in memory (an FCObjImage), made empty,
// decoded from a file image in memory or a ZIP entry, captured from a
// rendered frame, resized, converted to 24 or 32 bits and saved in the format
// its file extension names. Snapshots of the 3D view the user saves, mails or
// prints are images saved with saveToFile. Images may be made, loaded and
// saved on any thread, one image per thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/FCObjImage.h"

namespace VYR::TEXTURE {

class img {
public:
    // Format codes of the texture loaders (the loaders' FORMAT_TYPE).
    enum formatCode : int { BMP = 0, JPEG = 2, GIF = 3, TGA = 4, TIFF = 5, PNG = 6, UNKNOWN = 9 };

    // Construction: an empty picture; a zero-filled picture of the header's
    // size and depth; a zero-filled picture of width x height at bitsPerPixel.
    // Every constructor, and destroyData, makes the platform codecs'
    // FCImageHandleFactory_Gdiplus the current factory (FCImageHandleBase.h).
    img();
    explicit img(const FCBitmapInfoHeader& header);
    img(int width, int height, int bitsPerPixel);
    // Copies hold their own picture.
    img(const img& other);
    img& operator=(const img& other);
    virtual ~img();

    // Queries. Rows in memory run from the bottom of the picture up.
    int getWidth() const { return picture->width(); }
    int getHeight() const { return picture->height(); }
    int getColorBits() const { return picture->colorBits(); }
    size_t getStride() const { return picture->stride(); }
    uint8_t* getMemStart() { return picture->memory(); }
    const uint8_t* getMemStart() const { return picture->memory(); }
    // The pixel x of memory row y (0 = bottom row): stride x y + x x bytes per
    // pixel; null below 8 bits per pixel. No bounds check: x < width, y < height.
    uint8_t* getPixelMemStart(int x, int y);
    const uint8_t* getPixelMemStart(int x, int y) const;
    FCObjImage& getPicture() { return *picture; }
    const FCObjImage& getPicture() const { return *picture; }

    // Edits.
    void destroyData();
    // False for sizes of 0 or less, depths other than 1, 4, 8, 16, 24, 32 and
    // pictures beyond FCObjImage's limits; the picture is then empty.
    bool create(int width, int height, int bitsPerPixel);
    // smooth: bilinear, 24 and 32 bits only; otherwise nearest, 8 bits or
    // more. Other depths and an unchanged size change nothing.
    void resize(int width, int height, bool smooth);
    void convertTo32Bit();
    void convertTo24Bit();

    // Files. A failed load leaves an empty picture and writes one console line.
    bool loadFromFileInMemory(const void* data, size_t size, int format);
    // The entry's format comes from its extension, spelled exactly
    // ("png"/"PNG", not "Png").
    bool loadFromZipFileInMemory(const void* zip, uint32_t zipSize, const std::string& entry);
    // The format by the extension in any letter case: .bmp, .jpg/.jpeg
    // (quality 90), .gif, .tga (run-length), .tif/.tiff, .png. Any other
    // extension, or none, writes nothing and returns false. A save that
    // fails leaves errno at the system's reason where there is one (a full
    // disk, a folder that takes no file, a read-only file), else 0.
    bool saveToFile(const std::string& path) const;
    // The picture becomes a 24-bit copy of the rectangle of the frame.
    bool takeSnapShot(FCCaptureSource& source, int x, int y, int width, int height);
    bool takeSnapShot(FCCaptureSource& source, const FCRect& rect);

    // By the path's extension in any letter case: BMP 0, JPEG 2, GIF 3, TGA
    // 4, TIFF 5, PNG 6, anything else 9.
    static int getFormatTypeFromFileName(const std::string& path);

protected:
    std::unique_ptr<FCObjImage> picture;
};

} // namespace VYR::TEXTURE
