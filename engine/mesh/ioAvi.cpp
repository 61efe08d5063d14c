/*
 * Passes captured frames from the drawing thread to a writer thread through a bounded queue, so
 * encoding does not hold up drawing. create fixes the rectangle and period, start launches the
 * writer, and the atomic capturing flag gates every capture. stop closes that gate first, lets the
 * writer empty the queue and joins it, and only then closes the file the writer was using.
 */
#include "engine/mesh/ioAvi.h"

#include "engine/system/console.h"
#include "engine/windows/winBase.h"

namespace VYR::IO {

namespace {

std::size_t frameBytes(int width, int height)
{
    // DIB rows are padded to 4 bytes: width 100 gives 300 bytes a row, and width 101 gives 304
    // rather than 303.
    return ((std::size_t(width) * 24 + 31) / 32) * 4 * std::size_t(height);
}

} // namespace

ioAvi::ioAvi(VYR::SYSTEM::winBase* w) : window(w)
{
    if (!window)
        return;
    window->addFrameDrawnHook(this, [this] { frameDrawn(); });
    source = [w](int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) {
        return w->captureFrame(x, y, width, height, pixels);
    };
}

ioAvi::ioAvi(captureSource s) : source(std::move(s)) { }

ioAvi::~ioAvi()
{
    // The hook holds this, so it is removed before anything else is torn down.
    if (window)
        window->removeFrameDrawnHook(this);
    stop();
}

void ioAvi::setCodec(Avi::CODEC c, int q)
{
    codec = c;
    quality = q;
}

bool ioAvi::create(const std::string& path, bool /*showCodecDialog*/)
{
    stop();
    {
        std::lock_guard lock(queueMutex);
        frameQueue.clear();
    }
    captured = 0;
    written = 0;
    dropped = false;
    // Copies are kept so that changing the public fields during a recording cannot alter the frame
    // size the file was opened with.
    x = captureX, y = captureY, width = captureWidth, height = captureHeight;
    periodMs = 1000 / std::max(1, int(framesPerSecond));
    if (!file.open(path, width, height, periodMs, codec, quality))
        return false;
    const std::vector<std::uint8_t> black(frameBytes(width, height), 0);
    if (!file.writeFrame(black.data())) {
        file.close();
        return false;
    }
    return true;
}

void ioAvi::start()
{
    if (!file.isOpen() || writer.joinable())
        return;
    // An earlier stop leaves draining true, and a new writer would then end at its first empty
    // queue.
    draining = false;
    writer = std::jthread([this](std::stop_token stop) { writerBody(stop); });
    lastCapture = {};
    capturing = true;
}

void ioAvi::pause() { capturing = false; }

void ioAvi::resume()
{
    // Without a writer nothing would empty the queue, so resume does nothing before start or after
    // stop.
    if (writer.joinable())
        capturing = true;
}

void ioAvi::endWriter()
{
    if (!writer.joinable())
        return;
    {
        std::lock_guard lock(queueMutex);
        // Set under the mutex, so the change cannot fall between the writer's test and its sleep,
        // where the notification would be lost.
        draining = true;
    }
    queueChanged.notify_all();
    writer.join();
}

bool ioAvi::stop()
{
    capturing = false;
    endWriter();
    // Frames of a file that never started are not written.
    {
        std::lock_guard lock(queueMutex);
        frameQueue.clear();
    }
    if (!file.isOpen())
        return false;
    const bool complete = file.close();
    return complete && !dropped;
}

void ioAvi::frameDrawn()
{
    if (!capturing)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A zero lastCapture marks a fresh start, so the first drawn frame is taken at once. At 10
    // frames per second later ones wait 100 ms.
    if (lastCapture.time_since_epoch().count() != 0 && now - lastCapture < std::chrono::milliseconds(periodMs))
        return;
    lastCapture = now;
    captureFrame();
}

bool ioAvi::captureFrame()
{
    if (!capturing || !source)
        return false;
    std::vector<std::uint8_t> pixels;
    if (!source(x, y, width, height, pixels))
        return false;
    return addFrame(std::move(pixels));
}

bool ioAvi::addFrame(std::vector<std::uint8_t> pixels)
{
    if (!capturing || pixels.size() != frameBytes(width, height))
        return false;
    {
        std::lock_guard lock(queueMutex);
        if (frameQueue.size() >= maxQueued) {
            // The exchange reports only the first drop of a file; the flag stays set and makes
            // stop return false.
            if (!dropped.exchange(true))
                VYR::SYSTEM::consoleLine("ioAvi: the writer cannot keep up; frames are dropped");
            return false;
        }
        frameQueue.push_back(std::move(pixels));
    }
    ++captured;
    queueChanged.notify_all();
    return true;
}

void ioAvi::writerBody(std::stop_token stop)
{
    for (;;) {
        std::vector<std::uint8_t> frame;
        {
            std::unique_lock lock(queueMutex);
            queueChanged.wait(lock, stop, [this] { return !frameQueue.empty() || draining; });
            if (frameQueue.empty())
                return; // draining (or stopped) with nothing left
            frame = std::move(frameQueue.front());
            frameQueue.pop_front();
        }
        // The lock is already released here, so addFrame can queue frames during the encoding.
        file.writeFrame(frame.data());
        ++written;
    }
}

} // namespace VYR::IO
