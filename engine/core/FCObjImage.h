// The picture in memory under every image of the engine: a bottom-up
// device-independent bitmap (rows padded to 4 bytes, bottom row first) of
// 1, 4, 8, 16, 24 or 32 bits per pixel, with a palette at 8 bits or fewer and
// colour masks at 16 bits. Its memory goes to the texture upload and the file
// writers as it is. The codecs fill it through loadFromMemory and write it
// with saveToFile (FCImageHandleBase.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FCPropertyBag;

// The 40-byte bitmap info header of BMP files and DIBs, field by field.
struct FCBitmapInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0; // 0 uncompressed, 3 bit fields
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;

    static constexpr size_t byteSize = 40;
    // Little-endian file form; read needs byteSize bytes.
    static FCBitmapInfoHeader read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
};

// One palette entry as stored in DIBs.
struct FCRGBQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

// Left, top, right, bottom; right and bottom are exclusive.
struct FCRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
};

// Where captureDCToImage reads a rendered frame from: the window layer reads
// its framebuffer (glReadPixels of GL_BGR at pack alignment 4).
class FCCaptureSource {
public:
    virtual ~FCCaptureSource() = default;
    // Colour bits per pixel of the frame; 8 or fewer cannot be captured.
    virtual int colorBits() const = 0;
    // Writes the rectangle as bottom-up rows of blue, green, red bytes padded
    // to 4 bytes, which is a 24-bit picture's memory; false when it cannot.
    virtual bool readPixels(const FCRect& rect, uint8_t* bottomUpRows) = 0;
};

class FCObject {
public:
    virtual ~FCObject() = default;
    // Writes the object into a flat block (store) or reads it back, within
    // blockSize bytes; the bytes used, 0 when nothing was done.
    virtual size_t transfer(bool store, uint8_t* block, size_t blockSize)
    {
        (void)store;
        (void)block;
        (void)blockSize;
        return 0;
    }
};

class FCObjGraph : public FCObject {
public:
    int x = 0; // position, copied with the picture
    int y = 0;
};

class FCObjImage : public FCObjGraph {
public:
    // Pictures never exceed these, whatever a file declares: creation fails
    // before anything is allocated.
    static constexpr int64_t maxPixels = int64_t(1) << 28;
    static constexpr int64_t maxBytes = int64_t(1) << 30;

    FCObjImage() = default;
    FCObjImage(const FCObjImage& other);
    FCObjImage& operator=(const FCObjImage& other);
    // Moving leaves the source empty.
    FCObjImage(FCObjImage&& other) noexcept;
    FCObjImage& operator=(FCObjImage&& other) noexcept;
    ~FCObjImage() override;

    // Construction. create fails (and changes nothing) for a width or height
    // of 0 or less, a compression other than 0 and 3, a depth other than 1,
    // 4, 8, 16, 24 or 32, or a size beyond maxPixels / maxBytes. masks: red,
    // green, blue, read for 16 bits with compression 3. New pixels are 0; a
    // new palette is grey.
    bool create(const FCBitmapInfoHeader& header, const uint32_t* masks = nullptr);
    bool create(int width, int height, int bitsPerPixel);
    void destroy();
    // Copies source's header, masks, pixels, palette and position; nothing
    // happens for a source without pixels or for this picture itself.
    void assign(const FCObjImage& source);

    // The flat form: the 40-byte header, the three masks, the pixel bytes,
    // then x and y (little-endian), transferBytes() in all; the palette is
    // not part of it. Storing needs a block that large and a picture.
    // Loading checks the block holds all its header declares before it
    // allocates, makes the picture from the header and masks (a fresh grey
    // palette at 8 bits or fewer) and reads pixels and position; a block it
    // cannot use leaves the picture as it was. Both give the bytes used or 0.
    size_t transfer(bool store, uint8_t* block, size_t blockSize) override;
    size_t transferBytes() const { return isValid() ? imageBytes() + transferOverhead : 0; }
    static constexpr size_t transferOverhead = FCBitmapInfoHeader::byteSize + 12 + 8;

    // Queries.
    bool isValid() const { return pixels_ != nullptr; }
    int width() const { return header_.width; }
    int height() const { return header_.height; }
    int colorBits() const { return header_.bitCount; }
    // Bytes per row: (bits per pixel x width + 31) / 32 x 4.
    size_t stride() const { return stride_; }
    size_t imageBytes() const { return stride_ * size_t(header_.height); }
    const FCBitmapInfoHeader& header() const { return header_; }
    const uint32_t* masks() const { return masks_; }
    uint8_t* memory() { return pixels_.get(); }
    const uint8_t* memory() const { return pixels_.get(); }
    int paletteCount() const { return int(palette_.size()); }
    const FCRGBQuad* palette() const { return palette_.empty() ? nullptr : palette_.data(); }
    static size_t strideFor(int width, int bitsPerPixel);

    // Pixel access; y counts rows from the top. No bounds check.
    uint8_t* pixelAddress(int x, int y);
    const uint8_t* pixelAddress(int x, int y) const;
    // The raw value of a pixel (palette index, 16-bit word, 0xRRGGBB, whole
    // 32-bit pixel); 0 outside the picture.
    uint32_t readPixelValue(int x, int y) const;

    // The header followed by the masks (above 8 bits) or the palette (8 bits
    // or fewer): 56 bytes plus 4 per palette entry. Empty for no picture.
    std::vector<uint8_t> makeBitmapInfo() const;

    // Palette. read/write copy up to count entries, never more than the
    // palette holds; false without a palette.
    bool readPalette(FCRGBQuad* destination, int count) const;
    bool writePalette(const FCRGBQuad* source, int count);
    void copyPaletteFrom(const FCObjImage& other);
    void fillGreyPalette();

    // Conversions to 24 or 32 bits; 32 bits get alpha 255.
    void convertTo24Bit();
    void convertToTrueColor(int targetBits);
    void setOpaqueAlpha();

    // Edits.
    void fillRectangle(const FCRect& rect, uint32_t pixelValue);
    bool pasteAtOrigin(const FCObjImage& source);
    void expandEdges(int right, int bottom);
    void stretchNearest(int newWidth, int newHeight);
    // Only 24 and 32 bits. The last source column and row are reached only
    // with the weight (n - 1) / n.
    void stretchBilinear(int newWidth, int newHeight);

    // Codecs: decode a file image with the handler of the image type
    // (FCImageFormat), keeping the first frame; save by the path's extension.
    bool loadFromMemory(const uint8_t* data, size_t size, int imageType);
    bool saveToFile(const char* path, const FCPropertyBag* properties) const;

    // The rectangle of a rendered frame as a 24-bit picture.
    static bool captureDCToImage(FCObjImage& picture, FCCaptureSource& source, const FCRect& rect);

    // Blends four pixels (blue, green, red, alpha bytes) with the weights u
    // towards the second column and v towards the second row.
    static void bilinearSample(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11,
        bool hasAlpha, float u, float v, uint8_t* out);

private:
    struct freeDeleter {
        void operator()(uint8_t* p) const;
    };

    FCBitmapInfoHeader header_{};
    std::unique_ptr<uint8_t[], freeDeleter> pixels_;
    size_t stride_ = 0;
    uint32_t masks_[3] = {0, 0, 0};
    std::vector<FCRGBQuad> palette_;
};

// The frames a codec delivers, owned; the first is the picture.
template <class T> class PCL_Interface_Composite {
public:
    PCL_Interface_Composite() = default;
    PCL_Interface_Composite(const PCL_Interface_Composite&) = delete;
    PCL_Interface_Composite& operator=(const PCL_Interface_Composite&) = delete;
    ~PCL_Interface_Composite() { clear(); }

    int count() const { return int(items_.size()); }
    T* at(int index) const { return index >= 0 && index < count() ? items_[size_t(index)].get() : nullptr; }
    void add(std::unique_ptr<T> item)
    {
        if (item)
            items_.push_back(std::move(item));
    }
    // Deletes every item, last first.
    void clear()
    {
        while (!items_.empty())
            items_.pop_back();
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};
