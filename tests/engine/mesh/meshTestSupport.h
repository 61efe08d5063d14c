// Helpers shared by the mesh tests: files in and out, console capture, a
// progress recorder and small meshes.
#pragma once

#include "engine/mesh/editMesh.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace meshtest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline fs::path tempFile(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / "mesh";
    fs::create_directories(dir);
    return dir / name;
}

#ifdef PLENVUE_SOURCE_DIR
// A sample scan of the repository's test data ("upper.stl", "lower.stl").
inline fs::path sampleScan(const std::string& name) { return fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans" / name; }
#endif

// Collects console lines for the life of the object.
struct consoleCapture {
    consoleCapture()
    {
        previous = VYR::SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~consoleCapture() { VYR::SYSTEM::setConsoleSink(previous); }
    std::vector<std::string> lines;
    VYR::SYSTEM::consoleSink previous;
};

// Records every value a reader or writer sets.
class progressRecorder : public VYR::SYSTEM::callBack {
public:
    bool setValue(float percentage) override
    {
        values.push_back(percentage);
        return VYR::SYSTEM::callBack::setValue(percentage);
    }
    std::vector<float> values;
};

// Appends little-endian fields to a byte string.
struct bytes {
    std::string s;
    bytes& u32(std::uint32_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    bytes& f32(float v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    bytes& raw(const std::string& t)
    {
        s += t;
        return *this;
    }
    bytes& u8(unsigned char v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
};

// Two triangles (0, 1, 2) and (2, 1, 3) over a unit square in z = 0.
inline void twoTriangles(VYR::MESH::editMesh& m)
{
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(0, 1, 0);
    m.addVertex(1, 1, 0);
    m.addTriangle(0, 1, 2, false);
    m.addTriangle(2, 1, 3, false);
}

inline std::vector<std::uint32_t> cornersOf(const VYR::MESH::editMesh& m, std::uint32_t p)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t k = 0; k < m.face[p].cornerCount; ++k)
        v.push_back(m.fv[m.face[p].firstCorner + k].vertex);
    return v;
}

} // namespace meshtest
