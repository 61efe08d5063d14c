// Writes AVI 1.0 video files of one video stream: uncompressed 24-bit
// frames ("DIB ") or Motion-JPEG, each a '00dc' chunk of the 'movi' list,
// with an 'idx1' index; the header sizes and counts are filled in by close.
// A file never grows past 1 GiB: the frame that would cross it fails, the
// writer turns failed, and close still leaves a complete, readable file of
// the frames before. The file is saved as one step
// (plat::fs::fileReplacement): it takes its name at close, so a recording
// whose writes fail (a full disk) or that never closes leaves the file that
// was there as it was. The recorder (ioAvi) drives it from its writer
// thread.
#pragma once

#include <cstdint>
#include "platform/fs/files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace VYR::IO {

class Avi {
public:
    enum CODEC { CODEC_DIB = 0, CODEC_MJPEG = 1 };

    Avi() = default;
    Avi(const Avi&) = delete;
    Avi& operator=(const Avi&) = delete;
    virtual ~Avi();

    // Replaces any file at the path at close (one the user may not write is
    // refused). The stream runs at 1000 / period frames
    // per second (scale period, rate 1000). quality 1..100 for Motion-JPEG.
    bool open(const std::string& path, int width, int height, int periodMilliseconds, CODEC codec = CODEC_DIB,
        int quality = 90);
    // One frame: bottom-up BGR rows padded to 4 bytes (a 24-bit DIB's pixels)
    // of the size given to open. False once the writer has failed.
    bool writeFrame(const std::uint8_t* pixels);
    // Writes the index, fills in the sizes and closes; true when everything
    // written reached the file. Nothing to do when not open.
    bool close();

    bool isOpen() const { return file != nullptr; }
    bool hasFailed() const { return failed; }
    std::uint32_t getFramesWritten() const { return frames; }

    // The size no file may pass: 1 GiB unless set lower (tests).
    static void setMaxFileBytes(std::uint64_t bytes);
    static std::uint64_t getMaxFileBytes();

private:
    bool fail(const std::string& reason);
    bool put(const void* bytes, std::size_t size);
    bool patch(std::uint64_t offset, std::uint32_t value);

    std::FILE* file = nullptr;
    std::unique_ptr<plat::fs::fileReplacement> replacement;
    // A write failed: the file cannot be completed.
    bool broken = false;
    std::string path;
    int width = 0, height = 0, period = 0, quality = 90;
    CODEC codec = CODEC_DIB;
    bool failed = false;
    std::uint32_t frames = 0;
    std::uint32_t largestChunk = 0;
    std::uint64_t size = 0; // bytes written so far
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> encoded;
};

} // namespace VYR::IO
