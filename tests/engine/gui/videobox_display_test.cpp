// A video box in a real engine window under Xvfb: a generated 10-frame AVI,
// 30 pixels wide at 40 ms a frame, played on a clock the test advances
// (the window's own clock is paused), drawn through the OpenGL renderer at
// twice its size. The screen shows every frame's colours in unskewed rows,
// frame 2 after 80 ms, and frame 0 again at 400 ms without a black frame.
#include "engine/gui/widgets/videobox.h"
#include "engine/mesh/aviWriter.h"
#include "engine/system/updateContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

using namespace VYR::GUI;
using namespace gui_display;

namespace {

constexpr int W = 30, H = 8, FRAMES = 10, PERIOD = 40;
// GUI coordinates of the box, drawn 60 x 16.
constexpr int boxX = 40, boxY = 100;

// Pixel (x, y) of frame k, y counted from the bottom.
int blueOf(int k) { return 20 + 20 * k; }
int greenOf(int y) { return 10 + 30 * y; }
int redOf(int x) { return 5 + 8 * x; }

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="19" WIDGET_ID="video">
        <WIDGET_POSITION X="40" Y="100" Z="0" />
        <WIDGET_SIZE X="60" Y="16" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

class VideoboxDisplay : public guiDisplayFixture {
protected:
    VideoboxDisplay() : guiDisplayFixture("VIDEOBOX_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clip = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/display-clip.avi";
        VYR::IO::Avi out;
        ASSERT_TRUE(out.open(clip, W, H, PERIOD));
        const int row = (W * 3 + 3) & ~3;
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(row) * H, 0xEE);
        for (int k = 0; k < FRAMES; ++k) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    std::uint8_t* p = frame.data() + y * row + x * 3;
                    p[0] = static_cast<std::uint8_t>(blueOf(k));
                    p[1] = static_cast<std::uint8_t>(greenOf(y));
                    p[2] = static_cast<std::uint8_t>(redOf(x));
                }
            ASSERT_TRUE(out.writeFrame(frame.data()));
        }
        ASSERT_TRUE(out.close());
        // The window's passes add no time: only advance() moves the video.
        window->getUpdateContext()->pause = true;
        box = gui->getVideobox("video");
        ASSERT_NE(box, nullptr);
    }
    // ms of playing time in one update, then one frame drawn.
    void advance(unsigned ms)
    {
        window->getUpdateContext()->updateElapsedTime = ms;
        gui->update();
        const int drawn = window->frames;
        ASSERT_TRUE(pumpUntil([&] { return window->frames > drawn; }));
    }
    // Every pixel of the box against frame k: the count that differ.
    int mismatches(const pt::Capture& c, int k)
    {
        int bad = 0;
        for (int y = 0; y < 2 * H; ++y)
            for (int x = 0; x < 2 * W; ++x)
                bad += !near(c.rgb(boxX + x, boxY + y), {redOf(x / 2), greenOf(y / 2), blueOf(k)});
        return bad;
    }
    bool isBlack(const pt::Capture& c) { return c.rgb(boxX + 10, boxY + 5) == std::array<int, 3>{0, 0, 0}; }
    std::string clip;
    videobox* box = nullptr;
};

TEST_F(VideoboxDisplay, everyFrameShowsInItsRowsAndTheLoopShowsNoBlackFrame)
{
    ASSERT_TRUE(box->openFromFile(clip, "VIDEO_DISPLAY", W, H));
    // Opened and not playing: a black picture.
    advance(0);
    EXPECT_TRUE(isBlack(screen()));
    ASSERT_TRUE(box->play());
    advance(0);
    pt::Capture c = screen();
    pt::writeArtifact(c, "engine_gui_videobox", "frame0");
    EXPECT_EQ(mismatches(c, 0), 0);
    // The box covers its rectangle only.
    EXPECT_EQ(c.rgb(boxX - 1, boxY + 5), cleared);
    EXPECT_EQ(c.rgb(boxX + 2 * W, boxY + 5), cleared);
    EXPECT_EQ(c.rgb(boxX + 5, boxY + 2 * H), cleared);

    advance(40);
    advance(40);
    c = screen();
    pt::writeArtifact(c, "engine_gui_videobox", "frame2");
    EXPECT_EQ(mismatches(c, 2), 0) << "after 80 ms";
    for (int k = 3; k < FRAMES; ++k) {
        advance(40);
        EXPECT_EQ(mismatches(screen(), k), 0) << "frame " << k;
    }
    // 400 ms: the end is reached and the same update starts again.
    advance(40);
    c = screen();
    EXPECT_FALSE(isBlack(c));
    EXPECT_EQ(mismatches(c, 0), 0) << "at 400 ms";

    ASSERT_TRUE(box->stop());
    advance(10);
    EXPECT_TRUE(box->isStop());
    EXPECT_TRUE(isBlack(screen()));
}

} // namespace
