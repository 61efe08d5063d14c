// The splash screen: a borderless, always-on-top window that shows a
// picture centred on the screen, cut to the picture's outline (every pixel
// of the top-left pixel's colour is left out), and dragged with the mouse.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VYR::SYSTEM {

// The outline of a picture: one byte per pixel, rows top-down, 1 where the
// pixel shows and 0 where it has the top-left pixel's colour. bgr holds
// rows top-down of width*3 bytes (blue, green, red) each stride apart.
std::vector<std::uint8_t> splashOutline(const std::uint8_t* bgr, int width, int height, int stride);

class skin {
public:
    skin() = default;
    virtual ~skin();
    skin(const skin&) = delete;
    skin& operator=(const skin&) = delete;

    // Loads a BMP from a file or from the executable's bitmap resources.
    bool loadFromFile(const std::string& path);
    bool loadFromResource(int id);
    // Creates the shaped window, centred; 0 when it cannot be made.
    plat::win::HWND createWindow(const std::string& title);
    void destroyWindow();

    plat::win::HWND getHWnd() const { return hwnd; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    bool loadFromBytes(const std::uint8_t* data, std::size_t size);

    plat::win::HWND hwnd = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // top-down BGR, width*3 per row
};

} // namespace VYR::SYSTEM
