/*
 * Turns the time passed between updates into a frame number of an AVI stream and copies that
 * frame, scaled, into a memory picture that render hands to a texture. openFromFile has to succeed
 * first: it sets up the reader, the picture and the texture together, and play and pause return
 * false without a reader. play, pause and stop draw nothing themselves; the next updateWidget acts
 * on the state they leave. drawFrame and blackPicture mark the picture dirty, and render clears
 * that mark once the upload succeeds.
 */
#include "engine/gui/widgets/videobox.h"

#include "engine/gui/guiController.h"
#include "engine/mesh/aviFile.h"
#include "engine/system/updateContext.h"

#include <algorithm>
#include <cstdio>

namespace VYR::GUI {

videobox::videobox(SYSTEM::winBase* window) : picturebox(window) { widgetClass = WC_VIDEOBOX; }

// Defined here because the header only forward-declares aviFile, and the unique_ptr needs the
// complete type to delete it.
videobox::~videobox() { release(); }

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

bool videobox::openFromFile(const std::string& path, const std::string& id, unsigned width, unsigned height, int bits)
{
    // The old video goes before any check, so a failed open leaves the box empty rather than still
    // playing the previous file.
    release();
    // The texture's side limit; a larger request is the caller's mistake,
    // not something to allocate.
    constexpr int maxSide = 16384;
    auto refused
        = [&](int w, int h, int b) { return w <= 0 || h <= 0 || w > maxSide || h > maxSide || (b != 24 && b != 32); };
    // The sides are cut to 65536 before the cast, so a huge unsigned value cannot turn negative;
    // 65536 is still above maxSide and is refused. The requested size has to pass even when an
    // existing texture replaces it below.
    if (refused(static_cast<int>(std::min(width, 65536u)), static_cast<int>(std::min(height, 65536u)), bits)) {
        std::printf("videobox: %s: picture %ux%u at %d bits refused\n", path.c_str(), width, height, bits);
        return false;
    }
    auto reader = std::make_unique<MEDIA::aviFile>();
    if (!reader->openFromFile(path) || reader->getVideoStreamCount() == 0 || reader->getTotalFrames(0) <= 0) {
        std::printf("videobox: %s: no playable video\n", path.c_str());
        return false;
    }
    // A texture the storage already holds is filled in its own size and depth.
    guiPainter& p = painter();
    int w = static_cast<int>(width), h = static_cast<int>(height);
    if (p.hasTexture(id)) {
        bits = p.getTextureBits(id);
        if (!p.getTextureSize(id, w, h) || refused(w, h, bits)) {
            std::printf("videobox: %s: texture %s cannot take frames\n", path.c_str(), id.c_str());
            return false;
        }
    } else if (!p.createTexture(id, w, h, bits)) {
        std::printf("videobox: %s: no texture %s\n", path.c_str(), id.c_str());
        return false;
    }
    // Members are set only from here on, once both the reader and the texture are known to be
    // usable.
    avi = std::move(reader);
    textureId = id;
    openFileName = path;
    pictureWidth = w;
    pictureHeight = h;
    bitsPerPixel = bits;
    // Rows are rounded up to a multiple of 4 bytes: 10 pixels at 24 bits take 30 bytes, and (30 +
    // 3) & ~3 gives 32.
    rowBytes = (pictureWidth * (bits / 8) + 3) & ~3;
    picture.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(pictureHeight), 0);
    frameDirty = true;
    showTexture(id);
    return true;
}

bool videobox::play()
{
    if (!avi)
        return false;
    // Only an idle box goes through START. After a stop the indices are already -1 and the time 0,
    // so PLAYING draws frame 0 on the next update; after a pause it goes on from the kept time.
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
    // An index of -1 matches no frame, which makes the next computed index count as a change and
    // be drawn.
    frameIndex = lastFrame = -1;
    elapsedMs = 0;
    state = STOP;
    refreshWindow();
    return true;
}

void videobox::blackPicture()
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
    // Counted before the checks, so a frame that cannot be used adds to the count too.
    ++decodes;
    if (!dib || dib->bitCount != 24 || dib->width <= 0 || dib->height <= 0)
        return false;
    const int sw = dib->width, sh = dib->height;
    // Source rows are padded to 4 bytes as well, and the pixels start after the header and its
    // colour table of 4-byte entries.
    const int srcRow = (sw * 3 + 3) & ~3;
    const auto* src = reinterpret_cast<const std::uint8_t*>(dib) + dib->size + dib->clrUsed * 4u;
    const int bpp = bitsPerPixel / 8;
    // Both pictures are bottom-up: row y of the picture takes source row
    // y * sh / height.
    for (int y = 0; y < pictureHeight; ++y) {
        // With 240 source rows and a picture 120 high, row 60 reads source row 60 * 240 / 120 =
        // 120. Integer division keeps the result below sh.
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
        // lastFrame is set to 0 as well, so the following update does not decode frame 0 a second
        // time.
        frameIndex = lastFrame = elapsedMs = 0;
        drawFrame(0);
        state = PLAYING;
        break;
    case PLAYING: {
        if (!avi)
            break;
        lastFrame = frameIndex;
        elapsedMs += uc ? static_cast<int>(uc->updateElapsedTime.cV()) : 0;
        // At 40 ms a frame, 100 ms gives frame 2. A long update jumps straight to the frame that
        // is due, and the ones between are never decoded.
        frameIndex = elapsedMs / avi->getMillisecondsPerFrame(0);
        if (frameIndex >= avi->getTotalFrames(0)) {
            stop();
            // Follows stop, which sets frameIndex to -1: with 0 here and lastFrame at -1, a
            // looping video draws its first frame in this same update. Time past the end is
            // dropped.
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
        blackPicture();
        frameIndex = lastFrame = -1;
        elapsedMs = 0;
        break;
    default:
        break;
    }
}

void videobox::render(RENDERING::renderingContext* rc)
{
    // Kept dirty while the upload fails, so that a later render retries it.
    if (frameDirty && !textureId.empty() && !picture.empty() && painter().updateTexture(textureId, picture.data()))
        frameDirty = false;
    picturebox::render(rc);
}

// Both calls name widget directly and so pass over picturebox.
bool videobox::openAttrib(const IO::XML::xmlElement& e) { return widget::openAttrib(e); }
bool videobox::saveAttrib(IO::XML::xmlElement* e) { return widget::saveAttrib(e); }

// --- factories --------------------------------------------------------------------

videobox* guiController::addVideobox(const std::string& id, GUI::window* win) { return create<videobox>(id, win); }
videobox* guiController::addVideobox(GUI::window* win) { return addVideobox(getUniqueId(), win); }
videobox* guiController::getVideobox(const std::string& id) { return getWidgetAs<videobox>(id, WC_VIDEOBOX); }
const videobox* guiController::getVideobox(const std::string& id) const
{
    return getWidgetAs<videobox>(id, WC_VIDEOBOX);
}

} // namespace VYR::GUI
