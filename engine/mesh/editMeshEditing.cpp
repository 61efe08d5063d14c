// The edit-mesh node's share of the mesh: selection of single elements and
// its counters, the vertex-edge adjacency and edge lookup, face deletion,
// the builders from plain arrays, duplicate merging, single normals, and the
// whole-mesh transforms and queries (box, centre, colour, ray).
#include "engine/mesh/editMesh.h"

#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace VYR::MESH {

namespace {

using point = MATH::point3<float>;

// Scales v to unit length with the fast inverse square root (magic 0x5F3759D5
// and two Newton steps); a zero vector stays as it is.
void fastNormalize(point& v)
{
    // The squared length feeds both the zero test and the root estimate, so no square root is
    // taken.
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negation so that a NaN length also returns here, along with the zero vector.
    if (!(s > 0.0f))
        return;
    std::uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    // Halving the exponent through the bit pattern gives a first guess of 1/sqrt(s). For s = 4 the
    // bits 0x40800000 give 0x3EF759D5, about 0.483. The two steps below bring it to about 0.4992
    // and then 0.5, within a few millionths.
    bits = 0x5F3759D5u - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    y = y * (1.5f - 0.5f * s * y * y);
    y = y * (1.5f - 0.5f * s * y * y);
    v *= y;
}

// Compares bit patterns, not values: -0.0 differs from 0.0, so an offset holding a negative zero
// is not taken for the zero vector and merely runs through the loop.
bool sameBytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

} // namespace

// --- selection ----------------------------------------------------------------------

void editMesh::selectVertexForSums(std::uint32_t v)
{
    // Faces and edges share vertices, so a vertex arrives here once for each selected element
    // around it. The flag makes it enter the count and both sums just once.
    if (vflag[v] & VERTEX_SELECTED)
        return;
    vflag[v] |= VERTEX_SELECTED;
    ++selectedVertexCount;
    selectionPositionSum += vert[v].position;
    selectionNormalSum += vert[v].normal;
}

void editMesh::deselectVertexForSums(std::uint32_t v)
{
    // Unlike the selecting half, this does not test the flag. The caller must have seen
    // VERTEX_SELECTED set, or the sums would lose a vertex they never held.
    vflag[v] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    if (selectedVertexCount > 0)
        --selectedVertexCount;
    selectionPositionSum -= vert[v].position;
    selectionNormalSum -= vert[v].normal;
}

bool editMesh::vertexTouchesSelectedFace(std::uint32_t v) const
{
    const vertexRecord& r = vert[v];
    // Without a current adjacency the answer is false, which a caller would read as permission to
    // deselect the vertex. Both deselecting methods therefore call ensureVertexEdgeAdjacency
    // first.
    if (vertexEdgeAdjacencyDirty || std::size_t(r.firstEdge) + r.edgeCount > ve.size())
        return false;
    for (std::uint32_t i = 0; i < r.edgeCount; ++i) {
        const std::uint32_t e = ve[r.firstEdge + i];
        if (e >= edge.size() || !isEdgeLive(e))
            continue;
        // The faces around a vertex are reached in two hops: its run in ve names the edges, and
        // each edge's run in ef names the polygons on it.
        const std::uint32_t start = edge[e].faceStart(), count = edge[e].faceCount();
        for (std::uint32_t k = 0; k < count && start + k < ef.size(); ++k) {
            const std::uint32_t p = entryPolygon(ef[start + k]);
            if (p < face.size() && p < fflag.size() && (fflag[p] & FACE_SELECTED))
                return true;
        }
    }
    return false;
}

void editMesh::ensureVertexEdgeAdjacency()
{
    // An empty list beside existing edges counts as stale too, even when the dirty flag is clear.
    if (!vertexEdgeAdjacencyDirty && !(ve.empty() && !edge.empty()))
        return;
    // The adjacency is derived from the edge records, so these have to exist before it is counted.
    if (edge.empty())
        computeEdges();
    computeVertexEdgeAdjacency();
}

void editMesh::selectFace(std::uint32_t f)
{
    // The flags are indexed below without a range check, so the arrays must be brought up to size
    // first.
    fitFlagArrays();
    if (fflag[f] & FACE_SELECTED)
        return;
    fflag[f] |= FACE_SELECTED;
    selectionOverlayActive = true;
    ++selectedFaceCount;
    const polygonRecord& p = face[f];
    selectedCornerCount += p.cornerCount;
    // Neither deselectFace nor resetSelectionSums lowers this value, so treat it as an upper bound
    // on the corners of a selected face, not as the exact maximum.
    maxSelectedCorners = std::max(maxSelectedCorners, p.cornerCount);
    for (std::uint32_t c = 0; c < p.cornerCount; ++c)
        selectVertexForSums(fv[p.firstCorner + c].vertex);
}

void editMesh::deselectFace(std::uint32_t f)
{
    fitFlagArrays();
    if (!(fflag[f] & FACE_SELECTED))
        return;
    // The flag has to go before the corners are examined: vertexTouchesSelectedFace would
    // otherwise find this very face and keep all its vertices selected.
    fflag[f] &= static_cast<unsigned char>(~FACE_SELECTED);
    const polygonRecord& p = face[f];
    // Removing the last selected face also switches the overlay off. The test covers zero as well,
    // so the unsigned counter cannot wrap.
    if (selectedFaceCount <= 1) {
        selectedFaceCount = 0;
        selectionOverlayActive = false;
    } else {
        --selectedFaceCount;
    }
    // Clamped at zero, since an unsigned subtraction below it would wrap to a huge count.
    selectedCornerCount = selectedCornerCount >= p.cornerCount ? selectedCornerCount - p.cornerCount : 0;
    // Whether a vertex still belongs to a selected face is read from the
    // adjacency, which must match the polygons.
    ensureVertexEdgeAdjacency();
    for (std::uint32_t c = 0; c < p.cornerCount; ++c) {
        const std::uint32_t v = fv[p.firstCorner + c].vertex;
        // A vertex shared with another selected face stays. The flag test also skips a vertex that
        // appears twice in the polygon, which would otherwise be subtracted twice.
        if (!(vflag[v] & VERTEX_SELECTED) || vertexTouchesSelectedFace(v))
            continue;
        deselectVertexForSums(v);
    }
}

void editMesh::selectEdge(std::uint32_t e)
{
    fitFlagArrays();
    if (eflag[e] & EDGE_SELECTED)
        return;
    ++selectedEdgeCount;
    eflag[e] |= EDGE_SELECTED;
    // An end already selected through a face or another edge is ignored by the callee, so its
    // position is not added again.
    selectVertexForSums(edge[e].v0);
    selectVertexForSums(edge[e].v1);
}

void editMesh::deselectEdge(std::uint32_t e)
{
    fitFlagArrays();
    if (!(eflag[e] & EDGE_SELECTED))
        return;
    eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
    if (selectedEdgeCount > 0)
        --selectedEdgeCount;
    // As in deselectFace, the edge's own flag is cleared by now and the adjacency is made current
    // before the ends are tested against the selected faces.
    ensureVertexEdgeAdjacency();
    for (std::uint32_t v : {edge[e].v0, edge[e].v1})
        if ((vflag[v] & VERTEX_SELECTED) && !vertexTouchesSelectedFace(v))
            deselectVertexForSums(v);
}

void editMesh::resetSelectionSums()
{
    // Only the counters and sums are cleared. The selection flags, the overlay switch and
    // maxSelectedCorners stay as they are, so the caller has to bring the flags into line.
    selectedFaceCount = 0;
    selectedEdgeCount = 0;
    selectedVertexCount = 0;
    selectedCornerCount = 0;
    selectionPositionSum = {0, 0, 0};
    selectionNormalSum = {0, 0, 0};
}

void editMesh::invertFaceSelection()
{
    fitFlagArrays();
    resetSelectionSums();
    // Switched off up front and switched on again by the first selectFace below. Inverting a fully
    // selected mesh thus ends with the overlay off.
    selectionOverlayActive = false;
    // The vertex flags must be clear before the faces are visited: selectVertexForSums skips a
    // flagged vertex, so a leftover flag would keep it out of the fresh count and sums.
    for (std::size_t v = 0; v < vert.size(); ++v)
        vflag[v] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    for (std::size_t e = 0; e < edge.size(); ++e)
        eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
    for (std::uint32_t f = 0; f < face.size(); ++f) {
        if (fflag[f] & FACE_DELETED)
            continue;
        // The bit is cleared directly instead of through deselectFace, because the counters were
        // already reset and the vertex flags wiped. Going through it would subtract this face from
        // totals that no longer contain it.
        if (fflag[f] & FACE_SELECTED)
            fflag[f] &= static_cast<unsigned char>(~FACE_SELECTED);
        else
            selectFace(f);
    }
}

std::uint32_t editMesh::invertVertexSelection()
{
    fitFlagArrays();
    resetSelectionSums();
    selectionOverlayActive = false;
    // Edges and faces lose their selection outright, while the vertex flags are kept because they
    // are the input of the inversion below.
    for (std::size_t e = 0; e < edge.size(); ++e)
        eflag[e] &= static_cast<unsigned char>(~EDGE_SELECTED);
    for (std::size_t f = 0; f < face.size(); ++f)
        fflag[f] &= static_cast<unsigned char>(~FACE_SELECTED);
    std::uint32_t selected = 0;
    for (std::size_t v = 0; v < vert.size(); ++v) {
        vflag[v] ^= VERTEX_SELECTED;
        if (vflag[v] & VERTEX_SELECTED)
            ++selected;
    }
    selectedVertexCount = selected;
    return selected;
}

std::uint32_t editMesh::eraseSelectedFaces()
{
    fitFlagArrays();
    std::uint32_t erased = 0;
    for (std::uint32_t f = 0; f < face.size(); ++f) {
        // A face already deleted is passed over, so its corners do not enter the deletion counters
        // a second time.
        if (!(fflag[f] & FACE_SELECTED) || (fflag[f] & FACE_DELETED))
            continue;
        ++erased;
        // Deletion only marks the face. Its record and corners stay in the arrays, and these
        // counters tell how much of them is dead.
        deletedCornerCount += face[f].cornerCount;
        ++deletedFaceCount;
        fflag[f] |= FACE_DELETED;
        deselectFace(f);
    }
    resetSelectionSums();
    invalidateRenderCaches(true);
    selectionOverlayActive = true;
    return erased;
}

void editMesh::invalidateRenderCaches(bool overlayToo)
{
    // While this switch is on, nothing below happens: the valid marks and renderOutOfMemory both
    // keep their state.
    if (keepRenderCaches.cV())
        return;
    // A changed mesh may fit where the old one did not.
    renderOutOfMemory = false;
    renderCacheValid[CACHE_POINTS] = false;
    renderCacheValid[CACHE_EDGES] = false;
    renderCacheValid[CACHE_SURFACE_SELECTION] = false;
    renderCacheValid[CACHE_SURFACE] = false;
    // The overlay is dropped only on request. A recolouring leaves it valid, while erasing or
    // swapping faces passes true.
    if (overlayToo)
        renderCacheValid[CACHE_OVERLAY] = false;
}

// --- adjacency and deletion ------------------------------------------------------------

void editMesh::computeVertexEdgeAdjacency()
{
    // Even an empty mesh leaves with a valid (empty) adjacency.
    fitFlagArrays();
    // The runs are counted and filled through one word per vertex: the
    // vertex records are wide, and touching one for every edge end costs
    // more than the lists themselves.
    std::vector<std::uint32_t> cursor(vert.size(), 0);
    // This is a counting sort of edge ends by vertex. With edges 0 = (0,1) and 1 = (1,2) the
    // counts are 1, 2, 1, the runs start at 0, 1 and 3, and ve becomes 0, 0, 1, 1.
    std::size_t total = 0;
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        ++cursor[edge[e].v0];
        ++cursor[edge[e].v1];
        total += 2;
    }
    std::uint32_t sum = 0;
    for (std::size_t v = 0; v < vert.size(); ++v) {
        const std::uint32_t count = cursor[v];
        vert[v].firstEdge = sum;
        vert[v].edgeCount = count;
        // From here on the word no longer holds the count but the next free slot of the vertex's
        // run.
        cursor[v] = sum;
        sum += count;
    }
    // The old lists are not read: their storage takes the new ones.
    ve.clear();
    // Sized to two entries for each live edge, which equals the sum of all runs, so the writes
    // below stay inside the list.
    ve.resize(total, 0);
    // The same edges must be skipped as in the counting pass, or a run would overflow into its
    // neighbour's. Going upwards also leaves each run in ascending edge order.
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        ve[cursor[edge[e].v0]++] = static_cast<std::uint32_t>(e);
        ve[cursor[edge[e].v1]++] = static_cast<std::uint32_t>(e);
    }
    vertexEdgeAdjacencyDirty = false;
}

std::uint32_t editMesh::findEdge(std::uint32_t a, std::uint32_t b)
{
    if (a >= vert.size() || b >= vert.size())
        return invalidIndex;
    // This brings the lists up to date but, unlike ensureVertexEdgeAdjacency, does not create
    // edges. On a mesh without edge records the search simply finds nothing.
    if (vertexEdgeAdjacencyDirty || ve.empty())
        computeVertexEdgeAdjacency();
    const vertexRecord& v = vert[a];
    // Only the edges at a are searched, and either direction matches, so findEdge(a, b) and
    // findEdge(b, a) look for the same connection. Edges deleted before the lists were built do
    // not appear in them.
    for (std::uint32_t i = 0; i < v.edgeCount; ++i) {
        const std::uint32_t e = ve[v.firstEdge + i];
        if ((edge[e].v0 == a && edge[e].v1 == b) || (edge[e].v0 == b && edge[e].v1 == a))
            return e;
    }
    return invalidIndex;
}

void editMesh::removeFaceFromEdge(std::uint32_t f, std::uint32_t e)
{
    if (!isEdgeLive(e))
        return;
    const std::uint32_t start = edge[e].faceStart();
    const std::uint32_t count = edge[e].faceCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (entryPolygon(ef[start + i]) != f)
            continue;
        // The later entries move down one place, so the run stays contiguous and in order.
        // Removing 8 from 5, 8, 9 leaves 5, 9 with a count of two, and the slot behind it is no
        // longer part of the run.
        for (std::uint32_t j = i + 1; j < count; ++j)
            ef[start + j - 1] = ef[start + j];
        edge[e].setFaces(start, count - 1);
        // One occurrence is removed per call. deleteFace calls once for each side of the polygon.
        return;
    }
}

void editMesh::deleteFace(std::uint32_t f)
{
    fitFlagArrays();
    if (fflag[f] & FACE_DELETED)
        return;
    const polygonRecord p = face[f];
    deletedCornerCount += p.cornerCount;
    // The record stays in place with a flag on it, so the indices of the other faces do not
    // change.
    fflag[f] |= FACE_DELETED;
    ++deletedFaceCount;
    deselectFace(f);
    // Fewer than three corners form no closed outline, and without edge records there are no face
    // runs to take the face out of.
    if (p.cornerCount < 3 || edge.empty())
        return;
    for (std::uint32_t j = 0; j < p.cornerCount; ++j) {
        const std::uint32_t a = fv[p.firstCorner + j].vertex;
        // The modulo closes the outline: corners 0, 1, 2 of a triangle give the pairs 0-1, 1-2 and
        // 2-0.
        const std::uint32_t b = fv[p.firstCorner + (j + 1) % p.cornerCount].vertex;
        const std::uint32_t e = findEdge(a, b);
        // The range test also turns away the result of a lookup that found no edge for this pair.
        if (e < edge.size())
            removeFaceFromEdge(f, e);
    }
}

// --- builders -------------------------------------------------------------------------------

bool editMesh::buildFromTriangles(const std::vector<point>& points, const std::vector<std::uint32_t>& indices)
{
    // A file's index list is checked whole before anything is appended.
    const std::size_t n = indices.size() - indices.size() % 3;
    // Only whole triangles count: of 8 indices the first 6 are checked and used, and the last 2
    // are ignored. A bad index returns before the mesh has been touched.
    for (std::size_t i = 0; i < n; ++i)
        if (indices[i] >= points.size())
            return false;
    // The new geometry is appended, while the indices count from the start of points. With 100
    // vertices already present, index 2 therefore becomes vertex 102.
    const std::uint32_t base = vertexCount();
    vert.reserve(vert.size() + points.size());
    for (const point& p : points)
        addVertex(p);
    face.reserve(face.size() + n / 3);
    fv.reserve(fv.size() + n);
    for (std::size_t i = 0; i < n; i += 3)
        addTriangle(base + indices[i], base + indices[i + 1], base + indices[i + 2], false);
    invalidateRenderCaches(false);
    // New faces and vertices make everything derived from them stale: both adjacencies, the box
    // and both trees are marked here and not rebuilt.
    vertexEdgeAdjacencyDirty = true;
    faceAdjacencyDirty = true;
    boundingBoxDirty = true;
    faceTreeDirty = vertexTreeDirty = true;
    return true;
}

bool editMesh::buildFromColoredTriangles(
    const std::vector<point>& points, const std::vector<CORE::color>& colors, const std::vector<std::uint32_t>& indices)
{
    // Remembered before the append, because colour i belongs to the i-th new vertex and not to
    // vertex i of the mesh.
    const std::size_t first = vert.size();
    if (!buildFromTriangles(points, indices))
        return false;
    // The lists may differ in length: surplus colours are ignored, and vertices beyond the last
    // colour keep the one they were added with.
    for (std::size_t i = 0; i < colors.size() && first + i < vert.size(); ++i)
        vert[first + i].color = colors[i];
    return true;
}

bool editMesh::buildFromPolygons(
    const std::vector<point>& points, const std::vector<std::vector<std::uint32_t>>& polygons)
{
    // All indices are checked before clear() runs, so a bad polygon leaves the existing mesh
    // intact. The corner total gathered on the way sizes the single reservation below.
    std::size_t corners = 0;
    for (const auto& poly : polygons) {
        for (std::uint32_t v : poly)
            if (v >= points.size())
                return false;
        corners += poly.size();
    }
    // In contrast to buildFromTriangles, this builder replaces the mesh, so the input indices can
    // be used without an offset.
    clear();
    vert.reserve(points.size());
    face.reserve(polygons.size());
    fv.reserve(corners);
    for (const point& p : points)
        addVertex(p);
    // Empty polygons create no face. Face numbers can therefore run behind the positions in the
    // input: if polygon 1 is empty, polygon 2 becomes face 1.
    for (const auto& poly : polygons)
        if (!poly.empty())
            addPolygon(poly, false);
    fitFlagArrays();
    // Edges come first, since the vertex lists are made from the edge records.
    computeEdges();
    computeVertexEdgeAdjacency();
    rebuildVertexTree(40);
    // updateBoundingBox returns at once unless the flag is set, so it is raised here to force the
    // computation.
    boundingBoxDirty = true;
    updateBoundingBox();
    invalidateRenderCaches(true);
    fitFlagArrays();
    return true;
}

std::uint32_t editMesh::removeDuplicateVertices()
{
    if (vert.empty())
        return 0;
    // Positions compared by their twelve bytes: only identical bits merge
    // (0.0 and -0.0 stay apart, NaNs of one pattern meet). Each vertex maps
    // to the first vertex with its bytes, found in an open-addressing table.
    const std::size_t n = vert.size();
    // The table is a power of two with at least twice as many slots as vertices, so 5 vertices get
    // 16. The mask can then replace a modulo, and there is always an empty slot to end a probe.
    std::size_t size = 1;
    while (size < 2 * n)
        size <<= 1;
    const std::uint32_t empty = 0xFFFFFFFFu;
    std::vector<std::uint32_t> table(size, empty);
    std::vector<std::uint32_t> map(n);
    auto bitsOf = [this](std::uint32_t v, std::uint32_t(&b)[3]) { std::memcpy(b, &vert[v].position, sizeof b); };
    std::uint32_t merged = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        map[v] = v;
        // A vertex deleted earlier is neither merged nor merged into: it
        // would count again, or live faces would end up on it.
        if (v < vflag.size() && (vflag[v] & VERTEX_DELETED))
            continue;
        std::uint32_t b[3];
        bitsOf(v, b);
        std::uint64_t h = (std::uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(b[1]) * 0xC2B2AE3D27D4EB4Full)
            ^ (std::uint64_t(b[2]) * 0x165667B19E3779F9ull);
        // The slot comes from the low bits, but round floats such as 1.0 and 2.0 have zeros there,
        // and multiplication keeps them zero. Folding the high bits down prevents such positions
        // from piling up in one slot.
        h ^= h >> 29;
        std::size_t slot = static_cast<std::size_t>(h) & (size - 1);
        // Linear probing: a slot taken by another position sends the search to the next one,
        // wrapping at the end, until the same bits or an empty slot turn up.
        while (table[slot] != empty) {
            std::uint32_t c[3];
            bitsOf(table[slot], c);
            if (b[0] == c[0] && b[1] == c[1] && b[2] == c[2]) {
                map[v] = table[slot];
                ++merged;
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
        // Still mapped to itself means that the probe stopped at an empty slot, so this vertex
        // becomes the representative of its position. Going upwards makes that the lowest live
        // index.
        if (map[v] == v)
            table[slot] = v;
    }
    if (merged == 0)
        return 0;
    // One lookup is enough, because the table holds only representatives and these map to
    // themselves. If vertices 0, 3 and 7 coincide, 3 and 7 both map to 0 and merged is 2.
    for (cornerRecord& c : fv)
        c.vertex = map[c.vertex];
    removeUnreferencedVertices(false);
    return merged;
}

void editMesh::swapGeometry(editMesh& o)
{
    // The containers trade their storage, so no element is copied and the cost does not grow with
    // the mesh.
    face.swap(o.face);
    edge.swap(o.edge);
    vert.swap(o.vert);
    uv.swap(o.uv);
    vflag.swap(o.vflag);
    fflag.swap(o.fflag);
    eflag.swap(o.eflag);
    ve.swap(o.ve);
    ef.swap(o.ef);
    fv.swap(o.fv);
    faceColors.swap(o.faceColors);
    edgeColors.swap(o.edgeColors);
    auxFloatLayers.swap(o.auxFloatLayers);
    auxByteLayers.swap(o.auxByteLayers);
    auxUintLayers.swap(o.auxUintLayers);
    // The dirty flags, counters, sums and box describe the arrays and must travel with them, or
    // each mesh would report the other's state.
    std::swap(vertexEdgeAdjacencyDirty, o.vertexEdgeAdjacencyDirty);
    std::swap(faceAdjacencyDirty, o.faceAdjacencyDirty);
    std::swap(selectedFaceCount, o.selectedFaceCount);
    std::swap(selectedEdgeCount, o.selectedEdgeCount);
    std::swap(selectedVertexCount, o.selectedVertexCount);
    std::swap(selectedCornerCount, o.selectedCornerCount);
    std::swap(selectionPositionSum, o.selectionPositionSum);
    std::swap(selectionNormalSum, o.selectionNormalSum);
    std::swap(maxSelectedCorners, o.maxSelectedCorners);
    std::swap(deletedCornerCount, o.deletedCornerCount);
    std::swap(deletedVertexCount, o.deletedVertexCount);
    std::swap(deletedEdgeCount, o.deletedEdgeCount);
    std::swap(deletedFaceCount, o.deletedFaceCount);
    std::swap(boundingBox, o.boundingBox);
    std::swap(boundingBoxDirty, o.boundingBoxDirty);
    // The search trees and render caches are not exchanged, so in both meshes they now belong to
    // the wrong geometry and are marked for renewal.
    for (editMesh* m : {this, &o}) {
        m->faceTreeDirty = true;
        m->vertexTreeDirty = true;
        m->invalidateRenderCaches(true);
    }
}

// --- normals and centres ---------------------------------------------------------------------

void editMesh::recomputeFaceNormal(std::uint32_t f)
{
    polygonRecord& p = face[f];
    // With fewer than three corners there is no plane, and the stored normal is left alone.
    if (p.cornerCount < 3)
        return;
    const cornerRecord* c = fv.data() + p.firstCorner;
    const point& c0 = vert[c[0].vertex].position;
    const point& c1 = vert[c[1].vertex].position;
    const point& c2 = vert[c[2].vertex].position;
    // Only the first three corners decide the normal, so a polygon is taken to be flat. Corners
    // (0,0,0), (1,0,0), (0,1,0) give (0,0,1). If the three lie on one line, the result is the zero
    // vector.
    point n = (c1 - c0).cross(c2 - c1);
    fastNormalize(n);
    p.normal = n;
}

void editMesh::recomputeVertexNormal(std::uint32_t v)
{
    fitFlagArrays();
    ensureVertexEdgeAdjacency();
    // A spare bit of the face flags that marks faces already added. It must not coincide with a
    // FACE_ flag and must be cleared again before returning.
    constexpr unsigned char visit = 0x80;
    point n{0, 0, 0};
    std::vector<std::uint32_t> counted;
    const vertexRecord& r = vert[v];
    for (std::uint32_t i = 0; i < r.edgeCount; ++i) {
        const std::uint32_t e = ve[r.firstEdge + i];
        if (!isEdgeLive(e))
            continue;
        const std::uint32_t start = edge[e].faceStart(), count = edge[e].faceCount();
        // A face normally meets the vertex along two of its edges and would be added twice without
        // the mark. The stored face normals are summed with equal weight, so they must be current.
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t p = entryPolygon(ef[start + k]);
            if (p >= face.size() || (fflag[p] & (FACE_DELETED | visit)))
                continue;
            fflag[p] |= visit;
            counted.push_back(p);
            n += face[p].normal;
        }
    }
    // Only the faces that were marked are visited, which keeps the cost local to the vertex and
    // leaves their other flags alone.
    for (std::uint32_t p : counted)
        fflag[p] &= static_cast<unsigned char>(~visit);
    // A vertex without live faces gets the zero vector, as fastNormalize leaves that unchanged.
    fastNormalize(n);
    vert[v].normal = n;
}

void editMesh::computeNormals()
{
    computeFaceNormals();
    computeVertexNormals();
}

MATH::point3<float> editMesh::getFaceCenter(std::uint32_t f) const
{
    const polygonRecord& p = face[f];
    // FLT_MAX in all three coordinates tells the caller that there is no centre, and it also
    // avoids dividing by zero.
    if (p.cornerCount == 0)
        return {FLT_MAX, FLT_MAX, FLT_MAX};
    point s{0, 0, 0};
    for (std::uint32_t k = 0; k < p.cornerCount; ++k)
        s += vert[fv[p.firstCorner + k].vertex].position;
    // This is the mean of the corners, not the centroid of the area: a cluster of corners on one
    // side pulls the point towards it.
    return s / static_cast<float>(p.cornerCount);
}

void editMesh::flipFaceNormals()
{
    // Only the stored normals turn round. The corner order stays, so a later recomputeFaceNormal
    // brings back the direction given by the winding.
    fitFlagArrays();
    for (std::size_t p = 0; p < face.size(); ++p)
        if (!(fflag[p] & FACE_DELETED))
            face[p].normal = -face[p].normal;
}

void editMesh::flipVertexNormals()
{
    fitFlagArrays();
    for (std::size_t v = 0; v < vert.size(); ++v)
        if (!(vflag[v] & VERTEX_DELETED))
            vert[v].normal = -vert[v].normal;
}

// --- whole-mesh transforms and queries ----------------------------------------------------------

void editMesh::updateBoundingBox()
{
    // The box is computed on demand: whatever moves or adds vertices must raise the flag, or the
    // old box is kept.
    if (!boundingBoxDirty)
        return;
    boundingBox.setNull();
    // Vertices beyond the end of the flag array have no deletion mark and count as live. An empty
    // mesh leaves the null box.
    for (std::size_t v = 0; v < vert.size(); ++v)
        if (v >= vflag.size() || !(vflag[v] & VERTEX_DELETED))
            boundingBox.add(vert[v].position);
    boundingBoxDirty = false;
}

MATH::point3<float> editMesh::getCenter() const
{
    if (vert.empty())
        return {FLT_MAX, FLT_MAX, FLT_MAX};
    // The sums are kept in long double, because adding many coordinates in float would lose the
    // small ones against a large running total.
    long double x = 0, y = 0, z = 0;
    for (const vertexRecord& v : vert) {
        x += v.position.x;
        y += v.position.y;
        z += v.position.z;
    }
    const float inv = 1.0f / static_cast<float>(vert.size());
    return {static_cast<float>(x * inv), static_cast<float>(y * inv), static_cast<float>(z * inv)};
}

void editMesh::getCenter(MATH::point3<float>& center) const { center = getCenter(); }

void editMesh::setVertexColor(const CORE::color& c)
{
    for (vertexRecord& v : vert)
        v.color = c;
    invalidateRenderCaches(false);
}

void editMesh::translate(const MATH::point3<float>& offset)
{
    const point zero{0, 0, 0};
    // A zero offset returns early and so spares the box from being recomputed.
    if (sameBytes(&offset, &zero, sizeof(point)))
        return;
    boundingBoxDirty = true;
    for (vertexRecord& v : vert)
        v.position += offset;
}

void editMesh::transform(const MATH::matrix4<float>& m)
{
    const MATH::matrix4<float> identity = MATH::matrix4<float>::IDENTITY();
    if (sameBytes(m.m, identity.m, sizeof(float) * 16))
        return;
    boundingBoxDirty = true;
    const float* a = m.m;
    for (vertexRecord& v : vert) {
        // The old position is copied first, since each new coordinate reads all three old ones.
        const point p = v.position;
        // The translation sits in elements 12 to 14: an identity matrix with a[12] = 5 takes
        // (1,2,3) to (6,2,3). Elements 3, 7, 11 and 15 are not read, so there is no perspective
        // division.
        v.position = {p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12], p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
            p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]};
    }
}

void editMesh::scale(float s)
{
    if (s == 1.0f)
        return;
    boundingBoxDirty = true;
    // Scaling is relative to the origin, so a mesh lying away from it also moves. scaleAbout takes
    // a fixed point instead.
    for (vertexRecord& v : vert)
        v.position *= s;
}

void editMesh::scaleAxes(const MATH::point3<float>& f)
{
    if (f.x == 1.0f && f.y == 1.0f && f.z == 1.0f)
        return;
    boundingBoxDirty = true;
    for (vertexRecord& v : vert)
        v.position = {v.position.x * f.x, v.position.y * f.y, v.position.z * f.z};
}

void editMesh::translateSelectedVertices(const MATH::point3<float>& offset)
{
    const point zero{0, 0, 0};
    if (selectedVertexCount == 0 || sameBytes(&offset, &zero, sizeof(point)))
        return;
    fitFlagArrays();
    boundingBoxDirty = true;
    // The sums are rebuilt from the moved vertices in the same pass, which also drops rounding
    // left behind by earlier additions and subtractions.
    selectionPositionSum = {0, 0, 0};
    selectionNormalSum = {0, 0, 0};
    for (std::size_t v = 0; v < vert.size(); ++v) {
        if (!(vflag[v] & VERTEX_SELECTED))
            continue;
        vert[v].position += offset;
        selectionPositionSum += vert[v].position;
        selectionNormalSum += vert[v].normal;
    }
}

void editMesh::scaleAbout(const MATH::point3<float>& c, const MATH::point3<float>& f)
{
    if (f.x == 1.0f && f.y == 1.0f && f.z == 1.0f)
        return;
    boundingBoxDirty = true;
    for (vertexRecord& v : vert) {
        // The point c stays fixed. With c = (1,0,0) and f = (2,1,1), the vertex (3,0,0) becomes
        // (2,0,0) relative to c, then (4,0,0), and ends at (5,0,0).
        point p = v.position - c;
        p = {p.x * f.x, p.y * f.y, p.z * f.z};
        v.position = p + c;
    }
}

std::uint32_t editMesh::getOtherEdgeVertex(std::uint32_t e, std::uint32_t v) const
{
    if (edge[e].v0 == v)
        return edge[e].v1;
    if (edge[e].v1 == v)
        return edge[e].v0;
    // The vertex is not an end of this edge, which callers have to tell apart from a real
    // neighbour.
    return invalidIndex;
}

void editMesh::invalidateEdgeCache()
{
    if (keepRenderCaches.cV())
        return;
    renderCacheValid[CACHE_EDGES] = false;
    edgeColorsChanged = true;
}

void editMesh::filterFaces(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out) const
{
    // The output is emptied before the input is read, so the two arguments must not be the same
    // vector.
    out.clear();
    for (std::uint32_t f : in) {
        if (f >= face.size() || !isFaceLive(f) || face[f].cornerCount == 0)
            continue;
        const polygonRecord& p = face[f];
        // One corner away from vertex 0 is enough to keep the face, and the break adds it once.
        // Faces whose corners all name vertex 0 are dropped. Order and repeated entries of the
        // input are preserved.
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            if (fv[p.firstCorner + k].vertex != 0) {
                out.push_back(f);
                break;
            }
    }
}

namespace {

float sumOfMagnitudes(const point& p) { return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z); }

// Whether the ray's line passes the triangle (a, b, c) closer to its edges
// than the rounding of the float test can tell: the float test's quantities
// with the triangle's winding turned to face the ray, allowed to fall short
// of their limits by a bound on their rounding error.
bool withinRoundingOfTriangle(const MATH::ray3<float>& ray, const point& a, const point& b, const point& c)
{
    // The crossing is a + (u/det)*e1 + (v/det)*e2. The division is left out: u, v and their sum
    // are compared with det itself, so a tiny det causes no trouble here.
    const point e1 = b - a, e2 = c - a, s = ray.origin - a;
    const point p = ray.direction.cross(e2);
    const float det = e1.dot(p);
    const float sign = det < 0.0f ? -1.0f : 1.0f;
    const float edges = sumOfMagnitudes(e1) + sumOfMagnitudes(e2);
    // The bound grows with the size of the values that were multiplied. For direction (0,0,-1),
    // origin (0,0,10) and the unit right triangle at the origin, it is 16 * FLT_EPSILON * 1 * 2 *
    // 12, about 0.000046, against a det of 1.
    const float margin = 16.0f * FLT_EPSILON * sumOfMagnitudes(ray.direction) * edges
        * (sumOfMagnitudes(s) + sumOfMagnitudes(a) + edges);
    const float u = sign * s.dot(p), d = sign * det;
    // The negated form also refuses NaN, for which both comparisons fail.
    if (!(u >= -margin && u <= d + margin))
        return false;
    const float v = sign * ray.direction.dot(s.cross(e1));
    return v >= -margin && u + v <= d + margin;
}

// The float test of the triangle, either winding, decided in double: the
// same edge-inclusive limits, the same refusal of a ray lying in the plane.
bool rayHitsTriangleInDouble(const MATH::ray3<float>& ray, const point& a, const point& b, const point& c, point& hit)
{
    using D = MATH::point3<double>;
    // Converting float to double is exact, so the rounding of the float differences is avoided by
    // subtracting only after the conversion.
    const D A(a.x, a.y, a.z), o(ray.origin.x, ray.origin.y, ray.origin.z);
    const D d(ray.direction.x, ray.direction.y, ray.direction.z);
    const D e1 = D(b.x, b.y, b.z) - A, e2 = D(c.x, c.y, c.z) - A;
    const D p = d.cross(e2);
    double det = e1.dot(p);
    // The limit is absolute, so det, which grows with the triangle's size and the direction's
    // length, decides whether a triangle is refused. It also keeps the divisions below away from
    // zero.
    if (std::fabs(det) < 1e-8)
        return false;
    const D s = o - A;
    double u = s.dot(p), v = d.dot(s.cross(e1));
    // A negative det means the opposite winding. Turning all three signs leaves u/det and v/det
    // unchanged and lets one set of limits serve both sides.
    if (det < 0) {
        det = -det;
        u = -u;
        v = -v;
    }
    const double slack = 1e-8 * det;
    if (u < -slack || u > det + slack || v < -slack || u + v > det + slack)
        return false;
    const D h = A + e1 * (u / det) + e2 * (v / det);
    hit = point(float(h.x), float(h.y), float(h.z));
    return true;
}

} // namespace

bool editMesh::rayHitsTriangle(const MATH::ray3<float>& ray, const point& a, const point& b, const point& c, point& hit)
{
    // The triangle test meets the ray's whole line; a crossing behind the
    // origin is no hit.
    if (!MATH::intersection<float>::ray3Triangle(ray, a, b, c, hit)
        && !MATH::intersection<float>::ray3Triangle(ray, c, b, a, hit))
        return false;
    // A crossing exactly at the origin gives zero and still counts as a hit.
    return (hit - ray.origin).dot(ray.direction) >= 0.0f;
}

// The nearest hit of one ray as the float test finds it, and beside it the
// nearest hit on a triangle the float test missed by less than its rounding
// and the test in double hits. On a sliver seen from far away the rounding
// can flip the sign of a barycentric, so that the line slips between two
// triangles sharing an edge and the float test meets the surface behind.
struct editMesh::rayHitSearch {
    // Faces visited in ascending order keep the lowest index on a tie by themselves. A tree visits
    // them in another order and needs this rule to give the same answer.
    bool lowerFaceWins = false;
    bool found = false;
    float distance = std::numeric_limits<float>::infinity(); // squared
    point nearest{FLT_MAX, FLT_MAX, FLT_MAX};
    std::uint32_t face = 0;
    // Kept apart from the float hits, because finish weighs the two against each other only when
    // all faces have been seen.
    float missedDistance = std::numeric_limits<float>::infinity();
    point missedNearest;
    std::uint32_t missedFace = 0;

    // The float test's hit, unless a missed one lies clearly nearer: a ray
    // that slipped through meets the surface behind far away, while a
    // neighbour on the same edge lies within the rounding of the float hit.
    // Grazing rays that the float test accepts on an edge keep their hits.
    bool finish(const MATH::ray3<float>& ray, point& hit, std::uint32_t& hitFace) const
    {
        // Without a float hit a missed one wins outright, which needs its own test because the
        // tolerance would be infinite. Otherwise, with an origin magnitude of 100 and a hit at
        // 100, the tolerance is 0.002: a missed hit at 99.9 wins, one at 99.999 does not.
        const bool clearlyNearer = missedDistance < distance
            && (!(distance < std::numeric_limits<float>::infinity())
                || std::sqrt(missedDistance) + 1e-5f * (sumOfMagnitudes(ray.origin) + std::sqrt(distance))
                    < std::sqrt(distance));
        if (clearlyNearer) {
            hit = missedNearest;
            hitFace = missedFace;
            return true;
        }
        // When nothing was hit, the outputs still get FLT_MAX coordinates and face 0, so only the
        // return value tells a miss.
        hit = nearest;
        hitFace = face;
        return found;
    }
};

void editMesh::rayHitsFace(const MATH::ray3<float>& ray, std::uint32_t f, rayHitSearch& search) const
{
    if (f >= face.size() || !isFaceLive(f) || face[f].cornerCount < 3)
        return;
    const polygonRecord& p = face[f];
    const cornerRecord* c = fv.data() + p.firstCorner;
    const point& p0 = vert[c[0].vertex].position;
    // At the same distance the earlier triangle keeps the hit, unless the
    // lower face is to win and this one is lower.
    auto nearer = [&](float d2, float best, std::uint32_t bestFace) {
        // Equal distances are common where the ray meets an edge shared by two faces, so the tie
        // rule decides which of them is reported.
        return d2 < best || (search.lowerFaceWins && d2 == best && f < bestFace);
    };
    // The polygon is tested as a fan around its first corner: a quad 0, 1, 2, 3 gives the
    // triangles (0,1,2) and (0,2,3).
    for (std::uint32_t k = 2; k < p.cornerCount; ++k) {
        const point& p1 = vert[c[k - 1].vertex].position;
        const point& p2 = vert[c[k].vertex].position;
        point h;
        if (rayHitsTriangle(ray, p0, p1, p2, h)) {
            search.found = true;
            const point d = h - ray.origin;
            // The squared distance is measured from the hit point, so it does not depend on the
            // length of the ray's direction and needs no root.
            const float d2 = d.dot(d);
            if (nearer(d2, search.distance, search.face)) {
                search.distance = d2;
                search.nearest = h;
                search.face = f;
            }
        } else if (withinRoundingOfTriangle(ray, p0, p1, p2) && rayHitsTriangleInDouble(ray, p0, p1, p2, h)
            && (h - ray.origin).dot(ray.direction) >= 0.0f) {
            const point d = h - ray.origin;
            const float d2 = d.dot(d);
            // This branch does not set found: a miss confirmed in double only competes in finish
            // through its distance.
            if (nearer(d2, search.missedDistance, search.missedFace)) {
                search.missedDistance = d2;
                search.missedNearest = h;
                search.missedFace = f;
            }
        }
    }
}

template <class Faces>
bool editMesh::nearestRayHit(
    const MATH::ray3<float>& ray, Faces&& faces, MATH::point3<float>& hit, std::uint32_t& hitFace) const
{
    rayHitSearch search;
    // The caller supplies the order of the faces: it receives this test and calls it for each
    // candidate, while all results gather in the one search object.
    faces([&](std::uint32_t f) { rayHitsFace(ray, f, search); });
    return search.finish(ray, hit, hitFace);
}

bool editMesh::intersectRayWithFaces(const MATH::ray3<float>& ray, const std::vector<std::uint32_t>& faces,
    MATH::point3<float>& hit, std::uint32_t& hitFace) const
{
    return nearestRayHit(
        ray,
        [&](auto&& test) {
            // Indices out of range and deleted faces may be in the list, as rayHitsFace skips
            // them.
            for (std::uint32_t f : faces)
                test(f);
        },
        hit, hitFace);
}

bool editMesh::intersectRayWithFaceTree(
    const MATH::ray3<float>& ray, MATH::point3<float>& hit, std::uint32_t& hitFace) const
{
    // A const query cannot build the tree, so without one it reports no hit and leaves both
    // outputs untouched.
    if (!faceTree)
        return false;
    const auto& tree = faceTree->tree;
    rayHitSearch search;
    // Leaves are visited by distance and not by face number, so ties must go to the lower face
    // explicitly.
    search.lowerFaceWins = true;
    // Front to back: a leaf farther from the origin than the nearest hit so
    // far holds no nearer one (a missed triangle only counts when nearer
    // still).
    const bool crossed = tree.nearestAhead(
        ray.origin, ray.direction, search.distance, [&](unsigned, std::int32_t first, std::int32_t count) {
            for (std::int32_t i = first, end = first + count; i < end; ++i)
                rayHitsFace(ray, tree.indices[i], search);
        });
    if (!crossed)
        return false;
    // A local index takes the result, so the caller's hitFace changes only on a hit, whereas the
    // point may be overwritten on a miss as well.
    std::uint32_t f = 0;
    const bool found = search.finish(ray, hit, f);
    if (found)
        hitFace = f;
    return found;
}

bool editMesh::intersectRay(const MATH::ray3<float>& ray, MATH::point3<float>& hit, std::uint32_t& hitFace) const
{
    return nearestRayHit(
        ray,
        [&](auto&& test) {
            // Tests the whole mesh in ascending order without a tree, so the cost grows with the
            // number of faces and the lower face wins a tie.
            for (std::uint32_t f = 0; f < face.size(); ++f)
                test(f);
        },
        hit, hitFace);
}

} // namespace VYR::MESH
