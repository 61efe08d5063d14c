// Fuzz target of the raw edit-mesh reader: the input is a whole image. A
// refused image leaves the mesh as it was; an accepted one is rebuilt with
// edges, adjacency and normals.
#include "engine/mesh/editMesh.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    VYR::MESH::editMesh m;
    m.addVertex(1, 2, 3);
    std::size_t offset = 0;
    const bool ok = m.parseRaw(data, size, offset);
    if (!ok && (m.vertexCount() != 1 || m.vert[0].position.z != 3 || offset != 0))
        std::abort();
    if (ok && (offset > size || m.vertexEdgeAdjacencyDirty))
        std::abort();
    return 0;
}
