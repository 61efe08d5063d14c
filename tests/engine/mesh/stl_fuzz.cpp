// Fuzz target of the STL reader: the input is a whole file. Refused input
// must give false and leave the lists as they were; accepted input gives
// three points per normal, and the box grown from them has finite corners
// whatever numbers the file holds. The welding reader accepts the same
// files, and its points at its indices are the plain reader's corners, bit
// for bit, each point first used by the corner that added it, no two alike.
#include "engine/math/axisAlignedBox3.h"
#include "engine/mesh/ioStl.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <array>
#include <cstring>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    VYR::IO::STL::ioStl::points v{{7, 7, 7}}, n;
    const bool ok = VYR::IO::STL::ioStl::readStlFromMemory(data, size, v, n, nullptr, "fuzz");
    if (!ok && (v.size() != 1 || !n.empty()))
        std::abort();
    if (ok && v.size() != 1 + 3 * n.size())
        std::abort();
    VYR::MATH::axisAlignedBox3<float> box;
    for (const auto& p : v)
        box.add(p);
    if (!box.minimum.isFinite() || !box.maximum.isFinite())
        std::abort();

    VYR::IO::STL::ioStl::points w{{7, 7, 7}};
    std::vector<std::uint32_t> indices{0};
    const bool welded = VYR::IO::STL::ioStl::readWeldedStlFromMemory(data, size, w, indices, nullptr, "fuzz");
    if (welded != ok)
        std::abort();
    if (!ok) {
        if (w.size() != 1 || indices.size() != 1)
            std::abort();
        return 0;
    }
    if (indices.size() != v.size() || w.size() > v.size())
        std::abort();
    std::uint32_t next = 1;
    for (std::size_t k = 1; k < indices.size(); ++k) {
        const std::uint32_t i = indices[k];
        if (i == 0 || i > next || i >= w.size() || std::memcmp(&w[i], &v[k], sizeof w[i]) != 0)
            std::abort();
        next += i == next;
    }
    if (next != w.size())
        std::abort();
    // No two welded points share their bytes.
    std::set<std::array<unsigned char, sizeof w[0]>> seen;
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::array<unsigned char, sizeof w[0]> bytes;
        std::memcpy(bytes.data(), &w[i], bytes.size());
        if (!seen.insert(bytes).second)
            std::abort();
    }
    return 0;
}
