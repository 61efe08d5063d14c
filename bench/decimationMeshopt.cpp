// meshoptimizer's simplifier, for the decimation benchmark.
#include "bench/meshProcessingPeers.h"

#include <meshoptimizer.h>

namespace VYR::BENCH {

// Simplifies the index buffer first, with vertices left where they are, then drops the unused
// vertices and renumbers the rest for the output arrays. An empty result returns false.
bool meshoptDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out)
{
    // The simplifier needs room for the full input index count, whatever the target.
    std::vector<unsigned> result(in.indices.size());
    const std::size_t n = meshopt_simplify(result.data(), in.indices.data(), in.indices.size(), in.xyz.data(),
        in.vertexCount(), 3 * sizeof(float), std::size_t(targetFaces) * 3, 1.0f, 0, nullptr);
    result.resize(n);
    // Compact the vertices the result uses.
    std::vector<unsigned> remap(in.vertexCount());
    // Numbers vertices by first use: indices 7, 2, 9 become 0, 1, 2, and used is 3. Both remap
    // calls below depend on this table.
    const std::size_t used = meshopt_optimizeVertexFetchRemap(remap.data(), result.data(), n, in.vertexCount());
    out.indices.resize(n);
    meshopt_remapIndexBuffer(out.indices.data(), result.data(), n, remap.data());
    out.xyz.resize(used * 3);
    meshopt_remapVertexBuffer(out.xyz.data(), in.xyz.data(), in.vertexCount(), 3 * sizeof(float), remap.data());
    return n > 0;
}

} // namespace VYR::BENCH
