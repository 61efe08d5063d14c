// Fuzz target of the em2 reader: the input is a whole image. A refused image
// leaves the mesh exactly as it was; an accepted one gives a mesh whose
// corners all name vertices, and whose edges can be computed. Read under a
// bound, an accepted image never builds a mesh that costs more than it.
// Measured as it arrives, cut into pieces, the image gets the answer and the
// cost the whole image gets, also when bytes beyond its cost are bounded.
#include "engine/mesh/editMesh.h"
#include "engine/mesh/em2Measure.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    {
        std::uint64_t bytes = 0, geometry = 0;
        const bool whole = VYR::MESH::editMesh().measureEm2(data, size, 0, bytes, geometry);
        VYR::MESH::em2Measure measure(size);
        // Pieces of 1 to 16 bytes, the lengths taken from the input itself.
        bool fed = true;
        for (std::size_t at = 0, k = 0; fed && at < size; ++k) {
            const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[k % size] % 16);
            fed = measure.feed(data + at, piece);
            at += piece;
        }
        const bool pieces = fed && measure.finish();
        if (pieces != whole || (whole && (measure.bytes() != bytes || measure.geometryBytes() != geometry)))
            std::abort();
    }
    if (size > 0) {
        // With an allowance for bytes beyond the cost, taken from the input:
        // the same answer whole and in pieces, and an image passed holds no
        // more than its cost and the allowance.
        const std::uint64_t allowance = std::uint64_t(data[size - 1]) * 8;
        VYR::MESH::em2Measure whole(size), pieces(size);
        whole.refuseBytesBeyondCost(allowance);
        pieces.refuseBytesBeyondCost(allowance);
        const bool wholeOk = whole.feed(data, size) && whole.finish();
        bool fed = true;
        for (std::size_t at = 0, k = 0; fed && at < size; ++k) {
            const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[k % size] % 16);
            fed = pieces.feed(data + at, piece);
            at += piece;
        }
        if ((fed && pieces.finish()) != wholeOk || (wholeOk && size > whole.bytesOnceRead() + allowance))
            std::abort();
    }
    VYR::MESH::editMesh m;
    m.addVertex(1, 2, 3);
    m.addVertex(4, 5, 6);
    m.addTriangle(0, 1, 1, false);
    std::size_t offset = 0;
    const bool ok = m.parseEm2(data, size, offset);
    if (!ok) {
        if (m.vertexCount() != 2 || m.polygonCount() != 1 || m.cornerCount() != 3 || m.vert[1].position.y != 5
            || !m.auxFloatLayers.empty() || !m.auxByteLayers.empty() || !m.auxUintLayers.empty())
            std::abort();
        return 0;
    }
    for (const auto& p : m.face)
        if (std::uint64_t(p.firstCorner) + p.cornerCount > m.fv.size())
            std::abort();
    for (std::size_t p = 0; p < m.face.size(); ++p)
        for (std::uint32_t k = 0; k < m.face[p].cornerCount; ++k)
            if (m.fv[m.face[p].firstCorner + k].vertex >= m.vertexCount())
                std::abort();
    m.fitFlagArrays();
    m.computeEdges();
    m.computeFaceNormals();

    // A bound in the size of the inputs, so both answers come up.
    const std::uint64_t bound = 64 * std::uint64_t(size) + 4096;
    VYR::MESH::editMesh bounded;
    offset = 0;
    if (bounded.parseEm2(data, size, offset, bound)) {
        bounded.fitFlagArrays();
        if (bounded.openBytes() > bound)
            std::abort();
    }
    return 0;
}
