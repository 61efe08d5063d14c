#include "engine/core/FCImageHandle_Tga.h"

#include "platform/fs/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t headerSize = 18;
constexpr char imageId[] = "Velto -- TGA";
constexpr size_t imageIdLength = sizeof(imageId) - 1;

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads forward through the file image and never past its end.
class cursor {
public:
    cursor(const uint8_t* data, size_t size, size_t position) : data_(data), size_(size), position_(position) { }
    size_t remaining() const { return position_ <= size_ ? size_ - position_ : 0; }
    const uint8_t* take(size_t count)
    {
        if (count > remaining())
            return nullptr;
        const uint8_t* p = data_ + position_;
        position_ += count;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_;
};

// Run-length packets as a stream of pixels: a packet that crosses the end of
// a row goes on in the next one, and nothing is ever written past a row.
class runLengthDecoder {
public:
    explicit runLengthDecoder(size_t pixelBytes) : pixelBytes_(pixelBytes) { }

    bool decodeRow(cursor& in, uint8_t* row, int width)
    {
        int x = 0;
        while (x < width) {
            if (left_ == 0) {
                const uint8_t* packet = in.take(1);
                if (!packet)
                    return false;
                left_ = (*packet & 0x7F) + 1;
                run_ = (*packet & 0x80) != 0;
                if (run_) {
                    runPixel_ = in.take(pixelBytes_);
                    if (!runPixel_)
                        return false;
                }
            }
            const int n = std::min(left_, width - x);
            uint8_t* out = row + size_t(x) * pixelBytes_;
            if (run_) {
                for (int i = 0; i < n; ++i, out += pixelBytes_)
                    std::memcpy(out, runPixel_, pixelBytes_);
            } else {
                const uint8_t* raw = in.take(size_t(n) * pixelBytes_);
                if (!raw)
                    return false;
                std::memcpy(out, raw, size_t(n) * pixelBytes_);
            }
            x += n;
            left_ -= n;
        }
        return true;
    }

private:
    size_t pixelBytes_;
    int left_ = 0;
    bool run_ = false;
    const uint8_t* runPixel_ = nullptr;
};

// Key 500, else key 1000; "-1" means raw, any other text compressed (a text
// that is no number reads as 0).
bool wantsCompression(const FCPropertyBag& properties)
{
    std::string flag = properties.getValue(FCPropertyBag::saveFlag);
    if (flag.empty())
        flag = properties.getValue(FCPropertyBag::tgaCompressed);
    if (flag.empty())
        return false;
    return std::strtol(flag.c_str(), nullptr, 10) != -1;
}

} // namespace

bool FCImageHandle_Tga::readMemory(
    const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties) const
{
    if (!data || size <= headerSize)
        return fail("TGA", "file too short");
    const int idLength = data[0];
    const int colorMapType = data[1];
    const int imageType = data[2];
    const int firstEntry = readU16(data + 3);
    const int mapLength = readU16(data + 5);
    const int entryBits = data[7];
    const int width = readU16(data + 12);
    const int height = readU16(data + 14);
    const int depth = data[16];
    const bool topDown = (data[17] & 0x20) != 0;
    const bool runLength = imageType >= 9 && imageType <= 11;

    if (entryBits == 15 || entryBits == 16)
        return fail("TGA", "16-bit colour maps are not supported");
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return fail("TGA", "unsupported pixel depth " + std::to_string(depth));
    if (width == 0 || height == 0)
        return fail("TGA", "empty picture");
    // 15-bit pixels are stored in two bytes, as 5-5-5 words.
    const size_t pixelBytes = size_t(depth + 1) / 8;
    const size_t rowBytes = pixelBytes * size_t(width);

    cursor in(data, size, headerSize);
    if (!in.take(size_t(idLength)))
        return fail("TGA", "image ID truncated");

    FCRGBQuad palette[256];
    if (colorMapType == 1) {
        if (firstEntry + mapLength > 256)
            return fail("TGA", "colour map beyond 256 entries");
        const size_t entryBytes = entryBits == 32 ? 4 : 3;
        for (int i = firstEntry; i < firstEntry + mapLength; ++i) {
            const uint8_t* e = in.take(entryBytes);
            if (!e)
                return fail("TGA", "colour map truncated");
            palette[i] = FCRGBQuad{e[0], e[1], e[2], entryBytes == 4 ? e[3] : uint8_t(0)};
        }
    }

    // Even the best-packed data need this much: refuse a declared size the
    // file cannot fill before allocating for it. Raw data hold every row in
    // full. A run-length packet gives at most 128 pixels for its header byte
    // and at least one pixel of bytes, and packets run on from one row into
    // the next, so the whole picture needs one such packet per 128 pixels.
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    const uint64_t minimumBytes = runLength ? (pixelCount + 127) / 128 * (1 + pixelBytes) : uint64_t(height) * rowBytes;
    if (minimumBytes > in.remaining())
        return fail(
            "TGA", "pixel data truncated (" + std::to_string(width) + " x " + std::to_string(height) + " declared)");

    auto picture = std::make_unique<FCObjImage>();
    if (!picture->create(width, height, depth == 15 ? 16 : depth))
        return fail("TGA", "picture too large");
    if (colorMapType == 1)
        picture->writePalette(palette, 256);

    runLengthDecoder decoder(pixelBytes);
    for (int i = 0; i < height; ++i) {
        uint8_t* row = picture->pixelAddress(0, topDown ? i : height - 1 - i);
        if (runLength) {
            if (!decoder.decodeRow(in, row, width))
                return fail("TGA", "pixel data truncated");
        } else {
            const uint8_t* raw = in.take(rowBytes);
            if (!raw)
                return fail("TGA", "pixel data truncated");
            std::memcpy(row, raw, rowBytes);
        }
    }

    properties = FCPropertyBag();
    properties.setValue(FCPropertyBag::tgaCompressed, runLength ? "1" : "-1");
    frames.add(std::move(picture));
    return true;
}

bool FCImageHandle_Tga::writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const
{
    if (!path || !picture.isValid())
        return false;
    const int depth = picture.colorBits();
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return fail("TGA", "cannot write " + std::to_string(depth) + "-bit pictures");
    const bool compress = wantsCompression(properties);
    const int width = picture.width();
    const int height = picture.height();
    if (width > 0xFFFF || height > 0xFFFF)
        return fail("TGA", "pictures above 65535 pixels a side cannot be written");

    std::vector<uint8_t> out;
    out.reserve(headerSize + imageIdLength + 768 + (size_t(depth) / 8 * size_t(width) + 8) * size_t(height));
    const uint8_t header[headerSize] = {
        uint8_t(imageIdLength),
        uint8_t(depth == 8 ? 1 : 0),
        uint8_t(compress ? (depth == 8 ? 9 : 10) : (depth == 8 ? 1 : 2)),
        0,
        0,
        0,
        1, // colour-map length 256, written for every depth
        24,
        0,
        0,
        0,
        0,
        uint8_t(width),
        uint8_t(width >> 8),
        uint8_t(height),
        uint8_t(height >> 8),
        uint8_t(depth),
        0x20,
    };
    out.insert(out.end(), header, header + headerSize);
    out.insert(out.end(), imageId, imageId + imageIdLength);
    if (depth == 8) {
        for (int i = 0; i < 256; ++i) {
            const FCRGBQuad q = picture.palette()[i];
            out.push_back(q.blue);
            out.push_back(q.green);
            out.push_back(q.red);
        }
    }

    const size_t pixelBytes = size_t(depth) / 8;
    const size_t rowBytes = pixelBytes * size_t(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = picture.pixelAddress(0, y);
        if (!compress) {
            out.insert(out.end(), row, row + rowBytes);
            continue;
        }
        // Run packets only: a pixel without equal neighbours is a run of one.
        int x = 0;
        while (x < width) {
            const uint8_t* pixel = row + size_t(x) * pixelBytes;
            int count = 1;
            while (count < 128 && x + count < width
                && std::memcmp(pixel, pixel + size_t(count) * pixelBytes, pixelBytes) == 0)
                ++count;
            out.push_back(uint8_t((count - 1) | 0x80));
            out.insert(out.end(), pixel, pixel + pixelBytes);
            x += count;
        }
    }

    // Written beside the file and renamed over it: a failed write leaves
    // the old picture as it was.
    if (plat::fs::replaceFileContents(path, out.data(), out.size()))
        return true;
    const int error = errno;
    return fail("TGA", std::string("cannot write ") + path + ": " + std::strerror(error));
}
