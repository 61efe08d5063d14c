// Drawing of the edit mesh: the GPU caches (render chunks of at most
// chunkVertexLimit vertices with 16-bit indices, filled from the chunk
// layouts), the four passes (surface, selection overlay, points, edges), the
// in-place refresh of flagged chunk vertices and the release of GPU data.
//
// Roles of the mesh members here: `visible` enables drawing, `renderLocked`
// holds back pending releases, `keepRenderCaches` keeps the cache marks,
// discardRequested / releaseRequested ask for the GPU objects to be handed
// back / the chunks to be deleted, renderCacheValid holds the marks (points,
// edges, smooth surface, flat surface, overlay). Display colours: slot 2 the
// overlay, 3 the edges, 4 selected edges, 5 points, 6 selected points, 7 the
// face-mode wire colour, 10 the wire colour last written to the edges.
#include "engine/mesh/editMesh.h"

#include "engine/rendering/drawMemory.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VYR::MESH {

namespace {

using RENDERING::renderer;
using RENDERING::vertexDeclaration;
using point = MATH::point3<float>;
using chunkList = std::vector<std::unique_ptr<editMesh::renderChunk>>;
namespace RS = RENDERING::RENDERSTATE;

constexpr auto POS = vertexDeclaration::VC_POS3F;
constexpr auto NOR = vertexDeclaration::VC_NOR3F;
constexpr auto COL = vertexDeclaration::VC_COL4B;
// Surface chunks carry normals because they can be lit. The overlay, points and edges are drawn
// with the lighting state switched off, so PLAIN_MASK leaves normals out, and their scratch holds
// none either.
constexpr int SURFACE_MASK = POS | NOR | COL;
constexpr int PLAIN_MASK = POS | COL;
// Chunk-local indices are 16 bits wide.
constexpr std::uint32_t MAX_CHUNK_CORNERS = 65535;

// Positions in chunkUpdateFlags. The flag says which component of a chunk is rewritten, and
// STATE_REFRESH in chunkVertexStates says for which of its vertices. A partial refresh needs both,
// so a marker that sets only one of them changes nothing on screen.
enum CHUNK_UPDATE : unsigned { UPDATE_POSITIONS = 0, UPDATE_NORMALS = 2, UPDATE_COLORS = 3 };
// Bits of one chunkVertexStates entry. They are set and cleared separately, since a vertex can be
// selected and waiting for a refresh at once.
constexpr unsigned char STATE_REFRESH = 1;
constexpr unsigned char STATE_SELECTED = 2;

bool isDirty(const editMesh::renderChunk& c) { return c.needsRefresh(); }

// Ends a partial refresh. It may run only after the marked values have been written, because the
// marks are the sole record of which vertices were stale.
void clearRefresh(editMesh::renderChunk& c)
{
    c.chunkUpdateFlags.fill(false);
    // Only the refresh bit goes; STATE_SELECTED outlives the refresh.
    for (unsigned char& s : c.chunkVertexStates)
        s &= static_cast<unsigned char>(~STATE_REFRESH);
}

// Gives the GPU objects back at once, unlike releaseGpuBuffers, which queues them on the discard
// lists. Clearing chunkCached makes drawChunk pass the chunk over until upload fills it again.
void releaseNow(renderer* r, editMesh::renderChunk& c)
{
    r->discardIndexBuffer(&c.indices);
    r->discardVertexBuffer(&c.vertices);
    r->discardVertexDeclaration(&c.declaration);
    c.chunkCached = false;
}

// Start of a rebuild: the old GPU objects go at once, chunk objects beyond
// the new count are deleted, the rest are refilled.
void resetList(renderer* r, chunkList& list, std::uint32_t count)
{
    // The buffers are released before the list shrinks, since shrinking destroys the chunk objects
    // that hold them. Empty slots are possible, hence the test.
    for (auto& c : list)
        if (c)
            releaseNow(r, *c);
    if (list.size() > count)
        list.resize(count);
    list.resize(count);
}

// Returns chunk i, growing the list and creating the object when needed. The list holds pointers,
// so a reference obtained here stays good when a later call makes the list grow.
editMesh::renderChunk& chunkAt(chunkList& list, std::size_t i)
{
    if (i >= list.size())
        list.resize(i + 1);
    if (!list[i])
        list[i] = std::make_unique<editMesh::renderChunk>();
    return *list[i];
}

// One chunk's scratch: positions, normals, colours, source elements and
// 16-bit indices.
struct scratch {
    std::vector<point> positions, normals;
    std::vector<CORE::color> colors;
    // Becomes chunkElementMap, the way back from a chunk vertex to the mesh. Its meaning depends
    // on the chunk kind: a corner number for surface and overlay, a vertex number for points, and
    // an edge number, given twice in a row, for edges.
    std::vector<std::uint32_t> sources;
    std::vector<std::uint16_t> indices;
    // Used by the surface builder alone, where several corners can point at one chunk vertex and
    // only the first one fills it.
    std::vector<bool> written;

    // Resets the arrays to capacity entries while keeping their storage, so one scratch can serve
    // chunk after chunk. Without withNormals the normals keep whatever size they had, so such a
    // scratch must not be uploaded with a mask that contains NOR.
    void size(std::size_t capacity, bool withNormals, std::uint32_t none)
    {
        positions.assign(capacity, point{0, 0, 0});
        if (withNormals)
            normals.assign(capacity, point{0, 0, 0});
        colors.assign(capacity, CORE::color());
        sources.assign(capacity, none);
        written.assign(capacity, false);
        indices.clear();
    }
};

// Sends the first count scratch vertices and the indices to the GPU and resets the chunk's
// bookkeeping to match. On return the states, the element map and chunkElementCount have the same
// length, which the refresh code relies on when it indexes them with one k. False means the chunk
// is not drawable; the builders then leave their valid mark unset and the next render tries again.
bool upload(renderer* r, editMesh::renderChunk& c, int mask, scratch& s, std::uint32_t count)
{
    if (!c.declaration.setMaskComponent(mask) || !c.vertices.setMaskComponent(mask))
        return false;
    c.chunkVertexStates.assign(count, 0);
    c.chunkElementMap.assign(s.sources.begin(), s.sources.begin() + count);
    c.chunkElementCount = count;
    c.chunkIndexCount = static_cast<std::uint32_t>(s.indices.size());
    c.chunkUpdateFlags.fill(false);
    // A chunk without vertices counts as cached, so that the build goes on. It has no buffers, but
    // drawChunk returns early for it because its index count is 0.
    if (count == 0) {
        // Nothing to draw (only polygons of fewer than three corners).
        c.chunkCached = true;
        return true;
    }
    // The chain stops at the first call that fails, so the out-of-memory question below is about
    // that very call. Chunks without indices, for example those with only two-corner polygons,
    // skip the index buffer.
    const bool cached = r->cacheVertexDeclaration(&c.declaration)
        && r->cacheVertexBufferElement(&c.vertices, POS, s.positions.data(), count)
        && (!(mask & NOR) || r->cacheVertexBufferElement(&c.vertices, NOR, s.normals.data(), count))
        && r->cacheVertexBufferElement(&c.vertices, COL, s.colors.data(), count)
        && (s.indices.empty()
            || r->cacheIndexBuffer(&c.indices, s.indices.data(), static_cast<unsigned>(s.indices.size())));
    // A buffer the driver has no memory for fails the build as an
    // allocation of our own would.
    if (!cached && r->lastUploadRanOutOfMemory())
        throw std::bad_alloc();
    c.chunkCached = cached;
    return cached;
}

// Splits a polygon into n - 2 triangles around its first corner. A quad with local indices 4, 5,
// 6, 7 gives 4 5 6 and 4 6 7, six indices in all. Fewer than three corners give none, though their
// vertices still take up room in the chunk.
void appendFan(std::vector<std::uint16_t>& out, const std::uint16_t* local, std::uint32_t n)
{
    for (std::uint32_t k = 2; k < n; ++k) {
        out.push_back(local[0]);
        out.push_back(local[k - 1]);
        out.push_back(local[k]);
    }
}

// A chunk of few vertices may still hold millions of indices (one triangle
// given again and again): no one draw asks the driver for more than
// editMesh::MAX_DRAW_INDICES of them, a whole number of triangles and of
// lines.
void drawChunk(renderer* r, const editMesh::renderChunk& c, renderer::DRAW_MODE mode, unsigned count)
{
    if (count == 0 || !c.chunkCached)
        return;
    // The last range is cut to what is left, so a count of MAX_DRAW_INDICES + 30 makes two draws,
    // the second of 30 indices. A range that fails ends the drawing of this chunk only.
    for (unsigned first = 0; first < count; first += editMesh::MAX_DRAW_INDICES)
        if (!r->renderIndexedGeometryRange(&c.declaration, &c.vertices, &c.indices, mode, first,
                std::min(editMesh::MAX_DRAW_INDICES, count - first)))
            return;
}

// Chunk vertices the scratch of a build needs: a full chunk, or only what
// the last chunk holds when it is the only one (a small mesh builds no
// scratch for a whole chunk).
std::uint32_t chunkRoom(const editMesh::chunkLayout& layout)
{
    // With a limit of 1000, a layout of one chunk holding 24 vertices needs room for 24, while one
    // of three chunks needs 1000 even if the last holds 24. The inner min matters when a single
    // polygon exceeds the limit; the surface builder then raises the room itself.
    return layout.count > 1 ? layout.limit : std::min(layout.last, layout.limit);
}

unsigned indexCount(const editMesh::renderChunk& c) { return c.chunkElementCount == 0 ? 0 : c.chunkIndexCount; }

// Rewrites the flagged vertices of one component through a lock.
template <class Value, class Fill>
void refreshComponent(
    renderer* r, editMesh::renderChunk& c, vertexDeclaration::VERTEX_COMPONENTS component, bool all, Fill fill)
{
    // With all set, the refresh bits are ignored and every vertex of the chunk is rewritten. The
    // fill gets the chunk-local number k and must find the mesh element through chunkElementMap. A
    // buffer that cannot be locked keeps its old values.
    void* data = nullptr;
    if (!r->lockVertexBufferElement(&c.vertices, component, data) || !data)
        return;
    Value* values = static_cast<Value*>(data);
    const std::size_t n = std::min<std::size_t>(c.chunkElementCount, c.chunkVertexStates.size());
    for (std::size_t k = 0; k < n; ++k)
        if (all || (c.chunkVertexStates[k] & STATE_REFRESH))
            fill(k, values[k]);
    r->unlockVertexBufferElement(&c.vertices, component);
}

// The chunk and the position of the first of edge e's two chunk vertices;
// false when the edge has no place in the edge chunks.
bool edgeChunkSlot(const editMesh& m, std::uint32_t e, std::uint32_t& chunk, std::uint32_t& position)
{
    const chunkList& edges = m.chunkLists[editMesh::CHUNK_EDGES];
    if (edges.empty() || e >= m.edge.size() || !m.isEdgeLive(e))
        return false;
    // The map exists when the edge cache was built with deleted edges, which leave gaps in the
    // numbering. Without gaps the place is plain arithmetic: at 1000 vertices a chunk, edge 700
    // starts at vertex 1400, that is chunk 1, position 400.
    if (!m.edgeChunkLocal.empty()) {
        if (e >= m.edgeChunkLocal.size() || m.edgeChunkLocal[e] == 0xFFFFFFFFu)
            return false;
        chunk = m.edgeChunkId[e];
        position = m.edgeChunkLocal[e];
    } else {
        const std::uint32_t perChunk = m.layoutCounters[editMesh::CHUNK_EDGES].limit & ~1u;
        if (perChunk == 0)
            return false;
        chunk = 2 * e / perChunk;
        position = 2 * e % perChunk;
    }
    // Both end vertices must exist, so position + 1 is tested; callers write to position and
    // position + 1 without further checks.
    return chunk < edges.size() && edges[chunk] && position + 1 < edges[chunk]->chunkVertexStates.size();
}

} // namespace

// --- releasing --------------------------------------------------------------------------

void editMesh::releaseGpuBuffers(RENDERING::renderer* r)
{
    // While the mesh is locked the request stays set, so a later unlocked render still carries it
    // out.
    if (renderLocked.cV() || !discardRequested)
        return;
    if (r) {
        for (unsigned kind : {CHUNK_SURFACE, CHUNK_OVERLAY, CHUNK_POINTS, CHUNK_EDGES})
            for (auto& c : chunkLists[kind]) {
                if (!c)
                    continue;
                // The objects are queued here, not destroyed. The chunk objects stay in their
                // lists, with chunkCached cleared so that they are not drawn until they are
                // rebuilt.
                r->addVertexBufferToDiscardList(&c->vertices);
                r->addVertexDeclarationToDiscardList(&c->declaration);
                r->addIndexBufferToDiscardList(&c->indices);
                c->chunkCached = false;
            }
    }
    // Handing the GPU objects back changes nothing in the mesh: one that
    // could not be drawn stays given up.
    const bool outOfMemory = renderOutOfMemory;
    // The flag is saved around this call and put back after it, so the invalidation cannot make a
    // mesh that ran out of memory eligible for building again.
    invalidateRenderCaches(true);
    renderOutOfMemory = outOfMemory;
    discardRequested = false;
}

// Gives up drawing this mesh after a failed allocation: it frees the GPU objects, the chunks and
// the vertex and edge maps, then sets renderOutOfMemory. While that flag is set, buildRenderCache
// refuses to build and render returns early, so the same failure is not repeated on each frame.
void editMesh::dropRenderCachesOutOfMemory(RENDERING::renderer* r)
{
    for (auto& list : chunkLists) {
        if (r)
            for (auto& c : list)
                if (c)
                    releaseNow(r, *c);
        // Swapping with an empty temporary frees the storage itself; clear would keep the
        // capacity, and memory is what is short here.
        chunkList().swap(list);
    }
    std::vector<std::uint32_t>().swap(vertexChunkLocal);
    std::vector<std::uint16_t>().swap(vertexChunkId);
    std::vector<std::uint32_t>().swap(edgeChunkLocal);
    std::vector<std::uint16_t>().swap(edgeChunkId);
    // The marks must fall together with the chunks, or the builders would take the emptied lists
    // for finished caches.
    renderCacheValid.fill(false);
    if (!renderOutOfMemory)
        SYSTEM::consoleLine("edit mesh: not enough memory to draw a mesh of " + std::to_string(vert.size())
            + " vertices and " + std::to_string(face.size()) + " faces; it stays undrawn until it changes");
    renderOutOfMemory = true;
    RENDERING::reportDrawOutOfMemory();
}

// Runs a builder and turns an out-of-memory exception, from our own vectors or from upload, into a
// plain false. Everything in the render path that may allocate for a build belongs inside such a
// call, as the exception would otherwise leave render.
template <class Build> bool editMesh::buildRenderCache(RENDERING::renderingContext* ctx, Build build)
{
    if (renderOutOfMemory)
        return false;
    try {
        return build();
    } catch (const std::bad_alloc&) {
        // The builder's scratch has gone with the unwinding; the chunks it
        // filled so far go here.
        dropRenderCachesOutOfMemory(ctx->getRenderer());
        return false;
    }
}

// --- cache builders ----------------------------------------------------------------------------

template <class Take>
bool editMesh::cacheSurface(RENDERING::renderingContext* ctx, bool flat, unsigned cache, Take take)
{
    // Shared by the flat and the smooth builders. The caller must have run the layout with the
    // same face test as take just before, because chunkId and chunkIndex are only written for the
    // polygons the layout accepted; others keep numbers from an earlier layout. A set mark returns
    // the chunks as they stand, so whoever changes what is drawn has to clear it.
    if (renderCacheValid[cache])
        return true;
    renderer* r = ctx->getRenderer();
    const chunkLayout layout = layoutCounters[CHUNK_SURFACE];
    chunkList& list = chunkLists[CHUNK_SURFACE];
    resetList(r, list, layout.count);

    // Room for a whole chunk (only for what a single chunk holds), or for
    // the largest polygon when it alone outgrows one.
    std::uint32_t capacity = chunkRoom(layout);
    // Example: with a limit of 1000 and one polygon of 1500 corners, chunkRoom gives 1000 and this
    // loop raises it to 1500. Polygons too large for 16-bit indices are left out, since they are
    // skipped below and must not inflate the scratch.
    for (std::size_t p = 0; p < face.size(); ++p)
        if (take(fflag[p]) && face[p].cornerCount <= MAX_CHUNK_CORNERS)
            capacity = std::max(capacity, face[p].cornerCount);
    scratch s;
    std::vector<std::uint16_t> local;
    bool warned = false;
    // Kept outside the chunk loop, because the layout hands out chunk numbers in rising face
    // order. One pass over the faces therefore fills all chunks.
    std::size_t p = 0;
    for (std::uint32_t c = 0; c < layout.count; ++c) {
        s.size(capacity, true, invalidIndex);
        std::uint32_t used = 0;
        for (; p < face.size(); ++p) {
            if (!take(fflag[p]))
                continue;
            const polygonRecord& poly = face[p];
            // The polygon belongs to a later chunk, so this one is complete. p is not advanced:
            // with chunk numbers 0, 0, 1 the scan stops at the third face, uploads chunk 0 and
            // takes up that same face for chunk 1.
            if (poly.chunkId > c)
                break;
            // Its local indices would not fit 16 bits and would wrap onto other vertices. The
            // console line is written once per build, however many such polygons there are.
            if (poly.cornerCount > MAX_CHUNK_CORNERS) {
                if (!warned)
                    SYSTEM::consoleLine("edit mesh: a polygon of " + std::to_string(poly.cornerCount)
                        + " corners is too large to draw");
                warned = true;
                continue;
            }
            local.resize(poly.cornerCount);
            for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
                const std::uint32_t corner = poly.firstCorner + k;
                const std::uint16_t w = fv[corner].chunkIndex;
                local[k] = w;
                // In a shared layout several corners carry the same chunkIndex. Two triangles with
                // a common edge have 6 corners and 6 indices but fill only 4 chunk vertices; the
                // two repeats stop here, after their index has been noted in local.
                if (w >= capacity || s.written[w])
                    continue;
                s.written[w] = true;
                const vertexRecord& v = vert[fv[corner].vertex];
                // Any corner of a shared vertex would do as its source, since a smooth refresh
                // only follows it to the vertex. In flat shading each corner has its own place, so
                // the source also leads to the right polygon.
                s.sources[w] = corner;
                s.positions[w] = v.position;
                s.normals[w] = flat ? poly.normal : v.normal;
                s.colors[w] = flat && colorMode == 1 && faceColors.size() == face.size() ? faceColors[p] : v.color;
                used = std::max<std::uint32_t>(used, w + 1u);
            }
            appendFan(s.indices, local.data(), poly.cornerCount);
        }
        // used is one past the highest place written, so the scratch's unused tail is not sent.
        if (!upload(r, chunkAt(list, c), SURFACE_MASK, s, used))
            return false;
    }
    renderCacheValid[cache] = true;
    return true;
}

bool editMesh::cacheFlatSurface(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_SURFACE])
        return true;
    // The layout rewrites chunkId and chunkIndex in the mesh itself, so it must come after the
    // check of the mark. Running it on a valid cache could leave the corner numbers out of step
    // with the chunks already on the GPU.
    layoutFaceChunks();
    return cacheSurface(ctx, true, CACHE_SURFACE, [](unsigned char f) { return !(f & FACE_DELETED); });
}

bool editMesh::cacheSmoothSurface(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_SURFACE_SELECTION])
        return true;
    // The three smooth builders share this one mark and the one surface list. The mark does not
    // record which of them filled the chunks, so going from one to another takes effect only once
    // the mark has been cleared.
    layoutSharedVertexChunks();
    return cacheSurface(ctx, false, CACHE_SURFACE_SELECTION, [](unsigned char f) { return !(f & FACE_DELETED); });
}

bool editMesh::cacheSmoothSurfaceUnselected(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_SURFACE_SELECTION])
        return true;
    // This layout gives selected polygons no place, so their corners keep older chunk numbers; the
    // test handed to cacheSurface has to exclude the same faces.
    layoutUnselectedFaceChunks();
    return cacheSurface(
        ctx, false, CACHE_SURFACE_SELECTION, [](unsigned char f) { return !(f & (FACE_DELETED | FACE_SELECTED)); });
}

bool editMesh::cacheSmoothSurfaceSelected(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_SURFACE_SELECTION])
        return true;
    layoutSelectedFaceChunks();
    return cacheSurface(ctx, false, CACHE_SURFACE_SELECTION,
        [](unsigned char f) { return (f & FACE_SELECTED) && !(f & FACE_DELETED); });
}

// Packs the selected polygons into chunks of its own, corner by corner with no sharing. It does
// not touch chunkId or chunkIndex, which belong to the surface chunks, and so can be built while
// those are in use.
bool editMesh::cacheSelectionOverlay(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_OVERLAY])
        return true;
    layoutSelectionChunks();
    renderer* r = ctx->getRenderer();
    chunkList& list = chunkLists[CHUNK_OVERLAY];
    // Starts from no chunks, since the layout's count can differ from what is needed: it divides
    // corners evenly, while polygons are kept whole here. With a limit of 10 and five selected
    // quads, the layout says 2 chunks for 20 corners, but two quads fit per chunk and the builder
    // makes 3.
    resetList(r, list, 0);
    std::uint32_t capacity = layoutCounters[CHUNK_OVERLAY].limit;
    for (std::size_t p = 0; p < face.size(); ++p)
        if ((fflag[p] & FACE_SELECTED) && !(fflag[p] & FACE_DELETED) && face[p].cornerCount <= MAX_CHUNK_CORNERS)
            capacity = std::max(capacity, face[p].cornerCount);
    // The file's head counts colour slots from 1 and the array counts from 0, so slot 2 is
    // displayColors[1]. The same shift holds for the other display colours below.
    const CORE::color tint = displayColors[1];
    scratch s;
    s.size(capacity, false, invalidIndex);
    std::uint32_t used = 0, chunk = 0;
    std::vector<std::uint16_t> local;
    // Uploads what has been gathered and starts the next chunk. The vertex arrays need no reset,
    // as they are overwritten from 0 and only the first used entries are uploaded; the indices are
    // appended to and so must be cleared.
    auto close = [&]() {
        if (!upload(r, chunkAt(list, chunk), PLAIN_MASK, s, used))
            return false;
        ++chunk;
        used = 0;
        s.indices.clear();
        return true;
    };
    for (std::size_t p = 0; p < face.size(); ++p) {
        // Deleted faces keep no place in the overlay.
        if (!(fflag[p] & FACE_SELECTED) || (fflag[p] & FACE_DELETED))
            continue;
        const polygonRecord& poly = face[p];
        if (poly.cornerCount > MAX_CHUNK_CORNERS)
            continue;
        // An empty chunk is not closed here: capacity was raised to the largest polygon that is
        // drawn, so with used at 0 any of them fits.
        if (used + poly.cornerCount > capacity && !close())
            return false;
        local.resize(poly.cornerCount);
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
            const std::uint32_t corner = poly.firstCorner + k;
            s.sources[used] = corner;
            s.positions[used] = vert[fv[corner].vertex].position;
            s.colors[used] = tint;
            local[k] = static_cast<std::uint16_t>(used++);
        }
        appendFan(s.indices, local.data(), poly.cornerCount);
    }
    if (used > 0 && !close())
        return false;
    renderCacheValid[CACHE_OVERLAY] = true;
    return true;
}

bool editMesh::cachePoints(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_POINTS])
        return true;
    layoutVertexChunks();
    renderer* r = ctx->getRenderer();
    const chunkLayout layout = layoutCounters[CHUNK_POINTS];
    chunkList& list = chunkLists[CHUNK_POINTS];
    resetList(r, list, layout.count);
    // Chunks close at the layout's limit, so that vertex v of a mesh without
    // deleted vertices lies in chunk v / limit.
    const std::uint32_t perChunk = layout.limit;
    const std::uint32_t capacity = chunkRoom(layout);
    if (perChunk == 0 || capacity == 0) {
        list.clear();
        renderCacheValid[CACHE_POINTS] = true;
        return true;
    }
    // Deleted vertices leave gaps, so the arithmetic v / limit no longer finds a vertex. The two
    // maps then record its place, with 0xFFFFFFFF for a vertex that has none; markVertexDirty
    // reads them under the same condition.
    const bool mapped = deletedVertexCount != 0;
    vertexChunkLocal.clear();
    vertexChunkId.clear();
    if (mapped) {
        vertexChunkLocal.assign(vert.size(), 0xFFFFFFFFu);
        vertexChunkId.assign(vert.size(), 0xFFFF);
    }
    scratch s;
    s.size(capacity, false, invalidIndex);
    // Points are drawn through an index buffer like the other passes, so each vertex simply gets
    // its own number as index.
    s.indices.resize(capacity);
    for (std::uint32_t k = 0; k < capacity; ++k)
        s.indices[k] = static_cast<std::uint16_t>(k);
    std::uint32_t used = 0, chunk = 0, first = 0;
    auto close = [&]() {
        renderChunk& c = chunkAt(list, chunk);
        s.indices.resize(used);
        const bool ok = upload(r, c, PLAIN_MASK, s, used);
        c.chunkFirstElement = first;
        // Growing again would fill the tail with zeros, but only the last chunk is closed before
        // it is full. A full chunk uses the whole capacity, so the numbering 0, 1, 2 and so on
        // survives for the next one.
        s.indices.resize(capacity);
        ++chunk;
        used = 0;
        return ok;
    };
    for (std::uint32_t v = 0; v < vert.size(); ++v) {
        if (vflag[v] & VERTEX_DELETED)
            continue;
        if (used == 0)
            first = v;
        s.sources[used] = v;
        s.positions[used] = vert[v].position;
        s.colors[used] = (vflag[v] & VERTEX_SELECTED) ? displayColors[5] : displayColors[4];
        if (mapped) {
            vertexChunkLocal[v] = used;
            vertexChunkId[v] = static_cast<std::uint16_t>(chunk);
        }
        // A full chunk is closed at once, and the partial rest after the loop. With a limit of
        // 1000, 2000 live vertices close two chunks here and leave nothing over, which agrees with
        // the layout's count.
        if (++used == perChunk && !close())
            return false;
    }
    if (used > 0 && !close())
        return false;
    // Drops slots that no close call reached.
    list.resize(std::min<std::size_t>(list.size(), chunk));
    renderCacheValid[CACHE_POINTS] = true;
    return true;
}

// Selection wins over the edge's own colour, which wins over the wire colour. Both the builder and
// the refreshes take the colour from here, so a rebuilt chunk and a refreshed one look alike.
CORE::color editMesh::edgeDrawColor(std::uint32_t e) const
{
    if (e < eflag.size() && (eflag[e] & EDGE_SELECTED))
        return displayColors[3];
    if (edgeColorMode && edgeColors.size() == edge.size())
        return edgeColors[e];
    return displayColors[9];
}

bool editMesh::cacheEdges(RENDERING::renderingContext* ctx)
{
    if (renderCacheValid[CACHE_EDGES])
        return true;
    layoutEdgeChunks();
    renderer* r = ctx->getRenderer();
    const chunkLayout layout = layoutCounters[CHUNK_EDGES];
    chunkList& list = chunkLists[CHUNK_EDGES];
    resetList(r, list, layout.count);
    // Chunks close at the layout's limit, so that edge e of a mesh without
    // deleted edges lies in chunk 2e / limit.
    const std::uint32_t perChunk = layout.limit & ~1u;
    const std::uint32_t capacity = std::min(chunkRoom(layout), perChunk);
    if (capacity == 0 || edge.empty()) {
        list.clear();
        renderCacheValid[CACHE_EDGES] = true;
        return true;
    }
    const bool mapped = deletedEdgeCount != 0;
    edgeChunkLocal.clear();
    edgeChunkId.clear();
    if (mapped) {
        edgeChunkLocal.assign(edge.size(), 0xFFFFFFFFu);
        edgeChunkId.assign(edge.size(), 0xFFFF);
    }
    scratch s;
    s.size(capacity, false, invalidIndex);
    std::uint32_t used = 0, chunk = 0, first = 0;
    auto close = [&]() {
        renderChunk& c = chunkAt(list, chunk);
        const bool ok = upload(r, c, PLAIN_MASK, s, used);
        c.chunkFirstElement = first;
        s.indices.clear();
        ++chunk;
        used = 0;
        return ok;
    };
    for (std::uint32_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        // Tested before the edge is written, so a full chunk is closed by the next live edge or
        // after the loop. With 1000 vertices a chunk, the 501st live edge opens chunk 1.
        if (used + 2 > perChunk && !close())
            return false;
        if (used == 0)
            first = e;
        const CORE::color c = edgeDrawColor(e);
        for (std::uint32_t end = 0; end < 2; ++end) {
            s.sources[used] = e;
            s.positions[used] = vert[end == 0 ? edge[e].v0 : edge[e].v1].position;
            s.colors[used] = c;
            s.indices.push_back(static_cast<std::uint16_t>(used));
            ++used;
        }
        if (mapped) {
            // used already stands past both ends, so the first of the two is 2 back.
            edgeChunkLocal[e] = used - 2;
            edgeChunkId[e] = static_cast<std::uint16_t>(chunk);
        }
    }
    if (used > 0 && !close())
        return false;
    list.resize(std::min<std::size_t>(list.size(), chunk));
    renderCacheValid[CACHE_EDGES] = true;
    return true;
}

// --- refresh marks ----------------------------------------------------------------------------------

void editMesh::markFaceListDirty(const std::vector<std::uint32_t>& faces) { markFacesDirty(faces, true); }

// Marks what a change to the given faces makes stale in the surface, edge and point chunks;
// nothing is written to the GPU until the next render. Faces are found through their chunkId, so
// the numbers of the last surface layout must still be in place.
void editMesh::markFacesDirty(const std::vector<std::uint32_t>& faces, bool colours)
{
    fitFlagArrays();
    // The walk below goes from vertex to edges through ve and from edge to faces through ef, so
    // that adjacency has to be there first.
    ensureVertexEdgeAdjacency();
    chunkList& surface = chunkLists[CHUNK_SURFACE];
    // The surface chunk of polygon f, marked for new positions and normals
    // (and colours); null when f has no chunk.
    auto markChunk = [&](std::uint32_t f) -> renderChunk* {
        if (f >= face.size() || face[f].chunkId >= surface.size() || !surface[face[f].chunkId])
            return nullptr;
        renderChunk& c = *surface[face[f].chunkId];
        c.chunkUpdateFlags[UPDATE_POSITIONS] = true;
        c.chunkUpdateFlags[UPDATE_NORMALS] = true;
        if (colours)
            c.chunkUpdateFlags[UPDATE_COLORS] = true;
        return &c;
    };
    auto markCorner = [&](renderChunk& c, std::uint32_t corner) {
        const std::uint16_t k = fv[corner].chunkIndex;
        // A corner whose place lies beyond the chunk's states is left out, which covers chunks
        // that were given no vertices.
        if (k < c.chunkVertexStates.size())
            c.chunkVertexStates[k] |= STATE_REFRESH;
    };
    // The vertices of the faces around the moved ones: their smooth normals
    // change too.
    std::vector<std::uint32_t> turned;
    for (std::uint32_t f : faces) {
        if (f >= face.size())
            continue;
        const polygonRecord& poly = face[f];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
            renderChunk* own = markChunk(f);
            if (!own)
                break;
            const std::uint32_t v = fv[poly.firstCorner + k].vertex;
            const vertexRecord& r = vert[v];
            // A moved vertex turns every face around it, and so the normals
            // of their corners: on each edge at v, every face gets the corner
            // the edge ends at and the corners before and after it (of a
            // triangle or a quad, all of them), and the edge's own two ends
            // follow in the edge chunks.
            for (std::uint32_t i = 0; i < r.edgeCount && std::size_t(r.firstEdge) + i < ve.size(); ++i) {
                const std::uint32_t e = ve[r.firstEdge + i];
                if (e >= edge.size())
                    continue;
                refreshEdgeChunkSelection(e);
                const edgeRecord& er = edge[e];
                for (std::uint32_t j = 0; j < er.faceCount() && std::size_t(er.faceStart()) + j < ef.size(); ++j) {
                    const std::uint32_t entry = ef[er.faceStart() + j];
                    const std::uint32_t g = entryPolygon(entry);
                    renderChunk* c = markChunk(g);
                    if (!c)
                        continue;
                    const polygonRecord& q = face[g];
                    const std::uint32_t n = q.cornerCount, at = entryPosition(entry);
                    if (at >= n)
                        continue;
                    // n - 1 stands for one step back without going below zero. For a quad with at
                    // = 3 the corners are 2, 3 and 0.
                    for (std::uint32_t step : {n - 1, 0u, 1u})
                        markCorner(*c, q.firstCorner + (at + step) % n);
                    // In smooth shading all vertices of a turned face are noted, not only the
                    // neighbours, because their normals can depend on that face.
                    if (smoothShading)
                        for (std::uint32_t corner = q.firstCorner; corner < q.firstCorner + n; ++corner)
                            turned.push_back(fv[corner].vertex);
                }
            }
            markCorner(*own, poly.firstCorner + k);
            markVertexDirty(v);
        }
    }
    // Smooth shading shares a vertex within its chunk only: a vertex whose
    // faces lie in several chunks is drawn once in each, and its new normal
    // must reach every copy, also in chunks that hold none of the faces
    // around the moved vertices.
    if (surface.size() < 2 || turned.empty())
        return;
    // A vertex is noted again for each edge and face that led to it. Sorting puts equal numbers
    // side by side so that unique can remove them, and the face walk below runs once per vertex.
    std::sort(turned.begin(), turned.end());
    turned.erase(std::unique(turned.begin(), turned.end()), turned.end());
    std::vector<std::uint32_t> around;
    for (std::uint32_t w : turned) {
        around.clear();
        collectVertexFaces(w, around);
        for (std::uint32_t g : around) {
            renderChunk* c = markChunk(g);
            if (!c)
                continue;
            const polygonRecord& q = face[g];
            for (std::uint32_t i = 0; i < q.cornerCount; ++i)
                if (fv[q.firstCorner + i].vertex == w)
                    markCorner(*c, q.firstCorner + i);
        }
    }
}

// Marks one vertex for a new position in the point chunks. Deleted vertices have no place there,
// and without point chunks there is nothing to mark.
void editMesh::markVertexDirty(std::uint32_t v)
{
    // Points: the chunk of a live vertex follows from the live ones before
    // it (or the map kept while vertices are deleted).
    chunkList& points = chunkLists[CHUNK_POINTS];
    if (points.empty() || v >= vert.size() || (v < vflag.size() && (vflag[v] & VERTEX_DELETED)))
        return;
    std::uint32_t chunk = 0, localIndex = 0;
    if (deletedVertexCount != 0) {
        if (v >= vertexChunkLocal.size() || vertexChunkLocal[v] == 0xFFFFFFFFu)
            return;
        chunk = vertexChunkId[v];
        localIndex = vertexChunkLocal[v];
    } else {
        // Without deletions the place is arithmetic: with a limit of 1000, vertex 2500 is number
        // 500 of chunk 2. This holds only because cachePoints closes its chunks at this same
        // limit.
        const std::uint32_t limit = layoutCounters[CHUNK_POINTS].limit;
        if (limit == 0)
            return;
        chunk = v / limit;
        localIndex = v % limit;
    }
    if (chunk >= points.size() || !points[chunk] || localIndex >= points[chunk]->chunkVertexStates.size())
        return;
    points[chunk]->chunkUpdateFlags[UPDATE_POSITIONS] = true;
    points[chunk]->chunkVertexStates[localIndex] |= STATE_REFRESH;
    // Despite its name this also gates positions: render looks at the marks of the point chunks
    // only when it is set, so a moved point would stay where it was without it.
    pointColorsChanged = true;
}

// Takes one byte per face, nonzero for changed. Entries past the last face are ignored, and a
// shorter array leaves the remaining faces unmarked.
void editMesh::markChangedFacesDirty(const std::vector<unsigned char>& changed)
{
    std::vector<std::uint32_t> faces;
    for (std::uint32_t f = 0; f < changed.size() && f < face.size(); ++f)
        if (changed[f])
            faces.push_back(f);
    markFacesDirty(faces, true);
}

void editMesh::refreshEdgeChunkSelection(std::uint32_t e)
{
    chunkList& edges = chunkLists[CHUNK_EDGES];
    if (renderLocked.cV() || edges.empty() || e >= edge.size() || !isEdgeLive(e))
        return;
    // Set before the slot is looked up, so the edge colours are rewritten even when this edge has
    // no place in the chunks.
    edgeColorsChanged = true;
    std::uint32_t chunk = 0, position = 0;
    if (!edgeChunkSlot(*this, e, chunk, position))
        return;
    renderChunk& c = *edges[chunk];
    c.chunkUpdateFlags[UPDATE_POSITIONS] = true;
    // Colours need no mark per chunk here, since edgeColorsChanged makes refreshEdgeColors rewrite
    // them for every edge chunk. Positions do go through the marks set below.
    c.chunkUpdateFlags[UPDATE_COLORS] = false;
    const bool selected = e < eflag.size() && (eflag[e] & EDGE_SELECTED);
    for (std::uint32_t k : {position, position + 1}) {
        c.chunkVertexStates[k] |= STATE_REFRESH;
        if (selected)
            c.chunkVertexStates[k] |= STATE_SELECTED;
        else
            c.chunkVertexStates[k] &= static_cast<unsigned char>(~STATE_SELECTED);
    }
}

// This and applyFaceModeWireColor write the same slot, so the one called last decides the wire
// colour. The comparison avoids rewriting all edge chunks when the colour stays the same.
void editMesh::applyWireColor()
{
    if (!(displayColors[9] == displayColors[2])) {
        displayColors[9] = displayColors[2];
        edgeColorsChanged = true;
    }
}

void editMesh::applyFaceModeWireColor()
{
    if (!(displayColors[9] == displayColors[6])) {
        displayColors[9] = displayColors[6];
        edgeColorsChanged = true;
    }
}

void editMesh::refreshEdgeColors(RENDERING::renderingContext* ctx)
{
    if (!edgeColorsChanged)
        return;
    renderer* r = ctx->getRenderer();
    for (auto& c : chunkLists[CHUNK_EDGES]) {
        if (!c)
            continue;
        // Everything is recoloured just below, so a pending colour mark is already served. The
        // position marks and the refresh bits stay for the edge loop in render.
        c->chunkUpdateFlags[UPDATE_COLORS] = false;
        refreshComponent<CORE::color>(r, *c, COL, true, [&](std::size_t k, CORE::color& out) {
            // A vertex without a source becomes invalidIndex, fails the range test and gets the
            // wire colour.
            const std::uint32_t e = k < c->chunkElementMap.size() ? c->chunkElementMap[k] : invalidIndex;
            out = e < edge.size() ? edgeDrawColor(e) : displayColors[9];
        });
    }
    edgeColorsChanged = false;
}

// --- drawing ---------------------------------------------------------------------------------------

void editMesh::render(RENDERING::renderingContext* ctx)
{
    if (!visible || !ctx || !ctx->getRenderer())
        return;
    renderer* r = ctx->getRenderer();
    RS::renderStateStack* states = ctx->getRenderStateStack();

    if (!renderLocked.cV()) {
        // This comes before the deletion below because it walks the chunk lists, which are empty
        // afterwards.
        if (discardRequested)
            releaseGpuBuffers(r);
        if (releaseRequested) {
            for (auto& list : chunkLists) {
                list.clear();
                list.shrink_to_fit();
            }
            releaseRequested = false;
        }
    }
    if (vert.empty() || renderOutOfMemory)
        return;
    // Growing the flag arrays may allocate, so it goes through the same out-of-memory path as the
    // builders.
    if (!buildRenderCache(ctx, [&] {
            fitFlagArrays();
            return true;
        }))
        return;

    // Surface.
    if (surfaceDrawn) {
        const bool ok = buildRenderCache(ctx, [&] {
            return !smoothShading     ? cacheFlatSurface(ctx)
                : onlySelectedDrawn   ? cacheSmoothSurfaceSelected(ctx)
                : onlyUnselectedDrawn ? cacheSmoothSurfaceUnselected(ctx)
                                      : cacheSmoothSurface(ctx);
        });
        if (!ok)
            return;
        chunkList& list = chunkLists[CHUNK_SURFACE];
        // Chunks without marks are drawn first, then the marked ones are refreshed and drawn. The
        // marks are cleared only in the second loop, so a chunk is not drawn twice.
        for (auto& c : list)
            if (c && !isDirty(*c))
                drawChunk(r, *c, renderer::DRAW_TRIANGLES, indexCount(*c));
        for (auto& c : list) {
            if (!c || !isDirty(*c))
                continue;
            auto sourceVertex
                = [&](std::size_t k) -> const vertexRecord& { return vert[fv[c->chunkElementMap[k]].vertex]; };
            if (c->chunkUpdateFlags[UPDATE_POSITIONS])
                refreshComponent<point>(
                    r, *c, POS, false, [&](std::size_t k, point& out) { out = sourceVertex(k).position; });
            if (c->chunkUpdateFlags[UPDATE_NORMALS])
                refreshComponent<point>(r, *c, NOR, false, [&](std::size_t k, point& out) {
                    // A flat corner takes the normal of its own polygon, a smooth one that of its
                    // vertex, the same choice the builder makes.
                    out = smoothShading ? sourceVertex(k).normal : face[fv[c->chunkElementMap[k]].polygon].normal;
                });
            // The colour the builder gives: in flat shading with face
            // colours the face's, else the vertex's.
            const bool faceColoured = !smoothShading && colorMode == 1 && faceColors.size() == face.size();
            if (c->chunkUpdateFlags[UPDATE_COLORS])
                refreshComponent<CORE::color>(r, *c, COL, false, [&](std::size_t k, CORE::color& out) {
                    out = faceColoured ? faceColors[fv[c->chunkElementMap[k]].polygon] : sourceVertex(k).color;
                });
            clearRefresh(*c);
            drawChunk(r, *c, renderer::DRAW_TRIANGLES, indexCount(*c));
        }
    }

    // Selection overlay.
    selectionOverlayActive = selectionOverlayDrawn;
    // With nothing to show, the overlay chunks are freed and the mark is cleared together with
    // them, so the next selection is built afresh instead of finding an empty list marked valid.
    if (!selectionOverlayActive || selectedFaceCount == 0) {
        releaseRenderChunks(ctx);
        renderCacheValid[CACHE_OVERLAY] = false;
        selectionOverlayActive = false;
    }
    // A failed overlay does not end the frame by itself, unlike a failed surface, point or edge
    // build: the passes below still get their turn.
    if (selectionOverlayActive && buildRenderCache(ctx, [&] { return cacheSelectionOverlay(ctx); })) {
        // Rewrites all overlay positions in place from the current vertices, without a rebuild.
        // Colours and indices stay, so this suits moved vertices but not a changed selection.
        if (overlaySwitchB) {
            for (auto& c : chunkLists[CHUNK_OVERLAY])
                if (c)
                    refreshComponent<point>(r, *c, POS, true,
                        [&](std::size_t k, point& out) { out = vert[fv[c->chunkElementMap[k]].vertex].position; });
            overlaySwitchB = false;
        }
        RS::colorMaterialstate colorMaterial(
            RS::colorMaterialstate::AMBIENT_AND_DIFFUSE, RS::colorMaterialstate::FRONT_AND_BACK);
        RS::materialstate material;
        const CORE::color emissive(0, 0, 0, 50), ambient(150, 150, 150, 50), diffuse(150, 150, 150, 127),
            specular(0, 0, 0, 127);
        material.set(emissive, ambient, diffuse, specular, 0, emissive, ambient, diffuse, specular, 0);
        // Fragments with an alpha under 0.2 are dropped by the test; the rest are mixed with the
        // surface beneath according to their own alpha.
        RS::alphastate alpha(true, RS::alphastate::GEQUAL, 0.2f);
        RS::blendstate blend(true, RS::blendstate::SRC_SRC_ALPHA, RS::blendstate::DST_ONE_MINUS_SRC_ALPHA);
        RS::lightingstate lighting(false, false);
        // Each result is kept, because only a state that was really pushed may be popped; an extra
        // pop would take away an entry of somebody else.
        const bool pushed[5] = {
            states->pushState(RS::renderstate::RS_COLOR_MATERIAL, &colorMaterial, true),
            states->pushState(RS::renderstate::RS_MATERIAL, &material, true),
            states->pushState(RS::renderstate::RS_ALPHA, &alpha, true),
            states->pushState(RS::renderstate::RS_BLEND, &blend, true),
            states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true),
        };
        // overlaySwitchA holds back only the draw calls. The chunks are still built and refreshed,
        // and the states are pushed and popped as usual.
        if (!overlaySwitchA)
            for (auto& c : chunkLists[CHUNK_OVERLAY])
                if (c)
                    drawChunk(r, *c, renderer::DRAW_TRIANGLES, indexCount(*c));
        const RS::renderstate::RENDER_STATE order[5] = {RS::renderstate::RS_LIGHTING, RS::renderstate::RS_BLEND,
            RS::renderstate::RS_ALPHA, RS::renderstate::RS_MATERIAL, RS::renderstate::RS_COLOR_MATERIAL};
        // order lists the states in reverse of the pushes, so entry i belongs to pushed[4 - i]: i
        // = 0 pops the lighting state, which was pushed last as number 4.
        for (int i = 0; i < 5; ++i)
            if (pushed[4 - i])
                states->popState(order[i], true);
    }

    // Points.
    if (pointsDrawn) {
        // A failure here leaves render, so the edges are not drawn in this frame either.
        if (!buildRenderCache(ctx, [&] { return cachePoints(ctx); }))
            return;
        auto sourceOf = [&](const renderChunk& c, std::size_t k) { return c.chunkElementMap[k]; };
        if (pointColorsChanged) {
            pointColorsChanged = false;
            for (auto& c : chunkLists[CHUNK_POINTS]) {
                if (!c)
                    continue;
                if (c->chunkUpdateFlags[UPDATE_POSITIONS])
                    refreshComponent<point>(
                        r, *c, POS, false, [&](std::size_t k, point& out) { out = vert[sourceOf(*c, k)].position; });
                if (c->chunkUpdateFlags[UPDATE_COLORS])
                    refreshComponent<CORE::color>(r, *c, COL, false, [&](std::size_t k, CORE::color& out) {
                        out = (vflag[sourceOf(*c, k)] & VERTEX_SELECTED) ? displayColors[5] : displayColors[4];
                    });
                clearRefresh(*c);
            }
        }
        RS::lightingstate lighting(false, false);
        RS::wireframestate pointsMode(RS::wireframestate::POINTS);
        const bool l = states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
        const bool w = states->pushState(RS::renderstate::RS_WIREFRAME, &pointsMode, true);
        // The element count serves as the index count, since a point chunk has exactly one index
        // per vertex.
        for (auto& c : chunkLists[CHUNK_POINTS])
            if (c)
                drawChunk(r, *c, renderer::DRAW_POINTS, c->chunkElementCount);
        if (w)
            states->popState(RS::renderstate::RS_WIREFRAME, true);
        if (l)
            states->popState(RS::renderstate::RS_LIGHTING, true);
    } else if (!vertexChunkLocal.empty()) {
        std::vector<std::uint32_t>().swap(vertexChunkLocal);
        std::vector<std::uint16_t>().swap(vertexChunkId);
    }

    // Edges.
    if (edgesDrawn) {
        const bool ok = buildRenderCache(ctx, [&] {
            // Edges are derived on first use. This stands inside the guarded build because it may
            // allocate, and a mesh that has no edges even then ends the pass.
            if (edge.empty())
                computeEdges();
            return !edge.empty() && cacheEdges(ctx);
        });
        if (!ok)
            return;
        // Runs before the loop below, which clears the marks and draws, so the lines already have
        // their new colours in this frame.
        refreshEdgeColors(ctx);
        RS::wireframestate linesMode(RS::wireframestate::LINES);
        RS::lightingstate lighting(false, false);
        const bool w = states->pushState(RS::renderstate::RS_WIREFRAME, &linesMode, true);
        const bool l = states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
        for (auto& c : chunkLists[CHUNK_EDGES]) {
            if (!c)
                continue;
            if (isDirty(*c)) {
                if (c->chunkUpdateFlags[UPDATE_POSITIONS])
                    refreshComponent<point>(r, *c, POS, false, [&](std::size_t k, point& out) {
                        // Each edge fills two neighbouring vertices starting at an even place, so
                        // the parity of k tells the end: k = 6 is v0 and k = 7 is v1 of the
                        // chunk's fourth edge.
                        const edgeRecord& e = edge[c->chunkElementMap[k]];
                        out = vert[k % 2 == 0 ? e.v0 : e.v1].position;
                    });
                if (c->chunkUpdateFlags[UPDATE_COLORS])
                    refreshComponent<CORE::color>(r, *c, COL, false,
                        [&](std::size_t k, CORE::color& out) { out = edgeDrawColor(c->chunkElementMap[k]); });
                clearRefresh(*c);
            }
            drawChunk(r, *c, renderer::DRAW_LINES, indexCount(*c));
        }
        if (l)
            states->popState(RS::renderstate::RS_LIGHTING, true);
        if (w)
            states->popState(RS::renderstate::RS_WIREFRAME, true);
    } else if (!edgeChunkLocal.empty()) {
        std::vector<std::uint32_t>().swap(edgeChunkLocal);
        std::vector<std::uint16_t>().swap(edgeChunkId);
    }
}

} // namespace VYR::MESH
