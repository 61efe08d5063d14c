// Render chunk layouts: which polygon, corner, edge or vertex goes into
// which chunk of at most chunkVertexLimit vertices, and where. The cache
// builders of the edit-mesh node fill the chunks from exactly these numbers.
// A chunk is closed only when what it holds reaches the limit, never by the
// mesh's own vertex count: the chunks of a surface number about its corners
// (or chunk vertices) over the limit, those of the edges and points their
// elements over it.
#include "engine/mesh/editMesh.h"

#include "engine/rendering/renderingContext.h"

#include <algorithm>

namespace VYR::MESH {

std::uint32_t editMesh::chunkCapacity() const { return std::clamp<std::uint32_t>(chunkVertexLimit, 1, 65535); }

void editMesh::layoutFaceChunks()
{
    fitFlagArrays();
    const std::uint32_t limit = chunkCapacity();
    std::uint32_t chunk = 0, used = 0;
    for (std::size_t p = 0; p < face.size(); ++p) {
        if (fflag[p] & FACE_DELETED)
            continue;
        polygonRecord& poly = face[p];
        const std::uint32_t n = poly.cornerCount;
        // A polygon of more corners than the limit gets a chunk of its own.
        if (used > 0 && used + n > limit) {
            ++chunk;
            used = 0;
        }
        poly.chunkId = static_cast<std::uint16_t>(chunk);
        for (std::uint32_t k = 0; k < n; ++k)
            fv[poly.firstCorner + k].chunkIndex = static_cast<std::uint16_t>(used++);
    }
    layoutCounters[CHUNK_SURFACE] = {chunk + 1, used, limit};
}

template <class Pred> void editMesh::layoutSharedVertexChunksWhere(Pred take)
{
    if (vert.empty()) {
        layoutCounters[CHUNK_SURFACE] = {0, 0, 0};
        return;
    }
    fitFaceFlags();
    const std::uint32_t limit = chunkCapacity();
    // map[v] = chunk-local index + 1 of v in the current chunk, 0 when not
    // in it; only the entries listed for the chunk are reset between chunks.
    std::vector<std::uint32_t> map(vert.size(), 0);
    std::vector<std::uint32_t> listed;
    std::uint32_t chunk = 0, used = 0;
    for (std::size_t p = 0; p < face.size(); ++p) {
        if (!take(fflag[p]))
            continue;
        polygonRecord& poly = face[p];
        const std::uint32_t n = poly.cornerCount;
        // Counts all n corners, shared or not: no chunk passes the limit.
        if (used > 0 && used + n > limit) {
            ++chunk;
            for (std::uint32_t v : listed)
                map[v] = 0;
            listed.clear();
            used = 0;
        }
        poly.chunkId = static_cast<std::uint16_t>(chunk);
        for (std::uint32_t k = 0; k < n; ++k) {
            cornerRecord& c = fv[poly.firstCorner + k];
            if (map[c.vertex] != 0) {
                c.chunkIndex = static_cast<std::uint16_t>(map[c.vertex] - 1);
            } else {
                listed.push_back(c.vertex);
                map[c.vertex] = used + 1;
                c.chunkIndex = static_cast<std::uint16_t>(used++);
            }
        }
    }
    layoutCounters[CHUNK_SURFACE] = {chunk + 1, used, limit};
}

void editMesh::layoutSharedVertexChunks()
{
    layoutSharedVertexChunksWhere([](unsigned char f) { return !(f & FACE_DELETED); });
}

void editMesh::layoutUnselectedFaceChunks()
{
    layoutSharedVertexChunksWhere([](unsigned char f) { return !(f & (FACE_DELETED | FACE_SELECTED)); });
}

void editMesh::layoutSelectedFaceChunks()
{
    // Deleted polygons never receive chunk space, selected or not.
    layoutSharedVertexChunksWhere([](unsigned char f) { return (f & FACE_SELECTED) && !(f & FACE_DELETED); });
}

void editMesh::layoutEdgeChunks()
{
    fitFlagArrays();
    if (vert.empty())
        return;
    // Two chunk vertices an edge.
    const std::uint32_t limit = chunkCapacity() & ~1u;
    if (limit == 0) {
        layoutCounters[CHUNK_EDGES].limit = 0;
        return;
    }
    std::uint32_t chunk = 0, used = 0;
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        if (used + 2 > limit) {
            ++chunk;
            used = 0;
        }
        used += 2;
    }
    layoutCounters[CHUNK_EDGES] = {chunk + 1, used, limit};
}

void editMesh::layoutSelectionChunks()
{
    fitFlagArrays();
    const std::uint32_t x = std::max(selectedCornerCount, selectedVertexCount);
    const std::uint32_t per = std::min(x, chunkCapacity());
    if (per == 0) {
        layoutCounters[CHUNK_OVERLAY] = {0, 0, 0};
        return;
    }
    const std::uint32_t last = selectedCornerCount % per;
    const std::uint32_t count = selectedCornerCount / per + (last != 0 ? 1 : 0);
    layoutCounters[CHUNK_OVERLAY] = {count, last, per};
}

void editMesh::layoutVertexChunks()
{
    if (vert.empty())
        return;
    fitVertexFlags();
    const std::uint32_t limit = chunkCapacity();
    // A point chunk holds at most `limit` vertices, so the k-th chunk starts
    // at live vertex k x limit.
    std::uint32_t chunk = 0, used = 0;
    for (std::size_t v = 0; v < vert.size(); ++v) {
        if (vflag[v] & VERTEX_DELETED)
            continue;
        if (used >= limit) {
            ++chunk;
            used = 0;
        }
        ++used;
    }
    layoutCounters[CHUNK_POINTS] = {chunk + 1, used, limit};
}

void editMesh::releaseRenderChunks(RENDERING::renderingContext* context)
{
    RENDERING::renderer* r = context ? context->getRenderer() : nullptr;
    auto& overlay = chunkLists[CHUNK_OVERLAY];
    for (auto& chunk : overlay) {
        if (!chunk)
            continue;
        if (r) {
            r->discardIndexBuffer(&chunk->indices);
            r->discardVertexBuffer(&chunk->vertices);
            r->discardVertexDeclaration(&chunk->declaration);
        }
        chunk.reset();
    }
    overlay.clear();
}

} // namespace VYR::MESH
