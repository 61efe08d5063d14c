// Fuzz target of the 3DS chunk reader: any input gives true or false, with
// every face naming a vertex of its mesh when it is true.
#include "engine/mesh/io3ds.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<VYR::IO::mesh3ds> meshes;
    if (VYR::IO::io3ds::readFromMemory(data, size, meshes))
        for (const auto& m : meshes)
            for (std::uint32_t index : m.faces)
                if (index >= m.vertexCount())
                    std::abort();
    return 0;
}
