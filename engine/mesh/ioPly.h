// PLY files for the mesh classes: points, normals, colours, texture
// coordinates and triangle indices in, and the same written as an ASCII or
// big-endian binary PLY. Every call keeps its own state, so two files can be
// read at once on two threads.
//
// Readers answer a refused file with false and one console line naming the
// file and the reason, and leave the output lists empty; nothing exits the
// process. A "texture_file" named in an obj_info line is only checked for
// existence (a regular file, relative to the PLY's folder), never opened.
//
// Progress (when a callBack is given): readers 1 at the start, writers 0;
// every 5000 vertices 50 i / n, every 5000 faces 50 j / m + 50 (at least 1);
// 100 at the end.
#pragma once

#include "engine/core/color.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::IO::PLY {

class ioPly {
public:
    ioPly() = default;
    ioPly(const ioPly&) = default;
    virtual ~ioPly() = default;

    // Point form: one point (and, where the file has them, one normal, one
    // colour, one texture coordinate) per vertex; three indices per
    // triangle. A face that is not a triangle, or an index past the
    // vertices, refuses the file.
    static bool readPlyFromFile(const std::string& path, std::vector<MATH::point3<float>>& points,
        std::vector<MATH::point3<float>>& normals, std::vector<CORE::color>& colors,
        std::vector<MATH::point2<float>>& texCoords, std::vector<std::uint32_t>& indices, std::string& textureFile,
        SYSTEM::callBack* progress);
    // Flat form: 3 floats per point and normal, 4 bytes per colour, 2 floats
    // per texture coordinate; of a larger polygon the first three indices.
    static bool readPlyFromFile(const std::string& path, std::vector<float>& points, std::vector<float>& normals,
        std::vector<unsigned char>& colors, std::vector<float>& texCoords, std::vector<std::uint32_t>& indices,
        std::string& textureFile, SYSTEM::callBack* progress);
    // The point form over a byte span; texture files are looked for in
    // `folder`, `source` names the span in the console line.
    static bool readPlyFromMemory(const unsigned char* data, std::size_t size, const std::string& folder,
        std::vector<MATH::point3<float>>& points, std::vector<MATH::point3<float>>& normals,
        std::vector<CORE::color>& colors, std::vector<MATH::point2<float>>& texCoords,
        std::vector<std::uint32_t>& indices, std::string& textureFile, SYSTEM::callBack* progress,
        const std::string& source = "memory");

    // Counts without reading records: 3 x vertices values, 3 x faces
    // indices. Refuses counts the file cannot hold.
    static bool readPlyInfoFromFile(const std::string& path, unsigned& vertexValueCount, unsigned& indexCount,
        bool& hasNormals, bool& hasColors, bool& hasTexCoords, bool& textureFileMissing);
    // The same from the first headSize bytes of a file of fileSize bytes
    // (the header whole within them), for a reader that has not stored the
    // rest; `source` names the file in the console line. Texture files are
    // not looked for.
    static bool readPlyInfoFromHead(const unsigned char* head, std::size_t headSize, std::uint64_t fileSize,
        const std::string& source, unsigned& vertexValueCount, unsigned& indexCount, bool& hasNormals, bool& hasColors,
        bool& hasTexCoords);

    // Writes "vertex" (x y z, then nx ny nz, texture_u texture_v, red green
    // blue alpha for the lists that are not empty) and "face"
    // (vertex_indices, uchar count, int items). Binary is big-endian.
    static bool writePlyToFile(const std::string& path, const std::vector<MATH::point3<float>>& points,
        const std::vector<MATH::point3<float>>& normals, const std::vector<CORE::color>& colors,
        const std::vector<MATH::point2<float>>& texCoords, const std::vector<std::uint32_t>& indices, bool binary,
        SYSTEM::callBack* progress);
    static bool writePlyToFile(const std::string& path, const std::vector<float>& points,
        const std::vector<float>& normals, const std::vector<unsigned char>& colors,
        const std::vector<float>& texCoords, const std::vector<std::uint32_t>& indices, bool binary,
        SYSTEM::callBack* progress);
    // The file image in memory; false when a non-empty attribute list does
    // not hold one entry per point or an index is past the points.
    static bool encodePly(std::string& out, const std::vector<MATH::point3<float>>& points,
        const std::vector<MATH::point3<float>>& normals, const std::vector<CORE::color>& colors,
        const std::vector<MATH::point2<float>>& texCoords, const std::vector<std::uint32_t>& indices, bool binary,
        SYSTEM::callBack* progress);
};

} // namespace VYR::IO::PLY
