// JPEG, GIF, PNG and TIFF through libjpeg-turbo, giflib, libpng and libtiff,
// in place of the GDI+ codecs. Decoders deliver frames in the pixel formats
// GDI+ reports (indexed and grey as 1, 4 or 8 bits with a palette, RGB as
// 24 bits, RGBA as 32 bits, 16 bits per channel reduced to 8) straight into
// memory the caller owns, plus the property items GDI+ would list. Encoders
// take one picture. No library header, longjmp or exception crosses this
// interface: every failure is a false result and a reason in plain words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::image {

enum class codec { jpeg, gif, png, tiff };

// Name of the format for messages: "JPEG", "GIF", "PNG", "TIFF".
const char* codecName(codec c);

// Receives the decoded frames. Rows are counted from the top of the picture;
// a row holds width pixels of bitsPerPixel bits, packed most significant bit
// first below 8 bits, blue-green-red(-alpha) byte order at 24 and 32 bits.
class frameSink {
public:
    virtual ~frameSink() = default;
    // Starts a frame; bitsPerPixel is 1, 4, 8, 24 or 32. False refuses it (too
    // large for the caller's limits), and the decoder then fails.
    virtual bool beginFrame(int width, int height, int bitsPerPixel) = 0;
    // Row y (0 = top) of the current frame; y < height.
    virtual uint8_t* row(int y) = 0;
    // Palette of an indexed frame: count entries of blue, green, red, alpha.
    virtual void setPalette(const uint8_t* bgra, int count) = 0;
    // The current frame is complete.
    virtual void endFrame() = 0;
};

// One tagged value, as a GDI+ property item: tag, TIFF field type (1 byte,
// 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED, 9 SLONG, 10 SRATIONAL)
// and the value bytes in little-endian order.
struct propertyItem {
    uint32_t tag = 0;
    uint16_t type = 0;
    std::vector<uint8_t> value;
};

// Decodes every frame of a file image held in memory (every GIF frame
// composited on its canvas, every TIFF page). Properties: GIF delays (tag
// 0x5100, one LONG per frame, hundredths of a second) and loop count (0x5101,
// SHORT); TIFF and JPEG-EXIF tags of the first directory and its EXIF
// directory. False with a reason when the data are not a complete, valid
// file of that format or a frame is refused.
bool decode(codec c, const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties,
    std::string& reason);

// A picture to encode: bottom-up rows of stride bytes (a device-independent
// bitmap), 1, 4 or 8 bits with a palette (blue, green, red, unused), or 24 or
// 32 bits (blue, green, red, alpha).
struct pictureView {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    const uint8_t* bits = nullptr;
    size_t stride = 0;
    const uint8_t* palette = nullptr;
    int paletteCount = 0;
};

// Writes the picture to path. quality 1..100 is used by JPEG only. PNG keeps
// indexed pictures indexed and 32 bits as RGBA; JPEG takes 24 and 32 bits;
// GIF quantises true colour to 256 colours; TIFF is LZW-compressed.
bool encode(codec c, const pictureView& picture, const std::string& path, int quality, std::string& reason);

// A 24- or 32-bit picture as the bytes of a baseline JPEG file (quality
// 1..100), for the frames of Motion-JPEG video.
bool encodeJpeg(const pictureView& picture, int quality, std::vector<uint8_t>& out, std::string& reason);

} // namespace plat::image
