/*
 * Decodes a BMP into packed pixels, derives a cut-out mask from them and passes both to the
 * platform layer, which builds the splash window. A load has to succeed before createWindow, since
 * the window takes its size and picture from the last one that did. The object owns the window
 * handle and destroys the window with itself.
 */
#include "engine/system/skin.h"

#include "platform/res/res.h"
#include "platform/window/splash.h"
#include "platform/window/window.h"

#include <fstream>
#include <iterator>

namespace VYR::SYSTEM {

std::vector<std::uint8_t> splashOutline(const std::uint8_t* bgr, int width, int height, int stride)
{
    // A zero or negative side counts as 0, so the mask comes out empty and the function returns
    // before bgr is read; bgr may then be null.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), 1);
    if (mask.empty())
        return mask;
    const std::uint8_t* key = bgr; // the top-left pixel's colour is cut out
    // Every column takes part, whatever the width.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bgr + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Three bytes a pixel: with stride 12, x = 3 in row 2 starts at byte 2 * 12 + 3 * 3 =
            // 33.
            const std::uint8_t* p = row + x * 3;
            if (p[0] == key[0] && p[1] == key[1] && p[2] == key[2])
                mask[static_cast<std::size_t>(y) * width + x] = 0;
        }
    }
    return mask;
}

skin::~skin() { destroyWindow(); }

bool skin::loadFromBytes(const std::uint8_t* data, std::size_t size)
{
    int w = 0, h = 0;
    std::vector<std::uint8_t> bgr;
    // Decodes into locals, so a failed load leaves the earlier picture and its size as they were.
    if (!plat::window::decodeBmp(data, size, w, h, bgr))
        return false;
    width = w;
    height = h;
    pixels = std::move(bgr);
    return true;
}

bool skin::loadFromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return loadFromBytes(bytes.data(), bytes.size());
}

bool skin::loadFromResource(int id)
{
    const plat::res::handle resource = plat::res::find(static_cast<unsigned>(id & 0xFFFF), "BITMAP");
    const unsigned char* bytes = plat::res::data(resource);
    if (!bytes)
        return false;
    return loadFromBytes(bytes, plat::res::size(resource));
}

plat::win::HWND skin::createWindow(const std::string& title)
{
    const plat::win::POINT screen = plat::window::screenSize();
    // A screen 1920 wide and a picture 400 wide give x = 760; a picture wider than the screen
    // gives a negative x, so both sides overhang.
    const int x = (static_cast<std::int16_t>(screen.x) - width) / 2;
    const int y = (static_cast<std::int16_t>(screen.y) - height) / 2;
    const auto mask = splashOutline(pixels.data(), width, height, width * 3);
    hwnd = plat::window::createShapedWindow(title, x, y, width, height, pixels, mask);
    return hwnd;
}

void skin::destroyWindow()
{
    if (hwnd)
        plat::window::destroyWindow(hwnd);
    // Zeroed so that the destructor, after an explicit call, does not destroy the window twice.
    hwnd = 0;
}

} // namespace VYR::SYSTEM
