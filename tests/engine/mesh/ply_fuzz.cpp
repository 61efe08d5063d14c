// Fuzz target of the PLY reader: the input is a whole file. Refused input
// gives false and empty lists; accepted input only names existing vertices.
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
    return 0;
}
