// The patch mesh's GPU side: grids packed into shared-index batches,
// changed grids rewritten in place, and the border lines.
#include "engine/mesh/patchMesh.h"

#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace VYR::MESH {

using RENDERING::renderer;
using VD = RENDERING::vertexDeclaration;
using point3f = MATH::point3<float>;

namespace {

constexpr int BATCH_MASK = VD::VC_POS3F | VD::VC_NOR3F | VD::VC_COL4B; // 0x12800
constexpr int BORDER_MASK = VD::VC_POS3F | VD::VC_COL4B;               // 0x10800
constexpr std::uint32_t BATCH_VERTICES = 20000;

// The value of a side-m grid at the vertex nearest to (r, c) of a side-n grid.
template <class T>
const T* sampled(const std::vector<T>& values, std::uint32_t m, std::uint32_t n, std::uint32_t r, std::uint32_t c)
{
    if (m == 0 || values.size() < std::size_t(m) * m)
        return nullptr;
    if (n > 1 && m != n) {
        r = (r * (m - 1) + (n - 1) / 2) / (n - 1);
        c = (c * (m - 1) + (n - 1) / 2) / (n - 1);
    }
    return &values[std::size_t(std::min(r, m - 1)) * m + std::min(c, m - 1)];
}

// The grid's positions, normals and colours (alpha 127) as vertex arrays.
void gridVertices(const patchGrid& g, std::vector<point3f>& p, std::vector<point3f>& n, std::vector<CORE::color>& c)
{
    const std::uint32_t side = g.resolution;
    p.assign(std::size_t(side) * side, point3f{0, 0, 0});
    n.assign(p.size(), point3f{0, 0, 1});
    c.assign(p.size(), CORE::color(255, 255, 255, 127));
    for (std::uint32_t r = 0; r < side; ++r)
        for (std::uint32_t k = 0; k < side; ++k) {
            const std::size_t i = std::size_t(r) * side + k;
            if (i < g.positions.size())
                p[i] = g.positions[i];
            if (const point3f* v = sampled(g.normals, g.normalResolution, side, r, k))
                n[i] = *v;
            if (const CORE::color* v = sampled(g.colors, g.colorResolution, side, r, k)) {
                c[i] = *v;
                c[i].a = 127;
            }
        }
}

// Writes count elements into a locked component at first.
template <class T>
bool writeLocked(renderer* r, RENDERING::vertexBuffer& b, int component, std::uint32_t first, const std::vector<T>& v)
{
    void* data = nullptr;
    if (!r->lockVertexBufferElement(&b, static_cast<VD::VERTEX_COMPONENTS>(component), data) || !data)
        return false;
    std::memcpy(static_cast<T*>(data) + first, v.data(), v.size() * sizeof(T));
    r->unlockVertexBufferElement(&b, static_cast<VD::VERTEX_COMPONENTS>(component));
    return true;
}

std::uint32_t sizeClass(std::uint32_t side)
{
    std::uint32_t L = 0;
    while (L + 1 < patchBorderIndexTable::levels && (1u << L) + 1 < side)
        ++L;
    return L;
}

} // namespace

void patchMesh::release(renderer* r)
{
    if (!r)
        r = cachedOn;
    if (r) {
        for (auto& b : stagingBatches) {
            r->addVertexBufferToDiscardList(&b->vertices);
            r->addVertexDeclarationToDiscardList(&b->declaration);
        }
        r->addIndexBufferToDiscardList(&batchIndexBuffer);
        r->addIndexBufferToDiscardList(&subBatchIndexBuffer);
        for (auto& b : borderBuffers) {
            r->addVertexBufferToDiscardList(&b->vertices);
            r->addVertexDeclarationToDiscardList(&b->declaration);
        }
    }
    stagingBatches.clear();
    borderBuffers.clear();
    for (auto& p : subPatches)
        if (p)
            for (patchGrid& g : p->grids)
                g.uploaded = false;
    singleBatchCount = 0;
    hasSinglePatches = hasSubPatches = false;
    built = false;
    cachedOn = nullptr;
}

bool patchMesh::cacheBuffers(RENDERING::renderingContext* ctx)
{
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!r || subPatches.empty())
        return false;
    release(r);
    cachedOn = r;
    buildPatchGridIndices(*this);

    // The grids in patch order: the first of each single patch, every one of
    // each split patch. The first of each kind has the side its list was
    // built for.
    std::vector<patchGrid*> singles, subs;
    for (auto& p : subPatches) {
        if (!p || p->grids.empty())
            continue;
        if (p->isSingle())
            singles.push_back(&p->grids[0]);
        else if (p->isSplit())
            for (patchGrid& g : p->grids)
                subs.push_back(&g);
    }

    // One kind of grid into batches sharing one index list; false on a
    // refused index list or declaration.
    auto build = [&](std::vector<patchGrid*>& grids, const std::vector<std::uint32_t>& indices,
                     RENDERING::indexBuffer& shared, std::uint32_t& indexCount, std::uint32_t& perBatch, bool sub) {
        if (grids.empty())
            return true;
        const std::uint32_t side = grids[0]->resolution;
        const std::uint32_t perGrid = side * side;
        const std::uint32_t fit = perGrid ? BATCH_VERTICES / perGrid : BATCH_VERTICES;
        perBatch = std::clamp<std::uint32_t>(
            std::min<std::uint32_t>(static_cast<std::uint32_t>(grids.size()), fit), 1, patchStagingBatch::SLOTS);
        std::vector<std::uint32_t> all;
        all.reserve(indices.size() * perBatch);
        for (std::uint32_t s = 0; s < perBatch; ++s)
            for (std::uint32_t i : indices)
                all.push_back(i + s * perGrid);
        indexCount = static_cast<std::uint32_t>(all.size());
        if (all.empty() || !r->cacheIndexBuffer(&shared, all.data(), indexCount))
            return false;
        std::vector<point3f> p, n;
        std::vector<CORE::color> c;
        for (std::size_t first = 0; first < grids.size(); first += perBatch) {
            auto batch = std::make_unique<patchStagingBatch>();
            batch->sub = sub;
            batch->count = perBatch;
            const std::uint32_t vertices = perBatch * perGrid;
            std::vector<point3f> zeros(vertices, point3f{0, 0, 0});
            std::vector<CORE::color> white(vertices, CORE::color(255, 255, 255, 127));
            if (!batch->declaration.setMaskComponent(BATCH_MASK) || !batch->vertices.setMaskComponent(BATCH_MASK)
                || !r->cacheVertexDeclaration(&batch->declaration)
                || !r->cacheVertexBufferElement(&batch->vertices, VD::VC_POS3F, zeros.data(), vertices)
                || !r->cacheVertexBufferElement(&batch->vertices, VD::VC_NOR3F, zeros.data(), vertices)
                || !r->cacheVertexBufferElement(&batch->vertices, VD::VC_COL4B, white.data(), vertices)) {
                stagingBatches.push_back(std::move(batch));
                return false;
            }
            const std::uint32_t index = static_cast<std::uint32_t>(stagingBatches.size());
            for (std::uint32_t s = 0; s < perBatch && first + s < grids.size(); ++s) {
                patchGrid* g = grids[first + s];
                const std::uint32_t slotValue = static_cast<std::uint32_t>(first + s);
                std::memcpy(batch->staging.data() + 4 * s, &slotValue, 4);
                batch->slots.push_back(g);
                if (g->resolution != side)
                    continue; // a grid of another size has no place in these lists
                gridVertices(*g, p, n, c);
                const std::uint32_t at = s * perGrid;
                writeLocked(r, batch->vertices, VD::VC_POS3F, at, p);
                writeLocked(r, batch->vertices, VD::VC_NOR3F, at, n);
                writeLocked(r, batch->vertices, VD::VC_COL4B, at, c);
                g->uploaded = true;
                g->changed = false;
                g->firstVertex = at;
                g->batch = index;
            }
            stagingBatches.push_back(std::move(batch));
        }
        return true;
    };

    if (!build(singles, gridIndices(), batchIndexBuffer, batchIndexCount, patchesPerBatch, false)) {
        release(r);
        return false;
    }
    hasSinglePatches = !singles.empty();
    singleBatchCount = static_cast<std::uint32_t>(stagingBatches.size());
    if (!subs.empty())
        SYSTEM::consoleLine("number of subpatches " + std::to_string(subs.size()));
    if (!build(subs, subGridIndices(), subBatchIndexBuffer, subBatchIndexCount, subPatchesPerBatch, true)) {
        release(r);
        return false;
    }
    hasSubPatches = !subs.empty();
    built = true;

    if (showBorders) {
        for (auto& b : borderBuffers) {
            r->discardVertexBuffer(&b->vertices);
            r->discardVertexDeclaration(&b->declaration);
        }
        borderBuffers.clear();
        collectBorderPoints();
        auto buffer = std::make_unique<patchGeometryBuffer>();
        std::vector<point3f> lines;
        for (std::size_t k = 0; k < borders.size(); ++k) {
            borders[k].firstFloat = static_cast<std::uint32_t>(lines.size() * 3);
            borders[k].buffer = 0;
            const auto& pts = borderPoints[k];
            for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
                lines.push_back(pts[j]);
                lines.push_back(pts[j + 1]);
            }
        }
        std::vector<CORE::color> red(lines.size(), CORE::color(255, 0, 0, 255));
        const unsigned count = static_cast<unsigned>(lines.size());
        if (count > 0 && buffer->declaration.setMaskComponent(BORDER_MASK)
            && buffer->vertices.setMaskComponent(BORDER_MASK) && r->cacheVertexDeclaration(&buffer->declaration)
            && r->cacheVertexBufferElement(&buffer->vertices, VD::VC_POS3F, lines.data(), count)
            && r->cacheVertexBufferElement(&buffer->vertices, VD::VC_COL4B, red.data(), count)) {
            buffer->count = count;
            buffer->cached[0] = buffer->cached[1] = 1;
        }
        borderBuffers.push_back(std::move(buffer));
    }
    return true;
}

void patchMesh::collectBorderPoints()
{
    std::vector<patchBorder*> all;
    for (patchBorder& b : borders)
        all.push_back(&b);
    const std::uint32_t pivot = level >= 1 ? 1u << (level - 1) : 0u;
    SYSTEM::consoleLine("level " + std::to_string(level));
    SYSTEM::consoleLine("border pivot " + std::to_string(pivot));
    collectChangedBorderPoints(all);
}

void patchMesh::collectChangedBorderPoints(const std::vector<patchBorder*>& changed)
{
    borderPoints.resize(borders.size());
    const std::uint32_t pivot = level >= 1 ? 1u << (level - 1) : 0u;
    for (patchBorder* b : changed) {
        const std::size_t k = static_cast<std::size_t>(b - borders.data());
        if (k >= borders.size())
            continue;
        auto& out = borderPoints[k];
        out.clear();
        // Records that name no patch, grid or walk of this mesh draw nothing.
        if (b->patch >= subPatches.size() || !subPatches[b->patch] || b->kind >= patchBorderIndexTable::lists)
            continue;
        const auto& grids = subPatches[b->patch]->grids;
        if (b->grid >= grids.size())
            continue;
        const patchGrid& startGrid = grids[b->grid];
        const auto& walk = patchBorderIndexTable::list(b->kind, sizeClass(startGrid.resolution));
        const std::uint32_t n = std::min<std::uint32_t>(borderSegmentVertices, static_cast<std::uint32_t>(walk.size()));
        for (std::uint32_t j = 0; j < n; ++j) {
            const bool next = (b->kind == 8 && j > pivot) || (b->kind == 9 && j < pivot);
            const patchGrid& g = next ? grids[(b->grid + 1) % grids.size()] : startGrid;
            const std::uint32_t v = walk[j];
            out.push_back(v < g.positions.size() ? g.positions[v] : point3f{0, 0, 0});
        }
    }
}

void patchMesh::draw(RENDERING::renderingContext* ctx)
{
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!r || !built)
        return;
    if (showPatches) {
        std::vector<unsigned char> flagged(stagingBatches.size(), 0);
        for (auto& p : subPatches)
            if (p)
                for (const patchGrid& g : p->grids)
                    if (g.uploaded && g.changed && g.batch < flagged.size())
                        flagged[g.batch] = 1;
        std::vector<point3f> pos, nor;
        std::vector<CORE::color> col;
        for (std::size_t k = 0; k < stagingBatches.size(); ++k) {
            patchStagingBatch& b = *stagingBatches[k];
            if (flagged[k]) {
                for (patchGrid* g : b.slots) {
                    if (!g->uploaded || !g->changed)
                        continue;
                    gridVertices(*g, pos, nor, col);
                    writeLocked(r, b.vertices, VD::VC_POS3F, g->firstVertex, pos);
                    writeLocked(r, b.vertices, VD::VC_NOR3F, g->firstVertex, nor);
                    g->changed = false;
                }
            }
            RENDERING::indexBuffer& shared = b.sub ? subBatchIndexBuffer : batchIndexBuffer;
            r->renderIndexedGeometry(&b.declaration, &b.vertices, &shared, renderer::DRAW_TRIANGLES,
                b.sub ? subBatchIndexCount : batchIndexCount);
        }
    }
    if (showBorders && !borderBuffers.empty()) {
        RENDERING::RENDERSTATE::lightingstate unlit(false, false);
        auto* states = ctx->getRenderStateStack();
        const bool pushed = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, &unlit, true);
        std::vector<patchBorder*> changed;
        for (patchBorder& b : borders)
            if (b.flags & patchBorder::REBUILD) {
                changed.push_back(&b);
                if (b.buffer < borderBuffers.size())
                    borderBuffers[b.buffer]->cached[0] = 0;
            }
        for (auto& buffer : borderBuffers) {
            if (!buffer->cached[1])
                continue;
            if (!buffer->cached[0]) {
                buffer->cached[0] = 1;
                collectChangedBorderPoints(changed);
                void* data = nullptr;
                if (r->lockVertexBufferElement(&buffer->vertices, VD::VC_POS3F, data) && data) {
                    auto* floats = static_cast<float*>(data);
                    for (patchBorder* b : changed) {
                        const auto& pts = borderPoints[static_cast<std::size_t>(b - borders.data())];
                        std::uint32_t at = b->firstFloat;
                        for (std::size_t j = 0; j + 1 < pts.size() && at + 6 <= buffer->count * 3; ++j, at += 6) {
                            const float seg[6]
                                = {pts[j].x, pts[j].y, pts[j].z, pts[j + 1].x, pts[j + 1].y, pts[j + 1].z};
                            std::memcpy(floats + at, seg, sizeof(seg));
                        }
                        b->flags &= static_cast<std::uint8_t>(~patchBorder::REBUILD);
                    }
                    r->unlockVertexBufferElement(&buffer->vertices, VD::VC_POS3F);
                }
            }
            r->renderGeometry(&buffer->declaration, &buffer->vertices, renderer::DRAW_LINES, 0, buffer->count);
        }
        if (pushed)
            states->popState(RENDERING::RENDERSTATE::renderstate::RS_LIGHTING, true);
    }
}

} // namespace VYR::MESH
