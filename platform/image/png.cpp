// PNG through libpng. libpng reports errors by longjmp: every function that
// calls setjmp keeps only trivially destructible objects alive across it.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/image/codecsInternal.h"

namespace plat::image::detail {

namespace {

struct pngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    std::string* reason;
};

// Copies the next count bytes or raises a libpng error; a short read is not reported any other
// way. position never passes size, so the subtraction in the check cannot wrap, whereas position +
// count could.
void readFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<pngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "file truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Stores the message before jumping, because the setjmp branch in readImage or writeImage only
// returns false. libpng requires that an error handler does not return.
void onError(png_structp png, png_const_charp message)
{
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    reason->assign(message ? message : "decoding failed");
    png_longjmp(png, 1);
}

// Drops warnings; with a null handler libpng would print them to stderr.
void onWarning(png_structp, png_const_charp) { }

bool readImage(png_structp png, png_infop info, pngSource& source, frameSink& sink, std::string& reason)
{
    uint8_t palette[256 * 4];
    // Any libpng error raised below resumes here. The png and info structures stay alive, since
    // decodePng frees them on success and failure alike.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    int bits = 0;
    int paletteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Two-bit indices are unpacked to one per byte and the frame becomes 8-bit; depths 1, 4
        // and 8 keep their packing.
        bits = depth == 2 ? 8 : depth;
        if (depth == 2)
            png_set_packing(png);
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &entries, &count) || count <= 0) {
            reason = "palette missing";
            return false;
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        if (transparency)
            png_get_tRNS(png, info, &alpha, &alphaCount, &unused);
        paletteCount = std::min(count, 256);
        for (int i = 0; i < paletteCount; ++i) {
            palette[4 * i] = entries[i].blue;
            palette[4 * i + 1] = entries[i].green;
            palette[4 * i + 2] = entries[i].red;
            // tRNS may hold fewer entries than the palette; the remaining colours are opaque.
            palette[4 * i + 3] = alpha && i < alphaCount ? alpha[i] : 255;
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY && !transparency) {
        // Grey levels become palette indices with a grey palette.
        const int levels = depth >= 8 ? 256 : 1 << depth;
        bits = depth == 1 || depth == 4 ? depth : 8;
        if (depth == 2)
            png_set_packing(png);
        if (depth == 16)
            png_set_strip_16(png);
        paletteCount = levels;
        for (int i = 0; i < levels; ++i) {
            // Spreads the levels evenly over 0 to 255: at depth 2, levels is 4 and the greys are
            // 0, 85, 170 and 255. Depth 16 is stripped to 8 bits and uses 256 levels.
            const uint8_t v = uint8_t(i * 255 / (levels - 1));
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = v;
            palette[4 * i + 3] = 255;
        }
    } else {
        // Colour, grey with alpha and grey with a transparent value all end up as 8-bit BGR or
        // BGRA. The expansion also turns tRNS into an alpha channel, which is why transparency
        // counts towards 32 bits below.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
        bits = alpha ? 32 : 24;
    }
    // Gives 7 passes for an interlaced picture, otherwise 1. It has to precede
    // png_read_update_info, which fixes the row layout that png_get_rowbytes reports.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // The range tests come first so that the casts to int keep their value.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || !sink.beginFrame(int(width), int(height), bits)) {
        reason = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // Keeps png_read_row from writing more than a packed row of the frame: 10 pixels at 1 bit
    // allow (10 + 7) / 8 = 2 bytes.
    if (png_get_rowbytes(png, info) > (size_t(bits) * width + 7) / 8) {
        reason = "unexpected row layout";
        return false;
    }
    if (paletteCount > 0)
        sink.setPalette(palette, paletteCount);
    // Each interlace pass fills in only some pixels, so sink.row must return the same memory,
    // contents intact, for a given y in every pass.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, sink.row(int(y)), nullptr);
    // Reads the chunks after the pixels, so an error there fails the picture before endFrame.
    png_read_end(png, nullptr);
    sink.endFrame();
    return true;
}

bool writeImage(png_structp png, png_infop info, std::FILE* file, const pictureView& picture)
{
    png_color colors[256];
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    const int bits = picture.bitsPerPixel;
    if (bits <= 8) {
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), bits, PNG_COLOR_TYPE_PALETTE,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Limits the palette to what an index can reach: 256 colours offered for a 4-bit picture
        // give 16 entries.
        const int count = std::min(picture.paletteCount, 1 << bits);
        for (int i = 0; i < count; ++i)
            colors[i] = png_color{picture.palette[4 * i + 2], picture.palette[4 * i + 1], picture.palette[4 * i]};
        png_set_PLTE(png, info, colors, count);
    } else {
        png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
            bits == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Picture rows hold blue first; libpng swaps them to the RGB order of the file.
        png_set_bgr(png);
    }
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, rowOf(picture, y));
    png_write_end(png, info);
    return true;
}

} // namespace

bool decodePng(const uint8_t* data, size_t size, frameSink& sink, std::string& reason)
{
    // The comparison does not advance the source, so libpng reads the signature again from
    // position 0.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        reason = "no PNG signature";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "out of memory";
        return false;
    }
    pngSource source{data, size, 0, &reason};
    const bool ok = readImage(png, info, source, sink, reason);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool encodePng(const pictureView& picture, const std::string& path, std::string& reason)
{
    fs::fileReplacement file(path);
    std::FILE* stream = openStream(file, path, reason);
    if (!stream)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed allocation skips the writing but still goes through finishFile, with ok false.
    const bool ok = info && writeImage(png, info, stream, picture);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return finishFile(stream, ok, file, path, reason);
}

} // namespace plat::image::detail
