// Small mesh files for the frame's tests: a box as binary STL.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace frame_testing {

// An axis-aligned box from the origin to (x, y, z), twelve facets.
inline bool writeBoxStl(const std::string& path, float x, float y, float z)
{
    const float c[8][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0}, {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
        {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const std::uint32_t count = 12;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& face : f) {
        const float normal[3] = {0, 0, 0};
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int corner : face)
            out.write(reinterpret_cast<const char*>(c[corner]), 12);
        const std::uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    return static_cast<bool>(out);
}

} // namespace frame_testing
