// Extrusion of faces (as one region or one by one) and the fan
// triangulation of every polygon. The extrusions only build the new
// topology; the caller moves the extruded faces, which end selected, with
// translateSelectedVertices.
//
// Edge-face entries carry, in their high bits, the position of the corner
// where the edge ends in that face's winding, as computeEdges writes them;
// the entries written here follow the same rule, so an extruded mesh reads
// as if its edges had been computed afresh.
#include "engine/mesh/editMesh.h"
#include "engine/mesh/vectorGrowth.h"

#include <algorithm>
#include <map>

namespace VYR::MESH {

namespace {

// Position, in polygon p, of the corner where the edge {a, b} ends in the
// polygon's winding; 0 when a and b are not consecutive corners.
std::uint32_t edgeEndPosition(const editMesh& m, std::uint32_t p, std::uint32_t a, std::uint32_t b)
{
    const editMesh::polygonRecord& poly = m.face[p];
    const std::uint32_t n = poly.cornerCount;
    // The pair is matched in either order, so the caller needn't know which way the polygon runs.
    // For corners 7, 8, 9, 4 the edge {9, 8} matches at k = 1 and gives 2.
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = k + 1 == n ? 0 : k + 1;
        const std::uint32_t u = m.fv[poly.firstCorner + k].vertex;
        const std::uint32_t w = m.fv[poly.firstCorner + next].vertex;
        if ((u == a && w == b) || (u == b && w == a))
            return next;
    }
    // The closing side also gives 0 (in 7, 8, 9, 4 the edge {4, 7} ends at corner 0), so the
    // result alone doesn't tell a match from a miss.
    return 0;
}

} // namespace

// Derives the selection counts, the largest selected corner count and the position and normal sums
// from the flag arrays alone. Code that writes flag bits directly or replaces whole arrays, as
// extrudeFaceRegion and triangulate do, has to end with this call, or the totals would describe
// the former selection. Elements marked both selected and deleted don't count.
void editMesh::recountSelection()
{
    editMesh& m = *this;
    m.fitFlagArrays();
    m.resetSelectionSums();
    m.maxSelectedCorners = 0;
    for (std::size_t p = 0; p < m.face.size(); ++p) {
        if ((m.fflag[p] & editMesh::FACE_SELECTED) && !(m.fflag[p] & editMesh::FACE_DELETED)) {
            ++m.selectedFaceCount;
            m.selectedCornerCount += m.face[p].cornerCount;
            m.maxSelectedCorners = std::max(m.maxSelectedCorners, m.face[p].cornerCount);
        }
    }
    for (std::size_t e = 0; e < m.edge.size(); ++e)
        if ((m.eflag[e] & editMesh::EDGE_SELECTED) && !(m.eflag[e] & editMesh::EDGE_DELETED))
            ++m.selectedEdgeCount;
    for (std::size_t v = 0; v < m.vert.size(); ++v) {
        if ((m.vflag[v] & editMesh::VERTEX_SELECTED) && !(m.vflag[v] & editMesh::VERTEX_DELETED)) {
            ++m.selectedVertexCount;
            m.selectionPositionSum += m.vert[v].position;
            m.selectionNormalSum += m.vert[v].normal;
        }
    }
}

// The region's faces keep their indices and corner positions and are moved onto copies of the
// border vertices, while the old border edges stay below as the feet of the side quads. For one
// quad inside a grid this adds 4 vertices, 4 side quads and 8 edges: 4 copied border edges and 4
// vertical ones. The copies lie exactly on the originals until the caller moves the selected
// vertices.
void editMesh::extrudeFaceRegion(const std::vector<std::uint32_t>& faces)
{
    fitFlagArrays();
    // The region: the listed live faces, or the selected live ones.
    std::vector<std::uint32_t> region;
    std::vector<unsigned char> inRegion(face.size(), 0);
    // Indices out of range, deleted faces and repeats are dropped here, so the list 5, 5 extrudes
    // face 5 once.
    auto take = [&](std::uint32_t f) {
        if (f < face.size() && !(fflag[f] & FACE_DELETED) && !inRegion[f]) {
            inRegion[f] = 1;
            region.push_back(f);
        }
    };
    // An empty list stands for the selection, not for no faces; extrudeFaces treats an empty list
    // the other way.
    if (faces.empty()) {
        for (std::uint32_t f = 0; f < face.size(); ++f)
            if (fflag[f] & FACE_SELECTED)
                take(f);
    } else {
        for (std::uint32_t f : faces)
            take(f);
    }
    auto regionFace = [&](std::uint32_t p) { return p < inRegion.size() && inRegion[p]; };

    // The old border vertices must end unselected, or they would move along with the copies. The
    // selection is put back at the end, on the vertices the faces then use.
    for (std::uint32_t f : region) {
        const polygonRecord& poly = face[f];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            vflag[fv[poly.firstCorner + k].vertex] &= static_cast<unsigned char>(~VERTEX_SELECTED);
    }

    // Classify the region's edges from the first two entries of each.
    constexpr unsigned char RUNS_WITH_REGION = 1;
    // A bit borrowed in the edge flags marks border edges whose v0 to v1 direction is that of the
    // region face. It must not outlive the call, so the second pass clears it.
    std::vector<std::uint32_t> interior, boundary;
    for (std::uint32_t f : region) {
        const std::uint32_t n = face[f].cornerCount;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t a = fv[face[f].firstCorner + k].vertex;
            const std::uint32_t b = fv[face[f].firstCorner + (k + 1 == n ? 0 : k + 1)].vertex;
            const std::uint32_t e = findEdge(a, b);
            if (e >= edge.size())
                continue;
            const std::uint32_t count = edge[e].faceCount();
            const std::uint32_t start = edge[e].faceStart();
            // An edge without faces has no entry at its start that could be read.
            if (count == 0)
                continue;
            const std::uint32_t f0 = entryPolygon(ef[start]);
            const std::uint32_t f1 = count >= 2 ? entryPolygon(ef[start + 1]) : invalidIndex;
            // With region {3}, an edge with entries 3 and 8 is a boundary; with region {3, 8} it
            // is interior and is met once from each face. An edge with a single face is a boundary
            // too. A face that is in neither of the first two entries doesn't classify the edge.
            bool isBoundary;
            if (f0 == f)
                isBoundary = !(count >= 2 && regionFace(f1));
            else if (count >= 2 && f1 == f)
                isBoundary = !regionFace(f0);
            else
                continue;
            if (isBoundary) {
                boundary.push_back(e);
                if (edge[e].v0 == a && edge[e].v1 == b)
                    eflag[e] |= RUNS_WITH_REGION;
            } else {
                interior.push_back(e);
            }
        }
    }
    // After this each edge is handled once, and boundary[i] keeps the same i as its copy in
    // edgeCopy.
    std::sort(boundary.begin(), boundary.end());
    boundary.erase(std::unique(boundary.begin(), boundary.end()), boundary.end());
    std::sort(interior.begin(), interior.end());
    interior.erase(std::unique(interior.begin(), interior.end()), interior.end());

    // Marks an entry whose side quad doesn't exist yet. It is masked to the index bits because it
    // is compared with what entryPolygon returns, and the bits above hold the corner position.
    const std::uint32_t placeholder = invalidIndex & INDEX_MASK;
    const std::uint32_t oldVertexCount = vertexCount();
    // Covers the vertices present before the extrusion only, hence the tests against
    // oldVertexCount before it is read further down.
    std::vector<std::uint32_t> copyOf(oldVertexCount, invalidIndex);
    std::vector<std::uint32_t> edgeCopy(boundary.size());
    reserveMore(edge, 3 * boundary.size());
    reserveMore(ef, 4 * boundary.size());

    // First pass: the copies of the boundary edges and of their vertices.
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        const std::uint32_t e = boundary[i];
        const std::uint32_t start = edge[e].faceStart();
        const std::uint32_t count = edge[e].faceCount();
        edgeRecord copy;
        copy.setFaces(static_cast<std::uint32_t>(ef.size()), 2);
        // The copied edge takes over the region face's entry, and the old edge gets a placeholder
        // in the same slot. The stored corner position stays right because the face's corners
        // change vertices, not places. With region face 3, outer face 8 and a later quad 12,
        // entries (3, 8) become (3, 12) on the copy and (12, 8) on the old edge.
        if (regionFace(entryPolygon(ef[start]))) {
            const std::uint32_t entry = ef[start];
            ef.push_back(entry);
            ef.push_back(placeholder);
            ef[start] = packFaceEntry(placeholder, entryPosition(entry));
        } else if (count >= 2 && regionFace(entryPolygon(ef[start + 1]))) {
            const std::uint32_t entry = ef[start + 1];
            ef.push_back(placeholder);
            ef.push_back(entry);
            ef[start + 1] = packFaceEntry(placeholder, entryPosition(entry));
        }
        for (std::uint32_t v : {edge[e].v0, edge[e].v1}) {
            // Border edges that meet at a vertex share one copy of it, which is what joins
            // neighbouring side quads.
            if (copyOf[v] != invalidIndex)
                continue;
            // The record is copied whole, with its normal and also the original's edge run, which
            // is wrong for the copy until the vertex-edge lists are rebuilt at the end.
            const vertexRecord record = vert[v];
            copyOf[v] = vertexCount();
            vert.push_back(record);
        }
        // The copy keeps the direction of its original, so c0 lies over v0 and c1 over v1 when the
        // quads are built.
        copy.v0 = copyOf[edge[e].v0];
        copy.v1 = copyOf[edge[e].v1];
        edgeCopy[i] = edgeCount();
        edge.push_back(copy);
    }

    // Second pass: one side quad per boundary edge, and the vertical edges.
    auto fillPlaceholder = [&](std::uint32_t e, std::uint32_t q) {
        const std::uint32_t start = edge[e].faceStart();
        for (std::uint32_t j = 0; j < edge[e].faceCount(); ++j) {
            if (entryPolygon(ef[start + j]) == placeholder) {
                ef[start + j] = packFaceEntry(q, edgeEndPosition(*this, q, edge[e].v0, edge[e].v1));
                return;
            }
        }
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> vertical;
    // The first quad to reach a vertex creates the edge up to its copy and takes slot 0; the next
    // one finds it in the map and takes slot 1.
    auto joinVertical = [&](std::uint32_t v, std::uint32_t q) {
        const std::uint32_t c = copyOf[v];
        const std::uint32_t position = edgeEndPosition(*this, q, v, c);
        const auto it = vertical.find({v, c});
        if (it == vertical.end()) {
            edgeRecord up;
            up.v0 = v;
            up.v1 = c;
            up.setFaces(static_cast<std::uint32_t>(ef.size()), 2);
            ef.push_back(packFaceEntry(q, position));
            ef.push_back(placeholder);
            vertical[{v, c}] = vertical[{c, v}] = edgeCount();
            edge.push_back(up);
        } else {
            ef[edge[it->second].faceStart() + 1] = packFaceEntry(q, position);
        }
    };
    reserveMore(face, boundary.size());
    reserveMore(fv, 4 * boundary.size());
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        const std::uint32_t e = boundary[i];
        const std::uint32_t v0 = edge[e].v0, v1 = edge[e].v1;
        const std::uint32_t c0 = copyOf[v0], c1 = copyOf[v1];
        const std::uint32_t q = polygonCount();
        // Either way the quad runs a, b, b', a' for the region's a -> b.
        if (eflag[e] & RUNS_WITH_REGION) {
            eflag[e] &= static_cast<unsigned char>(~RUNS_WITH_REGION);
            // Going a to b, the quad takes the side the region face is leaving, so an outer
            // neighbour running b to a still fits it. At the top it runs b' to a', against the
            // region face's a' to b'.
            addQuad(v0, v1, c1, c0, false);
        } else {
            addQuad(c0, c1, v1, v0, false);
        }
        fillPlaceholder(e, q);
        fillPlaceholder(edgeCopy[i], q);
        joinVertical(v0, q);
        joinVertical(v1, q);
    }
    // A vertical edge whose vertex ends a single boundary edge has one face.
    for (const auto& [pair, e] : vertical) {
        // Each vertical edge is in the map under both orders of its pair; skipping one visits it
        // once.
        if (pair.first > pair.second)
            continue;
        if (entryPolygon(ef[edge[e].faceStart() + 1]) == placeholder)
            edge[e].setFaces(edge[e].faceStart(), 1);
    }

    // The region moves onto the copies; vertices inside it stay shared.
    for (std::uint32_t f : region) {
        // Border corners go to the copies. In a 3 by 3 block of quads 12 of the 16 vertices are
        // copied, and the 4 inner ones stay in use and move with the region.
        const polygonRecord& poly = face[f];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
            cornerRecord& c = fv[poly.firstCorner + k];
            if (c.vertex < oldVertexCount && copyOf[c.vertex] != invalidIndex)
                c.vertex = copyOf[c.vertex];
        }
    }
    // Interior edges can end on the border; they have to follow their faces onto the copies, or
    // they would no longer join consecutive corners.
    for (std::uint32_t e : interior) {
        if (edge[e].v0 < oldVertexCount && copyOf[edge[e].v0] != invalidIndex)
            edge[e].v0 = copyOf[edge[e].v0];
        if (edge[e].v1 < oldVertexCount && copyOf[edge[e].v1] != invalidIndex)
            edge[e].v1 = copyOf[edge[e].v1];
    }

    fflag.resize(face.size(), 0);
    vflag.resize(vert.size(), 0);
    eflag.resize(edge.size(), 0);
    // Runs after the corners were moved, so it selects the copies and the inner vertices, not the
    // old border.
    for (std::uint32_t f : region) {
        const polygonRecord& poly = face[f];
        for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
            vflag[fv[poly.firstCorner + k].vertex] |= VERTEX_SELECTED;
    }
    // New edges were appended and interior ones changed their ends, so the old runs no longer
    // match the edge array.
    computeVertexEdgeAdjacency();
    faceAdjacencyDirty = true;
    faceTreeDirty = vertexTreeDirty = true;
    recountSelection();
}

// Gives each listed face its own copy of every corner and bridges the old ring to the new one, so
// two adjacent quads get 8 new vertices and come apart. Unlike in extrudeFaceRegion, a face listed
// twice is extruded twice, the second time from the first copies. The edges are rebuilt from
// scratch afterwards, even for an empty list.
void editMesh::extrudeFaces(const std::vector<std::uint32_t>& faces)
{
    fitFlagArrays();
    std::size_t total = 0;
    std::vector<std::uint32_t> reselect;
    for (std::uint32_t f : faces) {
        if (f >= face.size() || (fflag[f] & FACE_DELETED))
            continue;
        total += face[f].cornerCount;
        // The face is deselected while it still has its old corners and selected again once it has
        // the new ones and the normals are done. Faces that weren't selected stay so.
        if (fflag[f] & FACE_SELECTED) {
            deselectFace(f);
            reselect.push_back(f);
        }
    }
    reserveMore(vert, total);
    reserveMore(face, total);
    reserveMore(fv, 4 * total);
    std::vector<std::uint32_t> oldRing, newRing;
    for (std::uint32_t f : faces) {
        if (f >= face.size() || (fflag[f] & FACE_DELETED))
            continue;
        const std::uint32_t n = face[f].cornerCount;
        oldRing.resize(n);
        newRing.resize(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t corner = face[f].firstCorner + k;
            const std::uint32_t old = fv[corner].vertex;
            vertexRecord copy;
            // Only the position is carried over; the edge run and the normal are computed for all
            // vertices after the loop.
            copy.position = vert[old].position;
            oldRing[k] = old;
            newRing[k] = vertexCount();
            vert.push_back(copy);
            fv[corner].vertex = newRing[k];
        }
        bridgeRings(oldRing, newRing);
    }
    fitFlagArrays();
    rebuildEdges(true);
    computeVertexEdgeAdjacency();
    computeNormals();
    faceTreeDirty = vertexTreeDirty = true;
    for (std::uint32_t f : reselect)
        selectFace(f);
}

void editMesh::extrudeSelectedFaces()
{
    fitFlagArrays();
    // Collected before the call because extrudeFaces changes the selection and adds faces as it
    // runs. Deleted faces that still carry the selected bit are skipped there.
    std::vector<std::uint32_t> selected;
    for (std::uint32_t f = 0; f < face.size(); ++f)
        if (fflag[f] & FACE_SELECTED)
            selected.push_back(f);
    extrudeFaces(selected);
}

// Each live polygon of n corners becomes n - 2 triangles fanned from its corner 0, a pentagon
// giving (0, 1, 2), (0, 2, 3) and (0, 3, 4), each with the polygon's flags. Deleted polygons and
// those with fewer than 3 corners vanish, so face indices held from before are no longer valid.
void editMesh::triangulate()
{
    fitFlagArrays();
    // The fans are written over the arrays themselves when no triangle or
    // corner written lands on a polygon or corner not yet read (polygons in
    // corner order, as built and as points put into faces leave them);
    // otherwise into new arrays.
    std::size_t triangles = 0;
    bool inPlace = true;
    for (std::size_t p = 0; p < face.size(); ++p) {
        const polygonRecord& poly = face[p];
        // Tested for dropped polygons as well, because the writing pass still reads their records
        // and flags. A quad followed by a triangle fails at p = 1, where 2 triangles would already
        // be written.
        inPlace = inPlace && triangles <= p;
        if ((fflag[p] & FACE_DELETED) || poly.cornerCount < 3)
            continue;
        inPlace = inPlace && 3 * triangles <= poly.firstCorner;
        triangles += poly.cornerCount - 2;
    }
    // Checks the room for the last fan, which no later polygon tests: a lone quad passes the loop
    // but needs 2 triangles in 1 face slot.
    inPlace = inPlace && triangles <= face.size() && 3 * triangles <= fv.size();
    if (inPlace) {
        std::vector<std::uint32_t> ring;
        std::uint32_t t = 0;
        for (std::size_t p = 0; p < face.size(); ++p) {
            // Copied by value, since face[t] can be this very slot. Through a reference, a quad's
            // corner count would turn to 3 after its first triangle and the fan would stop short.
            const polygonRecord poly = face[p];
            const unsigned char flags = fflag[p];
            if ((flags & FACE_DELETED) || poly.cornerCount < 3)
                continue;
            // The fan can overwrite the corners it is made from: a quad at corners 3 to 6 writes 3
            // to 8, and its second triangle still needs the old corner 6.
            ring.resize(poly.cornerCount);
            for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
                ring[k] = fv[poly.firstCorner + k].vertex;
            for (std::uint32_t j = 1; j + 1 < poly.cornerCount; ++j, ++t) {
                polygonRecord tri;
                tri.firstCorner = 3 * t;
                tri.cornerCount = 3;
                face[t] = tri;
                fflag[t] = flags;
                std::uint32_t c = 3 * t;
                for (std::uint32_t k : {0u, j, j + 1}) {
                    cornerRecord corner;
                    corner.polygon = t;
                    corner.vertex = ring[k];
                    fv[c++] = corner;
                }
                // While its corners are at hand.
                recomputeFaceNormal(t);
            }
        }
        face.resize(triangles);
        fv.resize(3 * triangles);
        fflag.resize(triangles);
    } else {
        std::vector<polygonRecord> polygons;
        std::vector<cornerRecord> corners;
        std::vector<unsigned char> flags;
        polygons.reserve(triangles);
        corners.reserve(3 * triangles);
        flags.reserve(triangles);
        for (std::size_t p = 0; p < face.size(); ++p) {
            const polygonRecord& poly = face[p];
            if ((fflag[p] & FACE_DELETED) || poly.cornerCount < 3)
                continue;
            // This pointer stays valid through the fan because the output goes to separate arrays.
            const cornerRecord* c = fv.data() + poly.firstCorner;
            for (std::uint32_t j = 1; j + 1 < poly.cornerCount; ++j) {
                const std::uint32_t t = static_cast<std::uint32_t>(polygons.size());
                polygonRecord tri;
                tri.firstCorner = static_cast<std::uint32_t>(corners.size());
                tri.cornerCount = 3;
                polygons.push_back(tri);
                for (std::uint32_t k : {0u, j, j + 1}) {
                    cornerRecord corner;
                    corner.polygon = t;
                    corner.vertex = c[k].vertex;
                    corners.push_back(corner);
                }
                flags.push_back(fflag[p]);
            }
        }
        face.swap(polygons);
        fv.swap(corners);
        fflag.swap(flags);
    }
    // Dropped polygons take their deleted marks with them.
    deletedFaceCount = 0;
    deletedCornerCount = 0;
    fitFlagArrays();
    // The in-place pass has done the normals already; here they had to wait until the new arrays
    // were swapped in.
    if (!inPlace)
        for (std::uint32_t t = 0; t < face.size(); ++t)
            recomputeFaceNormal(t);
    if (face.empty()) {
        edge.clear();
        ef.clear();
        eflag.clear();
    } else {
        computeEdges();
    }
    computeVertexEdgeAdjacency();
    // The totals change even though the same surface is selected: one selected quad with 4 corners
    // is now 2 faces with 6 corners, and the largest corner count falls from 4 to 3.
    recountSelection();
    faceTreeDirty = true;
    boundingBoxDirty = true;
    updateBoundingBox();
    invalidateRenderCaches(false);
}

} // namespace VYR::MESH
