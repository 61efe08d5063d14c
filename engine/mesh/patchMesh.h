// The mesh-container share of patch meshes: square sub-patches, each a
// regular grid of side 2^L + 1 for its level L, drawn by the patch mesh node
// of the editing library. Here: the data a patch mesh owns, the border index
// sequences of every grid level (patchBorderIndexTable), the builder of the
// grid triangle lists, and the two GPU batch records the node fills.
//
// Grid numbering: vertex (row r, column c) of a grid of side n is r * n + c.
#pragma once

#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::MESH {

// Border walks per level L = 0..8 (n = 2^L + 1): lists 0..7 walk one side of
// the grid (0 bottom row right to left, 1 left column bottom to top, 2 top
// row left to right, 3 right column top to bottom, 4..7 the same sides the
// other way), lists 8 and 9 the path over two grids of the level below (the
// right column of the first, then the top row of the second from its second
// column; 9 is 8 reversed). Built before main runs, read-only afterwards.
class patchBorderIndexTable {
public:
    static constexpr unsigned lists = 10;
    static constexpr unsigned levels = 9;
    // Entry m of list k at level L; k < 10, L < 9, m < 2^L + 1.
    static std::uint32_t get(unsigned list, unsigned level, unsigned m) { return table()[list][level][m]; }
    static const std::vector<std::uint32_t>& list(unsigned list, unsigned level) { return table()[list][level]; }

    using lists_t = std::array<std::array<std::vector<std::uint32_t>, levels>, lists>;
    static const lists_t& table();
};

struct patchGrid {
    std::uint16_t resolution = 0; // side n of the grid
};

class patchSubPatch {
public:
    virtual ~patchSubPatch() = default;
    std::uint8_t level = 0;
    std::vector<patchGrid> grids;
};

// A staging area of 16384 bytes and the vertex buffer it feeds.
struct patchStagingBatch {
    std::array<std::uint8_t, 16384> staging{};
    VYR::RENDERING::vertexBuffer vertices;
    VYR::RENDERING::vertexDeclaration declaration;
    unsigned count = 0;
};

// Line geometry the node caches: positions and colours (mask 0x10800).
struct patchGeometryBuffer {
    std::uint8_t cached[2] = {0, 0};
    VYR::RENDERING::vertexDeclaration declaration;
    VYR::RENDERING::vertexBuffer vertices;
    unsigned count = 0;
};

class patchMesh {
public:
    patchMesh() = default;
    patchMesh(const patchMesh&) = delete;
    patchMesh& operator=(const patchMesh&) = delete;
    // The index buffers' GPU copies must have been discarded by the node.
    virtual ~patchMesh() = default;

    std::vector<std::unique_ptr<patchSubPatch>> subPatches;
    std::vector<std::unique_ptr<patchStagingBatch>> stagingBatches;
    // Index lists: 0 the full grid of the first level-1 sub-patch, 1 its
    // cells of two by two vertices, 2 the full grid of the first deeper
    // sub-patch; the others are the node's.
    std::array<std::vector<std::uint32_t>, 16> indexLists;
    std::array<VYR::RENDERING::indexBuffer, 6> levelBuffers;
    std::array<VYR::RENDERING::indexBuffer, 15> gridBuffers;
};

// Rebuilds index lists 0, 1 and 2 from the current sub-patches.
void buildPatchGridIndices(patchMesh& mesh);

} // namespace VYR::MESH
