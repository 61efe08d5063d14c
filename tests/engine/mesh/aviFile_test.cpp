#include "engine/mesh/aviFile.h"
#include "engine/mesh/ioAvi.h"

#include "tests/engine/mesh/aviFixture.h"
#include "tests/engine/system/consoleCapture.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/saveRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fs = std::filesystem;
using VYR::IO::Avi;
using VYR::IO::ioAvi;
using VYR::MEDIA::aviFile;
using VYR::MEDIA::bitmapInfoHeader;
using namespace aviFixture;

namespace {

std::size_t stride(int w) { return ((std::size_t(w) * 24 + 31) / 32) * 4; }

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A frame whose pixels depend on k: smooth gradients, which Motion-JPEG
// keeps within a few levels.
std::vector<std::uint8_t> pattern(int w, int h, int k)
{
    std::vector<std::uint8_t> p(stride(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = &p[std::size_t(y) * stride(w) + std::size_t(x) * 3];
            q[0] = std::uint8_t(x * 4 + k * 20);
            q[1] = std::uint8_t(y * 5);
            q[2] = std::uint8_t(x * 3 + y * 6 + k * 11);
        }
    return p;
}

// Mean channel difference between a frame and a picture of the same size,
// times 10; -1 when any channel differs and exact is asked.
int difference(const bitmapInfoHeader* frame, const std::vector<std::uint8_t>& want, int w, int h, bool exact)
{
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(frame) + frame->size;
    long sum = 0;
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < std::size_t(w) * 3; ++i) {
            const std::size_t at = std::size_t(y) * stride(w) + i;
            const int d = std::abs(int(pixels[at]) - int(want[at]));
            if (exact && d)
                return -1;
            sum += d;
        }
    return int(sum * 10 / (long(w) * h * 3));
}

// A one-channel JPEG of w x h written by libjpeg itself, row y (top down)
// at grey level levels[y].
std::string greyJpeg(int w, const std::vector<std::uint8_t>& levels)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(levels.size());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
    while (info.next_scanline < info.image_height) {
        row.assign(row.size(), levels[info.next_scanline]);
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(memory), size);
    std::free(memory);
    return bytes;
}

class aviTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / "avi";
        fs::create_directories(dir);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // Records n pattern frames of w x h at fps through the recorder.
    std::string record(const std::string& name, int w, int h, int fps, int n, Avi::CODEC codec)
    {
        ioAvi recorder(nullptr);
        recorder.captureWidth = w;
        recorder.captureHeight = h;
        recorder.framesPerSecond = fps;
        recorder.setCodec(codec, 95);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(recorder.create(path));
        recorder.start();
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(recorder.addFrame(pattern(w, h, k)));
        EXPECT_TRUE(recorder.stop());
        EXPECT_EQ(recorder.getFrameCaptured(), n);
        EXPECT_EQ(recorder.getFrameWrite(), n);
        return path;
    }
    fs::path dir;
};

TEST_F(aviTest, recordedFramesReadBackAfterABlackFrame)
{
    for (Avi::CODEC codec : {Avi::CODEC_DIB, Avi::CODEC_MJPEG}) {
        const int w = 37, h = 21, n = 5;
        const std::string path = record("r.avi", w, h, 25, n, codec);
        aviFile avi;
        ASSERT_TRUE(avi.openFromFile(path)) << codec;
        ASSERT_EQ(avi.getVideoStreamCount(), 1u);
        EXPECT_EQ(avi.getAudioStreamCount(), 0u);
        EXPECT_EQ(avi.getTotalFrames(0), n + 1);
        // What players that trust the file read: both headers count every
        // frame, and the index points at the frames (else 'movi' is scanned).
        EXPECT_EQ(avi.getHeaderTotalFrames(), std::uint32_t(n + 1));
        EXPECT_EQ(avi.getStreamInfo(0).length, std::uint32_t(n + 1));
        EXPECT_TRUE(avi.readThroughIndex());
        EXPECT_EQ(avi.getMillisecondsPerFrame(0), 40);
        EXPECT_EQ(avi.getDuration(0), (n + 1) * 40);
        EXPECT_EQ(avi.getWidth(0), w);
        EXPECT_EQ(avi.getHeight(0), h);
        EXPECT_EQ(avi.getStreamInfo(0).scale, 40u);
        EXPECT_EQ(avi.getStreamInfo(0).rate, 1000u);
        EXPECT_EQ(avi.getVideoFormat(1), nullptr);
        // The stream format is the frames' bitmap header: 40 bytes, one
        // plane, 24 bits, the codec, the image size, and every field after
        // it 0 (no resolution, colours used or important).
        const bitmapInfoHeader* format = avi.getVideoFormat(0);
        ASSERT_NE(format, nullptr);
        const std::array<std::uint32_t, 11> fields{format->size, std::uint32_t(format->width),
            std::uint32_t(format->height), format->planes, format->bitCount, format->compression, format->sizeImage,
            std::uint32_t(format->xPelsPerMeter), std::uint32_t(format->yPelsPerMeter), format->clrUsed,
            format->clrImportant};
        const std::uint32_t compression = codec == Avi::CODEC_MJPEG ? 0x47504A4Du : 0u; // "MJPG"
        EXPECT_EQ(fields,
            (std::array<std::uint32_t, 11>{
                40, std::uint32_t(w), std::uint32_t(h), 1, 24, compression, std::uint32_t(stride(w) * h), 0, 0, 0, 0}));
        // Motion-JPEG: a mean error under 2 levels.
        const bool exact = codec == Avi::CODEC_DIB;
        const int tolerance = exact ? 0 : 20;
        const bitmapInfoHeader* frame = nullptr;
        avi.getVideoFrame(0, 0, frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(difference(frame, std::vector<std::uint8_t>(stride(w) * h, 0), w, h, true), 0);
        for (int k = 0; k < n; ++k) {
            avi.getVideoFrame(0, k + 1, frame);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->bitCount, 24);
            const int d = difference(frame, pattern(w, h, k), w, h, exact);
            EXPECT_GE(d, 0) << "frame " << k + 1;
            EXPECT_LE(d, tolerance) << "frame " << k + 1;
        }
        avi.getVideoFrameAtTime(0, 85, frame); // frame 2
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(difference(frame, pattern(w, h, 1), w, h, exact) == 0, exact);
        // The whole duration holds frames, its very end the last one.
        avi.getVideoFrameAtTime(0, 0, frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(difference(frame, std::vector<std::uint8_t>(stride(w) * h, 0), w, h, true), 0);
        avi.getVideoFrameAtTime(0, (n + 1) * 40, frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(difference(frame, pattern(w, h, n - 1), w, h, exact) == 0, exact);
        avi.getVideoFrameAtTime(0, 241, frame);
        EXPECT_EQ(frame, nullptr);
        avi.getVideoFrameAtTime(0, -1, frame);
        EXPECT_EQ(frame, nullptr);
        avi.getVideoFrameAtTime(1, 0, frame);
        EXPECT_EQ(frame, nullptr);
    }
}

TEST_F(aviTest, periodsScalesAndReplacedFiles)
{
    const std::string path = record("p.avi", 8, 8, 3, 1, Avi::CODEC_DIB);
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(path));
    EXPECT_EQ(avi.getStreamInfo(0).scale, 333u);
    EXPECT_EQ(avi.getStreamInfo(0).rate, 1000u);
    EXPECT_EQ(avi.getMillisecondsPerFrame(0), 333);
    // A second create over the same path replaces the file.
    record("p.avi", 8, 8, 10, 0, Avi::CODEC_DIB);
    ASSERT_TRUE(avi.openFromFile(path));
    EXPECT_EQ(avi.getTotalFrames(0), 1);
    EXPECT_EQ(avi.getMillisecondsPerFrame(0), 100);
}

TEST_F(aviTest, aSecondRecordingStartsItsCountsAndFileAfresh)
{
    ioAvi recorder(nullptr);
    recorder.captureWidth = 6;
    recorder.captureHeight = 5;
    const std::string first = (dir / "first.avi").string(), second = (dir / "second.avi").string();
    ASSERT_TRUE(recorder.create(first));
    recorder.start();
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(recorder.addFrame(pattern(6, 5, k)));
    ASSERT_TRUE(recorder.stop());
    ASSERT_TRUE(recorder.create(second));
    EXPECT_EQ(recorder.getFrameCaptured(), 0);
    EXPECT_EQ(recorder.getFrameWrite(), 0);
    recorder.start();
    for (int k = 3; k < 5; ++k)
        ASSERT_TRUE(recorder.addFrame(pattern(6, 5, k)));
    ASSERT_TRUE(recorder.stop());
    EXPECT_EQ(recorder.getFrameCaptured(), 2);
    EXPECT_EQ(recorder.getFrameWrite(), 2);
    for (const auto& [path, frames] : {std::pair{first, 4}, std::pair{second, 3}}) {
        aviFile avi;
        ASSERT_TRUE(avi.openFromFile(path));
        EXPECT_EQ(avi.getTotalFrames(0), frames) << path;
    }
    // The second file holds its own frames after the black one.
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(second));
    const bitmapInfoHeader* frame = nullptr;
    avi.getVideoFrame(0, 1, frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(difference(frame, pattern(6, 5, 3), 6, 5, true), 0);
}

TEST_F(aviTest, destroyingARecorderMidRecordingLeavesAReadableFile)
{
    const std::string path = (dir / "d.avi").string();
    {
        ioAvi recorder(nullptr);
        recorder.captureWidth = 16;
        recorder.captureHeight = 16;
        ASSERT_TRUE(recorder.create(path));
        recorder.start();
        for (int k = 0; k < 20; ++k)
            recorder.addFrame(pattern(16, 16, k));
        recorder.pause();
        EXPECT_FALSE(recorder.addFrame(pattern(16, 16, 0)));
        recorder.resume();
        EXPECT_FALSE(recorder.addFrame(pattern(8, 8, 0))); // wrong size
    }
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(path));
    EXPECT_EQ(avi.getTotalFrames(0), 21);
}

TEST_F(aviTest, framesRateAndPaletteOfHandBuiltFiles)
{
    // 30 fps gives 33 ms; an 8-bit frame expands its grey palette; a file
    // without index is scanned; an empty chunk repeats the frame before.
    std::string frame8(4 * 2, '\0');
    frame8[0] = 10, frame8[1] = 20, frame8[4] = 30;
    for (bool index : {true, false}) {
        const std::string bytes = file(
            {videoList(3, 2, 8, 1, 30)}, {chunk("00dc", frame8), chunk("00dc", ""), chunk("00dc", frame8)}, index);
        aviFile avi;
        ASSERT_TRUE(avi.openFromFile(write("p8.avi", bytes))) << index;
        EXPECT_EQ(avi.readThroughIndex(), index);
        EXPECT_EQ(avi.getTotalFrames(0), 3);
        EXPECT_EQ(avi.getMillisecondsPerFrame(0), 33);
        const bitmapInfoHeader* frame = nullptr;
        avi.getVideoFrame(0, 1, frame);
        ASSERT_NE(frame, nullptr);
        const auto* p = reinterpret_cast<const std::uint8_t*>(frame) + 40;
        EXPECT_EQ(p[0], 10);
        EXPECT_EQ(p[3], 20);
        EXPECT_EQ(p[12], 30); // second row starts at 12
    }
    // 32-bit rows and a negative height (top-down).
    const std::string frame32{1, 0, 0, 0, 3, 4, 5, 9, 2, 0, 0, 0, 6, 7, 8, 9};
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(write("p32.avi",
        file({list("strl", strh("vids", "DIB ", 1, 25, 1) + chunk("strf", bitmapHeader(2, -2, 32)))},
            {chunk("00dc", frame32)}))));
    const bitmapInfoHeader* frame = nullptr;
    avi.getVideoFrame(0, 0, frame);
    ASSERT_NE(frame, nullptr);
    const auto* p = reinterpret_cast<const std::uint8_t*>(frame) + 40;
    // The last stored row is the bottom row; the fourth byte is dropped.
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{2, 0, 0, 6, 7, 8}));
    EXPECT_EQ(std::vector<int>(p + 8, p + 14), (std::vector<int>{1, 0, 0, 3, 4, 5}));
    // 16-bit rows are 5-5-5 with red at the top: red 31, green 2, blue 1,
    // then pure blue.
    std::string frame16;
    put16(frame16, (31 << 10) | (2 << 5) | 1), put16(frame16, 31);
    ASSERT_TRUE(avi.openFromFile(write("p16.avi", file({videoList(2, 1, 16, 1, 25)}, {chunk("00dc", frame16)}))));
    avi.getVideoFrame(0, 0, frame);
    ASSERT_NE(frame, nullptr);
    p = reinterpret_cast<const std::uint8_t*>(frame) + 40;
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{8, 16, 255, 255, 0, 0})); // blue, green, red
    // An index with offsets from the file's start, in a 'movi' long enough
    // that the offset taken from 'movi' would land inside it too.
    const std::string frame24{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    std::string absolute
        = file({videoList(2, 2, 24, 1, 25)}, {chunk("00dc", frame24), list("junk", std::string(600, 0))});
    const std::size_t movi = absolute.find("movi"), entries = absolute.rfind("idx1") + 8;
    std::string offset;
    put32(offset, std::uint32_t(movi + 4));
    absolute.replace(entries + 8, 4, offset);
    ASSERT_TRUE(avi.openFromFile(write("abs.avi", absolute)));
    EXPECT_TRUE(avi.readThroughIndex());
    ASSERT_EQ(avi.getTotalFrames(0), 1);
    avi.getVideoFrame(0, 0, frame);
    ASSERT_NE(frame, nullptr);
    p = reinterpret_cast<const std::uint8_t*>(frame) + 40;
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // A grey Motion-JPEG frame comes from the decoder as grey levels: each
    // pixel takes its level in all three channels, the top row last (a ramp,
    // so that rows upside down show).
    const std::vector<std::uint8_t> levels{20, 50, 80, 110, 140, 170, 200, 230};
    ASSERT_TRUE(avi.openFromFile(write(
        "grey.avi", file({videoList(8, 8, 24, 1, 25, 0x47504A4Du)}, {chunk("00dc", greyJpeg(8, levels))})))); // "MJPG"
    avi.getVideoFrame(0, 0, frame);
    ASSERT_NE(frame, nullptr);
    p = reinterpret_cast<const std::uint8_t*>(frame) + 40;
    for (int row = 0; row < 8; ++row)
        for (int i = 0; i < 8 * 3; ++i)
            EXPECT_NEAR(p[stride(8) * std::size_t(row) + std::size_t(i)], levels[std::size_t(7 - row)], 2)
                << "row " << row << ", byte " << i;
}

TEST_F(aviTest, audioIsReadAsPcm)
{
    struct row {
        std::uint16_t tag;
        int bits;
        unsigned audioStreams;
        int pcmBits;
        int block = 0; // bytes a sample frame; 0: whole bytes of the bits, per channel
    };
    // Containers of 1 to 4 bytes a channel are PCM; one of 5 is not.
    const std::array<row, 5> rows{
        {{1, 8, 1, 8}, {1, 12, 1, 16}, {1, 16, 1, 16}, {0x55, 16, 0, 0}, {1, 32, 0, 0, 2 * 5}}};
    for (const row& r : rows) {
        const int block = r.block ? r.block : 2 * ((r.bits + 7) / 8);
        std::string samples;
        for (int i = 0; i < 10 * block; ++i)
            samples.push_back(static_cast<char>(i));
        const std::string bytes = file({videoList(2, 2, 24, 1, 25), audioList(r.tag, 2, 8000, r.bits, r.block)},
            {chunk("00dc", std::string(16, '\0')), chunk("01wb", samples.substr(0, 4 * block)),
                chunk("01wb", samples.substr(4 * block))});
        aviFile avi;
        VYR::TEST::consoleCapture console;
        ASSERT_TRUE(avi.openFromFile(write("a.avi", bytes))) << r.bits;
        EXPECT_EQ(avi.getVideoStreamCount(), 1u);
        ASSERT_EQ(avi.getAudioStreamCount(), r.audioStreams) << r.tag;
        if (!r.audioStreams)
            continue;
        EXPECT_EQ(avi.getAudioFormat(0)->bitsPerSample, r.pcmBits);
        const auto* stream = avi.getAudioDecompressStreams(0);
        EXPECT_EQ(stream->length(), 10);
        std::int64_t bytesRead = 0, samplesRead = 0;
        ASSERT_TRUE(stream->read(2, VYR::MEDIA::aviAudioStream::convenient, nullptr, 0, &bytesRead, &samplesRead));
        EXPECT_EQ(samplesRead, 2); // the rest of the first chunk
        std::vector<std::uint8_t> pcm(64);
        ASSERT_TRUE(stream->read(3, 3, pcm.data(), 64, &bytesRead, &samplesRead));
        EXPECT_EQ(samplesRead, 3);
        EXPECT_EQ(pcm[0], static_cast<std::uint8_t>(3 * block)); // across the chunk border
        std::vector<std::uint8_t> raw;
        ASSERT_TRUE(avi.extractAudioStream(0, raw));
        EXPECT_EQ(raw.size(), samples.size());
    }
}

TEST_F(aviTest, audioSamplesKeepTheTopOfTheirSlots)
{
    // A sample fills the top bits of its slot (the low bits are padding,
    // here not zero); up to 8 bits it is unsigned, wider it is signed.
    // Up to 11 bits come out as unsigned bytes, wider as signed 16 bits.
    struct row {
        int bits, slot, channels;
        std::vector<std::uint32_t> in;   // three sample frames of slots
        std::vector<std::uint32_t> want; // the same samples as read
    };
    const row rows[] = {
        {8, 1, 1, {0x10, 0xF0, 0x80}, {0x10, 0xF0, 0x80}},
        {8, 2, 1, {0x1033, 0xF0AA, 0x80FF}, {0x10, 0xF0, 0x80}},
        {8, 2, 2, {0x1033, 0x2044, 0xF0AA, 0x01BB, 0x80FF, 0x7F00}, {0x10, 0x20, 0xF0, 0x01, 0x80, 0x7F}},
        {8, 4, 1, {0x10AABBCC, 0xF0000001, 0x80123456}, {0x10, 0xF0, 0x80}},
        {10, 2, 1, {0x1240, 0xF0C0, 0x0000}, {0x92, 0x70, 0x80}},
        {11, 3, 2, {0x12E000, 0xF02000, 0x7FE000, 0x800000, 0x000000, 0xFFE000}, {0x92, 0x70, 0xFF, 0x00, 0x80, 0x7F}},
        {12, 2, 1, {0x1230, 0xF0C0, 0x8000}, {0x1230, 0xF0C0, 0x8000}},
        {16, 2, 2, {0x1234, 0xFEDC, 0x8000, 0x7FFF, 0x0001, 0xFFFF}, {0x1234, 0xFEDC, 0x8000, 0x7FFF, 0x0001, 0xFFFF}},
        {20, 3, 1, {0x123450, 0xFEDCB0, 0x000010}, {0x1234, 0xFEDC, 0x0000}},
        {24, 3, 2, {0x332211, 0x80FF01, 0x7F0002, 0x000103, 0xFFFF04, 0x123405},
            {0x3322, 0x80FF, 0x7F00, 0x0001, 0xFFFF, 0x1234}},
        {24, 4, 1, {0x33221100, 0x80FF0100, 0x7F000200}, {0x3322, 0x80FF, 0x7F00}},
        {32, 4, 2, {0x44332211, 0x8001FF02, 0x7FFE0003, 0x00010004, 0xFFFF0005, 0x12345678},
            {0x4433, 0x8001, 0x7FFE, 0x0001, 0xFFFF, 0x1234}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits in " << r.slot << " bytes, " << r.channels << " channels");
        const int outBytes = r.bits <= 11 ? 1 : 2;
        std::string slots, want;
        for (std::uint32_t v : r.in)
            for (int b = 0; b < r.slot; ++b)
                slots.push_back(static_cast<char>(v >> (8 * b)));
        for (std::uint32_t v : r.want)
            for (int b = 0; b < outBytes; ++b)
                want.push_back(static_cast<char>(v >> (8 * b)));
        const std::size_t block = std::size_t(r.slot * r.channels);
        const std::string bytes
            = file({videoList(2, 2, 24, 1, 25), audioList(1, r.channels, 8000, r.bits, r.slot * r.channels)},
                {chunk("00dc", std::string(16, '\0')), chunk("01wb", slots.substr(0, block)),
                    chunk("01wb", slots.substr(block))});
        aviFile avi;
        ASSERT_TRUE(avi.openFromFile(write("s.avi", bytes)));
        ASSERT_EQ(avi.getAudioStreamCount(), 1u);
        EXPECT_EQ(avi.getAudioFormat(0)->bitsPerSample, outBytes * 8);
        EXPECT_EQ(avi.getAudioFormat(0)->blockAlign, outBytes * r.channels);
        const auto* stream = avi.getAudioDecompressStreams(0);
        ASSERT_EQ(stream->length(), 3);
        // Whole stream, then from the second sample on, each into a buffer
        // of exactly the size reported.
        for (int first : {0, 1}) {
            std::int64_t bytesRead = 0, samplesRead = 0;
            ASSERT_TRUE(stream->read(first, 3 - first, nullptr, 0, &bytesRead, &samplesRead));
            ASSERT_EQ(bytesRead, std::int64_t(want.size() / 3 * std::size_t(3 - first)));
            std::vector<std::uint8_t> pcm(static_cast<std::size_t>(bytesRead));
            ASSERT_TRUE(stream->read(first, 3 - first, pcm.data(), bytesRead, &bytesRead, &samplesRead));
            EXPECT_EQ(samplesRead, 3 - first);
            EXPECT_EQ(std::string(pcm.begin(), pcm.end()), want.substr(want.size() / 3 * std::size_t(first)));
        }
    }
}

TEST_F(aviTest, hostileFilesAreRefusedWithOneLine)
{
    const std::string video = videoList(2, 2, 24, 1, 25);
    const std::string cases[] = {
        "", "RIFF\x04\0\0\0AVI ", chunk("RIFF", "AVI " + list("hdrl", chunk("avih", std::string(56, '\0'), 4000))),
        chunk("RIFF",
            "AVI "
                + list("hdrl", list("strl", strh("vids", "DIB ", 1, 25, 1) + chunk("strf", bitmapHeader(0, 2, 24))))),
        chunk("RIFF",
            "AVI "
                + list("hdrl",
                    list("strl", strh("vids", "DIB ", 1, 25, 1) + chunk("strf", bitmapHeader(1 << 20, 2, 24))))),
        chunk("RIFF",
            "AVI "
                + list("hdrl",
                    list("strl", strh("vids", "XVID", 1, 25, 1) + chunk("strf", bitmapHeader(2, 2, 12, 0x44495658))))),
        chunk("RIFF",
            "AVI "
                + list("hdrl",
                    list("strl", strh("vids", "DIB ", 1, 25, 1) + chunk("strf", bitmapHeader(2, 2, 8, 0, 256))))),
        chunk("RIFF", "AVI " + list("hdrl", video)), // no 'movi'
    };
    for (const std::string& bytes : cases) {
        VYR::TEST::consoleCapture console;
        aviFile avi;
        EXPECT_FALSE(avi.openFromFile(write("h.avi", bytes))) << bytes.size();
        EXPECT_EQ(avi.getVideoStreamCount(), 0u);
        EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), 1) << console.text;
    }
    // Frames shorter than their picture and an index past 'movi' (scanned instead).
    std::string bad = file({video}, {chunk("00dc", "short")});
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(write("s.avi", bad)));
    const bitmapInfoHeader* frame = nullptr;
    VYR::TEST::consoleCapture console;
    avi.getVideoFrame(0, 0, frame);
    EXPECT_EQ(frame, nullptr);
    avi.getVideoFrame(0, 7, frame);
    EXPECT_EQ(frame, nullptr);
    // An index entry whose chunk runs past 'movi', if only by less than
    // its 8-byte header, is not trusted: 'movi' is scanned instead.
    std::string past = file({video}, {chunk("00dc", std::string(16, 0)), chunk("00dc", std::string(16, 1))});
    past[past.size() - 4] += 4; // the last entry's size, 16 -> 20
    ASSERT_TRUE(avi.openFromFile(write("x.avi", past)));
    EXPECT_FALSE(avi.readThroughIndex());
    EXPECT_EQ(avi.getTotalFrames(0), 2);
    // A list too short to hold its type is skipped as any other chunk, even
    // where the next bytes spell 'movi'.
    std::string tiny = file({video}, {chunk("00dc", std::string(16, 0))});
    std::string odd = "LIST";
    put32(odd, 3);
    tiny.insert(tiny.rfind("idx1"), odd + "movi");
    std::string riffSize;
    put32(riffSize, std::uint32_t(tiny.size() - 8));
    tiny.replace(4, 4, riffSize);
    ASSERT_TRUE(avi.openFromFile(write("t.avi", tiny)));
    EXPECT_TRUE(avi.readThroughIndex());
    EXPECT_EQ(avi.getTotalFrames(0), 1);
    // A file cut short inside 'movi' (a recording that never closed) keeps
    // its whole frames.
    std::string cut = file({video}, {chunk("00dc", std::string(16, 0)), chunk("00dc", std::string(16, 1))}, false);
    cut.resize(cut.size() - 3);
    ASSERT_TRUE(avi.openFromFile(write("c.avi", cut)));
    EXPECT_EQ(avi.getTotalFrames(0), 1);
    avi.getVideoFrame(0, 0, frame);
    EXPECT_NE(frame, nullptr);
    // A zero rate leaves the stream out; the file still opens.
    ASSERT_TRUE(
        avi.openFromFile(write("z.avi", file({videoList(2, 2, 24, 1, 0)}, {chunk("00dc", std::string(16, 0))}))));
    EXPECT_EQ(avi.getVideoStreamCount(), 0u);
    // Moves hand the file over.
    ASSERT_TRUE(avi.openFromFile(write("m.avi", file({video}, {chunk("00dc", std::string(16, 0))}))));
    aviFile moved(std::move(avi));
    EXPECT_EQ(moved.getVideoStreamCount(), 1u);
    EXPECT_EQ(avi.getVideoStreamCount(), 0u);
    moved.getVideoFrame(0, 0, frame);
    EXPECT_NE(frame, nullptr);
    // So does an assignment, over a file already open, and the file stays
    // readable after its first holder is gone.
    {
        aviFile assigned;
        ASSERT_TRUE(assigned.openFromFile(write("o.avi", file({video}, {chunk("00dc", std::string(16, 1))}))));
        assigned = std::move(moved);
        EXPECT_EQ(moved.getVideoStreamCount(), 0u);
        moved.release();
        ASSERT_EQ(assigned.getVideoStreamCount(), 1u);
        assigned.getVideoFrame(0, 0, frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(frame)[40], 0); // m.avi's frame, not o.avi's
    }
}

TEST_F(aviTest, theWriterStopsAtItsSizeLimit)
{
    // 256 x 256 x 3 = 192 KiB a frame: the 22nd frame would pass 4 MiB.
    Avi::setMaxFileBytes(4 << 20);
    Avi writer;
    EXPECT_FALSE(writer.hasFailed()); // nothing tried yet
    const int side = 256;
    std::vector<std::uint8_t> frame(stride(side) * side, 7);
    ASSERT_TRUE(writer.open((dir / "big.avi").string(), side, side, 40));
    VYR::TEST::consoleCapture console;
    int written = 0;
    while (writer.writeFrame(frame.data()))
        ++written;
    EXPECT_EQ(written, 21);
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(writer.close());
    EXPECT_LE(fs::file_size(dir / "big.avi"), Avi::getMaxFileBytes());
    Avi::setMaxFileBytes(1ull << 40);
    EXPECT_EQ(Avi::getMaxFileBytes(), 1ull << 30);
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile((dir / "big.avi").string()));
    EXPECT_EQ(avi.getTotalFrames(0), 21);
    fs::remove(dir / "big.avi");
}

// A recording saved over a file the user has keeps what users expect of a
// save. The writer removed the old file when it opened and wrote the new one
// in place: a recording whose writes failed, or that never closed, lost the
// old file; a file the user may not write was replaced.
TEST_F(aviTest, aRecordingOverAFileKeepsWhatUsersExpect)
{
    const std::vector<std::uint8_t> frame = pattern(8, 8, 1);
    auto record = [&](const std::string& path) {
        Avi writer;
        const bool recorded = writer.open(path, 8, 8, 40) && writer.writeFrame(frame.data());
        return writer.close() && recorded;
    };
    EXPECT_EQ(testSupport::saveRuleFailures(record, ".avi"), "");

    // The old file stays until the recording closes, and stays whole when
    // its writes fail part way.
    const std::string path = write("kept.avi", "old");
    {
        Avi writer;
        ASSERT_TRUE(writer.open(path, 8, 8, 40));
        ASSERT_TRUE(writer.writeFrame(frame.data()));
        EXPECT_EQ(contentsOf(path), "old");
        {
            VYR::TEST::consoleCapture console;
            const plat::testing::fileSizeLimit fullDisk(300);
            ASSERT_TRUE(fullDisk.active());
            std::vector<std::uint8_t> big = pattern(64, 64, 2);
            Avi large;
            EXPECT_TRUE(large.open(path, 64, 64, 40));
            EXPECT_FALSE(large.writeFrame(big.data()) && large.close());
        }
        EXPECT_EQ(contentsOf(path), "old");
        ASSERT_TRUE(writer.close());
    }
    aviFile avi;
    ASSERT_TRUE(avi.openFromFile(path));
    EXPECT_EQ(avi.getTotalFrames(0), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace
