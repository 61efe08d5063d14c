// Fuzz target of the PLY reader: the input is a whole file. Refused input
// gives false and empty lists; accepted input only names existing vertices.
// The header's counts read from the first bytes alone are those of the
// whole file, whenever those bytes hold the header.
#include "engine/mesh/ioPly.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    std::vector<VYR::MATH::point3<float>> points, normals;
    std::vector<VYR::CORE::color> colors;
    std::vector<VYR::MATH::point2<float>> tex;
    std::vector<std::uint32_t> indices;
    std::string texture;
    const bool ok = VYR::IO::PLY::ioPly::readPlyFromMemory(
        data, size, "/nonexistent", points, normals, colors, tex, indices, texture, nullptr, "fuzz");
    if (!ok && (!points.empty() || !indices.empty()))
        std::abort();
    if (ok) {
        if (indices.size() % 3 != 0)
            std::abort();
        for (std::uint32_t i : indices)
            if (i >= points.size())
                std::abort();
        if ((!normals.empty() && normals.size() != points.size())
            || (!colors.empty() && colors.size() != points.size()))
            std::abort();
    }
    struct counts {
        bool ok = false;
        unsigned values = 0, indices = 0;
        bool normals = false, colors = false, tex = false;
        bool operator==(const counts&) const = default;
    };
    auto head = [&](std::size_t n) {
        counts c;
        c.ok = VYR::IO::PLY::ioPly::readPlyInfoFromHead(
            data, n, size, "fuzz", c.values, c.indices, c.normals, c.colors, c.tex);
        return c;
    };
    const counts whole = head(size);
    for (const std::size_t n : {size / 2, size - size / 8, size > 0 ? size - 1 : 0}) {
        const counts part = head(n);
        if (part.ok && !(part == whole))
            std::abort();
    }
    return 0;
}
