// Reader of the chunk structure of 3DS files: the triangle meshes of the
// editor data (named objects holding vertex lists, texture coordinates, face
// lists and smoothing groups). A 3DS file is a tree of chunks, each a 16-bit
// id and a 32-bit length counting its 6 header bytes, little-endian.
//
// The files come from outside, so nothing in them is trusted: every chunk
// must lie inside its parent and the file, every count must fit its chunk,
// and every face must name vertices the mesh has. A file that breaks any of
// these is refused (false and one console line) and the output keeps what
// it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VYR::IO {

// One triangle mesh of a 3DS file.
struct mesh3ds {
    std::string name;                           // the named object's name
    std::vector<float> vertices;                // x, y, z per vertex
    std::vector<float> textureCoordinates;      // u, v per vertex, v flipped to 1 - v
    std::vector<std::uint32_t> faces;           // three vertex indices per face
    std::vector<std::uint32_t> smoothingGroups; // one per face, or empty

    std::size_t vertexCount() const { return vertices.size() / 3; }
    std::size_t faceCount() const { return faces.size() / 3; }
};

class io3ds {
public:
    // Chunk ids the reader follows.
    enum CHUNK : std::uint16_t {
        MAIN = 0x4D4D,
        EDITOR = 0x3D3D,
        OBJECT = 0x4000,
        TRIANGLE_MESH = 0x4100,
        VERTEX_LIST = 0x4110,
        FACE_LIST = 0x4120,
        TEXTURE_COORDINATES = 0x4140,
        SMOOTHING_GROUPS = 0x4150,
    };

    // Replaces meshes with the file's meshes in file order.
    static bool readFromMemory(const void* data, std::size_t length, std::vector<mesh3ds>& meshes);
    static bool readFromFile(const std::string& path, std::vector<mesh3ds>& meshes);
};

} // namespace VYR::IO
