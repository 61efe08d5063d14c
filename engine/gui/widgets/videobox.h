// Plays the first video stream of an AVI file inside the GUI. Playing time
// comes from the window's update passes; a frame is decoded only when the
// frame index changes, scaled (nearest pixel) into a picture laid out as the
// texture upload takes it (bottom-up BGR or BGRA rows padded to 4 bytes)
// and uploaded into a texture of the window's texture storage at the next
// render; it draws as a picture box showing that whole texture, tinted by
// the widget's colour. Audio is not played (the audio renderer is a
// stub), so nothing runs off the main thread.
//
// States: 0 idle, 1 start requested, 2 playing, 3 paused, 4 stop requested
// (the picture turns black at the next update).
#pragma once

#include "engine/gui/widgets/picturebox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VYR::MEDIA {
class aviFile;
}

namespace VYR::GUI {

class videobox : public picturebox {
public:
    enum STATE : int { IDLE = 0, START = 1, PLAYING = 2, PAUSED = 3, STOP = 4 };

    explicit videobox(SYSTEM::winBase* window);
    ~videobox() override;
    videobox(const videobox&) = delete;
    videobox& operator=(const videobox&) = delete;

    void updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;
    void render(RENDERING::renderingContext* rc) override;
    // The common widget attributes only.
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;

    // Opens the file and shows it in the texture textureId: the storage's
    // texture under that id, its size and depth taken, or a new one of
    // width x height at bitsPerPixel (24 or 32). False, the box released,
    // when the file cannot be read or has no video, the size or depth is
    // refused, or no texture can be made.
    bool openFromFile(
        const std::string& path, const std::string& textureId, unsigned width, unsigned height, int bitsPerPixel = 24);
    bool play();
    // Holds the current frame; play continues from it.
    bool pause();
    // Back to the start; the next update clears the picture to black.
    bool stop();
    bool isStop() const { return state == IDLE || state == STOP; }
    bool isPause() const { return state == PAUSED; }
    bool isPlay() const { return state == START || state == PLAYING; }
    bool isLoop() const { return loop; }
    // Without looping the video stops at its end.
    void setLoop(bool on) { loop = on; }
    const std::string& getOpenFileName() const { return openFileName; }
    const std::string& getTextureId() const { return textureId; }

    // The picture: rows bottom-up, each getRowBytes() long.
    const std::vector<std::uint8_t>& getPicture() const { return picture; }
    int getPictureWidth() const { return pictureWidth; }
    int getPictureHeight() const { return pictureHeight; }
    int getBitsPerPixel() const { return bitsPerPixel; }
    int getRowBytes() const { return rowBytes; }
    // The picture changed since the texture last took it.
    bool isFrameDirty() const { return frameDirty; }
    // The texture took the picture.
    void clearFrameDirty() { frameDirty = false; }
    int getFrameIndex() const { return frameIndex; }
    int getState() const { return state; }
    // Frames decoded since the file was opened.
    int getDecodeCount() const { return decodes; }

private:
    void release();
    bool drawFrame(int n);
    void blackPicture();

    std::unique_ptr<MEDIA::aviFile> avi;
    std::vector<std::uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0, bitsPerPixel = 24, rowBytes = 0;
    bool frameDirty = false;
    int frameIndex = -1;
    int lastFrame = -1;
    int elapsedMs = 0;
    int state = IDLE;
    bool loop = true;
    int decodes = 0;
    std::string openFileName;
    std::string textureId;
};

} // namespace VYR::GUI
