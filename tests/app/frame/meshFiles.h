// Small mesh files for the frame's tests: a box as binary or ASCII STL.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace frame_testing {

// The corners of an axis-aligned box from the origin to (x, y, z), and its
// twelve facets.
inline const int boxFacets[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6},
    {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// The box as ASCII STL, with the text `number` in place of vertex coordinate
// `coordinate` (0 is the first vertex's x, 107 the last one's z).
inline bool writeBoxAsciiStl(
    const std::string& path, float x, float y, float z, int coordinate, const std::string& number)
{
    const float c[8][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0}, {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
    std::ofstream out(path, std::ios::binary);
    out << "solid box\n";
    int at = 0;
    for (const auto& face : boxFacets) {
        out << "facet normal 0 0 0\nouter loop\n";
        for (int corner : face) {
            out << "vertex";
            for (int k = 0; k < 3; ++k, ++at)
                out << ' ' << (at == coordinate ? number : std::to_string(c[corner][k]));
            out << '\n';
        }
        out << "endloop\nendfacet\n";
    }
    out << "endsolid box\n";
    return static_cast<bool>(out);
}

// The box as binary STL; with an offset, moved by it.
inline bool writeBoxStl(const std::string& path, float x, float y, float z, float ox = 0, float oy = 0, float oz = 0)
{
    const float x1 = ox + x, y1 = oy + y, z1 = oz + z;
    const float c[8][3] = {
        {ox, oy, oz}, {x1, oy, oz}, {x1, y1, oz}, {ox, y1, oz}, {ox, oy, z1}, {x1, oy, z1}, {x1, y1, z1}, {ox, y1, z1}};
    const auto& f = boxFacets;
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
