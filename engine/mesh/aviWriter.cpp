/*
 * Writes a single-stream AVI file front to back, then goes back to fill in what was unknown at the
 * start. open lays down a fixed 224-byte header with zero sizes and counts, writeFrame appends one
 * chunk per frame and collects its index entry in memory, and close appends the index, patches the
 * header and gives the file its name. The running byte count drives the chunk offsets, the size
 * limit and the final sizes. A refused frame stops recording but still lets close save the earlier
 * frames, while a failed write makes close drop the file.
 */
#include "engine/mesh/aviWriter.h"

#include "engine/mesh/aviFormat.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"
#include "platform/image/codecs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace VYR::IO {

namespace {

using VYR::MEDIA::fourcc;

// Byte offsets of the header fields close fills in.
constexpr std::uint64_t riffSizeAt = 4;
// These offsets follow from the exact field order in open: the 'avih' data starts at 32 and the
// 'strh' data at 108, so the stream length, 32 bytes into 'strh', is at 140. Moving or adding a
// field there means changing them here.
constexpr std::uint64_t maxBytesPerSecAt = 36;
constexpr std::uint64_t totalFramesAt = 48;
constexpr std::uint64_t avihBufferAt = 60;
constexpr std::uint64_t strhLengthAt = 140;
constexpr std::uint64_t strhBufferAt = 144;
constexpr std::uint64_t moviSizeAt = 216;
constexpr std::uint64_t moviFourccAt = 220;
constexpr std::uint64_t headerBytes = 224;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Bytes in one 24-bit row, rounded up to 4: a width of 5 needs 15 bytes and gives (120 + 31) / 32
// * 4 = 16.
std::size_t dibStride(int width) { return ((std::size_t(width) * 24 + 31) / 32) * 4; }

constexpr std::uint64_t oneGibibyte = std::uint64_t(1) << 30;
// Shared by all writers and read at each frame, so a change also affects a recording in progress.
std::atomic<std::uint64_t> maxBytes{oneGibibyte};

} // namespace

// A recording still open is completed and saved here too, but its result is lost; call close to
// learn it.
Avi::~Avi() { close(); }

void Avi::setMaxFileBytes(std::uint64_t bytes) { maxBytes = std::min(bytes, oneGibibyte); }

std::uint64_t Avi::getMaxFileBytes() { return maxBytes; }

bool Avi::fail(const std::string& reason)
{
    // Only the first failure since open is reported; later ones keep the writer failed without
    // another line.
    if (!failed)
        VYR::SYSTEM::consoleLine("Avi: " + path + ": " + reason);
    failed = true;
    return false;
}

bool Avi::put(const void* bytes, std::size_t count)
{
    // An empty index has no bytes to hand over.
    if (count == 0)
        return true;
    if (std::fwrite(bytes, 1, count, file) != count) {
        broken = true;
        return fail(std::string("write error: ") + std::strerror(errno));
    }
    // size grows only after a complete write, since chunk offsets and the header sizes are
    // computed from it.
    size += count;
    return true;
}

// Overwrites four header bytes and leaves the stream positioned there, so it may run only after
// the last put. It neither changes size nor marks the writer failed; close has to use the result.
bool Avi::patch(std::uint64_t offset, std::uint32_t value)
{
    std::vector<std::uint8_t> b;
    put32(b, value);
    return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fwrite(b.data(), 1, 4, file) == 4;
}

bool Avi::open(const std::string& target, int w, int h, int periodMilliseconds, CODEC c, int q)
{
    // An earlier recording is finished under its own path before any state is reset.
    close();
    path = target;
    failed = false;
    broken = false;
    frames = 0;
    largestChunk = 0;
    size = 0;
    index.clear();
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || periodMilliseconds <= 0)
        return fail("frame size or period out of range");
    width = w, height = h, period = periodMilliseconds, codec = c, quality = std::clamp(q, 1, 100);
    // A recording may run for long: only its close holds up the end of the
    // process.
    replacement = std::make_unique<plat::fs::fileReplacement>(path, false);
    // The stream gets a duplicate descriptor, so fclose in close leaves the replacement's own one
    // open for commit.
    const int fd = replacement->isOpen() ? ::dup(replacement->descriptor()) : -1;
    file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        const int error = replacement->error() != 0 ? replacement->error() : errno;
        replacement.reset();
        return fail(std::string("cannot be created: ") + std::strerror(error));
    }

    // Fits in 32 bits because of the side limit: 16384 x 16384 pixels take 49152 * 16384 =
    // 805306368 bytes.
    const std::uint32_t imageBytes = std::uint32_t(dibStride(w) * std::size_t(h));
    const std::uint32_t handler = codec == CODEC_MJPEG ? fourcc('M', 'J', 'P', 'G') : fourcc('D', 'I', 'B', ' ');
    std::vector<std::uint8_t> b;
    put32(b, fourcc('R', 'I', 'F', 'F')), put32(b, 0), put32(b, fourcc('A', 'V', 'I', ' '));
    put32(b, fourcc('L', 'I', 'S', 'T')), put32(b, 4 + 64 + 12 + 64 + 48), put32(b, fourcc('h', 'd', 'r', 'l'));
    // 'avih'
    put32(b, fourcc('a', 'v', 'i', 'h')), put32(b, 56);
    put32(b, std::uint32_t(period) * 1000);             // microseconds per frame
    put32(b, 0);                                        // max bytes per second, filled in by close
    put32(b, 0);                                        // padding granularity
    put32(b, 0x10);                                     // has an index
    put32(b, 0), put32(b, 0), put32(b, 1), put32(b, 0); // frames, initial frames, streams, buffer
    put32(b, std::uint32_t(w)), put32(b, std::uint32_t(h));
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    // 'strl': 'strh', 'strf'
    put32(b, fourcc('L', 'I', 'S', 'T')), put32(b, 4 + 64 + 48), put32(b, fourcc('s', 't', 'r', 'l'));
    put32(b, fourcc('s', 't', 'r', 'h')), put32(b, 56);
    put32(b, fourcc('v', 'i', 'd', 's')), put32(b, handler);
    put32(b, 0), put16(b, 0), put16(b, 0), put32(b, 0); // flags, priority, language, initial frames
    // Rate divided by scale is the frame rate: a period of 40 ms gives 1000 / 40 = 25 frames per
    // second.
    put32(b, std::uint32_t(period)), put32(b, 1000);    // scale, rate
    put32(b, 0), put32(b, 0), put32(b, imageBytes);     // start, length, buffer
    put32(b, 0xFFFFFFFF), put32(b, 0);                  // quality, sample size
    put16(b, 0), put16(b, 0), put16(b, std::uint32_t(w)), put16(b, std::uint32_t(h));
    put32(b, fourcc('s', 't', 'r', 'f')), put32(b, 40);
    // A positive height declares the rows bottom-up, the order writeFrame expects.
    put32(b, 40), put32(b, std::uint32_t(w)), put32(b, std::uint32_t(h)), put16(b, 1), put16(b, 24);
    put32(b, codec == CODEC_MJPEG ? fourcc('M', 'J', 'P', 'G') : 0), put32(b, imageBytes);
    put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0);
    put32(b, fourcc('L', 'I', 'S', 'T')), put32(b, 4), put32(b, fourcc('m', 'o', 'v', 'i'));
    // Catches a header edit that would make close patch the wrong bytes.
    if (b.size() != headerBytes)
        return fail("internal header size");
    return put(b.data(), b.size());
}

bool Avi::writeFrame(const std::uint8_t* pixels)
{
    if (!file)
        return fail("not open");
    // A null frame is turned away without marking the writer failed, so recording can go on.
    if (failed || !pixels)
        return false;
    const std::uint8_t* data = pixels;
    std::size_t bytes = dibStride(width) * std::size_t(height);
    if (codec == CODEC_MJPEG) {
        plat::image::pictureView view;
        view.width = width, view.height = height, view.bitsPerPixel = 24, view.bits = pixels,
        view.stride = dibStride(width);
        std::string reason;
        if (!plat::image::encodeJpeg(view, quality, encoded, reason))
            return fail("Motion-JPEG: " + reason);
        data = encoded.data(), bytes = encoded.size();
    }
    // The chunk, its padding, its index entry and the rest of the index must fit.
    const std::uint64_t after = size + 8 + bytes + (bytes & 1) + 8 + (std::uint64_t(frames) + 1) * 16;
    // Checked before anything is written, so the file still ends on a whole chunk. A first 640 x
    // 480 uncompressed frame gives 224 + 8 + 921600 + 0 + 8 + 16 = 921856.
    if (after > maxBytes)
        return fail("the file would pass its size limit; recording stops");
    std::vector<std::uint8_t> head;
    put32(head, fourcc('0', '0', 'd', 'c')), put32(head, std::uint32_t(bytes));
    // Index offsets count from the 'movi' fourcc, so the first chunk, at byte 224, gets 4. It must
    // be taken before put advances size.
    const std::uint64_t offset = size - moviFourccAt;
    static const std::uint8_t zero = 0;
    // Chunks start on even offsets; the padding byte is not part of the length stored in the chunk
    // or the index.
    if (!put(head.data(), 8) || !put(data, bytes) || ((bytes & 1) && !put(&zero, 1)))
        return false;
    put32(index, fourcc('0', '0', 'd', 'c')), put32(index, 0x10), put32(index, std::uint32_t(offset)),
        put32(index, std::uint32_t(bytes));
    largestChunk = std::max(largestChunk, std::uint32_t(bytes));
    ++frames;
    return true;
}

bool Avi::close()
{
    if (!file)
        return true;
    // A refused frame does not spoil the file as long as the header was written whole.
    bool ok = !failed || size >= headerBytes;
    // Taken before the index is appended, which lies outside the 'movi' list; without frames it is
    // 4, the fourcc alone.
    const std::uint64_t moviSize = size - moviFourccAt;
    std::vector<std::uint8_t> head;
    put32(head, fourcc('i', 'd', 'x', '1')), put32(head, std::uint32_t(index.size()));
    const bool wasFailed = failed;
    failed = false; // the index still goes out after a refused frame
    // ok stands last so that the writes are tried even when it is already false.
    ok = put(head.data(), head.size()) && put(index.data(), index.size()) && ok;
    // An upper estimate from the largest chunk: 921600 bytes every 40 ms give 23040000.
    const std::uint64_t perSecond = period ? std::uint64_t(largestChunk) * 1000 / std::uint64_t(period) : 0;
    ok = patch(riffSizeAt, std::uint32_t(size - 8)) && patch(maxBytesPerSecAt, std::uint32_t(perSecond))
        && patch(totalFramesAt, frames) && patch(avihBufferAt, largestChunk) && patch(strhLengthAt, frames)
        && patch(strhBufferAt, largestChunk) && patch(moviSizeAt, std::uint32_t(moviSize)) && ok;
    // Buffered bytes may reach the disk only now, so a write error can first show here; commit has
    // to wait for it.
    if (std::fclose(file) != 0)
        ok = false;
    file = nullptr;
    // A write that failed leaves a file that cannot be whole: the old one
    // stays.
    ok = ok && !broken && replacement->commit();
    replacement.reset();
    failed = wasFailed || !ok;
    if (!ok)
        VYR::SYSTEM::consoleLine("Avi: " + path + ": the file could not be completed");
    // False after a refused frame even when the shortened file was saved.
    return ok && !wasFailed;
}

} // namespace VYR::IO
