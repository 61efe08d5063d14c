// A window's frames recorded with glReadPixels under Xvfb and read back.
#include "engine/mesh/aviFile.h"
#include "engine/mesh/ioAvi.h"
#include "platform/gl/context.h"
#include "tests/support/displayFixture.h"

#include <GL/glew.h>

#include <array>
#include <filesystem>

namespace {

class AviRecording : public plat::testing::DisplayFixture { };

TEST_F(AviRecording, framesReadBackAsTheyWereDrawn)
{
    const std::array<std::array<float, 3>, 3> colours{{{1, 0, 0}, {0, 1, 0}, {0.2f, 0.4f, 1}}};
    const std::string path = (std::filesystem::temp_directory_path() / "window.avi").string();
    // Both codecs write to the same path, so the second pass replaces the first recording.
    // Recorder and reader live inside the loop body and start afresh for each codec.
    for (auto codec : {VYR::IO::Avi::CODEC_DIB, VYR::IO::Avi::CODEC_MJPEG}) {
        VYR::IO::ioAvi recorder(&plat::gl::readBackBuffer);
        recorder.captureX = 10;
        recorder.captureY = 20;
        recorder.captureWidth = 200;
        recorder.captureHeight = 100;
        recorder.framesPerSecond = 25;
        recorder.setCodec(codec, 90);
        ASSERT_TRUE(recorder.create(path));
        recorder.start();
        for (const auto& c : colours) {
            glClearColor(c[0], c[1], c[2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // Waits until the clear has completed, so the capture reads the finished colour.
            glFinish();
            ASSERT_TRUE(recorder.captureFrame());
        }
        ASSERT_TRUE(recorder.stop());

        VYR::MEDIA::aviFile avi;
        ASSERT_TRUE(avi.openFromFile(path));
        // Three captures give four frames: frame 0 is expected black and capture n lands at frame
        // n, hence colours[k - 1] below.
        ASSERT_EQ(avi.getTotalFrames(0), 4);
        EXPECT_EQ(avi.getMillisecondsPerFrame(0), 40);
        EXPECT_EQ(avi.getWidth(0), 200);
        // MJPEG is lossy, so a channel may be off by 6 of 255, against 1 for DIB.
        const int tolerance = codec == VYR::IO::Avi::CODEC_DIB ? 1 : 6;
        for (int k = 0; k < 4; ++k) {
            const VYR::MEDIA::bitmapInfoHeader* frame = nullptr;
            avi.getVideoFrame(0, k, frame);
            ASSERT_NE(frame, nullptr);
            // Skips the 40-byte header, 50 rows of 200 x 3 = 600 bytes (a multiple of four, so no
            // row padding) and 100 pixels, landing mid-frame. The bytes run blue, green, red.
            const auto* bgr = reinterpret_cast<const std::uint8_t*>(frame) + 40 + 50 * 600 + 100 * 3;
            const std::array<float, 3> want = k == 0 ? std::array<float, 3>{0, 0, 0} : colours[std::size_t(k - 1)];
            EXPECT_NEAR(bgr[2], want[0] * 255, tolerance) << codec << " frame " << k;
            EXPECT_NEAR(bgr[1], want[1] * 255, tolerance) << codec << " frame " << k;
            EXPECT_NEAR(bgr[0], want[2] * 255, tolerance) << codec << " frame " << k;
        }
    }
}

} // namespace
