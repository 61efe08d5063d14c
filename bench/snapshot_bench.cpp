// Snapshots of a 1920 x 1080 window under Xvfb: the capture (the frame drawn
// again and read back into a 24-bit picture, as the main window's snapshot
// commands take it), capture plus PNG and JPEG encoding as the save and mail
// commands write, against a bare glReadPixels of the same area as the
// ceiling of any capture.
#include "bench/guiBenchSupport.h"
#include "engine/rendering/texture.h"
#include "platform/gl/context.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace pw = plat::window;
using loop = gui_bench::shownWindowLoopOf<1920, 1080>;

std::string benchPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void BM_CaptureFrame(benchmark::State& state)
{
    loop w;
    VYR::TEXTURE::texture image(&w.window->renderer);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window->takeSnapShot(image));
    state.counters["pixels"] = static_cast<double>(image.getWidth()) * image.getHeight();
}

void captureAndSave(benchmark::State& state, const char* file)
{
    loop w;
    VYR::TEXTURE::texture image(&w.window->renderer);
    const std::string path = benchPath(file);
    for (auto _ : state) {
        w.window->takeSnapShot(image);
        benchmark::DoNotOptimize(image.saveToFile(path));
    }
    std::filesystem::remove(path);
}

void BM_CaptureAndSavePng(benchmark::State& state) { captureAndSave(state, "plenvue-snapshot-bench.png"); }
void BM_CaptureAndSaveJpeg(benchmark::State& state) { captureAndSave(state, "plenvue-snapshot-bench.jpg"); }

// The peer: one draw and one glReadPixels of the whole area into memory.
void BM_DrawAndReadPixels(benchmark::State& state)
{
    loop w;
    std::vector<unsigned char> pixels(1920u * 1080u * 3u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state) {
        w.window->drawFrame();
        glReadPixels(0, 0, 1920, 1080, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

void registerDisplayBenchmarks()
{
    if (!std::getenv("DISPLAY"))
        return;
    pw::useHeadlessVideo(false);
    if (!pw::startVideo())
        return;
    plat::gl::setMaxSamples(0);
    {
        loop probe;
        if (!probe.shown())
            return;
    }
    benchmark::RegisterBenchmark("BM_CaptureFrame", BM_CaptureFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CaptureAndSavePng", BM_CaptureAndSavePng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CaptureAndSaveJpeg", BM_CaptureAndSaveJpeg)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DrawAndReadPixels", BM_DrawAndReadPixels)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerDisplayBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
