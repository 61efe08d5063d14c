// Builds ".orthoipad" files byte by byte for the tests and the fuzz corpus,
// and records where each field starts so a file can be cut at any boundary.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace casetest {

struct ipadModel {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
    // Counts written instead of the true ones; -1 keeps the truth.
    std::int64_t declaredVertices = -1;
    std::int64_t declaredFaces = -1;
};

struct ipadFile {
    std::int32_t magic = 1269907;
    ipadModel upper;
    ipadModel lower;
    std::array<std::string, 7> strings{"C-00012", "Surgery", "Doctor", "Patient", "Address", "City", "Country"};
    // Lengths written instead of the true ones (index into strings).
    std::array<std::int64_t, 7> declaredLengths{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 16> upperTransform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    std::array<float, 16> lowerTransform{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, -2, -3, 1};
    // Zero bytes appended until the file has this size.
    std::size_t padTo = 1024;
};

inline void putU32(std::string& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

inline void putF32(std::string& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

// The file's bytes; boundaries (when given) gets the offset of every field.
inline std::string ipadBytes(const ipadFile& file, std::vector<std::size_t>* boundaries = nullptr)
{
    std::string out;
    auto mark = [&] {
        if (boundaries)
            boundaries->push_back(out.size());
    };
    mark();
    putU32(out, static_cast<std::uint32_t>(file.magic));
    for (const ipadModel* m : {&file.upper, &file.lower}) {
        mark();
        putU32(out, static_cast<std::uint32_t>(m->declaredVertices >= 0 ? m->declaredVertices : m->vertices.size()));
        mark();
        putU32(out, static_cast<std::uint32_t>(m->declaredFaces >= 0 ? m->declaredFaces : m->faces.size()));
        for (const auto& v : m->vertices) {
            mark();
            for (float c : v)
                putF32(out, c);
        }
        for (const auto& f : m->faces) {
            mark();
            for (std::uint32_t c : f)
                putU32(out, c);
        }
    }
    for (std::size_t k = 0; k < 7; ++k) {
        mark();
        const std::int64_t length = file.declaredLengths[k] != -1 ? file.declaredLengths[k]
                                                                  : static_cast<std::int64_t>(file.strings[k].size());
        putU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(length)));
        mark();
        out += file.strings[k];
    }
    for (const auto* t : {&file.upperTransform, &file.lowerTransform}) {
        mark();
        for (float v : *t)
            putF32(out, v);
    }
    mark();
    if (out.size() < file.padTo)
        out.append(file.padTo - out.size(), '\0');
    return out;
}

// A tetrahedron upper model (vertex 0 at the origin) and a triangle lower one.
inline ipadFile sampleIpadFile()
{
    ipadFile file;
    file.upper.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    file.upper.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    file.lower.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    file.lower.faces = {{0, 1, 2}};
    return file;
}

} // namespace casetest
