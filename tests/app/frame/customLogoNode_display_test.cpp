// The practice logo drawn by the real OpenGL renderer under Xvfb.
#include "app/frame/customLogoNode.h"

#include "engine/core/img.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace VYR;
using RENDERING::renderingContext;

namespace {

class CustomLogo : public testing_support::renderGLFixture {
protected:
    // A 100 x 40 logo: opaque red on the left half, transparent on the right.
    static fs::path writeLogo()
    {
        const fs::path folder = fs::temp_directory_path() / "program";
        fs::create_directories(folder);
        TEXTURE::img picture(100, 40, 32);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x) {
                uint8_t* p = picture.getPixelMemStart(x, y);
                const bool opaque = x < 50;
                p[0] = 0;                // blue
                p[1] = 0;                // green
                p[2] = opaque ? 255 : 0; // red
                p[3] = opaque ? 255 : 0; // alpha
            }
        }
        EXPECT_TRUE(picture.saveToFile((folder / "logo.png").string()));
        return folder;
    }

    // Clears the drawing area (width x height at the origin) to dark blue and
    // draws the logo node over it.
    void draw(renderingContext& context, customLogoNode& logo, int width, int height)
    {
        context.width = width;
        context.height = height;
        RENDERING::INSTANCING::renderTargetInstance target;
        target.set(0, "", 0, width, 0, height, CORE::color(0, 0, 64, 255), 1.0f, 0, true, true, false, true, true);
        logo.connect(&target, true);
        target.render(&context);
        logo.disconnectFromAllMaster();
    }

    static bool isRed(const std::array<int, 3>& rgb) { return rgb[0] > 240 && rgb[1] < 16 && rgb[2] < 16; }
    static bool isBackground(const std::array<int, 3>& rgb)
    {
        return rgb[0] < 16 && rgb[1] < 16 && std::abs(rgb[2] - 64) < 8;
    }
};

TEST_F(CustomLogo, sitsInTheTopRightCornerAtItsPixelSizeBlended)
{
    renderingContext context(&gl, nullptr);
    customLogoNode logo;
    EXPECT_FALSE(logo.loadCustomLogo(&context, (fs::temp_directory_path() / "empty").string() + "/"));
    EXPECT_FALSE(logo.isLoaded());
    ASSERT_TRUE(logo.loadCustomLogo(&context, writeLogo().string() + "/"));
    EXPECT_EQ(logo.getLogoWidth(), 100.0f);
    EXPECT_EQ(logo.getLogoHeight(), 40.0f);

    const struct {
        int width;
        int height;
    } views[] = {{clientWidth, clientHeight}, {300, 200}};
    for (const auto& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " x " << view.height);
        draw(context, logo, view.width, view.height);
        plat::testing::Capture capture;
        ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
        plat::testing::writeArtifact(capture, "app_frame", "customLogo" + std::to_string(view.width));
        const int left = view.width - 100;
        const int bottom = view.height - 40;
        // Opaque half: every corner pixel of it is the logo's.
        EXPECT_TRUE(isRed(capture.rgb(left, bottom)));
        EXPECT_TRUE(isRed(capture.rgb(left + 49, view.height - 1)));
        // Transparent half shows the background; so does everything outside.
        EXPECT_TRUE(isBackground(capture.rgb(left + 50, bottom)));
        EXPECT_TRUE(isBackground(capture.rgb(view.width - 1, view.height - 1)));
        EXPECT_TRUE(isBackground(capture.rgb(left - 1, view.height - 1)));
        EXPECT_TRUE(isBackground(capture.rgb(left, bottom - 1)));
    }
}

} // namespace
