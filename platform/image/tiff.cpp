// TIFF through libtiff, read from memory through client procedures. Errors
// come back through the open options' handler (never the process-wide one),
// and no single allocation of the library exceeds maxSingleAllocation.
#include <tiffio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/image/codecsInternal.h"

namespace plat::image::detail {

namespace {

// 256 MiB, or 268435456 bytes.
constexpr tmsize_t maxSingleAllocation = tmsize_t(256) << 20;

// Read cursor over the caller's buffer. position may lie beyond size after a seek; readProc then
// delivers nothing.
struct tiffSource {
    const uint8_t* data;
    size_t size;
    uint64_t position;
};

tmsize_t readProc(thandle_t handle, void* out, tmsize_t count)
{
    auto* s = static_cast<tiffSource*>(handle);
    if (count <= 0 || s->position >= s->size)
        return 0;
    // Near the end the read is shortened: with 10 bytes left, a request for 64 returns 10, and the
    // next one returns 0.
    const size_t n = std::min(size_t(count), size_t(s->size - s->position));
    std::memcpy(out, s->data + s->position, n);
    s->position += n;
    return tmsize_t(n);
}

// The source is read-only, so nothing is accepted.
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }

// Moves the cursor without comparing it with size. SEEK_SET leaves base at 0; a sum that would
// exceed 64 bits returns -1 and leaves position unchanged.
toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<tiffSource*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = s->size;
    if (offset > UINT64_MAX - base)
        return toff_t(-1);
    s->position = base + offset;
    return s->position;
}

// Nothing to release: the bytes belong to the caller of decodeTiff.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<tiffSource*>(handle)->size; }
// Declines memory mapping, so libtiff goes through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) { }

// Keeps only the first message, which is usually nearer the cause than those that follow from it.
// Returning 1 tells libtiff that the message is dealt with, so the process-wide handler is not
// called.
int onError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* reason = static_cast<std::string*>(userData);
    if (reason->empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        *reason = text;
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the open options and ties errors to the caller's string. That string must outlive every
// TIFF opened with these options, because the handler writes to it through the stored pointer.
struct options {
    TIFFOpenOptions* value = TIFFOpenOptionsAlloc();
    explicit options(std::string& reason)
    {
        TIFFOpenOptionsSetMaxSingleMemAlloc(value, maxSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(value, onError, &reason);
        TIFFOpenOptionsSetWarningHandlerExtR(value, onWarning, nullptr);
    }
    ~options() { TIFFOpenOptionsFree(value); }
};

// Closes the handle on every return path. Code that closes it earlier must set tif to null, as
// encodeTiff does.
struct tiffCloser {
    TIFF* tif;
    ~tiffCloser()
    {
        if (tif)
            TIFFClose(tif);
    }
};

// Records text only when libtiff has not already given a more exact message. The constant false
// lets callers report and return in one statement.
bool fail(std::string& reason, const std::string& text)
{
    if (reason.empty())
        reason = text;
    return false;
}

// Palette and grey pages of 1, 4 or 8 bits in strips: read as they are.
bool readIndexedPage(
    TIFF* tif, int width, int height, int bits, uint16_t photometric, frameSink& sink, std::string& reason)
{
    const int count = 1 << bits;
    uint8_t palette[256 * 4];
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
            return fail(reason, "colour map missing");
        // Some writers store 8-bit maps; true 16-bit maps use the high byte.
        bool eightBit = true;
        // A single component above 255 marks the whole map as 16-bit, since the scale cannot
        // differ between entries.
        for (int i = 0; i < count; ++i)
            if (red[i] > 255 || green[i] > 255 || blue[i] > 255)
                eightBit = false;
        // A 16-bit 0x8000 becomes 128; in an 8-bit map 128 is taken unchanged.
        const int shift = eightBit ? 0 : 8;
        for (int i = 0; i < count; ++i) {
            palette[4 * i] = uint8_t(blue[i] >> shift);
            palette[4 * i + 1] = uint8_t(green[i] >> shift);
            palette[4 * i + 2] = uint8_t(red[i] >> shift);
            palette[4 * i + 3] = 255;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            // At 4 bits, index 5 gives 5 * 255 / 15 = 85, or 170 when zero means white.
            int v = i * 255 / (count - 1);
            if (photometric == PHOTOMETRIC_MINISWHITE)
                v = 255 - v;
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(v);
            palette[4 * i + 3] = 255;
        }
    }
    // Scanlines are decoded straight into the sink's rows, so they must not be longer than a
    // packed row: 5 pixels at 4 bits allow (20 + 7) / 8 = 3 bytes.
    if (uint64_t(TIFFScanlineSize64(tif)) > (uint64_t(width) * uint64_t(bits) + 7) / 8)
        return fail(reason, "unexpected scanline size");
    if (!sink.beginFrame(width, height, bits))
        return fail(reason, "picture too large");
    sink.setPalette(palette, count);
    for (int y = 0; y < height; ++y)
        if (TIFFReadScanline(tif, sink.row(y), uint32_t(y), 0) < 0)
            return fail(reason, "pixel data unreadable");
    sink.endFrame();
    return true;
}

// 8-bit RGB and RGBA pages in strips: read as they are, with exact alpha.
bool readRgbPage(TIFF* tif, int width, int height, int samples, bool alpha, frameSink& sink, std::string& reason)
{
    // Must match exactly, because line is sized from width and samples and the loop below steps
    // through it in whole pixels.
    if (uint64_t(TIFFScanlineSize64(tif)) != uint64_t(width) * uint64_t(samples))
        return fail(reason, "unexpected scanline size");
    const int bits = alpha ? 32 : 24;
    if (!sink.beginFrame(width, height, bits))
        return fail(reason, "picture too large");
    std::vector<uint8_t> line(size_t(width) * size_t(samples));
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return fail(reason, "pixel data unreadable");
        uint8_t* out = sink.row(y);
        const uint8_t* in = line.data();
        for (int x = 0; x < width; ++x, in += samples, out += bits / 8) {
            // TIFF stores red first, the sink takes blue first.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (alpha)
                out[3] = in[3];
        }
    }
    sink.endFrame();
    return true;
}

// Everything else through libtiff's RGBA reader, a band of rows at a time.
bool readRgbaPage(TIFF* tif, int width, int height, frameSink& sink, std::string& reason)
{
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message))
        return fail(reason, message);
    TIFFRGBAImage image;
    // The 0 asks libtiff to carry on after damaged data. Such errors still reach onError, and a
    // message left in reason makes decodeTiff return false at the end.
    if (!TIFFRGBAImageBegin(&image, tif, 0, message))
        return fail(reason, message);
    // Releases what TIFFRGBAImageBegin set up on every return from here on. It is declared only
    // after Begin has succeeded.
    struct ender {
        TIFFRGBAImage* image;
        ~ender() { TIFFRGBAImageEnd(image); }
    } end{&image};
    const bool alpha = image.alpha != 0;
    const int bits = alpha ? 32 : 24;
    if (!sink.beginFrame(width, height, bits))
        return fail(reason, "picture too large");
    // Asks for rows from the top down, as the sink is filled; the reader's default starts at the
    // bottom. Begin sets that default, so this has to follow it.
    image.req_orientation = ORIENTATION_TOPLEFT;
    // Limits the raster to about a million pixels, 4 MiB at four bytes each. A width of 4000 gives
    // bands of up to 262 rows; a width above 1 << 20 still gets one row.
    const int band = std::max(1, std::min(height, (1 << 20) / std::max(width, 1)));
    std::vector<uint32_t> raster(size_t(width) * size_t(band));
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        image.row_offset = top;
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), uint32_t(width), uint32_t(rows)))
            return fail(reason, "pixel data unreadable");
        for (int r = 0; r < rows; ++r) {
            uint8_t* out = sink.row(top + r);
            const uint32_t* in = raster.data() + size_t(r) * size_t(width);
            for (int x = 0; x < width; ++x, out += bits / 8) {
                const uint32_t p = in[x];
                uint32_t red = TIFFGetR(p), green = TIFFGetG(p), blue = TIFFGetB(p);
                if (alpha) {
                    // The RGBA reader premultiplies; pictures keep straight alpha.
                    const uint32_t a = TIFFGetA(p);
                    // Alpha 0 would divide by zero and 255 changes nothing. Otherwise red 64 at
                    // alpha 128 becomes 64 * 255 / 128 = 127; the minimum catches colours larger
                    // than their alpha, such as 200 at 100, which would give 510.
                    if (a != 0 && a != 255) {
                        red = std::min<uint32_t>(255, red * 255 / a);
                        green = std::min<uint32_t>(255, green * 255 / a);
                        blue = std::min<uint32_t>(255, blue * 255 / a);
                    }
                    out[3] = uint8_t(a);
                }
                out[0] = uint8_t(blue);
                out[1] = uint8_t(green);
                out[2] = uint8_t(red);
            }
        }
    }
    sink.endFrame();
    return true;
}

// Reads the current directory into one frame and picks the reader. The two direct readers take
// only layouts they can copy sample by sample; the rest goes to readRgbaPage, which costs a
// conversion but handles tiles, separate planes and other depths.
bool readPage(TIFF* tif, frameSink& sink, std::string& reason)
{
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return fail(reason, "image size missing");
    // The upper bound makes the casts to int below exact.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return fail(reason, "bad image size");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Without the tag, three or more samples are taken as RGB and fewer as grey with zero black.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // TIFFReadScanline cannot read tiles, and separate planes would deliver one sample per call
    // instead of whole pixels.
    const bool strips = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG;
    const bool indexed = photometric == PHOTOMETRIC_PALETTE || photometric == PHOTOMETRIC_MINISBLACK
        || photometric == PHOTOMETRIC_MINISWHITE;
    if (strips && indexed && samples == 1 && (bits == 1 || bits == 4 || bits == 8))
        return readIndexedPage(tif, int(width), int(height), bits, photometric, sink, reason);
    if (strips && photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || samples == 4)) {
        uint16_t extraCount = 0;
        uint16_t* extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        // Only alpha declared as unassociated can be copied as it is. Premultiplied or undeclared
        // fourth samples go to readRgbaPage.
        const bool straightAlpha = samples == 4 && extraCount == 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
        if (samples == 3 || straightAlpha)
            return readRgbPage(tif, int(width), int(height), samples, samples == 4, sink, reason);
    }
    return readRgbaPage(tif, int(width), int(height), sink, reason);
}

} // namespace

// Delivers every page as a frame of its own. reason must be empty on entry, since any text in it
// at the end counts as a failure. Frames read before an error have already reached the sink when
// false is returned.
bool decodeTiff(const uint8_t* data, size_t size, frameSink& sink, std::string& reason)
{
    // Declared before file, and so destroyed after it: libtiff keeps a pointer to source until it
    // is closed.
    tiffSource source{data, size, 0};
    options opts(reason);
    tiffCloser file{TIFFClientOpenExt(
        "memory", "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc, opts.value)};
    if (!file.tif)
        return fail(reason, "not a TIFF file");
    int pages = 0;
    do {
        if (!readPage(file.tif, sink, reason))
            return false;
        ++pages;
    } while (TIFFReadDirectory(file.tif));
    // TIFFReadDirectory returns 0 both after the last page and on an error; only the message tells
    // them apart.
    if (!reason.empty())
        return false; // a broken directory after the pages read
    return pages > 0 || fail(reason, "no page");
}

// Writes one LZW-compressed page in strips. reason must be empty on entry, because ok is derived
// from it. Once the file is open, later failures still reach the close and finishFile at the end.
bool encodeTiff(const pictureView& picture, const std::string& path, std::string& reason)
{
    options opts(reason);
    // Written beside the file and renamed over it (libtiff closes its own
    // copy of the descriptor).
    fs::fileReplacement replacement(path);
    const int fd = replacement.isOpen() ? ::dup(replacement.descriptor()) : -1;
    tiffCloser file{fd >= 0 ? TIFFFdOpenExt(fd, path.c_str(), "w", opts.value) : nullptr};
    TIFF* tif = file.tif;
    if (!tif) {
        // When the open fails, libtiff has not taken over the duplicate, so it is closed here.
        if (fd >= 0)
            ::close(fd);
        return fail(reason, cannotCreate(replacement, path));
    }
    // Clears what earlier calls left, so that a nonzero errno afterwards comes from the steps
    // below.
    errno = 0;
    const int bits = picture.bitsPerPixel;
    const bool indexed = bits <= 8;
    const int samples = indexed ? 1 : bits / 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(indexed ? bits : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    // The default is computed from the scanline size, so width, depth, samples and planar layout
    // have to be set before it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Declares the fourth sample as straight alpha, the form that readPage copies without
    // conversion.
    if (bits == 32) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (indexed) {
        const size_t count = size_t(1) << bits;
        // libtiff reads 1 << bits entries from each array whatever paletteCount is; entries beyond
        // the palette stay black.
        std::vector<uint16_t> red(count, 0), green(count, 0), blue(count, 0);
        for (size_t i = 0; i < std::min(count, size_t(picture.paletteCount)); ++i) {
            // Stretches 8 bits to the full 16: 255 * 257 = 65535, and 128 becomes 32896, whose
            // high byte is 128 again when read back.
            blue[i] = uint16_t(picture.palette[4 * i] * 257);
            green[i] = uint16_t(picture.palette[4 * i + 1] * 257);
            red[i] = uint16_t(picture.palette[4 * i + 2] * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const size_t rowBytes
        = indexed ? (size_t(picture.width) * size_t(bits) + 7) / 8 : size_t(picture.width) * size_t(samples);
    // TIFFWriteScanline takes a writable buffer, so even indexed rows are copied out of the const
    // picture.
    std::vector<uint8_t> line(rowBytes);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* in = rowOf(picture, y);
        if (indexed) {
            std::memcpy(line.data(), in, rowBytes);
        } else {
            uint8_t* out = line.data();
            for (int x = 0; x < picture.width; ++x, in += samples, out += samples) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (samples == 4)
                    out[3] = in[3];
            }
        }
        // Leaves the loop rather than the function, so that the handle is closed and finishFile
        // runs. onError has put the cause in reason.
        if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0)
            break;
    }
    // The first test skips the flush after a failed row; the second catches a message that the
    // flush itself produced.
    const bool ok = reason.empty() && TIFFFlush(tif) == 1 && reason.empty();
    TIFFClose(tif);
    // Keeps the destructor of file from closing the handle a second time.
    file.tif = nullptr;
    return finishFile(ok, replacement, path, reason);
}

} // namespace plat::image::detail
