#include "engine/gui/widgets/videobox.h"

#include "engine/gui/guiController.h"
#include "engine/mesh/aviFile.h"
#include "engine/system/updateContext.h"

#include <algorithm>
#include <cstdio>

namespace VYR::GUI {

videobox::videobox(SYSTEM::winBase* window)
    : widget(window)
{
    widgetClass = WC_VIDEOBOX;
    margin = point4f(0, 0, 0, 0);
    minSize = point3f(2, 2, 0);
}

videobox::~videobox() { release(); }

bool videobox::config()
{
    setColorNormal(colorNormal);
    setColorHighlighted(colorHighlighted);
    setColorDisabled(colorDisabled);
    setColorDown(colorDown);
    return true;
}

void videobox::release()
{
    avi.reset();
    picture.clear();
    pictureWidth = pictureHeight = rowBytes = 0;
    frameDirty = false;
    state = IDLE;
    frameIndex = lastFrame = -1;
    elapsedMs = 0;
    decodes = 0;
}

bool videobox::openFromFile(const std::string& path, const std::string& id, unsigned width, unsigned height,
                            int bits)
{
    release();
    // The texture's side limit; a larger request is the caller's mistake,
    // not something to allocate.
    constexpr unsigned maxSide = 16384;
    if (width == 0 || height == 0 || width > maxSide || height > maxSide || (bits != 24 && bits != 32)) {
        std::printf("videobox: %s: picture %ux%u at %d bits refused\n", path.c_str(), width, height, bits);
        return false;
    }
    auto reader = std::make_unique<MEDIA::aviFile>();
    if (!reader->openFromFile(path) || reader->getVideoStreamCount() == 0 || reader->getTotalFrames(0) <= 0) {
        std::printf("videobox: %s: no playable video\n", path.c_str());
        return false;
    }
    avi = std::move(reader);
    textureId = id;
    openFileName = path;
    pictureWidth = static_cast<int>(width);
    pictureHeight = static_cast<int>(height);
    bitsPerPixel = bits;
    rowBytes = (pictureWidth * (bits / 8) + 3) & ~3;
    picture.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(pictureHeight), 0);
    frameDirty = true;
    return true;
}

bool videobox::play()
{
    if (!avi)
        return false;
    state = state == IDLE ? START : PLAYING;
    refreshWindow();
    return true;
}

bool videobox::pause()
{
    if (!avi)
        return false;
    state = PAUSED;
    return true;
}

bool videobox::stop()
{
    frameIndex = lastFrame = -1;
    elapsedMs = 0;
    state = STOP;
    refreshWindow();
    return true;
}

void videobox::clearPicture()
{
    std::fill(picture.begin(), picture.end(), std::uint8_t{0});
    frameDirty = true;
}

bool videobox::drawFrame(int n)
{
    if (!avi || picture.empty())
        return false;
    const MEDIA::bitmapInfoHeader* dib = nullptr;
    avi->getVideoFrame(0, n, dib);
    ++decodes;
    if (!dib || dib->bitCount != 24 || dib->width <= 0 || dib->height <= 0)
        return false;
    const int sw = dib->width, sh = dib->height;
    const int srcRow = (sw * 3 + 3) & ~3;
    const auto* src = reinterpret_cast<const std::uint8_t*>(dib) + dib->size + dib->clrUsed * 4u;
    const int bpp = bitsPerPixel / 8;
    // Both pictures are bottom-up: row y of the picture takes source row
    // y * sh / height.
    for (int y = 0; y < pictureHeight; ++y) {
        const std::uint8_t* s = src + static_cast<std::size_t>(y * sh / pictureHeight) * srcRow;
        std::uint8_t* d = picture.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < pictureWidth; ++x) {
            const std::uint8_t* p = s + static_cast<std::size_t>(x * sw / pictureWidth) * 3;
            d[x * bpp] = p[0];
            d[x * bpp + 1] = p[1];
            d[x * bpp + 2] = p[2];
            if (bpp == 4)
                d[x * bpp + 3] = 255;
        }
    }
    frameDirty = true;
    return true;
}

void videobox::updateWidget(RENDERING::renderingContext*, SYSTEM::updateContext* uc)
{
    refreshWindow();
    switch (state) {
    case START:
        frameIndex = lastFrame = elapsedMs = 0;
        drawFrame(0);
        state = PLAYING;
        break;
    case PLAYING: {
        if (!avi)
            break;
        lastFrame = frameIndex;
        elapsedMs += uc ? static_cast<int>(uc->updateElapsedTime.cV()) : 0;
        frameIndex = elapsedMs / avi->getMillisecondsPerFrame(0);
        if (frameIndex >= avi->getTotalFrames(0)) {
            stop();
            frameIndex = elapsedMs = 0;
            lastFrame = -1;
            if (loop)
                play();
            else
                break; // the next update clears the picture
        }
        if (frameIndex != lastFrame)
            drawFrame(frameIndex);
        break;
    }
    case STOP:
        state = IDLE;
        clearPicture();
        frameIndex = lastFrame = -1;
        elapsedMs = 0;
        break;
    default: break;
    }
}

// --- factories --------------------------------------------------------------------

videobox* guiController::addVideobox(const std::string& id, GUI::window* win) { return create<videobox>(id, win); }
videobox* guiController::addVideobox(GUI::window* win) { return addVideobox(getUniqueId(), win); }
videobox* guiController::getVideobox(const std::string& id)
{
    return static_cast<videobox*>(getWidgetOfClass(id, WC_VIDEOBOX));
}

} // namespace VYR::GUI
