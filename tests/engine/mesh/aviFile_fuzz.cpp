// Fuzz target of the AVI reader: the input is a file. Opening gives true or
// false; every frame of an opened file decodes or gives null, and audio
// reads stay inside their buffers.
#include "engine/mesh/aviFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& workFile()
{
    // Made once per process, so every input reuses one file; the unique directory keeps parallel
    // fuzzing processes from overwriting each other's input.
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "avifuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the writable string; the result is copied
        // before pattern goes away.
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/nonexistent") + "/input.avi";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The inner scope closes the stream, so all bytes are flushed before the reader opens the
        // file; trunc drops the tail of a longer earlier input.
        std::ofstream file(workFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    VYR::MEDIA::aviFile avi;
    if (!avi.openFromFile(workFile()))
        return 0;
    for (unsigned s = 0; s < avi.getVideoStreamCount(); ++s) {
        // Aborting makes the fuzzer report a broken promise as a crash.
        if (avi.getMillisecondsPerFrame(s) < 1)
            std::abort();
        // Bounds the time per input: a stream claiming 1000 frames has only 8 decoded.
        const int frames = std::min(avi.getTotalFrames(s), 8);
        for (int f = 0; f < frames; ++f) {
            const VYR::MEDIA::bitmapInfoHeader* frame = nullptr;
            avi.getVideoFrame(s, f, frame);
            if (frame && (frame->width != avi.getWidth(s) || frame->height != avi.getHeight(s)))
                std::abort();
        }
    }
    for (unsigned s = 0; s < avi.getAudioStreamCount(); ++s) {
        const auto* stream = avi.getAudioDecompressStreams(s);
        std::int64_t bytes = 0, samples = 0;
        // A null buffer asks only for the sizes; answers above 1 MiB are not allocated.
        if (stream->read(0, VYR::MEDIA::aviAudioStream::convenient, nullptr, 0, &bytes, &samples)
            && bytes <= (1 << 20)) {
            // Exactly the reported size, so a memory checker can see a write one byte past it.
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
            stream->read(0, samples, buffer.data(), bytes, &bytes, &samples);
        }
        std::vector<std::uint8_t> raw;
        avi.extractAudioStream(s, raw);
    }
    return 0;
}
