// The records of AVI files as the engine hands them out: the bitmap header
// of a video format, the wave format of an audio stream and the stream
// information record. Packed like their Windows counterparts so that a
// format is one contiguous block; files are still read and written field by
// field, little-endian.
#pragma once

#include <cstdint>

namespace VYR::MEDIA {

constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8)
        | (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

#pragma pack(push, 1)

// BITMAPINFOHEADER, 40 bytes. height > 0: rows bottom-up.
struct bitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0; // 0 uncompressed (BI_RGB), or a fourcc such as "MJPG"
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};
static_assert(sizeof(bitmapInfoHeader) == 40);

// WAVEFORMATEX, 18 bytes.
struct waveFormatEx {
    std::uint16_t formatTag = 1; // 1 PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
static_assert(sizeof(waveFormatEx) == 18);

// The stream information record (AVISTREAMINFOA), 140 bytes.
struct aviStreamInfo {
    std::uint32_t fccType = 0; // "vids" or "auds"
    std::uint32_t fccHandler = 0;
    std::uint32_t flags = 0;
    std::uint32_t caps = 0;
    std::uint16_t priority = 0;
    std::uint16_t language = 0;
    std::uint32_t scale = 0; // rate / scale samples per second
    std::uint32_t rate = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0; // in samples (frames for video)
    std::uint32_t initialFrames = 0;
    std::uint32_t suggestedBufferSize = 0;
    std::uint32_t quality = 0;
    std::uint32_t sampleSize = 0;
    std::int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    std::uint32_t editCount = 0;
    std::uint32_t formatChangeCount = 0;
    char name[64] = {};
};
static_assert(sizeof(aviStreamInfo) == 140);

#pragma pack(pop)

} // namespace VYR::MEDIA
