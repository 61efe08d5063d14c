// GIF through giflib's record interface (never DGifSlurp, which allocates
// what a file declares). Each frame is composited on the logical screen
// (disposal methods 2 and 3 honoured) and delivered as an 8-bit indexed
// picture with that frame's colour table; the transparent index gets alpha 0.
#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/image/codecsInternal.h"

namespace plat::image::detail {

namespace {

// Read cursor over the caller's bytes, reached by giflib through UserData. position never passes
// size, which keeps the subtraction in readFromMemory from wrapping.
struct gifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<gifSource*>(gif->UserData);
    // A negative count becomes 0 and a long one is cut to what is left: with 10 bytes left, a
    // request for 255 copies 10 and returns 10. giflib treats the short count as a failed read.
    const size_t n = std::min(size_t(std::max(count, 0)), source->size - source->position);
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return int(n);
}

std::string gifReason(int code)
{
    // The result is null for a code giflib does not know, and a std::string must not be built from
    // null.
    const char* text = GifErrorString(code);
    return text ? text : "decoding failed";
}

// Closes the decoder on each way out of decodeGif; gif is null when opening failed. It must not be
// copied, since both copies would close the same file.
struct closer {
    GifFileType* gif;
    ~closer()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Shifts give the low byte first whatever the host's byte order: 10 becomes 0A 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Skips the image data of a frame that has no pixels to read.
bool skipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    // The compressed data come as raw sub-blocks, and a null block marks their end. Reading up to
    // it leaves the stream at the next record.
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

} // namespace

// Walks the records up to the terminator. A graphics control extension fills control, which the
// next image uses and then resets; each image is drawn over the canvas, and the whole canvas goes
// to the sink. Properties are added only after the last record, so a failure on the way adds none,
// though the sink may already hold earlier frames.
bool decodeGif(
    const uint8_t* data, size_t size, frameSink& sink, std::vector<propertyItem>& properties, std::string& reason)
{
    // Declared before file and so destroyed after it: the handle reads through this object for as
    // long as it is open.
    gifSource source{data, size, 0};
    int error = 0;
    closer file{DGifOpen(&source, readFromMemory, &error)};
    GifFileType* gif = file.gif;
    if (!gif) {
        reason = gifReason(error);
        return false;
    }

    // LZW with a full dictionary of one colour's runs emits at most 4096
    // pixels per 12-bit code, some 2730 per byte; small pictures always load.
    const uint64_t plausiblePixels = std::max(uint64_t(1) << 22, uint64_t(size) * 4096);
    // Running total of screen pixels over all frames. A file of 1000 bytes may reach 4194304, the
    // floor, as 1000 * 4096 is less; at 640 x 480 thirteen frames pass (3993600) and the
    // fourteenth is refused (4300800).
    uint64_t delivered = 0;
    int canvasWidth = gif->SWidth;
    int canvasHeight = gif->SHeight;
    std::vector<uint8_t> canvas;
    std::vector<uint8_t> saved;
    std::vector<uint8_t> line;
    std::vector<uint32_t> delays;
    // -1 means that no loop count was found, which differs from a stored 0.
    int loopCount = -1;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // What the previous frame asked to be done with its rectangle.
    int previousDisposal = DISPOSAL_UNSPECIFIED;
    int previousLeft = 0, previousTop = 0, previousWidth = 0, previousHeight = 0;

    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            reason = gifReason(gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                reason = gifReason(gif->Error);
                return false;
            }
            bool netscape = false;
            // giflib hands over a block with its length in byte 0 and the data from byte 1, hence
            // the length tests before the contents are used.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
                && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0)
                netscape = true;
            // Extensions of no interest are read to their end as well, because the next record
            // starts after the last sub-block.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    reason = gifReason(gif->Error);
                    return false;
                }
                // The sub-block with id 1 holds the count, low byte first: 03 01 05 00 gives 5.
                // Clearing the flag makes the first one found in this extension count.
                if (netscape && block && block[0] >= 3 && block[1] == 1) {
                    loopCount = block[2] | block[3] << 8;
                    netscape = false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            reason = gifReason(gif->Error);
            return false;
        }
        const GifImageDesc& desc = gif->Image;
        // A frame's own table goes before the global one. The limit of 256 below also keeps the
        // palette array further down within its bounds.
        const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!colors || colors->ColorCount <= 0 || colors->ColorCount > 256) {
            reason = "frame without colour table";
            return false;
        }
        if (desc.Width < 0 || desc.Height < 0 || desc.Left < 0 || desc.Top < 0) {
            reason = "bad frame rectangle";
            return false;
        }
        // Without a usable screen size the first frame sets it, offset included: 10 x 20 pixels at
        // left 5, top 3 give a canvas of 15 x 23.
        if (canvas.empty() && (canvasWidth <= 0 || canvasHeight <= 0)) {
            canvasWidth = desc.Left + desc.Width;
            canvasHeight = desc.Top + desc.Height;
        }
        // Every frame costs a whole screen: a small file of many frames on a
        // large screen is refused before the frames add up.
        delivered += uint64_t(std::max(canvasWidth, 0)) * uint64_t(std::max(canvasHeight, 0));
        if (delivered > plausiblePixels) {
            reason = std::to_string(delays.size() + 1) + " frames of " + std::to_string(canvasWidth) + " x "
                + std::to_string(canvasHeight) + " cannot come from " + std::to_string(size) + " bytes";
            return false;
        }
        if (canvas.empty()) {
            // The first frame's picture proves the screen size acceptable
            // before the canvas is allocated.
            if (!sink.beginFrame(canvasWidth, canvasHeight, 8)) {
                reason
                    = "picture too large (" + std::to_string(canvasWidth) + " x " + std::to_string(canvasHeight) + ")";
                return false;
            }
            // Pixels the first frame does not cover, or leaves transparent, keep this background
            // index.
            canvas.assign(size_t(canvasWidth) * size_t(canvasHeight), uint8_t(gif->SBackGroundColor));
        } else {
            // Disposal waits until the next frame arrives, since the previous picture had to be
            // delivered with its pixels in place. The rectangle is clipped to the canvas: left 90
            // and width 20 on a canvas 100 wide clear columns 90 to 99.
            if (previousDisposal == DISPOSE_BACKGROUND) {
                for (int y = previousTop; y < std::min(previousTop + previousHeight, canvasHeight); ++y)
                    for (int x = previousLeft; x < std::min(previousLeft + previousWidth, canvasWidth); ++x)
                        canvas[size_t(y) * size_t(canvasWidth) + size_t(x)] = uint8_t(gif->SBackGroundColor);
            } else if (previousDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
                canvas = saved;
            }
            if (!sink.beginFrame(canvasWidth, canvasHeight, 8)) {
                reason = "frames too large together";
                return false;
            }
        }
        // Taken after the previous frame's disposal and before this frame is drawn, so that
        // restoring it removes just this frame.
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            saved = canvas;

        // Without a transparent colour this is -1, which equals no index, so each pixel is drawn
        // and each palette entry is opaque.
        const int transparent = control.TransparentColor;
        // An empty frame draws nothing, but its data must still be consumed. It is delivered as a
        // repeat of the canvas and keeps its delay.
        if (desc.Width == 0 || desc.Height == 0) {
            if (!skipImageData(gif)) {
                reason = gifReason(gif->Error);
                return false;
            }
        } else {
            line.resize(size_t(desc.Width));
            // Start and step of the four interlace passes. A frame 10 rows high arrives as rows 0,
            // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static const int interlacedStart[] = {0, 4, 2, 1};
            static const int interlacedStep[] = {8, 8, 4, 2};
            const int passes = desc.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                const int start = desc.Interlace ? interlacedStart[pass] : 0;
                const int step = desc.Interlace ? interlacedStep[pass] : 1;
                for (int row = start; row < desc.Height; row += step) {
                    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                        reason = gifReason(gif->Error);
                        return false;
                    }
                    const int y = desc.Top + row;
                    // Tested only after the row was read: the compressed stream yields rows in
                    // sequence, and leaving one unread would shift those that follow.
                    if (y >= canvasHeight)
                        continue;
                    uint8_t* out = canvas.data() + size_t(y) * size_t(canvasWidth);
                    // Cuts the row at the right edge. For a frame that starts beyond it the result
                    // is negative (left 120, width 10, canvas 100: -20) and the loop does not run.
                    const int end = std::min(desc.Width, canvasWidth - desc.Left);
                    for (int x = 0; x < end; ++x)
                        if (line[size_t(x)] != transparent)
                            out[desc.Left + x] = line[size_t(x)];
                }
            }
        }

        uint8_t palette[256 * 4];
        for (int i = 0; i < colors->ColorCount; ++i) {
            palette[4 * i] = colors->Colors[i].Blue;
            palette[4 * i + 1] = colors->Colors[i].Green;
            palette[4 * i + 2] = colors->Colors[i].Red;
            palette[4 * i + 3] = i == transparent ? 0 : 255;
        }
        sink.setPalette(palette, colors->ColorCount);
        for (int y = 0; y < canvasHeight; ++y)
            std::memcpy(sink.row(y), canvas.data() + size_t(y) * size_t(canvasWidth), size_t(canvasWidth));
        sink.endFrame();

        // One entry for each delivered frame, so the size of delays also serves as the frame
        // count.
        delays.push_back(uint32_t(std::max(control.DelayTime, 0)));
        previousDisposal = control.DisposalMode;
        // Copied by value, because desc refers to gif->Image, which the next image descriptor
        // overwrites.
        previousLeft = desc.Left;
        previousTop = desc.Top;
        previousWidth = desc.Width;
        previousHeight = desc.Height;
        // A control block applies to one frame. Without the reset, a later frame that has none
        // would inherit this delay, disposal and transparency.
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }

    if (delays.empty()) {
        reason = "no frame";
        return false;
    }
    // One property carries the delays of all frames, four bytes each: delays of 10 and 20 give 0A
    // 00 00 00 14 00 00 00.
    propertyItem delay{0x5100, 4, {}};
    for (uint32_t d : delays)
        putU32(delay.value, d);
    properties.push_back(std::move(delay));
    if (loopCount >= 0)
        properties.push_back(propertyItem{0x5101, 3, {uint8_t(loopCount), uint8_t(loopCount >> 8)}});
    return true;
}

bool encodeGif(const pictureView& picture, const std::string& path, std::string& reason)
{
    // GIF stores width and height in 16 bits.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
        reason = "pictures above 65535 pixels a side cannot be written";
        return false;
    }
    const size_t w = size_t(picture.width);
    const size_t h = size_t(picture.height);
    // Indices, top row first, and their colour table.
    std::vector<uint8_t> indices(w * h);
    // Starts all black, so indices beyond the picture's own palette still have a defined colour.
    std::vector<GifColorType> table(256, GifColorType{0, 0, 0});
    int tableSize = 256;
    if (picture.bitsPerPixel <= 8) {
        const int bits = picture.bitsPerPixel;
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* row = rowOf(picture, int(y));
            for (size_t x = 0; x < w; ++x) {
                // The leftmost pixel sits in the high bits: at 4 bits the byte A3 gives indices 10
                // and 3, at 1 bit the byte 80 gives 1 and seven zeros.
                if (bits == 8)
                    indices[y * w + x] = row[x];
                else if (bits == 4)
                    indices[y * w + x] = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
                else
                    indices[y * w + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            }
        }
        // Sized by depth and not by paletteCount, as giflib accepts only powers of two: a 4-bit
        // picture with 10 colours gets 16 entries, the last six black.
        tableSize = 1 << bits;
        for (int i = 0; i < std::min(tableSize, picture.paletteCount); ++i)
            table[size_t(i)]
                = GifColorType{picture.palette[4 * i + 2], picture.palette[4 * i + 1], picture.palette[4 * i]};
    } else {
        // The quantiser takes one plane per colour. The pixel step of 3 or 4 bytes passes over the
        // fourth byte of 32-bit pictures.
        std::vector<uint8_t> red(w * h), green(w * h), blue(w * h);
        const size_t bytes = size_t(picture.bitsPerPixel / 8);
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* p = rowOf(picture, int(y));
            for (size_t x = 0; x < w; ++x, p += bytes) {
                blue[y * w + x] = p[0];
                green[y * w + x] = p[1];
                red[y * w + x] = p[2];
            }
        }
        if (GifQuantizeBuffer(unsigned(w), unsigned(h), &tableSize, red.data(), green.data(), blue.data(),
                indices.data(), table.data())
            == GIF_ERROR) {
            reason = "colour quantisation failed";
            return false;
        }
        // The quantiser lowers tableSize to the number of colours it found, which need not be a
        // power of two; GifMakeMapObject would refuse that.
        tableSize = 256;
    }

    // Written beside the file and renamed over it (giflib closes its own
    // copy of the descriptor).
    fs::fileReplacement file(path);
    int error = 0;
    const int fd = file.isOpen() ? ::dup(file.descriptor()) : -1;
    GifFileType* gif = fd >= 0 ? EGifOpenFileHandle(fd, &error) : nullptr;
    if (!gif) {
        if (fd >= 0)
            ::close(fd);
        reason = cannotCreate(file, path);
        return false;
    }
    // From here on errno belongs to the writing; finishFile reads it when ok is false.
    errno = 0;
    ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
    // The chain stops at the first failure and keeps the order the format needs: screen, image
    // descriptor, then the rows from the top.
    bool ok = map && EGifPutScreenDesc(gif, picture.width, picture.height, map->BitsPerPixel, 0, map) != GIF_ERROR
        && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) != GIF_ERROR;
    for (size_t y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indices.data() + y * w, picture.width) != GIF_ERROR;
    // Must come before the close, which frees gif.
    if (!ok)
        reason = gifReason(gif->Error);
    GifFreeMapObject(map);
    // The close comes first in the test so that it also runs after a failure, to release gif and
    // the duplicate descriptor. It writes the end of the file and so can fail by itself; an
    // earlier reason is not replaced.
    if (EGifCloseFile(gif, &error) == GIF_ERROR && ok) {
        ok = false;
        reason = gifReason(error);
    }
    return finishFile(ok, file, path, reason);
}

} // namespace plat::image::detail
