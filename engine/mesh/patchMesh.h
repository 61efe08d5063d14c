// The mesh-container share of patch meshes: square sub-patches, each a
// regular grid of side 2^L + 1 for its level L, drawn by the patch mesh node
// of the editing library. Here: the data a patch mesh owns, the border index
// sequences of every grid level (patchBorderIndexTable), the builder of the
// grid triangle lists, and the two GPU batch records the node fills.
//
// Grid numbering: vertex (row r, column c) of a grid of side n is r * n + c.
#pragma once

#include "engine/core/color.h"
#include "engine/math/point3.h"
#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/system/limitSingleInstance.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::RENDERING {
class renderer;
class renderingContext;
} // namespace VYR::RENDERING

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
    // n x n positions; normals and colours on grids of their own sides (at
    // most n), sampled at the nearest of their vertices.
    std::vector<VYR::MATH::point3<float>> positions;
    std::vector<VYR::MATH::point3<float>> normals;
    std::uint16_t normalResolution = 0;
    std::vector<VYR::CORE::color> colors;
    std::uint16_t colorResolution = 0;
    // Written by the drawing: the grid is in a batch, at firstVertex.
    bool uploaded = false;
    // Set by the owner after changing positions or normals; the next draw
    // rewrites the grid's vertices in place and clears it.
    bool changed = false;
    std::uint32_t batch = 0;
    std::uint32_t firstVertex = 0;
};

// A patch: one grid (a single patch) or several sub-patch grids.
class patchSubPatch {
public:
    virtual ~patchSubPatch() = default;
    // 1: a single patch, drawn from grids[0]; above 1: split into the
    // sub-patch grids of grids; 0: nothing is drawn.
    std::uint8_t level = 1;
    std::vector<patchGrid> grids;
    bool isSingle() const { return level == 1; }
    bool isSplit() const { return level > 1; }
};

// A staging area of 16384 bytes and the vertex buffer it feeds: the slot
// table (4096 grid entries) of one batch of grids drawn with one call.
struct patchStagingBatch {
    static constexpr unsigned SLOTS = 4096;
    std::array<std::uint8_t, 16384> staging{};
    VYR::RENDERING::vertexBuffer vertices;
    VYR::RENDERING::vertexDeclaration declaration;
    unsigned count = 0;
    // The grid of every used slot.
    std::vector<patchGrid*> slots;
    bool sub = false;
};

// One border line of a patch: points of a border walk over its grids.
struct patchBorder {
    std::uint32_t patch = 0;
    std::uint32_t firstFloat = 0; // where its segments begin in the border buffer
    std::uint8_t kind = 0;        // border walk 0 .. 9
    std::uint32_t grid = 0;       // the grid of the patch the walk starts on
    std::uint16_t buffer = 0;
    std::uint8_t flags = 0; // REBUILD: its points must be gathered again
    static constexpr std::uint8_t REBUILD = 0x20;
};

// Line geometry the node caches: positions and colours (mask 0x10800).
struct patchGeometryBuffer {
    std::uint8_t cached[2] = {0, 0};
    VYR::RENDERING::vertexDeclaration declaration;
    VYR::RENDERING::vertexBuffer vertices;
    unsigned count = 0;
};

// A list an owner may hand to a patch mesh, in its holder.
struct patchListHolder {
    virtual ~patchListHolder() = default;
    std::vector<std::uint32_t> list;
};

class patchMesh {
public:
    patchMesh() = default;
    patchMesh(const patchMesh&) = delete;
    patchMesh& operator=(const patchMesh&) = delete;
    // Releases, in this order, the sub-patches, the staging batches, the
    // optional list when it is owned, the index buffers, the mapped file and
    // the other lists. The index buffers' GPU copies must have been discarded
    // by the node.
    virtual ~patchMesh();

    std::vector<std::unique_ptr<patchSubPatch>> subPatches;
    std::vector<std::unique_ptr<patchStagingBatch>> stagingBatches;
    // An optional list and its holder: deleted with the patch mesh only
    // when ownsOptionalList is set, else its owner's.
    patchListHolder* optionalList = nullptr;
    bool ownsOptionalList = false;
    // Index lists: 0 the full grid of the first single patch (level 1), 1
    // its cells of two by two vertices, 2 the full grid of the first split
    // one; buildPatchGridIndices refills them at every cacheBuffers. The
    // others are the node's.
    std::array<std::vector<std::uint32_t>, 16> indexLists;
    // The triangle lists every single-patch and every sub-patch grid is
    // drawn with: index lists 0 and 2.
    const std::vector<std::uint32_t>& gridIndices() const { return indexLists[0]; }
    const std::vector<std::uint32_t>& subGridIndices() const { return indexLists[2]; }
    // Released with the patch mesh; nothing fills it.
    VYR::SYSTEM::memoryMappedFile mappedFile;
    std::array<VYR::RENDERING::indexBuffer, 6> levelBuffers;
    std::array<VYR::RENDERING::indexBuffer, 15> gridBuffers;

    // --- drawing (the patch mesh node's) ---------------------------------------------------
    // Rebuilds the grid index lists (buildPatchGridIndices), then the
    // batches: the grids of all single patches, as many to a batch as fit
    // into 20000 vertices (at most 4096), then all sub-patch grids the same
    // way, each kind drawn with one shared index buffer of 32-bit indices
    // that repeats its grid list once a slot (a grid of another side than
    // the list's gets a slot but no vertices); then the border lines. False,
    // with everything built so far released and built left false, when the
    // renderer refuses an index list or a declaration.
    bool cacheBuffers(VYR::RENDERING::renderingContext* ctx);
    // Draws the batches (rewriting the changed grids first) and the borders.
    void draw(VYR::RENDERING::renderingContext* ctx);
    // Hands every GPU object to the renderer's discard lists; built false.
    void release(VYR::RENDERING::renderer* r);
    // The points of every border (or of the listed ones), in order.
    void collectBorderPoints();
    void collectChangedBorderPoints(const std::vector<patchBorder*>& changed);

    std::uint32_t singleBatchCount = 0;
    std::uint32_t patchesPerBatch = 0;
    std::uint32_t subPatchesPerBatch = 0;
    VYR::RENDERING::indexBuffer batchIndexBuffer, subBatchIndexBuffer;
    std::uint32_t batchIndexCount = 0, subBatchIndexCount = 0;
    bool hasSinglePatches = false, hasSubPatches = false;
    std::vector<patchBorder> borders;
    std::vector<std::unique_ptr<patchGeometryBuffer>> borderBuffers;
    std::uint32_t borderSegmentVertices = 2;
    std::uint32_t level = 1;
    bool built = false, showPatches = true, showBorders = false;
    // Per border, its gathered points.
    std::vector<std::vector<VYR::MATH::point3<float>>> borderPoints;

private:
    VYR::RENDERING::renderer* cachedOn = nullptr;
};

// Rebuilds index lists 0, 1 and 2 from the current sub-patches: 0 every
// cell of the first single patch's grid (side w, level 1) as the triangles
// (v0, v1, v2), (v3, v0, v2), 1 its cells of two by two vertices, 2 every
// cell of the first split patch's first grid; empty without such a patch or
// for a side below 2.
void buildPatchGridIndices(patchMesh& mesh);

} // namespace VYR::MESH
