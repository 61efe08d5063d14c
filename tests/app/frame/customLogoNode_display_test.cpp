// The practice logo drawn by the real OpenGL renderer under Xvfb.
#include "app/frame/customLogoNode.h"

#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <zlib.h>

namespace fs = std::filesystem;
using namespace VYR;
using RENDERING::renderingContext;

namespace {

// The bytes of a PNG file of RGBA pixels, put together by hand: the format
// stores the top row first, so which way is up is the file's own word.
std::string pngFile(int width, int height, const std::function<std::array<uint8_t, 4>(int x, int row)>& pixel)
{
    std::string raw;
    for (int row = 0; row < height; ++row) {
        raw.push_back('\0'); // no filter
        for (int x = 0; x < width; ++x)
            for (uint8_t c : pixel(x, row))
                raw.push_back(static_cast<char>(c));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size())),
        Z_OK);
    packed.resize(packedSize);
    std::string file("\x89PNG\r\n\x1a\n", 8);
    const auto bigEndian = [](std::string& to, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.push_back(static_cast<char>(v >> shift));
    };
    const auto chunk = [&](const char* type, const std::string& data) {
        bigEndian(file, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        file += body;
        bigEndian(
            file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string header;
    bigEndian(header, static_cast<uint32_t>(width));
    bigEndian(header, static_cast<uint32_t>(height));
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits a sample, RGBA, deflate, filter 0, no interlace
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return file;
}

class CustomLogo : public testing_support::renderGLFixture {
protected:
    // A 100 x 40 logo: on the left half, opaque red in the top 10 rows and
    // opaque green below them; transparent on the right half. Upside down
    // or mirrored, it draws differently.
    static fs::path writeLogo()
    {
        const fs::path folder = fs::temp_directory_path() / "program";
        fs::create_directories(folder);
        const std::string png = pngFile(100, 40, [](int x, int row) -> std::array<uint8_t, 4> {
            if (x >= 50)
                return {0, 0, 0, 0};
            return row < 10 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
        });
        std::ofstream(folder / "logo.png", std::ios::binary) << png;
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
    static bool isGreen(const std::array<int, 3>& rgb) { return rgb[0] < 16 && rgb[1] > 240 && rgb[2] < 16; }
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
        const int top = view.height - 1;
        // Opaque half, the right way up: red along the top, green below.
        EXPECT_TRUE(isRed(capture.rgb(left, top)));
        EXPECT_TRUE(isRed(capture.rgb(left + 49, top - 9)));
        EXPECT_TRUE(isGreen(capture.rgb(left + 49, top - 10)));
        EXPECT_TRUE(isGreen(capture.rgb(left, bottom)));
        int red = 0, green = 0;
        for (int y = bottom; y <= top; ++y)
            for (int x = left; x < left + 50; ++x) {
                red += isRed(capture.rgb(x, y)) && y > top - 10;
                green += isGreen(capture.rgb(x, y)) && y <= top - 10;
            }
        EXPECT_EQ(red, 50 * 10);
        EXPECT_EQ(green, 50 * 30);
        // Transparent half shows the background; so does everything outside.
        EXPECT_TRUE(isBackground(capture.rgb(left + 50, bottom)));
        EXPECT_TRUE(isBackground(capture.rgb(view.width - 1, view.height - 1)));
        EXPECT_TRUE(isBackground(capture.rgb(left - 1, view.height - 1)));
        EXPECT_TRUE(isBackground(capture.rgb(left, bottom - 1)));
    }
}

} // namespace
