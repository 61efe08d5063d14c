// Builds 3DS chunk trees byte by byte for the reader's tests and fuzz seeds.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace chunk3ds {

inline void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void putFloat(std::string& out, float v) { put32(out, std::bit_cast<std::uint32_t>(v)); }

// A chunk of that id around the content; length overrides the true length.
inline std::string chunk(std::uint16_t id, const std::string& content, std::int64_t length = -1)
{
    std::string out;
    put16(out, id);
    put32(out, length < 0 ? static_cast<std::uint32_t>(content.size() + 6) : static_cast<std::uint32_t>(length));
    return out + content;
}

inline std::string vertexList(std::initializer_list<float> xyz)
{
    std::string out;
    put16(out, static_cast<std::uint32_t>(xyz.size() / 3));
    for (float v : xyz)
        putFloat(out, v);
    return chunk(0x4110, out);
}

inline std::string faceList(std::initializer_list<std::uint16_t> abc, const std::string& tail = "")
{
    std::string out;
    put16(out, static_cast<std::uint32_t>(abc.size() / 3));
    std::size_t k = 0;
    for (std::uint16_t v : abc) {
        put16(out, v);
        if (++k % 3 == 0)
            put16(out, 7); // face flags, dropped
    }
    return chunk(0x4120, out + tail);
}

// main > editor > object "name" > triangle mesh > parts
inline std::string file(const std::string& name, const std::string& meshParts)
{
    return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, name + std::string(1, '\0') + chunk(0x4100, meshParts))));
}

// A tetrahedron with texture coordinates and smoothing groups.
inline std::string tetrahedron()
{
    std::string uv;
    put16(uv, 4);
    for (float v : {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        putFloat(uv, v);
    std::string groups;
    for (std::uint32_t g : {1u, 1u, 2u, 4u})
        put32(groups, g);
    return file("tetra",
        vertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) + chunk(0x4140, uv)
            + faceList({0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2}, chunk(0x4150, groups)));
}

} // namespace chunk3ds
