// Records the picture of an engine window into an AVI file. Capture runs on
// the window's drawing thread: after each drawn frame (the window's
// frame-drawn hook) at most one capture per period reads the client
// rectangle with glReadPixels into a 24-bit DIB and queues it; a writer
// thread encodes and writes the queued frames. Frame 0 of every file is
// black. Uncompressed by default, Motion-JPEG by setCodec; there is no codec
// dialog.
//
// Life: create opens the file and writes frame 0; start begins capture and
// writing; pause and resume stop and restart capture; stop ends capture,
// writes every queued frame, closes the file and ends the writer. The
// destructor stops. The queue is guarded by a mutex of this recorder only.
#pragma once

#include "engine/mesh/aviWriter.h"
#include "engine/system/field.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VYR::SYSTEM {
class winBase;
}

namespace VYR::IO {

class ioAvi {
public:
    // The captured rectangle of the client area (GL window coordinates,
    // origin bottom-left) and the rate; read by create for the new file.
    VYR::SYSTEM::field<int> captureX{0};
    VYR::SYSTEM::field<int> captureY{0};
    VYR::SYSTEM::field<int> captureWidth{100};
    VYR::SYSTEM::field<int> captureHeight{100};
    VYR::SYSTEM::field<int> framesPerSecond{10}; // at least 1

    // Reads a rectangle of the drawn frame (GL window coordinates) as a
    // 24-bit DIB's pixels.
    using captureSource = std::function<bool(int x, int y, int width, int height, std::vector<std::uint8_t>& pixels)>;

    // Captures the window after each of its frames. The window may be null:
    // frames then come only through addFrame.
    explicit ioAvi(VYR::SYSTEM::winBase* window);
    // Captures through source when captureFrame is called.
    explicit ioAvi(captureSource source);
    ioAvi(const ioAvi&) = delete;
    ioAvi& operator=(const ioAvi&) = delete;
    virtual ~ioAvi();

    void setCodec(Avi::CODEC codec, int quality = 90);
    // Stops any recording, drops queued frames, opens the file (replacing
    // it) with the period 1000 / framesPerSecond and writes the black frame
    // 0. The codec dialog flag is ignored. False with no file open.
    bool create(const std::string& path, bool showCodecDialog = false);
    void start();
    void pause();
    void resume();
    // True when the file was completed with every frame captured.
    bool stop();

    int getFrameCaptured() const { return captured.load(); }
    int getFrameWrite() const { return written.load(); }
    bool isRecording() const { return capturing.load(); }

    // Drawing thread, context current: captures when a period has passed
    // since the last capture (the frame-drawn hook calls it).
    void frameDrawn();
    // Drawing thread, context current: captures now.
    bool captureFrame();
    // Queues one frame: bottom-up BGR rows padded to 4 bytes, of the size
    // create used. False when not recording or the size differs.
    bool addFrame(std::vector<std::uint8_t> pixels);

    // Frames waiting beyond this are dropped (the writer cannot keep up).
    static constexpr std::size_t maxQueued = 64;

private:
    void writerBody(std::stop_token stop);
    void endWriter();

    VYR::SYSTEM::winBase* window = nullptr;
    captureSource source;
    Avi file;
    Avi::CODEC codec = Avi::CODEC_DIB;
    int quality = 90;
    int width = 0, height = 0, x = 0, y = 0, periodMs = 100;

    std::mutex queueMutex;
    std::condition_variable_any queueChanged;
    std::deque<std::vector<std::uint8_t>> frameQueue;
    bool draining = false;
    std::jthread writer;

    std::atomic<bool> capturing{false};
    std::atomic<int> captured{0};
    std::atomic<int> written{0};
    std::atomic<bool> dropped{false};
    std::chrono::steady_clock::time_point lastCapture{};
};

} // namespace VYR::IO
