// Snapshot saving and picture resizing against the stb single-file
// libraries: a 4-megapixel 24-bit snapshot saved as PNG and as JPEG
// (quality 90), and a 2048 x 2048 picture stretched to 1024 x 1024
// bilinearly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/img.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace {

// A rendered-looking frame: smooth shading with a few hard edges.
VYR::TEXTURE::img makeSnapshot(int width, int height)
{
    VYR::TEXTURE::img picture(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // The row address is looked up again for each y instead of running p on across rows,
        // because a row of the picture may end in padding bytes.
        uint8_t* p = picture.getPixelMemStart(0, y);
        for (int x = 0; x < width; ++x, p += 3) {
            // Blocks of 97 x 61 pixels, every third one bright along x and y: x = 0, y = 0 gives 0
            // and is bright, x = 97 gives 1 and is shaded, x = 291 gives 3 and is bright again.
            const bool tooth = ((x / 97) + (y / 61)) % 3 == 0;
            // Bytes are stored blue, green, red. The ramp stays below 255 because x < width: x =
            // 1152 of 2304 gives 127.
            p[0] = uint8_t(tooth ? 230 : x * 255 / width);
            p[1] = uint8_t(tooth ? 225 : y * 255 / height);
            p[2] = uint8_t(tooth ? 210 : (x ^ y) & 0x3F);
        }
    }
    return picture;
}

std::string benchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// stb takes top-down RGB rows without padding.
std::vector<uint8_t> packedRgb(const VYR::TEXTURE::img& picture)
{
    const int w = picture.getWidth(), h = picture.getHeight();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        // The picture's rows run bottom-up, so output row 0 reads row h - 1.
        const uint8_t* in = picture.getPixelMemStart(0, h - 1 - y);
        uint8_t* out = rgb.data() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rgb;
}

// 2304 x 1728 is 3,981,312 pixels, the 4 megapixels of the snapshot.
constexpr int snapshotWidth = 2304;
constexpr int snapshotHeight = 1728;

void saveSnapshotPng(benchmark::State& state)
{
    const auto picture = makeSnapshot(snapshotWidth, snapshotHeight);
    const std::string path = benchPath("plenvue-bench.png");
    // Both the encoding and the file write are timed. Each pass overwrites the same file, which is
    // removed once after the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(picture.saveToFile(path));
    std::filesystem::remove(path);
}
BENCHMARK(saveSnapshotPng)->Unit(benchmark::kMillisecond);

void saveSnapshotPngStb(benchmark::State& state)
{
    // Packed before the loop, so the flip and the channel swap do not count against stb.
    const auto rgb = packedRgb(makeSnapshot(snapshotWidth, snapshotHeight));
    const std::string path = benchPath("plenvue-bench-stb.png");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            stbi_write_png(path.c_str(), snapshotWidth, snapshotHeight, 3, rgb.data(), snapshotWidth * 3));
    std::filesystem::remove(path);
}
BENCHMARK(saveSnapshotPngStb)->Unit(benchmark::kMillisecond);

void saveSnapshotJpeg(benchmark::State& state)
{
    const auto picture = makeSnapshot(snapshotWidth, snapshotHeight);
    const std::string path = benchPath("plenvue-bench.jpg");
    // The call is the same as in the PNG case; only the extension in the path selects JPEG.
    for (auto _ : state)
        benchmark::DoNotOptimize(picture.saveToFile(path));
    std::filesystem::remove(path);
}
BENCHMARK(saveSnapshotJpeg)->Unit(benchmark::kMillisecond);

void saveSnapshotJpegStb(benchmark::State& state)
{
    const auto rgb = packedRgb(makeSnapshot(snapshotWidth, snapshotHeight));
    const std::string path = benchPath("plenvue-bench-stb.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(stbi_write_jpg(path.c_str(), snapshotWidth, snapshotHeight, 3, rgb.data(), 90));
    std::filesystem::remove(path);
}
BENCHMARK(saveSnapshotJpegStb)->Unit(benchmark::kMillisecond);

void stretchBilinearHalf(benchmark::State& state)
{
    const auto source = makeSnapshot(2048, 2048);
    for (auto _ : state) {
        // resize changes the picture in place, so each pass needs a fresh copy, made while the
        // clock is stopped.
        state.PauseTiming();
        VYR::TEXTURE::img picture(source);
        state.ResumeTiming();
        picture.resize(1024, 1024, true);
        benchmark::DoNotOptimize(picture.getMemStart());
    }
}
BENCHMARK(stretchBilinearHalf)->Unit(benchmark::kMillisecond);

void stretchBilinearHalfStb(benchmark::State& state)
{
    const auto rgb = packedRgb(makeSnapshot(2048, 2048));
    std::vector<uint8_t> out(size_t(1024) * 1024 * 3);
    // A stride of 0 tells stb that the rows are tightly packed, as packedRgb leaves them; 3 is the
    // channel count.
    for (auto _ : state)
        benchmark::DoNotOptimize(stbir_resize_uint8(rgb.data(), 2048, 2048, 0, out.data(), 1024, 1024, 0, 3));
}
BENCHMARK(stretchBilinearHalfStb)->Unit(benchmark::kMillisecond);

} // namespace
