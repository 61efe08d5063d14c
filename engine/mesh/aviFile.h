// AVI video files for playback: the GUI's video box plays the first video
// stream frame by frame and feeds the first audio stream to the audio
// renderer. Our own RIFF reader: 'hdrl' ('avih', 'strl' with 'strh' and
// 'strf'), 'movi' and 'idx1' (the 'movi' list is scanned when there is no
// usable index). Video: uncompressed 8-, 16-, 24- or 32-bit frames or
// Motion-JPEG; audio: PCM only (another audio codec is left out as if the
// stream were absent, and the video still opens).
//
// Files come from outside: every chunk must lie inside its parent and the
// file, counts and sizes are capped before anything is allocated, and a
// stream whose rate or scale is 0 is left out. A refused file gives false,
// one console line and an empty object.
//
// Frames are handed out as packed 24-bit DIBs (header, then bottom-up BGR
// rows padded to 4 bytes) owned by the object and valid until the next frame
// request on the same stream or release. Move-only.
#pragma once

#include "engine/mesh/aviFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace VYR::MEDIA {

// One audio stream, read as PCM: samples of up to 11 bits become 8-bit,
// wider ones 16-bit, whatever the slot (1 to 4 bytes) they are stored in.
// A sample is one block of all channels.
class aviAudioStream {
public:
    // read's sample count for "as many as convenient": the rest of the chunk
    // that holds the start sample.
    static constexpr std::int64_t convenient = -1;

    std::int64_t start() const { return 0; }
    std::int64_t length() const { return samples; }
    const waveFormatEx& format() const { return pcm; }
    // Reads samples from first on into buffer (PCM). Without a buffer, only
    // reports the bytes and samples such a read would give. False when first
    // is outside the stream, the buffer is too small or the file fails.
    bool read(std::int64_t first, std::int64_t count, void* buffer, std::int64_t bufferBytes, std::int64_t* bytesRead,
        std::int64_t* samplesRead) const;

private:
    friend class aviFile;
    struct chunk {
        std::uint64_t offset; // of the data in the file
        std::uint32_t size;
        std::int64_t firstSample;
    };

    std::FILE* file = nullptr;
    waveFormatEx source;
    waveFormatEx pcm;
    std::vector<chunk> chunks;
    std::int64_t samples = 0;
};

class aviFile {
public:
    aviFile();
    aviFile(aviFile&& other) noexcept;
    aviFile& operator=(aviFile&& other) noexcept;
    aviFile(const aviFile&) = delete;
    aviFile& operator=(const aviFile&) = delete;
    virtual ~aviFile();

    // Releases what the object held, then reads the file's headers and index.
    bool openFromFile(const std::string& path);
    void release();

    // Video and audio streams are counted separately from 0, in file order.
    // Per-stream queries take an index below the count.
    unsigned getVideoStreamCount() const { return unsigned(video.size()); }
    unsigned getAudioStreamCount() const { return unsigned(audio.size()); }
    // As the stream's header states it: its length may differ from the
    // frames found (getTotalFrames).
    const aviStreamInfo& getStreamInfo(unsigned stream) const;
    int getWidth(unsigned stream) const;
    int getHeight(unsigned stream) const;
    int getTotalFrames(unsigned stream) const;
    // At least 1, also for a stream of no frames.
    int getMillisecondsPerFrame(unsigned stream) const;
    // length x scale x 1000 / rate.
    int getDuration(unsigned stream) const;
    // The stream's format as stored (header and palette), null for an index
    // out of range.
    const bitmapInfoHeader* getVideoFormat(unsigned stream) const;
    // Frame `frame` as a 24-bit DIB, null when it cannot be decoded. An empty
    // chunk (a dropped frame) repeats the frame before it.
    void getVideoFrame(unsigned stream, int frame, const bitmapInfoHeader*& out);
    // The frame shown at that time; null for an index out of range or a
    // time outside 0..duration.
    void getVideoFrameAtTime(unsigned stream, int milliseconds, const bitmapInfoHeader*& out);
    const waveFormatEx* getAudioFormat(unsigned stream) const;
    const aviAudioStream* getAudioDecompressStreams(unsigned stream) const;
    // The audio stream's bytes as stored in the file, unconverted.
    bool extractAudioStream(unsigned stream, std::vector<std::uint8_t>& out) const;

    // What the file states of itself, for checking the files a writer
    // makes: the frame count of its main header ('avih'), and whether its
    // frames were found through its 'idx1' index (false when it has none or
    // one whose entries do not point at chunks inside 'movi', which is then
    // scanned).
    std::uint32_t getHeaderTotalFrames() const { return headerFrames; }
    bool readThroughIndex() const { return indexed; }

    // Limits against hostile files.
    static constexpr int maxSide = 16384;
    static constexpr std::size_t maxChunks = 1u << 22;
    static constexpr std::uint32_t maxFrameBytes = 256u << 20;

private:
    struct videoStream;
    struct parser;

    std::FILE* file = nullptr;
    std::vector<std::unique_ptr<videoStream>> video;
    std::vector<std::unique_ptr<aviAudioStream>> audio;
    std::uint32_t headerFrames = 0;
    bool indexed = false;
};

} // namespace VYR::MEDIA
