// The pieces of a splash screen: a BMP picture decoded, and a borderless,
// always-on-top window cut to a mask that shows it and is dragged by any
// point. Main thread only.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::window {

// Decodes a BMP held in memory into rows top-down, blue-green-red, width*3
// bytes each. False (one console line) when it is not a BMP SDL can read.
bool decodeBmp(const std::uint8_t* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& bgr);

// A shown window of the picture at (x, y) (screen, y down), cut to mask
// (one byte a pixel, 1 shows). Headless it is a record. 0 on failure.
win::HWND createShapedWindow(const std::string& title, int x, int y, int width, int height,
    const std::vector<std::uint8_t>& bgr, const std::vector<std::uint8_t>& mask);

} // namespace plat::window
