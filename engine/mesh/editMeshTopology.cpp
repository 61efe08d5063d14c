// Connectivity of the edit mesh: appending records, the edge table and its
// edge-to-face list, splits, ring bridges, compaction and triangulation.
#include "engine/mesh/editMesh.h"
#include "engine/mesh/vectorGrowth.h"

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <unordered_map>

namespace VYR::MESH {

// --- appending --------------------------------------------------------------------

editMesh::vertexRecord& editMesh::addVertexRecord(const vertexRecord& v)
{
    // The add methods return a reference into the vector they grew, so the next append that
    // reallocates leaves it dangling; keep an index when more records are to follow.
    vert.push_back(v);
    return vert.back();
}

editMesh::vertexRecord& editMesh::addVertex(float x, float y, float z)
{
    return addVertex(MATH::point3<float>(x, y, z));
}

editMesh::vertexRecord& editMesh::addVertex(const MATH::point3<float>& p)
{
    vert.emplace_back(p);
    return vert.back();
}

editMesh::vertexRecord& editMesh::addVertex()
{
    vert.emplace_back();
    return vert.back();
}

// The ends stay in the order given and no duplicate is looked for, unlike computeEdges, which
// stores the smaller vertex as v0 and merges repeats.
editMesh::edgeRecord& editMesh::addEdge(std::uint32_t v0, std::uint32_t v1)
{
    edgeRecord e;
    e.v0 = v0;
    e.v1 = v1;
    edge.push_back(e);
    return edge.back();
}

editMesh::edgeRecord& editMesh::addEdge()
{
    edge.emplace_back();
    return edge.back();
}

editMesh::polygonRecord& editMesh::addPolygon(const std::vector<std::uint32_t>& vertices, bool reserve)
{
    return addPolygon(vertices.data(), static_cast<std::uint32_t>(vertices.size()), reserve);
}

editMesh::polygonRecord& editMesh::addPolygon(const std::uint32_t* vertices, std::uint32_t count, bool reserve)
{
    // An empty corner list adds nothing and returns the last polygon instead, so the mesh must
    // already hold one for the reference to exist.
    assert(count > 0 || !face.empty());
    if (count == 0)
        return face.back();
    // The record goes in first because the corner methods address it by index; polygonCount() - 1
    // is that new record.
    face.emplace_back();
    addPolygonCorners(polygonCount() - 1, vertices, count, reserve);
    return face.back();
}

editMesh::polygonRecord& editMesh::addTriangle(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, bool reserve)
{
    face.emplace_back();
    addTriangleCorners(polygonCount() - 1, v0, v1, v2, reserve);
    return face.back();
}

editMesh::polygonRecord& editMesh::addQuad(
    std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3, bool reserve)
{
    face.emplace_back();
    addQuadCorners(polygonCount() - 1, v0, v1, v2, v3, reserve);
    return face.back();
}

editMesh::polygonRecord& editMesh::copyPolygonFrom(const editMesh& source, std::uint32_t polygon)
{
    // Taken by value because source may be this mesh, and the push_back below could then move the
    // record being read. Vertex indices are copied unchanged, so they have to mean the same
    // vertices here.
    const polygonRecord src = source.face[polygon];
    face.push_back(src);
    copyPolygonCorners(polygonCount() - 1, source.fv.data() + src.firstCorner, src.cornerCount);
    return face.back();
}

// Points polygon p at a new run at the end of the corner array. Corners p had before are neither
// moved nor freed.
void editMesh::addPolygonCorners(std::uint32_t p, const std::uint32_t* vertices, std::uint32_t count, bool reserve)
{
    // This reference survives the loop because only fv grows here, never face.
    polygonRecord& poly = face[p];
    poly.firstCorner = cornerCount();
    poly.cornerCount = count;
    if (reserve)
        reserveMore(fv, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        cornerRecord c;
        c.polygon = p;
        c.vertex = vertices[i];
        fv.push_back(c);
    }
}

void editMesh::addTriangleCorners(std::uint32_t p, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, bool reserve)
{
    const std::uint32_t v[3] = {v0, v1, v2};
    addPolygonCorners(p, v, 3, reserve);
}

void editMesh::addQuadCorners(
    std::uint32_t p, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3, bool reserve)
{
    const std::uint32_t v[4] = {v0, v1, v2, v3};
    addPolygonCorners(p, v, 4, reserve);
}

void editMesh::copyPolygonCorners(std::uint32_t p, const cornerRecord* corners, std::uint32_t count)
{
    // The source may live in this very array: copy before growing it.
    std::vector<cornerRecord> copy(corners, corners + count);
    face[p].firstCorner = cornerCount();
    face[p].cornerCount = count;
    fv.insert(fv.end(), copy.begin(), copy.end());
}

std::uint32_t editMesh::addEdgeColor(const CORE::color& c)
{
    edgeColors.push_back(c);
    return static_cast<std::uint32_t>(edgeColors.size() - 1);
}

// --- edges ----------------------------------------------------------------------------

void editMesh::computeEdges()
{
    if (face.empty() || vert.empty())
        return;
    fitVertexFlags();
    fitFaceFlags();

    const std::size_t nv = vert.size();
    const std::size_t np = face.size();
    // Counts the corners of live faces, which is also the number of face entries, since a polygon
    // of n corners has n sides. A cube of 6 quads gives 24 entries for 12 edges.
    std::size_t total = 0;
    for (std::size_t p = 0; p < np; ++p)
        if (!(fflag[p] & FACE_DELETED))
            total += face[p].cornerCount;

    // The edges whose smaller vertex is v form a chain from owned[v],
    // newest first, each edge naming the one before it; the other end is the
    // record's v1. While the faces are counted the link shares the face word
    // with the count, in the 26 bits the run start takes later, so that the
    // rebuild needs no scratch memory beyond one word per vertex: on a large
    // mesh the fresh memory a pass touches costs more than its work. A mesh
    // with more corners than those bits index keeps its links apart.
    const bool linksInFaceWord = total < INDEX_MASK;
    // The end-of-chain value can't collide with an edge number: there are at most total edges, so
    // the highest number is total - 1, and the shared form is chosen only when total is below
    // INDEX_MASK.
    const std::uint32_t none = linksInFaceWord ? INDEX_MASK : UINT32_MAX;
    std::vector<std::uint32_t> chained;
    if (!linksInFaceWord)
        chained.reserve(total / 2 + 16);
    bool linksApart = !linksInFaceWord;
    auto linkOf = [&](std::uint32_t e) { return linksApart ? chained[e] : edge[e].faces & INDEX_MASK; };
    // Adding this raises the count above the link bits by one and leaves the link as it is.
    constexpr std::uint32_t ONE_FACE = 1u << INDEX_BITS;
    // Scan meshes have small valences and their chains are walked; a vertex
    // with a huge fan (a hostile or degenerate file) is looked up by hash
    // once its chain passes the limit, so the pass stays linear overall.
    constexpr std::uint32_t LINEAR_LIMIT = 64;
    constexpr std::uint32_t HUB = 0x80000000u;
    std::vector<std::uint32_t> owned(nv, none);
    std::unordered_map<std::uint64_t, std::uint32_t> hubEdges;
    // The test against none has to come first: when the links are kept apart none is UINT32_MAX,
    // which has the HUB bit set, so a vertex with no edges would pass for a hub.
    auto isHub = [&](std::uint32_t lo) { return owned[lo] != none && (owned[lo] & HUB); };
    // Finds the edge between lo and hi, or none, and needs lo to be the smaller. Used by the
    // second pass, where linkOf reads the links from chained because the face words already hold
    // run starts.
    auto find = [&](std::uint32_t lo, std::uint32_t hi) -> std::uint32_t {
        if (isHub(lo)) {
            // The key holds lo in the high half and hi in the low half, so the pair (3, 5) becomes
            // 0x0000000300000005 and no two pairs share a key.
            const auto it = hubEdges.find((std::uint64_t(lo) << 32) | hi);
            return it == hubEdges.end() ? none : it->second;
        }
        std::uint32_t walked = 0;
        for (std::uint32_t e = owned[lo]; e != none; e = linkOf(e), ++walked)
            if (edge[e].v1 == hi)
                return e;
        if (walked > LINEAR_LIMIT) {
            // The whole chain has to enter the map before owned[lo] becomes HUB, because from then
            // on only the map is asked about this vertex.
            for (std::uint32_t e = owned[lo]; e != none; e = linkOf(e))
                hubEdges.emplace((std::uint64_t(lo) << 32) | edge[e].v1, e);
            owned[lo] = HUB;
        }
        return none;
    };

    // The old tables are not read again: their storage takes the new ones.
    // The first two entries of edge e wait in ef[2e] and ef[2e + 1]; every
    // edge of a manifold mesh has at most two, and the runs are then laid by
    // moving the entries down in place. A third entry of any edge sends the
    // runs through a second pass over the faces instead.
    edge.clear();
    edge.reserve(total / 2 + 16);
    ef.clear();
    ef.reserve(total + 16);
    bool manifold = true;
    // The first pass with the link kept as apart says: a constant, so that
    // the walk along a chain is the few loads it needs.
    auto firstPass = [&](auto apart) {
        constexpr bool APART = decltype(apart)::value;
        auto link = [&](std::uint32_t e) {
            if constexpr (APART)
                return chained[e];
            else
                return edge[e].faces & INDEX_MASK;
        };
        for (std::size_t p = 0; p < np; ++p) {
            if (fflag[p] & FACE_DELETED)
                continue;
            const polygonRecord& poly = face[p];
            const cornerRecord* c = fv.data() + poly.firstCorner;
            const std::uint32_t n = poly.cornerCount;
            for (std::uint32_t k = 0; k < n; ++k) {
                // The last corner wraps to the first, which closes the polygon.
                const std::uint32_t next = k + 1 == n ? 0 : k + 1;
                const std::uint32_t a = c[k].vertex;
                const std::uint32_t b = c[next].vertex;
                const std::uint32_t lo = a < b ? a : b;
                const std::uint32_t hi = a < b ? b : a;
                // The position packed with the polygon is that of the corner the side runs to. For
                // polygon 4 with corners 7, 2, 9 the side 7 to 2 gives edge (2, 7) and position 1.
                const std::uint32_t entry = packFaceEntry(static_cast<std::uint32_t>(p), next);
                const std::uint32_t head = owned[lo];
                const bool hub = head != none && (head & HUB);
                std::uint32_t e = none;
                if (hub) {
                    const auto it = hubEdges.find((std::uint64_t(lo) << 32) | hi);
                    if (it != hubEdges.end())
                        e = it->second;
                } else {
                    std::uint32_t walked = 0;
                    for (e = head; e != none; e = link(e), ++walked)
                        if (edge[e].v1 == hi)
                            break;
                    // A walk that ended without a match after more than 64 edges turns the vertex
                    // into a hub. The edge about to be added then goes straight into the map.
                    if (e == none && walked > LINEAR_LIMIT) {
                        for (std::uint32_t f = head; f != none; f = link(f))
                            hubEdges.emplace((std::uint64_t(lo) << 32) | edge[f].v1, f);
                        owned[lo] = HUB;
                    }
                }
                if (e != none) {
                    // The count still excludes this face: 1 means the second slot of the pair is
                    // free, while anything higher has no slot, and the entries are written again
                    // by the second pass.
                    if (edge[e].faceCount() == 1)
                        ef[2 * std::size_t(e) + 1] = entry;
                    else
                        manifold = false;
                    // Six bits of face count: it wraps after 63, leaving the
                    // link below it alone.
                    edge[e].faces += ONE_FACE;
                    continue;
                }
                const std::uint32_t added = static_cast<std::uint32_t>(edge.size());
                // Read again rather than taken from hub, since the walk above may have just turned
                // this vertex into one. A hub's new edge gets no link, as its chain is no longer
                // followed.
                const bool nowHub = owned[lo] == HUB;
                const std::uint32_t chainLink = nowHub ? none : owned[lo];
                if (nowHub)
                    hubEdges.emplace((std::uint64_t(lo) << 32) | hi, added);
                else
                    owned[lo] = added;
                edgeRecord rec;
                rec.v0 = lo;
                rec.v1 = hi;
                // The count starts at one face in the top six bits, with the link to the previous
                // edge of lo in the low 26, or zero there when chained holds it.
                rec.faces = ONE_FACE | (APART ? 0 : chainLink);
                edge.push_back(rec);
                if constexpr (APART)
                    chained.push_back(chainLink);
                // More edges than half the entries only on open meshes.
                reserveSlack(ef, 2);
                ef.push_back(entry);
                // Keeps the place of a second face, so that edge e owns slots 2e and 2e + 1 even
                // when it has only one.
                ef.push_back(0);
            }
        }
    };
    if (linksInFaceWord)
        firstPass(std::false_type{});
    else
        firstPass(std::true_type{});

    std::uint32_t start = 0;
    if (manifold) {
        // Each run starts at or below its edge's pair of entries.
        for (std::size_t e = 0; e < edge.size(); ++e) {
            const std::uint32_t count = edge[e].faceCount();
            // Both entries are read before either is written, since the run may overlap its own
            // pair. With counts 1, 2, 1 the runs start at 0, 1 and 3: edge 1 moves slots 2 and 3
            // down to 1 and 2, then edge 2 moves slot 4 to 3.
            const std::uint32_t first = ef[2 * e], second = ef[2 * e + 1];
            if (count > 0)
                ef[start] = first;
            if (count > 1)
                ef[start + 1] = second;
            // This overwrites the link stored in the face word, which is fine here because no edge
            // is looked up after the first pass on this branch.
            edge[e].setFaces(start, count);
            start += count;
        }
        ef.resize(total);
        eflag.assign(edge.size(), 0);
    } else {
        // The second pass looks the edges up again: the links move out of
        // the face words before the run starts take them.
        if (linksInFaceWord) {
            chained.resize(edge.size());
            for (std::size_t e = 0; e < edge.size(); ++e)
                chained[e] = edge[e].faces & INDEX_MASK;
            linksApart = true;
        }
        ef.assign(total, 0);
        // Run starts are the running sum of the counts, so counts 2, 3, 1 start at 0, 2 and 5.
        for (edgeRecord& rec : edge) {
            const std::uint32_t count = rec.faceCount();
            rec.setFaces(start, count);
            start += count;
        }
        // The flag bytes count each edge's entries written so far (at most
        // 63), and are cleared again afterwards.
        eflag.assign(edge.size(), 0);
        for (std::size_t p = 0; p < np; ++p) {
            if (fflag[p] & FACE_DELETED)
                continue;
            const polygonRecord& poly = face[p];
            const cornerRecord* c = fv.data() + poly.firstCorner;
            const std::uint32_t n = poly.cornerCount;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t next = k + 1 == n ? 0 : k + 1;
                const std::uint32_t a = c[k].vertex;
                const std::uint32_t b = c[next].vertex;
                const std::uint32_t e = find(a < b ? a : b, a < b ? b : a);
                unsigned char& written = eflag[e];
                // Keeps the writes inside the edge's own run, whose length was fixed by the stored
                // count.
                if (written < edge[e].faceCount()) {
                    ef[edge[e].faceStart() + written] = packFaceEntry(static_cast<std::uint32_t>(p), next);
                    ++written;
                }
            }
        }
    }
    // One clear flag byte per new edge.
    std::fill(eflag.begin(), eflag.end(), 0);
    // ve still lists the old edge numbers.
    vertexEdgeAdjacencyDirty = true;
    // Both adjacencies refer to the table just replaced, so they count as stale until they are
    // built again.
    faceAdjacencyDirty = true;
}

void editMesh::rebuildEdges(bool keepWireEdges)
{
    // Wire edges have no face to be found from, so their vertex pairs are gathered before the
    // table is rebuilt and appended behind the new edges.
    std::vector<std::uint32_t> wires;
    if (keepWireEdges)
        collectWireEdges(wires);
    computeEdges();
    if (keepWireEdges)
        appendEdges(wires);
}

// Counts the live edges with no face. It uses the same test as collectWireEdges, so the two agree
// on what a wire is.
std::uint32_t editMesh::countWireEdges()
{
    fitFlagArrays();
    std::uint32_t n = 0;
    for (std::size_t e = 0; e < edge.size(); ++e)
        if (!(eflag[e] & EDGE_DELETED) && edge[e].faceCount() == 0)
            ++n;
    return n;
}

// Appends two vertex indices for each live edge without a face, after whatever pairs already
// holds. The result is always true.
bool editMesh::collectWireEdges(std::vector<std::uint32_t>& pairs)
{
    fitFlagArrays();
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (!(eflag[e] & EDGE_DELETED) && edge[e].faceCount() == 0) {
            pairs.push_back(edge[e].v0);
            pairs.push_back(edge[e].v1);
        }
    }
    return true;
}

void editMesh::appendEdges(const std::vector<std::uint32_t>& pairs)
{
    reserveMore(edge, pairs.size() / 2);
    // Takes the indices two at a time; an odd one left at the end is ignored.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        addEdge(pairs[i], pairs[i + 1]);
    fitFlagArrays();
}

// Appends an edge with exactly two faces, its run placed at the end of ef. The positions follow
// computeEdges, which stores the corner a side runs to, when polygonA walks the edge from v1 to v0
// and polygonB from v0 to v1. Neither the order nor an existing edge between the two vertices is
// checked.
editMesh::edgeRecord& editMesh::addSharedEdge(
    std::uint32_t polygonA, std::uint32_t v0, std::uint32_t v1, std::uint32_t polygonB)
{
    auto positionOf = [this](std::uint32_t p, std::uint32_t v) -> std::uint32_t {
        const polygonRecord& poly = face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            if (fv[poly.firstCorner + k].vertex == v)
                return k;
        // A vertex the polygon does not contain yields position 0, the same as its first corner,
        // so both polygons should really contain the edge.
        return 0;
    };
    edgeRecord rec;
    rec.v0 = v0;
    rec.v1 = v1;
    rec.setFaces(static_cast<std::uint32_t>(ef.size()), 2);
    ef.push_back(packFaceEntry(polygonA, positionOf(polygonA, v0)));
    ef.push_back(packFaceEntry(polygonB, positionOf(polygonB, v1)));
    edge.push_back(rec);
    return edge.back();
}

// --- changing polygons and edges ---------------------------------------------------------

std::uint32_t editMesh::splitEdge(std::uint32_t e)
{
    // The ends are kept as values because edge[e].v1 is overwritten below while the old v1 is
    // still needed to find the side in each polygon.
    const std::uint32_t v0 = edge[e].v0;
    const std::uint32_t v1 = edge[e].v1;
    const std::uint32_t nv = vertexCount();
    const std::uint32_t ne = edgeCount();

    const std::uint32_t count = edge[e].faceCount();
    reserveSlack(vert, 1);
    reserveSlack(vflag, 1);
    reserveSlack(edge, 1);
    reserveSlack(eflag, 1);
    reserveSlack(ef, count);
    reserveSlack(ve, 2);

    vertexRecord mid;
    mid.position = (vert[v0].position + vert[v1].position) * 0.5f;
    mid.normal = vert[v0].normal + vert[v1].normal;
    mid.normal.normalize();
    vert.push_back(mid);

    const std::uint32_t oldStart = edge[e].faceStart();
    edgeRecord added;
    added.v0 = nv;
    added.v1 = v1;
    // The new edge borders the same faces as e, so it gets its own copy of the run at the end of
    // ef; e keeps the old one.
    added.setFaces(static_cast<std::uint32_t>(ef.size()), count);
    for (std::uint32_t i = 0; i < count; ++i)
        ef.push_back(ef[oldStart + i]);
    edge.push_back(added);
    edge[e].v1 = nv;

    // The middle vertex ends exactly two edges, the shortened e and the new one, and its run in ve
    // lists both.
    vert[nv].firstEdge = static_cast<std::uint32_t>(ve.size());
    vert[nv].edgeCount = 2;
    ve.push_back(e);
    ve.push_back(ne);
    // v1 now ends the added edge, not e.
    if (!vertexEdgeAdjacencyDirty) {
        const vertexRecord& r = vert[v1];
        for (std::uint32_t i = 0; i < r.edgeCount && std::size_t(r.firstEdge) + i < ve.size(); ++i)
            if (ve[r.firstEdge + i] == e) {
                ve[r.firstEdge + i] = ne;
                break;
            }
    }
    // One byte per new record keeps the flags lined up, provided both flag arrays matched their
    // records before the call.
    eflag.push_back(0);
    vflag.push_back(0);

    // Reads the faces from the old run, which stays in place because insertVertexInPolygon changes
    // only face and fv.
    for (std::uint32_t i = 0; i < count; ++i)
        insertVertexInPolygon(entryPolygon(ef[oldStart + i]), v0, nv, v1);
    return ne;
}

// Rewrites polygon p with m between a and b, whichever way it walks that side: with a = 4, b = 7,
// m = 9, corners 4, 7, 2 become 4, 9, 7, 2 and corners 7, 4, 5 become 7, 9, 4, 5. A longer run
// can't fit in the old place, so it goes to the end of fv.
void editMesh::insertVertexInPolygon(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b)
{
    const std::uint32_t n = face[p].cornerCount;
    const std::uint32_t first = face[p].firstCorner;
    // The old run is abandoned where it lies and counted as dead corners.
    deletedCornerCount += n;
    // Each corner may be followed by the new one; triangles and quads, the
    // usual polygons, need no allocation.
    std::uint32_t small[8];
    std::vector<std::uint32_t> large;
    std::uint32_t* list = small;
    // At worst each corner is followed by m, so 2n slots are enough, and the fixed array serves up
    // to n = 4.
    if (2 * n > 8) {
        large.resize(2 * std::size_t(n));
        list = large.data();
    }
    std::uint32_t size = 0;
    bool inserted = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t vi = fv[first + i].vertex;
        const std::uint32_t vn = fv[first + (i + 1 == n ? 0 : i + 1)].vertex;
        list[size++] = vi;
        if ((vi == a && vn == b && !inserted) || (vi == b && vn == a)) {
            list[size++] = m;
            inserted = true;
        }
    }
    face[p].firstCorner = cornerCount();
    face[p].cornerCount = size;
    reserveSlack(fv, size);
    for (std::uint32_t i = 0; i < size; ++i) {
        cornerRecord c;
        c.polygon = p;
        c.vertex = list[i];
        fv.push_back(c);
    }
}

// Cuts polygon p along the diagonal from va to vb. The longer part stays in p and the other
// becomes a new polygon at the end; both keep the winding. Only faces and corners change, so no
// edge is added for the diagonal.
void editMesh::splitFace(std::uint32_t p, std::uint32_t va, std::uint32_t vb)
{
    const std::uint32_t n = face[p].cornerCount;
    const std::uint32_t first = face[p].firstCorner;
    // n stands for not found yet. The first corner that matches each vertex is used, and both must
    // be present.
    std::uint32_t pa = n, pb = n;
    for (std::uint32_t k = 0; k < n && (pa == n || pb == n); ++k) {
        const std::uint32_t v = fv[first + k].vertex;
        if (pa == n && v == va)
            pa = k;
        else if (pb == n && v == vb)
            pb = k;
    }
    assert(pa < n && pb < n);
    const std::uint32_t lo = pa < pb ? pa : pb;
    const std::uint32_t hi = pa < pb ? pb : pa;
    // Both parts contain the two cut corners, so their sizes add up to n + 2. For n = 5 with cuts
    // at 1 and 3, listA takes corners 1, 2, 3 and listB takes 3, 4, 0, 1, the modulo wrapping past
    // the end.
    std::vector<std::uint32_t> listA, listB;
    for (std::uint32_t k = lo; k <= hi; ++k)
        listA.push_back(fv[first + k].vertex);
    for (std::uint32_t k = hi; k <= lo + n; ++k)
        listB.push_back(fv[first + k % n].vertex);
    const bool keepA = listA.size() > listB.size();
    const std::vector<std::uint32_t>& kept = keepA ? listA : listB;
    const std::vector<std::uint32_t>& other = keepA ? listB : listA;
    // The kept part has at most n corners, since the other has at least two, so it fits in the old
    // run. Overwriting is possible because the lists already hold copies.
    for (std::size_t i = 0; i < kept.size(); ++i)
        fv[first + i].vertex = kept[i];
    face[p].cornerCount = static_cast<std::uint32_t>(kept.size());
    deletedCornerCount += n - static_cast<std::uint32_t>(kept.size());
    reserveSlack(face, 1);
    reserveSlack(fv, other.size());
    addPolygon(other, true);
}

// Joins two closed rings with one quad per side, the last one wrapping back to the start. Corner i
// of a faces corner i of b, so b needs at least as many entries as a.
void editMesh::bridgeRings(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        addQuad(a[i], a[j], b[j], b[i], true);
    }
}

// Writes four indices per quad between two rings of n consecutive vertices starting at a and b.
// For a = 0, b = 4, n = 4 the first quad is 0, 1, 5, 4 and the closing one 3, 0, 4, 7.
void editMesh::appendRingQuadIndices(std::vector<std::uint32_t>& out, std::uint32_t a, std::uint32_t b, std::uint32_t n)
{
    if (n == 0)
        return;
    for (std::uint32_t g = 1; g < n; ++g)
        out.insert(out.end(), {a + g - 1, a + g, b + g, b + g - 1});
    out.insert(out.end(), {a + n - 1, a, b, b + n - 1});
}

void editMesh::appendTubeQuadIndices(std::vector<std::uint32_t>& out, std::uint32_t n)
{
    // 32 bands of n quads with four indices each make 128n.
    out.reserve(out.size() + 128 * std::size_t(n));
    for (std::uint32_t k = 0; k < 31; ++k)
        appendRingQuadIndices(out, k * n, (k + 1) * n, n);
    // The last ring joins back to the first, so the tube closes on itself and has no open ends.
    appendRingQuadIndices(out, 31 * n, 0, n);
}

bool editMesh::compactFaces()
{
    fitFlagArrays();
    const std::size_t oldCount = face.size();
    // Maps old polygon numbers to new ones, with UINT32_MAX for a dropped polygon. If polygon 1 of
    // three is deleted, 0 stays 0 and 2 becomes 1; the order is kept.
    std::vector<std::uint32_t> map(oldCount, UINT32_MAX);
    std::vector<polygonRecord> kept;
    std::vector<unsigned char> keptFlags;
    kept.reserve(oldCount);
    keptFlags.reserve(oldCount);
    for (std::size_t p = 0; p < oldCount; ++p) {
        if (fflag[p] & FACE_DELETED)
            continue;
        map[p] = static_cast<std::uint32_t>(kept.size());
        kept.push_back(face[p]);
        keptFlags.push_back(fflag[p]);
    }
    face.swap(kept);
    fflag.swap(keptFlags);
    // No polygon carries the deleted flag any more; the counters say so too.
    deletedFaceCount = 0;
    deletedCornerCount = 0;
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        const std::uint32_t start = edge[e].faceStart();
        const std::uint32_t count = edge[e].faceCount();
        for (std::uint32_t i = 0; i < count && start + i < ef.size(); ++i) {
            std::uint32_t& entry = ef[start + i];
            const std::uint32_t old = entryPolygon(entry);
            // Only the polygon number changes. The position stays valid because the polygon's
            // corners have not moved within its run.
            if (old < oldCount)
                entry = packFaceEntry(map[old], entryPosition(entry));
        }
    }
    return true;
}

namespace {

// Steps 1 to 4 shared by both removals: marks the vertices in use, and when
// some are unused compacts the vertex records and renumbers the live edges
// and live corners (and, with mapDeletedEdges, deleted edges whose ends
// survive). Returns the number removed; fills newIndex (invalid for removed).
std::uint32_t compactVertices(editMesh& m, bool keepWireEdgeVertices, bool mapDeletedEdges,
    std::vector<std::uint32_t>& newIndex, std::vector<unsigned char>& marked)
{
    // Use decides what survives: a vertex stays when a live face has it as a corner or, on
    // request, when a live edge ends at it. The deleted flag of the vertex is not consulted.
    const std::size_t nv = m.vert.size();
    marked.assign(nv, 0);
    m.fitFlagArrays();
    if (keepWireEdgeVertices) {
        for (std::size_t e = 0; e < m.edge.size(); ++e) {
            if (m.eflag[e] & editMesh::EDGE_DELETED)
                continue;
            marked[m.edge[e].v0] = 1;
            marked[m.edge[e].v1] = 1;
        }
    } else {
        // Without wires to keep, live edges that have no face are deleted first, so that they
        // don't go on naming vertices that are about to be removed.
        for (std::uint32_t e = 0; e < m.edgeCount(); ++e)
            if (m.edge[e].faceCount() == 0)
                m.deleteEdge(e);
    }
    for (std::size_t p = 0; p < m.face.size(); ++p) {
        if (m.fflag[p] & editMesh::FACE_DELETED)
            continue;
        const auto& poly = m.face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            marked[m.fv[poly.firstCorner + k].vertex] = 1;
    }
    std::size_t used = 0;
    // The marks are 0 or 1, so their sum is the number of vertices in use.
    for (unsigned char b : marked)
        used += b;
    newIndex.assign(nv, m.invalidIndex);
    if (used == nv) {
        // With nothing to remove the map is the identity and the records stay put, though wire
        // edges may already have been deleted above.
        for (std::size_t i = 0; i < nv; ++i)
            newIndex[i] = static_cast<std::uint32_t>(i);
        return 0;
    }
    std::vector<editMesh::vertexRecord> keptVerts;
    std::vector<unsigned char> keptFlags;
    keptVerts.reserve(used);
    keptFlags.reserve(used);
    for (std::size_t i = 0; i < nv; ++i) {
        if (!marked[i])
            continue;
        newIndex[i] = static_cast<std::uint32_t>(keptVerts.size());
        keptVerts.push_back(m.vert[i]);
        keptFlags.push_back(m.vflag[i]);
    }
    m.vert.swap(keptVerts);
    m.vflag.swap(keptFlags);
    for (std::size_t e = 0; e < m.edge.size(); ++e) {
        auto& rec = m.edge[e];
        if (!(m.eflag[e] & editMesh::EDGE_DELETED)) {
            rec.v0 = newIndex[rec.v0];
            rec.v1 = newIndex[rec.v1];
        } else if (mapDeletedEdges && rec.v0 < nv && rec.v1 < nv && marked[rec.v0] && marked[rec.v1]) {
            rec.v0 = newIndex[rec.v0];
            rec.v1 = newIndex[rec.v1];
        }
    }
    for (std::size_t p = 0; p < m.face.size(); ++p) {
        if (m.fflag[p] & editMesh::FACE_DELETED)
            continue;
        const auto& poly = m.face[p];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
            auto& c = m.fv[poly.firstCorner + k];
            c.vertex = newIndex[c.vertex];
        }
    }
    m.fitFlagArrays();
    return static_cast<std::uint32_t>(nv - used);
}

} // namespace

std::uint32_t editMesh::removeUnreferencedVertices(bool keepWireEdgeVertices)
{
    std::vector<std::uint32_t> map;
    std::vector<unsigned char> marked;
    const std::uint32_t removed = compactVertices(*this, keepWireEdgeVertices, false, map, marked);
    // Marked even when no vertex went away, because the call may still have deleted wire edges
    // between vertices that faces use.
    vertexEdgeAdjacencyDirty = true;
    faceAdjacencyDirty = true;
    return removed;
}

std::uint32_t editMesh::removeUnreferencedVerticesWithMap(std::vector<std::uint32_t>& out)
{
    std::vector<std::uint32_t> map;
    std::vector<unsigned char> marked;
    const std::uint32_t removed = compactVertices(*this, false, true, map, marked);
    // When nothing was removed out is left as it was, so a return of 0 has to be read as no
    // renumbering. Otherwise out holds the new index for each old vertex, with invalidIndex for
    // the removed ones.
    if (removed > 0)
        out.swap(map);
    return removed;
}

// Deleting a vertex takes its edges with it, and through deleteEdge the live faces on them. The
// edges come from ve, so the vertex-edge lists must be current when this is called.
void editMesh::markVertexDeleted(std::uint32_t v)
{
    fitFlagArrays();
    if (vflag[v] & VERTEX_DELETED)
        return;
    ++deletedVertexCount;
    vflag[v] = static_cast<unsigned char>((vflag[v] | VERTEX_DELETED) & ~VERTEX_SELECTED);
    const std::uint32_t first = vert[v].firstEdge;
    const std::uint32_t count = vert[v].edgeCount;
    for (std::uint32_t i = 0; i < count; ++i)
        deleteEdge(ve[first + i]);
}

void editMesh::deleteEdge(std::uint32_t e)
{
    fitEdgeFlags();
    if (eflag[e] & EDGE_DELETED)
        return;
    // Flagged before any face goes, so that a further call for the same edge returns early and it
    // is counted once.
    eflag[e] |= EDGE_DELETED;
    ++deletedEdgeCount;
    fitFaceFlags();
    // deleteFace unlinks the face from this edge's run as well, so walk a
    // copy of the run.
    const std::uint32_t start = edge[e].faceStart();
    const std::uint32_t count = edge[e].faceCount();
    std::vector<std::uint32_t> run(ef.begin() + start, ef.begin() + start + count);
    for (std::uint32_t entry : run) {
        const std::uint32_t p = entryPolygon(entry);
        if (p < face.size() && !(fflag[p] & FACE_DELETED))
            deleteFace(p);
    }
}

// --- queries -----------------------------------------------------------------------------------

void editMesh::collectVertexFaces(std::uint32_t v, std::vector<std::uint32_t>& out)
{
    const std::uint32_t first = vert[v].firstEdge;
    const std::uint32_t count = vert[v].edgeCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        const edgeRecord& e = edge[ve[first + i]];
        const std::uint32_t start = e.faceStart();
        for (std::uint32_t j = 0; j < e.faceCount(); ++j) {
            const std::uint32_t p = entryPolygon(ef[start + j]);
            if (!(fflag[p] & FACE_VISITED)) {
                fflag[p] |= FACE_VISITED;
                out.push_back(p);
            }
        }
    }
    // Clears the marks again for the next caller. Faces that out held on entry were never marked,
    // so they can be listed a second time.
    for (std::uint32_t p : out)
        fflag[p] &= static_cast<unsigned char>(~FACE_VISITED);
}

// Appends three vertex indices per triangle in the polygon's own winding, n - 2 triangles in all,
// and nothing below three corners. The deleted flag is not checked here.
void editMesh::triangulateFace(std::vector<std::uint32_t>& out, std::uint32_t p) const
{
    const polygonRecord& poly = face[p];
    const std::uint32_t n = poly.cornerCount;
    const cornerRecord* c = fv.data() + poly.firstCorner;
    if (n < 3)
        return;
    if (n == 3) {
        out.insert(out.end(), {c[0].vertex, c[1].vertex, c[2].vertex});
        return;
    }
    if (n == 4) {
        const float d02 = (vert[c[0].vertex].position - vert[c[2].vertex].position).length();
        const float d13 = (vert[c[1].vertex].position - vert[c[3].vertex].position).length();
        // Cuts a quad along its shorter diagonal, which avoids the thinner triangles; equal
        // lengths take the cut between corners 1 and 3.
        if (d02 < d13)
            out.insert(out.end(), {c[0].vertex, c[1].vertex, c[2].vertex, c[0].vertex, c[2].vertex, c[3].vertex});
        else
            out.insert(out.end(), {c[1].vertex, c[2].vertex, c[3].vertex, c[1].vertex, c[3].vertex, c[0].vertex});
        return;
    }
    // Larger polygons become a fan around corner 0, which suits convex shapes: five corners give 0
    // 1 2, 0 2 3 and 0 3 4.
    for (std::uint32_t i = 2; i < n; ++i)
        out.insert(out.end(), {c[0].vertex, c[i - 1].vertex, c[i].vertex});
}

std::uint32_t editMesh::countTriangles()
{
    fitFlagArrays();
    std::uint32_t n = 0;
    for (std::size_t p = 0; p < face.size(); ++p)
        if (!(fflag[p] & FACE_DELETED) && face[p].cornerCount >= 3)
            n += face[p].cornerCount - 2;
    return n;
}

} // namespace VYR::MESH
