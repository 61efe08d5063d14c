/*
 * Checks how the video box turns a movie file into a picture, using a clip whose pixels tell where
 * they came from: blue gives the frame, green the row and red the column. The fixture records that
 * clip and adds the box; a test opens the clip into a named texture, calls play and moves the
 * clock with tick before it looks at the picture. Opening comes before playing, because a box
 * without a clip refuses to play.
 */
#include "engine/gui/widgets/videobox.h"

#include "engine/mesh/aviWriter.h"
#include "guiTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace gui_testing {
namespace {

// Ten frames of 40 ms make a clip of 400 ms. The sizes keep the pattern within a byte, with 200 as
// the largest blue, 220 green and 237 red, and no channel is ever 0, so a clip pixel cannot be
// mistaken for black.
constexpr int W = 30, H = 8, FRAMES = 10, PERIOD = 40;

// Pixel (x, y) of frame k, y counted from the bottom: every frame, row and
// column differs.
unsigned char blueOf(int k) { return static_cast<unsigned char>(20 + 20 * k); }
unsigned char greenOf(int y) { return static_cast<unsigned char>(10 + 30 * y); }
unsigned char redOf(int x) { return static_cast<unsigned char>(5 + 8 * x); }

class videoboxTest : public guiFixture {
protected:
    // A failed assertion ends SetUp early and googletest then skips the test body, so the tests
    // may use box without a null check.
    void SetUp() override
    {
        guiFixture::SetUp();
        path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/clip.avi";
        VYR::IO::Avi out;
        ASSERT_TRUE(out.open(path, W, H, PERIOD));
        const int row = (W * 3 + 3) & ~3; // 92: two bytes of padding
        // The fill value 0xEE, 238, is one that none of the pattern functions returns, so padding
        // that slips into the pixels shows up as a mismatch.
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(row) * H, 0xEE);
        for (int k = 0; k < FRAMES; ++k) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    std::uint8_t* p = frame.data() + y * row + x * 3;
                    p[0] = blueOf(k), p[1] = greenOf(y), p[2] = redOf(x);
                }
            ASSERT_TRUE(out.writeFrame(frame.data()));
        }
        ASSERT_TRUE(out.close());
        box = gui->addVideobox("video", nullptr);
        ASSERT_NE(box, nullptr);
    }
    // The frame the picture shows, from a pixel in the middle; -1 for black.
    int shownFrame() const
    {
        const auto& pic = box->getPicture();
        const int bpp = box->getBitsPerPixel() / 8;
        // Row 3, pixel 4: a blue of 60 gives (60 - 20) / 20 = 2. The picture must hold at least
        // four rows of five pixels, so this suits an opened box only.
        const std::uint8_t* p = pic.data() + 3 * box->getRowBytes() + 4 * bpp;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0)
            return -1;
        return (p[0] - 20) / 20;
    }
    // Looks at the padding and, at 32 bits, the fourth byte too. An empty picture also counts as
    // black.
    bool isBlack() const
    {
        for (std::uint8_t b : box->getPicture())
            if (b != 0)
                return false;
        return true;
    }
    std::string path;
    videobox* box = nullptr;
};

TEST_F(videoboxTest, framesFollowTheUpdateClockAndLoopWithoutABlackFrame)
{
    ASSERT_TRUE(box->openFromFile(path, "VIDEO_TEX", W, H));
    ASSERT_TRUE(box->play());
    tick(0); // starts at frame 0
    EXPECT_EQ(shownFrame(), 0);
    tick(40);
    tick(40);
    EXPECT_EQ(box->getFrameIndex(), 2);
    EXPECT_EQ(shownFrame(), 2);
    // Two passes within one interval decode once.
    const int decodes = box->getDecodeCount();
    // The clock goes from 80 to 90 and 100 ms, still inside frame 2, which lasts until 120; the
    // next 20 ms reach frame 3.
    tick(10);
    tick(10);
    EXPECT_EQ(box->getDecodeCount(), decodes);
    tick(20);
    EXPECT_EQ(box->getDecodeCount(), decodes + 1);
    EXPECT_EQ(shownFrame(), 3);
    // At 400 ms the end is reached: the same update shows frame 0 again.
    for (int t = 160; t < 400; t += 40)
        tick(40);
    EXPECT_EQ(shownFrame(), 9);
    tick(40);
    EXPECT_TRUE(box->isPlay());
    EXPECT_EQ(box->getFrameIndex(), 0);
    EXPECT_EQ(shownFrame(), 0);
    tick(40);
    EXPECT_EQ(shownFrame(), 1);
}

TEST_F(videoboxTest, everyFrameLandsInUnskewedPaddedRows)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        // Each depth gets its own texture name, since a texture that already exists keeps its
        // depth.
        ASSERT_TRUE(box->openFromFile(path, "VIDEO_TEX_" + std::to_string(bits), W, H, bits));
        // 30 pixels of 3 bytes are 90, rounded up to a multiple of 4; 30 of 4 bytes are 120 and
        // need no padding.
        EXPECT_EQ(box->getRowBytes(), bits == 24 ? 92 : 120);
        box->play();
        for (int k = 0; k < FRAMES; ++k) {
            tick(k == 0 ? 0 : 40);
            const auto& pic = box->getPicture();
            const int bpp = bits / 8;
            bool same = true;
            for (int y = 0; y < H && same; ++y)
                for (int x = 0; x < W && same; ++x) {
                    const std::uint8_t* p = pic.data() + y * box->getRowBytes() + x * bpp;
                    same = p[0] == blueOf(k) && p[1] == greenOf(y) && p[2] == redOf(x) && (bpp == 3 || p[3] == 255);
                    EXPECT_TRUE(same) << "frame " << k << " x " << x << " y " << y;
                }
        }
    }
}

TEST_F(videoboxTest, scalesByNearestPixel)
{
    ASSERT_TRUE(box->openFromFile(path, "VIDEO_TEX", 60, 4));
    box->play();
    tick(0);
    const auto& pic = box->getPicture();
    const int row = box->getRowBytes();
    EXPECT_EQ(row, 180);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint8_t* p = pic.data() + y * row + x * 3;
            // The clip is doubled in width and halved in height: picture row 3 takes clip row 6,
            // green 190, and columns 58 and 59 both take column 29, red 237.
            ASSERT_EQ(p[1], greenOf(y * 2)) << x << ',' << y;
            ASSERT_EQ(p[2], redOf(x / 2)) << x << ',' << y;
        }
}

TEST_F(videoboxTest, stopClearsTheWholePictureAndPauseHolds)
{
    ASSERT_TRUE(box->openFromFile(path, "VIDEO_TEX", W, H));
    box->play();
    tick(0);
    tick(80);
    EXPECT_EQ(shownFrame(), 2);
    ASSERT_TRUE(box->pause());
    EXPECT_TRUE(box->isPause());
    // The 200 ms of the pause do not count towards the video: one 40 ms tick after play moves on
    // to frame 3.
    tick(200);
    EXPECT_EQ(shownFrame(), 2);
    ASSERT_TRUE(box->play());
    tick(40);
    EXPECT_EQ(shownFrame(), 3);

    ASSERT_TRUE(box->stop());
    tick(10);
    EXPECT_TRUE(box->isStop());
    EXPECT_TRUE(isBlack()); // the top rows too
    EXPECT_TRUE(box->isFrameDirty());
    box->play();
    tick(0);
    EXPECT_EQ(shownFrame(), 0);
}

TEST_F(videoboxTest, withoutLoopTheVideoStopsAtItsEnd)
{
    ASSERT_TRUE(box->openFromFile(path, "VIDEO_TEX", W, H));
    box->setLoop(false);
    box->play();
    tick(0);
    for (int i = 0; i < FRAMES; ++i)
        tick(40);
    tick(0);
    EXPECT_TRUE(box->isStop());
    EXPECT_TRUE(isBlack());
    tick(40);
    EXPECT_TRUE(box->isStop());
}

TEST_F(videoboxTest, aTextureTheStorageHoldsKeepsItsSizeAndDepth)
{
    ASSERT_TRUE(painter->createTexture("SHARED", 16, 4, 32));
    ASSERT_TRUE(box->openFromFile(path, "SHARED", W, H, 24));
    EXPECT_EQ(box->getPictureWidth(), 16);
    EXPECT_EQ(box->getPictureHeight(), 4);
    EXPECT_EQ(box->getBitsPerPixel(), 32);
    EXPECT_EQ(box->getRowBytes(), 64);
    box->play();
    tick(0);
    const std::uint8_t* p = box->getPicture().data() + 3 * 64 + 8 * 4; // x 8, y 3 of the source 30 x 8
    EXPECT_EQ(p[0], blueOf(0));
    EXPECT_EQ(p[1], greenOf(6));
    EXPECT_EQ(p[2], redOf(15));
    EXPECT_EQ(p[3], 255);
    // A new texture has the size asked for.
    ASSERT_TRUE(box->openFromFile(path, "OWN", 40, 6, 24));
    EXPECT_EQ(painter->textures["OWN"].width, 40);
    EXPECT_EQ(painter->textures["OWN"].bits, 24);
    // A texture of another depth cannot take frames.
    ASSERT_TRUE(painter->createTexture("GREY", 16, 4, 8));
    EXPECT_FALSE(box->openFromFile(path, "GREY", W, H));
    EXPECT_TRUE(box->getPicture().empty());
}

TEST_F(videoboxTest, refusedFilesAndSizesLeaveTheBoxIdle)
{
    const std::string bad = path + ".txt";
    std::ofstream(bad) << "RIFF but not really";
    EXPECT_FALSE(box->openFromFile(bad, "T", W, H));
    EXPECT_FALSE(box->openFromFile(path + ".missing", "T", W, H));
    EXPECT_FALSE(box->openFromFile(path, "T", 0, H));
    EXPECT_FALSE(box->openFromFile(path, "T", 100000, 100000));
    EXPECT_FALSE(box->openFromFile(path, "T", W, H, 16));
    // Refusal has to come before a texture is created, or the storage would keep one that no clip
    // fills.
    EXPECT_TRUE(painter->textures.empty());
    EXPECT_FALSE(box->play());
    EXPECT_FALSE(box->pause());
    EXPECT_TRUE(box->isStop());
    tick(40);
    EXPECT_TRUE(box->getPicture().empty());
}

} // namespace
} // namespace gui_testing
