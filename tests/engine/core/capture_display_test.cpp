// Snapshots of a real GL frame under Xvfb.
#include <GL/glew.h>

#include "engine/core/FCBackBufferCapture.h"
#include "engine/core/img.h"
#include "tests/support/displayFixture.h"

namespace {

class captureDisplay : public plat::testing::DisplayFixture { };

// Clears the frame to red with a blue lower-left 40 x 30 block.
void paintFrame()
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 40, 30);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(captureDisplay, aClearedFrameCapturesAsABottomUpTwentyFourBitPicture)
{
    paintFrame();
    FCBackBufferCapture source;
    VYR::TEXTURE::img shot;
    // 50 x 50 from the lower-left corner: the bottom-left 40 x 30 is blue.
    ASSERT_TRUE(shot.takeSnapShot(source, 0, 0, 50, 50));
    EXPECT_EQ(shot.getWidth(), 50);
    EXPECT_EQ(shot.getHeight(), 50);
    EXPECT_EQ(shot.getColorBits(), 24);
    plat::testing::Capture artifact{shot.getWidth(), shot.getHeight(),
        std::vector<uint8_t>(shot.getMemStart(), shot.getMemStart() + shot.getPicture().imageBytes())};
    plat::testing::writeArtifact(artifact, "engine_core", "snapshot");
    const uint8_t* bottomLeft = shot.getPixelMemStart(0, 0);
    EXPECT_EQ(bottomLeft[0], 255) << "blue";
    EXPECT_EQ(bottomLeft[2], 0);
    const uint8_t* aboveBlock = shot.getPixelMemStart(10, 35);
    EXPECT_EQ(aboveBlock[0], 0);
    EXPECT_EQ(aboveBlock[2], 255) << "red";
    const uint8_t* rightOfBlock = shot.getPixelMemStart(45, 5);
    EXPECT_EQ(rightOfBlock[2], 255);
    // The picture's top row (last in memory) is the frame's row 49.
    EXPECT_EQ(shot.getPicture().pixelAddress(0, 49), bottomLeft);
}

TEST_F(captureDisplay, anEmptyRectangleFailsAndKeepsThePicture)
{
    paintFrame();
    FCBackBufferCapture source;
    VYR::TEXTURE::img shot(4, 4, 24);
    EXPECT_FALSE(shot.takeSnapShot(source, FCRect{10, 10, 10, 40}));
    EXPECT_FALSE(shot.takeSnapShot(source, 5, 5, 0, 3));
    EXPECT_EQ(shot.getWidth(), 4);
}

} // namespace
