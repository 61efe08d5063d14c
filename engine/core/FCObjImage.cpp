/*
 * Holds one picture as bottom-up rows padded to four bytes, with a header, three channel masks for
 * 16 bits and a palette for 8 bits or fewer. Loading, copying and resizing all go through create,
 * which checks sizes, allocates zeroed memory and only then replaces the old contents. Operations
 * that change size or depth therefore copy the picture first, call create on the object itself and
 * fill the new rows from the copy. Pixel access counts rows from the top, and pixelAddress does
 * the flip.
 */
#include "engine/core/FCObjImage.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void writeU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void writeU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool isSupportedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// One colour channel of a 16-bit pixel through its mask, moved to the top of
// a byte with the low bits left 0 (0x1F gives v << 3, 0x7E0 (v >> 3) & 0xFC).
uint8_t maskedChannel(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int low = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t field = (value & mask) >> low;
    return uint8_t(bits <= 8 ? field << (8 - bits) : field >> (bits - 8));
}

} // namespace

// Reads 40 bytes at fixed little-endian offsets, so the result depends on neither struct padding
// nor the machine's byte order. The caller makes sure that the 40 bytes are there; no value is
// checked here.
FCBitmapInfoHeader FCBitmapInfoHeader::read(const uint8_t* b)
{
    FCBitmapInfoHeader h;
    h.size = readU32(b);
    h.width = int32_t(readU32(b + 4));
    h.height = int32_t(readU32(b + 8));
    h.planes = readU16(b + 12);
    h.bitCount = readU16(b + 14);
    h.compression = readU32(b + 16);
    h.sizeImage = readU32(b + 20);
    h.xPelsPerMeter = int32_t(readU32(b + 24));
    h.yPelsPerMeter = int32_t(readU32(b + 28));
    h.clrUsed = readU32(b + 32);
    h.clrImportant = readU32(b + 36);
    return h;
}

// Mirrors read offset by offset; the two must change together or stored blocks no longer load.
void FCBitmapInfoHeader::write(uint8_t* b) const
{
    writeU32(b, size);
    writeU32(b + 4, uint32_t(width));
    writeU32(b + 8, uint32_t(height));
    writeU16(b + 12, planes);
    writeU16(b + 14, bitCount);
    writeU32(b + 16, compression);
    writeU32(b + 20, sizeImage);
    writeU32(b + 24, uint32_t(xPelsPerMeter));
    writeU32(b + 28, uint32_t(yPelsPerMeter));
    writeU32(b + 32, clrUsed);
    writeU32(b + 36, clrImportant);
}

// Pixel memory comes from calloc, so it must go back through free and not delete.
void FCObjImage::freeDeleter::operator()(uint8_t* p) const { std::free(p); }

FCObjImage::FCObjImage(const FCObjImage& other) : FCObjGraph() { assign(other); }

// assign ignores an invalid source, so that case is handled here: assigning an empty picture
// empties this one.
FCObjImage& FCObjImage::operator=(const FCObjImage& other)
{
    if (this != &other) {
        if (other.isValid())
            assign(other);
        else
            destroy();
    }
    return *this;
}

FCObjImage::FCObjImage(FCObjImage&& other) noexcept : FCObjGraph() { *this = std::move(other); }

FCObjImage& FCObjImage::operator=(FCObjImage&& other) noexcept
{
    if (this != &other) {
        header_ = other.header_;
        pixels_ = std::move(other.pixels_);
        stride_ = other.stride_;
        std::copy(other.masks_, other.masks_ + 3, masks_);
        palette_ = std::move(other.palette_);
        x = other.x;
        y = other.y;
        // Clears the header along with the moved memory, so the source does not go on declaring a
        // size it has no pixels for.
        other.destroy();
    }
    return *this;
}

FCObjImage::~FCObjImage() = default;

size_t FCObjImage::strideFor(int width, int bitsPerPixel)
{
    // Rounds the row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    return size_t((int64_t(bitsPerPixel) * width + 31) / 32 * 4);
}

// Replaces the picture with a zeroed one, or returns false and leaves the old one as it was.
// header and masks must not be this object's own members, since destroy clears those before they
// are read.
bool FCObjImage::create(const FCBitmapInfoHeader& header, const uint32_t* masks)
{
    if (header.width <= 0 || header.height <= 0)
        return false;
    if (header.compression != 0 && header.compression != 3)
        return false;
    if (!isSupportedDepth(header.bitCount))
        return false;
    // Masks are required and kept for 16 bits alone. Other depths may declare compression 3, but
    // it is recorded as 0.
    const bool bitFields = header.bitCount == 16 && header.compression == 3;
    if (bitFields && !masks)
        return false;
    // Sizes come from files: 64-bit arithmetic, capped before allocating.
    const int64_t pixelCount = int64_t(header.width) * header.height;
    const size_t rowBytes = strideFor(header.width, header.bitCount);
    // The pixel count is tested first, so the byte product is only formed for counts already
    // within maxPixels.
    if (pixelCount > maxPixels || int64_t(rowBytes) * header.height > maxBytes)
        return false;

    // Zeroed memory gives row padding and pixels that are not filled later a defined value.
    uint8_t* memory = static_cast<uint8_t*>(std::calloc(rowBytes * size_t(header.height), 1));
    if (!memory)
        return false;

    // Nothing past this point returns false, so the old contents are given up only when the new
    // memory is in hand.
    destroy();
    header_.size = 40;
    header_.width = header.width;
    header_.height = header.height;
    header_.planes = 1;
    header_.bitCount = header.bitCount;
    header_.compression = bitFields ? 3 : 0;
    header_.xPelsPerMeter = header.xPelsPerMeter;
    header_.yPelsPerMeter = header.yPelsPerMeter;
    if (header.bitCount == 16) {
        if (bitFields) {
            masks_[0] = masks[0];
            masks_[1] = masks[1];
            masks_[2] = masks[2];
        } else {
            // Without masks a 16-bit pixel is 5-5-5, in the order red, green, blue that
            // maskedChannel's callers expect.
            masks_[0] = 0x7C00;
            masks_[1] = 0x3E0;
            masks_[2] = 0x1F;
        }
    }
    pixels_.reset(memory);
    stride_ = rowBytes;
    if (header.bitCount <= 8) {
        // The palette holds exactly 2 to the power of bitCount entries, so a pixel value can index
        // it without a range check.
        palette_.assign(size_t(1) << header.bitCount, FCRGBQuad{});
        fillGreyPalette();
    }
    return true;
}

bool FCObjImage::create(int width, int height, int bitsPerPixel)
{
    FCBitmapInfoHeader h;
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    // A depth outside 1 to 32 becomes 0, which create refuses; a plain cast would wrap 65560 to a
    // valid 24.
    h.bitCount = uint16_t(bitsPerPixel > 0 && bitsPerPixel <= 32 ? bitsPerPixel : 0);
    return create(h);
}

// The position x, y is not reset, so code that rebuilds a picture sets it afterwards.
void FCObjImage::destroy()
{
    pixels_.reset();
    palette_.clear();
    header_ = FCBitmapInfoHeader{};
    stride_ = 0;
    masks_[0] = masks_[1] = masks_[2] = 0;
}

void FCObjImage::assign(const FCObjImage& source)
{
    // Copying from itself must stop here, because create would free the pixels before they are
    // copied.
    if (!source.isValid() || &source == this)
        return;
    if (!create(source.header_, source.masks_))
        return;
    std::memcpy(pixels_.get(), source.pixels_.get(), source.imageBytes());
    // create has just filled a grey ramp, which the source's colours replace.
    if (!palette_.empty())
        palette_ = source.palette_;
    x = source.x;
    y = source.y;
}

// Saves to or loads from one flat block: header, three masks, pixel rows, then x and y in the last
// 8 bytes. Returns the bytes used, or 0 on failure. The block carries no palette, so a loaded
// indexed picture has the grey ramp from create.
size_t FCObjImage::transfer(bool store, uint8_t* block, size_t blockSize)
{
    constexpr size_t head = FCBitmapInfoHeader::byteSize;
    if (!block)
        return 0;
    if (store) {
        const size_t total = transferBytes();
        if (total == 0 || blockSize < total)
            return 0;
        header_.write(block);
        for (int i = 0; i < 3; ++i)
            writeU32(block + head + 4 * i, masks_[i]);
        std::memcpy(block + head + 12, pixels_.get(), imageBytes());
        writeU32(block + total - 8, uint32_t(x));
        writeU32(block + total - 4, uint32_t(y));
        return total;
    }
    // Must come before the pixel check below, whose unsigned subtraction would wrap for a shorter
    // block.
    if (blockSize < transferOverhead)
        return 0;
    const FCBitmapInfoHeader header = FCBitmapInfoHeader::read(block);
    if (header.width <= 0 || header.height <= 0 || !isSupportedDepth(header.bitCount))
        return 0;
    // The pixels the header declares must be in the block before anything
    // is allocated for them.
    const uint64_t pixelBytes = uint64_t(strideFor(header.width, header.bitCount)) * uint64_t(header.height);
    if (pixelBytes > blockSize - transferOverhead)
        return 0;
    const uint32_t masks[3] = {readU32(block + head), readU32(block + head + 4), readU32(block + head + 8)};
    // Loading into a local picture leaves this one unchanged if create refuses the header.
    FCObjImage loaded;
    if (!loaded.create(header, masks) || loaded.imageBytes() != pixelBytes)
        return 0;
    std::memcpy(loaded.pixels_.get(), block + head + 12, size_t(pixelBytes));
    const size_t total = size_t(pixelBytes) + transferOverhead;
    loaded.x = int32_t(readU32(block + total - 8));
    loaded.y = int32_t(readU32(block + total - 4));
    *this = std::move(loaded);
    return total;
}

// Shares the const version's arithmetic; the cast is sound because this object is not const here.
uint8_t* FCObjImage::pixelAddress(int px, int py)
{
    return const_cast<uint8_t*>(static_cast<const FCObjImage*>(this)->pixelAddress(px, py));
}

// Row 0 is the top but lies last in memory: with height 3, py 0 is the third stored row.
// Coordinates are not checked, so callers stay inside the picture. For 1 and 4 bits the result is
// the byte that holds the pixel: px 5 at 4 bits gives byte 20 / 8 = 2.
const uint8_t* FCObjImage::pixelAddress(int px, int py) const
{
    assert(isValid());
    const uint8_t* row = pixels_.get() + size_t(header_.height - 1 - py) * stride_;
    switch (header_.bitCount) {
    case 32:
        return row + size_t(px) * 4;
    case 8:
        return row + px;
    default:
        return row + size_t(px) * header_.bitCount / 8;
    }
}

// A point outside the picture gives 0, which cannot be told from a stored 0. Indexed depths give
// the palette index, the others the raw pixel with its low byte first.
uint32_t FCObjImage::readPixelValue(int px, int py) const
{
    if (!isValid() || px < 0 || py < 0 || px >= header_.width || py >= header_.height)
        return 0;
    const uint8_t* p = pixelAddress(px, py);
    switch (header_.bitCount) {
    case 1:
        // The leftmost pixel sits in the highest bit: px 0 shifts by 7, px 7 by 0. At 4 bits, even
        // columns likewise take the high half.
        return (*p >> (7 - px % 8)) & 1;
    case 4:
        return px % 2 == 0 ? *p >> 4 : *p & 0x0F;
    case 8:
        return *p;
    case 16:
        return readU16(p);
    case 24:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default:
        return readU32(p);
    }
}

std::vector<uint8_t> FCObjImage::makeBitmapInfo() const
{
    if (!isValid())
        return {};
    // Masks or palette both start right behind the 40 header bytes. The buffer is zero-filled, so
    // whatever follows them reads as 0.
    std::vector<uint8_t> info(56 + 4 * palette_.size(), 0);
    header_.write(info.data());
    if (header_.bitCount > 8) {
        writeU32(info.data() + 40, masks_[0]);
        writeU32(info.data() + 44, masks_[1]);
        writeU32(info.data() + 48, masks_[2]);
    } else {
        std::memcpy(info.data() + 40, palette_.data(), 4 * palette_.size());
    }
    return info;
}

// True means the picture has a palette, not that count entries were copied: a larger count is cut
// to the palette's size, and the rest of destination stays untouched.
bool FCObjImage::readPalette(FCRGBQuad* destination, int count) const
{
    if (!isValid() || palette_.empty() || !destination)
        return false;
    const int n = std::min(count, paletteCount());
    for (int i = 0; i < n; ++i)
        destination[i] = palette_[size_t(i)];
    return true;
}

bool FCObjImage::writePalette(const FCRGBQuad* source, int count)
{
    if (!isValid() || palette_.empty() || !source)
        return false;
    const int n = std::min(count, paletteCount());
    for (int i = 0; i < n; ++i)
        palette_[size_t(i)] = source[i];
    return true;
}

void FCObjImage::copyPaletteFrom(const FCObjImage& other)
{
    // Equal depths keep the palette at the size that pixel values index; a mismatch changes
    // nothing.
    if (isValid() && other.isValid() && colorBits() == other.colorBits() && colorBits() <= 8)
        palette_ = other.palette_;
}

void FCObjImage::fillGreyPalette()
{
    if (palette_.size() < 2)
        return;
    // The step divides evenly for the palette sizes in use, so the ramp ends at exactly 255: 2
    // entries step by 255, 16 by 17 and 256 by 1.
    const int step = 255 / int(palette_.size() - 1);
    for (size_t i = 0; i < palette_.size(); ++i) {
        const uint8_t v = uint8_t(int(i) * step);
        palette_[i] = FCRGBQuad{v, v, v, 0};
    }
}

void FCObjImage::convertTo24Bit() { convertToTrueColor(24); }

// Rebuilds the picture at 24 or 32 bits from any other depth. If create fails, the picture keeps
// its old depth, so callers that need the new one check colorBits.
void FCObjImage::convertToTrueColor(int target)
{
    if ((target != 24 && target != 32) || !isValid() || colorBits() == target)
        return;
    const FCObjImage old(*this);
    FCBitmapInfoHeader h = old.header_;
    h.bitCount = uint16_t(target);
    h.compression = 0;
    if (!create(h))
        return;
    x = old.x;
    y = old.y;
    const int bytes = target / 8;
    const int oldBits = old.colorBits();
    for (int row = 0; row < height(); ++row) {
        uint8_t* out = pixelAddress(0, row);
        for (int col = 0; col < width(); ++col, out += bytes) {
            if (oldBits <= 8) {
                const FCRGBQuad& q = old.palette_[old.readPixelValue(col, row)];
                out[0] = q.blue;
                out[1] = q.green;
                out[2] = q.red;
            } else if (oldBits == 16) {
                // Masks are stored red first while pixel bytes run blue first, hence the reversed
                // indices.
                const uint32_t v = old.readPixelValue(col, row);
                out[0] = maskedChannel(v, old.masks_[2]);
                out[1] = maskedChannel(v, old.masks_[1]);
                out[2] = maskedChannel(v, old.masks_[0]);
            } else {
                // Both 24 and 32 bits start with blue, green, red, so three bytes are enough;
                // going from 32 to 24 drops the alpha.
                const uint8_t* in = old.pixelAddress(col, row);
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
    }
    if (target == 32)
        setOpaqueAlpha();
}

void FCObjImage::setOpaqueAlpha()
{
    if (!isValid() || colorBits() != 32)
        return;
    uint8_t* p = pixels_.get();
    const size_t n = imageBytes();
    // At 32 bits a row needs no padding, so stepping by 4 from byte 3 meets each alpha byte across
    // row ends.
    for (size_t i = 3; i < n; i += 4)
        p[i] = 255;
}

// Fills the part of rect inside the picture, right and bottom edges excluded. Depths below 8 bits
// are left alone, as their pixels share bytes.
void FCObjImage::fillRectangle(const FCRect& rect, uint32_t pixelValue)
{
    if (!isValid() || colorBits() < 8)
        return;
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, width());
    const int bottom = std::min(rect.bottom, height());
    if (left >= right || top >= bottom)
        return;
    const int bytes = colorBits() / 8;
    uint8_t value[4];
    // The value is laid out low byte first and cut to the pixel size: 0x112233 at 24 bits writes
    // 33 22 11, and at 8 bits only the index 33.
    writeU32(value, pixelValue);
    for (int row = top; row < bottom; ++row) {
        uint8_t* p = pixelAddress(left, row);
        for (int col = left; col < right; ++col, p += bytes)
            std::memcpy(p, value, size_t(bytes));
    }
}

bool FCObjImage::pasteAtOrigin(const FCObjImage& source)
{
    if (!isValid() || !source.isValid() || colorBits() != source.colorBits() || colorBits() < 8)
        return false;
    const int w = std::min(width(), source.width());
    const int h = std::min(height(), source.height());
    const size_t span = size_t(w) * size_t(colorBits() / 8);
    // Copies row by row because the two pictures may differ in stride and height; counting from
    // the top keeps the upper left corners aligned. Palettes are not compared, so 8-bit indices
    // arrive unchanged.
    for (int row = 0; row < h; ++row)
        std::memcpy(pixelAddress(0, row), source.pixelAddress(0, row), span);
    return true;
}

// Grows the picture to the right and downwards by repeating its last column and row. Growing 1 x 5
// by one column gives 2 x 5 with equal columns, which stretchBilinear uses to get a second sample.
void FCObjImage::expandEdges(int right, int bottom)
{
    if (!isValid() || colorBits() < 8 || right < 0 || bottom < 0 || (right == 0 && bottom == 0))
        return;
    const FCObjImage old(*this);
    FCBitmapInfoHeader h = old.header_;
    h.width = old.width() + right;
    h.height = old.height() + bottom;
    if (!create(h, old.masks_))
        return;
    copyPaletteFrom(old);
    x = old.x;
    y = old.y;
    pasteAtOrigin(old);

    const size_t bytes = size_t(colorBits() / 8);
    const int oldW = old.width();
    const int oldH = old.height();
    // The area that is both right of and below the old picture repeats its bottom right pixel.
    const uint8_t* corner = old.pixelAddress(oldW - 1, oldH - 1);
    for (int row = oldH; row < height(); ++row) {
        std::memcpy(pixelAddress(0, row), old.pixelAddress(0, oldH - 1), bytes * size_t(oldW));
        for (int col = oldW; col < width(); ++col)
            std::memcpy(pixelAddress(col, row), corner, bytes);
    }
    for (int row = 0; row < oldH; ++row) {
        const uint8_t* last = old.pixelAddress(oldW - 1, row);
        for (int col = oldW; col < width(); ++col)
            std::memcpy(pixelAddress(col, row), last, bytes);
    }
}

void FCObjImage::stretchNearest(int newWidth, int newHeight)
{
    if (!isValid() || newWidth <= 0 || newHeight <= 0 || colorBits() < 8
        || (newWidth == width() && newHeight == height()))
        return;
    const FCObjImage old(*this);
    FCBitmapInfoHeader h = old.header_;
    h.width = newWidth;
    h.height = newHeight;
    if (!create(h, old.masks_))
        return;
    copyPaletteFrom(old);
    x = old.x;
    y = old.y;
    const size_t bytes = size_t(colorBits() / 8);
    // Byte offset of each new column's source pixel within a row.
    std::vector<size_t> columnOffset(static_cast<size_t>(newWidth));
    // Picks the old column at or left of the scaled position: from 4 to 8 columns, column 5 takes
    // 5 * 4 / 8 = 2. The 64-bit product cannot overflow, and the quotient stays below the old
    // width.
    for (int col = 0; col < newWidth; ++col)
        columnOffset[size_t(col)] = size_t(int64_t(col) * old.width() / newWidth) * bytes;
    for (int row = 0; row < newHeight; ++row) {
        const uint8_t* in = old.pixelAddress(0, int(int64_t(row) * old.height() / newHeight));
        uint8_t* out = pixelAddress(0, row);
        if (bytes == 3) {
            for (int col = 0; col < newWidth; ++col, out += 3) {
                const uint8_t* s = in + columnOffset[size_t(col)];
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
            }
        } else {
            for (int col = 0; col < newWidth; ++col, out += bytes)
                std::memcpy(out, in + columnOffset[size_t(col)], bytes);
        }
    }
}

// Blends four neighbours, u to the right and v downwards, both from 0 up to but below 1. out
// receives four bytes with alpha and three without. Results are truncated, not rounded.
void FCObjImage::bilinearSample(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11,
    bool hasAlpha, float u, float v, uint8_t* out)
{
    const size_t compared = hasAlpha ? 4 : 3;
    // Equal neighbours are copied, which skips the arithmetic and keeps flat areas free of
    // rounding loss.
    if (std::memcmp(p00, p10, compared) == 0 && std::memcmp(p00, p01, compared) == 0
        && std::memcmp(p00, p11, compared) == 0) {
        std::memcpy(out, p00, compared);
        return;
    }
    constexpr float epsilon = 1.1920928955078125e-7f;
    if (u < epsilon && v < epsilon) {
        std::memcpy(out, p00, compared);
        return;
    }
    auto blend = [u, v](float a, float b, float c, float d) {
        const float top = a + u * (b - a);
        const float bottom = c + u * (d - c);
        return top + v * (bottom - top);
    };
    if (!hasAlpha || (p00[3] == 255 && p10[3] == 255 && p01[3] == 255 && p11[3] == 255)) {
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(int(blend(p00[c], p10[c], p01[c], p11[c])));
        if (hasAlpha)
            out[3] = 255;
        return;
    }
    const int alpha = int(blend(p00[3], p10[3], p01[3], p11[3]));
    // Stops before the division by alpha below; a fully transparent result is stored as white.
    if (alpha == 0) {
        out[0] = out[1] = out[2] = 255;
        out[3] = 0;
        return;
    }
    // Colours are weighted by their alpha so that transparent neighbours do not darken the edge.
    // Halfway between red 200 at alpha 255 and red 0 at alpha 0, alpha is 127 and red 25500 / 127
    // = 200. Starting from red 255, 32512 / 127 = 256, which min brings back to 255.
    for (int c = 0; c < 3; ++c) {
        const int premultiplied = int(
            blend(float(p00[c] * p00[3]), float(p10[c] * p10[3]), float(p01[c] * p01[3]), float(p11[c] * p11[3])));
        // Truncating the alpha can lift the quotient a little past 255.
        out[c] = uint8_t(std::min(premultiplied / alpha, 255));
    }
    out[3] = uint8_t(alpha);
}

void FCObjImage::stretchBilinear(int newWidth, int newHeight)
{
    if (!isValid() || newWidth <= 0 || newHeight <= 0 || (colorBits() != 24 && colorBits() != 32)
        || (newWidth == width() && newHeight == height()))
        return;
    // Each sample needs a right and a lower neighbour, so a side of one pixel is doubled before
    // old is copied.
    if (width() == 1 || height() == 1)
        expandEdges(width() == 1 ? 1 : 0, height() == 1 ? 1 : 0);
    const FCObjImage old(*this);
    FCBitmapInfoHeader h = old.header_;
    h.width = newWidth;
    h.height = newHeight;
    if (!create(h))
        return;
    x = old.x;
    y = old.y;
    const int W = old.width();
    const int H = old.height();
    const bool hasAlpha = colorBits() == 32;
    const size_t bytes = hasAlpha ? 4 : 3;

    struct tap {
        int source;
        int fraction;
    };
    // Splits a new position into an old pixel and a remainder in units of 1 / newSize. From 2 to 4
    // pixels, position 1 gives source 0 and fraction 2, a weight of 0.5. Position 2 would start at
    // the last pixel, so it becomes source 0 with fraction 3, which keeps source + 1 inside the
    // old picture.
    auto makeTap = [](int i, int oldSize, int newSize) {
        tap t{int(int64_t(oldSize) * i / newSize), int(int64_t(i) * oldSize % newSize)};
        if (t.source >= oldSize - 1) {
            t.source = oldSize - 2;
            t.fraction = newSize - 1;
        }
        return t;
    };
    // Column positions are the same in each row, so they are worked out once.
    std::vector<tap> columns(static_cast<size_t>(newWidth));
    for (int col = 0; col < newWidth; ++col)
        columns[size_t(col)] = makeTap(col, W, newWidth);

    for (int row = 0; row < newHeight; ++row) {
        const tap r = makeTap(row, H, newHeight);
        const float v = float(r.fraction) / float(newHeight);
        const uint8_t* row0 = old.pixelAddress(0, r.source);
        const uint8_t* row1 = old.pixelAddress(0, r.source + 1);
        uint8_t* out = pixelAddress(0, row);
        for (int col = 0; col < newWidth; ++col, out += bytes) {
            const tap c = columns[size_t(col)];
            const uint8_t* p00 = row0 + size_t(c.source) * bytes;
            const uint8_t* p01 = row1 + size_t(c.source) * bytes;
            // A position that falls exactly on an old pixel copies it without blending.
            if (c.fraction == 0 && r.fraction == 0) {
                std::memcpy(out, p00, bytes);
                continue;
            }
            bilinearSample(p00, p00 + bytes, p01, p01 + bytes, hasAlpha, float(c.fraction) / float(newWidth), v, out);
        }
    }
}

// Refuses an empty rect and sources of 8 bits or fewer. The pixels are read into a local picture,
// so picture keeps its old contents when a step fails.
bool FCObjImage::captureDCToImage(FCObjImage& picture, FCCaptureSource& source, const FCRect& rect)
{
    if (rect.isEmpty() || source.colorBits() <= 8)
        return false;
    FCObjImage captured;
    if (!captured.create(rect.width(), rect.height(), 24))
        return false;
    // readPixels is given a buffer laid out as create made it: 24 bits, bottom row first, rows
    // padded to four bytes.
    if (!source.readPixels(rect, captured.memory()))
        return false;
    picture = std::move(captured);
    return picture.isValid();
}
