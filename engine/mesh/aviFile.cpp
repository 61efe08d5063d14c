/*
 * Opens an AVI file, indexes its streams and decodes video frames and audio samples on request.
 * The parser walks the RIFF chunks, creates a slot for each stream header, collects chunk
 * positions from the index or by scanning the 'movi' list, and then derives durations and sample
 * positions. Sample data stays on disk: later calls seek to the recorded offsets through the one
 * open file handle, which the audio streams share. Video comes out as 24-bit bottom-up bitmaps in
 * a buffer of the stream, audio as 8 or 16-bit PCM in the caller's buffer. Streams and returned
 * pointers therefore depend on the aviFile staying open.
 */
#include "engine/mesh/aviFile.h"

#include "engine/system/console.h"
#include "platform/image/codecs.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace VYR::MEDIA {

namespace {

// Ids are compared with what le32 reads, so the first character sits in the lowest byte.
constexpr std::uint32_t RIFF = fourcc('R', 'I', 'F', 'F');
constexpr std::uint32_t AVI_ = fourcc('A', 'V', 'I', ' ');
constexpr std::uint32_t LIST = fourcc('L', 'I', 'S', 'T');
constexpr std::uint32_t HDRL = fourcc('h', 'd', 'r', 'l');
constexpr std::uint32_t AVIH = fourcc('a', 'v', 'i', 'h');
constexpr std::uint32_t STRL = fourcc('s', 't', 'r', 'l');
constexpr std::uint32_t STRH = fourcc('s', 't', 'r', 'h');
constexpr std::uint32_t STRF = fourcc('s', 't', 'r', 'f');
constexpr std::uint32_t MOVI = fourcc('m', 'o', 'v', 'i');
constexpr std::uint32_t REC_ = fourcc('r', 'e', 'c', ' ');
constexpr std::uint32_t IDX1 = fourcc('i', 'd', 'x', '1');
constexpr std::uint32_t VIDS = fourcc('v', 'i', 'd', 's');
constexpr std::uint32_t AUDS = fourcc('a', 'u', 'd', 's');
constexpr std::uint32_t MJPG = fourcc('M', 'J', 'P', 'G');
constexpr std::uint32_t mjpg = fourcc('m', 'j', 'p', 'g');
// The header list is loaded into memory whole and its size comes from the file, hence a cap of 1
// MiB.
constexpr std::uint32_t maxHeaderBytes = 1u << 20;

// Assembling values byte by byte works at any alignment and on any host byte order.
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Seeks to an absolute offset each time, so callers need not keep track of the file position. A
// short read counts as failure. Seek and read are separate steps on a shared handle, so concurrent
// calls on one file would disturb each other.
bool readAt(std::FILE* f, std::uint64_t offset, void* out, std::size_t bytes)
{
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
}

// Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which round
// up to 4 words or 16 bytes.
std::size_t dibStride(int width, int bits) { return ((std::size_t(width) * std::size_t(bits) + 31) / 32) * 4; }

// Stream number of a 'movi' chunk id ("01wb" is stream 1), -1 if none.
int streamOf(std::uint32_t id)
{
    // Both leading characters must be digits, so ids such as "JUNK" or "ix00" belong to no stream.
    const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
    return (a < 0 || a > 9 || b < 0 || b > 9) ? -1 : a * 10 + b;
}

// The last two characters give the kind of data; they lie in the upper 16 bits, the third
// character lower.
bool isAudioChunk(std::uint32_t id) { return ((id >> 16) & 0xFFFF) == ('w' | ('b' << 8)); }
bool isVideoChunk(std::uint32_t id)
{
    const std::uint32_t t = (id >> 16) & 0xFFFF;
    return t == ('d' | ('c' << 8)) || t == ('d' | ('b' << 8));
}

// Receives a decoded JPEG frame into a bottom-up 24-bit DIB.
class dibSink : public plat::image::frameSink {
public:
    dibSink(std::uint8_t* pixels, int width, int height) : pixels(pixels), width(width), height(height) { }
    // The target buffer was sized for the stream's dimensions, so a picture of another size has to
    // be refused before any row is written. The caller reads ok again after decoding.
    bool beginFrame(int w, int h, int bits) override
    {
        ok = w == width && h == height && bits == 24;
        if (bits == 8)
            ok = w == width && h == height, grey = true;
        return ok;
    }
    // Row 0 is the top of the picture and the last row in memory: with height 4, y = 0 maps to
    // stored row 3. Colour rows are written in place; grey ones go through scratch.
    std::uint8_t* row(int y) override
    {
        std::uint8_t* target = pixels + std::size_t(height - 1 - y) * dibStride(width, 24);
        if (!grey)
            return target;
        scratch.resize(std::size_t(width));
        pendingRow = target;
        // Must run before scratch is handed out again, since scratch still holds the previous
        // row's indices. On the first row lastRow is null and nothing is expanded.
        flush();
        return scratch.data();
    }
    void setPalette(const std::uint8_t* bgra, int count) override
    {
        palette.assign(bgra, bgra + std::size_t(count) * 4);
    }
    // No further row call follows the last grey row, so it is expanded here. For colour frames
    // lastRow is null and this does nothing.
    void endFrame() override { flush(); }

    bool ok = false;

private:
    // Grey rows arrive as palette indices; they are expanded once the next
    // row is asked for or the frame ends.
    void flush()
    {
        // 1024 bytes are 256 entries of 4, enough for any index byte. With a shorter palette the
        // rows keep the zeros the buffer was filled with.
        if (lastRow && palette.size() >= 1024)
            for (int x = 0; x < width; ++x)
                std::memcpy(lastRow + x * 3, &palette[std::size_t(scratch[std::size_t(x)]) * 4], 3);
        // The row just requested becomes the one to expand at the next flush.
        lastRow = pendingRow;
    }
    std::uint8_t* pixels;
    int width, height;
    bool grey = false;
    std::vector<std::uint8_t> scratch, palette;
    std::uint8_t* pendingRow = nullptr;
    std::uint8_t* lastRow = nullptr;
};

} // namespace

struct aviFile::videoStream {
    aviStreamInfo info;
    std::vector<std::uint8_t> format; // header and palette, as stored
    struct chunk {
        // Position of the chunk's data, past its 8-byte id and size.
        std::uint64_t offset;
        // For video, 0 marks a dropped frame, which keeps its place so that later frame numbers
        // stay right.
        std::uint32_t size;
    };
    std::vector<chunk> frames;
    // The height here is positive; the sign that tells the row order stays in header().
    int width = 0, height = 0, msPerFrame = 1, duration = 0;
    // Refilled by each decode, so a bitmap handed out earlier for this stream is overwritten or
    // moved by the next one.
    std::vector<std::uint8_t> output; // the last decoded frame, a packed DIB
    std::vector<std::uint8_t> data;   // the chunk being decoded
    // Relies on readVideo storing at least 40 bytes in format before the stream is published.
    const bitmapInfoHeader& header() const { return *reinterpret_cast<const bitmapInfoHeader*>(format.data()); }
};

// Reads the headers and the index of one file into the object.
struct aviFile::parser {
    // Borrowed from the aviFile, which closes it. openFromFile initialises this struct by
    // position, so the order of the members matters.
    std::FILE* file;
    std::uint64_t fileSize;
    // Also a signal: when readIndex returns false and this is still empty, the index is unusable
    // but the file is not.
    std::string reason;
    // Every stream in file order; null for those left out.
    struct slot {
        // Both pointers are borrowed from the target's owning vectors; the streams are heap
        // objects, so they stay put when those vectors grow.
        videoStream* video = nullptr;
        aviAudioStream* audio = nullptr;
    };
    // The position is the stream number used in chunk ids.
    std::vector<slot> slots;
    aviFile& target;
    std::size_t chunkCount = 0;

    bool fail(const std::string& why)
    {
        reason = why;
        return false;
    }

    // Walks the top-level chunks, noting where 'movi' and 'idx1' lie and reading the headers on
    // the way. Chunk positions are collected only afterwards, because they need the slots that the
    // headers create.
    bool run()
    {
        std::uint8_t head[12];
        if (fileSize < 12 || !readAt(file, 0, head, 12) || le32(head) != RIFF || le32(head + 8) != AVI_)
            return fail("not an AVI file");
        // A recording cut short keeps its placeholder size: read up to the file's end.
        const std::uint64_t riffEnd = std::min<std::uint64_t>(8 + std::uint64_t(le32(head + 4)), fileSize);
        // 0 can mean "not found" for the begin offsets, as the first chunk starts at byte 12.
        std::uint64_t at = 12, moviBegin = 0, moviEnd = 0, idxBegin = 0, idxEnd = 0;
        bool headers = false;
        while (at + 8 <= riffEnd) {
            std::uint8_t h[12];
            if (!readAt(file, at, h, 8))
                return fail("read error");
            const std::uint32_t id = le32(h), size = le32(h + 4);
            // Computed in 64 bits, so a size near 4 GiB cannot wrap round to a small end.
            const std::uint64_t end = at + 8 + size;
            if (end > riffEnd) {
                // A truncated tail: keep what lies inside the file.
                if (id == LIST && at + 12 <= riffEnd && readAt(file, at + 8, h + 8, 4) && le32(h + 8) == MOVI)
                    moviBegin = at + 12, moviEnd = riffEnd;
                break;
            }
            if (id == LIST && size >= 4) {
                // The list type goes behind the 8 header bytes already in h.
                if (!readAt(file, at + 8, h + 8, 4))
                    return fail("read error");
                const std::uint32_t type = le32(h + 8);
                if (type == HDRL) {
                    if (size > maxHeaderBytes)
                        return fail("header list too large");
                    std::vector<std::uint8_t> bytes(size - 4);
                    if (!readAt(file, at + 12, bytes.data(), bytes.size()) || !readHeaders(bytes))
                        return false;
                    headers = true;
                } else if (type == MOVI) {
                    moviBegin = at + 12, moviEnd = end;
                }
            } else if (id == IDX1) {
                idxBegin = at + 8, idxEnd = end;
            }
            // Chunks are padded to even length: one of 5 bytes takes 8 + 5 + 1 = 14.
            at = end + (size & 1);
        }
        if (!headers)
            return fail("no header list");
        // A file whose headers list no streams opens as an empty one; with streams listed, missing
        // data is an error.
        if (moviBegin == 0)
            return slots.empty() ? true : fail("no 'movi' list");
        target.indexed = idxBegin && readIndex(idxBegin, idxEnd, moviBegin, moviEnd);
        if (!target.indexed) {
            // A reason means a real failure, such as a read error or too many chunks, which
            // scanning would not cure.
            if (!reason.empty())
                return false;
            // The index may have been accepted in part before an entry failed; its chunks must go,
            // or the scan would add them twice and count them twice towards the cap.
            clearChunks();
            if (!scan(moviBegin, moviEnd, 0))
                return false;
        }
        return finish();
    }

    // The bytes start after the 'hdrl' type. Each 'strl' list inside becomes one stream, in file
    // order.
    bool readHeaders(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t at = 0;
        while (at + 8 <= bytes.size()) {
            const std::uint32_t id = le32(&bytes[at]), size = le32(&bytes[at + 4]);
            // The loop condition guarantees 8 bytes beyond at, so the subtraction cannot go below
            // zero.
            if (size > bytes.size() - at - 8)
                return fail("header chunk runs past its list");
            // The frame count occupies bytes 16 to 19 of the chunk, hence at least 20 bytes.
            if (id == AVIH && size >= 20)
                target.headerFrames = le32(&bytes[at + 8 + 16]); // dwTotalFrames
            if (id == LIST && size >= 4 && le32(&bytes[at + 8]) == STRL) {
                // Chunk ids carry two decimal digits, so streams above 99 could not be addressed.
                if (slots.size() >= 100)
                    return fail("more than 100 streams");
                if (!readStream(&bytes[at + 12], size - 4))
                    return false;
            }
            at += 8 + std::size_t(size) + (size & 1);
        }
        return true;
    }

    // First locates the header and format chunks in whichever order they come, then decodes them,
    // since the stream type in the header decides how the format is read. p points into the
    // caller's buffer and is not kept.
    bool readStream(const std::uint8_t* p, std::size_t bytes)
    {
        const std::uint8_t* strh = nullptr;
        const std::uint8_t* strf = nullptr;
        std::size_t strhSize = 0, strfSize = 0;
        for (std::size_t at = 0; at + 8 <= bytes;) {
            const std::uint32_t id = le32(p + at), size = le32(p + at + 4);
            if (size > bytes - at - 8)
                return fail("stream chunk runs past its list");
            if (id == STRH)
                strh = p + at + 8, strhSize = size;
            else if (id == STRF)
                strf = p + at + 8, strfSize = size;
            at += 8 + std::size_t(size) + (size & 1);
        }
        // Added before anything can be rejected: a stream left out still uses up its number, and
        // later chunk ids would otherwise reach the wrong stream.
        slots.emplace_back();
        // 48 bytes reach to the end of sampleSize at offset 44; the frame rectangle needs 56 and
        // is optional.
        if (!strh || strhSize < 48 || !strf)
            return true; // a stream we cannot describe is left out
        aviStreamInfo info;
        info.fccType = le32(strh);
        info.fccHandler = le32(strh + 4);
        info.flags = le32(strh + 8);
        info.priority = le16(strh + 12);
        info.language = le16(strh + 14);
        info.initialFrames = le32(strh + 16);
        info.scale = le32(strh + 20);
        info.rate = le32(strh + 24);
        info.start = le32(strh + 28);
        info.length = le32(strh + 32);
        info.suggestedBufferSize = le32(strh + 36);
        info.quality = le32(strh + 40);
        info.sampleSize = le32(strh + 44);
        if (strhSize >= 56) {
            info.frameLeft = std::int16_t(le16(strh + 48));
            info.frameTop = std::int16_t(le16(strh + 50));
            info.frameRight = std::int16_t(le16(strh + 52));
            info.frameBottom = std::int16_t(le16(strh + 54));
        }
        // An unsupported picture format fails the whole file, whereas an unsupported audio format
        // merely leaves that stream out.
        if (info.fccType == VIDS)
            return readVideo(info, strf, strfSize);
        if (info.fccType == AUDS)
            readAudio(info, strf, strfSize);
        return true;
    }

    bool readVideo(aviStreamInfo& info, const std::uint8_t* f, std::size_t size)
    {
        // Both are divisors later: scale when a time is turned into a frame, rate in the duration.
        if (info.scale == 0 || info.rate == 0) {
            VYR::SYSTEM::consoleLine("aviFile: a video stream with rate or scale 0 is left out");
            return true;
        }
        if (size < 40 || le32(f) < 40)
            return fail("video format shorter than a bitmap header");
        auto stream = std::make_unique<videoStream>();
        // Keeps at most the 40-byte header and 256 palette entries of 4 bytes; anything beyond is
        // dropped.
        const std::size_t keep = std::min<std::size_t>(size, 40 + 256 * 4);
        stream->format.assign(f, f + keep);
        bitmapInfoHeader& h = *reinterpret_cast<bitmapInfoHeader*>(stream->format.data());
        // The fields are stored again from their little-endian bytes, so that the struct reads
        // correctly on any host.
        h.size = le32(f);
        h.width = std::int32_t(le32(f + 4));
        h.height = std::int32_t(le32(f + 8));
        h.planes = le16(f + 12);
        h.bitCount = le16(f + 14);
        h.compression = le32(f + 16);
        h.sizeImage = le32(f + 20);
        h.xPelsPerMeter = std::int32_t(le32(f + 24));
        h.yPelsPerMeter = std::int32_t(le32(f + 28));
        h.clrUsed = le32(f + 32);
        h.clrImportant = le32(f + 36);
        // Widened before negating, because the lowest 32-bit value has no positive counterpart in
        // 32 bits.
        const std::int64_t height = h.height < 0 ? -std::int64_t(h.height) : h.height;
        if (h.width <= 0 || h.width > maxSide || height == 0 || height > maxSide)
            return fail("video frame size out of range");
        const bool rgb
            = h.compression == 0 && (h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32);
        const bool jpeg = h.compression == MJPG || h.compression == mjpg;
        if (!rgb && !jpeg)
            return fail("video codec is neither uncompressed RGB nor Motion-JPEG");
        if (h.bitCount == 8 && h.compression == 0) {
            // A count of 0 stands for the full 256 entries. With 16 used, 40 + 16 * 4 = 104 bytes
            // must be present.
            const std::size_t entries = h.clrUsed ? std::min<std::size_t>(h.clrUsed, 256) : 256;
            if (keep < h.size + entries * 4 || h.size > 40)
                return fail("palette missing from the video format");
            // Holds 1 to 256 from here on, and getVideoFrame clamps pixel indices with it.
            h.clrUsed = std::uint32_t(entries);
        }
        stream->width = h.width;
        stream->height = int(height);
        // An empty or inverted rectangle is replaced by the whole frame.
        if (info.frameRight <= info.frameLeft || info.frameBottom <= info.frameTop) {
            info.frameLeft = info.frameTop = 0;
            info.frameRight = h.width;
            info.frameBottom = int(height);
        }
        stream->info = info;
        // The raw pointer has to be taken before the move below empties stream.
        slots.back().video = stream.get();
        target.video.push_back(std::move(stream));
        return true;
    }

    // Accepts plain or extensible PCM and picks the output format that read() converts to. A
    // rejected stream leaves its slot empty, so its chunks are ignored later.
    void readAudio(const aviStreamInfo& info, const std::uint8_t* f, std::size_t size)
    {
        if (size < 16 || info.scale == 0 || info.rate == 0) {
            VYR::SYSTEM::consoleLine("aviFile: an audio stream without a usable format is left out");
            return;
        }
        waveFormatEx w;
        w.formatTag = le16(f);
        w.channels = le16(f + 2);
        w.samplesPerSec = le32(f + 4);
        w.avgBytesPerSec = le32(f + 8);
        w.blockAlign = le16(f + 12);
        w.bitsPerSample = le16(f + 14);
        // The 16-byte form of the format ends before this field.
        w.cbSize = size >= 18 ? le16(f + 16) : 0;
        // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format counts as PCM.
        const bool extensiblePcm = w.formatTag == 0xFFFE && size >= 40 && le16(f + 24) == 1;
        // Bytes one sample of one channel occupies: 24-bit stereo with a block of 6 gives 3.
        const unsigned container = w.channels ? w.blockAlign / w.channels : 0;
        // The product test catches blocks that do not divide evenly: 2 channels in 5 bytes give
        // container 2, and 2 * 2 is not 5. The last test makes sure a sample's bits fit its
        // container.
        if ((w.formatTag != 1 && !extensiblePcm) || w.channels == 0 || w.channels > 8 || w.samplesPerSec == 0
            || w.bitsPerSample == 0 || w.bitsPerSample > 32 || container == 0 || container > 4
            || w.blockAlign != w.channels * container || container * 8 < w.bitsPerSample) {
            VYR::SYSTEM::consoleLine("aviFile: an audio stream that is not PCM is left out");
            return;
        }
        auto stream = std::make_unique<aviAudioStream>();
        stream->source = w;
        waveFormatEx& pcm = stream->pcm;
        pcm.formatTag = 1;
        pcm.channels = w.channels;
        pcm.samplesPerSec = w.samplesPerSec;
        // Samples of 12 bits or more need a container of at least 2 bytes, so the output sample is
        // never wider than the source's and read() can step to its top bytes.
        pcm.bitsPerSample = w.bitsPerSample < 12 ? 8 : 16;
        pcm.blockAlign = std::uint16_t(w.channels * (pcm.bitsPerSample / 8));
        pcm.avgBytesPerSec = pcm.blockAlign * w.samplesPerSec;
        pcm.cbSize = 0;
        // The stream keeps the handle itself and not the aviFile, so it goes on working after the
        // aviFile is moved.
        stream->file = file;
        slots.back().audio = stream.get();
        target.audio.push_back(std::move(stream));
    }

    // Adds one data chunk to its stream; false only past the chunk cap.
    bool add(std::uint32_t id, std::uint64_t offset, std::uint32_t size)
    {
        const int s = streamOf(id);
        if (s < 0 || std::size_t(s) >= slots.size())
            return true;
        // Counts chunks of any kind that name a known slot, including those stored nowhere, so the
        // cap bounds the work as well as the memory.
        if (++chunkCount > maxChunks)
            return fail("more chunks than the reader takes");
        if (slots[std::size_t(s)].video && isVideoChunk(id))
            slots[std::size_t(s)].video->frames.push_back({offset, size});
        else if (slots[std::size_t(s)].audio && isAudioChunk(id) && size > 0)
            slots[std::size_t(s)].audio->chunks.push_back({offset, size, 0});
        return true;
    }

    void clearChunks()
    {
        chunkCount = 0;
        for (slot& s : slots) {
            if (s.video)
                s.video->frames.clear();
            if (s.audio)
                s.audio->chunks.clear();
        }
    }

    // 'idx1': offsets from the 'movi' fourcc or from the file's start.
    // False without a reason when the index does not fit the file (then
    // 'movi' is scanned instead).
    bool readIndex(std::uint64_t begin, std::uint64_t end, std::uint64_t moviBegin, std::uint64_t moviEnd)
    {
        // An entry is 16 bytes: id, flags, offset and size, 4 bytes each.
        const std::uint64_t count = (end - begin) / 16;
        if (count == 0)
            return false;
        if (count > maxChunks)
            return fail("index larger than the reader takes");
        std::vector<std::uint8_t> entries(std::size_t(count) * 16);
        if (!readAt(file, begin, entries.data(), entries.size()))
            return fail("read error");
        // The base: the first entry's chunk header must be where it points.
        std::uint64_t base = moviBegin - 4;
        // moviBegin lies just past the fourcc, so moviBegin - 4 is the fourcc itself. With the
        // fourcc at 2000, a first offset of 4 points to 2004, the first chunk; if the id found
        // there differs, offsets are taken from the file's start.
        std::uint8_t h[8];
        const std::uint32_t firstOffset = le32(&entries[8]);
        if (!(base + firstOffset + 8 <= moviEnd && readAt(file, base + firstOffset, h, 8)
                && le32(h) == le32(&entries[0])))
            base = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = &entries[i * 16];
            const std::uint32_t id = le32(e);
            // These entries describe groupings, not sample data.
            if (id == LIST || id == REC_)
                continue;
            const std::uint64_t at = base + le32(e + 8);
            const std::uint32_t size = le32(e + 12);
            // One entry outside 'movi' discards the whole index; no reason is set, so run() falls
            // back to scanning.
            if (at < moviBegin || at + 8 + std::uint64_t(size) > moviEnd)
                return false;
            // The offset points at the chunk header; the stored position skips its 8 bytes.
            if (!add(id, at + 8, size))
                return false;
        }
        return true;
    }

    // Rebuilds the chunk lists by stepping from header to header. Depth 0 is the 'movi' list
    // itself, depth 1 a 'rec ' group inside it; deeper lists and lists of other types are stepped
    // over.
    bool scan(std::uint64_t begin, std::uint64_t end, int depth)
    {
        for (std::uint64_t at = begin; at + 8 <= end;) {
            std::uint8_t h[12];
            if (!readAt(file, at, h, 8))
                return fail("read error");
            const std::uint32_t id = le32(h), size = le32(h + 4);
            // Ends the scan without an error, so the chunks before the cut remain usable.
            if (at + 8 + std::uint64_t(size) > end)
                break; // a truncated last chunk
            if (id == LIST) {
                if (depth == 0 && size >= 4 && readAt(file, at + 8, h + 8, 4) && le32(h + 8) == REC_
                    && !scan(at + 12, at + 8 + size, 1))
                    return false;
            } else if (!add(id, at + 8, size)) {
                return false;
            }
            at += 8 + std::uint64_t(size) + (size & 1);
        }
        return true;
    }

    // Runs once the chunk lists are final, as every value derived here depends on them.
    bool finish()
    {
        for (auto& v : target.video) {
            // The index decides how many frames there are; the stream's
            // information keeps the length its header states.
            const std::uint64_t length = v->frames.size();
            const std::uint64_t scale = v->info.scale, rate = v->info.rate;
            // Rate over scale is frames per second: 300 frames at 30000/1001 give 300 * 1001 *
            // 1000 / 30000 = 10010 ms, and 33 ms per frame after rounding down.
            const std::uint64_t duration = length * scale * 1000 / rate;
            v->duration = int(std::min<std::uint64_t>(duration, 0x7FFFFFFF));
            const std::uint64_t perFrame = length ? duration / length : scale * 1000 / rate;
            // At least 1, so that rates above 1000 frames per second do not yield 0.
            v->msPerFrame = int(std::clamp<std::uint64_t>(perFrame, 1, 0x7FFFFFFF));
        }
        for (auto& a : target.audio) {
            std::int64_t sample = 0;
            for (auto& c : a->chunks) {
                // Running totals let read() find a chunk by binary search. With blocks of 4 bytes,
                // chunks of 4000, 2 and 4000 bytes start at samples 0, 1000 and 1000; bytes short
                // of a full block count for nothing.
                c.firstSample = sample;
                sample += c.size / a->source.blockAlign;
            }
            a->samples = sample;
            // Chunks without a whole block hold no sample and share their start with the next one.
            // Removing them leaves strictly increasing starts, so a search lands on a chunk that
            // has samples.
            a->chunks.erase(std::remove_if(a->chunks.begin(), a->chunks.end(),
                                [&](const aviAudioStream::chunk& c) { return c.size < a->source.blockAlign; }),
                a->chunks.end());
        }
        return true;
    }
};

aviFile::aviFile() = default;

// Taking the handle out of other leaves one owner to close it; other ends up as an empty, reusable
// object.
aviFile::aviFile(aviFile&& other) noexcept
    : file(std::exchange(other.file, nullptr))
    , video(std::move(other.video))
    , audio(std::move(other.audio))
    , headerFrames(std::exchange(other.headerFrames, 0))
    , indexed(std::exchange(other.indexed, false))
{
}

aviFile& aviFile::operator=(aviFile&& other) noexcept
{
    // Without this test, self-assignment would release the very streams and file it is about to
    // take.
    if (this != &other) {
        release();
        file = std::exchange(other.file, nullptr);
        video = std::move(other.video);
        audio = std::move(other.audio);
        headerFrames = std::exchange(other.headerFrames, 0);
        indexed = std::exchange(other.indexed, false);
    }
    return *this;
}

aviFile::~aviFile() { release(); }

// Returns the object to its empty state. The streams go before the file is closed, as the audio
// streams hold the same handle; pointers handed out earlier become invalid.
void aviFile::release()
{
    video.clear();
    audio.clear();
    headerFrames = 0;
    indexed = false;
    if (file)
        std::fclose(file);
    file = nullptr;
}

// Whatever was open is closed first, so a failed open leaves the object empty and not with its
// former file.
bool aviFile::openFromFile(const std::string& path)
{
    release();
    file = std::fopen(path.c_str(), "rb");
    if (!file) {
        VYR::SYSTEM::consoleLine("aviFile: " + path + ": cannot be opened");
        return false;
    }
    // If the seek fails the size stays 0, and the parser then rejects the file as too short.
    std::uint64_t size = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = std::uint64_t(ftello(file));
    parser p{file, size, {}, {}, *this};
    if (!p.run()) {
        VYR::SYSTEM::consoleLine("aviFile: " + path + ": " + p.reason);
        release();
        return false;
    }
    return true;
}

// s counts the video streams that were kept, not the stream numbers in the file. These getters do
// not check it, so it must be below the number of video streams.
const aviStreamInfo& aviFile::getStreamInfo(unsigned s) const { return video[s]->info; }
int aviFile::getWidth(unsigned s) const { return video[s]->width; }
int aviFile::getHeight(unsigned s) const { return video[s]->height; }
int aviFile::getTotalFrames(unsigned s) const { return int(video[s]->frames.size()); }
int aviFile::getMillisecondsPerFrame(unsigned s) const { return video[s]->msPerFrame; }
int aviFile::getDuration(unsigned s) const { return video[s]->duration; }

const bitmapInfoHeader* aviFile::getVideoFormat(unsigned s) const
{
    // The format as stored in the file, where a negative height is possible; decoded frames carry
    // their own 24-bit header.
    return s < video.size() ? &video[s]->header() : nullptr;
}

// Decodes one frame into the stream's output buffer and points out at it. out stays null on
// failure, so callers test that in place of a return value.
void aviFile::getVideoFrame(unsigned s, int frame, const bitmapInfoHeader*& out)
{
    out = nullptr;
    if (s >= video.size())
        return;
    videoStream& v = *video[s];
    if (frame < 0 || std::size_t(frame) >= v.frames.size())
        return;
    // A dropped frame shows the one before it.
    while (frame > 0 && v.frames[std::size_t(frame)].size == 0)
        --frame;
    const videoStream::chunk c = v.frames[std::size_t(frame)];
    const bitmapInfoHeader& f = v.header();
    const std::size_t outStride = dibStride(v.width, 24);
    // The zero fill supplies the black picture for a dropped first frame and clears the row
    // padding.
    v.output.assign(40 + outStride * std::size_t(v.height), 0);
    auto* header = reinterpret_cast<bitmapInfoHeader*>(v.output.data());
    *header = bitmapInfoHeader{};
    header->width = v.width;
    header->height = v.height;
    header->bitCount = 24;
    header->sizeImage = std::uint32_t(outStride * std::size_t(v.height));
    std::uint8_t* pixels = v.output.data() + 40;
    if (c.size == 0) { // frame 0 dropped too: black
        out = header;
        return;
    }
    // Checked before the buffer is sized, because the chunk size comes from the file.
    if (c.size > maxFrameBytes) {
        VYR::SYSTEM::consoleLine("aviFile: frame too large");
        return;
    }
    v.data.resize(c.size);
    if (!readAt(file, c.offset, v.data.data(), c.size)) {
        VYR::SYSTEM::consoleLine("aviFile: frame cannot be read");
        return;
    }
    // The sink writes the decoded rows straight into the output. ok is tested as well as the
    // result, since it also stays false if no frame was ever begun.
    if (f.compression != 0) {
        dibSink sink(pixels, v.width, v.height);
        std::vector<plat::image::propertyItem> properties;
        std::string reason;
        if (!plat::image::decode(plat::image::codec::jpeg, v.data.data(), v.data.size(), sink, properties, reason)
            || !sink.ok) {
            VYR::SYSTEM::consoleLine("aviFile: Motion-JPEG frame " + std::to_string(frame) + ": "
                + (reason.empty() ? std::string("size differs from the stream") : reason));
            return;
        }
        out = header;
        return;
    }
    const int bits = f.bitCount;
    const std::size_t inStride = dibStride(v.width, bits);
    // Ensures that the row reads below stay inside data. Longer chunks are accepted and their
    // surplus ignored.
    if (v.data.size() < inStride * std::size_t(v.height)) {
        VYR::SYSTEM::consoleLine("aviFile: frame " + std::to_string(frame) + " is shorter than its picture");
        return;
    }
    // The colours follow the header; this pointer is used only for 8-bit frames, whose palette
    // readVideo has checked.
    const std::uint8_t* palette = v.format.data() + f.size;
    for (int y = 0; y < v.height; ++y) {
        // Negative heights store rows top-down.
        const int sourceRow = f.height < 0 ? v.height - 1 - y : y;
        const std::uint8_t* in = v.data.data() + std::size_t(sourceRow) * inStride;
        std::uint8_t* o = pixels + std::size_t(y) * outStride;
        for (int x = 0; x < v.width; ++x, o += 3) {
            switch (bits) {
            case 8:
                // An index beyond the palette takes the last entry: with 16 colours, index 200
                // shows entry 15.
                std::memcpy(o, palette + std::size_t(std::min<std::uint32_t>(in[x], f.clrUsed - 1)) * 4, 3);
                break;
            case 16: {
                // Five bits per channel, blue lowest, the top bit ignored. Scaling by 255 / 31
                // maps 31 to 255 and 16 to 131.
                const unsigned p = le16(in + x * 2);
                o[0] = std::uint8_t(((p & 31) * 255) / 31);
                o[1] = std::uint8_t((((p >> 5) & 31) * 255) / 31);
                o[2] = std::uint8_t((((p >> 10) & 31) * 255) / 31);
                break;
            }
            case 24:
                std::memcpy(o, in + x * 3, 3);
                break;
            default:
                // The fourth byte of each pixel is dropped.
                std::memcpy(o, in + x * 4, 3);
                break;
            }
        }
    }
    out = header;
}

// Maps a time to the frame on show then. The duration itself is a valid time, so the result must
// be limited: with 300 frames at 25 per second, 12000 ms computes frame 300 and shows 299. Within
// a frame it rounds down: 100 ms gives 2.
void aviFile::getVideoFrameAtTime(unsigned s, int milliseconds, const bitmapInfoHeader*& out)
{
    out = nullptr;
    if (s >= video.size() || milliseconds < 0 || milliseconds > video[s]->duration || video[s]->frames.empty())
        return;
    const videoStream& v = *video[s];
    const std::uint64_t sample = std::uint64_t(milliseconds) * v.info.rate / (std::uint64_t(v.info.scale) * 1000);
    getVideoFrame(s, int(std::min<std::uint64_t>(sample, v.frames.size() - 1)), out);
}

// The format read() delivers, which can differ from the one in the file.
const waveFormatEx* aviFile::getAudioFormat(unsigned s) const { return &audio[s]->pcm; }

// The stream remains owned by the aviFile, and reading from it needs the file to be open.
const aviAudioStream* aviFile::getAudioDecompressStreams(unsigned s) const { return audio[s].get(); }

// Joins the chunks as stored, without the conversion read() makes, so the bytes are in the source
// format and not in the one getAudioFormat reports.
bool aviFile::extractAudioStream(unsigned s, std::vector<std::uint8_t>& out) const
{
    const aviAudioStream& a = *audio[s];
    std::uint64_t total = 0;
    for (const auto& c : a.chunks)
        total += c.size;
    // More than 1 GiB is refused before anything is allocated.
    if (total > (std::uint64_t(1) << 30))
        return false;
    // Collected in a local buffer so that out is untouched when a read fails.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
    std::size_t at = 0;
    for (const auto& c : a.chunks) {
        if (!readAt(file, c.offset, bytes.data() + at, c.size))
            return false;
        at += c.size;
    }
    out = std::move(bytes);
    return true;
}

// Converts count samples starting at first into the PCM output format, where a sample covers all
// channels. A request past the end is shortened.
bool aviAudioStream::read(std::int64_t first, std::int64_t count, void* buffer, std::int64_t bufferBytes,
    std::int64_t* bytesRead, std::int64_t* samplesRead) const
{
    if (first < 0 || first >= samples || chunks.empty())
        return false;
    // The chunk holding first: the last one starting at or before it.
    auto it = std::upper_bound(
        chunks.begin(), chunks.end(), first, [](std::int64_t s, const chunk& c) { return s < c.firstSample; });
    // The first chunk starts at sample 0 and first is not negative, so there is an element to step
    // back to.
    --it;
    const unsigned inBlock = source.blockAlign, outBlock = pcm.blockAlign;
    // Takes what is left of the chunk holding first: if it starts at 1000 and has 1000 samples,
    // first = 1200 gives 800.
    if (count == convenient)
        count = it->firstSample + it->size / inBlock - first;
    count = std::min(count, samples - first);
    if (count <= 0)
        return false;
    const std::int64_t bytes = count * outBlock;
    // Both counts are stored before the buffer is looked at, so a call with a null buffer asks for
    // the size, and one with too small a buffer still learns it.
    if (bytesRead)
        *bytesRead = bytes;
    if (samplesRead)
        *samplesRead = count;
    if (!buffer)
        return true;
    if (bufferBytes < bytes)
        return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // A sample fills the top bits of its slot, the rest is padding; up to 8
    // bits it is unsigned, wider it is signed. The output keeps the slot's
    // top byte (made unsigned) or its top two bytes.
    const unsigned container = inBlock / source.channels, outContainer = pcm.bitsPerSample / 8;
    // Flipping the top bit moves signed values to the unsigned range: 0 becomes 0x80 and -1,
    // stored as 0xFF, becomes 0x7F.
    const std::uint8_t toUnsigned = outContainer == 1 && source.bitsPerSample > 8 ? 0x80 : 0;
    std::vector<std::uint8_t> block;
    // count was limited to the samples available, so the loop ends before it could pass the last
    // chunk.
    for (std::int64_t done = 0; done < count; ++it) {
        // Nonzero at most for the first chunk; later ones begin exactly where the one before
        // ended.
        const std::int64_t skip = first + done - it->firstSample;
        const std::int64_t take = std::min<std::int64_t>(it->size / inBlock - skip, count - done);
        block.resize(std::size_t(take) * inBlock);
        // On failure the samples of earlier chunks are already in the buffer, though the call
        // returns false.
        if (!readAt(file, it->offset + std::uint64_t(skip) * inBlock, block.data(), block.size()))
            return false;
        for (std::int64_t i = 0; i < take * source.channels; ++i, out += outContainer) {
            // Samples are little-endian, so the top bytes come last: a 3-byte slot with 2-byte
            // output starts at byte 1.
            const std::uint8_t* top = block.data() + std::size_t(i) * container + (container - outContainer);
            if (outContainer == 1)
                out[0] = top[0] ^ toUnsigned;
            else
                out[0] = top[0], out[1] = top[1];
        }
        done += take;
    }
    return true;
}

} // namespace VYR::MEDIA
