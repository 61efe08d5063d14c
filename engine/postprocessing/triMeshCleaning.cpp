// Cleaning operations of the triangle mesh: each removes the faces or
// vertices that break one rule and returns how many it removed. Face
// removals keep the remaining faces in order with their normals and flags;
// vertex removals keep the remaining vertices in order with their normals
// and colours.
#include "engine/postprocessing/triMesh.h"

#include "engine/postprocessing/boxGrowth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace VYR::MESH::POSTPROCESSING {

namespace {

// The distinct undirected edges with the faces on each. Edges are found in
// the bucket of their smaller vertex.
struct triMeshEdgeTable {
    // Equal vertices are allowed: a face that repeats a vertex gives an edge with v0 == v1. Such a
    // face can also enter another edge twice, so count is the number of face entries on the edge,
    // not of distinct faces.
    struct edge {
        unsigned v0, v1; // smaller, larger
        unsigned count;  // faces on the edge
        unsigned start;  // first entry in faces
    };
    std::vector<edge> edges;
    std::vector<unsigned> faces;       // face index per entry, edge by edge
    std::vector<unsigned char> corner; // the corner at which the edge ends in that face
    // Edges at each vertex, every edge under both ends.
    std::vector<unsigned> vertexStart, vertexEdges;

    // Sentinel for "no edge", used in place of an index into edges.
    static constexpr unsigned none = 0xFFFFFFFFu;

    // Works in two passes: the first gives each distinct edge an index and counts its faces, the
    // second places the faces in one flat array. For faces (0,1,2) and (2,1,3) the edges are 0-1,
    // 1-2, 0-2, 1-3, 2-3 with counts 1, 2, 1, 1, 1 and starts 0, 1, 3, 4, 5, and faces becomes 0,
    // 0, 1, 0, 1, 1. The table must be new, because edges are appended, and every index must be
    // below nv.
    void buildEdgeTable(const std::vector<unsigned>& idx, unsigned nv)
    {
        const std::size_t nf = idx.size() / 3;
        std::vector<unsigned> bucketStart(std::size_t(nv) + 1, 0);
        // Each corner is an end of two edges of its face, so two slots per use is the most that a
        // vertex's bucket can need. The running sum below turns these sizes into start offsets.
        for (unsigned v : idx)
            bucketStart[v + 1] += 2;
        for (unsigned v = 0; v < nv; ++v)
            bucketStart[v + 1] += bucketStart[v];
        std::vector<unsigned> bucketFill(nv, 0);
        // Per slot: larger vertex and edge index.
        std::vector<std::pair<unsigned, unsigned>> slots(bucketStart[nv]);
        std::vector<unsigned> edgeOf(idx.size());
        edges.reserve(idx.size() / 2 + 1);
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned j = 0; j < 3; ++j) {
                const unsigned a = idx[3 * f + j], b = idx[3 * f + (j + 1) % 3];
                const unsigned lo = std::min(a, b), hi = std::max(a, b);
                const unsigned s = bucketStart[lo];
                unsigned found = none;
                // A linear search is enough, since a bucket holds just the edges whose smaller end
                // is lo.
                for (unsigned k = 0; k < bucketFill[lo]; ++k)
                    if (slots[s + k].first == hi) {
                        found = slots[s + k].second;
                        break;
                    }
                if (found == none) {
                    found = unsigned(edges.size());
                    edges.push_back({lo, hi, 0, 0});
                    slots[s + bucketFill[lo]++] = {hi, found};
                }
                ++edges[found].count;
                // Remembered per corner so that the second pass needs no search.
                edgeOf[3 * f + j] = found;
            }
        unsigned start = 0;
        for (edge& e : edges) {
            e.start = start;
            start += e.count;
        }
        faces.resize(start);
        corner.resize(start);
        std::vector<unsigned> fill(edges.size(), 0);
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned j = 0; j < 3; ++j) {
                const unsigned e = edgeOf[3 * f + j];
                const unsigned at = edges[e].start + fill[e]++;
                faces[at] = unsigned(f);
                corner[at] = (unsigned char)((j + 1) % 3);
            }
    }

    // Needs buildEdgeTable first and must run before lookupEdge. It counts the edges at each
    // vertex, sums the counts into offsets and then fills in the edge indices, so the edges of v
    // lie from vertexStart[v] up to, but not including, vertexStart[v + 1].
    void buildVertexEdgeIndex(unsigned nv)
    {
        vertexStart.assign(std::size_t(nv) + 1, 0);
        for (const edge& e : edges) {
            ++vertexStart[e.v0 + 1];
            ++vertexStart[e.v1 + 1];
        }
        for (unsigned v = 0; v < nv; ++v)
            vertexStart[v + 1] += vertexStart[v];
        vertexEdges.resize(vertexStart[nv]);
        std::vector<unsigned> fill(nv, 0);
        for (unsigned i = 0; i < edges.size(); ++i) {
            const edge& e = edges[i];
            vertexEdges[vertexStart[e.v0] + fill[e.v0]++] = i;
            vertexEdges[vertexStart[e.v1] + fill[e.v1]++] = i;
        }
    }

    // Scans just the edges at a, and the order of a and b does not matter. Returns none if no face
    // joins the two.
    unsigned lookupEdge(unsigned a, unsigned b) const
    {
        for (unsigned k = vertexStart[a]; k < vertexStart[a + 1]; ++k) {
            const edge& e = edges[vertexEdges[k]];
            if ((e.v0 == a && e.v1 == b) || (e.v0 == b && e.v1 == a))
                return vertexEdges[k];
        }
        return none;
    }
};

// The cross product's length is the area of the parallelogram on the two sides, so half of it is
// the triangle. Sides of 3 and 4 at a right angle give 12 * 0.5 = 6.
float faceArea(const MATH::point3<float>& p0, const MATH::point3<float>& p1, const MATH::point3<float>& p2)
{
    return (p2 - p0).cross(p1 - p0).length() * 0.5f;
}

} // namespace

void triMesh::rebuildRefBox() { computedBoundingBoxRef(true); }

// Removes the faces whose mask entry is true; a mask shorter than the face list is refused with 0.
// Vertices are left alone, so callers that want the orphaned ones gone must call
// removeUnReferenceVertex afterwards.
unsigned triMesh::removeFace(const std::vector<bool>& mask, unsigned count)
{
    const unsigned nf = fn();
    if (mask.size() < nf)
        return 0;
    // A count of 0 means "not counted yet". A count other than 0 is taken as given: it sizes the
    // reservation and is returned, but does not decide which faces go.
    if (count == 0)
        for (unsigned f = 0; f < nf; ++f)
            count += mask[f] ? 1 : 0;
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    const bool normals = hasFN(), flagsOn = hasFaceFlags();
    std::vector<unsigned> idx;
    std::vector<point> nor;
    std::vector<SYSTEM::flags<char>> fl;
    // The min keeps the unsigned subtraction from wrapping if count exceeds the number of faces.
    idx.reserve(std::size_t(nf - std::min(nf, count)) * 3);
    boxGrowth ref;
    for (unsigned f = 0; f < nf; ++f) {
        if (mask[f])
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            idx.push_back(faceIndices[3 * f + k]);
            // The reference box is regrown from the corners of the kept faces only, so vertices
            // without a face do not widen it.
            ref.add(vertexPositions[faceIndices[3 * f + k]]);
        }
        if (normals)
            nor.push_back(faceNormals[f]);
        if (flagsOn)
            fl.push_back(faceFlags[f]);
    }
    ref.into(boundingBoxRef.V());
    faceIndices.swap(idx);
    if (normals)
        faceNormals.swap(nor);
    if (flagsOn)
        faceFlags.swap(fl);
    // Both structures refer to faces by their old numbers, which shift as soon as one face is
    // dropped.
    clearSpatialIndexing();
    clearFaceFaceTopology();
    return count;
}

// Compacts the vertex arrays and renumbers the faces to match. Both bounding boxes are rebuilt on
// the way: one from all kept vertices, the other from the face corners.
unsigned triMesh::removeUnReferenceVertex()
{
    const unsigned nv = vn();
    std::vector<bool> used(nv, false);
    for (unsigned i : faceIndices)
        used[i] = true;
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    const bool normals = hasVN(), colors = hasVC();
    std::vector<point> pos, nor;
    std::vector<color> col;
    std::vector<unsigned> shift(nv);
    unsigned removed = 0;
    boxGrowth vb;
    for (unsigned v = 0; v < nv; ++v) {
        if (used[v]) {
            pos.push_back(vertexPositions[v]);
            if (normals)
                nor.push_back(vertexNormals[v]);
            if (colors)
                col.push_back(vertexColors[v]);
            vb.add(vertexPositions[v]);
        } else {
            ++removed;
        }
        // shift[v] is the number of vertices dropped up to v, which is how far v moves down. With
        // vertex 1 of 0..3 unused, shift is 0, 1, 1, 1 and index 3 becomes 2.
        shift[v] = removed;
    }
    boxGrowth ref;
    for (unsigned& i : faceIndices) {
        // The index must be lowered before the next line, since pos is already in the new
        // numbering.
        i -= shift[i];
        ref.add(pos[i]);
    }
    vb.into(boundingBoxVert.V());
    ref.into(boundingBoxRef.V());
    vertexPositions.swap(pos);
    if (normals)
        vertexNormals.swap(nor);
    if (colors)
        vertexColors.swap(col);
    // Indices changed: trees and topology built before no longer fit.
    if (removed) {
        clearSpatialIndexing();
        clearFaceFaceTopology();
    }
    return removed;
}

// Removes every face that touches an end of an edge shared by three or more faces, even if the
// face does not lie on that edge itself. This opens a hole around the edge. The result counts
// faces, not the vertices dropped with them.
unsigned triMesh::removeNotManifoldVertices()
{
    triMeshEdgeTable table;
    table.buildEdgeTable(faceIndices, vn());
    std::vector<bool> bad(vn(), false);
    for (const auto& e : table.edges)
        if (e.count >= 3) {
            bad[e.v0] = true;
            bad[e.v1] = true;
        }
    const unsigned nf = fn();
    std::vector<bool> mask(nf, false);
    unsigned count = 0;
    for (unsigned f = 0; f < nf; ++f)
        if (bad[faceIndices[3 * f]] || bad[faceIndices[3 * f + 1]] || bad[faceIndices[3 * f + 2]]) {
            mask[f] = true;
            ++count;
        }
    removeFace(mask, count);
    removeUnReferenceVertex();
    return count;
}

// Removes the faces that hang on an edge of three or more faces by that edge alone, their other
// two edges being free. If all faces on the edge are like this, all of them go. Vertices left
// without a face stay in the mesh.
unsigned triMesh::removeNotManifoldFlagFaces()
{
    triMeshEdgeTable table;
    table.buildEdgeTable(faceIndices, vn());
    table.buildVertexEdgeIndex(vn());
    const unsigned nf = fn();
    std::vector<bool> mask(nf, false);
    unsigned count = 0;
    for (unsigned e = 0; e < table.edges.size(); ++e) {
        const auto& E = table.edges[e];
        if (E.count < 3)
            continue;
        for (unsigned r = 0; r < E.count; ++r) {
            const unsigned F = table.faces[E.start + r];
            unsigned boundary = 0, other = triMeshEdgeTable::none;
            for (unsigned j = 0; j < 3; ++j) {
                const unsigned a = faceIndices[3 * F + j], b = faceIndices[3 * F + (j + 1) % 3];
                const unsigned found = table.lookupEdge(a, b);
                // An edge is free when its single entry is this face. Otherwise it is noted in
                // other, which is the one remaining edge exactly when boundary reaches 2.
                if (found != triMeshEdgeTable::none && table.edges[found].count == 1
                    && table.faces[table.edges[found].start] == F)
                    ++boundary;
                else
                    other = found;
            }
            if (boundary == 2 && other == e && !mask[F]) {
                mask[F] = true;
                ++count;
            }
        }
    }
    removeFace(mask, count);
    return count;
}

// Two faces are duplicates if they use the same three vertex indices in any order, so (0,1,2) and
// (2,1,0) match despite their opposite winding. Vertices at equal positions but with different
// indices do not match; removeDuplicateVertices has to merge them first.
unsigned triMesh::removeDuplicateFaces()
{
    const unsigned nf = fn();
    if (nf == 0)
        return 0;
    struct key {
        unsigned a, b, c, face;
    };
    std::vector<key> keys(nf);
    for (unsigned f = 0; f < nf; ++f) {
        unsigned v[3] = {faceIndices[3 * f], faceIndices[3 * f + 1], faceIndices[3 * f + 2]};
        std::sort(v, v + 3);
        keys[f] = {v[0], v[1], v[2], f};
    }
    std::sort(keys.begin(), keys.end(), [](const key& x, const key& y) {
        if (x.c != y.c)
            return x.c < y.c;
        if (x.b != y.b)
            return x.b < y.b;
        if (x.a != y.a)
            return x.a < y.a;
        // The face index breaks ties, so which copy survives does not depend on how the sort
        // treats equal elements.
        return x.face < y.face;
    });
    std::vector<bool> mask(nf, false);
    unsigned count = 0;
    for (unsigned i = 1; i < nf; ++i)
        if (keys[i].a == keys[i - 1].a && keys[i].b == keys[i - 1].b && keys[i].c == keys[i - 1].c) {
            // Masking the earlier neighbour leaves the last of each run: of the equal faces 4, 7
            // and 9, faces 4 and 7 go and 9 stays.
            mask[keys[i - 1].face] = true;
            ++count;
        }
    removeFace(mask, count);
    return count;
}

unsigned triMesh::removeDuplicateVertices()
{
    const unsigned nv = vn();
    if (nv == 0)
        return 0;
    std::vector<unsigned> order(nv);
    std::iota(order.begin(), order.end(), 0u);
    const point* p = vertexPositions.data();
    // The byte order has no geometric meaning and serves just to bring equal positions together.
    // Ties go by index, so the lowest index leads each run and its normal and colour are the ones
    // that survive.
    std::sort(order.begin(), order.end(), [p](unsigned a, unsigned b) {
        const int c = std::memcmp(&p[a], &p[b], sizeof(point));
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<unsigned> target(nv);
    std::iota(target.begin(), target.end(), 0u);
    unsigned mapped = 0;
    unsigned rep = order[0];
    for (unsigned i = 1; i < nv; ++i) {
        const unsigned v = order[i];
        if (std::memcmp(&p[v], &p[rep], sizeof(point)) == 0) {
            target[v] = rep;
            ++mapped;
        } else {
            rep = v;
        }
    }
    // Faces whose corners shared a position now repeat an index. They are not removed here;
    // removeDegenerateFace finds them.
    if (mapped)
        for (unsigned& i : faceIndices)
            i = target[i];
    removeUnReferenceVertex();
    if (mapped) {
        clearSpatialIndexing();
        clearFaceFaceTopology();
    }
    return mapped;
}

// getIsolatePieces fills the marks and the number of marked faces, and removeFace does the work.
// The result counts pieces, not faces.
unsigned triMesh::removeIsolatePieces(unsigned maxFaces)
{
    std::vector<bool> marks;
    unsigned marked = 0;
    const unsigned pieces = getIsolatePieces(maxFaces, marks, marked);
    if (pieces == 0)
        return 0;
    removeFace(marks, marked);
    return pieces;
}

unsigned triMesh::removeMinorIsolatePieces()
{
    const unsigned nf = fn();
    if (nf == 0)
        return 0;
    // Pieces are followed through face adjacency, so it is built on demand. If it still does not
    // exist after that, the mesh is left unchanged.
    if (!hasFF())
        computeFaceFaceTopology();
    if (!hasFF())
        return 0;
    std::vector<bool> mask(nf, false);
    std::vector<unsigned> largest;
    unsigned pieces = 0;
    // Keeps the largest piece so far in largest and masks the loser of each comparison. For sizes
    // 5, 8, 8, 3 the 5 is masked when the first 8 arrives, then the second 8 and the 3.
    forEachPiece([&](std::vector<unsigned>& current) {
        ++pieces;
        if (pieces == 1) {
            largest.swap(current);
            return;
        }
        // The smaller of the two goes; on a tie the one found first stays.
        if (current.size() > largest.size())
            largest.swap(current);
        for (unsigned f : current)
            mask[f] = true;
    });
    removeFace(mask, 0);
    return pieces;
}

// Looks at indices only. A face with three different vertices on one line or at one point passes
// here and is left to removeZeroAreaFace.
unsigned triMesh::removeDegenerateFace()
{
    const unsigned nf = fn();
    std::vector<bool> mask(nf, false);
    unsigned count = 0;
    for (unsigned f = 0; f < nf; ++f) {
        const unsigned a = faceIndices[3 * f], b = faceIndices[3 * f + 1], c = faceIndices[3 * f + 2];
        if (a == b || a == c || b == c) {
            mask[f] = true;
            ++count;
        }
    }
    // Leaving early also keeps the boxes, spatial index and topology, which removeFace would
    // clear.
    if (count == 0)
        return 0;
    return removeFace(mask, count);
}

// Both limits are exclusive: a face stays only if its area lies strictly between them, so an area
// equal to either one is removed.
unsigned triMesh::removeFaceOutOfRangeArea(float minArea, float maxArea)
{
    const unsigned nf = fn();
    std::vector<bool> mask(nf, false);
    unsigned count = 0;
    for (unsigned f = 0; f < nf; ++f) {
        const float area = faceArea(vPos(f, 0), vPos(f, 1), vPos(f, 2));
        if (minArea >= area || area >= maxArea) {
            mask[f] = true;
            ++count;
        }
    }
    if (count == 0)
        return 0;
    return removeFace(mask, count);
}

// With a lower limit of 0 an area of exactly 0 fails the test, while any larger one passes up to
// the upper limit.
unsigned triMesh::removeZeroAreaFace() { return removeFaceOutOfRangeArea(0.0f, 3.40282347e38f); }

unsigned triMesh::eraseSelectedFaces()
{
    if (!hasFaceFlags())
        return 0;
    const unsigned nf = fn();
    unsigned count = 0;
    // Flag 1 marks a face as selected.
    for (unsigned f = 0; f < nf; ++f)
        count += faceFlags[f].isFlagSet(1) ? 1 : 0;
    if (count == 0)
        return 0;
    const bool normals = hasFN();
    std::vector<unsigned> idx;
    std::vector<point> nor;
    std::vector<SYSTEM::flags<char>> fl;
    for (unsigned f = 0; f < nf; ++f) {
        if (faceFlags[f].isFlagSet(1))
            continue;
        idx.insert(idx.end(), faceIndices.begin() + 3 * f, faceIndices.begin() + 3 * f + 3);
        if (normals)
            nor.push_back(faceNormals[f]);
        fl.push_back(faceFlags[f]);
    }
    faceIndices.swap(idx);
    if (normals)
        faceNormals.swap(nor);
    faceFlags.swap(fl);
    removeUnReferenceVertex();
    // Needed even after the call above, which clears these only if a vertex was dropped. Erasing a
    // face whose corners are all used by its neighbours drops none, yet still renumbers the faces.
    clearSpatialIndexing();
    clearFaceFaceTopology();
    return count;
}

// Keeps the faces that lie wholly above value on the axis. Faces are not cut: one corner at or
// below value removes the whole face. An axis outside 0 to 2 changes nothing.
void triMesh::crop(int axis, float value)
{
    if (axis < 0 || axis > 2)
        return;
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    const unsigned nf = fn();
    const bool normals = hasFN(), flagsOn = hasFaceFlags();
    std::vector<unsigned> idx;
    std::vector<point> nor;
    std::vector<SYSTEM::flags<char>> fl;
    for (unsigned f = 0; f < nf; ++f) {
        if (!(vPos(f, 0)[axis] > value && vPos(f, 1)[axis] > value && vPos(f, 2)[axis] > value))
            continue;
        idx.insert(idx.end(), faceIndices.begin() + 3 * f, faceIndices.begin() + 3 * f + 3);
        if (normals)
            nor.push_back(faceNormals[f]);
        if (flagsOn)
            fl.push_back(faceFlags[f]);
    }
    faceIndices.swap(idx);
    if (normals)
        faceNormals.swap(nor);
    // The selection of the kept faces stays with them.
    if (flagsOn)
        faceFlags.swap(fl);
    removeUnReferenceVertex();
    clearSpatialIndexing();
    clearFaceFaceTopology();
}

// Filters in a fixed order: edge length, relative area, small pieces, then equal vertices. The
// result covers the first two steps; pieces are reported only through removedPieces. All three
// counters are reset first, even for an empty mesh.
unsigned triMesh::filterRangeMap(unsigned& removedByEdge, unsigned& removedByArea, unsigned& removedPieces,
    unsigned areaThreshold, unsigned maxPieceFaces, float maxEdgeLength)
{
    removedByEdge = removedByArea = removedPieces = 0;
    const unsigned nf = fn();
    if (nf == 0)
        return 0;
    std::vector<bool> mask(nf, false);
    const float limit = maxEdgeLength * maxEdgeLength;
    for (unsigned f = 0; f < nf; ++f)
        for (unsigned j = 0; j < 3; ++j) {
            const float d2 = (vPos(f, (j + 1) % 3) - vPos(f, j)).squaredLength();
            // Lengths are compared squared, which avoids a root. Zero-length edges fail too, and
            // the break counts a face once however many of its edges fail.
            if (d2 <= 0.0f || d2 >= limit) {
                mask[f] = true;
                ++removedByEdge;
                break;
            }
        }
    std::vector<float> area(nf);
    for (unsigned f = 0; f < nf; ++f)
        area[f] = faceArea(vPos(f, 0), vPos(f, 1), vPos(f, 2));
    float lo = 0, hi = 0;
    bool any = false;
    for (unsigned f = 0; f < nf; ++f) {
        // Faces already rejected for their edges must not stretch the area range that the rest are
        // scaled to.
        if (mask[f])
            continue;
        if (!any) {
            lo = hi = area[f];
            any = true;
        }
        lo = std::min(lo, area[f]);
        hi = std::max(hi, area[f]);
    }
    for (unsigned f = 0; f < nf; ++f) {
        if (mask[f])
            continue;
        const float t = hi > lo ? (area[f] - lo) / (hi - lo) : 0.0f;
        // Scales the area to 0..255 within the range of the remaining faces. For areas 1, 2 and 5
        // the levels are 0, 63 and 255, so a threshold of 64 removes just the last. A threshold of
        // 0 removes all of them, one above 255 none. If all areas are equal the level is 0.
        const unsigned level = unsigned(255.0f * t);
        if (level >= areaThreshold) {
            mask[f] = true;
            ++removedByArea;
        }
    }
    if (removedByEdge + removedByArea)
        removeFace(mask, 0);
    if (maxPieceFaces != 0)
        removedPieces = removeIsolatePieces(maxPieceFaces);
    removeDuplicateVertices();
    return removedByEdge + removedByArea;
}

} // namespace VYR::MESH::POSTPROCESSING
